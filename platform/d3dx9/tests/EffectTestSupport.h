#pragma once
// Helpers of the effect tests: the fixture folder, effects from text, the error text.
#include "platform/d3dx9/D3DXEffect.h"

#include <string>

namespace platform::test
{
inline std::string EffectFixture(const char* name)
{
    return std::string(TAMBER_TEST_DIR) + "/fixtures/effects/" + name;
}

inline std::string ErrorText(ID3DXBuffer* errors)
{
    if (!errors)
        return std::string();
    std::string text(static_cast<const char*>(errors->GetBufferPointer()));
    errors->Release();
    return text;
}

// A compiler from text; null with the messages in errors.
inline ID3DXEffectCompiler* CompilerFromText(const std::string& text, std::string& errors,
                                             const D3DXMACRO* defines = nullptr,
                                             ID3DXInclude* include = nullptr)
{
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* buffer = nullptr;
    D3DXCreateEffectCompiler(text.data(), static_cast<uint32_t>(text.size()), defines, include, 0,
                             &compiler, &buffer);
    errors = ErrorText(buffer);
    return compiler;
}
} // namespace platform::test
