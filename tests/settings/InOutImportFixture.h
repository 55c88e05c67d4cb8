#pragma once
// A program folder for the stay import: people of the register's fixture, a place, purposes and
// the points rule (50 minutes 0 points, 51 one, 111 two); A001's total is 10.
#include <QFile>

#include "main/settings/InOutImport.h"
#include "platform/text/cp932.h"
#include "tests/register/RegisterFixture.h"
#include "main/data/RawSql.h"

namespace ioitest {

class InOutImportTest : public regtest::RegisterFixture {
protected:
    void SetUp() override {
        RegisterFixture::SetUp();
        setSetting("STAMP", "TIME", "60");
        setSetting("STAMP", "INTERVAL", "10");  // 50 minutes 0 points, 51 one, 111 two
        setSetting("SYSTEM", "NAME2", "Hall");
        setSetting("TARGET", "00001", "Study");
        setSetting("TARGET", "23456", "Club");
        kp::RawSql(kp::Db()).execute("UPDATE personal SET stamp = 10 WHERE ID = 'A001'");
    }
    // The file "stays.csv" of the text in CP932.
    QString write(const QString& text) { return writeFile("stays.csv", kv::text::toCp932Lossy(text)); }
    kp::Outcome import(const QString& text, bool skipFirst = false, bool replace = false) {
        return kp::InOutImport(kp::Db()).Import(write(text), skipFirst, replace);
    }
    // id|in|out|place|stamp|target of every stay, in start order.
    static QStringList stays() {
        QStringList out;
        const kp::Rows r = kp::RawSql(kp::Db()).query("SELECT id, in_date, coalesce(out_date, '<null>'), prace, stamp, target "
                                          "FROM inout ORDER BY in_date, id");
        for (const kp::Row& row : r.rows) {
            QStringList f;
            for (const kp::Value& v : row) f << v.toText();
            out << f.join('|');
        }
        return out;
    }
    static QString refused(const char* reason, int line) {
        return kp::MsgText(31) + ' ' + reason + QString("(Line:%1)").arg(line);
    }
};

}  // namespace ioitest
