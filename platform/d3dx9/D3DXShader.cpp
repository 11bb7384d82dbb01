/*
 * Turns shader assembly and HLSL text into shader code and answers queries on finished code. The
 * entry points that take text build an IncludeSource and go through Assemble or Compile, which
 * pack text and options into one string of fields and run a child process on it through
 * RunIsolated. The child's answer starts with a byte that tells success from failure, and its
 * include requests are answered by the parent while it runs. Fields are taken in the order they
 * were put, so a child function and its caller must change together. Results leave in
 * reference-counted buffers.
 */
#include "platform/d3dx9/D3DXShader.h"

#include "platform/d3dx9/D3DXConstantTable.h"
#include "platform/d3dx9/D3DXShaderHlsl.h"
#include "platform/d3dx9/D3DXTexture.h"
#include "platform/shadercode/IsolatedCall.h"
#include "platform/shadercode/ShaderCode.h"
#include "platform/shadercode/ShaderTranslator.h"
#include "platform/win32/Paths.h"

#include <mojoshader.h>

#include <algorithm>
#include <atomic>
#include <cctype>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
namespace
{
// Source files and shader code larger than this are refused.
constexpr size_t kMaxSourceBytes = 16u << 20;
// Bounds the answer taken from a child, and also how far D3DXGetShaderSize may walk code that came
// without a size.
constexpr size_t kMaxCodeBytes = 4u << 20;
// Counts files open at the same time, not in total, so a file that includes itself stops at the
// sixteenth level.
constexpr int kMaxOpenIncludes = 16;
// Stands in for the path in messages. It holds no slash, so FolderOf gives an empty folder for it
// and includes without a handler are refused.
const char* const kMemoryName = "(memory)";
constexpr int kAssemblyTimeoutMilliseconds = 5000;
constexpr int kCompileTimeoutMilliseconds = 20000;

// The count starts at 1, which is the creator's reference: whoever receives a new buffer releases
// it once without calling AddRef. The bytes are never resized, so the pointer handed out stays
// good until the last Release.
class Buffer final : public ID3DXBuffer
{
public:
    explicit Buffer(size_t size) : m_bytes(size, 0) {}
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        // The new count is kept in a local because the member is gone once the object has deleted
        // itself.
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    void* GetBufferPointer() override { return m_bytes.data(); }
    uint32_t GetBufferSize() override { return uint32_t(m_bytes.size()); }

private:
    std::atomic<uint32_t> m_refs{1};
    std::vector<uint8_t> m_bytes;
};

// Copies the data, so the caller's storage may go away afterwards. The result carries one
// reference.
ID3DXBuffer* MakeBuffer(const void* data, size_t size)
{
    auto* buffer = new Buffer(size);
    // An empty source may come with a null pointer, which memcpy must not be given even for zero
    // bytes.
    if (size)
        std::memcpy(buffer->GetBufferPointer(), data, size);
    return buffer;
}

// The terminating zero is part of the buffer, so callers can read it as a C string and
// GetBufferSize is one more than the text's length: "ab" gives 3. Does nothing when the caller
// asked for no messages.
void SetText(ID3DXBuffer** out, const std::string& text)
{
    if (out)
        *out = MakeBuffer(text.c_str(), text.size() + 1);
}

// Nulls the outputs before any work, so that an early return never leaves a stale pointer in them.
// Either argument may be null.
void Clear(ID3DXBuffer** shader, ID3DXBuffer** errors)
{
    if (shader)
        *shader = nullptr;
    if (errors)
        *errors = nullptr;
}

// Returns false for a file that cannot be opened, is over the limit or reads short; text is then
// not to be used. An empty file succeeds here, and the FromFile functions refuse it themselves.
bool ReadWholeFile(const std::string& path, std::string& text)
{
    // Binary mode keeps the size found by seeking equal to the number of bytes read; a text mode
    // that converts line ends would make the read come up short.
    std::ifstream file(path, std::ios::binary);
    if (!file)
        return false;
    file.seekg(0, std::ios::end);
    const std::streamoff size = file.tellg();
    // A failed tellg gives -1, so the sign is tested before the cast to an unsigned size.
    if (size < 0 || size_t(size) > kMaxSourceBytes)
        return false;
    file.seekg(0, std::ios::beg);
    text.resize(size_t(size));
    return bool(file.read(text.data(), size));
}

// Keeps the trailing separator, so a file name can be appended directly: "fx\a.psh" gives "fx\",
// and "a.psh" gives an empty string.
std::string FolderOf(const std::string& path)
{
    const size_t slash = path.find_last_of("\\/");
    return slash == std::string::npos ? std::string() : path.substr(0, slash + 1);
}

// Finds included files: through the caller's handler, else beside the including file (for
// sources from files), else not at all.
class IncludeSource
{
public:
    IncludeSource(ID3DXInclude* handler, std::string folder)
        : m_handler(handler), m_folder(std::move(folder))
    {
    }
    // A handler takes full charge: when it refuses a name, the disk is not tried. The system flag
    // matters to the handler alone, as the lookup by folder treats both forms of #include alike.
    bool Open(const std::string& name, bool system, const std::string& includer,
              std::string& text)
    {
        if (m_handler)
        {
            const void* data = nullptr;
            uint32_t bytes = 0;
            if (FAILED(m_handler->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(),
                                       nullptr, &data, &bytes)) ||
                (!data && bytes))
                return false;
            // The text is copied before Close, since the handler may free its data there. The size
            // is tested only after Close, so that an oversized file is still given back to the
            // handler.
            text.assign(static_cast<const char*>(data), bytes);
            m_handler->Close(data);
            return bytes <= kMaxSourceBytes;
        }
        if (m_folder.empty() && FolderOf(includer).empty())
            return false;
        // The includer's own folder goes first, and the folder of the main source serves only when
        // the includer's name has none. With includer "fx\a.psh", the name "b.inc" becomes
        // "fx\b.inc".
        const std::string folder = FolderOf(includer).empty() ? m_folder : FolderOf(includer);
        return ReadWholeFile(ResolvePath(folder + name), text);
    }
    // Tells the assembling child beforehand whether asking is of any use, so it can refuse an
    // include without a round trip to the parent.
    bool CanOpen() const { return m_handler || !m_folder.empty(); }

private:
    ID3DXInclude* m_handler;
    std::string m_folder;
};

