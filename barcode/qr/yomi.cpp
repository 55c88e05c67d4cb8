/*
 * Turns what an input method commits in one watched widget into a half-width katakana reading.
 * setYomiControl installs this object as that widget's event filter. eventFilter lets the widget
 * handle each input-method event first, remembers the latest kana-only pre-edit, and on a commit
 * emits OnYomi with the committed kana, or else the remembered pre-edit. The static helpers
 * isKanaOnly and toHalfWidthKatakana check and convert the text.
 */
#include "barcode/qr/yomi.h"

#include <QEvent>
#include <QInputMethodEvent>

namespace {

// Half-width forms of U+30A1 (ァ) .. U+30FA (ヺ), in code order.
const char16_t* const kHalf[] = {
    u"ｧ", u"ｱ", u"ｨ", u"ｲ", u"ｩ", u"ｳ", u"ｪ", u"ｴ", u"ｫ", u"ｵ",                          // ァ..オ
    u"ｶ", u"ｶﾞ", u"ｷ", u"ｷﾞ", u"ｸ", u"ｸﾞ", u"ｹ", u"ｹﾞ", u"ｺ", u"ｺﾞ",                    // カ..ゴ
    u"ｻ", u"ｻﾞ", u"ｼ", u"ｼﾞ", u"ｽ", u"ｽﾞ", u"ｾ", u"ｾﾞ", u"ｿ", u"ｿﾞ",                    // サ..ゾ
    u"ﾀ", u"ﾀﾞ", u"ﾁ", u"ﾁﾞ", u"ｯ", u"ﾂ", u"ﾂﾞ", u"ﾃ", u"ﾃﾞ", u"ﾄ", u"ﾄﾞ",              // タ..ド
    u"ﾅ", u"ﾆ", u"ﾇ", u"ﾈ", u"ﾉ",                                                         // ナ..ノ
    u"ﾊ", u"ﾊﾞ", u"ﾊﾟ", u"ﾋ", u"ﾋﾞ", u"ﾋﾟ", u"ﾌ", u"ﾌﾞ", u"ﾌﾟ", u"ﾍ", u"ﾍﾞ", u"ﾍﾟ",  // ハ..ペ
    u"ﾎ", u"ﾎﾞ", u"ﾎﾟ",                                                                   // ホ..ポ
    u"ﾏ", u"ﾐ", u"ﾑ", u"ﾒ", u"ﾓ",                                                         // マ..モ
    u"ｬ", u"ﾔ", u"ｭ", u"ﾕ", u"ｮ", u"ﾖ",                                                   // ャ..ヨ
    u"ﾗ", u"ﾘ", u"ﾙ", u"ﾚ", u"ﾛ",                                                         // ラ..ロ
    u"ﾜ", u"ﾜ", u"ｲ", u"ｴ", u"ｦ", u"ﾝ",                                                   // ヮ..ン
    u"ｳﾞ", u"ｶ", u"ｹ", u"ﾜﾞ", u"ｲﾞ", u"ｴﾞ", u"ｦﾞ",                                        // ヴ..ヺ
};
// toHalfWidthKatakana indexes kHalf by c - 0x30A1, so the table needs exactly one entry per code
// point from U+30A1 to U+30FA, which is 90 entries.
static_assert(sizeof kHalf / sizeof kHalf[0] == 0x30FA - 0x30A1 + 1);

// The middle dot U+30FB is outside every range here, so a pre-edit containing it is not taken as a
// reading.
bool isKana(char16_t c) {
    return (c >= 0x3041 && c <= 0x3096) || c == 0x309B || c == 0x309C || (c >= 0x30A1 && c <= 0x30FA) ||
           c == 0x30FC || (c >= 0xFF66 && c <= 0xFF9F);
}

}  // namespace

TYomi::TYomi(QObject* parent) : QObject(parent) {}

// Removes the event filter from a control that outlives this object.
TYomi::~TYomi() { setYomiControl(nullptr); }

void TYomi::setYomiControl(QWidget* control) {
    // Setting the same control again returns here and keeps the remembered kana.
    if (control_ == control) return;
    if (control_) {
        control_->removeEventFilter(this);
        disconnect(control_, nullptr, this, nullptr);
    }
    control_ = control;
    lastKana_.clear();
    if (control_) {
        control_->installEventFilter(this);
        connect(control_, &QObject::destroyed, this, [this] { lastKana_.clear(); });
    }
}

bool TYomi::isKanaOnly(const QString& text) {
    if (text.isEmpty()) return false;
    for (QChar c : text)
        if (!isKana(c.unicode())) return false;
    return true;
}

QString TYomi::toHalfWidthKatakana(const QString& text) {
    QString out;
    for (QChar qc : text) {
        char16_t c = qc.unicode();
        // Shifting by 0x60 maps hiragana onto katakana. For example が U+304C becomes ガ U+30AC,
        // which is kHalf[11], "ｶﾞ".
        if (c >= 0x3041 && c <= 0x3096) c = static_cast<char16_t>(c + 0x60);  // hiragana -> katakana
        if (c >= 0x30A1 && c <= 0x30FA)
            out += QString::fromUtf16(kHalf[c - 0x30A1]);
        else if (c == 0x30FC)
            out += QChar(0xFF70);  // ｰ
        else if (c == 0x309B || c == 0x3099)
            out += QChar(0xFF9E);
        else if (c == 0x309C || c == 0x309A)
            out += QChar(0xFF9F);
        else if (c == 0x30FB)
            out += QChar(0xFF65);  // ･
        else
            out += QChar(c);
    }
    return out;
}

bool TYomi::eventFilter(QObject* watched, QEvent* event) {
    // The control handles the event first; the reading is only looked at afterwards.
    if (watched != control_ || event->type() != QEvent::InputMethod) return QObject::eventFilter(watched, event);
    auto* ime = static_cast<QInputMethodEvent*>(event);
    QPointer<QWidget> control = control_;
    // The widget gets the event here, and the filter then returns true so it is not delivered
    // twice. The QPointer turns null if the widget deletes itself while handling it.
    const bool handled = static_cast<QObject*>(control.data())->event(event);  // QObject::event is public
    if (!control) return true;
    const QString preedit = ime->preeditString();
    const QString commit = ime->commitString();
    if (isKanaOnly(preedit)) lastKana_ = preedit;
    // Example: the pre-edit "かんじ" followed by the commit "漢字" emits "ｶﾝｼﾞ". Clearing lastKana_ on
    // every commit keeps the next word from reusing it.
    if (!commit.isEmpty()) {
        const QString kana = isKanaOnly(commit) ? commit : lastKana_;
        lastKana_.clear();
        if (!kana.isEmpty()) emit OnYomi(control, toHalfWidthKatakana(kana));
    } else if (preedit.isEmpty()) {
        lastKana_.clear();  // composition cancelled
    }
    Q_UNUSED(handled);
    return true;
}
