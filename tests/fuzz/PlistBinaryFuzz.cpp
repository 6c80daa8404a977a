// A fuzz target of the binary property-list reader, in libFuzzer's form: the
// tests run it through FuzzDriver.cpp, and it links with clang's
// -fsanitize=fuzzer by hand (README, developer tools).
#include "platform/Plist.h"
#include "platform/PlistBinary.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PlistBinary::parse(bytes, Plist::maxNesting, Plist::maxValues);
    return 0;
}