// Included files are opened in the caller's process (its handler sees every Open), at the
// request of the child that assembles or compiles: a request is the system flag ('1' or '0'),
// the file's name and its includer's; the answer "1" and the text, or "0".
bool AskForInclude(const std::string& name, bool system, const std::string& includer,
                   std::string& text)
{
    // The flag is a bare first byte, ahead of the two fields; AnswerInclude therefore starts
    // taking fields at offset 1.
    std::string request(1, system ? '1' : '0');
    shadercode::PutField(request, name);
    shadercode::PutField(request, includer);
    std::string answer;
    // The extra byte leaves room for the leading '1' in front of a file of the full permitted
    // size. An answer of just "1" is a valid empty file.
    if (!shadercode::AskParent(request, answer, kMaxSourceBytes + 1) || answer.empty() ||
        answer[0] != '1')
        return false;
    text = answer.substr(1);
    return true;
}

// Runs in the parent, called back by RunIsolated while the child waits for its answer. A malformed
// request gets the same "0" as a file that cannot be opened.
std::string AnswerInclude(IncludeSource& includes, const std::string& request)
{
    size_t at = 1;
    std::string name, includer, text;
    if (request.empty() || !shadercode::TakeField(request, at, name) ||
        !shadercode::TakeField(request, at, includer) ||
        !includes.Open(name, request[0] == '1', includer, text))
        return "0";
    return "1" + text;
}

// MojoShader's include callbacks carry no data of the caller: the assembling child process
// keeps what they need here.
struct MojoContext
{
    // Stays false for sources from memory without a handler, which makes MojoIncludeOpen fail at
    // once.
    bool canOpen = false;
    std::string parentName;
    int open = 0;
};
// Points at a local of AssembleInChild and is set back to null as soon as the assembler returns.
MojoContext* t_context = nullptr; // set only in the assembling child process

void* MOJOSHADERCALL MojoMalloc(int bytes, void*) { return std::malloc(size_t(bytes)); }
void MOJOSHADERCALL MojoFree(void* p, void*) { std::free(p); }

