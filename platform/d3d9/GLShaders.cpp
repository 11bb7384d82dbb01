/*
 * Turns translated shader code into OpenGL shader objects and linked programs, then feeds those
 * programs Direct3D register values. Linking compiles each stage's variant on first use, with
 * device states such as clip planes, fog and the alpha test added as text around the shader's own
 * main. It then looks up uniform locations once, and later uploads copy registers into them.
 * Compiled variants and failures are cached in the shader code object, so several programs can
 * share them. The upload calls set uniforms of the current program, so the linked program has to
 * be in use when they run.
 */
#include "platform/d3d9/GLShaders.h"

#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderTranslator.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <cstring>
#include <string>

namespace platform::gl
{
using shadercode::RegisterFile;
using shadercode::ShaderUniform;

namespace
{
// A null `data` only asks for the size. A buffer that is too small fails with the size left
// untouched. Ten tokens need 40 bytes, for example.
HRESULT CopyCode(const std::vector<uint32_t>& code, void* data, uint32_t* sizeInBytes)
{
    if (!sizeInBytes)
        return D3DERR_INVALIDCALL;
    const uint32_t bytes = uint32_t(code.size() * 4);
    if (data)
    {
        if (*sizeInBytes < bytes)
            return D3DERR_INVALIDCALL;
        std::memcpy(data, code.data(), bytes);
    }
    *sizeInBytes = bytes;
    return D3D_OK;
}

// Renames the last `void main()` of the text to `name`; false without one.
bool RenameMain(std::string& glsl, const char* name)
{
    const std::string main = "void main()";
    const size_t at = glsl.rfind(main);
    if (at == std::string::npos)
        return false;
    glsl.replace(at, main.size(), std::string("void ") + name + "()");
    return true;
}

// The render states a Direct3D device applies around a shader, as variants of the program's
// text run after its own main (with none of them on, the text is the program's own). Vertex
// programs hand their final position to the user clip planes (set by the device in the same
// space). Pixel programs go through fog and the alpha test, driven by uniforms.
std::string DeviceText(const GLShaderCode& code, uint32_t variant)
{
    // Works on a copy, since renaming main edits the text and the stored GLSL serves the other
    // variants too.
    std::string glsl = code.program.glsl;
    if (!code.pixel)
    {
        // The shader's main is renamed and called from a new one, so the clip vertex is taken
        // after the position has its final value.
        if ((variant & kVariantClip) && RenameMain(glsl, "tb_vertex_main"))
            glsl +=
                "\nvoid main()\n{\n    tb_vertex_main();\n    gl_ClipVertex = gl_Position;\n}\n";
        return glsl;
    }
    // Only the first colour output is fogged and tested. With neither name in the text there is
    // nothing to wrap, and the text is returned as it is.
    const char* out = glsl.find("gl_FragData") != std::string::npos    ? "gl_FragData[0]"
                      : glsl.find("gl_FragColor") != std::string::npos ? "gl_FragColor"
                                                                       : nullptr;
    if (!(variant & (kVariantFog | kVariantAlphaTest)) || !out ||
        !RenameMain(glsl, "tb_pixel_main"))
        return glsl;
    glsl += std::string("\nuniform vec4 ") + kFogUniform + ";\nuniform vec4 " + kFogColourUniform +
            ";\nuniform vec2 " + kAlphaTestUniform +
            ";\n"
            "void main()\n{\n    tb_pixel_main();\n    vec4 c = " +
            out + ";\n";
    // Fog touches only rgb, so the alpha test below still sees the shader's own alpha. A factor of
    // 1 keeps the shader's colour and 0 gives pure fog. Linear fog from 10 to 50 at depth 20 gives
    // (50 - 20) / 40 = 0.75. Equal start and end would divide by zero, so they give 1.
    if (variant & kVariantFog)
        // tb_Fog: start, end, density, mode (1 the vertex factor, else 1 + the table fog's
        // D3DFOGMODE from the depth); tb_FogColour.a: 1 when the depth is w.
        glsl += "    float mode = tb_Fog.w;\n"
                "    float f = gl_FogFragCoord;\n"
                "    float d = tb_FogColour.a > 0.5 ? 1.0 / gl_FragCoord.w : gl_FragCoord.z;\n"
                "    if (mode > 3.5)\n"
                "        f = tb_Fog.y != tb_Fog.x ? (tb_Fog.y - d) / (tb_Fog.y - tb_Fog.x) : 1.0;\n"
                "    else if (mode > 2.5)\n        f = exp(-(d * tb_Fog.z) * (d * tb_Fog.z));\n"
                "    else if (mode > 1.5)\n        f = exp(-d * tb_Fog.z);\n"
                "    c.rgb = mix(tb_FogColour.rgb, c.rgb, clamp(f, 0.0, 1.0));\n";
    // Alpha is rounded to a whole step of 0..255 before comparing, so equality works: 0.5 becomes
    // floor(128.0) = 128. The function number arrives as a float, hence the limits halfway between
    // whole numbers.
    if (variant & kVariantAlphaTest)
        // tb_AlphaTest: the comparison (Direct3D's numbering), the reference 0..255.
        glsl += "    float func = tb_AlphaTest.x;\n"
                "    float a = floor(clamp(c.a, 0.0, 1.0) * 255.0 + 0.5);\n"
                "    float r = tb_AlphaTest.y;\n"
                "    bool pass = func < 1.5 ? false\n"
                "              : func < 2.5 ? a < r\n"
                "              : func < 3.5 ? a == r\n"
                "              : func < 4.5 ? a <= r\n"
                "              : func < 5.5 ? a > r\n"
                "              : func < 6.5 ? a != r\n"
                "              : func < 7.5 ? a >= r : true;\n"
                "    if (!pass)\n        discard;\n";
    // Both steps work on the local copy `c`, which reaches the real output only here.
    glsl += std::string("    ") + out + " = c;\n}\n";
    return glsl;
}

// The shader object of one variant of the code, compiled on first use.
GLuint Compile(GLShaderCode& code, uint32_t variant)
{
    // Only the variants that change the text have shader objects of their own.
    variant &= code.pixel ? (kVariantFog | kVariantAlphaTest) : kVariantClip;
    // The pixel bits move down one place to index the arrays, and are moved back up before
    // DeviceText tests them. A new pixel variant bit must survive that round trip and fit the
    // arrays.
    if (code.pixel)
        variant >>= 1;
    // A variant that failed once returns 0 at once, so it is neither compiled nor logged again for
    // each program that asks for it.
    if (code.shaders[variant] || code.failed[variant])
        return code.shaders[variant];
    const GLuint shader = glCreateShader(code.pixel ? GL_FRAGMENT_SHADER : GL_VERTEX_SHADER);
    const std::string glsl = DeviceText(code, code.pixel ? variant << 1 : variant);
    const char* text = glsl.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        OutputDebugString(std::string("OpenGL device: a translated shader does not compile: ") +
                          log + "\n");
        glDeleteShader(shader);
        code.failed[variant] = true;
        return 0;
    }
    code.shaders[variant] = shader;
    return shader;
}

// The register value as the uniform's base type reads it.
void Convert(const ShaderRegisters& r, RegisterFile file, uint32_t reg, uint32_t comp,
             float& f, int32_t& i)
{
    switch (file)
    {
    // Registers past the end of their file read as zero. Both outputs are always filled, so the
    // caller can pick by the uniform's type; a float register of 2.7 gives the integer 2.
    case RegisterFile::Float:
        f = reg < ShaderRegisters::kFloat ? r.f[reg * 4 + comp] : 0.0f;
        i = int32_t(f);
        break;
    case RegisterFile::Int:
        i = reg < ShaderRegisters::kInt ? r.i[reg * 4 + comp] : 0;
        f = float(i);
        break;
    case RegisterFile::Bool:
        i = reg < ShaderRegisters::kBool ? (r.b[reg] != 0) : 0;
        f = float(i);
        break;
    }
}
} // namespace

