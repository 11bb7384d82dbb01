/*
 * Implements a Direct3D 9 device on top of an OpenGL compatibility context. Set methods only
 * record state and count changes in serials; nothing reaches OpenGL until Clear or Draw. A draw
 * builds the vertex layout, readies the framebuffer, then picks a program in one of three ways:
 * two translated shaders, one shader plus a generated half, or a program generated wholly from the
 * fixed-function states. Programs are cached by key, and the state cache and serials hold back
 * repeated uploads. Work that touches OpenGL must run on the thread that owns the context, under
 * the shared mutex, with drawing kept between BeginScene and EndScene.
 */
#include "platform/d3d9/GLDevice.h"

#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/GLContext.h"
#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderTranslator.h"
#include "platform/win32/DebugOutput.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

namespace platform::gl
{
// One linked program with the uniform locations of its generated code. The locations have no
// initial values and are filled by ResolveProgram, which runs only when linking gave a program, so
// they must not be read while the program name is 0.
struct GLDevice::Program
{
    GLuint program = 0;
    // The value of m_uniformSerial at the last upload to this program. UploadUniforms compares it
    // with the current one to tell whether any recorded state has changed since.
    uint64_t serial = 0;
    GLint worldView, normalMatrix, projection, viewport, depthRange, clipPlane, textureMatrix;
    GLint materialDiffuse, materialAmbient, materialSpecular, materialEmissive, materialPower;
    GLint globalAmbient, lightDiffuse, lightSpecular, lightAmbient, lightPosition, lightDirection;
    GLint lightAttenuation, lightSpot, fog, textureFactor, stageConstant, bumpMatrix;
    GLint bumpLuminance, fogColor, fogUseW, alphaRef;
};

// A shader on one side, the generated pipeline on the other: the linked program, and the
// uniform locations of the generated half.
struct GLDevice::MixedProgram
{
    // Its program name is the one owned through linked. It is kept as a Program so that
    // UploadUniforms can serve wholly generated and half generated programs alike.
    Program fixed;
    std::unique_ptr<GLLinkedShaders> linked;
};

// Tests the two cheap members first and the large fixed-function key last. The code is compared by
// address, which works because TranslateShader returns the same object for the same bytes and
// m_shaderCodes keeps that object alive.
bool GLDevice::MixedKey::operator==(const MixedKey& other) const
{
    return code == other.code && variant == other.variant && key == other.key;
}

// Mixes the same three members that equality compares, so equal keys get equal hashes. A collision
// costs only an extra comparison, since the map still calls operator==.
size_t GLDevice::MixedKeyHash::operator()(const MixedKey& k) const
{
    return FixedFunctionKeyHash()(k.key) ^ (std::hash<const void*>()(k.code) * 31 + k.variant);
}

namespace
{
// Cache slots of enables and values.
enum EnableSlot : uint32_t
{
    kEnableDepth,
    kEnableCull,
    kEnableBlend,
    kEnableStencil,
    kEnableScissor,
    kEnableOffset,
    // Must stay the last enable slot: the slot of clip plane i is computed as kEnableClip0 + i, so
    // an enumerator placed after it would share a slot with plane 1.
    kEnableClip0, // to kEnableClip0 + 5
};
// Each slot stands for one OpenGL call, and the value stored in it packs the arguments of that
// call. Clear and ApplyRenderStates write to some of the same slots, so both must pack a slot's
// value in the same way.
enum ValueSlot : uint32_t
{
    kDepthMask,
    kDepthFunc,
    kCullFace,
    kBlendFunc,
    kBlendEquation,
    kColourMask,
    kStencilFront,
    kStencilBack,
    kStencilOpFront,
    kStencilOpBack,
    kStencilWriteMask,
    kViewport,
    kDepthRange,
    kScissor,
    kPolygonMode,
    kPolygonOffset,
    kBlendColour,
    kShadeModel,
};

// Direct3D passes float states through 32-bit integers, so the bits are reinterpreted and not
// converted: 0x3F800000 gives 1.0, not 1065353216.
float AsFloat(uint32_t bits)
{
    return std::bit_cast<float>(bits);
}

D3DMATRIX Identity()
{
    D3DMATRIX m{};
    for (int i = 0; i < 4; ++i)
        m.m[i][i] = 1.0f;
    return m;
}

// Plain row by column product. With Direct3D's row vectors, Multiply(world, view) applies the
// world matrix first and the view matrix second, so the order of the arguments matters.
D3DMATRIX Multiply(const D3DMATRIX& a, const D3DMATRIX& b)
{
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = 0;
            for (int k = 0; k < 4; ++k)
                sum += a.m[i][k] * b.m[k][j];
            r.m[i][j] = sum;
        }
    return r;
}

// The inverse of a 4x4 matrix (identity for a singular one).
D3DMATRIX Inverse(const D3DMATRIX& matrix)
{
    // Gauss-Jordan elimination on the matrix with an identity beside it: the steps that turn the
    // left half into the identity turn the right half into the inverse. Doubles keep the rounding
    // of the intermediate steps below that of the float result.
    double a[4][8];
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 8; ++j)
            a[i][j] = j < 4 ? matrix.m[i][j] : (j - 4 == i ? 1.0 : 0.0);
    for (int c = 0; c < 4; ++c)
    {
        // Takes the row with the largest value in this column as the pivot. Without the swap a
        // zero on the diagonal, as in a matrix that exchanges two axes, would look singular
        // although it has an inverse.
        int pivot = c;
        for (int r = c + 1; r < 4; ++r)
            if (std::fabs(a[r][c]) > std::fabs(a[pivot][c]))
                pivot = r;
        // A column with no usable pivot means the matrix has no inverse. Returning the identity
        // avoids the division by almost zero further down, which would spread infinities into the
        // clip planes.
        if (std::fabs(a[pivot][c]) < 1e-12)
            return Identity();
        for (int j = 0; j < 8; ++j)
            std::swap(a[c][j], a[pivot][j]);
        const double d = a[c][c];
        for (int j = 0; j < 8; ++j)
            a[c][j] /= d;
        // Clears the column in the rows above as well as below the pivot, so no back substitution
        // is needed afterwards.
        for (int r = 0; r < 4; ++r)
            if (r != c)
            {
                const double f = a[r][c];
                for (int j = 0; j < 8; ++j)
                    a[r][j] -= f * a[c][j];
            }
    }
    D3DMATRIX r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
            r.m[i][j] = float(a[i][j + 4]);
    return r;
}

// The matrix that takes normals (rows) with the upper 3x3 of m: its inverse transposed, laid
// out like a Direct3D matrix (rows become the shader's columns).
void NormalMatrix(const D3DMATRIX& m, float out[9])
{
    const float a = m.m[0][0], b = m.m[0][1], c = m.m[0][2];
    const float d = m.m[1][0], e = m.m[1][1], f = m.m[1][2];
    const float g = m.m[2][0], h = m.m[2][1], i = m.m[2][2];
    // The determinant of the upper 3x3, expanded along its first row. The translation row plays no
    // part, since normals are directions.
    const float det = a * (e * i - f * h) - b * (d * i - f * g) + c * (d * h - e * g);
    // A flattening matrix has no inverse, so the 3x3 is passed on as it is. That keeps the
    // uniforms finite where dividing by the determinant would not.
    if (std::fabs(det) < 1e-20f)
    {
        const float copy[9] = {a, b, c, d, e, f, g, h, i};
        std::memcpy(out, copy, sizeof copy);
        return;
    }
    const float s = 1.0f / det;
    // Inverse, then transposed.
    const float inv[9] = {(e * i - f * h) * s, (c * h - b * i) * s, (b * f - c * e) * s,
                          (f * g - d * i) * s, (a * i - c * g) * s, (c * d - a * f) * s,
                          (d * h - e * g) * s, (b * g - a * h) * s, (a * e - b * d) * s};
    // Swapping the indices while copying gives the transpose. For a matrix that doubles x, diag(2,
    // 1, 1), the result is diag(0.5, 1, 1), which keeps normals at right angles to the stretched
    // surface.
    for (int r = 0; r < 3; ++r)
        for (int col = 0; col < 3; ++col)
            out[r * 3 + col] = inv[col * 3 + r];
}

// Unpacks a colour stored as 0xAARRGGBB into red, green, blue, alpha from 0 to 1. For example
// 0x80FF4000 gives (1.0, 0.251, 0.0, 0.502).
void ColourFloats(D3DCOLOR c, float out[4])
{
    out[0] = float((c >> 16) & 0xFF) / 255.0f;
    out[1] = float((c >> 8) & 0xFF) / 255.0f;
    out[2] = float(c & 0xFF) / 255.0f;
    out[3] = float(c >> 24) / 255.0f;
}

// Render states are stored unchecked, so the default case takes both D3DCMP_ALWAYS and values that
// are no comparison at all. Such a value lets everything pass.
GLenum CompareFunc(uint32_t f)
{
    switch (f)
    {
    case D3DCMP_NEVER:
        return GL_NEVER;
    case D3DCMP_LESS:
        return GL_LESS;
    case D3DCMP_EQUAL:
        return GL_EQUAL;
    case D3DCMP_LESSEQUAL:
        return GL_LEQUAL;
    case D3DCMP_GREATER:
        return GL_GREATER;
    case D3DCMP_NOTEQUAL:
        return GL_NOTEQUAL;
    case D3DCMP_GREATEREQUAL:
        return GL_GEQUAL;
    default:
        return GL_ALWAYS;
    }
}

// The names cross over between the two interfaces: Direct3D's INCRSAT stops at the maximum like
// GL_INCR, while its plain INCR wraps from 255 to 0 like GL_INCR_WRAP. The decrements follow the
// same pattern. Unknown values keep the stencil.
GLenum StencilOp(uint32_t op)
{
    switch (op)
    {
    case D3DSTENCILOP_ZERO:
        return GL_ZERO;
    case D3DSTENCILOP_REPLACE:
        return GL_REPLACE;
    case D3DSTENCILOP_INCRSAT:
        return GL_INCR;
    case D3DSTENCILOP_DECRSAT:
        return GL_DECR;
    case D3DSTENCILOP_INVERT:
        return GL_INVERT;
    case D3DSTENCILOP_INCR:
        return GL_INCR_WRAP;
    case D3DSTENCILOP_DECR:
        return GL_DECR_WRAP;
    default:
        return GL_KEEP;
    }
}

// Does not handle the two "both" factors, which stand for a pair; BlendPair catches them when they
// come as the source. Unknown values fall back to GL_ONE.
GLenum BlendFactor(uint32_t b)
{
    switch (b)
    {
    case D3DBLEND_ZERO:
        return GL_ZERO;
    case D3DBLEND_ONE:
        return GL_ONE;
    case D3DBLEND_SRCCOLOR:
        return GL_SRC_COLOR;
    case D3DBLEND_INVSRCCOLOR:
        return GL_ONE_MINUS_SRC_COLOR;
    case D3DBLEND_SRCALPHA:
        return GL_SRC_ALPHA;
    case D3DBLEND_INVSRCALPHA:
        return GL_ONE_MINUS_SRC_ALPHA;
    case D3DBLEND_DESTALPHA:
        return GL_DST_ALPHA;
    case D3DBLEND_INVDESTALPHA:
        return GL_ONE_MINUS_DST_ALPHA;
    case D3DBLEND_DESTCOLOR:
        return GL_DST_COLOR;
    case D3DBLEND_INVDESTCOLOR:
        return GL_ONE_MINUS_DST_COLOR;
    case D3DBLEND_SRCALPHASAT:
        return GL_SRC_ALPHA_SATURATE;
    case D3DBLEND_BLENDFACTOR:
        return GL_CONSTANT_COLOR;
    case D3DBLEND_INVBLENDFACTOR:
        return GL_ONE_MINUS_CONSTANT_COLOR;
    default:
        return GL_ONE;
    }
}

// Source and destination factors, with the two "both" factors that set the pair at once.
void BlendPair(uint32_t src, uint32_t dst, GLenum& s, GLenum& d)
{
    // The destination factor is ignored here, because the source value alone fixes both. A
    // destination of D3DBLEND_ZERO still yields GL_ONE_MINUS_SRC_ALPHA.
    if (src == D3DBLEND_BOTHSRCALPHA)
    {
        s = GL_SRC_ALPHA;
        d = GL_ONE_MINUS_SRC_ALPHA;
        return;
    }
    if (src == D3DBLEND_BOTHINVSRCALPHA)
    {
        s = GL_ONE_MINUS_SRC_ALPHA;
        d = GL_SRC_ALPHA;
        return;
    }
    s = BlendFactor(src);
    d = BlendFactor(dst);
}

GLenum BlendEquation(uint32_t op)
{
    switch (op)
    {
    case D3DBLENDOP_SUBTRACT:
        return GL_FUNC_SUBTRACT;
    case D3DBLENDOP_REVSUBTRACT:
        return GL_FUNC_REVERSE_SUBTRACT;
    case D3DBLENDOP_MIN:
        return GL_MIN;
    case D3DBLENDOP_MAX:
        return GL_MAX;
    default:
        return GL_FUNC_ADD;
    }
}

// The default stands for the triangle fan. Draw has already refused types outside D3DPT_POINTLIST
// to D3DPT_TRIANGLEFAN, so no other value gets this far.
GLenum PrimitiveMode(D3DPRIMITIVETYPE type)
{
    switch (type)
    {
    case D3DPT_POINTLIST:
        return GL_POINTS;
    case D3DPT_LINELIST:
        return GL_LINES;
    case D3DPT_LINESTRIP:
        return GL_LINE_STRIP;
    case D3DPT_TRIANGLELIST:
        return GL_TRIANGLES;
    case D3DPT_TRIANGLESTRIP:
        return GL_TRIANGLE_STRIP;
    default:
        return GL_TRIANGLE_FAN;
    }
}

// Size and components differ on purpose. Size is what glVertexAttribPointer wants, which may be
// the token GL_BGRA or a 4 for packed types; components is how many values the element really
// carries, and BuildKey uses that for the texture coordinate sizes and blend weights.
struct AttributeFormat
{
    GLint size;
    GLenum type;
    GLboolean normalized;
    uint32_t components;
};

// Also serves as the test for supported types: CreateVertexDeclaration refuses a declaration when
// this returns false. The output is untouched in that case, so callers must look at the result or
// start from a zeroed struct.
bool AttributeFormatOf(uint32_t type, AttributeFormat& f)
{
    switch (type)
    {
    case D3DDECLTYPE_FLOAT1:
        f = {1, GL_FLOAT, GL_FALSE, 1};
        return true;
    case D3DDECLTYPE_FLOAT2:
        f = {2, GL_FLOAT, GL_FALSE, 2};
        return true;
    case D3DDECLTYPE_FLOAT3:
        f = {3, GL_FLOAT, GL_FALSE, 3};
        return true;
    case D3DDECLTYPE_FLOAT4:
        f = {4, GL_FLOAT, GL_FALSE, 4};
        return true;
    case D3DDECLTYPE_D3DCOLOR:
        // A D3DCOLOR lies in memory as blue, green, red, alpha. GL_BGRA as the size makes OpenGL
        // swap red and blue on reading, and is allowed only for normalised data of a few types,
        // unsigned bytes among them.
        f = {GL_BGRA, GL_UNSIGNED_BYTE, GL_TRUE, 4};
        return true;
    case D3DDECLTYPE_UBYTE4:
        f = {4, GL_UNSIGNED_BYTE, GL_FALSE, 4};
        return true;
    case D3DDECLTYPE_SHORT2:
        f = {2, GL_SHORT, GL_FALSE, 2};
        return true;
    case D3DDECLTYPE_SHORT4:
        f = {4, GL_SHORT, GL_FALSE, 4};
        return true;
    case D3DDECLTYPE_UBYTE4N:
        f = {4, GL_UNSIGNED_BYTE, GL_TRUE, 4};
        return true;
    case D3DDECLTYPE_SHORT2N:
        f = {2, GL_SHORT, GL_TRUE, 2};
        return true;
    case D3DDECLTYPE_SHORT4N:
        f = {4, GL_SHORT, GL_TRUE, 4};
        return true;
    case D3DDECLTYPE_USHORT2N:
        f = {2, GL_UNSIGNED_SHORT, GL_TRUE, 2};
        return true;
    case D3DDECLTYPE_USHORT4N:
        f = {4, GL_UNSIGNED_SHORT, GL_TRUE, 4};
        return true;
    case D3DDECLTYPE_UDEC3:
        // OpenGL takes the packed 2-10-10-10 types only with a size of 4 (or GL_BGRA), although
        // the element has three values. Hence 4 as the size and 3 as the components.
        f = {4, GL_UNSIGNED_INT_2_10_10_10_REV, GL_FALSE, 3};
        return true;
    case D3DDECLTYPE_DEC3N:
        f = {4, GL_INT_2_10_10_10_REV, GL_TRUE, 3};
        return true;
    case D3DDECLTYPE_FLOAT16_2:
        f = {2, GL_HALF_FLOAT, GL_FALSE, 2};
        return true;
    case D3DDECLTYPE_FLOAT16_4:
        f = {4, GL_HALF_FLOAT, GL_FALSE, 4};
        return true;
    default:
        return false;
    }
}

// The attribute location of an element; false for elements the pipeline does not read.
bool LocationOf(uint32_t usage, uint32_t index, uint32_t& location)
{
    // The location is written before the index is checked, so it means something only when the
    // result is true. For instance a third colour (index 2) sets a location beyond the colours and
    // returns false, and ApplyVertexInput then skips the element.
    switch (usage)
    {
    case D3DDECLUSAGE_POSITION:
    case D3DDECLUSAGE_POSITIONT:
        location = kAttrPosition;
        return index == 0;
    case D3DDECLUSAGE_BLENDWEIGHT:
        location = kAttrBlendWeight;
        return index == 0;
    case D3DDECLUSAGE_BLENDINDICES:
        location = kAttrBlendIndices;
        return index == 0;
    case D3DDECLUSAGE_NORMAL:
        location = kAttrNormal;
        return index == 0;
    case D3DDECLUSAGE_PSIZE:
        location = kAttrPointSize;
        return index == 0;
    case D3DDECLUSAGE_COLOR:
        location = kAttrColor0 + index;
        return index < 2;
    case D3DDECLUSAGE_TEXCOORD:
        location = kAttrTexCoord0 + index;
        return index < kMaxStages;
    default:
        return false;
    }
}

