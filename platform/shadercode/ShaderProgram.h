#pragma once
// A shader program as the OpenGL device runs it: GLSL 1.20 text, the vertex attributes it
// reads by usage and index, how its uniforms are fed from the constant registers, and the
// samplers it reads. Programs come from bytecode (translated) or from compiled HLSL, which
// carries one in a comment block of its own after the constant table:
//
//   version token, comment "CTAB" (constant table), comment "TBGL" (program), end token
//
// so that the version, size and constant-table queries read both kinds of code alike.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::shadercode
{
// Register files, numbered as the constant table numbers them.
enum class RegisterFile : uint8_t
{
    Bool = 0,
    Int = 1,
    Float = 2,
};

struct ShaderAttribute
{
    uint32_t usage = 0; // D3DDECLUSAGE
    uint32_t index = 0;
    std::string name;
};

struct ShaderUniform
{
    enum class Shape : uint8_t
    {
        // `name` is an array of vec4 (ivec4, bool) slots; registers [reg, reg + count) go to
        // slots [slot, slot + count).
        Slots = 0,
        // A value of rows x columns (a matrix when rows > 1), `elements` of them (0: not an
        // array), each taking registerStride registers from reg on.
        Value = 1,
        // Two slots of the bump-environment matrix and luminance of texture stage reg.
        BumpEnvironment = 2,
        // Constant slots: `values` go to [slot, slot + count) once.
        Literal = 3,
    };
    Shape shape = Shape::Slots;
    RegisterFile file = RegisterFile::Float;
    // For values: the GLSL base type (0 float, 1 int, 2 bool).
    uint8_t baseType = 0;
    bool rowMajor = false;
    uint8_t rows = 1, columns = 4;
    uint32_t elements = 0;
    uint32_t reg = 0, count = 0, slot = 0;
    std::vector<float> values;
    std::string name;
};

struct ShaderSampler
{
    uint32_t index = 0; // sampler stage
    uint32_t kind = 0;  // 0 2D, 1 cube, 2 volume
    std::string name;
};

struct ShaderProgram
{
    uint32_t version = 0; // version token
    std::string glsl;
    std::vector<ShaderAttribute> attributes;
    std::vector<ShaderUniform> uniforms;
    std::vector<ShaderSampler> samplers;
    // Size of each register array the GLSL declares (float, int, bool), for the uploads.
    uint32_t slotCount[3] = {0, 0, 0};
};

// The program as comment words (the tag first); false when it does not fit one comment (unless
// bounded is false).
bool EncodeProgram(const ShaderProgram& program, std::vector<uint32_t>& words,
                   bool bounded = true);
// Reads a program from comment words (after the tag); false with a reason when damaged.
bool DecodeProgram(const uint32_t* words, size_t count, ShaderProgram& program,
                   std::string& error);
} // namespace platform::shadercode
