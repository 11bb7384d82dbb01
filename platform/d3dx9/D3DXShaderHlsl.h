#pragma once
// HLSL of shader models 1 to 3 to our compiled-program code: glslang's HLSL front end to SPIR-V,
// SPIRV-Cross to GLSL, the constants laid out on registers as the constant table reports them.
#include "platform/d3dx9/D3DXConstantTableData.h"
#include "platform/shadercode/ShaderProgram.h"

#include <functional>
#include <string>

namespace platform::d3dx
{
// Opens an included file: (name, system include, includer's name, text out) -> found.
using HlslIncludeOpen =
    std::function<bool(const std::string&, bool, const std::string&, std::string&)>;

struct HlslRequest
{
    const char* source = nullptr;
    size_t length = 0;
    std::string sourceName;             // for messages
    std::string preamble;               // "#define ..." lines
    HlslIncludeOpen include;            // null: includes are refused
    std::string entry = "main";
    std::string profile;                // "vs_2_0", ...
    bool rowMajor = false;              // matrices packed by rows unless declared otherwise
};

// The complete shader code (version, constant table, program, end); false with the messages.
bool CompileHlsl(const HlslRequest& request, std::vector<uint32_t>& code, std::string& errors);

// Compiles a small vertex and pixel program once, so that the front end's built-in tables exist
// before compilations run in child processes. True when both compile.
bool WarmHlslCompiler();

// The version token of a profile name; 0 for an unknown profile.
uint32_t ProfileVersion(const std::string& profile);
} // namespace platform::d3dx
