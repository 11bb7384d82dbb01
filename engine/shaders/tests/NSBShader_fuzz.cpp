// Reads arbitrary bytes as a ".NSB" file. A file that reads must write and read back to the
// same bytes again.
#include "engine/shaders/NSBShader.h"
#include "engine/system/MemoryStream.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>

namespace
{
bool Save(NSBShader& kShader, MemoryStream& kOut)
{
    return kShader.SaveBinary(kOut) && !kOut.WriteFailed();
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    MemoryStream kIn(data, uint32_t(size));
    NSBShaderPtr spShader = new NSBShader;
    if (!spShader->LoadBinary(kIn))
        return 0;
    spShader->GetShaderDesc();

    MemoryStream kFirst;
    if (!Save(*spShader, kFirst))
        std::abort();
    MemoryStream kAgainIn(kFirst.GetBuffer(), kFirst.GetSize());
    NSBShaderPtr spAgain = new NSBShader;
    if (!spAgain->LoadBinary(kAgainIn))
        std::abort();
    MemoryStream kSecond;
    if (!Save(*spAgain, kSecond) || kSecond.GetSize() != kFirst.GetSize() ||
        std::memcmp(kSecond.GetBuffer(), kFirst.GetBuffer(), kFirst.GetSize()) != 0)
        std::abort();
    return 0;
}
