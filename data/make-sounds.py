#!/usr/bin/env python3
# Writes the station's two default sounds: a rising two-tone chime for an entry and a single
# short tone for an exit. Run once; the WAV files are kept in the repository.
import math, os, struct, wave

RATE = 22050

def tone(freqs, length):
    out = []
    per = int(RATE * length / len(freqs))
    for f in freqs:
        for i in range(per):
            env = min(1.0, i / 200.0) * min(1.0, (per - i) / 800.0)
            out.append(int(12000 * env * math.sin(2 * math.pi * f * i / RATE)))
    return out

def write(name, samples):
    path = os.path.join(os.path.dirname(__file__), "sound", name)
    with wave.open(path, "wb") as w:
        w.setnchannels(1)
        w.setsampwidth(2)
        w.setframerate(RATE)
        w.writeframes(b"".join(struct.pack("<h", s) for s in samples))

write("pikabu.wav", tone([880, 1320], 0.30))
write("piko.wav", tone([1175], 0.18))