// Mixes in one byte at a time, so the order of bytes matters. The length is in bytes, not tokens.
// Different code can still share a hash, so a match alone does not prove equality.
uint64_t HashShaderCode(const uint32_t* code, size_t bytes)
{
    uint64_t h = 1469598103934665603ull;
    const auto* p = reinterpret_cast<const uint8_t*>(code);
    for (size_t i = 0; i < bytes; ++i)
        h = (h ^ p[i]) * 1099511628211ull;
    return h;
}

// Hands back the stored tokens, not the GLSL made from them.
HRESULT GLVertexShader::GetFunction(void* data, uint32_t* sizeInBytes)
{
    return CopyCode(m_code->code, data, sizeInBytes);
}

HRESULT GLPixelShader::GetFunction(void* data, uint32_t* sizeInBytes)
{
    return CopyCode(m_code->code, data, sizeInBytes);
}

// The cast yields null both for a null pointer and for an object of another class.
GLVertexShader* AsVertexShader(IDirect3DVertexShader9* shader)
{
    return dynamic_cast<GLVertexShader*>(shader);
}

GLPixelShader* AsPixelShader(IDirect3DPixelShader9* shader)
{
    return dynamic_cast<GLPixelShader*>(shader);
}

// Links only when both stages are covered: two translated shaders, or one with a generated shader
// for the other stage. Otherwise nothing is built.
GLLinkedShaders::GLLinkedShaders(GLShaderCode* vertex, GLShaderCode* pixel, GLuint generated,
                                 uint32_t variant)
{
    if ((vertex && pixel) || ((vertex || pixel) && generated))
        Link(vertex, pixel, generated, variant);
}

