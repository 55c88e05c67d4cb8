#include "platform/text/textlines.h"

#include <QList>
#include <QStringEncoder>

#include <algorithm>

namespace kv::text {
namespace {

// Lines of bytes in units of one byte, or of two for UTF-16 in its byte order: each with its
// line end (CRLF, LF or a CR alone, as the decoder counts lines); a final line end makes no line.
std::vector<FileLine> splitBytes(QByteArrayView bytes, Utf16Order order) {
    const qsizetype unit = order == Utf16Order::None ? 1 : 2;
    const auto at = [&](qsizetype i) -> char16_t {
        if (unit == 1) return uchar(bytes[i]);
        const char16_t a = uchar(bytes[i]), b = uchar(bytes[i + 1]);
        return order == Utf16Order::LittleEndian ? char16_t(a | b << 8) : char16_t(a << 8 | b);
    };
    // The line ends as read: shared, not one copy a line.
    static const QByteArray crlf("\r\n"), lf("\n"), cr("\r");
    const auto shared = [&](QByteArrayView end) { return end == crlf ? crlf : end == lf ? lf : end == cr ? cr : end.toByteArray(); };
    std::vector<FileLine> lines;
    lines.reserve(size_t(bytes.count('\n') + bytes.count('\r') + 1));
    qsizetype start = 0, i = 0;
    const qsizetype whole = bytes.size() - bytes.size() % unit;
    while (i < whole) {
        const char16_t c = at(i);
        if (c != u'\r' && c != u'\n') {
            i += unit;
            continue;
        }
        qsizetype next = i + unit;
        if (c == u'\r' && next < whole && at(next) == u'\n') next += unit;
        lines.push_back({{}, bytes.sliced(start, i - start).toByteArray(), shared(bytes.sliced(i, next - i)), true});
        start = i = next;
    }
    if (start < bytes.size()) lines.push_back({{}, bytes.sliced(start).toByteArray(), QByteArray(), true});
    return lines;
}

std::vector<QString> splitText(const QString& text) {
    std::vector<QString> lines;
    qsizetype start = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        lines.push_back(text.mid(start, i - start));
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size()) lines.push_back(text.mid(start));
    return lines;
}

QString loneSurrogate(const QString& text) {
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i].isHighSurrogate() && i + 1 < text.size() && text[i + 1].isLowSurrogate()) ++i;
        else if (text[i].isSurrogate()) return text.mid(i, 1);
    }
    return {};
}

std::optional<QByteArray> encode(const QString& text, const FileForm& form) {
    if (!loneSurrogate(text).isEmpty()) return std::nullopt;
    switch (form.kind) {
    case FileForm::Undecided:
    case FileForm::Cp932: {
        // A character CP932 writes as another one (〜 as the bytes of ～) is none it holds.
        QByteArray b;
        if (!toCp932(text, b) || fromCp932(b) != text) return std::nullopt;
        return b;
    }
    case FileForm::Utf8:
    case FileForm::Utf8WithMark: return text.toUtf8();
    case FileForm::Utf16: {
        QStringEncoder utf16(form.order == Utf16Order::BigEndian ? QStringConverter::Utf16BE : QStringConverter::Utf16LE);
        return QByteArray(utf16(text));
    }
    }
    return std::nullopt;
}

QByteArray prefixOf(const FileForm& form) {
    if (form.kind == FileForm::Utf8WithMark) return "\xEF\xBB\xBF";
    if (form.kind == FileForm::Utf16 && form.mark) return form.order == Utf16Order::BigEndian ? "\xFE\xFF" : "\xFF\xFE";
    return {};
}

std::optional<QByteArray> compose(const std::vector<FileLine>& lines, const FileForm& form, LineFailure* failure) {
    QByteArray out = prefixOf(form);
    const QByteArray eol = *encode(QString::fromLatin1(form.eol), form);
    for (size_t i = 0; i < lines.size(); ++i) {
        const FileLine& l = lines[i];
        if (l.kept) {
            out += l.bytes;
        } else if (const std::optional<QByteArray> b = encode(l.text, form)) {
            out += *b;
        } else {
            if (failure) {
                *failure = {};
                failure->line = qsizetype(i);
                failure->character = FirstUnholdable(form, l.text);
            }
            return std::nullopt;
        }
        // A line followed by another one ends, also the file's last line once one is added.
        const QByteArray end = l.end.value_or(eol);
        out += end.isEmpty() && i + 1 < lines.size() ? eol : end;
    }
    return out;
}