// Returns 1 with a malloc'ed copy of the text, or 0 to make the include fail. MojoIncludeClose
// frees that copy, so both must stay with malloc and free.
int MOJOSHADERCALL MojoIncludeOpen(MOJOSHADER_includeType type, const char* name, const char*,
                                   const char** data, unsigned int* bytes, MOJOSHADER_malloc,
                                   MOJOSHADER_free, void*)
{
    MojoContext* context = t_context;
    if (!context || !context->canOpen || context->open >= kMaxOpenIncludes)
        return 0;
    std::string text;
    if (!AskForInclude(name ? name : "", type == MOJOSHADER_INCLUDETYPE_SYSTEM,
                       context->parentName, text))
        return 0;
    char* copy = static_cast<char*>(std::malloc(text.size() + 1));
    if (!copy)
        return 0;
    // The zero after the text is not counted in the reported size.
    std::memcpy(copy, text.data(), text.size());
    copy[text.size()] = '\0';
    *data = copy;
    *bytes = unsigned(text.size());
    // Counted only once the open has succeeded, because a failed open has no matching close to
    // count it down again.
    ++context->open;
    return 1;
}

void MOJOSHADERCALL MojoIncludeClose(const char* data, MOJOSHADER_malloc, MOJOSHADER_free,
                                     void*)
{
    if (t_context)
        --t_context->open;
    std::free(const_cast<char*>(data));
}

// Converts the caller's array into two forms: the list for the assembler and the preamble text for
// the HLSL compiler. A define {"N", "4"} adds the line "#define N 4". The list keeps the caller's
// pointers, so it must not outlive defines. A null value counts as empty.
bool CheckDefines(const D3DXMACRO* defines, std::vector<MOJOSHADER_preprocessorDefine>& out,
                  std::string& preamble)
{
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    {
        const char* value = m->Definition ? m->Definition : "";
        // A line break would end the #define early and let the rest become source of its own.
        // Blanks or "(" in the name would shift part of it into the value or make a macro with
        // parameters.
        if (!*m->Name || std::strpbrk(m->Name, "\r\n \t(") || std::strpbrk(value, "\r\n"))
            return false;
        out.push_back({m->Name, value});
        preamble += std::string("#define ") + m->Name + " " + value + "\n";
    }
    return true;
}

// MojoShader's assembler leaves the usage out of the input declarations of pixel programs of
// model 3 ("dcl_texcoord2 v0" comes out as position 0). The usage and index are taken from the
// source's declarations of each input register and written into the code.
void FixPixelInputDeclarations(std::vector<uint32_t>& code, const char* source, size_t length)
{
    // The first word is the version token; only ps_3_x passes. Other programs are left as they
    // are.
    if (code.empty() || code[0] < 0xFFFF0300u || code[0] > 0xFFFF03FFu)
        return;
    static const std::map<std::string, uint32_t> kUsages = {
        {"position", 0}, {"blendweight", 1}, {"blendindices", 2}, {"normal", 3}, {"psize", 4},
        {"texcoord", 5}, {"tangent", 6},     {"binormal", 7},     {"tessfactor", 8},
        {"positiont", 9}, {"color", 10},     {"fog", 11},         {"depth", 12}, {"sample", 13}};
    std::map<uint32_t, uint32_t> declared; // input register -> usage token bits
    const std::string text(source, length);
    size_t at = 0;
    while ((at = text.find("dcl_", at)) != std::string::npos)
    {
        at += 4;
        size_t end = at;
        while (end < text.size() && std::isalpha(static_cast<unsigned char>(text[end])))
            ++end;
        const std::string usage = text.substr(at, end - at);
        uint32_t index = 0;
        // A missing number means index 0. The index is held at 15 because the usage token has four
        // bits for it.
        while (end < text.size() && std::isdigit(static_cast<unsigned char>(text[end])))
            index = std::min<uint32_t>(index * 10 + uint32_t(text[end++] - '0'), 15);
        while (end < text.size() && (text[end] == ' ' || text[end] == '\t'))
            ++end;
        const auto it = kUsages.find(usage);
        // Only a known usage followed by an input register counts. "dcl_2d s0" drops out here, as
        // no letters follow the underscore and the usage is empty.
        if (it == kUsages.end() || end + 1 >= text.size() || text[end] != 'v' ||
            !std::isdigit(static_cast<unsigned char>(text[end + 1])))
            continue;
        const uint32_t reg = uint32_t(std::strtoul(text.c_str() + end + 1, nullptr, 10));
        // For "dcl_texcoord2 v0" the usage is 5 and the index 2, so register 0 gets 0x80000000 | 5
        // | 2 << 16 = 0x80020005.
        declared[reg] = 0x80000000u | it->second | index << 16;
    }
    // MeasureCode counts in bytes, the loop in words.
    const size_t size = shadercode::MeasureCode(code.data(), code.size() * 4) / 4;
    // Starts behind the version token. The bound keeps code[i + 2] inside the program; a
    // declaration takes three words: opcode, usage and register.
    for (size_t i = 1; i + 2 < size;)
    {
        const uint32_t token = code[i];
        // Comments carry their length in a wider field than instructions do, so they need a step
        // of their own; otherwise their contents would be read as instructions.
        if ((token & 0xFFFFu) == shadercode::kCommentOpcode)
        {
            i += 1 + ((token >> 16) & shadercode::kMaxCommentWords);
            continue;
        }
        const uint32_t dst = code[i + 2];
        // The register type is split in the token: bits 28 to 30 are its low three bits, bits 11
        // and 12 its upper two. Type 1 is an input register.
        const uint32_t type = ((dst >> 28) & 7) | ((dst >> 8) & 0x18);
        // Only declarations that came out as position 0 are touched; one that already has a usage
        // is kept.
        if ((token & 0xFFFFu) == 0x1F && type == 1 && code[i + 1] == 0x80000000u)
        {
            const auto it = declared.find(dst & 0x7FF);
            if (it != declared.end())
                code[i + 1] = it->second;
        }
        // Bits 24 to 27 give the number of words after the opcode: 0x0200001F moves on by 3.
        i += 1 + ((token >> 24) & 0x0F);
    }
}

