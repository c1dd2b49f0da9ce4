#pragma once
#include <stdexcept>
#include <string>

namespace acs {

// The one error type that leaves the library. The message says what is wrong and where
// (block, offset, animation or image index), in English, for logs and the tool.
class Error : public std::runtime_error
{
public:
    explicit Error(const std::string& what) : std::runtime_error(what) {}
};

} // namespace acs