// The lines read back from the bytes are these lines, or the index of the first that is not.
qsizetype firstNotReadBack(const QByteArray& bytes, const std::vector<FileLine>& lines) {
    const Decoded read = readTextOrUtf16(bytes, std::nullopt, Asking::Settle);
    if (!read.ok()) return std::max(0, read.badLine - 1);
    // Split as ReadLines splits, without making the lines.
    const QStringView text(read.text);
    size_t n = 0;
    qsizetype start = 0;
    const auto next = [&](qsizetype end) {
        const bool same = n < lines.size() && text.sliced(start, end - start) == lines[n].text;
        ++n;
        return same;
    };
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] != u'\r' && text[i] != u'\n') continue;
        if (!next(i)) return qsizetype(n - 1);
        if (text[i] == u'\r' && i + 1 < text.size() && text[i + 1] == u'\n') ++i;
        start = i + 1;
    }
    if (start < text.size() && !next(text.size())) return qsizetype(n - 1);
    return n == lines.size() ? -1 : qsizetype(std::min(n, lines.size()));
}

}  // namespace

bool ReadLines(const QByteArray& bytes, std::vector<FileLine>& lines, FileForm& form, int& badLine) {
    lines.clear();
    form = {};
    const Decoded read = readTextOrUtf16(bytes, std::nullopt, Asking::Settle);
    if (!read.ok()) {
        badLine = read.badLine;
        return false;
    }
    badLine = 0;
    qsizetype skip = 0;
    if (read.utf16) {
        form.kind = FileForm::Utf16;
        form.order = utf16Order(bytes, &form.mark);
        skip = form.mark ? 2 : 0;
    } else if (read.encoding == TextEncoding::Utf8WithBom) {
        form.kind = FileForm::Utf8WithMark;
        skip = 3;
    } else if (std::any_of(bytes.begin(), bytes.end(), [](char c) { return uchar(c) >= 0x80; })) {
        form.kind = read.encoding == TextEncoding::Cp932 ? FileForm::Cp932 : FileForm::Utf8;
        form.guessed = read.guessed;
    }
    lines = splitBytes(QByteArrayView(bytes).sliced(skip), form.kind == FileForm::Utf16 ? form.order : Utf16Order::None);
    const std::vector<QString> texts = splitText(read.text);
    if (texts.size() != lines.size()) {
        // Never so: both split at the same line ends. Written anew rather than misplaced.
        lines = LinesOf(read.text);
        return true;
    }
    for (size_t i = 0; i < lines.size(); ++i) lines[i].text = texts[i];
    // New lines end as the file's first line does.
    for (const FileLine& l : lines) {
        if (!l.end || l.end->isEmpty()) continue;
        if (form.kind != FileForm::Utf16) form.eol = *l.end;
        else form.eol = *l.end == encode(QStringLiteral("\n"), form) ? "\n" : *l.end == encode(QStringLiteral("\r"), form) ? "\r" : "\r\n";
        break;
    }
    return true;
}

std::vector<FileLine> LinesOf(const QString& text) {
    std::vector<FileLine> lines;
    for (QString& t : splitText(text)) lines.push_back({std::move(t), {}, std::nullopt, false});
    return lines;
}

