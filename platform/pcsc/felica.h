#pragma once
// The FeliCa card reader, reached over PC/SC (pcsc-lite; winscard on Windows).
//
// One call of GetFelicaIDm is one complete poll: establish a context, pick the reader, connect
// to the card, ask it for its identifier with GET DATA (FF CA 00 00 00), disconnect, release the
// context. Nothing stays open between calls, and nothing is shown or logged here: callers decide
// what to report.
//
// Result:
//   "IDM:" + 16 upper-case hex digits   a card answered with its 8-byte IDm (byte 0 first)
//   "IDM:"                              no card answered (see IsNoCardResult)
//   ""                                  the reader failed: no PC/SC service, no reader, the named
//                                       reader missing, or any other PC/SC failure
//
// The reader is the first one PC/SC lists, unless the installation's settings file
// "kelvara.conf" in the program's folder names one:
//   [CardReader]
//   Reader=ACME Contactless Reader
// A reader matches when its PC/SC name equals the setting or starts with it (so the " 00 00"
// that pcsc-lite appends may be left out); letter case counts. When no reader matches, the
// reader failed.
#include <QString>
#include <winscard.h>

namespace kv::pcsc {

inline const char* const kReaderSettingFile = "kelvara.conf";
inline const char* const kReaderSettingSection = "CardReader";
inline const char* const kReaderSettingKey = "Reader";

// The PC/SC calls the poll makes, so that tests can script the reader. Each mirrors the PC/SC
// function of the same name and returns its result code.
class PcscApi {
public:
    virtual ~PcscApi() = default;
    // SCardEstablishContext(SCARD_SCOPE_USER, ...)
    virtual LONG EstablishContext(SCARDCONTEXT* context) = 0;
    // SCardListReaders(context, NULL, readers, length): the multi-string of reader names; with
    // readers NULL only the length (in characters, final NUL included) is returned.
    virtual LONG ListReaders(SCARDCONTEXT context, char* readers, DWORD* length) = 0;
    // SCardConnect(context, reader, SCARD_SHARE_SHARED, T0 | T1, card, activeProtocol)
    virtual LONG Connect(SCARDCONTEXT context, const char* reader, SCARDHANDLE* card,
                         DWORD* activeProtocol) = 0;
    // SCardTransmit with the protocol control information of the active protocol
    virtual LONG Transmit(SCARDHANDLE card, DWORD activeProtocol, const BYTE* command,
                          DWORD commandLength, BYTE* response, DWORD* responseLength) = 0;
    // SCardDisconnect(card, SCARD_LEAVE_CARD)
    virtual LONG Disconnect(SCARDHANDLE card) = 0;
    // SCardReleaseContext(context)
    virtual LONG ReleaseContext(SCARDCONTEXT context) = 0;
};

// libpcsclite.
PcscApi& SystemPcscApi();

// True for the PC/SC results that mean no card answered in the field (no card, removed,
// unresponsive, unpowered, protocol mismatch); every other failure is a reader failure.
bool IsNoCardResult(LONG result);

// The reader named by kelvara.conf in `folder`; empty when none is named.
QString ConfiguredReaderName(const QString& folder);

// One poll of the reader whose name is `readerName` (empty: the first reader listed).
QString GetFelicaIDm(PcscApi& api, const QString& readerName);

// One poll of the configured reader of this program (kelvara.conf beside the executable).
QString GetFelicaIDm();

}  // namespace kv::pcsc
