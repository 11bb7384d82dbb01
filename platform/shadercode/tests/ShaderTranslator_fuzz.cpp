// Arbitrary bytes as shader code: the token walk, the comment search and the translation must
// refuse damaged code without reading past it.
#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderTranslator.h"
#include "platform/shadercode/IsolatedCall.h"

#include <cstring>
#include <vector>

// The work runs in child processes: their sanitizer findings are this target's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::shadercode::SetReportChildSanitizerFindings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    std::vector<uint32_t> words((size + 3) / 4);
    if (size)
        std::memcpy(words.data(), data, size);
    const uint32_t* code = words.data();
    platform::shadercode::MeasureCode(code, size);
    const uint32_t* block = nullptr;
    size_t count = 0;
    platform::shadercode::FindComment(code, size, platform::shadercode::kProgramTag, &block,
                                      &count);
    platform::shadercode::ShaderProgram program;
    std::string error;
    const uint32_t version = platform::shadercode::ReadVersion(code, size);
    platform::shadercode::TranslateCode(code, size,
                                        platform::shadercode::IsPixelVersion(version), program,
                                        error);
    return 0;
}
