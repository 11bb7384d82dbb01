#pragma once
// Shader code to the program the OpenGL device runs: bytecode of models 1.1 to 3.0 is
// translated to GLSL 1.20 through MojoShader's parser; compiled HLSL carries its program.
// Translated vertex programs end in the device's conventions: depth from -w to w, pixel
// centres half a pixel off Direct3D's, rows from the top (uniform `tb_Viewport`: x, y unused,
// z width, w height of the viewport).
#include "platform/shadercode/ShaderProgram.h"

namespace platform::shadercode
{
// The uniform holding the viewport size that translated vertex programs read.
constexpr const char* kViewportUniform = "tb_Viewport";

// False with a reason for code that is damaged, of the wrong kind or cannot be translated.
// wantPixel: the caller creates a pixel shader (else a vertex shader).
bool TranslateCode(const uint32_t* code, size_t sizeInBytes, bool wantPixel,
                   ShaderProgram& program, std::string& error);

// Ends a vertex program's GLSL in the device's conventions: renames its main and adds one that
// runs it, then the statements of outputs, then fixes gl_Position. False without a main.
bool AppendVertexEpilogue(std::string& glsl, const std::string& outputs = {});
} // namespace platform::shadercode
