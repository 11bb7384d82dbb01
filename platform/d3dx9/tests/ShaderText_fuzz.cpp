// Arbitrary text as shader assembly and as HLSL (the first byte picks which and the profile):
// refused with messages, never a crash, and any code that comes out reads back as a table.
#include "platform/d3dx9/D3DXShader.h"
#include "platform/shadercode/IsolatedCall.h"

#include <string>

using namespace platform;

// The work runs in child processes: their sanitizer findings are this target's.
extern "C" int LLVMFuzzerInitialize(int*, char***)
{
    platform::shadercode::SetReportChildSanitizerFindings(true);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    if (size < 1 || size > 8192)
        return 0;
    const std::string text(reinterpret_cast<const char*>(data) + 1, size - 1);
    static const char* const kProfiles[] = {"vs_2_0", "ps_2_0", "vs_3_0", "ps_3_0"};
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    ID3DXConstantTable* table = nullptr;
    if (data[0] & 1)
        D3DXAssembleShader(text.data(), uint32_t(text.size()), nullptr, nullptr, 0, &code,
                           &errors);
    else
        D3DXCompileShader(text.data(), uint32_t(text.size()), nullptr, nullptr, "main",
                          kProfiles[(data[0] >> 1) & 3], 0, &code, &errors, &table);
    if (code)
    {
        ID3DXConstantTable* again = nullptr;
        if (SUCCEEDED(D3DXGetShaderConstantTable(static_cast<const uint32_t*>(
                                                     code->GetBufferPointer()),
                                                 code->GetBufferSize(), &again)))
            again->Release();
        code->Release();
    }
    if (errors)
        errors->Release();
    if (table)
        table->Release();
    return 0;
}