// Tells whether a stage needs its texture, so that BuildKey can leave an unread texture out of the
// key and no program is made for it. It leans towards true: with SELECTARG2 a first argument
// naming the texture still counts, which costs a binding but cannot lose one.
bool StageReadsTexture(const std::array<uint32_t, 33>& s)
{
    // The mask strips the complement and alpha-replicate modifiers, so D3DTA_TEXTURE |
    // D3DTA_COMPLEMENT still counts as reading the texture.
    const auto reads = [](uint32_t arg) { return (arg & D3DTA_SELECTMASK) == D3DTA_TEXTURE; };
    const uint32_t op = s[D3DTSS_COLOROP], aop = s[D3DTSS_ALPHAOP];
    // These operations use the texture without naming it in an argument: the blends take its alpha
    // as the factor, and the bump operations take their offsets from it.
    if (op == D3DTOP_BLENDTEXTUREALPHA || op == D3DTOP_BLENDTEXTUREALPHAPM ||
        op == D3DTOP_BUMPENVMAP || op == D3DTOP_BUMPENVMAPLUMINANCE ||
        aop == D3DTOP_BLENDTEXTUREALPHA || aop == D3DTOP_BLENDTEXTUREALPHAPM)
        return true;
    // The second argument matters unless the operation is SELECTARG1, and the zeroth only for the
    // two operations with three inputs. A leftover D3DTA_TEXTURE in an unused zeroth argument
    // therefore does not count.
    const bool colourArgs = reads(s[D3DTSS_COLORARG1]) ||
                            (op != D3DTOP_SELECTARG1 && reads(s[D3DTSS_COLORARG2])) ||
                            ((op == D3DTOP_MULTIPLYADD || op == D3DTOP_LERP) &&
                             reads(s[D3DTSS_COLORARG0]));
    const bool alphaArgs = aop != D3DTOP_DISABLE &&
                           (reads(s[D3DTSS_ALPHAARG1]) ||
                            (aop != D3DTOP_SELECTARG1 && reads(s[D3DTSS_ALPHAARG2])) ||
                            ((aop == D3DTOP_MULTIPLYADD || aop == D3DTOP_LERP) &&
                             reads(s[D3DTSS_ALPHAARG0])));
    return colourArgs || alphaArgs;
}

// Returns a shader name that the caller has to delete, or 0 after writing the compiler's log to
// the debug output. A failed shader is deleted here, so 0 leaves nothing to clean up.
GLuint CompileShader(GLenum kind, const std::string& source)
{
    GLuint shader = glCreateShader(kind);
    const char* text = source.c_str();
    glShaderSource(shader, 1, &text, nullptr);
    glCompileShader(shader);
    GLint ok = 0;
    glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
    if (!ok)
    {
        char log[2048] = {};
        // One byte fewer than the buffer is offered, and the buffer starts zeroed, so the text
        // ends in a null whatever the driver writes.
        glGetShaderInfoLog(shader, sizeof log - 1, nullptr, log);
        OutputDebugString(std::string("OpenGL device: a generated shader does not compile: ") +
                          log + "\n");
        glDeleteShader(shader);
        return 0;
    }
    return shader;
}
} // namespace

// ---------------------------------------------------------------------------------------------
// Creation

GLDevice::GLDevice(std::shared_ptr<SharedState> shared, const D3DCAPS9& caps,
                   const D3DPRESENT_PARAMETERS& parameters, uint32_t behaviorFlags)
    : m_shared(std::move(shared)),
      m_caps(caps),
      m_parameters(parameters),
      m_behavior(behaviorFlags),
      m_cache(m_shared->stats)
{
}

// Sets up the OpenGL objects that last as long as the device, then the implicit back buffer and
// the default states. It needs the context current on the calling thread. The result is false when
// one of these steps raised an OpenGL error or the back buffer has no storage.
bool GLDevice::Initialize()
{
    Lock lock(m_shared->mutex);
    glGenFramebuffers(1, &m_framebuffer);
    glGenVertexArrays(1, &m_vertexArray);
    // The one vertex array stays bound, since attribute pointers, their enable bits and the index
    // buffer binding all live in it. m_enabledAttributes mirrors its enable bits.
    glBindVertexArray(m_vertexArray);
    glGenSamplers(GLsizei(kMaxSamplers), m_samplers.data());
    // Direct3D takes a flat-shaded primitive's colour from its first vertex, while OpenGL defaults
    // to the last one.
    glProvokingVertex(GL_FIRST_VERTEX_CONVENTION);
    glFrontFace(GL_CCW);
    // OpenGL assumes rows padded to 4 bytes unless told otherwise. A row of three 16-bit pixels
    // has 6 bytes and would be read as 8, which would skew the image; an alignment of 1 takes rows
    // as they lie.
    glPixelStorei(GL_UNPACK_ALIGNMENT, 1);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    GLint extensions = 0;
    glGetIntegerv(GL_NUM_EXTENSIONS, &extensions);
    for (GLint i = 0; i < extensions; ++i)
    {
        // Without one of these extensions ApplySampler replaces the mirror-once address mode by a
        // mirrored repeat, because the enum would be an error there.
        const char* name = reinterpret_cast<const char*>(glGetStringi(GL_EXTENSIONS, GLuint(i)));
        if (name && (std::strcmp(name, "GL_ARB_texture_mirror_clamp_to_edge") == 0 ||
                     std::strcmp(name, "GL_EXT_texture_mirror_clamp") == 0))
            m_mirrorClampToEdge = true;
    }
    // The calls above went straight to OpenGL, so the cache starts from "unknown" and the first
    // use of a state is really sent.
    m_cache.Invalidate();
    MakeImplicitObjects();
    ResetStates();
    // Only a window has a swap to wait for. Each presentation interval other than IMMEDIATE
    // becomes an interval of 1, a wait for one refresh.
    if (m_shared->context && m_shared->context->HasWindow())
        m_shared->context->SetSwapInterval(
            m_parameters.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return glGetError() == GL_NO_ERROR && m_swapChain->BackBuffer()->MakeStorage();
}

// Releases the references first, deletes the OpenGL names next, and drops the context last, since
// names can be deleted only while it exists. On another thread the deletions are left out, because
// the context is not current there, and the names go with the context.
GLDevice::~GLDevice()
{
    Lock lock(m_shared->mutex);
    for (auto& t : m_textures)
        Bind(t, static_cast<IDirect3DBaseTexture9*>(nullptr));
    for (Stream& s : m_streams)
        Bind(s.buffer, static_cast<GLVertexBuffer*>(nullptr));
    Bind(m_indices, static_cast<GLIndexBuffer*>(nullptr));
    Bind(m_declaration, static_cast<GLVertexDeclaration*>(nullptr));
    for (GLSurface*& t : m_targets)
        Bind(t, static_cast<GLSurface*>(nullptr));
    Bind(m_depth, static_cast<GLSurface*>(nullptr));
    Bind(m_vertexShader, static_cast<GLVertexShader*>(nullptr));
    Bind(m_pixelShader, static_cast<GLPixelShader*>(nullptr));
    DropImplicitObjects();
    if (m_shared->OnOwnerThread())
    {
        // A program that failed to build is kept in the map under the name 0, which
        // glDeleteProgram ignores.
        for (auto& [key, program] : m_programs)
            glDeleteProgram(program->program);
        for (auto& [pair, linked] : m_linkedShaders)
            if (linked->Program())
                glDeleteProgram(linked->Program());
        for (auto& [key, mixed] : m_mixedPrograms)
            if (mixed->linked->Program())
                glDeleteProgram(mixed->linked->Program());
        for (auto& [hash, code] : m_shaderCodes)
            for (GLuint shader : code->shaders)
                if (shader)
                    glDeleteShader(shader);
        glDeleteSamplers(GLsizei(kMaxSamplers), m_samplers.data());
        glDeleteVertexArrays(1, &m_vertexArray);
        glDeleteFramebuffers(1, &m_framebuffer);
        // Runs after the references above were dropped, so that names queued by those releases are
        // still deleted while the context is there.
        m_shared->DrainDeletions();
    }
    // Resources that outlive the device keep their CPU copies; their names die with the
    // context.
    m_shared->alive = false;
    m_shared->context.reset();
}

// Puts an object in a slot that owns a reference. The new object is referenced before the old one
// is released: if both are the same object and the slot holds its last reference, the other order
// would destroy it in between. Null empties the slot.
template <class T> void GLDevice::Bind(T*& slot, T* object)
{
    if (object)
        object->AddRef();
    T* old = slot;
    slot = object;
    if (old)
        old->Release();
}

// Makes the back buffer and the optional depth surface from m_parameters and selects them as
// targets. The device keeps its creation reference and Bind adds one for the target slot, so the
// application can select other targets without destroying the implicit objects.
void GLDevice::MakeImplicitObjects()
{
    m_swapChain = new GLSwapChain(m_shared, m_parameters);
    if (m_parameters.EnableAutoDepthStencil)
    {
        const D3DSURFACE_DESC desc{m_parameters.AutoDepthStencilFormat,
                                   D3DRTYPE_SURFACE,
                                   D3DUSAGE_DEPTHSTENCIL,
                                   D3DPOOL_DEFAULT,
                                   m_parameters.MultiSampleType,
                                   m_parameters.MultiSampleQuality,
                                   m_parameters.BackBufferWidth,
                                   m_parameters.BackBufferHeight};
        m_autoDepth = new GLSurface(m_shared, desc, nullptr, GL_TEXTURE_2D, 0);
        m_autoDepth->MakeStorage();
    }
    m_swapChain->BackBuffer()->MakeStorage();
    Bind(m_targets[0], m_swapChain->BackBuffer());
    for (uint32_t i = 1; i < kMaxRenderTargets; ++i)
        Bind(m_targets[i], static_cast<GLSurface*>(nullptr));
    // With no automatic depth surface m_autoDepth is null, and this clears the depth slot.
    Bind(m_depth, m_autoDepth);
    FullViewport();
}

// Gives up the references from creation only. The target slots hold their own, so the destructor
// and Reset empty those slots first; otherwise the surfaces would live on.
void GLDevice::DropImplicitObjects()
{
    if (m_autoDepth)
        m_autoDepth->Release();
    if (m_swapChain)
        m_swapChain->Release();
    m_autoDepth = nullptr;
    m_swapChain = nullptr;
}

// Makes the viewport and the scissor rectangle cover render target 0, with depth from 0 to 1; with
// no target both become empty. The serial goes up because the viewport is also a shader uniform.
void GLDevice::FullViewport()
{
    const GLSurface* rt = m_targets[0];
    const uint32_t w = rt ? rt->Desc().Width : 0, h = rt ? rt->Desc().Height : 0;
    m_viewport = {0, 0, w, h, 0.0f, 1.0f};
    m_scissor = {0, 0, int32_t(w), int32_t(h)};
    ++m_uniformSerial;
}

// Restores the defaults Direct3D 9 documents for render, stage and sampler states, transforms,
// material, lights and clip planes, and unbinds both shaders. Creation and Reset share it. The
// default of the depth test depends on m_parameters, which must be set before the call.
void GLDevice::ResetStates()
{
    Bind(m_vertexShader, static_cast<GLVertexShader*>(nullptr));
    Bind(m_pixelShader, static_cast<GLPixelShader*>(nullptr));
    auto& rs = m_renderStates;
    // States not named below have a default of 0, so only the others need a line.
    rs.fill(0);
    // Float states are stored as their bits, the form in which SetRenderState receives them, and
    // read back through AsFloat. Storing a plain 1 here would be read as a tiny number close to 0.
    const auto f = [](float v) { return std::bit_cast<uint32_t>(v); };
    rs[D3DRS_ZENABLE] = m_parameters.EnableAutoDepthStencil ? D3DZB_TRUE : D3DZB_FALSE;
    rs[D3DRS_FILLMODE] = D3DFILL_SOLID;
    rs[D3DRS_SHADEMODE] = D3DSHADE_GOURAUD;
    rs[D3DRS_ZWRITEENABLE] = 1;
    rs[D3DRS_LASTPIXEL] = 1;
    rs[D3DRS_SRCBLEND] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLEND] = D3DBLEND_ZERO;
    rs[D3DRS_CULLMODE] = D3DCULL_CCW;
    rs[D3DRS_ZFUNC] = D3DCMP_LESSEQUAL;
    rs[D3DRS_ALPHAFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_FOGEND] = f(1.0f);
    rs[D3DRS_FOGDENSITY] = f(1.0f);
    rs[D3DRS_STENCILFAIL] = rs[D3DRS_STENCILZFAIL] = rs[D3DRS_STENCILPASS] = D3DSTENCILOP_KEEP;
    rs[D3DRS_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_STENCILMASK] = 0xFFFFFFFF;
    rs[D3DRS_STENCILWRITEMASK] = 0xFFFFFFFF;
    rs[D3DRS_TEXTUREFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_CLIPPING] = 1;
    rs[D3DRS_LIGHTING] = 1;
    rs[D3DRS_COLORVERTEX] = 1;
    rs[D3DRS_LOCALVIEWER] = 1;
    rs[D3DRS_DIFFUSEMATERIALSOURCE] = D3DMCS_COLOR1;
    rs[D3DRS_SPECULARMATERIALSOURCE] = D3DMCS_COLOR2;
    rs[D3DRS_POINTSIZE] = f(1.0f);
    rs[D3DRS_POINTSIZE_MIN] = f(1.0f);
    rs[D3DRS_POINTSIZE_MAX] = f(64.0f);
    rs[D3DRS_POINTSCALE_A] = f(1.0f);
    rs[D3DRS_MULTISAMPLEANTIALIAS] = 1;
    rs[D3DRS_MULTISAMPLEMASK] = 0xFFFFFFFF;
    rs[D3DRS_COLORWRITEENABLE] = 0xF;
    rs[D3DRS_COLORWRITEENABLE1] = rs[D3DRS_COLORWRITEENABLE2] = rs[D3DRS_COLORWRITEENABLE3] = 0xF;
    rs[D3DRS_BLENDOP] = D3DBLENDOP_ADD;
    rs[D3DRS_CCW_STENCILFAIL] = rs[D3DRS_CCW_STENCILZFAIL] = rs[D3DRS_CCW_STENCILPASS] =
        D3DSTENCILOP_KEEP;
    rs[D3DRS_CCW_STENCILFUNC] = D3DCMP_ALWAYS;
    rs[D3DRS_BLENDFACTOR] = 0xFFFFFFFF;
    rs[D3DRS_SRCBLENDALPHA] = D3DBLEND_ONE;
    rs[D3DRS_DESTBLENDALPHA] = D3DBLEND_ZERO;
    rs[D3DRS_BLENDOPALPHA] = D3DBLENDOP_ADD;

    for (uint32_t s = 0; s < kMaxStages; ++s)
    {
        auto& t = m_stageStates[s];
        t.fill(0);
        // Only the first stage is active by default. BuildKey stops at the first disabled stage,
        // so this gives a key with one stage that multiplies the texture by the current colour.
        t[D3DTSS_COLOROP] = s == 0 ? D3DTOP_MODULATE : D3DTOP_DISABLE;
        t[D3DTSS_COLORARG1] = D3DTA_TEXTURE;
        t[D3DTSS_COLORARG2] = D3DTA_CURRENT;
        t[D3DTSS_ALPHAOP] = s == 0 ? D3DTOP_SELECTARG1 : D3DTOP_DISABLE;
        t[D3DTSS_ALPHAARG1] = D3DTA_TEXTURE;
        t[D3DTSS_ALPHAARG2] = D3DTA_CURRENT;
        t[D3DTSS_TEXCOORDINDEX] = s;
        t[D3DTSS_COLORARG0] = t[D3DTSS_ALPHAARG0] = t[D3DTSS_RESULTARG] = D3DTA_CURRENT;
    }
    for (uint32_t s = 0; s < kMaxSamplers; ++s)
    {
        auto& t = m_samplerStates[s];
        t.fill(0);
        t[D3DSAMP_ADDRESSU] = t[D3DSAMP_ADDRESSV] = t[D3DSAMP_ADDRESSW] = D3DTADDRESS_WRAP;
        t[D3DSAMP_MAGFILTER] = t[D3DSAMP_MINFILTER] = D3DTEXF_POINT;
        t[D3DSAMP_MIPFILTER] = D3DTEXF_NONE;
        t[D3DSAMP_MAXANISOTROPY] = 1;
        // The sampler objects may still hold older parameters, so each one is sent again when it
        // is next used.
        m_samplerDirty[s] = true;
    }
    for (auto& w : m_world)
        w = Identity();
    m_view = m_projection = Identity();
    for (auto& t : m_textureMatrices)
        t = Identity();
    m_material = {};
    m_lights.clear();
    for (auto& p : m_clipPlanes)
        p = {0, 0, 0, 0};
    ++m_uniformSerial;
}

OpenGLStatistics GLDevice::Statistics() const
{
    Lock lock(m_shared->mutex);
    return m_shared->stats;
}

// ---------------------------------------------------------------------------------------------
// Device state

HRESULT GLDevice::TestCooperativeLevel()
{
    // Never lost, and no OpenGL call.
    return D3D_OK;
}

HRESULT GLDevice::GetDeviceCaps(D3DCAPS9* caps)
{
    if (!caps)
        return D3DERR_INVALIDCALL;
    *caps = m_caps;
    return D3D_OK;
}

// Makes a swap chain beside the implicit one, after filling in what the caller left open. If
// either dimension is 0, both are taken from the device's back buffer. The completed parameters
// are written back only on success, unlike in Reset.
HRESULT GLDevice::CreateAdditionalSwapChain(D3DPRESENT_PARAMETERS* parameters,
                                            IDirect3DSwapChain9** swapChain)
{
    Lock lock(m_shared->mutex);
    if (!parameters || !swapChain || !FindFormat(parameters->BackBufferFormat == D3DFMT_UNKNOWN
                                                     ? D3DFMT_X8R8G8B8
                                                     : parameters->BackBufferFormat))
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS pp = *parameters;
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0)
    {
        pp.BackBufferWidth = m_parameters.BackBufferWidth;
        pp.BackBufferHeight = m_parameters.BackBufferHeight;
    }
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    if (pp.BackBufferWidth > m_caps.MaxTextureWidth || pp.BackBufferHeight > m_caps.MaxTextureHeight)
        return D3DERR_INVALIDCALL;
    *parameters = pp;
    *swapChain = new GLSwapChain(m_shared, pp);
    return D3D_OK;
}

