#pragma once
// Effect text to a description of its parameters, techniques and passes. The text is run
// through the shader preprocessor first (#include, #define); every line keeps its file and line
// through it, so that messages name them ("effects\water.fx(12): error: ..."). The HLSL part of
// the text (functions, structures, the numeric parameters and samplers) is handed on, with the
// effect-only parts cut out, to the HLSL compiler for the passes' "compile" programs.
#include "platform/d3dx9/D3DXEffectStates.h"
#include "platform/d3dx9/D3DXShader.h"

#include <cstdint>
#include <string>
#include <vector>

namespace platform::effect
{
constexpr uint32_t kNone = 0xFFFFFFFFu;
// Limits on what a text may declare.
constexpr uint32_t kMaxElements = 4096;       // array elements of one parameter
constexpr uint32_t kMaxValueWords = 1u << 20; // 32-bit values of all parameters together
constexpr uint32_t kMaxIndex = 255;           // state indices (stages, lights, registers)
constexpr uint32_t kMaxIncludeDepth = 16;

struct ParameterDecl
{
    std::string name;
    std::string semantic;
    D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
    D3DXPARAMETER_TYPE type = D3DXPT_VOID;
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 0; // 0: not an array
    uint32_t flags = 0;    // D3DX_PARAMETER_SHARED, D3DX_PARAMETER_ANNOTATION
    // Numeric values, rows x columns per element, row by row; bool and int as int32, float as
    // float bits.
    std::vector<uint32_t> values;
    std::string text;                  // strings
    std::vector<uint32_t> annotations; // indices into EffectDescription::parameters
    uint32_t samplerStates = kNone;    // samplers: index of their state list
};

struct Assignment
{
    const StateInfo* state = nullptr;
    uint32_t index = 0;          // stage, light, register, transform index
    uint32_t parameter = kNone;  // a parameter that gives the value
    std::vector<uint32_t> words; // a literal value (floats as bits)
    uint32_t program = kNone;    // shaders: index into EffectDescription::programs
    bool null = false;           // NULL texture or shader
    std::string where;           // "file(line)" for messages
};

struct Program
{
    bool assembly = false;
    std::string profile;  // "vs_2_0" (compile)
    std::string function; // entry point (compile)
    std::string text;     // the assembly text
    std::string where;
};

struct PassDecl
{
    std::string name;
    std::vector<uint32_t> annotations;
    std::vector<Assignment> assignments;
};

struct TechniqueDecl
{
    std::string name;
    std::vector<uint32_t> annotations;
    std::vector<PassDecl> passes;
};

// A function of the HLSL part and the names its parameters and body use.
struct FunctionDecl
{
    std::string name;
    std::vector<std::string> identifiers;
};

struct EffectDescription
{
    std::vector<ParameterDecl> parameters; // top-level ones and annotations
    std::vector<uint32_t> topLevel;        // the top-level parameters in text order
    std::vector<std::vector<Assignment>> samplerStates;
    std::vector<TechniqueDecl> techniques;
    std::vector<Program> programs;
    std::vector<FunctionDecl> functions;
    std::string hlsl; // the text the HLSL compiler gets
};

// The names a program compiled from entry can read: those of the entry and of every function it
// calls, directly or not.
std::vector<std::string> ReachableNames(const EffectDescription& description,
                                        const std::string& entry);

// Preprocesses and parses. file names the text in messages ("memory" for text in memory);
// includes are opened through include, else beside `directory` (from a file) or refused.
// False with the messages in errors.
bool ParseEffect(const std::string& file, const std::string& directory, const char* text,
                 size_t length, const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                 EffectDescription& out, std::string& errors);
} // namespace platform::effect
