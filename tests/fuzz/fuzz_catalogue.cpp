// The statement catalogue over any statement number and values, in every form of GetSQL: a
// statement binds exactly one value per placeholder and compiles on the installed database;
// one that cannot be built throws DbError (UserFailure for a value the user typed or imported);
// building never changes the database.
#include <QRegularExpression>
#include <memory>
#include <optional>

#include "main/data/Catalogue.h"
#include "main/data/Clock.h"
#include "main/data/RawSql.h"
#include "main/data/TextTables.h"
#include "tests/fuzz/program.h"

using kp::Value;

namespace {

// Statement numbers to try; one byte b picks kNumbers[b % count], so byte 0 or an input already
// used up picks -2.
const int kNumbers[] = {-2, -1, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19, 20,
                        21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31, 32, 33, 34, 35, 36, 37, 38, 39, 40,
                        41, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 81, 82, 91, 101, 102, 130,
                        140, 141, 142, 1001, 54, 1000, -3};

// Reads SQLite's total_changes() counter for the connection; comparing it before and after
// building shows whether building wrote anything.
qlonglong totalChanges() {
    const kp::Rows r = kp::RawSql(kp::Db()).query(QStringLiteral("SELECT total_changes()"));
    FUZZ_CHECK(r.size() == 1);
    return r.text(0, 0).toLongLong();
}

// Whether the text compiles on the database, without running it.
bool compiles(const QString& text) {
    // Only a DbError counts as not compiling; any other exception leaves the fuzz target uncaught
    // and ends the run as a crash.
    try {
        kp::RawSql(kp::Db()).repeated(text);
        return true;
    } catch (const kp::DbError&) {
        return false;
    }
}

// Always takes one kind byte and then one piece, even for the kinds that ignore it, so later
// values stay aligned with the separators; bytes 0x33, '4', '2', 0x1f give kind 51 % 6 = 3 and
// Value(42LL).
Value value(kfuzz::Input& in) {
    const int kind = in.choose(6);
    const QByteArray b = in.piece();
    switch (kind) {
    case 0: return Value();
    case 1: return Value::null();
    case 2: return Value(b.toDouble());
    case 3: return Value(static_cast<long long>(b.toLongLong()));
    // A piece not in exactly this form gives an invalid QDateTime, which is passed on as it is.
    case 4: return Value(QDateTime::fromString(QString::fromUtf8(b), QStringLiteral("yyyy/MM/dd HH:mm:ss")));
    default: return Value(QString::fromUtf8(b));
    }
}

QString text(kfuzz::Input& in) { return QString::fromUtf8(in.piece()); }

// The first byte picks one of seven GetSQL forms, 0 being the plain five-value one; each branch
// then reads its own arguments from the input in a fixed order.
kp::Statement build(kfuzz::Input& in, int number) {
    const int form = in.choose(7);
    switch (form) {
    case 1: {
        kp::Depts depts;
        for (int n = in.choose(4); n > 0; --n) depts.codes << text(in);
        const Value a = value(in), b = value(in), c = value(in), d = value(in), e = value(in);
        return kp::GetSQL(number, depts, a, b, c, d, e);
    }
    case 2: {
        kp::PersonFields p;
        // The sixteen text fields are filled in this order, one piece each.
        for (QString* f : {&p.id, &p.name, &p.name2, &p.mail, &p.birthday, &p.address, &p.tel, &p.tel2, &p.memo1, &p.memo2, &p.memo3,
                           &p.memo4, &p.memo5, &p.department, &p.title, &p.points})
            *f = text(in);
        p.male = in.choose(2);
        p.mailSend = in.choose(2);
        p.titleBefore = in.choose(2);
        return kp::GetSQL(number, p);
    }
    case 3: {
        kp::ReportFields r{text(in), text(in), {}};
        for (bool& c : r.memoColumns) c = in.choose(2);
        // One byte decides between the department-list form and the two-value form of the report
        // overload.
        if (in.choose(2)) {
            kp::Depts depts;
            for (int n = in.choose(4); n > 0; --n) depts.codes << text(in);
            return kp::GetSQL(number, r, depts, value(in));
        }
        const Value a = value(in), b = value(in);
        return kp::GetSQL(number, r, a, b);
    }
    case 4: {
        const kp::ZaisekiFields z{text(in)};
        const Value a = value(in), b = value(in), c = value(in), d = value(in), e = value(in);
        return kp::GetSQL(number, z, a, b, c, d, e);
    }
    case 5: {
        std::vector<Value> person;
        // From none up to 23 values, the count taken from one byte.
        for (int n = in.choose(24); n > 0; --n) person.push_back(value(in));
        return kp::GetSQL(number, person);
    }
    case 6: {
        const Value a = value(in), b = value(in), c = value(in), d = value(in), e = value(in);
        // The current time goes in, so the same input can build a different statement at another
        // moment.
        return kp::GetSQL(number, kp::Moment{kp::Now()}, a, b, c, d, e);
    }
    default: {
        const Value a = value(in), b = value(in), c = value(in), d = value(in), e = value(in);
        return kp::GetSQL(number, a, b, c, d, e);
    }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv) {
    kfuzz::OpenProgram(*argv);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    static const QRegularExpression canonical(QStringLiteral(R"(^\d{4}/\d{2}/\d{2} \d{2}:\d{2}:\d{2}$)"));
    kfuzz::Input in(data, size);
    const int number = kNumbers[in.choose(int(std::size(kNumbers)))];
    // Taken before building, so that a write made by build shows as a changed count even when
    // build then throws.
    const qlonglong changes = totalChanges();
    std::optional<kp::Statement> built;
    try {
        built.emplace(build(in, number));
    } catch (const kp::DbError&) {
        FUZZ_CHECK(totalChanges() == changes);
        return 0;
    } catch (const kp::UserFailure&) {
        FUZZ_CHECK(totalChanges() == changes);
        return 0;
    }
    const kp::Statement& st = *built;
    FUZZ_CHECK(totalChanges() == changes);
    FUZZ_CHECK(st.number == number);
    // An empty statement must bind no values at all.
    if (st.isEmpty()) {
        FUZZ_CHECK(st.values().isEmpty());
        return 0;
    }
    // Every '?' in the text is counted as a placeholder: a text with two of them must carry
    // exactly two values; on failure the text is printed.
    FUZZ_CHECK_MSG(st.text().count(QLatin1Char('?')) == st.values().size(), st.text());
    // 42 and 46 make tables that the database already has.
    if (number != 42 && number != 46) FUZZ_CHECK_MSG(compiles(st.text()), st.text());
    // Statement 18 must bind its first value in the canonical yyyy/MM/dd HH:mm:ss form, whatever
    // the input gave for it.
    if (number == 18) FUZZ_CHECK_MSG(canonical.match(st.values()[0].toString()).hasMatch(), st.values()[0].toString());
    return 0;
}
