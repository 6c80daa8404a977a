// A fuzz target of the XML property-list reader, in libFuzzer's form: the
// tests run it through FuzzDriver.cpp, and it links with clang's
// -fsanitize=fuzzer by hand (README, developer tools).
#include "platform/Plist.h"
#include "platform/PlistXml.h"

#include <cstddef>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size)
{
    const QByteArray bytes = QByteArray::fromRawData(reinterpret_cast<const char*>(data), qsizetype(size));
    (void)PlistXml::parse(bytes, Plist::maxNesting);
    return 0;
}
