// The barcode maker's option lines and a second start's hand-over: any lines parse to an
// action whose value lies in the range its control takes, and the hand-over gives the receiver
// exactly the arguments sent (each after one empty first line) when no argument breaks a line.
#include <QStringList>

#include "barcode/app/KodOptions.h"
#include "tests/fuzz/fuzz.h"

using namespace kd::app;
using K = OptionAction::Kind;

namespace {

void checkAction(const QString& line) {
    const OptionAction a = ParseOptionLine(line);
    auto within = [&](int lo, int hi) { FUZZ_CHECK_MSG(a.value >= lo && a.value <= hi, line); };
    switch (a.kind) {
    case K::CodeType: within(0, 12); break;
    case K::Thin: within(0, 2); break;
    case K::CheckDigit: case K::CodeChar: case K::BoxDraw: case K::CommentPos: within(0, 1); break;
    case K::CommentAlign: case K::CopyKind: within(0, 2); break;
    case K::StartChar: case K::StopChar: FUZZ_CHECK_MSG(a.text.size() <= 1, line); break;
    case K::CodeText: FUZZ_CHECK_MSG(a.text == line, line); break;
    case K::Skip: FUZZ_CHECK_MSG(!IsAutomationSwitch(line), line); break;
    case K::AutomationSwitch: FUZZ_CHECK_MSG(IsAutomationSwitch(line), line); break;
    default: break;
    }
    FUZZ_CHECK(AsciiUpper(line).size() == line.size());
    FUZZ_CHECK(AsciiUpper(AsciiUpper(line)) == AsciiUpper(line));
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString text = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList lines = HandOverLines(text);
    for (const QString& line : lines) {
        FUZZ_CHECK(!line.contains(QLatin1Char('\r')) && !line.contains(QLatin1Char('\n')));
        checkAction(line);
    }
    (void)DetectStartMode(lines);

    // The arguments of a start, split at the separator byte, through the hand-over and back.
    QStringList arguments = text.split(QChar(kfuzz::kSeparator));
    bool plain = true;
    for (const QString& a : arguments) plain = plain && !a.contains(QLatin1Char('\r')) && !a.contains(QLatin1Char('\n'));
    if (plain) FUZZ_CHECK(HandOverLines(HandOverText(arguments)) == QStringList{QString()} + arguments);
    return 0;
}