// The defines as fields: their count, then each name and value.
void PutDefines(std::string& out, const std::vector<MOJOSHADER_preprocessorDefine>& list)
{
    shadercode::PutField(out, std::to_string(list.size()));
    for (const MOJOSHADER_preprocessorDefine& d : list)
    {
        shadercode::PutField(out, d.identifier);
        shadercode::PutField(out, d.definition);
    }
}

// The reverse of PutDefines. The list points into strings, so the caller must keep strings alive
// and unchanged as long as the list is used.
bool TakeDefines(const std::string& in, size_t& at, std::vector<std::string>& strings,
                 std::vector<MOJOSHADER_preprocessorDefine>& list)
{
    std::string count;
    if (!shadercode::TakeField(in, at, count))
        return false;
    const size_t n = std::strtoul(count.c_str(), nullptr, 10);
    strings.resize(n * 2);
    // All strings are filled before the first pointer is taken, since assigning to one later could
    // move its characters.
    for (std::string& s : strings)
        if (!shadercode::TakeField(in, at, s))
            return false;
    list.clear();
    for (size_t i = 0; i < n; ++i)
        list.push_back({strings[2 * i].c_str(), strings[2 * i + 1].c_str()});
    return true;
}

// The assembling child: the name, the text, the defines and whether includes can be opened in;
// "1" and the code or "0" and the messages out.
std::string AssembleInChild(const std::string& input)
{
    size_t at = 0;
    std::string name, source, canOpen;
    std::vector<std::string> strings;
    std::vector<MOJOSHADER_preprocessorDefine> list;
    if (!shadercode::TakeField(input, at, name) || !shadercode::TakeField(input, at, source) ||
        !shadercode::TakeField(input, at, canOpen) || !TakeDefines(input, at, strings, list))
        return "0";
    MojoContext context;
    context.canOpen = canOpen == "1";
    context.parentName = name;
    t_context = &context;
    const MOJOSHADER_parseData* parsed = MOJOSHADER_assemble(
        name.c_str(), source.data(), unsigned(source.size()), nullptr, 0, nullptr, 0,
        list.data(), unsigned(list.size()), MojoIncludeOpen, MojoIncludeClose, MojoMalloc,
        MojoFree, nullptr);
    t_context = nullptr;
    std::string out(1, '1');
    // No errors but no output is a failure too. The answer is then a bare "0", for which Assemble
    // supplies a message.
    if (parsed->error_count > 0 || !parsed->output || parsed->output_len <= 0)
    {
        out[0] = '0';
        for (int i = 0; i < parsed->error_count; ++i)
        {
            const MOJOSHADER_error& e = parsed->errors[i];
            out += e.filename ? e.filename : name;
            // A negative position means there is no place in the text to name, so the parentheses
            // are left out.
            if (e.error_position >= 0)
                out += "(" + std::to_string(e.error_position) + ")";
            out += ": error: ";
            out += e.error ? e.error : "cannot be assembled";
            out += "\n";
        }
    }
    else
        out.append(parsed->output, size_t(parsed->output_len));
    // The output and the messages belong to parsed, so it is freed only after both have been
    // copied into out.
    MOJOSHADER_freeParseData(parsed);
    return out;
}