// On failure it returns without setting `m_program`. The vertex code and both stages' programs are
// kept by pointer, so the code objects must outlive this one.
void GLLinkedShaders::Link(GLShaderCode* vertex, GLShaderCode* pixel, GLuint generated,
                           uint32_t variant)
{
    m_vertex = vertex;
    // The same variant goes to both stages; Compile masks off the bits that do not concern each
    // one.
    const GLuint vs = vertex ? Compile(*vertex, variant) : 0;
    const GLuint fs = pixel ? Compile(*pixel, variant) : 0;
    // Checked before the program object exists, so there is nothing to delete. The compiled
    // shaders stay cached in their code objects.
    if ((vertex && !vs) || (pixel && !fs) ||
        (vertex && vertex->program.attributes.size() > kMaxShaderAttributes))
        return;
    const GLuint p = glCreateProgram();
    if (vs)
        glAttachShader(p, vs);
    if (fs)
        glAttachShader(p, fs);
    if (generated)
        glAttachShader(p, generated);
    // Locations take effect only at link time, so they are bound first. Attribute i of the
    // translated shader gets location i, which lets a caller match vertex data to the list from
    // Attributes() by index. Without a translated vertex shader the fixed names apply.
    if (vertex)
        for (size_t i = 0; i < vertex->program.attributes.size(); ++i)
            glBindAttribLocation(p, GLuint(i), vertex->program.attributes[i].name.c_str());
    else
        for (uint32_t i = 0; i < kAttrCount; ++i)
            glBindAttribLocation(p, i, FixedFunctionAttributeName(i));
    glLinkProgram(p);
    GLint ok = 0;
    glGetProgramiv(p, GL_LINK_STATUS, &ok);
    // A linked program no longer needs its shader objects. Detaching, whether or not the link
    // worked, keeps this program from holding the generated shader alive once its owner deletes
    // it.
    if (generated)
        glDetachShader(p, generated);
    if (!ok)
    {
        char log[2048] = {};
        glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
        OutputDebugString(std::string("OpenGL device: shaders do not link: ") + log + "\n");
        glDeleteProgram(p);
        return;
    }
    m_program = p;
    // Uniform setters act on the current program, so this must come before the sampler assignments
    // below. The program is left in use on return.
    glUseProgram(p);
    // A location is -1 when the variant lacks the uniform or the linker dropped it; the uploads
    // test for that.
    m_viewport = glGetUniformLocation(p, shadercode::kViewportUniform);
    m_fog = glGetUniformLocation(p, kFogUniform);
    m_fogColour = glGetUniformLocation(p, kFogColourUniform);
    m_alphaTest = glGetUniformLocation(p, kAlphaTestUniform);
    if (vertex)
        Resolve(m_stages[0], vertex->program);
    if (pixel)
    {
        Resolve(m_stages[1], pixel->program);
        // Sampler units are set once here, because a program keeps its uniform values until they
        // are changed or it is linked again.
        for (const shadercode::ShaderSampler& s : pixel->program.samplers)
        {
            const GLint l = glGetUniformLocation(p, s.name.c_str());
            if (l >= 0)
                glUniform1i(l, GLint(s.index));
        }
    }
}

// Null means the vertex stage is not a translated shader, so the fixed attribute locations apply.
const std::vector<shadercode::ShaderAttribute>* GLLinkedShaders::Attributes() const
{
    return m_vertex ? &m_vertex->program.attributes : nullptr;
}

