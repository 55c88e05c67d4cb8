#pragma once
// Small procedures every screen uses.
#include <QString>

#include "main/data/Value.h"

namespace kp {

// Appends one line to the day's log "kelvara<yyyymmdd>.log" in the program folder (CP932, CRLF),
// opening and closing the file for the line. Returns false when the line could not be written;
// it never throws, so a full disk cannot stop the station.
bool WriteLog(const QString& text);
// The same for lines already in CP932 and joined by CRLF: a screen that logs many thousands of
// lines encodes their fixed texts once.
bool WriteLogEncoded(const QByteArray& lines);

// An empty database value (Null) becomes the empty text; anything else is returned unchanged.
Value NullToBlank(const Value& v);

// The value as an SQL literal of a kind: 1 text, 2 bare number, 3 date; "NULL" for a blank value;
// Empty for an unknown kind. For showing or logging a statement; statements bind their values.
Value SqlValue(const Value& v, int kind);
// "NULL" for Null or the empty text, else a quoted text literal with quotes doubled.
QString SqlStr(const Value& v);

// Every occurrence of find replaced, left to right; inserted text is not searched again.
// An empty find leaves the text unchanged. A number is passed as its text (Value::toText()).
QString ReplaceAll(const QString& text, const QString& find, const QString& replacement);

// The log's time prefix "yy/MM/dd HH:mm:ss " for callers that want one.
QString LogTimePrefix();

}  // namespace kp
