/*
 * Compiles Direct3D 9 style HLSL into a token stream that carries a constant table and GLSL text.
 * CompileHlsl has glslang parse, link and reflect the source and emit SPIR-V, then SPIRV-Cross
 * reads that SPIR-V and the stage inputs, outputs, constants and samplers are renamed and
 * recorded. The renaming has to come before spvc_compiler_compile, because RewriteInterface
 * searches the generated text for the new names. The constant table and the ShaderProgram are
 * filled side by side, so both report one register for a constant. A process-wide mutex lets one
 * compilation run at a time, and the caller's code vector changes only on success.
 */
#include "platform/d3dx9/D3DXShaderHlsl.h"

#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderTranslator.h"

#include <glslang/Include/Types.h>
#include <glslang/Public/ResourceLimits.h>
#include <glslang/Public/ShaderLang.h>
#include <glslang/SPIRV/GlslangToSpv.h>
#include <spirv_cross_c.h>

#include <cstring>
#include <map>
#include <memory>
#include <mutex>
#include <set>

namespace platform::d3dx
{
using shadercode::ShaderProgram;
using shadercode::ShaderUniform;

namespace
{
// Declaration usages, as the vertex declarations number them.
constexpr uint32_t kUsagePosition = 0, kUsageTexCoord = 5, kUsageColor = 10, kUsageFog = 11,
                   kUsagePointSize = 4, kUsageDepth = 12;
// Depth 16 is still opened and 17 is refused, so a file that includes itself ends in a failed
// include instead of endless recursion.
constexpr size_t kMaxIncludeDepth = 16;
// Size of the register map that constants are placed in, registers 0 to 255; an array may not have
// more elements than this either.
constexpr uint32_t kFloatRegisters = 256;

// Held from the glslang initialisation to the end of CompileHlsl; only the profile check runs
// without it.
std::mutex g_compileMutex;

// A semantic split into its usage number and index: "TEXCOORD3" is usage 5, index 3.
struct Semantic
{
    uint32_t usage = 0;
    uint32_t index = 0;
};

// "TEXCOORD3" -> texture coordinate 3; false for semantics the devices do not know.
bool ParseSemantic(std::string text, Semantic& s)
{
    // Semantics are compared in upper case. The cast matters because toupper is undefined for a
    // negative char.
    for (char& c : text)
        c = char(std::toupper(static_cast<unsigned char>(c)));
    // Walks back over the trailing digits, so that for "COLOR1" digits ends at 5 and splits the
    // text into "COLOR" and "1".
    size_t digits = text.size();
    while (digits > 0 && std::isdigit(static_cast<unsigned char>(text[digits - 1])))
        --digits;
    // One or two digits are converted, which keeps stoul far from overflow; otherwise the index is
    // 0, so COLOR and COLOR0 mean the same.
    s.index = digits < text.size() && text.size() - digits <= 2
                  ? uint32_t(std::stoul(text.substr(digits)))
                  : 0;
    // The SV_ names share the numbers of the older ones: SV_TARGET1 and COLOR1 both give usage 10,
    // index 1.
    static const std::map<std::string, uint32_t> kUsages = {
        {"POSITION", 0}, {"SV_POSITION", 0}, {"BLENDWEIGHT", 1}, {"BLENDINDICES", 2},
        {"NORMAL", 3},   {"PSIZE", 4},       {"TEXCOORD", 5},    {"TANGENT", 6},
        {"BINORMAL", 7}, {"TESSFACTOR", 8},  {"POSITIONT", 9},   {"COLOR", 10},
        {"SV_TARGET", 10}, {"FOG", 11},      {"DEPTH", 12},      {"SV_DEPTH", 12}};
    const auto it = kUsages.find(text.substr(0, digits));
    if (it == kUsages.end())
        return false;
    s.usage = it->second;
    return true;
}

// Builds the four-component expression a built-in output needs: missing y and z become 0 and a
// missing w becomes 1. A two-component tb_o_1 gives "vec4(tb_o_1, 0.0, 1.0)".
std::string Widen(const std::string& name, uint32_t size)
{
    switch (size)
    {
    case 1:
        return "vec4(" + name + ", 0.0, 0.0, 1.0)";
    case 2:
        return "vec4(" + name + ", 0.0, 1.0)";
    case 3:
        return "vec4(" + name + ", 1.0)";
    default:
        return name;
    }
}

// The swizzle that cuts a four-component built-in down to size components, ".xy" for 2. Four
// components need none, and a size out of range falls back to the empty entry.
const char* Narrow(uint32_t size)
{
    static const char* const kSwizzles[] = {"", ".x", ".xy", ".xyz", ""};
    return kSwizzles[size < 5 ? size : 0];
}

// Connects glslang's include callbacks to the request's open function. Each result owns its text
// through userData until glslang hands it back to releaseInclude.
class Includer final : public glslang::TShader::Includer
{
public:
    explicit Includer(const HlslIncludeOpen& open) : m_open(open) {}
    IncludeResult* includeLocal(const char* name, const char* includer, size_t depth) override
    {
        return Open(name, false, includer, depth);
    }
    IncludeResult* includeSystem(const char* name, const char* includer, size_t depth) override
    {
        return Open(name, true, includer, depth);
    }
    void releaseInclude(IncludeResult* result) override
    {
        // Open returns null for a refused include, so null is accepted here as well.
        if (!result)
            return;
        // The header text points into this string, so string and result are freed together.
        delete static_cast<std::string*>(result->userData);
        delete result;
    }

private:
    // Null tells glslang that the include failed: no open function was given, the nesting is too
    // deep, or the file was not found.
    IncludeResult* Open(const char* name, bool system, const char* includer, size_t depth)
    {
        if (!m_open || depth > kMaxIncludeDepth)
            return nullptr;
        auto text = std::make_unique<std::string>();
        if (!m_open(name ? name : "", system, includer ? includer : "", *text))
            return nullptr;
        // Pointer and size are read before release(). Within one argument list the order of
        // evaluation is unspecified, and text could already be empty when data() is called.
        const char* data = text->data();
        const size_t size = text->size();
        return new IncludeResult(name, data, size, text.release());
    }
    // A reference to the request's function, so the request must outlive the includer.
    const HlslIncludeOpen& m_open;
};

// Owns the SPIRV-Cross context, so each early return in CompileHlsl frees it. Compiler, options,
// resources and returned strings belong to the context and die with it.
struct SpvcContext
{
    spvc_context context = nullptr;
    std::string error;
    ~SpvcContext()
    {
        if (context)
            spvc_context_destroy(context);
    }
};

// What glslang's reflection knows about a uniform, kept by name until the block members are walked
// through SPIRV-Cross.
struct Reflected
{
    // -1 means that no register is fixed and Allocate picks one.
    int explicitRegister = -1;
    uint32_t type = 3; // D3DXPARAMETER_TYPE
};

// Sorts the GL type numbers of the reflection into 1 for bool, 2 for int and 3 for float. Unsigned
// types count as int; matrices and float vectors take the default.
uint32_t TypeOfGl(int glType)
{
    switch (glType)
    {
    case 0x8B56: // bool, bvec2 .. bvec4
    case 0x8B57:
    case 0x8B58:
    case 0x8B59:
        return 1;
    case 0x1404: // int, ivec2 .. ivec4, unsigned
    case 0x8B53:
    case 0x8B54:
    case 0x8B55:
    case 0x1405:
    case 0x8DC6:
    case 0x8DC7:
    case 0x8DC8:
        return 2;
    default:
        return 3;
    }
}

// Lowest run of count free registers.
int Allocate(std::vector<bool>& used, uint32_t count)
{
    // First fit: with registers 0 and 3 taken, a request for two gets 1 and 2 and returns 1. The
    // bound start + count also ends the search at once when count exceeds the whole map.
    for (uint32_t start = 0; start + count <= used.size(); ++start)
    {
        bool free = true;
        for (uint32_t r = start; r < start + count && free; ++r)
            free = !used[r];
        if (free)
        {
            for (uint32_t r = start; r < start + count; ++r)
                used[r] = true;
            return int(start);
        }
    }
    // No gap is long enough, even if enough single registers are free in total.
    return -1;
}

// Rewrites the stage interface of the GLSL SPIRV-Cross wrote: vertex outputs and pixel inputs
// become the built-in varyings bytecode programs use, so that programs of both origins link.
bool RewriteInterface(std::string& glsl, const std::map<std::string, std::string>& replaced)
{
    std::string out;
    size_t at = 0;
    while (at < glsl.size())
    {
        // The last line may lack a newline. It is then read to the end of the text, and the output
        // gets a newline all the same.
        size_t end = glsl.find('\n', at);
        if (end == std::string::npos)
            end = glsl.size();
        std::string line = glsl.substr(at, end - at);
        at = end + 1;
        // In a declaration such as "in vec2 tb_i_0;" the name lies between the last space and the
        // last semicolon.
        const size_t semi = line.rfind(';');
        const size_t space = line.rfind(' ');
        if (semi != std::string::npos && space != std::string::npos && space < semi)
        {
            const auto it = replaced.find(line.substr(space + 1, semi - space - 1));
            // Only lines that start with "in " or "out " are replaced, so a statement in a
            // function body that happens to end in the same name stays as it is.
            if (it != replaced.end() &&
                (line.rfind("in ", 0) == 0 || line.rfind("out ", 0) == 0))
                line = it->second;
        }
        out += line;
        out += '\n';
    }
    glsl.swap(out);
    return true;
}
} // namespace

// Sends two pass-through programs down the ordinary CompileHlsl path and keeps only whether they
// compiled; the code and messages are dropped.
bool WarmHlslCompiler()
{
    static const char* const kVertex =
        "float4 main(float4 p : POSITION) : POSITION { return p; }\n";
    static const char* const kPixel = "float4 main(float4 c : COLOR0) : COLOR { return c; }\n";
    bool ok = true;
    for (const auto& [text, profile] : {std::pair{kVertex, "vs_2_0"}, std::pair{kPixel, "ps_2_0"}})
    {
        HlslRequest request;
        request.source = text;
        request.length = std::strlen(text);
        request.sourceName = "(warm-up)";
        request.profile = profile;
        std::vector<uint32_t> code;
        std::string errors;
        // The call stands left of the && so that the pixel program is compiled even after the
        // vertex program has failed.
        ok = CompileHlsl(request, code, errors) && ok;
    }
    return ok;
}

// The high half of the token tells vertex (0xFFFE) from pixel (0xFFFF), the low bytes hold major
// and minor version: "vs_3_0" is 0xFFFE0300. The match is exact and case-sensitive. The _a, _b and
// _x variants share minor version 1, and 0 is free to mean unknown because no token is 0.
uint32_t ProfileVersion(const std::string& profile)
{
    static const std::map<std::string, uint32_t> kProfiles = {
        {"vs_1_1", 0xFFFE0101u}, {"vs_2_0", 0xFFFE0200u}, {"vs_2_a", 0xFFFE0201u},
        {"vs_2_x", 0xFFFE0201u}, {"vs_3_0", 0xFFFE0300u}, {"ps_1_1", 0xFFFF0101u},
        {"ps_1_2", 0xFFFF0102u}, {"ps_1_3", 0xFFFF0103u}, {"ps_1_4", 0xFFFF0104u},
        {"ps_2_0", 0xFFFF0200u}, {"ps_2_a", 0xFFFF0201u}, {"ps_2_b", 0xFFFF0201u},
        {"ps_2_x", 0xFFFF0201u}, {"ps_3_0", 0xFFFF0300u}};
    const auto it = kProfiles.find(profile);
    return it == kProfiles.end() ? 0 : it->second;
}

bool CompileHlsl(const HlslRequest& request, std::vector<uint32_t>& code, std::string& errors)
{
    // An unknown profile is reported before the lock is taken or glslang is started.
    const uint32_t version = ProfileVersion(request.profile);
    if (version == 0)
    {
        errors = request.sourceName + ": unknown profile \"" + request.profile + "\"\n";
        return false;
    }
    const bool pixel = shadercode::IsPixelVersion(version);
    const EShLanguage stage = pixel ? EShLangFragment : EShLangVertex;

    std::lock_guard<std::mutex> lock(g_compileMutex);
    // A function-local static, so the first compilation initialises glslang and later ones find it
    // ready.
    static const bool initialised = glslang::InitializeProcess();
    (void)initialised;

    // Front end: HLSL to SPIR-V.
    glslang::TShader shader(stage);
    const char* text = request.source;
    // The length is passed along with the text, so the source need not end in a zero.
    const int length = int(request.length);
    const char* name = request.sourceName.c_str();
    shader.setStringsWithLengthsAndNames(&text, &length, &name, 1);
    std::string preamble = request.preamble;
    if (request.rowMajor)
        preamble += "#pragma pack_matrix(row_major)\n";
    shader.setPreamble(preamble.c_str());
    shader.setEntryPoint(request.entry.c_str());
    shader.setEnvInput(glslang::EShSourceHlsl, stage, glslang::EShClientOpenGL, 100);
    shader.setEnvClient(glslang::EShClientOpenGL, glslang::EShTargetOpenGL_450);
    shader.setEnvTarget(glslang::EShTargetSpv, glslang::EShTargetSpv_1_0);
    // Makes glslang write the HLSL semantics into the SPIR-V as decorations. The input and output
    // loops below read them and would fail on each variable without them.
    shader.setEnvTargetHlslFunctionality1();
    shader.setAutoMapLocations(true);
    shader.setAutoMapBindings(true);
    // The DX9 mode reads a Direct3D 9 sampler as one combined texture and sampler, which is the
    // resource type the sampler loop asks for. HlslOffsets lays out block members by HLSL rules
    // rather than GLSL ones.
    const auto messages = EShMessages(EShMsgReadHlsl | EShMsgHlslDX9Compatible |
                                      EShMsgSpvRules | EShMsgHlslOffsets);
    Includer includer(request.include);
    if (!shader.parse(GetDefaultResources(), 100, false, messages, includer))
    {
        errors = shader.getInfoLog();
        // The log can be empty, so a general message makes sure the caller has something to show.
        if (errors.empty())
            errors = request.sourceName + ": the program does not compile\n";
        return false;
    }
    // Declared after shader and therefore destroyed before it, as glslang requires.
    glslang::TProgram program;
    program.addShader(&shader);
    // Linking has to precede reflection. With all block variables requested, members that the
    // program never reads are reported too.
    if (!program.link(messages) || !program.buildReflection(EShReflectionAllBlockVariables))
    {
        errors = request.sourceName + ": entry point \"" + request.entry + "\": " +
                 program.getInfoLog();
        return false;
    }
    std::map<std::string, Reflected> reflected;
    for (int i = 0; i < program.getNumUniformVariables(); ++i)
    {
        const glslang::TObjectReflection& u = program.getUniform(i);
        Reflected r;
        r.type = TypeOfGl(u.glDefineType);
        const glslang::TType* type = u.getType();
        // Offsets are in bytes and a register holds 16, so offset 80 is register 5. An offset
        // inside a register leaves the constant without a fixed place.
        if (type && type->getQualifier().hasOffset() && u.offset >= 0 && u.offset % 16 == 0)
            r.explicitRegister = u.offset / 16;
        reflected[u.name] = r;
    }
    std::vector<uint32_t> spirv;
    glslang::GlslangToSpv(*program.getIntermediate(stage), spirv);

    // Back end: SPIR-V to GLSL.
    SpvcContext spvc;
    spvc_context_create(&spvc.context);
    // Installed before the parse so that its messages reach spvc.error. The callback appends, so
    // several messages add up.
    spvc_context_set_error_callback(
        spvc.context, [](void* user, const char* message)
        { *static_cast<std::string*>(user) += message; },
        &spvc.error);
    spvc_parsed_ir ir = nullptr;
    spvc_compiler compiler = nullptr;
    spvc_compiler_options options = nullptr;
    // The chain stops at the first failure, so compiler and options are usable only once all three
    // calls succeed. The compiler takes over ir, which is not used again.
    if (spvc_context_parse_spirv(spvc.context, spirv.data(), spirv.size(), &ir) != SPVC_SUCCESS ||
        spvc_context_create_compiler(spvc.context, SPVC_BACKEND_GLSL, ir,
                                     SPVC_CAPTURE_MODE_TAKE_OWNERSHIP,
                                     &compiler) != SPVC_SUCCESS ||
        spvc_compiler_create_compiler_options(compiler, &options) != SPVC_SUCCESS)
    {
        errors = request.sourceName + ": " + spvc.error + "\n";
        return false;
    }
    // GLSL 1.30 still offers the fixed-function built-ins such as gl_TexCoord and already declares
    // stage variables with "in" and "out", the words RewriteInterface looks for.
    spvc_compiler_options_set_uint(options, SPVC_COMPILER_OPTION_GLSL_VERSION, 130);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ES, SPVC_FALSE);
    spvc_compiler_options_set_bool(options, SPVC_COMPILER_OPTION_GLSL_ENABLE_420PACK_EXTENSION,
                                   SPVC_FALSE);
    // The block comes out as a uniform of struct type, so a constant is reached by a name like
    // "tb_vc.World" instead of through a buffer.
    spvc_compiler_options_set_bool(
        options, SPVC_COMPILER_OPTION_GLSL_EMIT_UNIFORM_BUFFER_AS_PLAIN_UNIFORMS, SPVC_TRUE);
    spvc_compiler_install_compiler_options(compiler, options);

