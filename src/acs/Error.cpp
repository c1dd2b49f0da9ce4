/*
 * Maps each ErrorCode to the short stable name shown in logs and by the tool.
 */
#include "acs/Error.h"

namespace acs {

const char* errorCodeName(ErrorCode code)
{
    switch (code) {
    case ErrorCode::CannotRead:
        return "cannot-read";
    case ErrorCode::BadSignature:
        return "bad-signature";
    case ErrorCode::OlderFormat:
        return "older-format";
    case ErrorCode::Truncated:
        return "truncated";
    case ErrorCode::OutOfBounds:
        return "out-of-bounds";
    case ErrorCode::LimitExceeded:
        return "limit-exceeded";
    case ErrorCode::BadValue:
        return "bad-value";
    case ErrorCode::EmptyAnimation:
        return "empty-animation";
    case ErrorCode::TrailingBytes:
        return "trailing-bytes";
    case ErrorCode::BadCompression:
        return "bad-compression";
    case ErrorCode::BadRegion:
        return "bad-region";
    case ErrorCode::Unsupported:
        return "unsupported";
    case ErrorCode::CannotWrite:
        // CannotWrite falls out of the switch to the shared return, so a value outside the
        // enumerators also yields "cannot-write".
        break;
    }
    return "cannot-write";
}

} // namespace acs
