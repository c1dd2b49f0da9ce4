#pragma once
#include <stdexcept>
#include <string>

namespace acs {

// What went wrong, for code that decides what to do about it (skip a frame, refuse a file).
// The message is for people and may change; the code is what callers and tests look at.
enum class ErrorCode
{
    CannotRead,     // the file cannot be opened or read
    BadSignature,   // not a character file, or a sound that is not RIFF/WAVE
    OlderFormat,    // a character in the older container (an OLE2 compound document)
    Truncated,      // a read runs past the end of its block, or the data stops early
    OutOfBounds,    // a locator or index points outside what holds it
    LimitExceeded,  // a size above the reader's limits (see ReadLimits)
    BadValue,       // a field holds a value the format does not allow
    EmptyAnimation, // an animation without frames: nothing to play, the rest of the file is fine
    TrailingBytes,  // a block holds more bytes than its content
    BadCompression, // compressed pixel or region data is malformed
    BadRegion,      // a region header is malformed
    Unsupported,    // a sound format the player cannot decode
    CannotWrite,    // the writer refuses the character or cannot write the file
};

// A short stable name for the code ("truncated", "out-of-bounds" …), for logs and the tool.
const char* errorCodeName(ErrorCode code);

// The one error type that leaves the library. The message says what is wrong and where
// (file, block, offset, animation or image index), in English, for logs and the tool.
class Error : public std::runtime_error
{
public:
    Error(ErrorCode code, const std::string& what) : std::runtime_error(what), m_code(code) {}
    ErrorCode code() const { return m_code; }

private:
    ErrorCode m_code;
};

} // namespace acs