    ShaderProgram out;
    out.version = version;
    ConstantTableData table;
    table.version = version;
    table.creator = "Tamberlund shader compiler";
    table.target = request.profile;
    // Maps a stage variable's new name to the line that takes the place of its declaration.
    std::map<std::string, std::string> replaced;
    // Statements that copy the vertex outputs to the built-ins, added to the main function once
    // the GLSL exists.
    std::string epilogue;

    spvc_resources resources = nullptr;
    spvc_compiler_create_shader_resources(compiler, &resources);
    const spvc_reflected_resource* list = nullptr;
    size_t count = 0;

    // Stage inputs and outputs, by semantic.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_INPUT, &list,
                                              &count);
    for (size_t i = 0; i < count; ++i)
    {
        const char* text = spvc_compiler_get_decoration_string(compiler, list[i].id,
                                                               SpvDecorationHlslSemanticGOOGLE);
        Semantic s;
        // A variable without the decoration counts as unsupported, just like one with an unknown
        // name.
        if (!text || !ParseSemantic(text, s))
        {
            errors = request.sourceName + ": input semantic \"" + (text ? text : "") +
                     "\" is not supported\n";
            return false;
        }
        const uint32_t size =
            spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].type_id));
        // A vertex input stays a generic attribute and is named by its semantic: TEXCOORD1 becomes
        // "tb_a_5_1". Its declaration is not in replaced, so it survives the rewriting.
        if (!pixel)
        {
            const std::string attribute =
                "tb_a_" + std::to_string(s.usage) + "_" + std::to_string(s.index);
            spvc_compiler_set_name(compiler, list[i].id, attribute.c_str());
            out.attributes.push_back({s.usage, s.index, attribute});
            continue;
        }
        // The position in the list is enough to make the name unique; the semantic is expressed by
        // the built-in it is mapped to.
        const std::string varying = "tb_i_" + std::to_string(i);
        spvc_compiler_set_name(compiler, list[i].id, varying.c_str());
        std::string builtin;
        // Two colours and eight texture coordinates have built-in varyings; other pixel inputs are
        // refused.
        if (s.usage == kUsageColor && s.index < 2)
            builtin = s.index == 0 ? "gl_Color" : "gl_SecondaryColor";
        else if (s.usage == kUsageTexCoord && s.index < 8)
            builtin = "gl_TexCoord[" + std::to_string(s.index) + "]";
        else
        {
            errors = request.sourceName + ": pixel input semantic \"" + text +
                     "\" is not supported\n";
            return false;
        }
        // The name stays empty because the GLSL reads a built-in here and has no attribute to
        // bind.
        out.attributes.push_back({s.usage, s.index, {}});
        // A float2 TEXCOORD3 that is input 1 gives "#define tb_i_1 gl_TexCoord[3].xy", so the uses
        // of the name in the program need no change.
        replaced[varying] = "#define " + varying + " " + builtin + Narrow(size);
    }
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_STAGE_OUTPUT, &list,
                                              &count);
    for (size_t i = 0; i < count; ++i)
    {
        const char* text = spvc_compiler_get_decoration_string(compiler, list[i].id,
                                                               SpvDecorationHlslSemanticGOOGLE);
        Semantic s;
        if (!text || !ParseSemantic(text, s))
        {
            errors = request.sourceName + ": output semantic \"" + (text ? text : "") +
                     "\" is not supported\n";
            return false;
        }
        const uint32_t size =
            spvc_type_get_vector_size(spvc_compiler_get_type_handle(compiler, list[i].type_id));
        const std::string varying = "tb_o_" + std::to_string(i);
        spvc_compiler_set_name(compiler, list[i].id, varying.c_str());
        std::string type = size == 1 ? "float" : "vec" + std::to_string(size);
        if (pixel)
        {
            // Colour outputs 0 to 3 map to gl_FragData by index, and depth maps to gl_FragDepth.
            if (s.usage == kUsageColor && s.index < 4)
                replaced[varying] =
                    "#define " + varying + " gl_FragData[" + std::to_string(s.index) + "]";
            else if (s.usage == kUsageDepth)
                replaced[varying] = "#define " + varying + " gl_FragDepth";
            else
            {
                errors = request.sourceName + ": pixel output semantic \"" + text +
                         "\" is not supported\n";
                return false;
            }
            continue;
        }
        // Without "out" the variable becomes an ordinary global. The program can write it at its
        // own size, and the epilogue widens it afterwards.
        replaced[varying] = type + " " + varying + ";";
        // For a float2 TEXCOORD1 that is output 2, the line added is "gl_TexCoord[1] =
        // vec4(tb_o_2, 0.0, 1.0);". Fog and point size must be scalars because their built-ins are
        // single floats.
        if (s.usage == kUsagePosition)
            epilogue += "    gl_Position = " + Widen(varying, size) + ";\n";
        else if (s.usage == kUsageColor && s.index < 2)
            epilogue += std::string(s.index == 0 ? "    gl_FrontColor = "
                                                 : "    gl_FrontSecondaryColor = ") +
                        Widen(varying, size) + ";\n";
        else if (s.usage == kUsageTexCoord && s.index < 8)
            epilogue += "    gl_TexCoord[" + std::to_string(s.index) +
                        "] = " + Widen(varying, size) + ";\n";
        else if (s.usage == kUsageFog && size == 1)
            epilogue += "    gl_FogFragCoord = " + varying + ";\n";
        else if (s.usage == kUsagePointSize && size == 1)
            epilogue += "    gl_PointSize = " + varying + ";\n";
        else
        {
            errors = request.sourceName + ": vertex output semantic \"" + text +
                     "\" is not supported\n";
            return false;
        }
    }

    // Numeric constants: the members of the global block, on float registers.
    std::vector<bool> used(kFloatRegisters, false);
    // A constant complete but for its register. All constants are collected first, so that fixed
    // registers can be claimed before the remaining ones are handed out.
    struct Pending
    {
        ConstantRecord record;
        ShaderUniform uniform;
        int explicitRegister;
    };
    std::vector<Pending> pending;
    // The block is named after the stage: programs compiled from one source hold the same
    // globals, and a vertex and a pixel program linked together would otherwise share one
    // uniform, the second stage's registers overwriting the first's.
    const char* const blockName = pixel ? "tb_pc" : "tb_vc";
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_UNIFORM_BUFFER, &list,
                                              &count);
    for (size_t b = 0; b < count; ++b)
    {
        spvc_compiler_set_name(compiler, list[b].id, blockName);
        const spvc_type block = spvc_compiler_get_type_handle(compiler, list[b].base_type_id);
        const unsigned members = spvc_type_get_num_member_types(block);
        for (unsigned m = 0; m < members; ++m)
        {
            const char* memberName =
                spvc_compiler_get_member_name(compiler, list[b].base_type_id, m);
            const spvc_type type =
                spvc_compiler_get_type_handle(compiler, spvc_type_get_member_type(block, m));
            Pending p;
            // The name may be null, from which a std::string must not be built.
            p.record.name = memberName ? memberName : "";
            if (spvc_type_get_basetype(type) == SPVC_BASETYPE_STRUCT)
            {
                errors = request.sourceName + ": constant \"" + p.record.name +
                         "\": structures are not supported as constants\n";
                return false;
            }
            // A member the reflection does not list is taken as a float without a fixed register.
            const auto r = reflected.find(p.record.name);
            const uint32_t kind = r != reflected.end() ? r->second.type : 3;
            p.explicitRegister = r != reflected.end() ? r->second.explicitRegister : -1;
            const uint32_t vector = spvc_type_get_vector_size(type);
            const uint32_t columns = spvc_type_get_columns(type);
            const uint32_t dims = spvc_type_get_num_array_dimensions(type);
            if (dims > 1 || vector < 1 || vector > 4 || columns < 1 || columns > 4)
            {
                errors = request.sourceName + ": constant \"" + p.record.name +
                         "\" has a shape that is not supported\n";
                return false;
            }
            const uint32_t elements = dims ? uint32_t(spvc_type_get_array_dimension(type, 0)) : 0;
            // Rejecting arrays of length 0 leaves 0 free to mean "not an array" in the uniform
            // record.
            if (dims && (elements == 0 || elements > kFloatRegisters))
            {
                errors = request.sourceName + ": constant \"" + p.record.name +
                         "\" is an array too large for the registers\n";
                return false;
            }
            ConstantRecord& c = p.record;
            ShaderUniform& u = p.uniform;
            // Bool and int constants are placed in the float file as well; only parameterType and
            // baseType tell the kinds apart.
            c.registerSet = 2;
            c.parameterType = kind;
            // The table counts a single value as one element, whereas the uniform keeps 0 for it.
            c.elements = elements ? elements : 1;
            u.shape = ShaderUniform::Shape::Value;
            u.file = shadercode::RegisterFile::Float;
            // Renumbers the kind for the uniform: float 3 becomes 0, int 2 becomes 1 and bool 1
            // becomes 2.
            u.baseType = kind == 3 ? 0 : kind == 2 ? 1 : 2;
            u.elements = elements;
            u.name = std::string(blockName) + "." + p.record.name;
            uint32_t perElement = 1;
            if (columns > 1)
            {
                // A matrix of HLSL rows x columns; the block decoration is the opposite of the
                // HLSL packing.
                const bool rowMajor = spvc_compiler_has_member_decoration(
                    compiler, list[b].base_type_id, m, SpvDecorationColMajor);
                // An HLSL float4x3 arrives as four vectors of three, so the column count here is
                // the number of HLSL rows.
                c.rows = columns;
                c.columns = vector;
                c.parameterClass = rowMajor ? 2 : 3;
                // Each stored vector takes one register: a float4x3 needs four when packed by rows
                // and three when packed by columns.
                perElement = rowMajor ? c.rows : c.columns;
                u.rowMajor = rowMajor;
            }
            else
            {
                c.rows = 1;
                c.columns = vector;
                c.parameterClass = vector == 1 ? 0 : 1;
            }
            u.rows = uint8_t(c.rows);
            u.columns = uint8_t(c.columns);
            // A float4x4 array of 10 takes 40 registers, and even a lone scalar takes a whole one.
            c.registerCount = perElement * c.elements;
            u.count = c.registerCount;
            // Moves p away, so the references c and u must not be used after this.
            pending.push_back(std::move(p));
        }
    }
    // First pass: constants with a fixed register claim it before Allocate can give it to another.
    for (Pending& p : pending)
        if (p.explicitRegister >= 0)
        {
            const uint32_t first = uint32_t(p.explicitRegister);
            // A four-register matrix at 252 just fits, since 252 + 4 is 256; at 253 it is refused.
            if (first + p.record.registerCount > kFloatRegisters)
            {
                errors = request.sourceName + ": constant \"" + p.record.name +
                         "\" lies past the last register\n";
                return false;
            }
            bool free = true;
            for (uint32_t r = first; r < first + p.record.registerCount; ++r)
                free = free && !used[r];
            // On an overlap the constant met first keeps its registers, and the later one is
            // placed by the second pass.
            if (!free)
                p.explicitRegister = -1;
            else
            {
                for (uint32_t r = first; r < first + p.record.registerCount; ++r)
                    used[r] = true;
                p.record.registerIndex = p.uniform.reg = first;
            }
        }
    // Second pass: places the rest and appends each constant in block order, whatever its
    // register.
    for (Pending& p : pending)
    {
        if (p.explicitRegister < 0)
        {
            const int at = Allocate(used, p.record.registerCount);
            if (at < 0)
            {
                errors = request.sourceName + ": too many constants for the registers\n";
                return false;
            }
            p.record.registerIndex = p.uniform.reg = uint32_t(at);
        }
        table.constants.push_back(p.record);
        out.uniforms.push_back(p.uniform);
    }

    // Samplers, by their register.
    spvc_resources_get_resource_list_for_type(resources, SPVC_RESOURCE_TYPE_SAMPLED_IMAGE, &list,
                                              &count);
    std::set<uint32_t> samplerUnits;
    for (size_t i = 0; i < count; ++i)
    {
        const uint32_t unit =
            spvc_compiler_get_decoration(compiler, list[i].id, SpvDecorationBinding);
        // Units run from 0 to 15. A failed insert means that an earlier sampler already holds the
        // unit.
        if (unit >= 16 || !samplerUnits.insert(unit).second)
        {
            errors = request.sourceName + ": sampler \"" + list[i].name +
                     "\" has no free sampler register\n";
            return false;
        }
        const spvc_type type = spvc_compiler_get_type_handle(compiler, list[i].type_id);
        const SpvDim dim = spvc_type_get_image_dimension(type);
        const uint32_t kind = dim == SpvDimCube ? 1 : dim == SpvDim3D ? 2 : 0;
        const std::string samplerName = "tb_s" + std::to_string(unit);
        ConstantRecord c;
        // The table keeps the source's name for the application, while the GLSL will use "tb_s"
        // and the unit number.
        c.name = list[i].name;
        c.registerSet = 3;
        c.registerIndex = unit;
        c.registerCount = 1;
        c.parameterClass = 4;
        c.parameterType = kind == 1 ? 14 : kind == 2 ? 13 : 12;
        table.constants.push_back(c);
        spvc_compiler_set_name(compiler, list[i].id, samplerName.c_str());
        out.samplers.push_back({unit, kind, samplerName});
    }

    const char* glsl = nullptr;
    if (spvc_compiler_compile(compiler, &glsl) != SPVC_SUCCESS || !glsl)
    {
        errors = request.sourceName + ": " + spvc.error + "\n";
        return false;
    }
    // The text belongs to the SPIRV-Cross context, so it is copied before that is destroyed.
    out.glsl = glsl;
    RewriteInterface(out.glsl, replaced);
    // The epilogue reads the output globals, so it has to run after the program has written them.
    // Pixel programs have none.
    if (!pixel && !shadercode::AppendVertexEpilogue(out.glsl, epilogue))
    {
        errors = request.sourceName + ": the translated program has no main function\n";
        return false;
    }

    // The code: version, constant table, program, end.
    std::vector<uint32_t> ctab = WriteConstantTable(table);
    std::vector<uint32_t> block;
    if (ctab.size() > shadercode::kMaxCommentWords ||
        !shadercode::EncodeProgram(out, block))
    {
        errors = request.sourceName + ": the program is too large\n";
        return false;
    }
    // Cleared only after the last check, so a failed compilation leaves the caller's vector as it
    // was.
    code.clear();
    code.push_back(version);
    // Table and program both travel as comment tokens with their word count from bit 16 up, which
    // lets a token reader step over them.
    code.push_back(shadercode::kCommentOpcode | uint32_t(ctab.size()) << 16);
    code.insert(code.end(), ctab.begin(), ctab.end());
    code.push_back(shadercode::kCommentOpcode | uint32_t(block.size()) << 16);
    code.insert(code.end(), block.begin(), block.end());
    code.push_back(shadercode::kEndToken);
    return true;
}
} // namespace platform::d3dx
