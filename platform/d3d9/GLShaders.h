#pragma once
// Programmable shaders of the OpenGL device: shader objects hold their code and the program it
// was translated to (translated once per distinct code, kept by the device under the code's
// hash); a vertex and a pixel shader are linked into one OpenGL program on first use, whose
// uniforms are filled from the constant registers before each draw.
#include "platform/d3d9/GLCommon.h"
#include "platform/shadercode/ShaderProgram.h"

#include <memory>
#include <vector>

namespace platform::gl
{
// Vertex attributes a program may read.
constexpr uint32_t kMaxShaderAttributes = 16;

// One distinct piece of shader code and its translation; owned by the device's cache.
struct GLShaderCode
{
    std::vector<uint32_t> code;
    shadercode::ShaderProgram program;
    bool pixel = false;
    // Compiled on first link, on the context's thread, per variant of the text (the device's
    // clip planes for vertex code; fog and alpha test for pixel code); failed: OpenGL refused it.
    GLuint shaders[4] = {0, 0, 0, 0};
    bool failed[4] = {false, false, false, false};
};

// Variants of a linked program: the render states the device adds to the shaders' text.
enum ProgramVariant : uint32_t
{
    kVariantClip = 1,      // the vertex program feeds user clip planes
    kVariantFog = 2,       // the pixel program's colour is fogged
    kVariantAlphaTest = 4, // the pixel program's alpha is tested
};

// 64-bit FNV-1a of the code's bytes.
uint64_t HashShaderCode(const uint32_t* code, size_t bytes);

class GLVertexShader final : public IDirect3DVertexShader9, public RefCounted
{
public:
    explicit GLVertexShader(std::shared_ptr<GLShaderCode> code) : m_code(std::move(code)) {}
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetFunction(void* data, uint32_t* sizeInBytes) override;
    GLShaderCode& Code() const { return *m_code; }

private:
    ~GLVertexShader() override = default;
    std::shared_ptr<GLShaderCode> m_code;
};

class GLPixelShader final : public IDirect3DPixelShader9, public RefCounted
{
public:
    explicit GLPixelShader(std::shared_ptr<GLShaderCode> code) : m_code(std::move(code)) {}
    uint32_t AddRef() override { return AddRefImpl(); }
    uint32_t Release() override { return ReleaseImpl(); }
    HRESULT GetFunction(void* data, uint32_t* sizeInBytes) override;
    GLShaderCode& Code() const { return *m_code; }

private:
    ~GLPixelShader() override = default;
    std::shared_ptr<GLShaderCode> m_code;
};

GLVertexShader* AsVertexShader(IDirect3DVertexShader9* shader);
GLPixelShader* AsPixelShader(IDirect3DPixelShader9* shader);

// The register files of one shader kind, as the Set...ShaderConstant calls leave them.
struct ShaderRegisters
{
    static constexpr uint32_t kFloat = 256, kInt = 16, kBool = 16;
    float f[kFloat * 4] = {};
    int32_t i[kInt * 4] = {};
    int32_t b[kBool] = {};
};

// Uniforms of the render states the device adds around a pixel program.
constexpr const char* kFogUniform = "tb_Fog";
constexpr const char* kFogColourUniform = "tb_FogColour";
constexpr const char* kAlphaTestUniform = "tb_AlphaTest";

// Their values: fog start, end, density and mode (0 off, 1 the interpolated vertex factor, else
// 1 + the table fog's D3DFOGMODE); the fog colour, alpha 1 when the depth is w; the alpha
// comparison (0 off, else D3DCMPFUNC) and its reference.
struct PixelStates
{
    float fog[4] = {0, 0, 0, 0};
    float fogColour[4] = {0, 0, 0, 0};
    float alphaTest[2] = {0, 0};
};

// A linked vertex and pixel program with its uniform locations.
class GLLinkedShaders
{
public:
    // Links a vertex and a pixel shader (compiling each variant on first use), or one shader
    // with a compiled shader object generated for the other side (a vertex shader with
    // generated texture stages, or a generated vertex stage with a pixel shader, whose
    // attributes are bound by FixedFunctionAttributeName; the caller deletes `generated`).
    // variant: ProgramVariant bits. Program() is 0 when that fails. The device deletes the
    // OpenGL program on its context.
    GLLinkedShaders(GLShaderCode* vertex, GLShaderCode* pixel, GLuint generated, uint32_t variant);
    GLLinkedShaders(const GLLinkedShaders&) = delete;
    GLLinkedShaders& operator=(const GLLinkedShaders&) = delete;

    GLuint Program() const { return m_program; }
    // Attribute slots 0..n-1 in the vertex program's order; null when the vertex side is
    // generated.
    const std::vector<shadercode::ShaderAttribute>* Attributes() const;
    // Fills the uniforms; bump holds per texture stage the bump matrix and the luminance scale
    // and offset. The program must be in use.
    // The viewport is sent every time, the registers only when `registers` is set.
    void Upload(const ShaderRegisters& vertex, const ShaderRegisters& pixel,
                const float (*bump)[6], const float viewport[4], bool registers);

    // Sends the pixel states when they differ from those this program last had.
    void UploadPixelStates(const PixelStates& states);

    uint64_t serial = 0; // the constant serial last uploaded

private:
    struct Location
    {
        const shadercode::ShaderUniform* uniform;
        GLint location;
    };
    struct Stage
    {
        const shadercode::ShaderProgram* program = nullptr;
        std::vector<Location> values;
        GLint arrays[3] = {-1, -1, -1}; // slot arrays by register file
        std::vector<float> floats;
        std::vector<int32_t> ints, bools;
    };
    void Link(GLShaderCode* vertex, GLShaderCode* pixel, GLuint generated, uint32_t variant);
    void Resolve(Stage& stage, const shadercode::ShaderProgram& program);
    void UploadStage(Stage& stage, const ShaderRegisters& r, const float (*bump)[6]);

    GLShaderCode* m_vertex = nullptr;
    GLuint m_program = 0;
    GLint m_viewport = -1;
    GLint m_fog = -1, m_fogColour = -1, m_alphaTest = -1;
    PixelStates m_pixelStates; // what the program holds (all zero after linking)
    Stage m_stages[2];
};
} // namespace platform::gl
