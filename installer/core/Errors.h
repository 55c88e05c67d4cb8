#pragma once
// Failures are reported as Windows error codes, as the installation records and messages
// expect; the codes are mapped from errno.
#include <QString>

namespace kv::setup {

enum ErrorCode : int {
    kOk = 0,
    kFileNotFound = 2,
    kPathNotFound = 3,
    kTooManyOpenFiles = 4,
    kAccessDenied = 5,
    kNotEnoughMemory = 8,
    kInvalidData = 13,
    kNotSameDevice = 17,
    kWriteProtect = 19,
    kSharingViolation = 32,
    kHandleDiskFull = 39,
    kInvalidParameter = 87,
    kDiskFull = 112,
    kDirNotEmpty = 145,
    kBadPathName = 161,
    kAlreadyExists = 183,
    kFilenameExcedRange = 206,
    kDirectory = 267,
    kCantResolveFilename = 1921,
    kGenFailure = 31,
    // The installer's own refusals (customer codes, as Windows reserves them).
    kOutsidePlaces = 0x20000001,    // outside the installation folder and the installer's places
    kProtectedFolder = 0x20000002,  // a protected folder or an ancestor of one
    kFoundFile = 0x20000003,        // was there before the installation
    kNotAnEntry = 0x20000004,       // not a launcher, in the menu, desktop or autostart folder
    kNotCreated = 0x20000005,       // inside a folder the installation did not create
    kBadFolderName = 0x20000006,    // ",", '"' or a control character in the installation folder
    kUnsafeFolder = 0x20000007,     // another user owns or may write the folder or one above it
    kOwnFolder = 0x20000008,        // the installer's own records: no description writes there
    kChangedEntry = 0x20000009,     // a launcher the installation did not make, or changed since
    kNotText = 0x2000000A,          // a file to change holds bytes that are neither CP932 nor UTF-8
    kForeignLink = 0x2000000B,      // a symbolic link of another user on the way to the folder
    kHomeShorthand = 0x2000000C,    // a folder typed as "~name": only "~" and "~/…" stand for the home
    kFolderInList = 0x2000000D,     // a deletion line names a folder: it never removes one with what is in it
    // A program a run waits for ended with a status other than 0 (or was killed).
    kProgramFailed = 0x20000100,
};

// True for the installer's own refusals: trying again never helps.
inline bool IsRefusal(int code) { return code >= kOutsidePlaces && code <= kFolderInList; }

int ErrorFromErrno(int err);
// The Japanese message of a code, in full-width characters, followed by a line break;
// empty for 0.
QString ErrorText(int code);

}  // namespace kv::setup
