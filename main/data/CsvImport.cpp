/*
 * Imports a CSV file in two phases through StoreImportWith. It opens the file, lets choose settle
 * a CP932/UTF-8 ambiguity, and refuses the whole file on any read failure. It then calls check,
 * which reads the rows, and runs the action check returns. Both StoreImport overloads build that
 * action so the statements run in one transaction. An ImportRefusal or any other std::exception
 * becomes the only message; success adds entry 24.
 */
#include "main/data/CsvImport.h"

#include "main/data/TextTables.h"

namespace kp {

Outcome StoreImport(Database& db, const QString& path,
                    const std::function<std::vector<Statement>(kv::csv::Reader&)>& check, const ReadingChoice& choose) {
    std::vector<Statement> changes;
    // changes is captured by reference and moved out by decide. Both lambdas live only for this
    // call, which is enough because StoreImportWith runs them before returning.
    return StoreImport(
        db, path, [&](kv::csv::Reader& reader) { changes = check(reader); }, [&] { return std::move(changes); }, choose);
}

Outcome StoreImport(Database& db, const QString& path, const std::function<void(kv::csv::Reader&)>& read,
                    const std::function<std::vector<Statement>()>& decide, const ReadingChoice& choose) {
    return StoreImportWith(path, [&](kv::csv::Reader& reader) -> std::function<void()> {
        read(reader);
        // The action captures db and decide by reference, which holds only because StoreImportWith
        // calls it before StoreImport returns. tx.commit() is reached only if executeAll returns.
        return [&] {
            // Only now the tables change: briefly, and with nothing else running in between.
            Transaction tx(db);
            db.executeAll(decide());
            tx.commit();
        };
    }, choose);
}

QString AmbiguousImportText(const kv::text::Ambiguity& a) {
    return ErrorText(QString::fromUtf8("%1行目は CP932 と UTF-8 とで読み方が変わり、どちらで書かれたものか決められません。"
                                       "\r\nCP932 として: %2\r\nUTF-8 として: %3")
                         .arg(a.line)
                         .arg(a.cp932, a.utf8Valid ? a.utf8 : QString::fromUtf8("（読めないバイトがあります）")));
}

Outcome StoreImportWith(const QString& path,
                        const std::function<std::function<void()>(kv::csv::Reader&)>& check,
                        const ReadingChoice& choose) {
    Outcome o;
    // An empty path returns with done false and no message.
    if (path.isEmpty()) return o;
    kv::csv::Reader reader;
    bool read = reader.open(path);
    // An ambiguity is consulted only when the first open failed.
    if (!read && reader.ambiguity()) {
        // Nothing is stored until the person has said which reading is meant.
        if (!choose) {
            o.messages << AmbiguousImportText(*reader.ambiguity()) + QString::fromUtf8("\r\n何も登録していません。");
            return o;
        }
        const std::optional<kv::text::TextEncoding> chosen = choose(*reader.ambiguity());
        // choose giving no encoding stops without any message.
        if (!chosen) return o;
        // A failure of this second open falls through to the read-failure branch below.
        read = reader.open(path, *chosen);
    }
    if (!read) {
        // Bytes that are no text would be stored as replacement characters: the whole file is
        // refused, naming the line to mend.
        if (reader.undecodableLine() > 0)
            o.messages << ErrorText(QString::fromUtf8("%1行目に文字として読めないバイトがあります"
                                                      "（CP932 でも UTF-8 でもありません）。")
                                        .arg(reader.undecodableLine()));
        else if (reader.missing())
            o.messages << MsgText(5);
        else
            o.messages << UnreadableText(path, reader.errorString());
        return o;
    }
    try {
        // check reads the whole file, and only its returned action changes the database. Both run
        // inside the try, so a refusal from either is reported the same way.
        check(reader)();
    } catch (const ImportRefusal& r) {
        o.messages << r.text;
        return o;
    } catch (const std::exception& e) {
        o.messages << ErrorText(e);
        return o;
    }
    o.messages << MsgText(24);
    o.done = true;
    return o;
}

}  // namespace kp
