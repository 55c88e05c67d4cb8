"""C++ source read as the compiler reads it, for the house checks: the code with its comments and
the insides of its literals blanked (lines kept, so positions still give line numbers), and its
string literals, with those the compiler joins into one (adjacent, or joined by `+` or wrapped in
QStringLiteral and the like) read as one text."""
import re

_RAW = re.compile(r'R"([^()\\\s]{0,16})\(')
_ESCAPES = {"n": "\n", "t": "\t", "r": "\r", "v": "\v", "f": "\f", "a": "\a", "b": "\b", "0": "\0"}
# What may stand between two literals that end up in one text: blanks, `+`, brackets and the
# wrappers that make a QString or byte array of a literal.
_JOIN = re.compile(r"(?:[\s+()]|\b(?:QStringLiteral|QLatin1String|QLatin1StringView|QString|QStringView|"
                   r"QByteArray|QByteArrayLiteral|fromUtf8|fromLatin1|u8|u|U|L|_s|_L1)\b|::)*")


class Source:
    def __init__(self, text):
        self.text = text
        self.code, self.literals = _scan(text)

    def line_of(self, position):
        return self.text.count("\n", 0, position) + 1

    def joined_literals(self):
        """(position of the first, the joined text) for each run of literals read as one."""
        runs = []
        for start, end, value in self.literals:
            if runs and _JOIN.fullmatch(self.code[runs[-1][1]:start]):
                runs[-1][1] = end
                runs[-1][2] += value
            else:
                runs.append([start, end, value])
        return [(start, value) for start, _, value in runs]


def _escape(code):
    """What one escape stands for: hexadecimal, octal, universal names and the named ones."""
    if code[0] in "xuU" and len(code) > 1:
        number = int(code[1:], 16)
    elif code[0] in "01234567":
        number = int(code, 8)
    else:
        return _ESCAPES.get(code, code)
    return chr(number) if number < 0x110000 else " "


def _unescape(body):
    return re.sub(r"\\(x[0-9a-fA-F]+|u[0-9a-fA-F]{4}|U[0-9a-fA-F]{8}|[0-7]{1,3}|.)",
                  lambda m: _escape(m.group(1)), body, flags=re.S)


def _blank(text):
    return re.sub(r"[^\n]", " ", text)


def _scan(text):
    """Returns the code with comments and literal insides blanked, and the string literals as
    (start, end, value) in the code's positions."""
    out = []
    literals = []
    i = 0
    n = len(text)
    while i < n:
        c = text[i]
        if text.startswith("//", i):
            end = text.find("\n", i)
            end = n if end < 0 else end
            out.append(_blank(text[i:end]))
            i = end
        elif text.startswith("/*", i):
            end = text.find("*/", i + 2)
            end = n if end < 0 else end + 2
            out.append(_blank(text[i:end]))
            i = end
        elif c == '"' or (c == "R" and _RAW.match(text, i) and not (i and (text[i - 1].isalnum() and
                                                                              text[i - 1] not in "uUL8"))):
            raw = _RAW.match(text, i) if c == "R" else None
            if raw:
                close = ")" + raw.group(1) + '"'
                body_start = raw.end()
                end = text.find(close, body_start)
                end = n if end < 0 else end
                value = text[body_start:end]
                stop = min(n, end + len(close))
            else:
                m = re.compile(r'"((?:[^"\\\n]|\\.)*)"?', re.S).match(text, i)
                value = _unescape(m.group(1))
                stop = m.end()
            literals.append((i, stop, value))
            out.append('"' + _blank(text[i + 1:stop - 1]) + '"' if stop - i >= 2 else _blank(text[i:stop]))
            i = stop
        elif c == "'" and not (i and text[i - 1].isalnum()):
            m = re.compile(r"'(?:[^'\\\n]|\\.){1,8}'").match(text, i)
            stop = m.end() if m else i + 1
            out.append(_blank(text[i:stop]))
            i = stop
        else:
            out.append(c)
            i += 1
    return "".join(out), literals