// Returns D3DERR_INVALIDCALL for bad arguments, without a message, and E_FAIL with one when the
// text does not assemble. On success errors stays null.
HRESULT Assemble(const char* source, size_t length, const std::string& name,
                 const D3DXMACRO* defines, IncludeSource& includes, ID3DXBuffer** shader,
                 ID3DXBuffer** errors)
{
    Clear(shader, errors);
    if (!source || length == 0 || length > kMaxSourceBytes)
        return D3DERR_INVALIDCALL;
    std::vector<MOJOSHADER_preprocessorDefine> list;
    std::string preamble;
    if (!CheckDefines(defines, list, preamble))
        return D3DERR_INVALIDCALL;
    // The assembler loops or asserts on some damaged text: it runs apart from the program.
    std::string input;
    shadercode::PutField(input, name);
    shadercode::PutField(input, std::string_view(source, length));
    shadercode::PutField(input, includes.CanOpen() ? "1" : "0");
    PutDefines(input, list);
    std::string result;
    // The lambda runs in this process while RunIsolated waits, so capturing includes by reference
    // is sound.
    const bool ran = shadercode::RunIsolated(
        &AssembleInChild, input, result, kMaxCodeBytes, kAssemblyTimeoutMilliseconds,
        [&includes](const std::string& request) { return AnswerInclude(includes, request); });
    // Reached when the child crashed, ran out of time or sent nothing, so there are no messages of
    // its own to pass on.
    if (!ran || result.empty())
    {
        SetText(errors, name + ": error: the assembler stopped on this text\n");
        return E_FAIL;
    }
    // Nine bytes are the '1' and two words, the least a program can have: its version and its end
    // token.
    if (result[0] != '1' || result.size() < 9)
    {
        SetText(errors, result.size() > 1 ? result.substr(1) : name + ": error: nothing assembled\n");
        return E_FAIL;
    }
    // The code starts at offset 1 of the string, which is not aligned for 32-bit words, so it is
    // copied out instead of being read in place.
    std::vector<uint32_t> code((result.size() - 1) / 4);
    std::memcpy(code.data(), result.data() + 1, code.size() * 4);
    FixPixelInputDeclarations(code, source, length);
    if (shader)
        *shader = MakeBuffer(code.data(), code.size() * 4);
    return D3D_OK;
}

// The compiling child: the request's fields in, "1" and the code or "0" and the messages out.
std::string CompileInChild(const std::string& input)
{
    size_t at = 0;
    std::string source, rowMajor;
    d3dx::HlslRequest request;
    if (!shadercode::TakeField(input, at, source) ||
        !shadercode::TakeField(input, at, request.sourceName) ||
        !shadercode::TakeField(input, at, request.preamble) ||
        !shadercode::TakeField(input, at, request.entry) ||
        !shadercode::TakeField(input, at, request.profile) ||
        !shadercode::TakeField(input, at, rowMajor))
        return "0";
    // The request points into the local source string, which must live until CompileHlsl returns.
    request.source = source.data();
    request.length = source.size();
    request.rowMajor = rowMajor == "1";
    request.include = &AskForInclude;
    std::vector<uint32_t> words;
    std::string messages;
    if (!d3dx::CompileHlsl(request, words, messages))
        return std::string(1, '0').append(messages);
    return std::string(1, '1').append(reinterpret_cast<const char*>(words.data()),
                                      words.size() * 4);
}

