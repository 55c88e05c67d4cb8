// GetFelicaIDm against a scripted PC/SC table: what each PC/SC outcome turns into, and that
// whatever was opened is closed exactly once.
#include "platform/pcsc/felica.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <algorithm>
#include <gtest/gtest.h>
#include <string>
#include <vector>

using kv::pcsc::GetFelicaIDm;

// Failures show the text, not its UTF-16 units.
inline void PrintTo(const QString& text, std::ostream* os) { *os << '"' << text.toStdString() << '"'; }

namespace {

// Arbitrary handles the fake hands out and then checks on every later call, so a call made with
// any other handle fails the test.
const SCARDCONTEXT kContext = 0x51;
const SCARDHANDLE kCard = 0x77;
// The leading 0x01, the 0x00 and the 0x0A would lose digits if hex were written without padding;
// eight bytes give sixteen digits, and with "IDM:" in front that is the 20 characters checked
// below.
const std::vector<BYTE> kIdm = {0x01, 0x2E, 0x00, 0x0A, 0xFF, 0x10, 0x9B, 0xC3};

// Puts the two status bytes after the data; Answer(kIdm, 0x90, 0x00) is ten bytes, the card's
// eight and then 90 00.
std::vector<BYTE> Answer(std::vector<BYTE> data, BYTE sw1, BYTE sw2)
{
    data.push_back(sw1);
    data.push_back(sw2);
    return data;
}

// Fields above "What happened" script each call's return value; fields below record the calls, so
// a test can check both the result and that every opened handle was closed exactly once.
class FakePcsc final : public kv::pcsc::PcscApi {
public:
    // The script: what each call returns.
    LONG establish = SCARD_S_SUCCESS;
    // Each name keeps its own terminating NUL; ListReaders adds one more, so the list ends in two
    // NULs as a PC/SC multi-string does.
    std::string readers = std::string("Kelvara Test Reader 00 00") + '\0';  // without the final NUL
    LONG list = SCARD_S_SUCCESS;
    // Each growth costs the code under test one extra length query and one more read; 100 growths
    // never settle.
    int listGrowsTimes = 0;  // the reader list grows this many times between its two calls
    LONG connect = SCARD_S_SUCCESS;
    DWORD protocol = SCARD_PROTOCOL_T1;
    LONG transmit = SCARD_S_SUCCESS;
    std::vector<BYTE> answer = Answer(kIdm, 0x90, 0x00);
    LONG disconnect = SCARD_S_SUCCESS;
    LONG release = SCARD_S_SUCCESS;

    // What happened.
    std::vector<std::string> calls;
    std::string connectedReader;
    std::vector<BYTE> command;
    int releases = 0;
    int disconnects = 0;

