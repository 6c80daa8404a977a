#include "SysError.h"

#include <cstring>

namespace {

// strerror_r comes in two shapes; overloads pick the one this C library has.
[[maybe_unused]] const char* pick(int result, const char* buffer)
{
    return result == 0 ? buffer : nullptr; // XSI: 0 and the text in the buffer
}
[[maybe_unused]] const char* pick(const char* result, const char*)
{
    return result; // GNU: the text, in the buffer or in static storage
}

}

std::string systemErrorText(int errnum)
{
    char buffer[256] = {};
    const char* text = pick(::strerror_r(errnum, buffer, sizeof buffer), buffer);
    if (!text || !*text)
        return "Unknown error " + std::to_string(errnum);
    return text;
}