// The front end's built-in tables, made once where the compiling children are forked from.
void WarmCompiler()
{
    d3dx::WarmHlslCompiler();
}

// Works like Assemble, but sends the defines as preamble text instead of a list, and can also
// build the constant table. Of the flags, only row-major packing is read.
HRESULT Compile(const char* source, size_t length, const std::string& name,
                const D3DXMACRO* defines, IncludeSource& includes, const char* function,
                const char* profile, uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                ID3DXConstantTable** constants)
{
    Clear(shader, errors);
    if (constants)
        *constants = nullptr;
    if (!source || length == 0 || length > kMaxSourceBytes || !profile)
        return D3DERR_INVALIDCALL;
    std::vector<MOJOSHADER_preprocessorDefine> list;
    std::string preamble;
    if (!CheckDefines(defines, list, preamble))
        return D3DERR_INVALIDCALL;
    // The HLSL front end crashes on some damaged text: it runs apart from the program.
    std::string input;
    shadercode::PutField(input, std::string_view(source, length));
    shadercode::PutField(input, name);
    shadercode::PutField(input, preamble);
    shadercode::PutField(input, function && *function ? function : "main");
    shadercode::PutField(input, profile);
    shadercode::PutField(input, (flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) != 0 ? "1" : "0");
    std::string result;
    const bool ran = shadercode::RunIsolated(
        &CompileInChild, input, result, kMaxCodeBytes, kCompileTimeoutMilliseconds,
        [&includes](const std::string& request) { return AnswerInclude(includes, request); },
        &WarmCompiler);
    if (!ran || result.empty())
    {
        SetText(errors, name + ": error: the compiler stopped on this text\n");
        return E_FAIL;
    }
    if (result[0] != '1')
    {
        SetText(errors, result.substr(1));
        return E_FAIL;
    }
    std::vector<uint32_t> code((result.size() - 1) / 4);
    std::memcpy(code.data(), result.data() + 1, code.size() * 4);
    // The table is made before the shader buffer, so when it fails the caller gets the error with
    // *shader still null and nothing to release.
    if (constants)
    {
        const HRESULT hr = d3dx::CreateConstantTable(code.data(), code.size() * 4, constants);
        if (FAILED(hr))
            return hr;
    }
    if (shader)
        *shader = MakeBuffer(code.data(), code.size() * 4);
    return D3D_OK;
}

// Reads only the low two bytes of a version token: 0xFFFE0300 is major 3, minor 0. Majors above 3
// are given the 3.0 profile, major 0 gives null. The strings are literals, so callers never free
// them.
const char* ProfileName(uint32_t version, bool pixel)
{
    const uint32_t major = (version >> 8) & 0xFF, minor = version & 0xFF;
    if (major >= 3)
        return pixel ? "ps_3_0" : "vs_3_0";
    if (major == 2)
        return pixel ? (minor ? "ps_2_a" : "ps_2_0") : (minor ? "vs_2_a" : "vs_2_0");
    if (major == 1)
    {
        // Indexed by the minor version, with 0 treated as 1 and anything above 4 held at 4: ps 1.3
        // picks entry 3, "ps_1_3".
        static const char* const kPixel[] = {"ps_1_1", "ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4"};
        return pixel ? kPixel[minor < 4 ? minor : 4] : "vs_1_1";
    }
    return nullptr;
}
} // namespace

HRESULT D3DXCreateBuffer(uint32_t sizeInBytes, ID3DXBuffer** buffer)
{
    if (!buffer)
        return D3DERR_INVALIDCALL;
    *buffer = new Buffer(sizeInBytes);
    return D3D_OK;
}

HRESULT D3DXAssembleShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines,
                           ID3DXInclude* include, uint32_t, ID3DXBuffer** shader,
                           ID3DXBuffer** errors)
{
    // The empty folder means that, without a handler, every #include in the text fails.
    IncludeSource includes(include, {});
    return Assemble(source, sourceLength, kMemoryName, defines, includes, shader, errors);
}