// Needs `m_program` already set. Value uniforms each keep their own location, while the other
// shapes share one array per register file and so one location for each file.
void GLLinkedShaders::Resolve(Stage& stage, const shadercode::ShaderProgram& program)
{
    stage.program = &program;
    for (const ShaderUniform& u : program.uniforms)
    {
        const GLint l = glGetUniformLocation(m_program, u.name.c_str());
        // The linker removed this uniform as unused, so no upload has to consider it.
        if (l < 0)
            continue;
        if (u.shape == ShaderUniform::Shape::Value)
            stage.values.push_back({&u, l});
        else
            stage.arrays[uint32_t(u.file)] = l;
    }
    // CPU images of the register arrays, refilled on each upload. Float and integer slots take
    // four components, booleans one: three float slots make 12 floats.
    stage.floats.assign(size_t(program.slotCount[uint32_t(RegisterFile::Float)]) * 4, 0.0f);
    stage.ints.assign(size_t(program.slotCount[uint32_t(RegisterFile::Int)]) * 4, 0);
    stage.bools.assign(program.slotCount[uint32_t(RegisterFile::Bool)], 0);
}

// The viewport is sent on every call; `registers` false skips the register values, which the
// program still holds from an earlier upload.
void GLLinkedShaders::Upload(const ShaderRegisters& vertex, const ShaderRegisters& pixel,
                             const float (*bump)[6], const float viewport[4], bool registers)
{
    if (m_viewport >= 0)
        glUniform4fv(m_viewport, 1, viewport);
    if (!registers)
        return;
    UploadStage(m_stages[0], vertex, bump);
    UploadStage(m_stages[1], pixel, bump);
}

// Skips the calls when the states match those last sent to this program, which still holds them.
// It must be the current program here, or the remembered states would no longer match what it
// holds.
void GLLinkedShaders::UploadPixelStates(const PixelStates& states)
{
    if (std::memcmp(&states, &m_pixelStates, sizeof states) == 0)
        return;
    m_pixelStates = states;
    if (m_fog >= 0)
        glUniform4fv(m_fog, 1, states.fog);
    if (m_fogColour >= 0)
        glUniform4fv(m_fogColour, 1, states.fogColour);
    if (m_alphaTest >= 0)
        glUniform2fv(m_alphaTest, 1, states.alphaTest);
}

