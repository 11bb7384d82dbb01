// Parses arbitrary bytes as an ".NSF" text shader. A file that parses without error must give
// shaders that write and read back as binary shader files.
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/NSFParser.h"
#include "engine/shaders/NSFShaderHolder.h"
#include "engine/system/MemoryStream.h"
#include "platform/win32/DebugOutput.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <string_view>

extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    // The parser's error lines and echoed characters would fill the log.
    if (!std::freopen("/dev/null", "w", stdout))
        return 0;
    platform::SetDebugOutputSink([](std::string_view) {});
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size > 1u << 20)
        return 0;
    const int iResult = NSFParseText("fuzz.nsf", reinterpret_cast<const char*>(data), size);
    if (iResult == 0)
    {
        for (const auto& pkHolder : NSFGetParsedShaders())
        {
            NSBShader* pkShader = pkHolder->GetShader();
            MemoryStream kOut;
            if (!pkShader->SaveBinary(kOut) || kOut.WriteFailed())
                std::abort();
            MemoryStream kIn(kOut.GetBuffer(), kOut.GetSize());
            NSBShaderPtr spBack = new NSBShader;
            if (!spBack->LoadBinary(kIn))
                std::abort();
        }
    }
    NSFReleaseParsedShaders();
    return 0;
}