// Replaces the back buffer and depth surface and returns the states to their defaults. It is
// refused inside a scene or on another thread. The parameters are checked in full before anything
// is released, so a refusal leaves the device as it was, although the filled-in values are still
// written back.
HRESULT GLDevice::Reset(D3DPRESENT_PARAMETERS* parameters)
{
    Lock lock(m_shared->mutex);
    if (!parameters || m_inScene || !m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    D3DPRESENT_PARAMETERS pp = *parameters;
    if (pp.Windowed && (pp.BackBufferWidth == 0 || pp.BackBufferHeight == 0))
    {
        uint32_t w = 0, h = 0;
        if (m_shared->context)
            m_shared->context->DrawableSize(w, h);
        // Width and height fall back one by one: first the window's drawable size, then the
        // present back buffer. A headless context without a drawable size therefore keeps its old
        // dimensions.
        pp.BackBufferWidth = w ? w : m_parameters.BackBufferWidth;
        pp.BackBufferHeight = h ? h : m_parameters.BackBufferHeight;
    }
    if (pp.BackBufferFormat == D3DFMT_UNKNOWN)
        pp.BackBufferFormat = D3DFMT_X8R8G8B8;
    if (pp.BackBufferCount == 0)
        pp.BackBufferCount = 1;
    const FormatInfo* colour = FindFormat(pp.BackBufferFormat);
    const FormatInfo* depth = FindFormat(pp.AutoDepthStencilFormat);
    // The back buffer needs a renderable colour format, and the depth format is looked at only
    // when an automatic depth surface is asked for. At most three back buffers are accepted.
    if (!colour || !colour->renderable || colour->depth ||
        (pp.EnableAutoDepthStencil && (!depth || !depth->depth)) ||
        pp.BackBufferWidth > m_caps.MaxTextureWidth || pp.BackBufferHeight > m_caps.MaxTextureHeight ||
        pp.BackBufferCount > 3)
    {
        *parameters = pp;
        return D3DERR_INVALIDCALL;
    }
    *parameters = pp;
    // The old targets are let go before the new ones are made, so the two sets do not take up
    // memory at the same time. The slots go first, then the device's own references.
    for (auto& t : m_targets)
        Bind(t, static_cast<GLSurface*>(nullptr));
    Bind(m_depth, static_cast<GLSurface*>(nullptr));
    DropImplicitObjects();
    m_parameters = pp;
    // OpenGL may hand out a deleted name again. If the recorded attachments stayed, a new texture
    // with an old name would look attached already and PrepareFramebuffer would leave it out.
    m_attachedColour.fill(0);
    m_attachedDepth = 0;
    MakeImplicitObjects();
    ResetStates();
    m_cache.Invalidate();
    if (m_shared->context && m_shared->context->HasWindow())
        m_shared->context->SetSwapInterval(
            pp.PresentationInterval == D3DPRESENT_INTERVAL_IMMEDIATE ? 0 : 1);
    return D3D_OK;
}

// Shows the back buffer in the window, stretched to the drawable size, or just flushes when there
// is no window. Partial presents, other windows and calls inside a scene are refused. With back
// buffer drawing turned off it succeeds without a swap, but pending deletions are still carried
// out.
HRESULT GLDevice::Present(const RECT* sourceRect, const RECT* destRect, HWND destWindowOverride,
                          const void* dirtyRegion)
{
    Lock lock(m_shared->mutex);
    if (sourceRect || destRect || destWindowOverride || dirtyRegion || m_inScene)
        return D3DERR_INVALIDCALL;
    if (!m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    m_shared->DrainDeletions();
    GLContext* context = m_shared->context.get();
    if (!m_drawBackBuffer)
        return D3D_OK;
    if (context && context->HasWindow())
    {
        GLSurface* back = m_swapChain->BackBuffer();
        back->MakeStorage();
        uint32_t w = 0, h = 0;
        context->DrawableSize(w, h);
        GLuint read = 0;
        // A framebuffer made for this one blit reads the back buffer, so that m_framebuffer keeps
        // its attachments and the record of them stays true.
        glGenFramebuffers(1, &read);
        glBindFramebuffer(GL_READ_FRAMEBUFFER, read);
        back->Attach(GL_READ_FRAMEBUFFER, GL_COLOR_ATTACHMENT0);
        glReadBuffer(GL_COLOR_ATTACHMENT0);
        glBindFramebuffer(GL_DRAW_FRAMEBUFFER, 0);
        glDrawBuffer(GL_BACK);
        // A blit obeys the scissor test, so a rectangle left on by a draw would cut the picture.
        // Going through the cache lets the next draw turn the test on again if its states ask for
        // it.
        m_cache.Enable(GL_SCISSOR_TEST, false, kEnableScissor);
        // Rows are kept from the top; the window counts them from the bottom.
        glBlitFramebuffer(0, 0, GLint(back->Desc().Width), GLint(back->Desc().Height), 0, GLint(h),
                          GLint(w), 0, GL_COLOR_BUFFER_BIT, GL_LINEAR);
        // Binds the device's framebuffer for reading and drawing again, in place of the window's
        // and the temporary one.
        glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
        glDeleteFramebuffers(1, &read);
        context->Swap();
    }
    else
        glFlush();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Resources

namespace
{
// The pool arrives as a number from the application, so values outside the four known pools are
// refused here before a resource is made with them.
bool ValidPool(D3DPOOL pool)
{
    return pool == D3DPOOL_DEFAULT || pool == D3DPOOL_MANAGED || pool == D3DPOOL_SYSTEMMEM ||
           pool == D3DPOOL_SCRATCH;
}
} // namespace

// Checks the arguments and leaves the rest to GLTexture. The output is nulled before the other
// checks, so it holds no stale pointer after a refusal. A level count of 0 passes the test; a
// count above the full mip chain does not. Render targets need a renderable format and the default
// pool.
HRESULT GLDevice::CreateTexture(uint32_t width, uint32_t height, uint32_t levels, uint32_t usage,
                                D3DFORMAT format, D3DPOOL pool, IDirect3DTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (!info || info->depth || width == 0 || height == 0 || !ValidPool(pool) ||
        width > m_caps.MaxTextureWidth || height > m_caps.MaxTextureHeight ||
        levels > FullLevelCount(width, height) ||
        ((usage & D3DUSAGE_RENDERTARGET) && (!info->renderable || pool != D3DPOOL_DEFAULT)))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    *texture = new GLTexture(m_shared, width, height, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateVolumeTexture(uint32_t width, uint32_t height, uint32_t depth,
                                      uint32_t levels, uint32_t usage, D3DFORMAT format,
                                      D3DPOOL pool, IDirect3DVolumeTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    // Volumes have limits of their own: 512 per side and 256 MiB for the top level. In a 4-byte
    // format 512 x 512 x 256 is exactly 268435456 bytes and passes, while 512 x 512 x 512 is
    // refused. Render targets are not possible here.
    if (!info || info->depth || info->pixelFormat == 0 || width == 0 || height == 0 ||
        depth == 0 || width > 512 || height > 512 || depth > 512 || !ValidPool(pool) ||
        levels > FullLevelCount(width, height, depth) || (usage & D3DUSAGE_RENDERTARGET) ||
        SurfaceBytes(format, width, height) * depth > (256ull << 20))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    *texture = new GLVolumeTexture(m_shared, width, height, depth, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateCubeTexture(uint32_t edgeLength, uint32_t levels, uint32_t usage,
                                    D3DFORMAT format, D3DPOOL pool,
                                    IDirect3DCubeTexture9** texture)
{
    if (!texture)
        return D3DERR_INVALIDCALL;
    *texture = nullptr;
    const FormatInfo* info = FindFormat(format);
    // The faces are square, so one edge stands for width and height both in the size check and in
    // the length of the mip chain.
    if (!info || info->depth || edgeLength == 0 || edgeLength > m_caps.MaxTextureWidth ||
        !ValidPool(pool) || levels > FullLevelCount(edgeLength) ||
        ((usage & D3DUSAGE_RENDERTARGET) && (!info->renderable || pool != D3DPOOL_DEFAULT)))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    *texture = new GLCubeTexture(m_shared, edgeLength, levels, usage, format, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateVertexBuffer(uint32_t length, uint32_t usage, uint32_t fvf, D3DPOOL pool,
                                     IDirect3DVertexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // An empty buffer is refused, and so is one above 268435456 bytes (256 MiB). The vertex format
    // is handed on unchecked.
    if (length == 0 || length > (256u << 20) || !ValidPool(pool))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    *buffer = new GLVertexBuffer(m_shared, length, usage, fvf, pool);
    return D3D_OK;
}

HRESULT GLDevice::CreateIndexBuffer(uint32_t length, uint32_t usage, D3DFORMAT format,
                                    D3DPOOL pool, IDirect3DIndexBuffer9** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = nullptr;
    // Only 16-bit and 32-bit indices exist. Draw relies on this when it takes a format other than
    // INDEX32 to mean 2 bytes per index.
    if (length == 0 || length > (256u << 20) || !ValidPool(pool) ||
        (format != D3DFMT_INDEX16 && format != D3DFMT_INDEX32))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    *buffer = new GLIndexBuffer(m_shared, length, usage, format, pool);
    return D3D_OK;
}

// Makes a depth surface without multisampling; the discard flag has no name because it is not
// used. Off the owner thread the storage is left out, and PrepareFramebuffer makes it when the
// surface is first drawn to.
HRESULT GLDevice::CreateDepthStencilSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                            D3DMULTISAMPLE_TYPE multiSample,
                                            uint32_t multiSampleQuality, bool, IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    if (!info || !info->depth || width == 0 || height == 0 || width > m_caps.MaxTextureWidth ||
        height > m_caps.MaxTextureHeight || multiSample != D3DMULTISAMPLE_NONE)
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    const D3DSURFACE_DESC desc{format,      D3DRTYPE_SURFACE,   D3DUSAGE_DEPTHSTENCIL, D3DPOOL_DEFAULT,
                               multiSample, multiSampleQuality, width,                 height};
    auto* s = new GLSurface(m_shared, desc, nullptr, GL_TEXTURE_2D, 0);
    if (m_shared->OnOwnerThread())
        s->MakeStorage();
    *surface = s;
    return D3D_OK;
}

HRESULT GLDevice::CreateOffscreenPlainSurface(uint32_t width, uint32_t height, D3DFORMAT format,
                                              D3DPOOL pool, IDirect3DSurface9** surface)
{
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = nullptr;
    const FormatInfo* info = FindFormat(format);
    // The managed pool is refused for plain surfaces. The limit of 16384 is fixed here and does
    // not follow the device caps, as these surfaces may live in system memory alone.
    if (!info || info->depth || width == 0 || height == 0 || width > 16384 || height > 16384 ||
        pool == D3DPOOL_MANAGED || !ValidPool(pool))
        return D3DERR_INVALIDCALL;
    Lock lock(m_shared->mutex);
    const D3DSURFACE_DESC desc{format, D3DRTYPE_SURFACE, 0, pool, D3DMULTISAMPLE_NONE, 0, width,
                               height};
    *surface = new GLSurface(m_shared, desc, nullptr, GL_TEXTURE_2D, 0);
    return D3D_OK;
}

// Copies a rectangle from a system memory surface to a default pool surface of the same format,
// without scaling. The work is done on the CPU copies: the destination is locked, the rows are
// written, and the unlock passes them on.
HRESULT GLDevice::UpdateSurface(IDirect3DSurface9* source, const RECT* sourceRect,
                                IDirect3DSurface9* dest, const POINT* destPoint)
{
    Lock lock(m_shared->mutex);
    GLSurface* src = AsSurface(source);
    GLSurface* dst = AsSurface(dest);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked())
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    if (sd.Pool != D3DPOOL_SYSTEMMEM || dd.Pool != D3DPOOL_DEFAULT || sd.Format != dd.Format ||
        src->IsDepth())
        return D3DERR_INVALIDCALL;
    const RECT r = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sd.Width), int32_t(sd.Height)};
    const POINT p = destPoint ? *destPoint : POINT{0, 0};
    // Refuses empty or inverted rectangles and those that leave either surface. The 64-bit sums
    // keep a large destination point from wrapping round to a small one.
    if (r.left < 0 || r.top < 0 || r.left >= r.right || r.top >= r.bottom ||
        uint32_t(r.right) > sd.Width || uint32_t(r.bottom) > sd.Height || p.x < 0 || p.y < 0 ||
        int64_t(p.x) + (r.right - r.left) > int64_t(dd.Width) ||
        int64_t(p.y) + (r.bottom - r.top) > int64_t(dd.Height))
        return D3DERR_INVALIDCALL;
    const bool blocks = D3DFormatIsBlockCompressed(sd.Format);
    // OR joins the low bits of the four coordinates, so one test covers them: 4 | 8 = 12 passes, 4
    // | 6 = 6 leaves 2 and is refused. The right and bottom edges may be uneven, as at the small
    // levels of a compressed texture.
    if (blocks && ((r.left | r.top | p.x | p.y) % 4 != 0))
        return D3DERR_INVALIDCALL;
    // The destination's newest pixels first, so that the rest of it is kept.
    D3DLOCKED_RECT locked{};
    if (FAILED(dst->LockRect(&locked, nullptr, 0)))
        return D3DERR_INVALIDCALL;
    // From here on the copy counts in units, which are 4x4 blocks for compressed formats and
    // single pixels otherwise. A compressed width of 10 gives (10 + 3) / 4 = 3 columns.
    const uint32_t unit = blocks ? 4 : 1;
    const size_t unitBytes = blocks ? D3DFormatBlockBytes(sd.Format) : D3DFormatBitsPerPixel(sd.Format) / 8;
    const uint32_t columns = (uint32_t(r.right - r.left) + unit - 1) / unit;
    const uint32_t rows = (uint32_t(r.bottom - r.top) + unit - 1) / unit;
    const std::vector<uint8_t>& from = src->Bytes();
    auto* to = static_cast<uint8_t*>(locked.pBits);
    // Goes row by row because the two surfaces may have different pitches. In a compressed format
    // a top of 8 is block row 2, so the source starts two pitches down.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(to + (size_t(p.y) / unit + y) * dst->Pitch() + size_t(p.x) / unit * unitBytes,
                    from.data() + (size_t(r.top) / unit + y) * src->Pitch() +
                        size_t(r.left) / unit * unitBytes,
                    columns * unitBytes);
    dst->UnlockRect();
    return D3D_OK;
}

// Copies a render target into system memory of the same size and format. ReadBack first brings the
// pixels into the target's CPU copy, so this needs the owner thread. No scaling or conversion
// takes place.
HRESULT GLDevice::GetRenderTargetData(IDirect3DSurface9* renderTarget,
                                      IDirect3DSurface9* destSurface)
{
    Lock lock(m_shared->mutex);
    GLSurface* src = AsSurface(renderTarget);
    GLSurface* dst = AsSurface(destSurface);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked() ||
        !m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    if (!(sd.Usage & D3DUSAGE_RENDERTARGET) || sd.Pool != D3DPOOL_DEFAULT ||
        dd.Pool != D3DPOOL_SYSTEMMEM || sd.Format != dd.Format || sd.Width != dd.Width ||
        sd.Height != dd.Height)
        return D3DERR_INVALIDCALL;
    if (!src->ReadBack())
        return D3DERR_INVALIDCALL;
    dst->Bytes() = src->Bytes();
    return D3D_OK;
}

// Copies one default pool surface to another on the GPU, scaling if the rectangles differ. It is
// allowed only outside a scene. Depth surfaces can be copied only whole and between equal sizes,
// and a depth surface never mixes with a colour surface.
HRESULT GLDevice::StretchRect(IDirect3DSurface9* source, const RECT* sourceRect,
                              IDirect3DSurface9* dest, const RECT* destRect,
                              D3DTEXTUREFILTERTYPE filter)
{
    Lock lock(m_shared->mutex);
    GLSurface* src = AsSurface(source);
    GLSurface* dst = AsSurface(dest);
    if (!src || !dst || src == dst || src->IsLocked() || dst->IsLocked() || m_inScene ||
        !m_shared->OnOwnerThread() ||
        (filter != D3DTEXF_NONE && filter != D3DTEXF_POINT && filter != D3DTEXF_LINEAR))
        return D3DERR_INVALIDCALL;
    const D3DSURFACE_DESC& sd = src->Desc();
    const D3DSURFACE_DESC& dd = dst->Desc();
    // A missing rectangle means the whole surface.
    const RECT s = sourceRect ? *sourceRect : RECT{0, 0, int32_t(sd.Width), int32_t(sd.Height)};
    const RECT d = destRect ? *destRect : RECT{0, 0, int32_t(dd.Width), int32_t(dd.Height)};
    const auto inside = [](const RECT& r, const D3DSURFACE_DESC& desc) {
        // The signs are tested before the casts, since a negative edge turned unsigned would
        // become a huge number.
        return r.left >= 0 && r.top >= 0 && r.left < r.right && r.top < r.bottom &&
               uint32_t(r.right) <= desc.Width && uint32_t(r.bottom) <= desc.Height;
    };
    if (sd.Pool != D3DPOOL_DEFAULT || dd.Pool != D3DPOOL_DEFAULT || !inside(s, sd) ||
        !inside(d, dd) || src->IsDepth() != dst->IsDepth() || !src->Info() || !dst->Info() ||
        src->Info()->pixelFormat == 0 || dst->Info()->pixelFormat == 0 ||
        (src->IsDepth() && (sourceRect || destRect || sd.Width != dd.Width || sd.Height != dd.Height)))
        return D3DERR_INVALIDCALL;
    // Storage for both, with their CPU copies sent.
    for (GLSurface* surface : {src, dst})
    {
        if (surface->HasOwnStorage())
        {
            if (!surface->MakeStorage())
                return D3DERR_INVALIDCALL;
        }
        else if (surface->Storage() && surface->Target() != GL_TEXTURE_3D)
        {
            // A texture level: its texture made and filled on a spare unit.
            m_cache.ActiveUnit(kSpareUnit);
            const GLuint name = surface->Storage()->Prepare();
            m_cache.ForgetTexture(kSpareUnit);
            if (!name)
                return D3DERR_INVALIDCALL;
        }
        else
            return D3DERR_INVALIDCALL;
    }
    GLuint framebuffers[2];
    glGenFramebuffers(2, framebuffers);
    glBindFramebuffer(GL_READ_FRAMEBUFFER, framebuffers[0]);
    // Reading and drawing need a framebuffer each, since the source and destination are attached
    // at the same attachment point.
    glBindFramebuffer(GL_DRAW_FRAMEBUFFER, framebuffers[1]);
    const GLenum attachment = src->IsDepth() ? GL_DEPTH_STENCIL_ATTACHMENT : GL_COLOR_ATTACHMENT0;
    src->Attach(GL_READ_FRAMEBUFFER, attachment);
    dst->Attach(GL_DRAW_FRAMEBUFFER, attachment);
    // Without this a scissor rectangle from an earlier draw would limit the copy.
    m_cache.Enable(GL_SCISSOR_TEST, false, kEnableScissor);
    HRESULT result = D3DERR_INVALIDCALL;
    // The result stays a failure unless both framebuffers are complete, and a failed copy does not
    // mark the destination as drawn. The cleanup below runs in both cases.
    if (glCheckFramebufferStatus(GL_READ_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE &&
        glCheckFramebufferStatus(GL_DRAW_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE)
    {
        const GLbitfield mask =
            src->IsDepth() ? (GL_DEPTH_BUFFER_BIT | GL_STENCIL_BUFFER_BIT) : GL_COLOR_BUFFER_BIT;
        // Depth and stencil can be blitted only with GL_NEAREST, so the linear filter is honoured
        // for colour alone. No row is flipped, because both surfaces keep their rows from the top.
        glBlitFramebuffer(s.left, s.top, s.right, s.bottom, d.left, d.top, d.right, d.bottom, mask,
                          (filter == D3DTEXF_LINEAR && !src->IsDepth()) ? GL_LINEAR : GL_NEAREST);
        dst->MarkDrawn();
        result = D3D_OK;
    }
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    glDeleteFramebuffers(2, framebuffers);
    return result;
}

// ---------------------------------------------------------------------------------------------
// Targets and frames

HRESULT GLDevice::SetRenderTarget(uint32_t index, IDirect3DSurface9* surface)
{
    Lock lock(m_shared->mutex);
    // AsSurface gives null for a surface that is not one of this device's kind, which the check
    // tells apart from an intended null. Slot 0 must have a target; the other slots may be
    // emptied.
    GLSurface* s = AsSurface(surface);
    if (index >= kMaxRenderTargets || (index == 0 && !surface) || (surface && !s) ||
        (s && (!(s->Desc().Usage & D3DUSAGE_RENDERTARGET) || s->IsDepth())))
        return D3DERR_INVALIDCALL;
    Bind(m_targets[index], s);
    // As in Direct3D, a new target 0 resets the viewport and the scissor rectangle to its full
    // size. Callers that want a smaller viewport must set it after the target.
    if (index == 0)
        FullViewport();
    return D3D_OK;
}

// The caller receives a reference of its own and must release it. For an empty slot the output is
// null and the result is NOTFOUND.
HRESULT GLDevice::GetRenderTarget(uint32_t index, IDirect3DSurface9** surface)
{
    Lock lock(m_shared->mutex);
    if (index >= kMaxRenderTargets || !surface)
        return D3DERR_INVALIDCALL;
    *surface = m_targets[index];
    if (!*surface)
        return D3DERR_NOTFOUND;
    (*surface)->AddRef();
    return D3D_OK;
}

// Null is valid and leaves drawing without depth; ApplyRenderStates then turns the depth and
// stencil tests off, and Clear refuses the depth and stencil flags.
HRESULT GLDevice::SetDepthStencilSurface(IDirect3DSurface9* surface)
{
    Lock lock(m_shared->mutex);
    GLSurface* s = AsSurface(surface);
    if ((surface && !s) || (s && !s->IsDepth()))
        return D3DERR_INVALIDCALL;
    Bind(m_depth, s);
    return D3D_OK;
}

HRESULT GLDevice::GetDepthStencilSurface(IDirect3DSurface9** surface)
{
    Lock lock(m_shared->mutex);
    if (!surface)
        return D3DERR_INVALIDCALL;
    *surface = m_depth;
    if (!m_depth)
        return D3DERR_NOTFOUND;
    m_depth->AddRef();
    return D3D_OK;
}

// Only flips a flag and calls no OpenGL. The flag decides what is allowed: Draw needs an open
// scene, while Reset, Present and StretchRect need a closed one. Scenes do not nest.
HRESULT GLDevice::BeginScene()
{
    Lock lock(m_shared->mutex);
    if (m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = true;
    return D3D_OK;
}

HRESULT GLDevice::EndScene()
{
    Lock lock(m_shared->mutex);
    if (!m_inScene)
        return D3DERR_INVALIDCALL;
    m_inScene = false;
    return D3D_OK;
}

// Brings the framebuffer object in line with the selected targets and binds it. Only attachments
// that differ from the recorded ones are sent, and completeness is checked only after a change,
// since that check can be slow. False means that the caller must not draw.
bool GLDevice::PrepareFramebuffer()
{
    m_shared->DrainDeletions();
    glBindFramebuffer(GL_FRAMEBUFFER, m_framebuffer);
    bool changed = false;
    GLenum buffers[kMaxRenderTargets];
    for (uint32_t i = 0; i < kMaxRenderTargets; ++i)
    {
        GLSurface* t = m_targets[i];
        GLuint name = 0;
        GLenum target = GL_TEXTURE_2D;
        uint32_t level = 0;
        if (t)
        {
            if (t->HasOwnStorage())
            {
                if (!t->MakeStorage())
                    return false;
                name = t->OwnTexture();
            }
            else if (t->Storage())
            {
                // A texture level is prepared on the spare unit, so that whatever Prepare binds
                // does not displace a texture that a draw uses. The cache then forgets the unit,
                // as its record may no longer be right.
                m_cache.ActiveUnit(kSpareUnit);
                name = t->Storage()->Prepare();
                m_cache.ForgetTexture(kSpareUnit);
                target = t->Target();
                level = t->Level();
            }
            if (!name)
                return false;
        }
        buffers[i] = t ? GL_COLOR_ATTACHMENT0 + i : GL_NONE;
        // Target and level count as well as the name: the faces of a cube texture and the levels
        // of one texture share a name, and going from one to another is still a new attachment.
        if (name != m_attachedColour[i] || target != m_attachedTarget[i] ||
            level != m_attachedLevel[i])
        {
            glFramebufferTexture2D(GL_FRAMEBUFFER, GL_COLOR_ATTACHMENT0 + i, target, name,
                                   GLint(level));
            m_attachedColour[i] = name;
            m_attachedTarget[i] = target;
            m_attachedLevel[i] = level;
            changed = true;
        }
    }
    GLuint depth = 0;
    if (m_depth)
    {
        // Covers depth surfaces made on another thread, which have no storage until they reach
        // this point.
        m_depth->MakeStorage();
        depth = m_depth->Renderbuffer();
    }
    if (depth != m_attachedDepth)
    {
        glFramebufferRenderbuffer(GL_FRAMEBUFFER, GL_DEPTH_STENCIL_ATTACHMENT, GL_RENDERBUFFER,
                                  depth);
        m_attachedDepth = depth;
        changed = true;
    }
    // The list of draw buffers depends only on which slots are filled. A slot that fills or
    // empties also changes its recorded name, so the list cannot go stale while nothing changed.
    if (changed)
    {
        glDrawBuffers(GLsizei(kMaxRenderTargets), buffers);
        m_framebufferComplete =
            glCheckFramebufferStatus(GL_FRAMEBUFFER) == GL_FRAMEBUFFER_COMPLETE;
    }
    return m_framebufferComplete;
}

void GLDevice::SetBackBufferDrawing(bool on)
{
    Lock lock(m_shared->mutex);
    m_drawBackBuffer = on;
}

// True only while drawing is off and target 0 is the implicit back buffer. Rendering into textures
// goes on as usual, so their contents stay right when drawing is turned on again.
bool GLDevice::LeavesOutBackBuffer() const
{
    return !m_drawBackBuffer && m_swapChain && m_targets[0] == m_swapChain->BackBuffer();
}

void GLDevice::MarkTargetsDrawn()
{
    for (GLSurface* t : m_targets)
        if (t)
            t->MarkDrawn();
}

// Clears the rectangles, or the whole area if there are none, after cutting them to the viewport
// and to the scissor rectangle if that test is on. Depth needs a bound depth surface, and stencil
// also needs a format with stencil bits. Unlike Draw it works outside a scene too.
HRESULT GLDevice::Clear(uint32_t rectCount, const D3DRECT* rects, uint32_t flags, D3DCOLOR color,
                        float z, uint32_t stencil)
{
    Lock lock(m_shared->mutex);
    if ((rectCount > 0 && !rects) || flags == 0 ||
        (flags & ~(D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) ||
        ((flags & (D3DCLEAR_ZBUFFER | D3DCLEAR_STENCIL)) && !m_depth) ||
        ((flags & D3DCLEAR_STENCIL) && m_depth && D3DFormatStencilBits(m_depth->Desc().Format) == 0) ||
        !m_shared->OnOwnerThread())
        return D3DERR_INVALIDCALL;
    // The call still reports success and marks the targets when the back buffer is left out, so
    // the application cannot tell the difference.
    if (LeavesOutBackBuffer())
    {
        if (flags & D3DCLEAR_TARGET)
            MarkTargetsDrawn();
        return D3D_OK;
    }
    if (!PrepareFramebuffer())
        return D3DERR_INVALIDCALL;
    // Clears ignore the write masks and keep to the viewport (and the scissor rectangle).
    m_cache.Set(kColourMask, 0xF, [] { glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, GL_TRUE); });
    // These go through the cache with the encodings ApplyRenderStates uses: 0xF for the colour
    // mask, 1 for depth writes, 0xFF for the stencil mask. The next draw sees that its own values
    // differ and sends them again, so nothing has to be restored here.
    m_cache.Set(kDepthMask, 1, [] { glDepthMask(GL_TRUE); });
    m_cache.Set(kStencilWriteMask, 0xFF, [] { glStencilMask(0xFF); });
    m_cache.Enable(GL_SCISSOR_TEST, true, kEnableScissor);
    float c[4];
    ColourFloats(color, c);
    glClearColor(c[0], c[1], c[2], c[3]);
    // Direct3D passes the depth as a plain float; the clamp keeps it in the range that OpenGL
    // stores.
    glClearDepth(std::clamp(z, 0.0f, 1.0f));
    glClearStencil(GLint(stencil & 0xFF));
    GLbitfield mask = 0;
    if (flags & D3DCLEAR_TARGET)
        mask |= GL_COLOR_BUFFER_BIT;
    if (flags & D3DCLEAR_ZBUFFER)
        mask |= GL_DEPTH_BUFFER_BIT;
    if (flags & D3DCLEAR_STENCIL)
        mask |= GL_STENCIL_BUFFER_BIT;
    // With a viewport of 640 x 480 and a scissor rectangle from (100, 50) to (200, 150), only
    // those 100 x 100 pixels are cleared. If the two do not overlap, left ends up at or beyond
    // right and clearRect drops it.
    RECT area{int32_t(m_viewport.X), int32_t(m_viewport.Y),
              int32_t(m_viewport.X + m_viewport.Width), int32_t(m_viewport.Y + m_viewport.Height)};
    if (m_renderStates[D3DRS_SCISSORTESTENABLE])
        area = {std::max(area.left, m_scissor.left), std::max(area.top, m_scissor.top),
                std::min(area.right, m_scissor.right), std::min(area.bottom, m_scissor.bottom)};
    const auto clearRect = [&](int32_t x1, int32_t y1, int32_t x2, int32_t y2) {
        x1 = std::max(x1, area.left);
        y1 = std::max(y1, area.top);
        x2 = std::min(x2, area.right);
        y2 = std::min(y2, area.bottom);
        // An empty rectangle is skipped, which also keeps negative sizes away from glScissor,
        // where they are an error.
        if (x1 >= x2 || y1 >= y2)
            return;
        // Packs left, top, width and height into 16 bits each, just as ApplyRenderStates does for
        // the same slot. The top needs no flip, because rows are kept from the top.
        const uint64_t packed = uint64_t(uint16_t(x1)) | (uint64_t(uint16_t(y1)) << 16) |
                                (uint64_t(uint16_t(x2 - x1)) << 32) |
                                (uint64_t(uint16_t(y2 - y1)) << 48);
        m_cache.Set(kScissor, packed, [&] { glScissor(x1, y1, x2 - x1, y2 - y1); });
        glClear(mask);
    };
    if (rectCount == 0)
        clearRect(area.left, area.top, area.right, area.bottom);
    // One glClear per rectangle, each limited by the scissor. Rectangles that overlap are simply
    // cleared twice to the same value.
    for (uint32_t i = 0; i < rectCount; ++i)
        clearRect(rects[i].x1, rects[i].y1, rects[i].x2, rects[i].y2);
    if (flags & D3DCLEAR_TARGET)
        MarkTargetsDrawn();
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Fixed-function state

HRESULT GLDevice::SetTransform(D3DTRANSFORMSTATETYPE state, const D3DMATRIX* matrix)
{
    Lock lock(m_shared->mutex);
    if (!matrix)
        return D3DERR_INVALIDCALL;
    // The numbers split into ranges: view, projection, the eight texture matrices, then the world
    // matrices from D3DTS_WORLD on, which is 256. State 257 is therefore world matrix 1, used for
    // vertex blending.
    if (state == D3DTS_VIEW)
        m_view = *matrix;
    else if (state == D3DTS_PROJECTION)
        m_projection = *matrix;
    else if (state >= D3DTS_TEXTURE0 && state <= D3DTS_TEXTURE7)
        m_textureMatrices[state - D3DTS_TEXTURE0] = *matrix;
    else if (state >= D3DTS_WORLD && state < D3DTS_WORLD + kMaxBlendMatrices)
        m_world[state - D3DTS_WORLD] = *matrix;
    else if (state >= 256 + kMaxBlendMatrices && state < 512)
        return D3D_OK; // palette matrices beyond the four blend matrices are not used
    else
        return D3DERR_INVALIDCALL;
    // A program's uniforms are stale once this number has moved on. It rises even if the new value
    // equals the old, which costs one more upload but no comparison here.
    ++m_uniformSerial;
    return D3D_OK;
}

// Accepts only a viewport that has an area and lies within render target 0, so a target must be
// selected first. On a target 640 wide, X = 600 with Width = 200 is refused.
HRESULT GLDevice::SetViewport(const D3DVIEWPORT9* viewport)
{
    Lock lock(m_shared->mutex);
    const GLSurface* rt = m_targets[0];
    if (!viewport || !rt || viewport->Width == 0 || viewport->Height == 0 ||
        uint64_t(viewport->X) + viewport->Width > rt->Desc().Width ||
        uint64_t(viewport->Y) + viewport->Height > rt->Desc().Height ||
        !(viewport->MinZ >= 0.0f && viewport->MinZ <= 1.0f) ||
        !(viewport->MaxZ >= 0.0f && viewport->MaxZ <= 1.0f))
        return D3DERR_INVALIDCALL;
    m_viewport = *viewport;
    ++m_uniformSerial;
    return D3D_OK;
}

HRESULT GLDevice::SetMaterial(const D3DMATERIAL9* material)
{
    Lock lock(m_shared->mutex);
    if (!material)
        return D3DERR_INVALIDCALL;
    m_material = *material;
    ++m_uniformSerial;
    return D3D_OK;
}

// Stores the light under its index, replacing an earlier one but leaving its enabled flag alone.
// Indices may be sparse, since they are map keys and not positions in the shader's arrays;
// BuildKey and UploadUniforms number the enabled lights afresh.
HRESULT GLDevice::SetLight(uint32_t index, const D3DLIGHT9* light)
{
    Lock lock(m_shared->mutex);
    if (!light || index >= kMaxLightIndex || light->Type < D3DLIGHT_POINT ||
        light->Type > D3DLIGHT_DIRECTIONAL)
        return D3DERR_INVALIDCALL;
    m_lights[index].light = *light;
    ++m_uniformSerial;
    return D3D_OK;
}

HRESULT GLDevice::LightEnable(uint32_t index, bool enable)
{
    Lock lock(m_shared->mutex);
    if (index >= kMaxLightIndex)
        return D3DERR_INVALIDCALL;
    auto it = m_lights.find(index);
    if (it == m_lights.end())
    {
        // A light never set is a white directional light along +z.
        D3DLIGHT9 light{};
        light.Type = D3DLIGHT_DIRECTIONAL;
        light.Diffuse = {1, 1, 1, 0};
        light.Direction = {0, 0, 1};
        // A new slot starts disabled; the line below then sets the state that was asked for. So
        // disabling an unknown light also creates it.
        it = m_lights.emplace(index, LightSlot{light, false}).first;
    }
    it->second.enabled = enable;
    ++m_uniformSerial;
    return D3D_OK;
}

// Stores the raw number without checking its meaning. Values out of range are dealt with where
// they are used, by clamps in BuildKey and by the default cases of the conversion functions.
HRESULT GLDevice::SetRenderState(D3DRENDERSTATETYPE state, uint32_t value)
{
    Lock lock(m_shared->mutex);
    if (uint32_t(state) >= m_renderStates.size())
        return D3DERR_INVALIDCALL;
    m_renderStates[state] = value;
    ++m_uniformSerial;
    return D3D_OK;
}

HRESULT GLDevice::SetTexture(uint32_t stage, IDirect3DBaseTexture9* texture)
{
    Lock lock(m_shared->mutex);
    // Displacement and vertex texture samplers are accepted and ignored, so that an application
    // that clears them gets no error. Other numbers beyond the pixel samplers fail.
    if (stage >= kMaxSamplers)
        return stage >= D3DDMAPSAMPLER && stage <= D3DVERTEXTEXTURESAMPLER3 ? D3D_OK
                                                                             : D3DERR_INVALIDCALL;
    if (texture && !AsTextureStorage(texture))
        return D3DERR_INVALIDCALL;
    // No serial is raised, because textures are not uniforms. ApplyTextures and
    // ApplyShaderTextures look at this slot again on each draw that uses it.
    Bind(m_textures[stage], texture);
    return D3D_OK;
}

HRESULT GLDevice::SetTextureStageState(uint32_t stage, D3DTEXTURESTAGESTATETYPE type,
                                       uint32_t value)
{
    Lock lock(m_shared->mutex);
    if (stage >= kMaxStages || uint32_t(type) >= m_stageStates[0].size())
        return D3DERR_INVALIDCALL;
    m_stageStates[stage][type] = value;
    ++m_uniformSerial;
    return D3D_OK;
}

// Marks the sampler as dirty only on a real change, because ApplySampler sends the whole block of
// parameters for one that is dirty. Applications often set the same sampler states over and over.
HRESULT GLDevice::SetSamplerState(uint32_t sampler, D3DSAMPLERSTATETYPE type, uint32_t value)
{
    Lock lock(m_shared->mutex);
    if (sampler >= D3DDMAPSAMPLER && sampler <= D3DVERTEXTEXTURESAMPLER3)
        return D3D_OK; // no vertex textures in the fixed-function pipeline
    if (sampler >= kMaxSamplers || uint32_t(type) >= m_samplerStates[0].size())
        return D3DERR_INVALIDCALL;
    if (m_samplerStates[sampler][type] != value)
    {
        m_samplerStates[sampler][type] = value;
        m_samplerDirty[sampler] = true;
    }
    return D3D_OK;
}

HRESULT GLDevice::SetScissorRect(const RECT* rect)
{
    Lock lock(m_shared->mutex);
    // The limit of 65535 comes from the cache key, which keeps 16 bits for each part; larger edges
    // could give two rectangles the same key. An empty rectangle, with left equal to right, is
    // allowed.
    if (!rect || rect->left < 0 || rect->top < 0 || rect->left > rect->right ||
        rect->top > rect->bottom || rect->right > 65535 || rect->bottom > 65535)
        return D3DERR_INVALIDCALL;
    m_scissor = *rect;
    return D3D_OK;
}

HRESULT GLDevice::GetScissorRect(RECT* rect)
{
    Lock lock(m_shared->mutex);
    if (!rect)
        return D3DERR_INVALIDCALL;
    *rect = m_scissor;
    return D3D_OK;
}

// Stores the four coefficients as given. Their space depends on how vertices are processed:
// UploadUniforms treats them as world space planes, ApplyShaderClipPlanes as clip space planes for
// a vertex shader.
HRESULT GLDevice::SetClipPlane(uint32_t index, const float* plane)
{
    Lock lock(m_shared->mutex);
    if (!plane || index >= kMaxClipPlanes)
        return D3DERR_INVALIDCALL;
    std::copy(plane, plane + 4, m_clipPlanes[index].begin());
    ++m_uniformSerial;
    return D3D_OK;
}

HRESULT GLDevice::GetClipPlane(uint32_t index, float* plane)
{
    Lock lock(m_shared->mutex);
    if (!plane || index >= kMaxClipPlanes)
        return D3DERR_INVALIDCALL;
    std::copy(m_clipPlanes[index].begin(), m_clipPlanes[index].end(), plane);
    return D3D_OK;
}

HRESULT GLDevice::SetSoftwareVertexProcessing(bool software)
{
    Lock lock(m_shared->mutex);
    m_software = software;
    return D3D_OK;
}

HRESULT GLDevice::SetNPatchMode(float segments)
{
    Lock lock(m_shared->mutex);
    m_nPatch = segments;
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Vertex input

HRESULT GLDevice::CreateVertexDeclaration(const D3DVERTEXELEMENT9* elements,
                                          IDirect3DVertexDeclaration9** declaration)
{
    if (!elements || !declaration)
        return D3DERR_INVALIDCALL;
    *declaration = nullptr;
    std::vector<D3DVERTEXELEMENT9> list;
    // Reads elements up to the end marker, whose stream is 0xFF. The length of the array is not
    // passed in, so the counter bounds the search when the marker is missing.
    for (uint32_t i = 0;; ++i)
    {
        if (i > MAXD3DDECLLENGTH)
            return D3DERR_INVALIDCALL;
        const D3DVERTEXELEMENT9& e = elements[i];
        if (e.Stream == 0xFF)
            break;
        // The format itself is thrown away; the call only tests the type. Refusing unknown types,
        // streams and usages here means the draw can look up the format and the stream without
        // failing.
        AttributeFormat f;
        if (e.Stream >= kMaxStreams || !AttributeFormatOf(e.Type, f) ||
            e.Usage > D3DDECLUSAGE_SAMPLE)
            return D3DERR_INVALIDCALL;
        list.push_back(e);
    }
    *declaration = new GLVertexDeclaration(std::move(list));
    return D3D_OK;
}

// Selecting a declaration clears the vertex format code, and SetFVF with a nonzero code drops the
// declaration, so the one set last applies. Passing null removes the declaration but leaves the
// code as it is.
HRESULT GLDevice::SetVertexDeclaration(IDirect3DVertexDeclaration9* declaration)
{
    Lock lock(m_shared->mutex);
    GLVertexDeclaration* d = AsDeclaration(declaration);
    if (declaration && !d)
        return D3DERR_INVALIDCALL;
    Bind(m_declaration, d);
    if (d)
        m_fvf = 0;
    return D3D_OK;
}

HRESULT GLDevice::SetFVF(uint32_t fvf)
{
    Lock lock(m_shared->mutex);
    m_fvf = fvf;
    if (fvf)
        Bind(m_declaration, static_cast<GLVertexDeclaration*>(nullptr));
    return D3D_OK;
}

// The offset is stored unchecked, since what a draw reads depends on the layout and the vertex
// range too. ApplyVertexInput checks it against the size of the buffer. Null empties the stream.
HRESULT GLDevice::SetStreamSource(uint32_t stream, IDirect3DVertexBuffer9* buffer,
                                  uint32_t offsetInBytes, uint32_t stride)
{
    Lock lock(m_shared->mutex);
    GLVertexBuffer* b = AsVertexBuffer(buffer);
    if (stream >= kMaxStreams || (buffer && !b) || stride > 2048)
        return D3DERR_INVALIDCALL;
    Bind(m_streams[stream].buffer, b);
    m_streams[stream].offset = offsetInBytes;
    m_streams[stream].stride = stride;
    return D3D_OK;
}

HRESULT GLDevice::SetIndices(IDirect3DIndexBuffer9* buffer)
{
    Lock lock(m_shared->mutex);
    GLIndexBuffer* b = AsIndexBuffer(buffer);
    if (buffer && !b)
        return D3DERR_INVALIDCALL;
    Bind(m_indices, b);
    return D3D_OK;
}

// Gives the vertex layout as a list of elements, taken from the declaration or else worked out
// from the format code. False means that there is no usable layout, and Draw then refuses.
bool GLDevice::BuildLayout(std::vector<Element>& elements) const
{
    elements.clear();
    if (m_declaration)
    {
        for (const D3DVERTEXELEMENT9& e : m_declaration->Elements())
            elements.push_back({e.Stream, e.Offset, e.Type, e.Usage, e.UsageIndex});
        return !elements.empty();
    }
    const uint32_t fvf = m_fvf;
    const uint32_t position = fvf & D3DFVF_POSITION_MASK;
    uint32_t offset = 0;
    // Appends an element at the running offset in stream 0. The order of the calls below is the
    // fixed order of a format code: for XYZ, normal and one 2D coordinate set the offsets are 0,
    // 12 and 24, and a vertex has 32 bytes.
    const auto add = [&](uint32_t type, uint32_t usage, uint32_t index) {
        elements.push_back({0, offset, type, usage, index});
        offset += D3DDeclTypeSize(type);
    };
    if (position == D3DFVF_XYZRHW)
        add(D3DDECLTYPE_FLOAT4, D3DDECLUSAGE_POSITIONT, 0);
    else if (position == D3DFVF_XYZ || (position >= D3DFVF_XYZB1 && position <= D3DFVF_XYZB5))
    {
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_POSITION, 0);
        if (position != D3DFVF_XYZ)
        {
            // The blend codes rise in steps of 2 from D3DFVF_XYZB1 (6), with XYZRHW at 4, so XYZB3
            // (10) gives (10 - 4) / 2 = 3 values after the position.
            const uint32_t betas = (position - D3DFVF_XYZRHW) / 2;
            const bool indices = fvf & (D3DFVF_LASTBETA_UBYTE4 | D3DFVF_LASTBETA_D3DCOLOR);
            // One of the values may hold the packed matrix indices instead of a weight. XYZB4 with
            // LASTBETA_UBYTE4 thus has three weights as FLOAT3, followed by a UBYTE4.
            const uint32_t weights = indices ? betas - 1 : betas;
            if (weights > 0)
                add(D3DDECLTYPE_FLOAT1 + std::min(weights, 4u) - 1, D3DDECLUSAGE_BLENDWEIGHT, 0);
            if (indices)
                add((fvf & D3DFVF_LASTBETA_D3DCOLOR) ? D3DDECLTYPE_D3DCOLOR : D3DDECLTYPE_UBYTE4,
                    D3DDECLUSAGE_BLENDINDICES, 0);
        }
    }
    else
        return false;
    if (fvf & D3DFVF_NORMAL)
        add(D3DDECLTYPE_FLOAT3, D3DDECLUSAGE_NORMAL, 0);
    if (fvf & D3DFVF_PSIZE)
        add(D3DDECLTYPE_FLOAT1, D3DDECLUSAGE_PSIZE, 0);
    if (fvf & D3DFVF_DIFFUSE)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 0);
    if (fvf & D3DFVF_SPECULAR)
        add(D3DDECLTYPE_D3DCOLOR, D3DDECLUSAGE_COLOR, 1);
    const uint32_t sets = std::min((fvf & D3DFVF_TEXCOUNT_MASK) >> D3DFVF_TEXCOUNT_SHIFT, 8u);
    for (uint32_t i = 0; i < sets; ++i)
    {
        static const uint32_t kTypes[4] = {D3DDECLTYPE_FLOAT2, D3DDECLTYPE_FLOAT3,
                                           D3DDECLTYPE_FLOAT4, D3DDECLTYPE_FLOAT1};
        // Each coordinate set has two bits from bit 16 on, and the codes are not in order of size:
        // 0 means two floats, 1 three, 2 four and 3 one. The table puts that right.
        add(kTypes[(fvf >> (16 + i * 2)) & 3], D3DDECLUSAGE_TEXCOORD, i);
    }
    return true;
}

// ---------------------------------------------------------------------------------------------
// Programs

void GLDevice::BuildKey(const std::vector<Element>& elements, FixedFunctionKey& key,
                        PipelineSide side) const
{
    // Starts from zeroed bytes, padding included, so that the same states give the same key.
    // Fields that do not apply stay 0, which keeps states without effect from making programs of
    // their own.
    std::memset(&key, 0, sizeof key);
    const auto& rs = m_renderStates;
    uint32_t weightComponents = 0;
    for (const Element& e : elements)
    {
        AttributeFormat f{};
        AttributeFormatOf(e.type, f);
        if (e.usage == D3DDECLUSAGE_POSITIONT && e.index == 0)
            key.pretransformed = 1;
        else if (e.usage == D3DDECLUSAGE_NORMAL && e.index == 0)
            key.hasNormal = 1;
        else if (e.usage == D3DDECLUSAGE_COLOR && e.index == 0)
            key.hasColor0 = 1;
        else if (e.usage == D3DDECLUSAGE_COLOR && e.index == 1)
            key.hasColor1 = 1;
        else if (e.usage == D3DDECLUSAGE_TEXCOORD && e.index < kMaxStages)
            key.texCoordSize[e.index] = uint8_t(f.components);
        else if (e.usage == D3DDECLUSAGE_BLENDWEIGHT && e.index == 0)
            weightComponents = f.components;
        else if (e.usage == D3DDECLUSAGE_BLENDINDICES && e.index == 0)
        {
            key.indexedBlend = rs[D3DRS_INDEXEDVERTEXBLENDENABLE] ? 1 : 0;
            // A D3DCOLOR element is read with red and blue swapped, so matrix indices that arrive
            // that way come in another order than with UBYTE4. The generated code has to know
            // which one it gets.
            key.blendIndicesColor = e.type == D3DDECLTYPE_D3DCOLOR ? 1 : 0;
        }
    }
    // Vertices already in screen space skip transformation, so blending, lighting, clip planes and
    // vertex fog stay at 0 for them, whatever their states say.
    if (!key.pretransformed)
    {
        const uint32_t blend = rs[D3DRS_VERTEXBLEND];
        if (blend >= D3DVBF_1WEIGHTS && blend <= D3DVBF_3WEIGHTS)
            key.blendWeights = uint8_t(std::min(blend, weightComponents));
        if (key.blendWeights == 0 && !key.indexedBlend)
            key.indexedBlend = 0;
        key.lighting = rs[D3DRS_LIGHTING] ? 1 : 0;
        key.clipPlanes = uint8_t(rs[D3DRS_CLIPPLANEENABLE] & 0x3F);
        key.rangeFog = rs[D3DRS_RANGEFOGENABLE] ? 1 : 0;
        key.fogVertexMode = uint8_t(std::min(rs[D3DRS_FOGVERTEXMODE], 3u));
    }
    if (key.lighting)
    {
        key.localViewer = rs[D3DRS_LOCALVIEWER] ? 1 : 0;
        key.normalizeNormals = rs[D3DRS_NORMALIZENORMALS] ? 1 : 0;
        key.colorVertex = rs[D3DRS_COLORVERTEX] ? 1 : 0;
        key.diffuseSource = uint8_t(std::min(rs[D3DRS_DIFFUSEMATERIALSOURCE], 2u));
        key.ambientSource = uint8_t(std::min(rs[D3DRS_AMBIENTMATERIALSOURCE], 2u));
        key.specularSource = uint8_t(std::min(rs[D3DRS_SPECULARMATERIALSOURCE], 2u));
        key.emissiveSource = uint8_t(std::min(rs[D3DRS_EMISSIVEMATERIALSOURCE], 2u));
        // Numbers the enabled lights from 0 in map order, up to kMaxLights. UploadUniforms walks
        // the map with the same conditions, so light type n in the program and the uniforms at
        // position n belong to the same light. The two loops must be changed together.
        uint32_t n = 0;
        for (const auto& [index, slot] : m_lights)
            if (slot.enabled && n < kMaxLights)
                key.lightTypes[n++] = uint8_t(slot.light.Type);
    }
    key.specularEnable = rs[D3DRS_SPECULARENABLE] ? 1 : 0;
    key.fogEnable = rs[D3DRS_FOGENABLE] ? 1 : 0;
    if (key.fogEnable)
        key.fogTableMode = uint8_t(std::min(rs[D3DRS_FOGTABLEMODE], 3u));
    else
        key.fogVertexMode = key.rangeFog = 0;
    // With the alpha test off the field stays 0, which differs from each real function since those
    // start at 1. The reference value is a uniform and not part of the key.
    if (rs[D3DRS_ALPHATESTENABLE])
        key.alphaFunc = uint8_t(std::clamp(rs[D3DRS_ALPHAFUNC], 1u, 8u));
    key.flatShading = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT ? 1 : 0;

    for (uint32_t s = 0; s < kMaxStages; ++s)
    {
        const auto& t = m_stageStates[s];
        const uint32_t op = t[D3DTSS_COLOROP];
        // The first disabled stage ends the chain, as in Direct3D, even if later stages are set
        // up. With operations MODULATE, ADD, DISABLE the key has two stages.
        if (op == D3DTOP_DISABLE || op < D3DTOP_DISABLE || op > D3DTOP_LERP)
            break;
        StageKey& k = key.stages[s];
        k.colorOp = uint8_t(op);
        k.colorArg0 = uint8_t(t[D3DTSS_COLORARG0] & 0x3F);
        k.colorArg1 = uint8_t(t[D3DTSS_COLORARG1] & 0x3F);
        k.colorArg2 = uint8_t(t[D3DTSS_COLORARG2] & 0x3F);
        const uint32_t aop = t[D3DTSS_ALPHAOP];
        k.alphaOp = uint8_t(aop >= D3DTOP_DISABLE && aop <= D3DTOP_LERP ? aop : D3DTOP_DISABLE);
        k.alphaArg0 = uint8_t(t[D3DTSS_ALPHAARG0] & 0x3F);
        k.alphaArg1 = uint8_t(t[D3DTSS_ALPHAARG1] & 0x3F);
        k.alphaArg2 = uint8_t(t[D3DTSS_ALPHAARG2] & 0x3F);
        k.resultTemp = t[D3DTSS_RESULTARG] == D3DTA_TEMP ? 1 : 0;
        GLTextureStorage* storage = AsTextureStorage(m_textures[s]);
        // The texture fields are filled only when a texture is bound and the stage reads it.
        // ApplyTextures goes by textureKind, so a texture bound to a stage that does not read it
        // is neither prepared nor sent.
        if (storage && StageReadsTexture(t))
        {
            k.textureKind = uint8_t(storage->Kind());
            // The state holds the coordinate set in its low half and the way of generating
            // coordinates in its high half: 0x00020001 means set 1 and generation 2, the position
            // in camera space.
            k.coordSet = uint8_t(std::min(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF, kMaxStages - 1));
            k.coordGen = uint8_t(std::min((t[D3DTSS_TEXCOORDINDEX] >> 16) & 0xF, 4u));
            // The flags combine a count with a bit for projection: COUNT3 | PROJECTED is 3 + 256 =
            // 259, which gives a transformCount of 3 and projected set.
            k.transformCount = uint8_t(std::min(t[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF, 4u));
            k.projected = (t[D3DTSS_TEXTURETRANSFORMFLAGS] & D3DTTFF_PROJECTED) ? 1 : 0;
            if (key.pretransformed)
                k.coordGen = 0;
        }
        key.stageCount = uint8_t(s + 1);
    }
    if (side != kBothSides)
        KeepSide(key, side);
}

void GLDevice::KeepSide(FixedFunctionKey& key, PipelineSide side) const
{
    // Only what the generated half reads stays in the key, so that states the shader replaces
    // do not make programs of their own.
    FixedFunctionKey kept;
    std::memset(&kept, 0, sizeof kept);
    kept.side = uint8_t(side);
    // For a generated fragment half only fog, alpha test, specular and the stages count. Which
    // coordinate set feeds a stage is the business of the vertex shader, so it is cleared.
    if (side == kFragmentSide)
    {
        kept.specularEnable = key.specularEnable;
        kept.fogEnable = key.fogEnable;
        kept.fogTableMode = key.fogTableMode;
        kept.alphaFunc = key.alphaFunc;
        kept.stageCount = key.stageCount;
        for (uint32_t s = 0; s < key.stageCount; ++s)
        {
            kept.stages[s] = key.stages[s];
            kept.stages[s].coordSet = kept.stages[s].coordGen = 0;
        }
    }
    else
    {
        // Every stage's coordinates go out, whatever its colour operation: the pixel shader
        // reads the sets it declares.
        kept = key;
        kept.side = uint8_t(side);
        // The alpha test and flat shading are left to the pixel side, so a change in either keeps
        // the same vertex half.
        kept.alphaFunc = 0;
        kept.flatShading = 0;
        kept.stageCount = uint8_t(kMaxStages);
        // Reads the stage states again and not key.stages, since BuildKey stops at the first
        // disabled stage and a pixel shader may want coordinates beyond it. Screen space vertices
        // pass their coordinates through, so generation and transform stay 0.
        for (uint32_t s = 0; s < kMaxStages; ++s)
        {
            const auto& t = m_stageStates[s];
            StageKey& k = kept.stages[s];
            std::memset(&k, 0, sizeof k);
            k.coordSet = uint8_t(std::min(t[D3DTSS_TEXCOORDINDEX] & 0xFFFF, kMaxStages - 1));
            if (!key.pretransformed)
            {
                k.coordGen = uint8_t(std::min((t[D3DTSS_TEXCOORDINDEX] >> 16) & 0xF, 4u));
                k.transformCount = uint8_t(std::min(t[D3DTSS_TEXTURETRANSFORMFLAGS] & 0xFF, 4u));
            }
        }
    }
    key = kept;
}

// Looks up the uniforms once after linking. A uniform the generated code does not use gives -1,
// which the glUniform calls ignore, so UploadUniforms can send its values without asking which
// ones exist.
void GLDevice::ResolveProgram(Program& g, GLuint p)
{
    g.program = p;
    const auto loc = [p](const char* name) { return glGetUniformLocation(p, name); };
    g.worldView = loc("uWorldView");
    g.normalMatrix = loc("uNormalMatrix");
    g.projection = loc("uProjection");
    g.viewport = loc("uViewport");
    g.depthRange = loc("uDepthRange");
    g.clipPlane = loc("uClipPlane");
    g.textureMatrix = loc("uTextureMatrix");
    g.materialDiffuse = loc("uMaterialDiffuse");
    g.materialAmbient = loc("uMaterialAmbient");
    g.materialSpecular = loc("uMaterialSpecular");
    g.materialEmissive = loc("uMaterialEmissive");
    g.materialPower = loc("uMaterialPower");
    g.globalAmbient = loc("uGlobalAmbient");
    g.lightDiffuse = loc("uLightDiffuse");
    g.lightSpecular = loc("uLightSpecular");
    g.lightAmbient = loc("uLightAmbient");
    g.lightPosition = loc("uLightPosition");
    g.lightDirection = loc("uLightDirection");
    g.lightAttenuation = loc("uLightAttenuation");
    g.lightSpot = loc("uLightSpot");
    g.fog = loc("uFog");
    g.textureFactor = loc("uTextureFactor");
    g.stageConstant = loc("uStageConstant");
    g.bumpMatrix = loc("uBumpMatrix");
    g.bumpLuminance = loc("uBumpLuminance");
    g.fogColor = loc("uFogColor");
    g.fogUseW = loc("uFogUseW");
    g.alphaRef = loc("uAlphaRef");
    glUseProgram(p);
    // Ties sampler uTexture0 to unit 0, uTexture1 to unit 1 and so on. These are values of the
    // program and stay with it, so once is enough.
    for (uint32_t s = 0; s < kMaxStages; ++s)
    {
        const std::string name = "uTexture" + std::to_string(s);
        const GLint l = glGetUniformLocation(p, name.c_str());
        if (l >= 0)
            glUniform1i(l, GLint(s));
    }
    // glUseProgram above went past the cache. Passing 0 and then p makes the cache's record differ
    // first, so that it ends up in step with OpenGL whatever it held before.
    m_cache.UseProgram(0);
    m_cache.UseProgram(p);
}

// Returns the generated program for a key, building it at the first request. A failure is stored
// as well, with the name 0, so that faulty source is compiled and logged once and not at each
// draw. Callers must therefore check the program name, not just the pointer.
GLDevice::Program* GLDevice::FindProgram(const FixedFunctionKey& key)
{
    auto it = m_programs.find(key);
    if (it != m_programs.end())
    {
        ++m_shared->stats.programCacheHits;
        return it->second.get();
    }
    auto program = std::make_unique<Program>();
    const GLuint vs = CompileShader(GL_VERTEX_SHADER, FixedFunctionVertexSource(key));
    const GLuint fs = CompileShader(GL_FRAGMENT_SHADER, FixedFunctionFragmentSource(key));
    GLuint p = 0;
    if (vs && fs)
    {
        p = glCreateProgram();
        glAttachShader(p, vs);
        glAttachShader(p, fs);
        // Binding locations has an effect only on the next link, so it must come before
        // glLinkProgram. It gives generated programs the numbers LocationOf returns.
        for (uint32_t i = 0; i < kAttrCount; ++i)
            glBindAttribLocation(p, i, FixedFunctionAttributeName(i));
        glLinkProgram(p);
        GLint ok = 0;
        glGetProgramiv(p, GL_LINK_STATUS, &ok);
        if (!ok)
        {
            char log[2048] = {};
            glGetProgramInfoLog(p, sizeof log - 1, nullptr, log);
            OutputDebugString(std::string("OpenGL device: a generated program does not link: ") +
                              log + "\n");
            glDeleteProgram(p);
            p = 0;
        }
    }
    // The program keeps attached shaders alive, so they are only marked here and vanish together
    // with it. After a failed build this frees them at once.
    if (vs)
        glDeleteShader(vs);
    if (fs)
        glDeleteShader(fs);
    ++m_shared->stats.programsGenerated;
    program->program = p;
    if (p)
        ResolveProgram(*program, p);
    Program* result = program.get();
    m_programs.emplace(key, std::move(program));
    return result;
}

// Pairs one translated shader with a generated half. The side in the key names the generated half:
// kFragmentSide means that the vertex shader is set, kVertexSide that the pixel shader is, and the
// matching pointer must not be null. Results are stored whether or not they linked.
GLDevice::MixedProgram* GLDevice::FindMixedProgram(const FixedFunctionKey& key, uint32_t variant)
{
    GLShaderCode* vertex = key.side == kFragmentSide ? &m_vertexShader->Code() : nullptr;
    GLShaderCode* pixel = key.side == kVertexSide ? &m_pixelShader->Code() : nullptr;
    // The address of the code can serve as the key because m_shaderCodes holds on to translated
    // code, so an address is not given to other code while the device exists.
    const MixedKey mixedKey{key, vertex ? vertex : pixel, variant};
    auto it = m_mixedPrograms.find(mixedKey);
    if (it != m_mixedPrograms.end())
    {
        ++m_shared->stats.programCacheHits;
        return it->second.get();
    }
    auto mixed = std::make_unique<MixedProgram>();
    const GLuint generated =
        vertex ? CompileShader(GL_FRAGMENT_SHADER, FixedFunctionFragmentSource(key))
               : CompileShader(GL_VERTEX_SHADER, FixedFunctionVertexSource(key));
    mixed->linked = std::make_unique<GLLinkedShaders>(vertex, pixel, generated, variant);
    if (generated)
        glDeleteShader(generated);
    ++m_shared->stats.programsGenerated;
    if (mixed->linked->Program())
        ResolveProgram(mixed->fixed, mixed->linked->Program());
    MixedProgram* result = mixed.get();
    m_mixedPrograms.emplace(mixedKey, std::move(mixed));
    return result;
}

// Sends the recorded states to a generated program, which must already be current, since the
// glUniform calls act on the current program. Nothing is sent if this program was also the last
// one and no state has changed. The caller sets m_lastProgram afterwards.
void GLDevice::UploadUniforms(Program& g, const FixedFunctionKey& key)
{
    if (g.serial == m_uniformSerial && m_lastProgram == &g)
        return;
    g.serial = m_uniformSerial;
    const auto& rs = m_renderStates;
    const D3DMATRIX viewInverse = Inverse(m_view);
    float worldView[kMaxBlendMatrices][16];
    float normals[kMaxBlendMatrices][9];
    for (uint32_t i = 0; i < kMaxBlendMatrices; ++i)
    {
        // World and view are joined here, one matrix per blend weight, since lighting and fog work
        // in view space. The normal matrix is made from the same product.
        const D3DMATRIX wv = Multiply(m_world[i], m_view);
        std::memcpy(worldView[i], wv.m, sizeof worldView[i]);
        NormalMatrix(wv, normals[i]);
    }
    // The rows of a Direct3D matrix lie where OpenGL expects columns. Sending them without a
    // transpose lets the shader multiply matrix by vector and get what Direct3D gets from vector
    // by matrix.
    glUniformMatrix4fv(g.worldView, GLsizei(kMaxBlendMatrices), GL_FALSE, &worldView[0][0]);
    glUniformMatrix3fv(g.normalMatrix, GLsizei(kMaxBlendMatrices), GL_FALSE, &normals[0][0]);
    glUniformMatrix4fv(g.projection, 1, GL_FALSE, &m_projection.m[0][0]);
    glUniform4f(g.viewport, float(m_viewport.X), float(m_viewport.Y), float(m_viewport.Width),
                float(m_viewport.Height));
    glUniform2f(g.depthRange, m_viewport.MinZ, m_viewport.MaxZ);
    float planes[kMaxClipPlanes][4];
    // Moves the world space planes into view space by multiplying with the inverse view matrix. If
    // the view adds 5 to z, the plane (0, 0, 1, 0) becomes (0, 0, 1, -5): a point at world z = 0
    // has view z = 5 and still lies exactly on it.
    for (uint32_t i = 0; i < kMaxClipPlanes; ++i)
        for (int r = 0; r < 4; ++r)
        {
            float sum = 0;
            for (int c = 0; c < 4; ++c)
                sum += viewInverse.m[r][c] * m_clipPlanes[i][c];
            planes[i][r] = sum;
        }
    glUniform4fv(g.clipPlane, GLsizei(kMaxClipPlanes), &planes[0][0]);
    glUniformMatrix4fv(g.textureMatrix, GLsizei(kMaxStages), GL_FALSE,
                       &m_textureMatrices[0].m[0][0]);
    glUniform4fv(g.materialDiffuse, 1, &m_material.Diffuse.r);
    glUniform4fv(g.materialAmbient, 1, &m_material.Ambient.r);
    glUniform4fv(g.materialSpecular, 1, &m_material.Specular.r);
    glUniform4fv(g.materialEmissive, 1, &m_material.Emissive.r);
    glUniform1f(g.materialPower, m_material.Power);
    float colour[4];
    ColourFloats(rs[D3DRS_AMBIENT], colour);
    glUniform4fv(g.globalAmbient, 1, colour);
    if (key.lighting)
    {
        float diffuse[kMaxLights][4] = {}, specular[kMaxLights][4] = {}, ambient[kMaxLights][4] = {};
        float position[kMaxLights][3] = {}, direction[kMaxLights][3] = {};
        float attenuation[kMaxLights][4] = {}, spot[kMaxLights][3] = {};
        uint32_t n = 0;
        for (const auto& [index, slot] : m_lights)
        {
            // Must skip the same lights as BuildKey, so that n matches the position of the light's
            // type in the key.
            if (!slot.enabled || n >= kMaxLights)
                continue;
            const D3DLIGHT9& l = slot.light;
            std::memcpy(diffuse[n], &l.Diffuse, 16);
            std::memcpy(specular[n], &l.Specular, 16);
            std::memcpy(ambient[n], &l.Ambient, 16);
            const float p[3] = {l.Position.x, l.Position.y, l.Position.z};
            const float d[3] = {l.Direction.x, l.Direction.y, l.Direction.z};
            for (int c = 0; c < 3; ++c)
            {
                // Positions take the translation row of the view matrix and directions do not.
                // With the row vectors of Direct3D the translation lies in row 3.
                position[n][c] = p[0] * m_view.m[0][c] + p[1] * m_view.m[1][c] +
                                 p[2] * m_view.m[2][c] + m_view.m[3][c];
                direction[n][c] =
                    d[0] * m_view.m[0][c] + d[1] * m_view.m[1][c] + d[2] * m_view.m[2][c];
            }
            attenuation[n][0] = l.Attenuation0;
            attenuation[n][1] = l.Attenuation1;
            attenuation[n][2] = l.Attenuation2;
            attenuation[n][3] = l.Range;
            // Theta and Phi are full cone angles, and the shader compares cosines with the axis,
            // so they are halved first: a Phi of 90 degrees gives cos(45 degrees) = 0.707.
            spot[n][0] = std::cos(l.Theta * 0.5f);
            spot[n][1] = std::cos(l.Phi * 0.5f);
            spot[n][2] = l.Falloff;
            ++n;
        }
        glUniform4fv(g.lightDiffuse, GLsizei(kMaxLights), &diffuse[0][0]);
        glUniform4fv(g.lightSpecular, GLsizei(kMaxLights), &specular[0][0]);
        glUniform4fv(g.lightAmbient, GLsizei(kMaxLights), &ambient[0][0]);
        glUniform3fv(g.lightPosition, GLsizei(kMaxLights), &position[0][0]);
        glUniform3fv(g.lightDirection, GLsizei(kMaxLights), &direction[0][0]);
        glUniform4fv(g.lightAttenuation, GLsizei(kMaxLights), &attenuation[0][0]);
        glUniform3fv(g.lightSpot, GLsizei(kMaxLights), &spot[0][0]);
    }
    glUniform4f(g.fog, AsFloat(rs[D3DRS_FOGSTART]), AsFloat(rs[D3DRS_FOGEND]),
                AsFloat(rs[D3DRS_FOGDENSITY]), 0.0f);
    ColourFloats(rs[D3DRS_FOGCOLOR], colour);
    glUniform4fv(g.fogColor, 1, colour);
    // A perspective projection copies z into w, so its element [2][3] is nonzero and [3][3] is 0;
    // an orthographic one has them the other way round. Only with the first does w carry the
    // distance that fog needs.
    const bool perspective = m_projection.m[2][3] != 0.0f && m_projection.m[3][3] == 0.0f;
    glUniform1f(g.fogUseW, perspective ? 1.0f : 0.0f);
    ColourFloats(rs[D3DRS_TEXTUREFACTOR], colour);
    glUniform4fv(g.textureFactor, 1, colour);
    float constants[kMaxStages][4], bump[kMaxStages][4], luminance[kMaxStages][2];
    for (uint32_t s = 0; s < kMaxStages; ++s)
    {
        const auto& t = m_stageStates[s];
        ColourFloats(t[D3DTSS_CONSTANT], constants[s]);
        bump[s][0] = AsFloat(t[D3DTSS_BUMPENVMAT00]);
        bump[s][1] = AsFloat(t[D3DTSS_BUMPENVMAT01]);
        bump[s][2] = AsFloat(t[D3DTSS_BUMPENVMAT10]);
        bump[s][3] = AsFloat(t[D3DTSS_BUMPENVMAT11]);
        luminance[s][0] = AsFloat(t[D3DTSS_BUMPENVLSCALE]);
        luminance[s][1] = AsFloat(t[D3DTSS_BUMPENVLOFFSET]);
    }
    glUniform4fv(g.stageConstant, GLsizei(kMaxStages), &constants[0][0]);
    glUniform4fv(g.bumpMatrix, GLsizei(kMaxStages), &bump[0][0]);
    glUniform2fv(g.bumpLuminance, GLsizei(kMaxStages), &luminance[0][0]);
    // The reference stays on the scale of 0 to 255, and only its low byte counts.
    glUniform1f(g.alphaRef, float(rs[D3DRS_ALPHAREF] & 0xFF));
}

// ---------------------------------------------------------------------------------------------
// Drawing

void GLDevice::ApplyRenderStates()
{
    // Sends the recorded render states through the cache. For each slot the packed value must
    // cover everything its lambda uses: if an argument were left out of it, a change in that
    // argument alone would go unnoticed.
    const auto& rs = m_renderStates;
    GLStateCache& c = m_cache;
    const D3DVIEWPORT9 vp = m_viewport;
    c.Set(kViewport,
          uint64_t(uint16_t(vp.X)) | (uint64_t(uint16_t(vp.Y)) << 16) |
              (uint64_t(uint16_t(vp.Width)) << 32) | (uint64_t(uint16_t(vp.Height)) << 48),
          [&] { glViewport(GLint(vp.X), GLint(vp.Y), GLsizei(vp.Width), GLsizei(vp.Height)); });
    // The exact bits of both floats form the value, so even the smallest change in the depth range
    // is sent.
    c.Set(kDepthRange,
          uint64_t(std::bit_cast<uint32_t>(vp.MinZ)) |
              (uint64_t(std::bit_cast<uint32_t>(vp.MaxZ)) << 32),
          [&] { glDepthRange(vp.MinZ, vp.MaxZ); });

    // Asking for the depth test without a depth surface would have no buffer to test against, so
    // the surface counts too. The stencil test below follows the same rule.
    const bool depth = rs[D3DRS_ZENABLE] != D3DZB_FALSE && m_depth;
    c.Enable(GL_DEPTH_TEST, depth, kEnableDepth);
    c.Set(kDepthMask, rs[D3DRS_ZWRITEENABLE] ? 1 : 0,
          [&] { glDepthMask(rs[D3DRS_ZWRITEENABLE] ? GL_TRUE : GL_FALSE); });
    c.Set(kDepthFunc, rs[D3DRS_ZFUNC], [&] { glDepthFunc(CompareFunc(rs[D3DRS_ZFUNC])); });

    // Clockwise faces (Direct3D's front) are OpenGL's counter-clockwise ones here, because
    // rows are kept from the top.
    const uint32_t cull = rs[D3DRS_CULLMODE];
    c.Enable(GL_CULL_FACE, cull == D3DCULL_CW || cull == D3DCULL_CCW, kEnableCull);
    // Direct3D names the faces to remove: CCW removes the counter-clockwise ones, which are
    // OpenGL's back faces here. With culling off GL_BACK is set too, but has no effect.
    c.Set(kCullFace, cull, [&] { glCullFace(cull == D3DCULL_CW ? GL_FRONT : GL_BACK); });

    c.Enable(GL_BLEND, rs[D3DRS_ALPHABLENDENABLE] != 0, kEnableBlend);
    if (rs[D3DRS_ALPHABLENDENABLE])
    {
        GLenum s, d, sa, da;
        BlendPair(rs[D3DRS_SRCBLEND], rs[D3DRS_DESTBLEND], s, d);
        const bool separate = rs[D3DRS_SEPARATEALPHABLENDENABLE] != 0;
        if (separate)
            BlendPair(rs[D3DRS_SRCBLENDALPHA], rs[D3DRS_DESTBLENDALPHA], sa, da);
        else
        {
            // Without separate alpha blending the colour factors hold for alpha as well, so the
            // alpha states are not read at all.
            sa = s;
            da = d;
        }
        // OpenGL's blend enums fit in 16 bits, so the four factors share one 64-bit value without
        // overlapping.
        c.Set(kBlendFunc,
              uint64_t(s) | (uint64_t(d & 0xFFFF) << 16) | (uint64_t(sa & 0xFFFF) << 32) |
                  (uint64_t(da & 0xFFFF) << 48),
              [&] { glBlendFuncSeparate(s, d, sa, da); });
        const GLenum e = BlendEquation(rs[D3DRS_BLENDOP]);
        const GLenum ea = separate ? BlendEquation(rs[D3DRS_BLENDOPALPHA]) : e;
        c.Set(kBlendEquation, uint64_t(e) | (uint64_t(ea) << 32),
              [&] { glBlendEquationSeparate(e, ea); });
        c.Set(kBlendColour, rs[D3DRS_BLENDFACTOR], [&] {
            float f[4];
            ColourFloats(rs[D3DRS_BLENDFACTOR], f);
            glBlendColor(f[0], f[1], f[2], f[3]);
        });
    }
    const uint32_t mask = rs[D3DRS_COLORWRITEENABLE] & 0xF;
    c.Set(kColourMask, mask, [&] {
        // The bits stand for red, green, blue and alpha from the lowest up, so 0x7 writes colour
        // and leaves alpha alone.
        glColorMask((mask & 1) != 0, (mask & 2) != 0, (mask & 4) != 0, (mask & 8) != 0);
    });

    const bool stencil = rs[D3DRS_STENCILENABLE] && m_depth;
    c.Enable(GL_STENCIL_TEST, stencil, kEnableStencil);
    if (stencil)
    {
        // Reference and masks are cut to 8 bits, the width of the stencil buffer, so that higher
        // bits in the states cannot spill into the packed value.
        const uint32_t ref = rs[D3DRS_STENCILREF] & 0xFF, readMask = rs[D3DRS_STENCILMASK] & 0xFF;
        const bool twoSided = rs[D3DRS_TWOSIDEDSTENCILMODE] != 0;
        // In one-sided mode the back faces get the front settings, since OpenGL keeps two sets at
        // all times and would otherwise use old ones for the back.
        const uint32_t backFunc = twoSided ? rs[D3DRS_CCW_STENCILFUNC] : rs[D3DRS_STENCILFUNC];
        c.Set(kStencilFront, uint64_t(rs[D3DRS_STENCILFUNC]) | (uint64_t(ref) << 32) | (uint64_t(readMask) << 40),
              [&] { glStencilFuncSeparate(GL_FRONT, CompareFunc(rs[D3DRS_STENCILFUNC]), GLint(ref), readMask); });
        c.Set(kStencilBack, uint64_t(backFunc) | (uint64_t(ref) << 32) | (uint64_t(readMask) << 40),
              [&] { glStencilFuncSeparate(GL_BACK, CompareFunc(backFunc), GLint(ref), readMask); });
        const uint32_t f = rs[D3DRS_STENCILFAIL], z = rs[D3DRS_STENCILZFAIL], p = rs[D3DRS_STENCILPASS];
        c.Set(kStencilOpFront, uint64_t(f) | (uint64_t(z) << 16) | (uint64_t(p) << 32), [&] {
            glStencilOpSeparate(GL_FRONT, StencilOp(f), StencilOp(z), StencilOp(p));
        });
        const uint32_t bf = twoSided ? rs[D3DRS_CCW_STENCILFAIL] : f;
        const uint32_t bz = twoSided ? rs[D3DRS_CCW_STENCILZFAIL] : z;
        const uint32_t bp = twoSided ? rs[D3DRS_CCW_STENCILPASS] : p;
        c.Set(kStencilOpBack, uint64_t(bf) | (uint64_t(bz) << 16) | (uint64_t(bp) << 32), [&] {
            glStencilOpSeparate(GL_BACK, StencilOp(bf), StencilOp(bz), StencilOp(bp));
        });
        c.Set(kStencilWriteMask, rs[D3DRS_STENCILWRITEMASK] & 0xFF,
              [&] { glStencilMask(rs[D3DRS_STENCILWRITEMASK] & 0xFF); });
    }

    const bool scissor = rs[D3DRS_SCISSORTESTENABLE] != 0;
    c.Enable(GL_SCISSOR_TEST, scissor, kEnableScissor);
    if (scissor)
    {
        const RECT r = m_scissor;
        // Same packing as in Clear, which uses this slot for its own rectangles. When a clear has
        // changed the rectangle, the values differ and the application's one is sent again.
        c.Set(kScissor,
              uint64_t(uint16_t(r.left)) | (uint64_t(uint16_t(r.top)) << 16) |
                  (uint64_t(uint16_t(r.right - r.left)) << 32) |
                  (uint64_t(uint16_t(r.bottom - r.top)) << 48),
              [&] { glScissor(r.left, r.top, r.right - r.left, r.bottom - r.top); });
    }

    const uint32_t fill = rs[D3DRS_FILLMODE];
    c.Set(kPolygonMode, fill, [&] {
        glPolygonMode(GL_FRONT_AND_BACK, fill == D3DFILL_POINT       ? GL_POINT
                                         : fill == D3DFILL_WIREFRAME ? GL_LINE
                                                                     : GL_FILL);
    });
    // Generated programs qualify their colours themselves; the built-in colours that shader
    // programs write follow the shade model (the first vertex's, as set up at creation).
    const bool flat = rs[D3DRS_SHADEMODE] == D3DSHADE_FLAT;
    c.Set(kShadeModel, flat ? 1 : 0, [&] { glShadeModel(flat ? GL_FLAT : GL_SMOOTH); });
    const float bias = AsFloat(rs[D3DRS_DEPTHBIAS]);
    const float slope = AsFloat(rs[D3DRS_SLOPESCALEDEPTHBIAS]);
    // A biased draw needs either term. With both at 0 the offset is switched off and the old
    // amounts stay in place unused.
    const bool offset = bias != 0.0f || slope != 0.0f;
    c.Enable(GL_POLYGON_OFFSET_FILL, offset, kEnableOffset);
    if (offset)
        c.Set(kPolygonOffset,
              uint64_t(rs[D3DRS_DEPTHBIAS]) | (uint64_t(rs[D3DRS_SLOPESCALEDEPTHBIAS]) << 32),
              [&] { glPolygonOffset(slope, bias * 16777215.0f); });
    for (uint32_t i = 0; i < kMaxClipPlanes; ++i)
        c.Enable(GL_CLIP_DISTANCE0 + i, (rs[D3DRS_CLIPPLANEENABLE] >> i) & 1, kEnableClip0 + i);
}

void GLDevice::ApplySampler(uint32_t stage)
{
    // Sampler objects keep their parameters, so nothing is sent until SetSamplerState or
    // ResetStates has marked this one. When one state has changed the whole block goes out.
    if (!m_samplerDirty[stage])
        return;
    m_samplerDirty[stage] = false;
    const auto& s = m_samplerStates[stage];
    const GLuint sampler = m_samplers[stage];
    const auto address = [this](uint32_t mode) -> GLint {
        switch (mode)
        {
        case D3DTADDRESS_MIRROR:
            return GL_MIRRORED_REPEAT;
        case D3DTADDRESS_CLAMP:
            return GL_CLAMP_TO_EDGE;
        case D3DTADDRESS_BORDER:
            return GL_CLAMP_TO_BORDER;
        case D3DTADDRESS_MIRRORONCE:
            return m_mirrorClampToEdge ? GL_MIRROR_CLAMP_TO_EDGE : GL_MIRRORED_REPEAT;
        default:
            return GL_REPEAT;
        }
    };
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_S, address(s[D3DSAMP_ADDRESSU]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_T, address(s[D3DSAMP_ADDRESSV]));
    glSamplerParameteri(sampler, GL_TEXTURE_WRAP_R, address(s[D3DSAMP_ADDRESSW]));
    float border[4];
    ColourFloats(s[D3DSAMP_BORDERCOLOR], border);
    glSamplerParameterfv(sampler, GL_TEXTURE_BORDER_COLOR, border);
    // The comparison takes in the anisotropic filter and those above it, which have no counterpart
    // of their own here and count as linear.
    const bool magLinear = s[D3DSAMP_MAGFILTER] >= D3DTEXF_LINEAR;
    const bool minLinear = s[D3DSAMP_MINFILTER] >= D3DTEXF_LINEAR;
    glSamplerParameteri(sampler, GL_TEXTURE_MAG_FILTER, magLinear ? GL_LINEAR : GL_NEAREST);
    GLint min;
    // OpenGL folds the filter between mip levels into the minification filter. NONE picks a mode
    // without mipmaps, so only the base level is read; values other than POINT and NONE blend
    // between two levels.
    switch (s[D3DSAMP_MIPFILTER])
    {
    case D3DTEXF_POINT:
        min = minLinear ? GL_LINEAR_MIPMAP_NEAREST : GL_NEAREST_MIPMAP_NEAREST;
        break;
    case D3DTEXF_NONE:
        min = minLinear ? GL_LINEAR : GL_NEAREST;
        break;
    default:
        min = minLinear ? GL_LINEAR_MIPMAP_LINEAR : GL_NEAREST_MIPMAP_LINEAR;
        break;
    }
    glSamplerParameteri(sampler, GL_TEXTURE_MIN_FILTER, min);
    glSamplerParameterf(sampler, GL_TEXTURE_LOD_BIAS, AsFloat(s[D3DSAMP_MIPMAPLODBIAS]));
    // Despite its name MAXMIPLEVEL is the most detailed level allowed, which is OpenGL's minimum
    // LOD: a value of 2 keeps levels 0 and 1 from being used.
    glSamplerParameterf(sampler, GL_TEXTURE_MIN_LOD, float(std::min(s[D3DSAMP_MAXMIPLEVEL], 15u)));
    const bool anisotropic =
        s[D3DSAMP_MINFILTER] == D3DTEXF_ANISOTROPIC || s[D3DSAMP_MAGFILTER] == D3DTEXF_ANISOTROPIC;
    // An anisotropy of 1 turns the effect off, and it has to be sent, since the sampler may hold a
    // higher value from before.
    glSamplerParameterf(sampler, GL_TEXTURE_MAX_ANISOTROPY_EXT,
                        anisotropic ? float(std::clamp(s[D3DSAMP_MAXANISOTROPY], 1u, 16u)) : 1.0f);
    ++m_shared->stats.stateCallsMade;
}

void GLDevice::ApplyTextures(const FixedFunctionKey& key)
{
    for (uint32_t s = 0; s < key.stageCount; ++s)
    {
        // BuildKey sets a kind only for a stage with a texture, and no texture can change in
        // between because the lock is held. So storage is not null past this test.
        if (key.stages[s].textureKind == kTextureNone)
            continue;
        GLTextureStorage* storage = AsTextureStorage(m_textures[s]);
        // The unit is selected before Prepare, so that the texture lands on the unit of its stage.
        // NoteTexture then records that binding, and the sampler object is bound to the same unit.
        m_cache.ActiveUnit(s);
        const GLuint name = storage->Prepare();
        m_cache.NoteTexture(s, storage->BindTarget(), name);
        ApplySampler(s);
        m_cache.BindSampler(s, m_samplers[s]);
    }
}

// Points the vertex attributes at the stream buffers and checks that the draw stays inside them.
// With an attribute list, locations are positions in that list; without one they come from
// LocationOf. Elements the program does not read are skipped, and false means the draw must not go
// ahead.
bool GLDevice::ApplyVertexInput(const std::vector<Element>& elements, int64_t firstVertex,
                                int64_t lastVertex,
                                const std::vector<shadercode::ShaderAttribute>* attributes)
{
    uint32_t enabled = 0;
    for (const Element& e : elements)
    {
        uint32_t location = 0;
        AttributeFormat f{};
        if (attributes)
        {
            // A vertex program reads the elements it declares, by usage and index.
            const auto it = std::find_if(attributes->begin(), attributes->end(),
                                         [&e](const shadercode::ShaderAttribute& a)
                                         { return a.usage == e.usage && a.index == e.index; });
            if (it == attributes->end() || !AttributeFormatOf(e.type, f))
                continue;
            location = uint32_t(it - attributes->begin());
        }
        else if (!LocationOf(e.usage, e.index, location) || !AttributeFormatOf(e.type, f))
            continue;
        const Stream& stream = m_streams[e.stream];
        // Only elements that are really read need a buffer; an unused element may refer to an
        // empty stream, since it was skipped above.
        if (!stream.buffer)
            return false;
        // Every vertex the draw can read must lie inside the buffer.
        const int64_t size = D3DDeclTypeSize(e.type);
        const int64_t begin = int64_t(stream.offset) + e.offset + firstVertex * stream.stride;
        // The end of the last vertex's element. With an element offset of 12, a stride of 32, a
        // last vertex of 99 and 12 bytes of data, it is 12 + 3168 + 12 = 3192, which fits a buffer
        // of 3200 bytes.
        const int64_t end = int64_t(stream.offset) + e.offset + lastVertex * stream.stride + size;
        // A negative base vertex can push the first vertex below 0, which is caught here before
        // the graphics driver would read in front of the buffer.
        if (firstVertex < 0 || begin < 0 || end > int64_t(stream.buffer->Size()))
            return false;
        const GLuint name = stream.buffer->Prepare();
        m_cache.BindArrayBuffer(name);
        // The pointer is a byte offset into the buffer bound just before, so the bind must come
        // first. The first vertex is not added in, because the draw call itself takes it.
        glVertexAttribPointer(location, f.size, f.type, f.normalized, GLsizei(stream.stride),
                              reinterpret_cast<const void*>(uintptr_t(stream.offset + e.offset)));
        enabled |= 1u << location;
    }
    // XOR leaves only the attributes whose state differs from the last draw: with 0b0111 on before
    // and 0b0101 wanted, just attribute 1 is switched off.
    const uint32_t changed = enabled ^ m_enabledAttributes;
    for (uint32_t i = 0; i < kMaxShaderAttributes; ++i)
        if (changed & (1u << i))
        {
            if (enabled & (1u << i))
                glEnableVertexAttribArray(i);
            else
                glDisableVertexAttribArray(i);
        }
    m_enabledAttributes = enabled;
    // A generated vertex stage cannot do without a position. A shader program decides for itself
    // what it reads, so nothing is demanded there.
    return attributes || (enabled & (1u << kAttrPosition)) != 0;
}

// The common path of both draw methods, which take the lock before calling it. Checks come first,
// then layout, framebuffer, program, uniforms, states, textures and vertex input, and the draw
// call last. A failure on the way returns without drawing, and what was sent until then stays in
// the cache.
HRESULT GLDevice::Draw(D3DPRIMITIVETYPE type, uint32_t primitiveCount, bool indexed,
                       int32_t baseVertex, uint32_t first)
{
    if (!m_inScene || !m_shared->OnOwnerThread() || primitiveCount == 0 ||
        type < D3DPT_POINTLIST || type > D3DPT_TRIANGLEFAN)
        return D3DERR_INVALIDCALL;
    // The number of vertices or indices for the primitives: ten triangles need 30 as a list and 12
    // as a strip. The 64-bit result is kept below 2^26 or equal to it, so it fits the signed count
    // OpenGL takes.
    const uint64_t count = D3DPrimitiveVertexCount(type, primitiveCount);
    if (count == 0 || count > (64u << 20))
        return D3DERR_INVALIDCALL;
    std::vector<Element> elements;
    if (!BuildLayout(elements))
        return D3DERR_INVALIDCALL;
    // The call still checks its type, count and layout before the shortcut, but skips the reading
    // of indices, which would be wasted here.
    if (LeavesOutBackBuffer())
    {
        MarkTargetsDrawn();
        return D3D_OK;
    }

    // The vertices the draw reads.
    int64_t firstVertex = 0, lastVertex = 0;
    uint32_t indexSize = 0;
    if (indexed)
    {
        if (!m_indices)
            return D3DERR_INVALIDCALL;
        indexSize = m_indices->Format() == D3DFMT_INDEX32 ? 4 : 2;
        // Compares bytes, in 64 bits, so a large start index cannot wrap. It has to come before
        // the loop, which reads the CPU copy of the buffer directly.
        if ((uint64_t(first) + count) * indexSize > m_indices->Size())
            return D3DERR_INVALIDCALL;
        const uint8_t* data = m_indices->Data() + uint64_t(first) * indexSize;
        // Finds the lowest and highest index used. The start values are the extremes the wrong way
        // round, so the first index replaces both. The range the application states is not relied
        // on. Indices 4, 7, 5 with a base vertex of 10 give vertices 14 to 17.
        uint32_t low = 0xFFFFFFFFu, high = 0;
        for (uint64_t i = 0; i < count; ++i)
        {
            uint32_t v;
            if (indexSize == 4)
                std::memcpy(&v, data + i * 4, 4);
            else
            {
                uint16_t v16;
                std::memcpy(&v16, data + i * 2, 2);
                v = v16;
            }
            low = std::min(low, v);
            high = std::max(high, v);
        }
        firstVertex = int64_t(low) + baseVertex;
        lastVertex = int64_t(high) + baseVertex;
    }
    else
    {
        firstVertex = first;
        lastVertex = int64_t(first) + int64_t(count) - 1;
    }

    if (!PrepareFramebuffer())
        return D3DERR_INVALIDCALL;
    // With both shaders set nothing is generated. The variant says which fixed-function jobs, such
    // as fog, alpha test or clip planes, still have to be added to the translated shaders.
    if (m_vertexShader && m_pixelShader)
    {
        const uint32_t variant = ShaderVariant();
        GLLinkedShaders* linked = FindLinkedShaders(variant);
        if (!linked || !linked->Program())
            return D3DERR_INVALIDCALL;
        // Must come before the uploads, which write to the program in use.
        m_cache.UseProgram(linked->Program());
        UploadShaderConstants(*linked);
        if (variant & (kVariantFog | kVariantAlphaTest))
            UploadPixelStates(*linked);
        // No generated program is in use now. Forgetting the last one makes the next generated
        // program send its uniforms, even if no state has changed by then.
        m_lastProgram = nullptr;
        ApplyRenderStates();
        if (variant & kVariantClip)
            ApplyShaderClipPlanes();
        ApplyShaderTextures(m_pixelShader->Code());
        if (!ApplyVertexInput(elements, firstVertex, lastVertex, linked->Attributes()))
            return D3DERR_INVALIDCALL;
    }
    else if (m_vertexShader || m_pixelShader)
    {
        // One shader: the other side is generated from the fixed-function states.
        FixedFunctionKey key;
        BuildKey(elements, key, m_vertexShader ? kFragmentSide : kVertexSide);
        const uint32_t variant = ShaderVariant();
        MixedProgram* mixed = FindMixedProgram(key, variant);
        if (!mixed || !mixed->linked->Program())
            return D3DERR_INVALIDCALL;
        m_cache.UseProgram(mixed->linked->Program());
        UploadShaderConstants(*mixed->linked);
        // Both uploads are needed: the registers feed the translated shader, the uniforms feed the
        // generated half. They live in the same program.
        UploadUniforms(mixed->fixed, key);
        m_lastProgram = &mixed->fixed;
        ApplyRenderStates();
        if (variant & (kVariantFog | kVariantAlphaTest))
            UploadPixelStates(*mixed->linked);
        if (variant & kVariantClip)
            ApplyShaderClipPlanes();
        // Textures follow the pixel side. A pixel shader declares the samplers it reads, while a
        // generated fragment half uses the stages in its key.
        if (m_pixelShader)
            ApplyShaderTextures(m_pixelShader->Code());
        else
            ApplyTextures(key);
        if (!ApplyVertexInput(elements, firstVertex, lastVertex, mixed->linked->Attributes()))
            return D3DERR_INVALIDCALL;
    }
    else
    {
        FixedFunctionKey key;
        BuildKey(elements, key);
        Program* program = FindProgram(key);
        if (!program || !program->program)
            return D3DERR_INVALIDCALL;
        m_cache.UseProgram(program->program);
        UploadUniforms(*program, key);
        m_lastProgram = program;
        // Makes the next shader program upload its registers again, for the same reason as
        // m_lastProgram is cleared in the shader path.
        m_lastLinked = nullptr;
        ApplyRenderStates();
        ApplyTextures(key);
        if (!ApplyVertexInput(elements, firstVertex, lastVertex))
            return D3DERR_INVALIDCALL;
    }

    const GLenum mode = PrimitiveMode(type);
    if (indexed)
    {
        // The index buffer binding belongs to the bound vertex array. It is set for each indexed
        // draw and does not pass through the cache.
        glBindBuffer(GL_ELEMENT_ARRAY_BUFFER, m_indices->Prepare());
        // Here "first" counts indices, so it becomes a byte offset: a start index of 30 with
        // 16-bit indices is byte 60. The base vertex is added by OpenGL after an index is read,
        // which allows negative values.
        glDrawElementsBaseVertex(mode, GLsizei(count),
                                 indexSize == 4 ? GL_UNSIGNED_INT : GL_UNSIGNED_SHORT,
                                 reinterpret_cast<const void*>(uintptr_t(first) * indexSize),
                                 baseVertex);
    }
    else
        glDrawArrays(mode, GLint(first), GLsizei(count));
    MarkTargetsDrawn();
    ++m_shared->stats.draws;
    return D3D_OK;
}

HRESULT GLDevice::DrawPrimitive(D3DPRIMITIVETYPE type, uint32_t startVertex,
                                uint32_t primitiveCount)
{
    Lock lock(m_shared->mutex);
    return Draw(type, primitiveCount, false, 0, startVertex);
}

// The two unnamed parameters are the vertex range promised by the application. Draw finds the real
// range from the indices, so they are not used.
HRESULT GLDevice::DrawIndexedPrimitive(D3DPRIMITIVETYPE type, int32_t baseVertexIndex,
                                       uint32_t, uint32_t, uint32_t startIndex,
                                       uint32_t primitiveCount)
{
    Lock lock(m_shared->mutex);
    return Draw(type, primitiveCount, true, baseVertexIndex, startIndex);
}

// ---------------------------------------------------------------------------------------------
// Queries and shaders

HRESULT GLDevice::CreateQuery(D3DQUERYTYPE type, IDirect3DQuery9** query)
{
    // A null output pointer is a question, not an error: the application wants to know whether the
    // query type exists. So the type decides the result, and an object is made only when there is
    // somewhere to put it.
    if (type == D3DQUERYTYPE_RESOURCEMANAGER)
    {
        if (query)
            *query = new ResourceManagerQuery(m_shared->tally);
        return D3D_OK;
    }
    if (type != D3DQUERYTYPE_EVENT && type != D3DQUERYTYPE_OCCLUSION)
        return D3DERR_NOTAVAILABLE;
    if (query)
        *query = new GLQuery(m_shared, type);
    return D3D_OK;
}

// ---------------------------------------------------------------------------------------------
// Programmable shaders

std::shared_ptr<GLShaderCode> GLDevice::TranslateShader(const uint32_t* function,
                                                        uint32_t sizeInBytes, bool pixel)
{
    // Works out the length of the code, as the caller may not know it. A length of 0 means that
    // there is no usable program, and the null result becomes INVALIDCALL in the create methods.
    const size_t size = shadercode::MeasureCode(function, sizeInBytes);
    if (size == 0)
        return nullptr;
    // The same code translates once.
    const uint64_t hash = HashShaderCode(function, size);
    // Different programs can share a hash, so the entries with this hash are compared byte by
    // byte. The stage is compared too. Code is stored in 32-bit words, hence the factor 4.
    const auto range = m_shaderCodes.equal_range(hash);
    for (auto it = range.first; it != range.second; ++it)
        if (it->second->pixel == pixel && it->second->code.size() * 4 == size &&
            std::memcmp(it->second->code.data(), function, size) == 0)
            return it->second;
    auto code = std::make_shared<GLShaderCode>();
    std::string error;
    // A refused shader is reported and not stored, so another attempt translates and reports it
    // again.
    if (!shadercode::TranslateCode(function, size, pixel, code->program, error))
    {
        OutputDebugString("OpenGL device: shader refused: " + error + "\n");
        return nullptr;
    }
    code->code.assign(function, function + size / 4);
    code->pixel = pixel;
    ++m_shared->stats.shadersTranslated;
    // The map and the shader object share ownership. The entry outlasts the shader object, so the
    // code's address stays usable as a key in the program maps.
    m_shaderCodes.emplace(hash, code);
    return code;
}

uint32_t GLDevice::ShaderVariant() const
{
    const auto& rs = m_renderStates;
    uint32_t variant = 0;
    // Only a translated vertex shader needs this; a generated vertex half has the planes in its
    // key. The mask limits the test to the planes that exist.
    if (m_vertexShader && (rs[D3DRS_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1)))
        variant |= kVariantClip;
    if (m_pixelShader)
    {
        // A model 3 pixel program fogs itself.
        if (rs[D3DRS_FOGENABLE] &&
            shadercode::MajorVersion(m_pixelShader->Code().program.version) < 3)
            variant |= kVariantFog;
        // A test that lets everything pass is treated like no test, so both cases share one
        // program.
        if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
            variant |= kVariantAlphaTest;
    }
    // The bits become part of the program keys. Fog colour, fog range and the alpha reference are
    // uniforms and are left out, so changing them does not link anew.
    return variant;
}

// Finds or links the program for the present pair of shaders and variant. The 0 in the constructor
// call says that there is no generated half. A pair that does not link stays in the map, so Draw
// checks the program name and does not link it again each time.
GLLinkedShaders* GLDevice::FindLinkedShaders(uint32_t variant)
{
    if (!m_vertexShader || !m_pixelShader)
        return nullptr;
    const LinkedKey key{&m_vertexShader->Code(), &m_pixelShader->Code(), variant};
    auto it = m_linkedShaders.find(key);
    if (it == m_linkedShaders.end())
        it = m_linkedShaders
                 .emplace(key, std::make_unique<GLLinkedShaders>(
                                   &m_vertexShader->Code(), &m_pixelShader->Code(), 0, variant))
                 .first;
    return it->second.get();
}

void GLDevice::UploadShaderConstants(GLLinkedShaders& linked)
{
    // Registers are sent if one has been written since this program's last upload or if another
    // program was in use. Vertex and pixel registers share one serial, so a write to either counts
    // for both.
    const bool registers = linked.serial != m_constantSerial || m_lastLinked != &linked;
    linked.serial = m_constantSerial;
    m_lastLinked = &linked;
    float bump[kMaxStages][6];
    for (uint32_t s = 0; s < kMaxStages; ++s)
        for (uint32_t k = 0; k < 6; ++k)
            bump[s][k] = AsFloat(m_stageStates[s][k < 4 ? D3DTSS_BUMPENVMAT00 + k
                                                        : D3DTSS_BUMPENVLSCALE + (k - 4)]);
    const float viewport[4] = {float(m_viewport.X), float(m_viewport.Y), float(m_viewport.Width),
                               float(m_viewport.Height)};
    // Bump values and viewport are passed each time, as they come from other states and
    // m_constantSerial does not track them.
    linked.Upload(*m_vertexRegisters, *m_pixelRegisters, bump, viewport, registers);
}

void GLDevice::UploadPixelStates(GLLinkedShaders& linked)
{
    const auto& rs = m_renderStates;
    PixelStates states;
    if (rs[D3DRS_FOGENABLE])
    {
        const uint32_t table = std::min(rs[D3DRS_FOGTABLEMODE], 3u);
        states.fog[0] = AsFloat(rs[D3DRS_FOGSTART]);
        states.fog[1] = AsFloat(rs[D3DRS_FOGEND]);
        states.fog[2] = AsFloat(rs[D3DRS_FOGDENSITY]);
        // Encodes where fog comes from: 1 for fog computed per vertex, and the table mode plus 1
        // for the others, so EXP gives 2, EXP2 gives 3 and LINEAR gives 4.
        states.fog[3] = table == D3DFOG_NONE ? 1.0f : float(table + 1);
        ColourFloats(rs[D3DRS_FOGCOLOR], states.fogColour);
        // Table fog reads w under a perspective projection, else z.
        const bool perspective = m_projection.m[2][3] != 0.0f && m_projection.m[3][3] == 0.0f;
        // Fog does not use the alpha of its colour, so that place carries the choice between w and
        // z. It must be written after ColourFloats, which fills all four values.
        states.fogColour[3] = perspective ? 1.0f : 0.0f;
    }
    if (rs[D3DRS_ALPHATESTENABLE] && rs[D3DRS_ALPHAFUNC] != D3DCMP_ALWAYS)
    {
        states.alphaTest[0] = float(std::clamp(rs[D3DRS_ALPHAFUNC], 1u, 8u));
        states.alphaTest[1] = float(rs[D3DRS_ALPHAREF] & 0xFF);
    }
    linked.UploadPixelStates(states);
}

void GLDevice::ApplyShaderClipPlanes()
{
    // A vertex program's planes are in clip space; the program hands OpenGL its final position,
    // which has the device's y flip, depth range and pixel-centre shift in it, so each plane
    // (a, b, c, d) goes to OpenGL as (a, -b, c / 2, d - a / width + b / height + c / 2).
    const uint32_t enabled = m_renderStates[D3DRS_CLIPPLANEENABLE] & ((1u << kMaxClipPlanes) - 1);
    if (enabled == 0)
        return;
    // An empty viewport would divide by zero below.
    const double width = m_viewport.Width ? double(m_viewport.Width) : 1.0;
    const double height = m_viewport.Height ? double(m_viewport.Height) : 1.0;
    for (uint32_t i = 0; i < kMaxClipPlanes; ++i)
    {
        if (!(enabled & (1u << i)))
            continue;
        const auto& q = m_clipPlanes[i];
        // The new depth is 2z - w, so a plane that keeps z >= 0, (0, 0, 1, 0), becomes (0, 0, 0.5,
        // 0.5), and 0.5 * (2z - w) + 0.5 * w is z again. The shift of 1 / width is half a pixel,
        // since clip space spans 2 units across the viewport.
        const std::array<double, 4> plane = {q[0], -double(q[1]), q[2] * 0.5,
                                             q[3] - q[0] / width + q[1] / height + q[2] * 0.5};
        // OpenGL keeps the planes in the context and not in the program, so one that was sent
        // before holds for other programs too. The bit tells a plane never sent from one whose
        // remembered value happens to match.
        if ((m_sentPlanes & (1u << i)) && plane == m_sentClipPlanes[i])
            continue;
        glClipPlane(GL_CLIP_PLANE0 + i, plane.data());
        m_sentClipPlanes[i] = plane;
        m_sentPlanes |= 1u << i;
        ++m_shared->stats.stateCallsMade;
    }
}

void GLDevice::ApplyShaderTextures(const GLShaderCode& pixel)
{
    // Goes by the samplers the shader declares and not by the slots that are filled, so textures
    // the shader does not read cost nothing. A declared sampler without a texture is passed over.
    for (const shadercode::ShaderSampler& s : pixel.program.samplers)
    {
        if (s.index >= kMaxSamplers)
            continue;
        GLTextureStorage* storage = AsTextureStorage(m_textures[s.index]);
        if (!storage)
            continue;
        m_cache.ActiveUnit(s.index);
        const GLuint name = storage->Prepare();
        m_cache.NoteTexture(s.index, storage->BindTarget(), name);
        ApplySampler(s.index);
        m_cache.BindSampler(s.index, m_samplers[s.index]);
    }
}

HRESULT GLDevice::CreateVertexShader(const uint32_t* function, uint32_t sizeInBytes,
                                     IDirect3DVertexShader9** shader)
{
    Lock lock(m_shared->mutex);
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    // Creating a shader only translates it; linking waits until a draw needs the pair. Two shader
    // objects made from the same code share one translation.
    std::shared_ptr<GLShaderCode> code = TranslateShader(function, sizeInBytes, false);
    if (!code)
        return D3DERR_INVALIDCALL;
    *shader = new GLVertexShader(std::move(code));
    return D3D_OK;
}

// Null returns vertex processing to the fixed-function states. The registers are left as they are,
// so constants can be set before or after the shader.
HRESULT GLDevice::SetVertexShader(IDirect3DVertexShader9* shader)
{
    Lock lock(m_shared->mutex);
    GLVertexShader* s = AsVertexShader(shader);
    if (shader && !s)
        return D3DERR_INVALIDCALL;
    Bind(m_vertexShader, s);
    return D3D_OK;
}

namespace
{
// Copies whole registers into a register file and raises the serial so that the next draw sends
// them. Floats and integers have four values per register, booleans one: start 10 and count 4
// write 64 bytes of floats from element 40 on.
template <class T>
HRESULT StoreConstants(T* file, uint32_t fileRegisters, uint32_t perRegister, uint32_t start,
                       const T* data, uint32_t count, uint64_t& serial)
{
    // The sum is made in 64 bits, so a huge start cannot wrap past the limit. A range that runs
    // over the end is refused as a whole, with nothing written.
    if (!data || uint64_t(start) + count > fileRegisters)
        return D3DERR_INVALIDCALL;
    std::memcpy(file + size_t(start) * perRegister, data, size_t(count) * perRegister * sizeof(T));
    ++serial;
    return D3D_OK;
}
} // namespace

HRESULT GLDevice::SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_vertexRegisters->f,
                          std::min<uint32_t>(m_caps.MaxVertexShaderConst, ShaderRegisters::kFloat),
                          4, start, data, count, m_constantSerial);
}

HRESULT GLDevice::SetVertexShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_vertexRegisters->i, ShaderRegisters::kInt, 4, start, data, count,
                          m_constantSerial);
}

// Booleans arrive as 32-bit integers and are stored that way, one per register, so the count here
// is a number of values.
HRESULT GLDevice::SetVertexShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_vertexRegisters->b, ShaderRegisters::kBool, 1, start, data, count,
                          m_constantSerial);
}

// Works like CreateVertexShader, but the last argument of TranslateShader asks for pixel code, so
// the same words passed as the other kind are not mixed up in the cache.
HRESULT GLDevice::CreatePixelShader(const uint32_t* function, uint32_t sizeInBytes,
                                    IDirect3DPixelShader9** shader)
{
    Lock lock(m_shared->mutex);
    if (!shader)
        return D3DERR_INVALIDCALL;
    *shader = nullptr;
    std::shared_ptr<GLShaderCode> code = TranslateShader(function, sizeInBytes, true);
    if (!code)
        return D3DERR_INVALIDCALL;
    *shader = new GLPixelShader(std::move(code));
    return D3D_OK;
}

// Null hands the pixel side back to the texture stages. Together with the vertex shader slot this
// decides which of the three paths Draw takes.
HRESULT GLDevice::SetPixelShader(IDirect3DPixelShader9* shader)
{
    Lock lock(m_shared->mutex);
    GLPixelShader* s = AsPixelShader(shader);
    if (shader && !s)
        return D3DERR_INVALIDCALL;
    Bind(m_pixelShader, s);
    return D3D_OK;
}

// The limit is a constant of the pixel shader model and does not come from the caps, unlike for
// vertex shaders. The write raises the serial that the vertex registers use too.
HRESULT GLDevice::SetPixelShaderConstantF(uint32_t start, const float* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_pixelRegisters->f, kMaxPixelShaderConstants, 4, start, data, count,
                          m_constantSerial);
}

HRESULT GLDevice::SetPixelShaderConstantI(uint32_t start, const int32_t* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_pixelRegisters->i, ShaderRegisters::kInt, 4, start, data, count,
                          m_constantSerial);
}

HRESULT GLDevice::SetPixelShaderConstantB(uint32_t start, const int32_t* data, uint32_t count)
{
    Lock lock(m_shared->mutex);
    return StoreConstants(m_pixelRegisters->b, ShaderRegisters::kBool, 1, start, data, count,
                          m_constantSerial);
}
} // namespace platform::gl