// Runs in two passes: slots are gathered into the CPU arrays and each array is sent in one call,
// then the value uniforms are sent one by one. A stage without a translated program is left alone.
void GLLinkedShaders::UploadStage(Stage& stage, const ShaderRegisters& r, const float (*bump)[6])
{
    if (!stage.program)
        return;
    // Register arrays: every slot from its register, constants and bump matrices as given.
    for (const ShaderUniform& u : stage.program->uniforms)
    {
        if (u.shape == ShaderUniform::Shape::Value)
            continue;
        for (uint32_t k = 0; k < u.count; ++k)
        {
            const size_t slot = size_t(u.slot) + k;
            switch (u.file)
            {
            case RegisterFile::Float:
                // A slot past the end of the array is skipped. The break leaves only the switch,
                // so the loop goes on with the next slot.
                if ((slot + 1) * 4 > stage.floats.size())
                    break;
                for (uint32_t c = 0; c < 4; ++c)
                {
                    float& out = stage.floats[slot * 4 + c];
                    // Literals come from the shader itself and missing components become zero. For
                    // bump uniforms `reg` is a texture stage whose six values spread over two
                    // slots: four in the first, two in the second, then zeros. The rest read
                    // consecutive registers.
                    if (u.shape == ShaderUniform::Shape::Literal)
                        out = k * 4 + c < u.values.size() ? u.values[k * 4 + c] : 0.0f;
                    else if (u.shape == ShaderUniform::Shape::BumpEnvironment)
                        out = u.reg < kMaxStages && (k * 4 + c) < 6 ? bump[u.reg][k * 4 + c]
                                                                    : 0.0f;
                    else
                        out = u.reg + k < ShaderRegisters::kFloat ? r.f[(u.reg + k) * 4 + c]
                                                                  : 0.0f;
                }
                break;
            case RegisterFile::Int:
                if ((slot + 1) * 4 > stage.ints.size())
                    break;
                for (uint32_t c = 0; c < 4; ++c)
                    stage.ints[slot * 4 + c] =
                        u.reg + k < ShaderRegisters::kInt ? r.i[(u.reg + k) * 4 + c] : 0;
                break;
            case RegisterFile::Bool:
                if (slot < stage.bools.size())
                    stage.bools[slot] = u.reg + k < ShaderRegisters::kBool ? r.b[u.reg + k] : 0;
                break;
            }
        }
    }
    const GLint floats = stage.arrays[uint32_t(RegisterFile::Float)];
    const GLint ints = stage.arrays[uint32_t(RegisterFile::Int)];
    const GLint bools = stage.arrays[uint32_t(RegisterFile::Bool)];
    // The count is in vectors of four, not floats. The location is negative when the program has
    // no such array in use.
    if (floats >= 0 && !stage.floats.empty())
        glUniform4fv(floats, GLsizei(stage.floats.size() / 4), stage.floats.data());
    if (ints >= 0 && !stage.ints.empty())
        glUniform4iv(ints, GLsizei(stage.ints.size() / 4), stage.ints.data());
    if (bools >= 0 && !stage.bools.empty())
        glUniform1iv(bools, GLsizei(stage.bools.size()), stage.bools.data());

    // Values of compiled HLSL: vectors, scalars and matrices read by the constant's packing.
    float f[4 * 4 * 256];
    int32_t iv[4 * 256];
    for (const Location& l : stage.values)
    {
        const ShaderUniform& u = *l.uniform;
        // A uniform that is not an array may state zero elements and still has one value.
        const uint32_t count = std::max<uint32_t>(u.elements, 1);
        const uint32_t rows = u.rows, columns = u.columns;
        // The buffers above hold 256 elements, of up to 16 floats or four integers each; larger
        // arrays would overrun them.
        if (count > 256)
            continue;
        if (rows > 1)
        {
            // GLSL matrix of `rows` columns, each `columns` long: column i is the constant's
            // row i.
            const uint32_t perElement = u.rowMajor ? rows : columns;
            for (uint32_t e = 0; e < count; ++e)
                for (uint32_t i = 0; i < rows; ++i)
                    for (uint32_t j = 0; j < columns; ++j)
                    {
                        // Either packing fills the same place in `f`; only the source differs.
                        // With 4 rows, 3 columns, base register 10, e = 1, i = 2 and j = 1, the
                        // target is f[19]. Row-major reads component 1 of register 16,
                        // column-major component 2 of register 14.
                        const uint32_t reg = u.reg + e * perElement + (u.rowMajor ? i : j);
                        int32_t unused;
                        Convert(r, u.file, reg, u.rowMajor ? j : i,
                                f[(e * rows + i) * columns + j], unused);
                    }
            using Setter = void (*)(GLint, GLsizei, GLboolean, const GLfloat*);
            // Indexed by rows, then columns, each from two. GLSL names its columns first, so 4
            // rows and 3 columns pick glUniformMatrix4x3fv. The data is already in GLSL's column
            // order, hence no transpose.
            static const Setter kSetters[3][3] = {
                {glUniformMatrix2fv, glUniformMatrix2x3fv, glUniformMatrix2x4fv},
                {glUniformMatrix3x2fv, glUniformMatrix3fv, glUniformMatrix3x4fv},
                {glUniformMatrix4x2fv, glUniformMatrix4x3fv, glUniformMatrix4fv}};
            if (columns >= 2)
                kSetters[rows - 2][columns - 2](l.location, GLsizei(count), GL_FALSE, f);
            continue;
        }
        // Each element starts at a new register, but the output is packed tightly. In an array of
        // three-component vectors, component 1 of element 1 comes from the second register and
        // lands in f[4].
        for (uint32_t e = 0; e < count; ++e)
            for (uint32_t j = 0; j < columns; ++j)
                Convert(r, u.file, u.reg + e, j, f[e * columns + j], iv[e * columns + j]);
        // Convert filled both buffers, so the type the uniform was declared with decides which one
        // is sent, whichever register file it came from. The setter tables need 1 to 4 columns.
        if (u.baseType == 0)
        {
            static void (*const kFloat[4])(GLint, GLsizei, const GLfloat*) = {
                glUniform1fv, glUniform2fv, glUniform3fv, glUniform4fv};
            kFloat[columns - 1](l.location, GLsizei(count), f);
        }
        else if (u.baseType == 1)
        {
            static void (*const kInt[4])(GLint, GLsizei, const GLint*) = {
                glUniform1iv, glUniform2iv, glUniform3iv, glUniform4iv};
            kInt[columns - 1](l.location, GLsizei(count), iv);
        }
        else
        {
            GLuint ub[4 * 256];
            // Booleans become 0 or 1. The float is tested as well because 0.5 in a float register
            // truncates to the integer 0 yet counts as true.
            for (uint32_t k = 0; k < count * columns; ++k)
                ub[k] = iv[k] != 0 || f[k] != 0.0f;
            static void (*const kUint[4])(GLint, GLsizei, const GLuint*) = {
                glUniform1uiv, glUniform2uiv, glUniform3uiv, glUniform4uiv};
            kUint[columns - 1](l.location, GLsizei(count), ub);
        }
    }
}
} // namespace platform::gl
