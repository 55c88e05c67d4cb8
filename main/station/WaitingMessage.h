#pragma once
// A person's unread message, shown at the station before the pass goes on.
#include <QString>
#include <optional>

namespace kp {

class Database;

struct WaitingMessage {
    QString name;      // the person's name
    QString text;      // the message
    QString fontSize;  // as stored; empty: the window's own size
    QString sent;      // when it was written, "yyyy/mm/dd HH:MM"
};

// The person's unread message (statement 52); nullopt when there is none.
std::optional<WaitingMessage> UnreadMessage(Database& db, const QString& personCode);
// The stored font size in points; nullopt when none is stored. Throws for a text that is not a
// size from above 0 to 500.
std::optional<double> MessagePoints(const QString& fontSize);
// Marks the person's unread messages read (statement 53).
void MarkMessageRead(Database& db, const QString& personCode);

}  // namespace kp
