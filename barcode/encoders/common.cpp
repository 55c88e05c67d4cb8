#include "barcode/encoders/encoders.h"

namespace kd {

Encoder EncoderFor(int barType) {
    switch (barType) {
    case cbarJAN: return EncodeJAN;
    case cbarUPC: return EncodeUPC;
    case cbarCODE39: return EncodeCODE39;
    case cbarNW7: return EncodeNW7;
    case cbarITF: return EncodeITF;
    case cbarCTF: return EncodeCTF;
    case cbarIATA: return EncodeIATA;
    case cbarMATRIX: return EncodeMATRIX;
    case cbarNEC: return EncodeNEC;
    case cbarCUSTOMER: return EncodeCUSTOMER;
    case cbarCODE128: return EncodeCODE128;
    case cbarCODE93: return EncodeCODE93;
    default: return nullptr;
    }
}

int Mod10CheckDigit(const std::string& digits) {
    int sum = 0;
    int pos = 1;
    for (auto it = digits.rbegin(); it != digits.rend(); ++it, ++pos)
        sum += (*it - '0') * (pos % 2 ? 3 : 1);
    return sum % 10 == 0 ? 0 : 10 - sum % 10;
}

int ElementWidth(int barType, char digit, int scale, int ratio) {
    int w = ((digit - '0') / 2 + 1) * scale;
    if (IsTwoWidth(barType) && w > scale) w = w * ratio / 20;
    return w;
}

int PatternWidth(int barType, const std::string& pattern, int scale, int ratio) {
    int p = 0;
    for (char d : pattern) p += ElementWidth(barType, d, scale, ratio);
    return p;
}

int CustomerBarsWidth(const std::string& pattern, int scale) {
    int first = -1, last = -1;
    for (int i = 0; i < int(pattern.size()); ++i) {
        if (((pattern[i] - '0') & 7) != 0) {
            if (first < 0) first = i;
            last = i;
        }
    }
    return first < 0 ? 0 : (last - first + 2) * scale;
}

}  // namespace kd
