// A person's stored list of mail addresses: the split gives each address once, blanks around it
// dropped, none empty and none holding a separator; the list is refused exactly when one of its
// addresses is, and the addresses joined again split the same.
#include <QStringList>

#include "platform/mail/mail.h"
#include "tests/fuzz/fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const QString list = QString::fromUtf8(reinterpret_cast<const char*>(data), qsizetype(size));
    const QStringList addresses = kv::mail::SplitAddresses(list);
    bool anyRefused = false;
    for (const QString& a : addresses) {
        FUZZ_CHECK_MSG(!a.isEmpty() && a.trimmed() == a, a);
        FUZZ_CHECK_MSG(!a.contains(u';') && !a.contains(u','), a);
        anyRefused = anyRefused || !kv::mail::AddressProblem(a).isEmpty();
    }
    FUZZ_CHECK_MSG(kv::mail::AddressListProblem(list).isEmpty() == !anyRefused, list);
    FUZZ_CHECK_MSG(kv::mail::SplitAddresses(addresses.join(QStringLiteral("; "))) == addresses, list);
    return 0;
}
