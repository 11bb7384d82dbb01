/*
 * Turns Direct3D shader code into a ShaderProgram that OpenGL can run. TranslateCode checks the
 * version, kind and measured size of the code, then takes one of two paths: a program carried in a
 * comment block is decoded directly, and bytecode goes to FromBytecode. That runs TranslateInChild
 * in an isolated child, where ParseBytecode has MojoShader produce the GLSL, lists its inputs and
 * rewrites parts of its text. The child's result returns as one status byte followed by an encoded
 * program or a message, so both paths end in DecodeProgram.
 */
#include "platform/shadercode/ShaderTranslator.h"

#include "platform/shadercode/IsolatedCall.h"
#include "platform/shadercode/ShaderCode.h"

#include <mojoshader.h>

#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

namespace platform::shadercode
{
namespace
{
// Deleter for the parse result, so that the early error returns of ParseBytecode release it too.
struct ParseDataFree
{
    void operator()(const MOJOSHADER_parseData* d) const { MOJOSHADER_freeParseData(d); }
};

// Declared ahead because TranslateInChild calls it; it is meant to run in the child, not directly
// from TranslateCode.
bool ParseBytecode(const uint32_t* code, size_t size, ShaderProgram& program, std::string& error);

// Bytecode larger than this is refused before parsing (a program of model 3 has at most a few
// thousand instructions).
constexpr size_t kMaxCodeBytes = 1u << 20;

// Shader model 3 pixel inputs arrive as generic varyings; the built-in varyings that every
// vertex program writes stand in for them, so programs of all models link with each other.
void UseBuiltinInputs(std::string& glsl)
{
    std::string out;
    size_t at = 0;
    while (at < glsl.size())
    {
        size_t end = glsl.find('\n', at);
        // A last line without a newline is still handled: end becomes the size, and at then moves
        // past it, which ends the loop. The rebuilt text ends in a newline either way.
        if (end == std::string::npos)
            end = glsl.size();
        std::string line = glsl.substr(at, end - at);
        at = end + 1;
        unsigned usage = 0, index = 0;
        char tail = 0;
        // The third conversion must read the semicolon, so a name that goes on after the index
        // does not match. "varying vec4 io_5_3;" gives usage 5, index 3 and tail ';'.
        if (std::sscanf(line.c_str(), "varying vec4 io_%u_%u%c", &usage, &index, &tail) == 3 &&
            tail == ';')
        {
            const std::string name = "io_" + std::to_string(usage) + "_" + std::to_string(index);
            // The declaration is swapped for a macro of the same name, so the body needs no edits:
            // io_5_3 becomes gl_TexCoord[3]. Usages are D3DDECLUSAGE values: 10 colour, 5 texture
            // coordinate, 11 fog. The limits follow the two colours and eight coordinates used
            // here; io_10_2 stays a generic varying. Fog is a single float and is widened because
            // the replaced varying was a vec4.
            if (usage == 10 && index < 2)
                line = "#define " + name + (index == 0 ? " gl_Color" : " gl_SecondaryColor");
            else if (usage == 5 && index < 8)
                line = "#define " + name + " gl_TexCoord[" + std::to_string(index) + "]";
            else if (usage == 11)
                line = "#define " + name + " vec4(gl_FogFragCoord)";
        }
        out += line;
        out += '\n';
    }
    glsl.swap(out);
}

// The fog output of vertex programs below model 3 arrives as a generic varying; the built-in
// fog coordinate stands in for it, as pixel programs and the device's fog read that.
void UseBuiltinOutputs(std::string& glsl)
{
    std::string out;
    size_t at = 0;
    while (at < glsl.size())
    {
        size_t end = glsl.find('\n', at);
        if (end == std::string::npos)
            end = glsl.size();
        std::string line = glsl.substr(at, end - at);
        at = end + 1;
        unsigned usage = 0, index = 0;
        char tail = 0;
        // Only fog is matched, and here it is declared as a float, so the macro needs no vec4
        // around it: "varying float io_11_0;" becomes "#define io_11_0 gl_FogFragCoord".
        if (std::sscanf(line.c_str(), "varying float io_%u_%u%c", &usage, &index, &tail) == 3 &&
            tail == ';' && usage == 11)
            line = "#define io_11_" + std::to_string(index) + " gl_FogFragCoord";
        out += line;
        out += '\n';
    }
    glsl.swap(out);
}

// The translating child: the code's bytes in, "1" and the encoded program or "0" and the
// message out.
std::string TranslateInChild(const std::string& input)
{
    // Rounded up to whole words and zero-filled, so 5 bytes take 2 words. The copy gives the
    // parser word-aligned data, while the byte count passed on stays that of the input.
    std::vector<uint32_t> code((input.size() + 3) / 4);
    if (!input.empty())
        std::memcpy(code.data(), input.data(), input.size());
    ShaderProgram translated;
    std::string message;
    std::string out(1, '0');
    if (!ParseBytecode(code.data(), input.size(), translated, message))
        return out.append(message);
    std::vector<uint32_t> words;
    // Unbounded, because this result travels in a string and need not fit into a shader comment.
    EncodeProgram(translated, words, false);
    out[0] = '1';
    // Leaves out words[0], the tag, since DecodeProgram expects the words after it.
    return out.append(reinterpret_cast<const char*>(words.data() + 1), (words.size() - 1) * 4);
}

bool FromBytecode(const uint32_t* code, size_t size, ShaderProgram& program, std::string& error)
{
    // The parser asserts on some damaged code: it runs apart from the program.
    std::string result;
    const bool ran = RunIsolated(
        &TranslateInChild, std::string(reinterpret_cast<const char*>(code), size), result);
    // TranslateInChild sends at least its status byte, so an empty result counts as a failure like
    // a child that died.
    if (!ran || result.empty())
    {
        error = "shader code: cannot be translated (the translator stopped on it)";
        return false;
    }
    if (result[0] != '1')
    {
        error = result.substr(1);
        return false;
    }
    // The program starts at byte 1 of the string, so it is copied into words rather than read in
    // place: 41 bytes are the status and 10 words.
    std::vector<uint32_t> words((result.size() - 1) / 4);
    std::memcpy(words.data(), result.data() + 1, words.size() * 4);
    return DecodeProgram(words.data(), words.size(), program, error);
}

bool ParseBytecode(const uint32_t* code, size_t size, ShaderProgram& program, std::string& error)
{
    // The entry name must stay "main", as AppendVertexEpilogue searches for that function.
    // Narrowing size to unsigned loses nothing, because TranslateCode refuses code above
    // kMaxCodeBytes first.
    std::unique_ptr<const MOJOSHADER_parseData, ParseDataFree> parsed(
        MOJOSHADER_parse(MOJOSHADER_PROFILE_GLSL120, "main",
                         reinterpret_cast<const unsigned char*>(code), unsigned(size), nullptr, 0,
                         nullptr, 0, nullptr, nullptr, nullptr));
    if (parsed->error_count > 0)
    {
        const MOJOSHADER_error& e = parsed->errors[0];
        error = std::string("shader code: ") + (e.error ? e.error : "cannot be read");
        // Negative positions are MojoShader's markers for errors that belong to no byte of the
        // code.
        if (e.error_position >= 0)
            error += " (at byte " + std::to_string(e.error_position) + ")";
        return false;
    }
    if (!parsed->output || parsed->output_len <= 0)
    {
        error = "shader code: nothing translated";
        return false;
    }
    const bool pixel = parsed->shader_type == MOJOSHADER_TYPE_PIXEL;
    program.version = code[0];
    program.glsl.assign(parsed->output, size_t(parsed->output_len));
    // Uniform names must equal those of the register arrays in MojoShader's GLSL, which differ by
    // shader kind.
    const std::string prefix = pixel ? "ps_uniforms_" : "vs_uniforms_";
    for (int i = 0; i < parsed->attribute_count; ++i)
    {
        const MOJOSHADER_attribute& a = parsed->attributes[i];
        if (a.usage < 0 || !a.name)
            continue;
        program.attributes.push_back({uint32_t(a.usage), uint32_t(a.index), a.name});
    }
    for (int i = 0; i < parsed->uniform_count; ++i)
    {
        const MOJOSHADER_uniform& u = parsed->uniforms[i];
        ShaderUniform out;
        switch (u.type)
        {
        case MOJOSHADER_UNIFORM_FLOAT:
            out.file = RegisterFile::Float;
            out.name = prefix + "vec4";
            break;
        case MOJOSHADER_UNIFORM_INT:
            out.file = RegisterFile::Int;
            out.name = prefix + "ivec4";
            break;
        case MOJOSHADER_UNIFORM_BOOL:
            out.file = RegisterFile::Bool;
            out.name = prefix + "bool";
            break;
        default:
            continue;
        }
        out.reg = uint32_t(u.index);
        out.count = u.array_count > 0 ? uint32_t(u.array_count) : 1;
        // Slots are handed out in the order of the uniforms, separately for each register file,
        // and need not equal register numbers: single float registers 0 and 7, listed in that
        // order, get slots 0 and 1. slotCount is indexed by the RegisterFile value, so 0 is bool,
        // 1 int and 2 float.
        uint32_t& slots = program.slotCount[uint32_t(out.file)];
        out.slot = slots;
        slots += out.count;
        if (u.constant)
        {
            // A constant array: the program's own definitions, loaded once.
            out.shape = ShaderUniform::Shape::Literal;
            // Four floats per register; a register of the array without a definition stays zero.
            out.values.assign(size_t(out.count) * 4, 0.0f);
            for (int c = 0; c < parsed->constant_count; ++c)
            {
                const MOJOSHADER_constant& k = parsed->constants[c];
                // The lower bound is tested before the subtraction, so the unsigned cast cannot
                // wrap. For an array of 3 from register 10, constant 11 passes and fills values 4
                // to 7.
                if (k.type != MOJOSHADER_UNIFORM_FLOAT || k.index < u.index ||
                    uint32_t(k.index - u.index) >= out.count)
                    continue;
                for (int j = 0; j < 4; ++j)
                    out.values[size_t(k.index - u.index) * 4 + j] = k.value.f[j];
            }
        }
        program.uniforms.push_back(std::move(out));
    }
    for (int i = 0; i < parsed->sampler_count; ++i)
    {
        const MOJOSHADER_sampler& s = parsed->samplers[i];
        if (!s.name)
            continue;
        // MojoShader reports an unknown sampler type as a negative number; it is taken as 2D.
        program.samplers.push_back(
            {uint32_t(s.index), s.type < 0 ? 0u : uint32_t(s.type), s.name});
    }
    // The bump-environment slots follow the float registers, in sampler order.
    for (int i = 0; i < parsed->sampler_count; ++i)
        if (parsed->samplers[i].texbem)
        {
            ShaderUniform out;
            out.shape = ShaderUniform::Shape::BumpEnvironment;
            out.name = prefix + "vec4";
            out.reg = uint32_t(parsed->samplers[i].index);
            out.count = 2;
            // Must run after the uniform loop, when the float count is final. With 6 float slots
            // and two such samplers, the first gets slots 6 and 7, the second 8 and 9.
            out.slot = program.slotCount[uint32_t(RegisterFile::Float)];
            program.slotCount[uint32_t(RegisterFile::Float)] += 2;
            program.uniforms.push_back(std::move(out));
        }
    if (pixel)
        UseBuiltinInputs(program.glsl);
    if (!pixel)
        UseBuiltinOutputs(program.glsl);
    if (!pixel && !AppendVertexEpilogue(program.glsl))
    {
        error = "shader code: translated vertex program has no main function";
        return false;
    }
    return true;
}
} // namespace

// Renames the first "void main()" found and adds a new one that calls it. The statements in
// outputs run before the position is changed, so they still see gl_Position as the shader left it.
bool AppendVertexEpilogue(std::string& glsl, const std::string& outputs)
{
    const std::string main = "void main()";
    const size_t at = glsl.find(main);
    if (at == std::string::npos)
        return false;
    glsl.replace(at, main.size(), "void tb_main()");
    // The offsets are scaled by p.w so that they survive the perspective divide: at width 640, x
    // moves by 1/640 of a range 2 wide, which is half a pixel. Depth 0 maps to -w and depth w to
    // w. Both viewport sizes must be nonzero when the program draws.
    glsl += "\nuniform vec4 " + std::string(kViewportUniform) +
            ";\n"
            "void main()\n{\n    tb_main();\n" +
            outputs +
            "    vec4 p = gl_Position;\n"
            "    gl_Position = vec4(p.x + p.w / tb_Viewport.z, -p.y + p.w / tb_Viewport.w,\n"
            "                       2.0 * p.z - p.w, p.w);\n}\n";
    return true;
}

// Checks run from cheap to costly, and the parser sees only code that passed them all. The program
// is reset first, so nothing from an earlier use of the object remains.
bool TranslateCode(const uint32_t* code, size_t sizeInBytes, bool wantPixel,
                   ShaderProgram& program, std::string& error)
{
    program = ShaderProgram{};
    const uint32_t version = ReadVersion(code, sizeInBytes);
    if (version == 0)
    {
        error = "shader code: no valid version token";
        return false;
    }
    if (IsPixelVersion(version) != wantPixel)
    {
        error = wantPixel ? "shader code: a vertex program where a pixel program was expected"
                          : "shader code: a pixel program where a vertex program was expected";
        return false;
    }
    // From here on the measured size is used, so bytes after the end token reach neither the
    // comment search nor the parser.
    const size_t size = MeasureCode(code, sizeInBytes);
    if (size == 0)
    {
        error = "shader code: truncated or damaged (no end token within the data)";
        return false;
    }
    if (size > kMaxCodeBytes)
    {
        error = "shader code: too large";
        return false;
    }
    const uint32_t* block = nullptr;
    size_t words = 0;
    if (FindComment(code, size, kProgramTag, &block, &words))
    {
        if (!DecodeProgram(block, words, program, error))
            return false;
        // The block holds a version of its own; it must agree with the token, which is what the
        // kind check above relied on.
        if (program.version != version)
        {
            error = "shader code: compiled program does not match its version token";
            return false;
        }
        return true;
    }
    return FromBytecode(code, size, program, error);
}
} // namespace platform::shadercode
