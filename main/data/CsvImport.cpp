#include "main/data/CsvImport.h"

#include "main/data/TextTables.h"

namespace kp {

Outcome StoreImport(Database& db, const QString& path,
                    const std::function<std::vector<Statement>(kv::csv::Reader&)>& check) {
    std::vector<Statement> changes;
    return StoreImport(
        db, path, [&](kv::csv::Reader& reader) { changes = check(reader); }, [&] { return std::move(changes); });
}

Outcome StoreImport(Database& db, const QString& path, const std::function<void(kv::csv::Reader&)>& read,
                    const std::function<std::vector<Statement>()>& decide) {
    return StoreImportWith(path, [&](kv::csv::Reader& reader) -> std::function<void()> {
        read(reader);
        return [&] {
            // Only now the tables change: briefly, and with nothing else running in between.
            Transaction tx(db);
            db.executeAll(decide());
            tx.commit();
        };
    });
}

Outcome StoreImportWith(const QString& path,
                        const std::function<std::function<void()>(kv::csv::Reader&)>& check) {
    Outcome o;
    if (path.isEmpty()) return o;
    kv::csv::Reader reader;
    if (!reader.open(path)) {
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