    LONG EstablishContext(SCARDCONTEXT* context) override
    {
        calls.push_back("establish");
        if (establish == SCARD_S_SUCCESS)
            *context = kContext;
        return establish;
    }
    LONG ListReaders(SCARDCONTEXT context, char* buffer, DWORD* length) override
    {
        // A null buffer is the length query, so a normal listing records "list-length" and then
        // "list", as in kWholePoll.
        calls.push_back(buffer ? "list" : "list-length");
        EXPECT_EQ(context, kContext);
        if (list != SCARD_S_SUCCESS)
            return list;
        // With the default readers this is 25 characters plus two NULs, 27 bytes, which is the
        // length reported to the query.
        const std::string multi = readers + '\0';
        if (!buffer) {
            *length = static_cast<DWORD>(multi.size());
            return SCARD_S_SUCCESS;
        }
        // The reader is added only on the filling call, after the length was already reported, so
        // the earlier length is now too small and the caller must ask again.
        if (listGrowsTimes > 0) {
            --listGrowsTimes;
            readers = std::string("Another Reader 00 00") + '\0' + readers;
            return SCARD_E_INSUFFICIENT_BUFFER;
        }
        // Guards against a caller that passes a buffer smaller than the list it was told about.
        if (*length < multi.size())
            return SCARD_E_INSUFFICIENT_BUFFER;
        std::copy(multi.begin(), multi.end(), buffer);
        *length = static_cast<DWORD>(multi.size());
        return SCARD_S_SUCCESS;
    }
    LONG Connect(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card,
                 DWORD* activeProtocol) override
    {
        calls.push_back("connect");
        EXPECT_EQ(context, kContext);
        // Recorded before the outcome is applied, so tests can see which reader was chosen even
        // when Connect fails.
        connectedReader = reader;
        if (connect == SCARD_S_SUCCESS) {
            *card = kCard;
            *activeProtocol = protocol;
        }
        return connect;
    }
    LONG Transmit(SCARDHANDLE card, DWORD activeProtocol, const BYTE* cmd, DWORD cmdLength,
                  BYTE* response, DWORD* responseLength) override
    {
        calls.push_back("transmit");
        EXPECT_EQ(card, kCard);
        // Transmit must be given the protocol Connect returned; the T0 test depends on this check.
        EXPECT_EQ(activeProtocol, protocol);
        // Recorded before the failure branch, so the command sent is visible even when Transmit
        // fails.
        command.assign(cmd, cmd + cmdLength);
        if (transmit != SCARD_S_SUCCESS)
            return transmit;
        // The caller's response buffer must have room for the whole scripted answer, including the
        // two status bytes.
        EXPECT_GE(*responseLength, answer.size());
        std::copy(answer.begin(), answer.end(), response);
        *responseLength = static_cast<DWORD>(answer.size());
        return SCARD_S_SUCCESS;
    }
    LONG Disconnect(SCARDHANDLE card) override
    {
        calls.push_back("disconnect");
        EXPECT_EQ(card, kCard);
        // Counted apart from calls so that tests which do not compare the whole sequence can still
        // check "exactly once".
        ++disconnects;
        return disconnect;
    }
    LONG ReleaseContext(SCARDCONTEXT context) override
    {
        calls.push_back("release");
        EXPECT_EQ(context, kContext);
        ++releases;
        return release;
    }
};

using Calls = std::vector<std::string>;
// The full success sequence; comparing against it also proves that disconnect comes before release
// and that each happens once.
const Calls kWholePoll = {"establish", "list-length", "list", "connect",
                          "transmit",  "disconnect",  "release"};

TEST(GetFelicaIDm, CardGivesItsIdmInUpperCaseHexWithEveryZeroKept)
{
    FakePcsc pcsc;
    const QString result = GetFelicaIDm(pcsc, {});
    EXPECT_EQ(result, QStringLiteral("IDM:012E000AFF109BC3"));
    EXPECT_EQ(result.size(), 20);
    EXPECT_EQ(pcsc.calls, kWholePoll);
    // The exact five bytes sent to the card; Transmit records them on every call.
    EXPECT_EQ(pcsc.command, (std::vector<BYTE>{0xFF, 0xCA, 0x00, 0x00, 0x00}));
    // With no reader name wanted, the first listed reader is used.
    EXPECT_EQ(pcsc.connectedReader, "Kelvara Test Reader 00 00");
}

TEST(GetFelicaIDm, TransmitsWithTheProtocolTheConnectAgreed)
{
    FakePcsc pcsc;
    pcsc.protocol = SCARD_PROTOCOL_T0;  // the fake checks that Transmit gets it back
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:012E000AFF109BC3"));
}

// A failed poll must leave nothing behind that changes the next one; calls are cleared so the
// second check covers only the second poll.
TEST(GetFelicaIDm, TwoCallsEachOpenAndCloseEverything)
{
    FakePcsc pcsc;
    pcsc.establish = SCARD_E_NO_SERVICE;
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QString());
    pcsc.establish = SCARD_S_SUCCESS;
    pcsc.calls.clear();
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:012E000AFF109BC3"));
    EXPECT_EQ(pcsc.calls, kWholePoll);
}

// The card-side outcomes that mean "no card in the field", from Connect and from Transmit.
const LONG kNoCardCodes[] = {SCARD_E_NO_SMARTCARD, SCARD_W_REMOVED_CARD,
                             SCARD_W_UNRESPONSIVE_CARD, SCARD_W_UNPOWERED_CARD,
                             SCARD_E_PROTO_MISMATCH};
// A sample of everything else: the reader (or the service) failed.
const LONG kReaderFailureCodes[] = {SCARD_E_NO_SERVICE,      SCARD_E_SERVICE_STOPPED,
                                    SCARD_E_READER_UNAVAILABLE, SCARD_E_UNKNOWN_READER,
                                    SCARD_E_SHARING_VIOLATION, SCARD_F_COMM_ERROR,
                                    SCARD_E_TIMEOUT,         SCARD_W_RESET_CARD,
                                    SCARD_E_NO_MEMORY};