HRESULT D3DXAssembleShaderFromFile(const char* path, const D3DXMACRO* defines,
                                   ID3DXInclude* include, uint32_t, ID3DXBuffer** shader,
                                   ID3DXBuffer** errors)
{
    // Done here as well as in Assemble, because the returns below come before Assemble is reached.
    Clear(shader, errors);
    std::string text;
    if (!path || !*path)
        return D3DERR_INVALIDCALL;
    if (!ReadWholeFile(ResolvePath(path), text) || text.empty())
    {
        SetText(errors, std::string(path) + ": error: cannot be read\n");
        return D3DERR_NOTFOUND;
    }
    // A bare file name has no folder, and an empty one would mean "no includes"; ".\" keeps lookup
    // beside the file working.
    IncludeSource includes(include, FolderOf(path).empty() ? ".\\" : FolderOf(path));
    return Assemble(text.data(), text.size(), path, defines, includes, shader, errors);
}

HRESULT D3DXCompileShader(const char* source, uint32_t sourceLength, const D3DXMACRO* defines,
                          ID3DXInclude* include, const char* function, const char* profile,
                          uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                          ID3DXConstantTable** constants)
{
    IncludeSource includes(include, {});
    return Compile(source, sourceLength, kMemoryName, defines, includes, function, profile,
                   flags, shader, errors, constants);
}

HRESULT D3DXCompileShaderFromFile(const char* path, const D3DXMACRO* defines,
                                  ID3DXInclude* include, const char* function, const char* profile,
                                  uint32_t flags, ID3DXBuffer** shader, ID3DXBuffer** errors,
                                  ID3DXConstantTable** constants)
{
    Clear(shader, errors);
    if (constants)
        *constants = nullptr;
    std::string text;
    if (!path || !*path)
        return D3DERR_INVALIDCALL;
    if (!ReadWholeFile(ResolvePath(path), text) || text.empty())
    {
        SetText(errors, std::string(path) + ": error: cannot be read\n");
        return D3DERR_NOTFOUND;
    }
    IncludeSource includes(include, FolderOf(path).empty() ? ".\\" : FolderOf(path));
    return Compile(text.data(), text.size(), path, defines, includes, function, profile, flags,
                   shader, errors, constants);
}

HRESULT D3DXGetShaderConstantTable(const uint32_t* function, uint32_t sizeInBytes,
                                   ID3DXConstantTable** constants)
{
    return d3dx::CreateConstantTable(function, sizeInBytes, constants);
}

uint32_t D3DXGetShaderVersion(const uint32_t* function, uint32_t sizeInBytes)
{
    return shadercode::ReadVersion(function, sizeInBytes);
}

uint32_t D3DXGetShaderSize(const uint32_t* function)
{
    // The caller gives no size, so the walk relies on the code's own end and stops at the limit at
    // the latest.
    return uint32_t(shadercode::MeasureCode(function, kMaxCodeBytes));
}

// Translates the whole program just to learn its attributes, so it costs far more than the version
// query. The array's size is not passed in: call first with semantics null to get the count, then
// again with room for that many. On failure the count is 0.
HRESULT D3DXGetShaderInputSemantics(const uint32_t* function, uint32_t sizeInBytes,
                                    D3DXSEMANTIC* semantics, uint32_t* count)
{
    if (!count)
        return D3DERR_INVALIDCALL;
    *count = 0;
    const uint32_t version = shadercode::ReadVersion(function, sizeInBytes);
    if (version == 0)
        return D3DERR_INVALIDCALL;
    shadercode::ShaderProgram program;
    std::string error;
    if (!shadercode::TranslateCode(function, sizeInBytes, shadercode::IsPixelVersion(version),
                                   program, error))
        return D3DXERR_INVALIDDATA;
    for (const shadercode::ShaderAttribute& a : program.attributes)
    {
        if (semantics)
            semantics[*count] = {a.usage, a.index};
        ++*count;
    }
    return D3D_OK;
}

const char* D3DXGetVertexShaderProfile(IDirect3DDevice9* device)
{
    // Zeroed first, so a field the device leaves unset reads as version 0 and yields null.
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return nullptr;
    return ProfileName(caps.VertexShaderVersion, false);
}

const char* D3DXGetPixelShaderProfile(IDirect3DDevice9* device)
{
    D3DCAPS9 caps{};
    if (!device || FAILED(device->GetDeviceCaps(&caps)))
        return nullptr;
    return ProfileName(caps.PixelShaderVersion, true);
}
} // namespace platform