std::optional<QByteArray> WriteLines(const std::vector<FileLine>& lines, const FileForm& form, LineFailure* failure,
                                     qint64 limit) {
    LineFailure failed;
    std::optional<QByteArray> bytes = compose(lines, form, &failed);
    const auto set = [&](auto holds) {
        return std::find_if(lines.begin(), lines.end(), [&](const FileLine& l) { return !l.kept && holds(l); });
    };
    if (bytes) {
        failed = {};
        failed.line = firstNotReadBack(*bytes, lines);
        if (failed.line >= 0) {
            failed.why = LineFailure::ReadsOther;
            // The blame is a line set: the first that reads otherwise, or else the first beyond
            // ASCII (ASCII reads alike both ways), the lines kept reading otherwise only because
            // of it.
            const auto beyondAscii = set([](const FileLine& l) {
                return std::any_of(l.text.begin(), l.text.end(), [](QChar c) { return c.unicode() >= 0x80; });
            });
            if (failed.line >= qsizetype(lines.size()) || lines[size_t(failed.line)].kept) {
                if (beyondAscii != lines.end()) failed.line = beyondAscii - lines.begin();
                else if (const auto first = set([](const FileLine&) { return true; }); first != lines.end())
                    failed.line = first - lines.begin();
            }
            bytes.reset();
        } else if (form.guessed && !validBothWays(*bytes)) {
            // Read by a guess: bytes of one encoding only would make the file two encodings in
            // one were the guess wrong. The blame is the first line set that is such bytes.
            failed.why = LineFailure::OneWay;
            const auto oneWay = set([&](const FileLine& l) {
                const std::optional<QByteArray> b = encode(l.text, form);
                return b && !validBothWays(*b);
            });
            failed.line = oneWay != lines.end() ? oneWay - lines.begin() : -1;
            bytes.reset();
        }
    }
    if (!bytes && form.kind == FileForm::Undecided) {
        // A file of ASCII alone (or none yet) has no encoding of its own to keep: what CP932
        // cannot write as itself goes in UTF-8 after a byte-order mark, which reads only one way.
        FileForm marked = form;
        marked.kind = FileForm::Utf8WithMark;
        LineFailure again;
        if ((bytes = compose(lines, marked, &again)) && firstNotReadBack(*bytes, lines) >= 0) bytes.reset();
        if (!bytes && !again.character.isEmpty()) failed = again;
    }
    if (bytes && limit > 0 && bytes->size() > limit) {
        // The readers would refuse the file from then on.
        failed = {};
        failed.why = LineFailure::TooLarge;
        failed.size = bytes->size();
        bytes.reset();
    }
    if (!bytes && failure) *failure = failed;
    return bytes;
}

QString FailureReason(const LineFailure& failure, const FileForm& form, const QString& what, qint64 limit) {
    switch (failure.why) {
    case LineFailure::TooLarge:
        return QString::fromUtf8("書き込むとファイルが %1 バイトになり、読み込める大きさ（%2 バイト）を超えるため書けません。")
            .arg(failure.size)
            .arg(limit);
    case LineFailure::ReadsOther:
        return QString::fromUtf8("%1を書くと、このファイル（%2）はほかの文字として読まれてしまうため書けません"
                                 "（CP932 としても UTF-8 としても読めるバイトになります）。")
            .arg(what, FormName(form));
    case LineFailure::OneWay:
        return QString::fromUtf8("%1を書くと、このファイルは二つの文字コードが混ざったものになりかねないため書けません"
                                 "（このファイルは CP932 としても UTF-8 としても読めるため %2 と推測して読んでおり、"
                                 "この値は %2 でしか読めないバイトになります）。"
                                 "ファイルを UTF-8（BOM 付き）で保存し直すと書けるようになります。")
            .arg(what, FormName(form));
    case LineFailure::Unholdable: break;
    }
    const QString& ch = failure.character;
    return QString::fromUtf8("%1の文字「%2」（U+%3）は、このファイルの文字コード（%4）では書けません。")
        .arg(what, ch.size() == 1 && ch[0].isSurrogate() ? QString() : ch)
        .arg(ch.toUcs4().value(0, ch.isEmpty() ? 0 : ch[0].unicode()), 4, 16, QLatin1Char('0'))
        .arg(FormName(form));
}

QString FirstUnholdable(const FileForm& form, const QString& text) {
    if (QString lone = loneSurrogate(text); !lone.isEmpty()) return lone;
    if (form.kind != FileForm::Cp932) return {};
    if (QString none = firstWithoutCp932Form(text); !none.isEmpty()) return none;
    for (qsizetype i = 0; i < text.size();) {
        const qsizetype n = text[i].isHighSurrogate() && i + 1 < text.size() ? 2 : 1;
        if (!encode(text.mid(i, n), form)) return text.mid(i, n);
        i += n;
    }
    return {};
}

QString FormName(const FileForm& form) {
    switch (form.kind) {
    case FileForm::Undecided:
    case FileForm::Cp932: return QStringLiteral("CP932");
    case FileForm::Utf8: return QStringLiteral("UTF-8");
    case FileForm::Utf8WithMark: return QString::fromUtf8("UTF-8（BOM 付き）");
    case FileForm::Utf16: return QStringLiteral("UTF-16");
    }
    return {};
}

}  // namespace kv::text