// "IDM:" with no digits means no card, while an empty string means the reader failed; no card
// handle exists, so only the context is released.
TEST(GetFelicaIDm, NoCardAtConnectGivesIdmAloneAndReleasesOnce)
{
    for (LONG code : kNoCardCodes) {
        SCOPED_TRACE(pcsc_stringify_error(code));
        FakePcsc pcsc;
        pcsc.connect = code;
        EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:"));
        EXPECT_EQ(pcsc.calls, (Calls{"establish", "list-length", "list", "connect", "release"}));
        // Confirms that the classifier the code uses agrees with this list.
        EXPECT_TRUE(kv::pcsc::IsNoCardResult(code));
    }
}

// The card handle was opened, so it is disconnected before the context is released.
TEST(GetFelicaIDm, NoCardAtTransmitGivesIdmAloneAndClosesOnce)
{
    for (LONG code : kNoCardCodes) {
        SCOPED_TRACE(pcsc_stringify_error(code));
        FakePcsc pcsc;
        pcsc.transmit = code;
        EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:"));
        EXPECT_EQ(pcsc.calls, kWholePoll);
    }
}

// Every such code must fall outside the no-card set; failure at either point still closes
// everything that was opened.
TEST(GetFelicaIDm, ReaderFailureAtConnectOrTransmitGivesEmptyAndClosesOnce)
{
    for (LONG code : kReaderFailureCodes) {
        SCOPED_TRACE(pcsc_stringify_error(code));
        EXPECT_FALSE(kv::pcsc::IsNoCardResult(code));

        FakePcsc atConnect;
        atConnect.connect = code;
        EXPECT_EQ(GetFelicaIDm(atConnect, {}), QString());
        EXPECT_EQ(atConnect.calls, (Calls{"establish", "list-length", "list", "connect", "release"}));

        FakePcsc atTransmit;
        atTransmit.transmit = code;
        EXPECT_EQ(GetFelicaIDm(atTransmit, {}), QString());
        EXPECT_EQ(atTransmit.calls, kWholePoll);
    }
}

// Only eight data bytes followed by exactly 90 00 count as an IDm; any other answer reads as no
// card, yet still gives one disconnect and one release.
TEST(GetFelicaIDm, AnswerThatIsNotAnEightByteIdmWithStatus9000IsNoCard)
{
    const std::vector<std::vector<BYTE>> answers = {
        {},                                              // nothing
        {0x90},                                          // half a status word
        {0x90, 0x00},                                    // status only
        Answer({0x04, 0xA1, 0xB2, 0xC3}, 0x90, 0x00),    // 4-byte UID of another card type
        Answer({1, 2, 3, 4, 5, 6, 7}, 0x90, 0x00),       // 7-byte UID
        Answer({1, 2, 3, 4, 5, 6, 7, 8, 9}, 0x90, 0x00), // one byte too many
        Answer(kIdm, 0x6A, 0x81),                        // function not supported
        Answer(kIdm, 0x62, 0x82),                        // warning
        Answer(kIdm, 0x90, 0x01),
        Answer(kIdm, 0x91, 0x00),
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(::testing::PrintToString(answer));
        FakePcsc pcsc;
        pcsc.answer = answer;
        EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:"));
        EXPECT_EQ(pcsc.releases, 1);
        EXPECT_EQ(pcsc.disconnects, 1);
    }
}

// When the context fails nothing else was opened, so nothing is closed.
TEST(GetFelicaIDm, ContextThatCannotBeEstablishedIsAReaderFailureAndNothingElseIsCalled)
{
    FakePcsc pcsc;
    pcsc.establish = SCARD_E_NO_SERVICE;
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QString());
    EXPECT_EQ(pcsc.calls, Calls{"establish"});
}

