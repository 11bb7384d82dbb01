// libFuzzer target: the icon-file decoder of the window icon over any bytes.
#include "platform/win32/Icon.h"

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const std::vector<uint8_t> kBytes(data, data + size);
    platform::IconImage kImage;
    std::string kError;
    platform::DecodeIconFile(kBytes, kImage, &kError);
    return 0;
}
