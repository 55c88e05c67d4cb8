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
};

int ErrorFromErrno(int err);
// The Japanese message of a code, in full-width characters, followed by a line break;
// empty for 0.
QString ErrorText(int code);

}  // namespace kv::setup