// Listing failures, an empty list and a named reader that no listed name begins with all give
// empty, with release as the last call and no Connect.
TEST(GetFelicaIDm, ReaderThatCannotBeOpenedGivesEmptyWithTheContextReleasedOnce)
{
    struct Case {
        const char* what;
        LONG list;
        std::string readers;
        QString wanted;
    };
    const Case cases[] = {
        {"no reader listed", SCARD_E_NO_READERS_AVAILABLE, {}, {}},
        {"service gone while listing", SCARD_E_NO_SERVICE, {}, {}},
        {"empty list", SCARD_S_SUCCESS, {}, {}},
        {"named reader missing", SCARD_S_SUCCESS, std::string("Other Reader 00 00") + '\0',
         QStringLiteral("Kelvara")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        FakePcsc pcsc;
        pcsc.list = c.list;
        pcsc.readers = c.readers;
        EXPECT_EQ(GetFelicaIDm(pcsc, c.wanted), QString());
        EXPECT_EQ(pcsc.releases, 1);
        EXPECT_EQ(std::count(pcsc.calls.begin(), pcsc.calls.end(), "connect"), 0);
        EXPECT_EQ(pcsc.calls.back(), "release");
    }
}

// Even with the IDm already read, a failed Disconnect turns the result into a reader failure, and
// the context is still released.
TEST(GetFelicaIDm, FailedCloseDropsTheIdmAndStillReleasesOnce)
{
    FakePcsc pcsc;
    pcsc.disconnect = SCARD_E_INVALID_HANDLE;
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QString());
    EXPECT_EQ(pcsc.calls, kWholePoll);
}

// A failed release turns both the card result and the no-card result into empty.
TEST(GetFelicaIDm, FailedReleaseIsAReaderFailureWithOrWithoutACard)
{
    FakePcsc card;
    card.release = SCARD_E_INVALID_HANDLE;
    EXPECT_EQ(GetFelicaIDm(card, {}), QString());
    EXPECT_EQ(card.releases, 1);

    FakePcsc noCard;
    noCard.connect = SCARD_E_NO_SMARTCARD;
    noCard.release = SCARD_E_INVALID_HANDLE;
    EXPECT_EQ(GetFelicaIDm(noCard, {}), QString());
    EXPECT_EQ(noCard.releases, 1);
}

// A wanted name matches a reader whose name begins with it; among several such readers an exact
// match wins even if it is listed later, and otherwise the first prefix match is used.
TEST(GetFelicaIDm, PicksTheFirstReaderOrTheNamedOne)
{
    const std::string three = std::string("Alpha Reader 00 00") + '\0' + "Kelvara Test Reader 01 00" +
                              '\0' + "Kelvara Test Reader 00 00" + '\0';
    struct Case {
        QString wanted;
        std::string connected;
    };
    const Case cases[] = {
        {{}, "Alpha Reader 00 00"},
        {QStringLiteral("Kelvara Test Reader"), "Kelvara Test Reader 01 00"},  // first that begins so
        {QStringLiteral("Kelvara Test Reader 00 00"), "Kelvara Test Reader 00 00"},  // exact wins
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.wanted.toStdString());
        FakePcsc pcsc;
        pcsc.readers = three;
        EXPECT_EQ(GetFelicaIDm(pcsc, c.wanted), QStringLiteral("IDM:012E000AFF109BC3"));
        EXPECT_EQ(pcsc.connectedReader, c.connected);
    }
}

// After one growth the list begins with "Another Reader 00 00", so with no name wanted the re-read
// list's first reader is connected.
TEST(GetFelicaIDm, ReaderListThatGrowsBetweenItsTwoCallsIsReadAgain)
{
    FakePcsc pcsc;
    pcsc.listGrowsTimes = 1;
    EXPECT_EQ(GetFelicaIDm(pcsc, {}), QStringLiteral("IDM:012E000AFF109BC3"));
    EXPECT_EQ(pcsc.connectedReader, "Another Reader 00 00");

    FakePcsc restless;  // never settles: give up as a reader failure
    restless.listGrowsTimes = 100;
    EXPECT_EQ(GetFelicaIDm(restless, {}), QString());
    EXPECT_EQ(restless.releases, 1);
}

// Reads kelvara.conf from the given directory: a missing file or missing key gives empty, and the
// section and key names are matched regardless of case, with the value trimmed.
TEST(ConfiguredReaderName, ComesFromTheInstallationSettingsFile)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    EXPECT_EQ(kv::pcsc::ConfiguredReaderName(dir.path()), QString());  // no file

    QFile file(QDir(dir.path()).filePath(QStringLiteral("kelvara.conf")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.write("; Settings of this installation\r\n[Database]\r\nPassword=x\r\n");
    // Flushed so that the second read sees the file without the reader section; the section
    // written afterwards is appended to it.
    file.flush();
    EXPECT_EQ(kv::pcsc::ConfiguredReaderName(dir.path()), QString());  // no key

    file.write("[cardreader]\r\nREADER = Kelvara Test Reader \r\n");
    file.close();
    EXPECT_EQ(kv::pcsc::ConfiguredReaderName(dir.path()), QStringLiteral("Kelvara Test Reader"));
}

}  // namespace
