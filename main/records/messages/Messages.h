#pragma once
// The rules of the personal messages screen, without a screen. A person holds at most one
// unread message: registering again replaces it, deleting removes it; read ones stay.
#include <QString>
#include <QStringList>
#include <vector>

namespace kp {

class Database;

struct MsgListRow {
    QString id, name, regDate, readDate, fontSize, msg;  // dates "yyyy/MM/dd HH:mm"; readDate empty while unread
};

struct MsgLookUp {
    bool found = false;      // a person has the code
    QString name;
    bool hasUnread = false;  // false when every message of the person is read
    QString msg;             // the unread message; empty when there is none
    QString fontSize;        // its font size; empty when there is none
};

// Refusals in the order they are told: no code, a code nobody has, a code not looked up (no
// name shown), no text, a text the message may not hold (TextProblem tells why), a font size not
// offered.
enum class MsgSaveResult { Saved, NoCode, NoSuchPerson, NotLookedUp, NoText, UnusableText, BadFontSize };

class Messages {
public:
    explicit Messages(Database& db) : db_(db) {}

    // The sizes a message may be shown at; the first choice is 12.
    static const QStringList& FontSizes();
    static constexpr int kDefaultFontSize = 12;
    static constexpr int kMaxLength = 300;
    // Why a message text is refused, naming the field; empty when it may be stored. Lines are
    // kept; a tab is not (the box's Tab key moves on).
    static QString TextProblem(const QString& text);

    // Unread messages, and with unreadOnly false also those registered in the last 31 days;
    // read ones newest first, then the unread. Messages of codes without a person are left out.
    std::vector<MsgListRow> List(bool unreadOnly);
    // Each takes the ID as typed and uses it in its stored form (StoredIdText): blanks around it,
    // full-width letters and digits and letter case do not matter.
    MsgLookUp LookUp(const QString& code);
    // Stores the message of a registered person under the stored ID: replaces the unread one,
    // else adds one. One change; "now" from the clock.
    MsgSaveResult Register(const QString& code, const QString& name, const QString& text, const QString& fontSize);
    // Removes the unread message of the code; the number of messages removed.
    int Delete(const QString& code);

private:
    Database& db_;
};

}  // namespace kp
