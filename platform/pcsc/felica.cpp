/*
 * Polls a FeliCa card once over PC/SC: GetFelicaIDm establishes a context, lists the readers
 * through ListReaderNames, lets PickReader choose one, has ReadIdm connect and send GET DATA, then
 * disconnects and releases the context. Every PC/SC call goes through a PcscApi, so LibPcscLite
 * can be swapped for a scripted implementation. The context must exist before listing or
 * connecting, and the card is disconnected before the context is released.
 */
#include "platform/pcsc/felica.h"

#include "platform/ini/inifile.h"

#include <QCoreApplication>
#include <QDir>
#include <vector>

namespace kv::pcsc {

namespace {

class LibPcscLite final : public PcscApi {
public:
    LONG EstablishContext(SCARDCONTEXT* context) override
    {
        return SCardEstablishContext(SCARD_SCOPE_USER, nullptr, nullptr, context);
    }
    LONG ListReaders(SCARDCONTEXT context, char* readers, DWORD* length) override
    {
        return SCardListReaders(context, nullptr, readers, length);
    }
    LONG Connect(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card,
                 DWORD* activeProtocol) override
    {
        return SCardConnect(context, reader, SCARD_SHARE_SHARED,
                            SCARD_PROTOCOL_T0 | SCARD_PROTOCOL_T1, card, activeProtocol);
    }
    LONG Transmit(SCARDHANDLE card, DWORD activeProtocol, const BYTE* command,
                  DWORD commandLength, BYTE* response, DWORD* responseLength) override
    {
        // Any protocol other than T0 is sent with the T1 control information.
        const SCARD_IO_REQUEST* pci =
            activeProtocol == SCARD_PROTOCOL_T0 ? SCARD_PCI_T0 : SCARD_PCI_T1;
        return SCardTransmit(card, pci, command, commandLength, nullptr, response,
                             responseLength);
    }
    LONG Disconnect(SCARDHANDLE card) override { return SCardDisconnect(card, SCARD_LEAVE_CARD); }
    LONG ReleaseContext(SCARDCONTEXT context) override { return SCardReleaseContext(context); }
};

// Picks the reader from the multi-string: the first one without a wanted name, else the one
// named exactly, else the first whose name starts with it; empty when none fits.
QByteArray PickReader(const std::vector<char>& list, const QByteArray& wanted)
{
    std::vector<QByteArray> names;
    // Names end at each NUL; an empty name (the double NUL) or the buffer's end stops the walk.
    // For "A\0BC\0\0", A is taken at 0 and BC at 2, and the walk stops at 5.
    for (size_t pos = 0; pos < list.size() && list[pos] != '\0';) {
        names.emplace_back(list.data() + pos);
        pos += static_cast<size_t>(names.back().size()) + 1;
    }
    if (names.empty())
        return {};
    if (wanted.isEmpty())
        return names.front();
    for (const QByteArray& name : names)
        if (name == wanted)
            return name;
    // Exact names are tried first, so wanting "R 00" picks "R 00" over an earlier "R 00 01".
    for (const QByteArray& name : names)
        if (name.startsWith(wanted))
            return name;
    return {};
}

// The list may grow between asking its length and reading it; a few tries are enough.
LONG ListReaderNames(PcscApi& api, SCARDCONTEXT context, std::vector<char>& list)
{
    LONG rv = SCARD_E_INSUFFICIENT_BUFFER;
    // Only SCARD_E_INSUFFICIENT_BUFFER is retried, at most three times; after that its code is
    // returned as it stands.
    for (int attempt = 0; attempt < 3 && rv == SCARD_E_INSUFFICIENT_BUFFER; ++attempt) {
        DWORD length = 0;
        rv = api.ListReaders(context, nullptr, &length);
        if (rv != SCARD_S_SUCCESS)
            return rv;
        // One character more than reported, all zero, keeps the list terminated for PickReader
        // even if the second call writes fewer characters.
        list.assign(static_cast<size_t>(length) + 1, '\0');
        rv = api.ListReaders(context, list.data(), &length);
    }
    return rv;
}

enum class Poll { Card, NoCard, Failed };

// Connects, reads the IDm and leaves `card` connected when the connect succeeded.
Poll ReadIdm(PcscApi& api, SCARDCONTEXT context, const QByteArray& reader, SCARDHANDLE& card,
             bool& connected, QByteArray& idm)
{
    DWORD protocol = 0;
    LONG rv = api.Connect(context, reader.constData(), &card, &protocol);
    if (rv != SCARD_S_SUCCESS)
        return IsNoCardResult(rv) ? Poll::NoCard : Poll::Failed;
    // Set before Transmit so that the caller disconnects even when the transmit fails.
    connected = true;

    static const BYTE kGetDataUid[] = {0xFF, 0xCA, 0x00, 0x00, 0x00};
    // 258 bytes hold up to 256 data bytes plus the two status bytes.
    BYTE response[258] = {};
    DWORD responseLength = sizeof response;
    rv = api.Transmit(card, protocol, kGetDataUid, sizeof kGetDataUid, response,
                      &responseLength);
    if (rv != SCARD_S_SUCCESS)
        return IsNoCardResult(rv) ? Poll::NoCard : Poll::Failed;
    // Anything but an 8-byte identifier with 90 00 is a card that is not a FeliCa card for us.
    if (responseLength != 10 || response[8] != 0x90 || response[9] != 0x00)
        return Poll::NoCard;
    // For 10 bytes ending 90 00, the first 8 bytes are the IDm.
    idm = QByteArray(reinterpret_cast<const char*>(response), 8);
    return Poll::Card;
}

}  // namespace

PcscApi& SystemPcscApi()
{
    // One instance, built on the first call and shared by every caller.
    static LibPcscLite api;
    return api;
}

bool IsNoCardResult(LONG result)
{
    switch (result) {
    case SCARD_E_NO_SMARTCARD:
    case SCARD_W_REMOVED_CARD:
    case SCARD_W_UNRESPONSIVE_CARD:
    case SCARD_W_UNPOWERED_CARD:
    case SCARD_E_PROTO_MISMATCH:
        return true;
    default:
        return false;
    }
}

QString ConfiguredReaderName(const QString& folder)
{
    return kv::ini::GetPrivateProfileString(
        QString::fromLatin1(kReaderSettingSection), QString::fromLatin1(kReaderSettingKey), {},
        QDir(folder).filePath(QString::fromLatin1(kReaderSettingFile)));
}

QString GetFelicaIDm(PcscApi& api, const QString& readerName)
{
    SCARDCONTEXT context = 0;
    if (api.EstablishContext(&context) != SCARD_S_SUCCESS)
        return {};

    std::vector<char> list;
    const QByteArray reader =
        ListReaderNames(api, context, list) == SCARD_S_SUCCESS
            ? PickReader(list, readerName.toUtf8())
            : QByteArray();
    if (reader.isEmpty()) {
        api.ReleaseContext(context);
        return {};
    }

    SCARDHANDLE card = 0;
    bool connected = false;
    QByteArray idm;
    const Poll poll = ReadIdm(api, context, reader, card, connected, idm);

    // A failed disconnect gives the reader-failure result, whatever the poll found, after
    // releasing the context.
    if (connected && api.Disconnect(card) != SCARD_S_SUCCESS) {
        api.ReleaseContext(context);
        return {};
    }
    // A NoCard poll falls through with idm empty, giving "IDM:" alone.
    if (api.ReleaseContext(context) != SCARD_S_SUCCESS || poll == Poll::Failed)
        return {};
    // toHex gives lower case, so the bytes 01 2E come out as "012E".
    return QStringLiteral("IDM:") + QString::fromLatin1(idm.toHex().toUpper());
}

QString GetFelicaIDm()
{
    return GetFelicaIDm(SystemPcscApi(), ConfiguredReaderName(QCoreApplication::applicationDirPath()));
}

}  // namespace kv::pcsc
