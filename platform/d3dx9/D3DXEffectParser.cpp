/*
 * Turns the text of an effect into an EffectDescription. ParseEffect checks the directives, marks
 * the lines, has a child process expand macros and includes, and hands the resulting text to a
 * Parser. The Parser splits it into tokens and walks them from front to back, filling the
 * description with parameters, techniques and programs while it marks the tokens that the HLSL
 * compiler is not to see; the unmarked ones become the HLSL text. Messages are appended to one
 * string, and the first error in the Parser ends the parse. ReachableNames works on a finished
 * description.
 */
#include "platform/d3dx9/D3DXEffectParser.h"

#include "platform/d3dx9/D3DXEffect.h"

#include "platform/shadercode/IsolatedCall.h"
#include "platform/win32/Paths.h"

#include <mojoshader.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <string_view>
#include <strings.h>
#include <unordered_map>
#include <unordered_set>

namespace platform::effect
{
namespace
{
// ---------------------------------------------------------------------------------------------
// Preprocessing. Each source line (not directives, not continuations) gets a marker that the
// preprocessor turns into the line's number, "__fxline 12 3" (3: the file's number among the
// files read), which the lexer reads and drops; the preprocessor itself reflows the text.
// (__FILE__ is not used: the preprocessor leaves its text unterminated.)

constexpr std::string_view kMarker = "__fxline";
constexpr size_t kMaxIncludeBytes = 16u << 20;
// Bounds the files opened over a whole run, with a file counted again each time it is opened;
// kMaxIncludeDepth bounds separately how many are open inside one another.
constexpr uint32_t kMaxIncludes = 256;

// Copies the text line by line with the marker in front of ordinary lines. The preprocessor itself
// replaces __LINE__ by the number, so none is counted here. The marker goes on the same line as
// the text it describes, because an extra line would shift the numbers of all the lines after it.
std::string AddLineMarkers(const char* text, size_t length, size_t file)
{
    std::string marker = "__fxline __LINE__ " + std::to_string(file) + " ";
    std::string out;
    out.reserve(length + length / 4 + 64);
    bool continued = false;
    size_t i = 0;
    while (i < length)
    {
        size_t end = i;
        while (end < length && text[end] != '\n')
            ++end;
        std::string_view line(text + i, end - i);
        size_t first = line.find_first_not_of(" \t\r\f\v");
        bool directive = first != std::string_view::npos && line[first] == '#';
        // A marker before '#' would stop the line from being a directive, and one at the start of
        // a continued line would land in the middle of the macro body that the line belongs to.
        // What a continued line holds is therefore reported under the last marker before it.
        if (!continued && !directive)
            out += marker;
        out.append(line);
        // Blanks and a carriage return after the backslash are looked past, so a continuation is
        // also recognised in a text whose lines end in carriage return and line feed.
        size_t last = line.find_last_not_of(" \t\r");
        continued = last != std::string_view::npos && line[last] == '\\';
        // Every line ends in a newline, the last too: a quote just before the end of the text
        // would hang the preprocessor.
        out += '\n';
        i = end + 1;
    }
    return out;
}

bool IsWordChar(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '_';
}

// The line of text the preprocessor cannot take, or 0 with problem empty: a #define whose body
// leaves a quote open, a directive name it does not know ("#defineA"), a macro naming itself,
// control bytes and lone carriage returns. The preprocessor runs apart with a time and memory
// limit, but on these it would stall until the limit or grow to the budget and then refuse the
// text without a line; refused here, they are refused at once and named.
uint32_t CheckDirectives(const char* text, size_t length, std::string& problem)
{
    static const char* const kKnown[] = {"define", "undef", "include", "if",    "ifdef",  "ifndef",
                                         "elif",   "else",  "endif",   "error", "pragma", "line"};
    // Lives across lines: a '#' at the start of a line within a block comment is no directive. The
    // quote state further down starts anew with each round instead, so an apostrophe in ordinary
    // text or in an #error line affects that line alone.
    bool inComment = false;
    uint32_t line = 1;
    size_t i = 0;
    std::string_view macroName;
    size_t bodyStart = 0;
    // The preprocessor hangs on some control bytes inside a macro (a zero byte, 0x01 in a
    // macro's body); text has none but the white space ones.
    const char* control = std::find_if(text, text + length, [](char c) {
        const auto u = static_cast<unsigned char>(c);
        return u < 0x20 && c != '\t' && c != '\n' && c != '\r' && c != '\f' && c != '\v';
    });
    if (control != text + length)
    {
        char code[8];
        std::snprintf(code, sizeof(code), "0x%02X", static_cast<unsigned char>(*control));
        problem = *control == '\0' ? std::string("a zero byte in the text")
                                    : std::string("a control byte (") + code + ") in the text";
        return 1 + static_cast<uint32_t>(std::count(text, control, '\n'));
    }
    // The preprocessor ends a line at a lone carriage return, these checks only at a line feed:
    // text keeps to one of the two.
    for (size_t k = 0; k < length; ++k)
    {
        if (text[k] == '\r' && (k + 1 == length || text[k + 1] != '\n'))
        {
            problem = "a carriage return without a line feed";
            return 1 + static_cast<uint32_t>(std::count(text, text + k, '\n'));
        }
    }
    while (i < length)
    {
        // One physical line, continued into the next ones while it is a #define ending in '\'.
        size_t first = i;
        while (first < length && (text[first] == ' ' || text[first] == '\t'))
            ++first;
        bool define = false;
        if (!inComment && first < length && text[first] == '#')
        {
            size_t w = first + 1;
            while (w < length && (text[w] == ' ' || text[w] == '\t'))
                ++w;
            size_t e = w;
            while (e < length && IsWordChar(text[e]))
                ++e;
            std::string_view word(text + w, e - w);
            // A lone '#' is a valid directive that does nothing, so an empty word passes.
            bool known = word.empty();
            for (const char* k : kKnown)
                known = known || word == k;
            if (!known)
            {
                problem =
                    "unknown preprocessor directive '#" + std::string(word.substr(0, 64)) + "'";
                return line;
            }
            define = word == "define";
            if (define)
            {
                size_t n = e;
                while (n < length && (text[n] == ' ' || text[n] == '\t'))
                    ++n;
                size_t nameEnd = n;
                while (nameEnd < length && IsWordChar(text[nameEnd]))
                    ++nameEnd;
                macroName = std::string_view(text + n, nameEnd - n);
                bodyStart = nameEnd;
            }
        }
        uint32_t startLine = line;
        char quote = 0;
        bool selfReference = false;
        for (; i < length; ++i)
        {
            char c = text[i];
            char next = i + 1 < length ? text[i + 1] : '\0';
            // The newline is handled ahead of the comment and quote states. This way lines are
            // counted inside comments too, and a quote left open outside a #define ends with its
            // line.
            if (c == '\n')
            {
                ++line;
                // The backslash may stand one or two characters back, depending on whether the
                // line ends in a carriage return. Only a #define goes on into the next line within
                // the same round and keeps its quote state there; other lines are looked at one by
                // one.
                bool continued = i > 0 && (text[i - 1] == '\\' ||
                                           (text[i - 1] == '\r' && i > 1 && text[i - 2] == '\\'));
                if (define && continued)
                    continue;
                ++i;
                break;
            }
            if (inComment)
            {
                if (c == '*' && next == '/')
                {
                    inComment = false;
                    ++i;
                }
                continue;
            }
            if (quote)
            {
                // The character after a backslash is taken along with it, so an escaped quote does
                // not close the string. A newline is left for the next round, which has to count
                // it and recognise the continuation.
                if (c == '\\' && next != '\n')
                    ++i;
                else if (c == quote)
                    quote = 0;
                continue;
            }
            // A word begins where the character before it is no word character. bodyStart lies
            // behind the macro's name, so text[i - 1] exists and the name is not compared with
            // itself; a parameter list counts as part of the body. With "#define A (A + 1)" the A
            // after the parenthesis matches, while AB would not. Words in strings and comments do
            // not get this far.
            if (define && i >= bodyStart && IsWordChar(c) && !IsWordChar(text[i - 1]))
            {
                size_t wordEnd = i;
                while (wordEnd < length && IsWordChar(text[wordEnd]))
                    ++wordEnd;
                selfReference =
                    selfReference ||
                    (!macroName.empty() && std::string_view(text + i, wordEnd - i) == macroName);
                i = wordEnd - 1;
                continue;
            }
            if (c == '"' || c == '\'')
                quote = c;
            else if (c == '/' && next == '/')
            {
                while (i + 1 < length && text[i + 1] != '\n')
                    ++i;
            }
            else if (c == '/' && next == '*')
            {
                inComment = true;
                ++i;
            }
        }
        if (define && quote)
        {
            problem = "unterminated string in a macro";
            return startLine;
        }
        if (define && selfReference)
        {
            // Legal C, but the preprocessor can hang expanding it.
            problem = "macro '" + std::string(macroName.substr(0, 64)) + "' refers to itself";
            return startLine;
        }
    }
    return 0;
}

// The preprocessor runs in a child process (shadercode::RunIsolated), so that a text it hangs
// or crashes on is refused; the include files are opened here, in the caller's process, through
// requests from the child, so that the caller's include handler sees every Open and Close.
constexpr int kPreprocessorMilliseconds = 10000;
// What the preprocessor may hold at once (macros that expand into themselves through other
// directives can make it grow without end) and the largest text it may give back.
// (The budget is reached well within the time limit, even in a sanitised build.)
constexpr size_t kPreprocessorBudget = size_t(64) << 20;
constexpr size_t kMaxPreprocessedBytes = size_t(64) << 20;

// The caller's side: include files by number (0: the text itself), their handler data, and the
// messages of files that cannot be opened.
struct IncludeContext
{
    ID3DXInclude* include = nullptr;
    std::string directory; // empty: includes from memory
    bool fromFile = false;
    // Files open at this moment. It falls again with each close, whereas opened only rises.
    uint32_t depth = 0;
    uint32_t opened = 0;
    std::string messages;
    // Nothing is removed from this list when a file is closed, since the markers in the text go on
    // naming files by their number until the parser has finished.
    std::vector<std::string> files; // by number; the first is the text itself
    std::map<uint32_t, const void*> open; // handler data of the open files by number
};

// Reads in blocks and gives up as soon as the content would pass kMaxIncludeBytes. On false, out
// may hold the first part of the file, so the result has to be checked before the content is used.
bool ReadWholeFile(const std::string& path, std::string& out)
{
    FILE* f = OpenFile(path, "rb");
    if (!f)
        return false;
    out.clear();
    char buffer[65536];
    size_t n;
    bool ok = true;
    while ((n = std::fread(buffer, 1, sizeof buffer, f)) > 0)
    {
        if (out.size() + n > kMaxIncludeBytes)
        {
            ok = false;
            break;
        }
        out.append(buffer, n);
    }
    std::fclose(f);
    return ok;
}

// Writes the four bytes as they lie in memory. That is enough here, because the parent and the
// child process run on the same machine and GetWord reads them in the same way.
void PutWord(std::string& out, uint32_t value)
{
    out.append(reinterpret_cast<const char*>(&value), sizeof value);
}

// Gives 0 when fewer than four bytes are left at that place; 0 is also the number of the main
// text.
uint32_t GetWord(const std::string& in, size_t at)
{
    uint32_t value = 0;
    if (at + sizeof value <= in.size())
        std::memcpy(&value, in.data() + at, sizeof value);
    return value;
}

// Opens an include file for the child: its number and marked text, or false with a message.
bool OpenInclude(IncludeContext& ctx, bool system, const std::string& name, uint32_t parent,
                 uint32_t& number, std::string& marked)
{
    if (ctx.depth >= kMaxIncludeDepth || ctx.opened >= kMaxIncludes)
    {
        ctx.messages += name + ": error: includes nested too deeply\n";
        return false;
    }
    std::string content;
    const void* userData = nullptr;
    if (ctx.include)
    {
        // Open takes the data that the handler returned for the including file. The main text has
        // no entry in open, so for an include written there the handler gets null.
        const auto it = ctx.open.find(parent);
        const void* parentData = it != ctx.open.end() ? it->second : nullptr;
        uint32_t size = 0;
        // Null data with size 0 passes as an empty file; null data with a size is treated like a
        // failed Open.
        if (FAILED(ctx.include->Open(system ? D3DXINC_SYSTEM : D3DXINC_LOCAL, name.c_str(),
                                     parentData, &userData, &size)) ||
            (!userData && size))
        {
            ctx.messages += name + ": error: cannot open include file\n";
            return false;
        }
        content.assign(static_cast<const char*>(userData), size);
    }
    else if (ctx.fromFile)
    {
        const std::string path = ctx.directory.empty() ? name : ctx.directory + "/" + name;
        if (!ReadWholeFile(path, content))
        {
            ctx.messages += name + ": error: cannot open include file\n";
            return false;
        }
    }
    else
    {
        ctx.messages += name + ": error: no include handler for text in memory\n";
        return false;
    }
    std::string problem;
    if (uint32_t line = CheckDirectives(content.data(), content.size(), problem))
    {
        ctx.messages += name + "(" + std::to_string(line) + "): error: " + problem + "\n";
        // The file has no entry in open yet, so CloseInclude would not find it. Its data has to be
        // given back to the handler here, or the Open would stay without a Close.
        if (ctx.include && userData)
            ctx.include->Close(userData);
        return false;
    }
    // The number is the index in files, so the parser can turn a marker back into this name. The
    // content has been copied by now, but the handler's data is kept in open until CloseInclude,
    // because nested includes pass it on as the data of their parent.
    ctx.files.push_back(name);
    number = static_cast<uint32_t>(ctx.files.size() - 1);
    marked = AddLineMarkers(content.data(), content.size(), number);
    ctx.open[number] = userData;
    ++ctx.depth;
    ++ctx.opened;
    return true;
}

// Does nothing for a number that is not open, so a repeated request does not close a file twice. A
// null entry, as left by files read from disk, is removed without calling the handler. ParseEffect
// relies on the entry being erased: its closing loop runs until open is empty.
void CloseInclude(IncludeContext& ctx, uint32_t number)
{
    const auto it = ctx.open.find(number);
    if (it == ctx.open.end())
        return;
    if (ctx.include && it->second)
        ctx.include->Close(it->second);
    ctx.open.erase(it);
    if (ctx.depth)
        --ctx.depth;
}

// Requests of the child: "O", the include type (1: system), the parent's number and the name,
// answered "1", the number and the marked text, or "0"; "C" and the number, answered empty.
std::string Serve(IncludeContext& ctx, const std::string& request)
{
    // Byte 0 is the letter, byte 1 the type, bytes 2 to 5 the parent's number, and the name starts
    // at byte 6, hence the least size of 6. A close request is exactly 5 bytes: the letter and the
    // number.
    if (request.size() >= 6 && request[0] == 'O')
    {
        uint32_t number = 0;
        std::string marked;
        if (!OpenInclude(ctx, request[1] == '1', request.substr(6), GetWord(request, 2), number,
                         marked))
            return "0";
        std::string answer = "1";
        PutWord(answer, number);
        return answer + marked;
    }
    if (request.size() == 5 && request[0] == 'C')
        CloseInclude(ctx, GetWord(request, 1));
    // An unknown request gets the same empty answer as a close. ChildOpenInclude would read it as
    // a refusal, since a good answer has at least 5 bytes.
    return {};
}

// The child's side: the marked texts it was given (by their address, which the preprocessor
// hands back as the parent of nested includes and to close), and its allocations.
struct ChildContext
{
    // Each text lies in a string object of its own on the heap. The address handed to the
    // preprocessor thus stays the same while the map changes, even for a short text that is stored
    // within the string object itself.
    std::map<const char*, std::pair<std::unique_ptr<std::string>, uint32_t>> open;
    size_t allocated = 0;
    bool overBudget = false;
};

constexpr size_t kBlockHeader = 16; // keeps the blocks' alignment

// Counts the requested bytes against the budget and writes the size into a header before the
// block, because Free needs it to count down. A request for 100 bytes takes 116 from malloc,
// stores 100 at the start and returns the address 16 bytes further on. Going past the budget sets
// overBudget, by which Preprocess tells this case from a malloc that failed.
void* MOJOSHADERCALL Allocate(int bytes, void* data)
{
    auto* ctx = static_cast<ChildContext*>(data);
    const size_t size = bytes > 0 ? static_cast<size_t>(bytes) : 1;
    if (ctx->allocated + size > kPreprocessorBudget)
    {
        ctx->overBudget = true;
        return nullptr;
    }
    auto* block = static_cast<unsigned char*>(std::malloc(size + kBlockHeader));
    if (!block)
        return nullptr;
    std::memcpy(block, &size, sizeof size);
    ctx->allocated += size;
    return block + kBlockHeader;
}

// Steps back over the header to the address that malloc gave, and takes the stored size off the
// count. It works only for pointers from Allocate; null is ignored.
void MOJOSHADERCALL Free(void* p, void* data)
{
    if (!p)
        return;
    unsigned char* block = static_cast<unsigned char*>(p) - kBlockHeader;
    size_t size = 0;
    std::memcpy(&size, block, sizeof size);
    static_cast<ChildContext*>(data)->allocated -= size;
    std::free(block);
}

// Asks the parent process for the file and waits for its marked text. On a refusal it returns 0
// without a reason, because the message has already been noted on the parent's side in
// IncludeContext.
int MOJOSHADERCALL ChildOpenInclude(MOJOSHADER_includeType type, const char* name,
                                    const char* parent, const char** data, unsigned int* bytes,
                                    MOJOSHADER_malloc, MOJOSHADER_free, void* d)
{
    auto* ctx = static_cast<ChildContext*>(d);
    *data = nullptr;
    *bytes = 0;
    // The preprocessor names the including file by the address of its text. The main text has no
    // entry here, so it is not found and goes out as number 0.
    const auto it = ctx->open.find(parent);
    std::string request = type == MOJOSHADER_INCLUDETYPE_SYSTEM ? "O1" : "O0";
    PutWord(request, it != ctx->open.end() ? it->second.second : 0);
    request += name ? name : "";
    std::string answer;
    // The status character and the four bytes of the number make 5 the least size of a good
    // answer, which is that of an empty file. The text itself begins at byte 5.
    if (!shadercode::AskParent(request, answer, kMaxIncludeBytes * 2 + 64) || answer.size() < 5 ||
        answer[0] != '1')
        return 0;
    auto text = std::make_unique<std::string>(answer.substr(5));
    const char* key = text->c_str();
    *data = key;
    *bytes = static_cast<unsigned int>(text->size());
    ctx->open[key] = {std::move(text), GetWord(answer, 1)};
    return 1;
}

// Tells the parent first, so that the caller's handler gets its Close when the preprocessor is
// done with the file, and then frees the text by erasing the entry. After that the address is no
// longer valid.
void MOJOSHADERCALL ChildCloseInclude(const char* data, MOJOSHADER_malloc, MOJOSHADER_free, void* d)
{
    auto* ctx = static_cast<ChildContext*>(d);
    const auto it = ctx->open.find(data);
    if (it == ctx->open.end())
        return;
    std::string request = "C";
    PutWord(request, it->second.second);
    std::string answer;
    shadercode::AskParent(request, answer);
    ctx->open.erase(it);
}

// Runs the preprocessor over the marked text (in the child): "1" and the output, or "0" and
// the error lines.
std::string Preprocess(const std::string& file, const std::string& marked,
                       const std::vector<MOJOSHADER_preprocessorDefine>& macros)
{
    // Free counts down in this object, so the preprocessor's data has to be freed before the
    // function returns, on the failing paths as well.
    ChildContext ctx;
    const MOJOSHADER_preprocessData* pp = MOJOSHADER_preprocess(
        file.c_str(), marked.c_str(), static_cast<unsigned int>(marked.size()),
        macros.empty() ? nullptr : macros.data(), static_cast<unsigned int>(macros.size()),
        ChildOpenInclude, ChildCloseInclude, Allocate, Free, &ctx);
    // The budget flag is looked at even when there is a result: the preprocessor may have carried
    // on after a refused allocation, and such a result could be incomplete.
    if (!pp || ctx.overBudget)
    {
        if (pp)
            MOJOSHADER_freePreprocessData(pp);
        return ctx.overBudget ? "0" + file + ": error: the text expands beyond 64 MB\n"
                              : "0" + file + ": error: out of memory\n";
    }
    // The first character is the status that ParseEffect reads. It starts as '0' with the error
    // lines added behind it, and is changed to '1' only when the output is taken.
    std::string out = "0";
    if (pp->error_count > 0 || !pp->output)
    {
        for (int i = 0; i < pp->error_count; ++i)
        {
            const MOJOSHADER_error& e = pp->errors[i];
            out += std::string(e.filename ? e.filename : file.c_str());
            if (e.error_position >= 0)
                out += "(" + std::to_string(e.error_position) + ")";
            out += ": error: " + std::string(e.error ? e.error : "preprocessing failed") + "\n";
        }
        if (pp->error_count <= 0)
            out += file + ": error: preprocessing failed\n";
    }
    else if (static_cast<size_t>(std::max(0, pp->output_len)) > kMaxPreprocessedBytes)
        out += file + ": error: the preprocessed text is larger than 64 MB\n";
    else
    {
        out[0] = '1';
        out.append(pp->output, static_cast<size_t>(std::max(0, pp->output_len)));
    }
    MOJOSHADER_freePreprocessData(pp);
    return out;
}

// The preprocessing child: the file's name, the marked text and the macros (their count, then
// each name and value) in; what Preprocess gives out.
std::string PreprocessInChild(const std::string& input)
{
    // The fields are read in the order in which ParseEffect puts them, so a change on one side
    // needs the same change on the other.
    size_t at = 0;
    std::string file, marked, count;
    if (!shadercode::TakeField(input, at, file) || !shadercode::TakeField(input, at, marked) ||
        !shadercode::TakeField(input, at, count))
        return "0";
    // Two strings for each macro, name and value. The vector has its full size before the pointers
    // are taken, because the macro list points into these strings and they must not move while
    // Preprocess runs.
    std::vector<std::string> strings(std::strtoul(count.c_str(), nullptr, 10) * 2);
    for (std::string& s : strings)
        if (!shadercode::TakeField(input, at, s))
            return "0";
    std::vector<MOJOSHADER_preprocessorDefine> macros;
    for (size_t i = 0; i + 1 < strings.size(); i += 2)
        macros.push_back({strings[i].c_str(), strings[i + 1].c_str()});
    return Preprocess(file, marked, macros);
}

// ---------------------------------------------------------------------------------------------
// Tokens

enum class Tok : uint8_t
{
    End,
    Ident,
    Number,
    String,
    Punct,
};

// The text is a view into the preprocessed output, which has to outlive the tokens. file and line
// come from the last line marker and so mean the place in the source, not in the reflowed text;
// file is an index into the parser's list of names.
struct Token
{
    Tok kind = Tok::End;
    std::string_view text;
    uint32_t file = 0;
    uint32_t line = 0;
    bool lineStart = false; // first token of a source line
};

bool IsIdentStart(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsIdentChar(char c)
{
    return IsIdentStart(c) || IsDigit(c);
}

// Carries nothing, since whoever throws it has already added the message to m_errors. Run catches
// it and returns false.
struct ParseError
{
};

// Parses by recursive descent: TopLevel picks a technique, a structure or a declaration, and a
// method that reads something leaves m_pos just behind it. The token list is complete before
// parsing starts and does not change afterwards, so references from Peek and Next stay valid while
// the position moves on. Results go to m_out, which Run sets first, and the tokens to hide go to
// m_cut. An object serves for one Run, as its tokens and names are not reset.
class Parser
{
public:
    Parser(std::string_view text, std::vector<std::string> files, uint32_t flags,
           std::string& errors)
        : m_text(text), m_errors(errors), m_flags(flags), m_files(std::move(files))
    {
    }

    bool Run(EffectDescription& out)
    {
        try
        {
            Lex();
            m_out = &out;
            while (Peek().kind != Tok::End)
                TopLevel();
            // This has to wait until the whole text is read, because a pass may compile a function
            // that is written further down.
            CheckPrograms();
            BuildHlsl();
            out.functions = m_functions;
            return true;
        }
        catch (const ParseError&)
        {
            // What was read before the error stays in out, so the caller must go by the result and
            // not by the content.
            return false;
        }
    }

private:
    // --- lexing ---
    void Lex()
    {
        const char* p = m_text.data();
        const char* end = p + m_text.size();
        uint32_t file = 0, line = 1;
        bool lineStart = true;
        while (p < end)
        {
            char c = *p;
            // A newline is a plain blank here. The preprocessor reflows the text, so counting
            // newlines would give wrong numbers; only the markers move the line.
            if (c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == '\v')
            {
                ++p;
                continue;
            }
            Token t;
            t.file = file;
            t.line = line;
            const char* start = p;
            if (IsIdentStart(c))
            {
                while (p < end && IsIdentChar(*p))
                    ++p;
                t.kind = Tok::Ident;
            }
            else if (IsDigit(c) || (c == '.' && p + 1 < end && IsDigit(p[1])))
            {
                // The letters a to f are digits here, so the F of 0x1F belongs to the value 31 and
                // is not taken as a suffix. The suffix loop below can then find only h, u or l.
                if (c == '0' && p + 1 < end && (p[1] == 'x' || p[1] == 'X'))
                {
                    p += 2;
                    while (p < end && std::isxdigit(static_cast<unsigned char>(*p)))
                        ++p;
                }
                else
                {
                    while (p < end && (IsDigit(*p) || *p == '.'))
                        ++p;
                    if (p < end && (*p == 'e' || *p == 'E'))
                    {
                        // The exponent is taken only when a digit follows, with or without a sign:
                        // 1e-3 is one number, but in 2em the number is 2 and em becomes an
                        // identifier.
                        const char* q = p + 1;
                        if (q < end && (*q == '+' || *q == '-'))
                            ++q;
                        if (q < end && IsDigit(*q))
                        {
                            p = q;
                            while (p < end && IsDigit(*p))
                                ++p;
                        }
                    }
                }
                while (p < end && (*p == 'f' || *p == 'F' || *p == 'h' || *p == 'H' || *p == 'u' ||
                                   *p == 'U' || *p == 'l' || *p == 'L'))
                    ++p;
                t.kind = Tok::Number;
            }
            else if (c == '"')
            {
                ++p;
                while (p < end && *p != '"' && *p != '\n')
                {
                    // An escaped quote does not end the string. The token keeps its quotes and
                    // backslashes as written; StringValue resolves them later.
                    if (*p == '\\' && p + 1 < end && p[1] != '\n')
                        ++p;
                    ++p;
                }
                if (p >= end || *p != '"')
                {
                    t.text = std::string_view(start, static_cast<size_t>(p - start));
                    Fail(t, "unterminated string");
                }
                ++p;
                t.kind = Tok::String;
            }
            else
            {
                ++p;
                t.kind = Tok::Punct;
            }
            t.text = std::string_view(start, static_cast<size_t>(p - start));

            // A line marker: the line and file of what follows.
            if (t.kind == Tok::Ident && t.text == kMarker)
            {
                // The numbers are read straight from the characters. strtoul needs something to
                // stop it at the end of the text, and that is the terminator of the std::string
                // that ParseEffect passes as the view. A __fxline without two numbers, or with a
                // file number outside the list, stays an ordinary identifier.
                const char* q = p;
                while (q < end && (*q == ' ' || *q == '\t'))
                    ++q;
                char* numberEnd = nullptr;
                unsigned long number = std::strtoul(q, &numberEnd, 10);
                const char* r = numberEnd;
                while (r < end && (*r == ' ' || *r == '\t'))
                    ++r;
                char* fileEnd = nullptr;
                unsigned long fileNumber = std::strtoul(r, &fileEnd, 10);
                if (numberEnd != q && fileEnd != r && fileNumber < m_files.size())
                {
                    file = static_cast<uint32_t>(fileNumber);
                    line = static_cast<uint32_t>(std::min<unsigned long>(number, 0xFFFFFFFFu));
                    // Apart from the start of the text, only a marker sets this. The line breaks
                    // in asm blocks and the #line directives of the HLSL text both depend on it.
                    lineStart = true;
                    p = fileEnd;
                    continue;
                }
            }
            t.lineStart = lineStart;
            lineStart = false;
            m_tokens.push_back(t);
        }
        // Closes the list. Peek clamps to this token and Next does not move past it, so the
        // parsing methods can look ahead without checking bounds; their loops must test for End
        // instead, or they would not finish on a text that breaks off.
        Token endToken;
        endToken.file = file;
        endToken.line = line;
        m_tokens.push_back(endToken);
    }

    // --- helpers ---
    std::string Where(const Token& t) const
    {
        return m_files[t.file] + "(" + std::to_string(t.line) + ")";
    }

    [[noreturn]] void Fail(const Token& t, const std::string& message)
    {
        m_errors += Where(t) + ": error: " + message + "\n";
        throw ParseError();
    }

    static std::string Show(const Token& t)
    {
        if (t.kind == Tok::End)
            return "end of file";
        return "'" + std::string(t.text.substr(0, 64)) + "'";
    }

    const Token& Peek(size_t ahead = 0) const
    {
        size_t i = std::min(m_pos + ahead, m_tokens.size() - 1);
        return m_tokens[i];
    }

    const Token& Next()
    {
        const Token& t = m_tokens[m_pos];
        if (m_pos + 1 < m_tokens.size())
            ++m_pos;
        return t;
    }

    bool IsPunct(char c, size_t ahead = 0) const
    {
        const Token& t = Peek(ahead);
        return t.kind == Tok::Punct && t.text[0] == c;
    }

    static bool Is(const Token& t, std::string_view word)
    {
        return t.kind == Tok::Ident && t.text == word;
    }

    static bool IsNoCase(const Token& t, std::string_view word)
    {
        return t.kind == Tok::Ident && t.text.size() == word.size() &&
               strncasecmp(t.text.data(), word.data(), word.size()) == 0;
    }

    void Expect(char c, const char* what)
    {
        if (!IsPunct(c))
            Fail(Peek(), std::string("expected '") + c + "' " + what + ", found " + Show(Peek()));
        Next();
    }

    std::string ExpectIdent(const char* what)
    {
        if (Peek().kind != Tok::Ident)
            Fail(Peek(), std::string("expected ") + what + ", found " + Show(Peek()));
        return std::string(Next().text);
    }

    // Skips a balanced block that starts at the current token ('{', '(' or '<').
    void SkipBalanced(char open, char close)
    {
        // The first token is remembered so that a missing end is reported where the block begins
        // and not at the end of the file. Only the one pair of characters is counted; other
        // brackets are passed over, and those within strings are not seen as they belong to a
        // String token.
        const Token& first = Peek();
        Expect(open, "");
        uint32_t depth = 1;
        while (depth)
        {
            const Token& t = Peek();
            if (t.kind == Tok::End)
                Fail(first, std::string("unterminated '") + open + "' block");
            if (t.kind == Tok::Punct && t.text[0] == open)
                ++depth;
            else if (t.kind == Tok::Punct && t.text[0] == close)
                --depth;
            Next();
        }
    }

    // Hides the tokens from the first position up to, but not including, the second. Cutting a
    // token twice does no harm, so an inner method may cut a part of what its caller cuts as a
    // whole.
    void Cut(size_t from, size_t to)
    {
        if (m_cut.size() < m_tokens.size())
            m_cut.resize(m_tokens.size(), false);
        for (size_t i = from; i < to && i < m_cut.size(); ++i)
            m_cut[i] = true;
    }

    // --- types ---
    struct Type
    {
        // NumericType relies on these starting values: for float3 it sets only the columns, and
        // the single row comes from here. A Type therefore has to be fresh when it is passed in.
        D3DXPARAMETER_CLASS cls = D3DXPC_SCALAR;
        D3DXPARAMETER_TYPE type = D3DXPT_VOID;
        uint32_t rows = 1;
        uint32_t columns = 1;
        bool structure = false;
    };

    // Compares only the beginning of the name and reports how much of it matched, so "uint4" gives
    // the int type and length 4. Whether the rest makes sense is for NumericType to decide. half
    // and double are stored as float, uint and dword as int.
    static bool NumericBase(std::string_view name, D3DXPARAMETER_TYPE& type, size_t& length)
    {
        static const struct
        {
            const char* name;
            D3DXPARAMETER_TYPE type;
        } bases[] = {{"float", D3DXPT_FLOAT}, {"half", D3DXPT_FLOAT}, {"double", D3DXPT_FLOAT},
                     {"int", D3DXPT_INT},     {"uint", D3DXPT_INT},   {"dword", D3DXPT_INT},
                     {"bool", D3DXPT_BOOL}};
        for (const auto& b : bases)
        {
            size_t n = std::strlen(b.name);
            if (name.substr(0, n) == b.name)
            {
                type = b.type;
                length = n;
                return true;
            }
        }
        return false;
    }

    // A numeric type name ("float", "float3", "float4x4", "matrix", "vector"); false otherwise.
    static bool NumericType(std::string_view name, Type& out)
    {
        if (name == "matrix")
        {
            out = {D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, false};
            return true;
        }
        if (name == "vector")
        {
            out = {D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, false};
            return true;
        }
        D3DXPARAMETER_TYPE type;
        size_t n;
        if (!NumericBase(name, type, n))
            return false;
        // The rest may be empty, one digit, or two digits around an x, each from 1 to 4: float4x3
        // has 4 rows and 3 columns. Anything else, such as float5 or floaty, is no numeric type
        // but may still name a structure. out.type has been changed by then, so out means nothing
        // after a false.
        std::string_view rest = name.substr(n);
        out.type = type;
        if (rest.empty())
        {
            out.cls = D3DXPC_SCALAR;
            return true;
        }
        auto digit = [](char c) { return c >= '1' && c <= '4'; };
        if (rest.size() == 1 && digit(rest[0]))
        {
            out.cls = D3DXPC_VECTOR;
            out.columns = static_cast<uint32_t>(rest[0] - '0');
            return true;
        }
        if (rest.size() == 3 && digit(rest[0]) && rest[1] == 'x' && digit(rest[2]))
        {
            out.cls = D3DXPC_MATRIX_COLUMNS;
            out.rows = static_cast<uint32_t>(rest[0] - '0');
            out.columns = static_cast<uint32_t>(rest[2] - '0');
            return true;
        }
        return false;
    }

    // Case is ignored, so Texture and sampler2d are accepted as well, whereas numeric type names
    // have to match exactly.
    static bool ObjectType(std::string_view name, Type& out)
    {
        static const struct
        {
            const char* name;
            D3DXPARAMETER_TYPE type;
        } objects[] = {{"string", D3DXPT_STRING},          {"texture", D3DXPT_TEXTURE},
                       {"texture1D", D3DXPT_TEXTURE1D},    {"texture2D", D3DXPT_TEXTURE2D},
                       {"texture3D", D3DXPT_TEXTURE3D},    {"textureCUBE", D3DXPT_TEXTURECUBE},
                       {"sampler", D3DXPT_SAMPLER},        {"sampler1D", D3DXPT_SAMPLER1D},
                       {"sampler2D", D3DXPT_SAMPLER2D},    {"sampler3D", D3DXPT_SAMPLER3D},
                       {"samplerCUBE", D3DXPT_SAMPLERCUBE}};
        for (const auto& o : objects)
        {
            if (name.size() == std::strlen(o.name) &&
                strncasecmp(name.data(), o.name, name.size()) == 0)
            {
                out = {D3DXPC_OBJECT, o.type, 1, 1, false};
                return true;
            }
        }
        return false;
    }

    // Rests on the order of D3DXPARAMETER_TYPE, in which the texture types follow one another;
    // IsSampler does the same with the sampler types.
    static bool IsTexture(D3DXPARAMETER_TYPE t)
    {
        return t >= D3DXPT_TEXTURE && t <= D3DXPT_TEXTURECUBE;
    }

    static bool IsSampler(D3DXPARAMETER_TYPE t)
    {
        return t >= D3DXPT_SAMPLER && t <= D3DXPT_SAMPLERCUBE;
    }

    static bool IsNumeric(D3DXPARAMETER_TYPE t)
    {
        return t == D3DXPT_BOOL || t == D3DXPT_INT || t == D3DXPT_FLOAT;
    }

    // Parses a type at the current token; false (nothing consumed) when it is none.
    bool ParseType(Type& out)
    {
        const Token& t = Peek();
        if (t.kind != Tok::Ident)
            return false;
        if ((t.text == "matrix" || t.text == "vector") && IsPunct('<', 1))
        {
            // vector<float, 4>, matrix<float, 4, 4>
            bool isMatrix = t.text == "matrix";
            Next();
            Next();
            Type base;
            if (Peek().kind != Tok::Ident || !NumericType(Peek().text, base) ||
                base.cls != D3DXPC_SCALAR)
                Fail(Peek(),
                     "expected a scalar type in " + std::string(isMatrix ? "matrix" : "vector"));
            Next();
            out = base;
            Expect(',', "in the type");
            // For a matrix the first size is the rows and the second the columns, so matrix<float,
            // 4, 3> equals float4x3 and vector<float, 3> equals float3.
            uint32_t a = SmallCount("a size", 4);
            uint32_t b = 1;
            if (isMatrix)
            {
                Expect(',', "in the type");
                b = SmallCount("a size", 4);
                out.cls = D3DXPC_MATRIX_COLUMNS;
                out.rows = a;
                out.columns = b;
            }
            else
            {
                out.cls = D3DXPC_VECTOR;
                out.columns = a;
            }
            Expect('>', "after the type");
            return true;
        }
        if (NumericType(t.text, out) || ObjectType(t.text, out))
        {
            Next();
            return true;
        }
        if (t.text == "void")
        {
            out = {};
            Next();
            return true;
        }
        // A structure counts as a type only from its definition on. For a name that is not found
        // nothing is consumed, and the caller reports it at this token.
        for (const std::string& s : m_structs)
        {
            if (t.text == s)
            {
                out = {D3DXPC_STRUCT, D3DXPT_VOID, 1, 1, true};
                Next();
                return true;
            }
        }
        return false;
    }

    // Takes a whole number from 1 to the limit. Since 0 and fractions are refused here, callers
    // can use the result as a size or a factor without checking it again.
    uint32_t SmallCount(const char* what, uint32_t limit)
    {
        const Token& t = Peek();
        if (t.kind != Tok::Number)
            Fail(t, std::string("expected ") + what + ", found " + Show(t));
        uint64_t v = 0;
        if (!ParseInteger(t.text, v) || v < 1 || v > limit)
            Fail(t, std::string(what) + " must be between 1 and " + std::to_string(limit));
        Next();
        return static_cast<uint32_t>(v);
    }

    // Takes decimal and hex integers with u or l suffixes and refuses the rest, so that
    // NumberValue can go on to floating point: "16u" gives 16 and "0x1F" gives 31, while "1.5",
    // "1e3" and "10f" return false. The test for an exponent is left out for hex, where e is a
    // digit. A number beyond 64 bits sets errno and is refused too, which is why errno is cleared
    // first.
    static bool ParseInteger(std::string_view text, uint64_t& out)
    {
        std::string s(text);
        while (!s.empty() &&
               (s.back() == 'u' || s.back() == 'U' || s.back() == 'l' || s.back() == 'L'))
            s.pop_back();
        if (s.empty() || s.find('.') != std::string::npos)
            return false;
        bool hex = s.size() > 2 && s[0] == '0' && (s[1] == 'x' || s[1] == 'X');
        if (!hex && s.find_first_of("eE") != std::string::npos)
            return false;
        errno = 0;
        char* end = nullptr;
        unsigned long long v = std::strtoull(s.c_str(), &end, hex ? 16 : 10);
        if (errno || *end)
            return false;
        out = v;
        return true;
    }

    // Integers are tried first, so that hex works and the F of 0x1F is not stripped as a suffix.
    // "2.5f" loses its f and goes to strtod. A value too large for a double, such as 1e999,
    // becomes 0, so Word gets no infinity.
    static double NumberValue(std::string_view text)
    {
        uint64_t i;
        if (ParseInteger(text, i))
            return static_cast<double>(i);
        std::string s(text);
        while (!s.empty() &&
               (s.back() == 'f' || s.back() == 'F' || s.back() == 'h' || s.back() == 'H'))
            s.pop_back();
        double v = std::strtod(s.c_str(), nullptr);
        return std::isfinite(v) ? v : 0.0;
    }

    // --- values ---

    // Numbers of an initializer up to ';' or ',' (at depth 0) or a closing '>' of annotations:
    // constructors and braces are looked through.
    std::vector<double> NumberList(const char* what)
    {
        // Gives the numbers flat and in the order written: { {1, 2}, {3, 4} } and float4(1, 2, 3,
        // 4) both yield 1, 2, 3, 4. The ';' or ',' that ends the value is left for the caller, and
        // so is the check of how many numbers there should be.
        std::vector<double> values;
        uint32_t depth = 0;
        const Token& first = Peek();
        for (;;)
        {
            const Token& t = Peek();
            if (t.kind == Tok::End)
                Fail(first, std::string("unterminated ") + what);
            if (t.kind == Tok::Punct)
            {
                char c = t.text[0];
                // Outside all brackets a comma begins the next declarator, as in "float a = 1, b =
                // 2", and so ends this value. Inside brackets it merely separates numbers and is
                // skipped below.
                if (depth == 0 && (c == ';' || c == ','))
                    break;
                if (c == '{' || c == '(')
                {
                    if (++depth > 32)
                        Fail(t, std::string(what) + " nested too deeply");
                    Next();
                    continue;
                }
                if (c == '}' || c == ')')
                {
                    if (depth == 0)
                        Fail(t, "unbalanced " + Show(t) + " in " + what);
                    --depth;
                    Next();
                    continue;
                }
                if (c == ',')
                {
                    Next();
                    continue;
                }
                if (c == '-' || c == '+')
                {
                    Next();
                    const Token& n = Peek();
                    // A sign goes only with the number right behind it; -float3(1, 2, 3) is
                    // refused, as constants are not computed here.
                    if (n.kind != Tok::Number)
                        Fail(n, std::string("expected a number in ") + what);
                    double v = NumberValue(n.text);
                    values.push_back(c == '-' ? -v : v);
                    Next();
                    Limit(values, t);
                    continue;
                }
                Fail(t, "unexpected " + Show(t) + " in " + what);
            }
            if (t.kind == Tok::Number)
            {
                values.push_back(NumberValue(t.text));
                Next();
                Limit(values, t);
                continue;
            }
            if (t.kind == Tok::Ident)
            {
                if (IsNoCase(t, "true") || IsNoCase(t, "false"))
                {
                    values.push_back(IsNoCase(t, "true") ? 1.0 : 0.0);
                    Next();
                    continue;
                }
                Type ignored;
                // Only the constructor's name is skipped here. Its parenthesis is counted as depth
                // in the next round, just like a brace.
                if ((NumericType(t.text, ignored)) && IsPunct('(', 1))
                {
                    Next();
                    continue;
                }
                Fail(t, "expected a constant in " + std::string(what) + ", found " + Show(t));
            }
            Fail(t, "unexpected " + Show(t) + " in " + what);
        }
        if (depth)
            Fail(first, std::string("unbalanced braces in ") + what);
        return values;
    }

    void Limit(const std::vector<double>& values, const Token& t)
    {
        // 16 is the size of the largest element, a 4x4 matrix, so a longer list could not fit even
        // the largest array.
        if (values.size() > kMaxElements * 16)
            Fail(t, "too many values");
    }

    static uint32_t FloatBits(float f)
    {
        uint32_t u;
        std::memcpy(&u, &f, 4);
        return u;
    }

    // Gives the 32 bits in which a value is stored. A float keeps its bit pattern, and a bool
    // becomes 0 or 1. An integer drops its fraction and is clamped to the range from the lowest
    // signed to the highest unsigned value, so that the casts are defined: 2.9 gives 2, while -1
    // and 4294967295 both give 0xFFFFFFFF. Values above 2147483647 are cast as unsigned, which
    // keeps constants with the top bit set.
    static uint32_t Word(D3DXPARAMETER_TYPE type, double v)
    {
        if (type == D3DXPT_FLOAT)
            return FloatBits(static_cast<float>(v));
        if (type == D3DXPT_BOOL)
            return v != 0.0 ? 1u : 0u;
        double clamped = std::fmax(-2147483648.0, std::fmin(4294967295.0, std::trunc(v)));
        if (clamped > 2147483647.0)
            return static_cast<uint32_t>(clamped);
        return static_cast<uint32_t>(static_cast<int32_t>(clamped));
    }

    // Joins strings that follow one another, as C does. After a backslash, n and t become newline
    // and tab, and another character stands for itself, so an escaped quote or backslash gives
    // just that character. Taking off the first and last character relies on Lex, which lets only
    // closed strings through.
    std::string StringValue()
    {
        const Token& t = Peek();
        if (t.kind != Tok::String)
            Fail(t, "expected a string, found " + Show(t));
        std::string s;
        while (Peek().kind == Tok::String)
        {
            std::string_view raw = Next().text;
            raw = raw.substr(1, raw.size() - 2);
            for (size_t i = 0; i < raw.size(); ++i)
            {
                char c = raw[i];
                if (c == '\\' && i + 1 < raw.size())
                {
                    char e = raw[++i];
                    c = e == 'n' ? '\n' : e == 't' ? '\t' : e;
                }
                s += c;
            }
        }
        return s;
    }

    // --- declarations ---

    void TopLevel()
    {
        const Token& t = Peek();
        if (IsNoCase(t, "technique"))
        {
            // A technique is read in full here and then hidden from the HLSL text. A structure is
            // treated the other way round: it is skipped over, but its tokens stay in that text.
            size_t from = m_pos;
            Technique();
            Cut(from, m_pos);
            return;
        }
        if (Is(t, "struct"))
        {
            Next();
            std::string name = ExpectIdent("a structure name");
            // Only the name is kept, so that later declarations recognise it as a type; the
            // members are not read. A mere "struct X;" adds no name.
            if (IsPunct('{'))
            {
                SkipBalanced('{', '}');
                m_structs.push_back(name);
            }
            Expect(';', "after the structure");
            return;
        }
        if (IsPunct(';'))
        {
            Next();
            return;
        }
        Declaration();
    }

    void Declaration()
    {
        size_t start = m_pos;
        bool isStatic = false, shared = false, rowMajor = false, columnMajor = false;
        // Modifiers come before it is known whether a function or a variable follows, and static
        // may come after const. Their positions are therefore collected here and cut only at the
        // end, and functions and static variables keep them.
        std::vector<size_t> dropTokens; // modifiers the HLSL compiler does not get
        for (;;)
        {
            const Token& t = Peek();
            if (Is(t, "static"))
                isStatic = true;
            else if (Is(t, "shared"))
            {
                shared = true;
                dropTokens.push_back(m_pos);
            }
            else if (Is(t, "row_major"))
                rowMajor = true;
            else if (Is(t, "column_major"))
                columnMajor = true;
            else if (Is(t, "const") || Is(t, "extern"))
                dropTokens.push_back(m_pos);
            else if (!(Is(t, "uniform") || Is(t, "volatile") || Is(t, "inline")))
                break;
            Next();
        }
        Type type;
        const Token& typeToken = Peek();
        if (!ParseType(type))
        {
            if (typeToken.kind == Tok::Ident)
                Fail(typeToken, "unknown type " + Show(typeToken));
            Fail(typeToken, "unexpected " + Show(typeToken));
        }
        // row_major decides first. Without it the compile flag counts, unless column_major is
        // written. Only the class changes between rows and columns; the sizes stay as they were
        // declared.
        bool rows = rowMajor || ((m_flags & D3DXSHADER_PACKMATRIX_ROWMAJOR) && !columnMajor);
        if (type.cls == D3DXPC_MATRIX_COLUMNS && rows)
            type.cls = D3DXPC_MATRIX_ROWS;

        const Token& nameToken = Peek();
        std::string name = ExpectIdent("a name");
        if (IsPunct('('))
        {
            // A function: the HLSL compiler gets it whole.
            size_t from = m_pos;
            SkipBalanced('(', ')');
            if (IsPunct(':'))
            {
                Next();
                ExpectIdent("a semantic");
            }
            if (IsPunct('{'))
                SkipBalanced('{', '}');
            else
                Expect(';', "after the function declaration");
            // Keeps each identifier from the opening parenthesis to the end of the body, without
            // telling calls from variables or types, for ReachableNames to follow. Overloads and
            // prototypes each add an entry under the same name.
            FunctionDecl f;
            f.name = name;
            for (size_t i = from; i < m_pos; ++i)
                if (m_tokens[i].kind == Tok::Ident)
                    f.identifiers.emplace_back(m_tokens[i].text);
            m_functions.push_back(std::move(f));
            return;
        }
        // Samplers are left out on purpose: shader code samples through them, so their declaration
        // stays in the HLSL text and loses only the sampler_state block and other parts meant for
        // the effect.
        bool objectDecl =
            type.cls == D3DXPC_OBJECT && (type.type == D3DXPT_STRING || IsTexture(type.type));
        for (;;)
        {
            Declarator(type, name, nameToken, isStatic, shared, objectDecl);
            if (IsPunct(','))
            {
                Next();
                const Token& next = Peek();
                name = ExpectIdent("a name");
                (void)next;
                continue;
            }
            Expect(';', "after the declaration");
            break;
        }
        // A static variable is no parameter and cannot be set from outside, so its value has to
        // reach the HLSL compiler with the text. That is why nothing of it is cut.
        if (!isStatic)
        {
            if (objectDecl)
                Cut(start, m_pos); // strings and textures are the effect's only
            else
                for (size_t i : dropTokens)
                    Cut(i, i + 1);
        }
    }

    void Declarator(const Type& type, const std::string& name, const Token& nameToken,
                    bool isStatic, bool shared, bool objectDecl)
    {
        if (type.type == D3DXPT_VOID && !type.structure)
            Fail(nameToken, "variable '" + name + "' of type void");
        uint32_t elements = 0;
        if (IsPunct('['))
        {
            Next();
            elements = SmallCount("an array size", kMaxElements);
            Expect(']', "after the array size");
            if (IsPunct('['))
                Fail(Peek(), "arrays of arrays are not supported");
            if (type.cls == D3DXPC_OBJECT)
                Fail(nameToken, "arrays of strings, textures and samplers are not supported");
        }
        ParameterDecl p;
        p.name = name;
        p.cls = type.cls;
        p.type = type.type;
        p.rows = type.rows;
        p.columns = type.columns;
        p.elements = elements;
        if (shared)
            p.flags |= D3DX_PARAMETER_SHARED;

        // : SEMANTIC, : register(c0)
        while (IsPunct(':'))
        {
            size_t from = m_pos;
            Next();
            const Token& s = Peek();
            // Register and packing directions are skipped but not cut, since they are meant for
            // the HLSL compiler. A semantic goes the other way, into the parameter and out of the
            // text; if several are written, the last one counts.
            if (Is(s, "register") || Is(s, "packoffset"))
            {
                Next();
                SkipBalanced('(', ')');
                continue;
            }
            p.semantic = ExpectIdent("a semantic");
            if (!isStatic)
                Cut(from, m_pos);
        }
        if (IsPunct('<'))
        {
            size_t from = m_pos;
            p.annotations = Annotations();
            if (!isStatic)
                Cut(from, m_pos);
        }
        if (IsPunct('='))
        {
            size_t from = m_pos;
            Next();
            Initializer(p, nameToken);
            // From here on the value lives in the parameter alone. For strings and textures there
            // is nothing to mark, as Declaration cuts the whole statement afterwards.
            if (!isStatic && !objectDecl)
                Cut(from, m_pos);
        }
        if (type.structure)
        {
            if (isStatic)
                return;
            Fail(nameToken, "structure parameter '" + name + "' is not supported");
        }
        if (isStatic)
            return; // not a parameter: the HLSL compiler keeps it
        // Without an initial value the parameter starts with zeros, so a numeric parameter has its
        // full number of words in either case: float4 a[3] gives 1 * 4 * 3 = 12.
        if (IsNumeric(p.type) && p.values.empty())
            p.values.assign(static_cast<size_t>(p.rows) * p.columns * std::max(1u, p.elements), 0u);
        AddWords(p.values.size(), nameToken);
        // The index has to be taken this late, because Annotations has added its own entries to
        // the same list in the meantime. For the same reason p is a local object: a reference into
        // the list would not survive its growth. topLevel then records which entries are
        // parameters and not annotations.
        uint32_t index = static_cast<uint32_t>(m_out->parameters.size());
        if (!m_parameterIndex.emplace(p.name, index).second)
            Fail(nameToken, "redefinition of '" + p.name + "'");
        m_out->parameters.push_back(std::move(p));
        m_out->topLevel.push_back(index);
    }

    // Sums the values over the whole effect, annotations included. The size of one array and Limit
    // bound a single parameter only, which many declarations together could exceed by far.
    void AddWords(size_t words, const Token& t)
    {
        m_words += words;
        if (m_words > kMaxValueWords)
            Fail(t, "the parameters hold too many values");
    }

    void Initializer(ParameterDecl& p, const Token& nameToken)
    {
        if (p.type == D3DXPT_STRING)
        {
            p.text = StringValue();
            return;
        }
        if (IsSampler(p.type))
        {
            const Token& t = Peek();
            if (!IsNoCase(t, "sampler_state"))
                Fail(t, "expected sampler_state, found " + Show(t));
            Next();
            Expect('{', "after sampler_state");
            // The states are gathered first and stored as one block. The parameter keeps the
            // number of the block and no pointer, because the list of blocks grows with each
            // further sampler.
            std::vector<Assignment> states;
            while (!IsPunct('}'))
            {
                if (Peek().kind == Tok::End)
                    Fail(t, "unterminated sampler_state block");
                states.push_back(StateAssignment(true));
            }
            Next();
            m_out->samplerStates.push_back(std::move(states));
            p.samplerStates = static_cast<uint32_t>(m_out->samplerStates.size() - 1);
            return;
        }
        if (IsTexture(p.type))
            Fail(Peek(), "textures take no initial value");
        // The numbers of a structure are checked for form and then dropped. Only a static one is
        // accepted in the end; Declarator refuses others right after this.
        if (p.cls == D3DXPC_STRUCT)
        {
            NumberList("an initial value");
            return;
        }
        std::vector<double> values = NumberList("an initial value");
        // "float4 c = 1" is spread to 1, 1, 1, 1. An array has to be written out in full, so
        // float2 a[3] needs 1 * 2 * 3 = 6 numbers.
        size_t expected = static_cast<size_t>(p.rows) * p.columns * std::max(1u, p.elements);
        if (values.size() == 1 && expected > 1 && p.elements == 0)
            values.assign(expected, values[0]); // a scalar fills the vector or matrix
        if (values.size() != expected)
            Fail(nameToken, "initial value of '" + p.name + "' has " +
                                std::to_string(values.size()) + " values, expected " +
                                std::to_string(expected));
        p.values.reserve(expected);
        for (double v : values)
            p.values.push_back(Word(p.type, v));
    }

    // Appends the annotations to the common parameter list, flagged as such, and returns their
    // indices in the order written. They are not entered in m_parameterIndex, so a state cannot
    // refer to one, and an annotation may have the same name as a parameter.
    std::vector<uint32_t> Annotations()
    {
        const Token& open = Peek();
        Expect('<', "");
        std::vector<uint32_t> out;
        while (!IsPunct('>'))
        {
            if (Peek().kind == Tok::End)
                Fail(open, "unterminated annotations");
            Type type;
            const Token& typeToken = Peek();
            if (!ParseType(type) || type.structure || type.type == D3DXPT_VOID ||
                (type.cls == D3DXPC_OBJECT && type.type != D3DXPT_STRING))
                Fail(typeToken, "expected the type of an annotation, found " + Show(typeToken));
            const Token& nameToken = Peek();
            ParameterDecl a;
            a.name = ExpectIdent("an annotation name");
            a.cls = type.cls;
            a.type = type.type;
            a.rows = type.rows;
            a.columns = type.columns;
            a.flags = D3DX_PARAMETER_ANNOTATION;
            if (IsPunct('['))
                Fail(Peek(), "annotation arrays are not supported");
            Expect('=', "after the annotation name");
            if (a.type == D3DXPT_STRING)
                a.text = StringValue();
            else
            {
                std::vector<double> values = NumberList("an annotation value");
                size_t expected = static_cast<size_t>(a.rows) * a.columns;
                if (values.size() == 1 && expected > 1)
                    values.assign(expected, values[0]);
                if (values.size() != expected)
                    Fail(nameToken, "annotation '" + a.name + "' has " +
                                        std::to_string(values.size()) + " values, expected " +
                                        std::to_string(expected));
                for (double v : values)
                    a.values.push_back(Word(a.type, v));
            }
            // The extra 1 makes string annotations count towards the limit too, although they hold
            // no words.
            AddWords(a.values.size() + 1, nameToken);
            Expect(';', "after the annotation");
            m_out->parameters.push_back(std::move(a));
            out.push_back(static_cast<uint32_t>(m_out->parameters.size() - 1));
        }
        Next();
        return out;
    }

    // --- techniques ---

    void Technique()
    {
        const Token& keyword = Next();
        TechniqueDecl t;
        if (Peek().kind == Tok::Ident)
            t.name = std::string(Next().text);
        if (IsPunct('<'))
            t.annotations = Annotations();
        Expect('{', "to open the technique");
        while (!IsPunct('}'))
        {
            const Token& p = Peek();
            if (p.kind == Tok::End)
                Fail(keyword, "unterminated technique");
            if (!IsNoCase(p, "pass"))
                Fail(p, "expected a pass, found " + Show(p));
            t.passes.push_back(Pass());
        }
        Next();
        // The name is optional, and techniques without one may repeat. A name that is given must
        // be unique, with upper and lower case told apart, although the keyword itself is matched
        // in either case.
        if (!t.name.empty() && !m_techniqueNames.insert(t.name).second)
            Fail(keyword, "redefinition of technique '" + t.name + "'");
        m_out->techniques.push_back(std::move(t));
    }

    // The assignments are kept in the order written, and a state that is assigned twice appears
    // twice. The name is optional and is not compared with those of other passes.
    PassDecl Pass()
    {
        const Token& keyword = Next();
        PassDecl p;
        if (Peek().kind == Tok::Ident)
            p.name = std::string(Next().text);
        if (IsPunct('<'))
            p.annotations = Annotations();
        Expect('{', "to open the pass");
        while (!IsPunct('}'))
        {
            if (Peek().kind == Tok::End)
                Fail(keyword, "unterminated pass");
            p.assignments.push_back(StateAssignment(false));
        }
        Next();
        return p;
    }

    // Finds only parameters that have been read completely, as Declarator enters each one after
    // its initial value. A texture therefore has to be declared above the sampler or technique
    // that uses it.
    uint32_t FindParameter(std::string_view name) const
    {
        auto it = m_parameterIndex.find(std::string(name));
        return it == m_parameterIndex.end() ? kNone : it->second;
    }

    // Reads one state with its optional index, its value and the ';'. It serves passes and
    // sampler_state blocks alike; the flag is passed to FindState and also forbids an index within
    // a block. The place is stored as text, so that it can still be named once the tokens are
    // gone.
    Assignment StateAssignment(bool samplerBlock)
    {
        const Token& nameToken = Peek();
        std::string name = ExpectIdent("a state name");
        Assignment a;
        a.where = Where(nameToken);
        a.state = FindState(name, samplerBlock);
        if (!a.state)
            Fail(nameToken,
                 (samplerBlock ? "unknown sampler state '" : "unknown state '") + name + "'");
        if (IsPunct('['))
        {
            if (!a.state->indexed || samplerBlock)
                Fail(Peek(), "state '" + name + "' takes no index");
            Next();
            const Token& t = Peek();
            uint64_t v = 0;
            if (t.kind != Tok::Number || !ParseInteger(t.text, v) || v > kMaxIndex)
                Fail(t, "the index of '" + name + "' must be a number from 0 to " +
                            std::to_string(kMaxIndex));
            Next();
            a.index = static_cast<uint32_t>(v);
            Expect(']', "after the index");
        }
        Expect('=', "after the state name");
        StateValue(a, name);
        Expect(';', "after the state value");
        return a;
    }

    void StateValue(Assignment& a, const std::string& name)
    {
        const StateInfo& s = *a.state;
        const Token& t = Peek();
        // A parameter: <name> or (name).
        if ((IsPunct('<') || IsPunct('(')) && Peek(1).kind == Tok::Ident &&
            (IsPunct(IsPunct('<') ? '>' : ')', 2)))
        {
            // Three tokens decide this: a bracket, an identifier and the matching bracket. A
            // single name in parentheses is therefore always taken as a parameter, so (TRUE) looks
            // for a parameter called TRUE and not for the constant.
            Next();
            const Token& ref = Next();
            Next();
            a.parameter = FindParameter(ref.text);
            if (a.parameter == kNone)
                Fail(ref, "unknown parameter '" + std::string(ref.text) + "'");
            const ParameterDecl& p = m_out->parameters[a.parameter];
            bool ok = false;
            switch (s.type)
            {
            case ValueType::Texture:
                ok = IsTexture(p.type);
                break;
            case ValueType::Sampler:
                ok = IsSampler(p.type);
                break;
            case ValueType::Shader:
                ok = false;
                break;
            case ValueType::Matrix:
                // The numeric types may be mixed here, but there must be 16 components, which only
                // a 4x4 type has.
                ok = IsNumeric(p.type) && p.elements == 0 && p.rows * p.columns == 16;
                break;
            // Shader constants take arrays as well, since one assignment can fill several
            // registers. The single states in the default case do not.
            case ValueType::Floats:
            case ValueType::Ints:
            case ValueType::Bools:
                ok = IsNumeric(p.type);
                break;
            default:
                ok = IsNumeric(p.type) && p.elements == 0;
                break;
            }
            if (!ok)
                Fail(ref, "parameter '" + p.name + "' does not fit state '" + name + "'");
            return;
        }
        switch (s.type)
        {
        case ValueType::Shader:
            ShaderValue(a, name);
            return;
        case ValueType::Texture:
            if (!IsNoCase(t, "null"))
                Fail(t, "state '" + name + "' takes a texture parameter or NULL");
            Next();
            a.null = true;
            return;
        case ValueType::Sampler:
            Fail(t, "state '" + name + "' takes a sampler parameter");
        // Handled ahead of NumberList, which accepts neither the named constants nor the '|' that
        // such a state may use.
        case ValueType::Dword:
            a.words.push_back(DwordValue(s, name));
            return;
        default:
            break;
        }
        std::vector<double> values = NumberList("a state value");
        size_t want = 0;
        switch (s.type)
        {
        case ValueType::Float:
            want = 1;
            break;
        case ValueType::Color:
            // A single number is the packed colour as it stands; only lists of 3 or 4 values go
            // through the conversion below.
            if (values.size() == 1)
            {
                a.words.push_back(Word(D3DXPT_INT, values[0]));
                return;
            }
            if (values.size() != 3 && values.size() != 4)
                Fail(t, "state '" + name + "' takes a colour of 3 or 4 values");
            {
                // Limits a channel to 0 to 1 and rounds it to 0 to 255. The bytes are packed as
                // alpha, red, green and blue from the top, with alpha 1 if it is not given: 1,
                // 0.5, 0 becomes FF, FF, 80, 00, that is 0xFFFF8000, since 127.5 rounds up to 128.
                auto channel = [](double v) {
                    return static_cast<uint32_t>(
                        std::lround(std::fmin(1.0, std::fmax(0.0, v)) * 255.0));
                };
                double alpha = values.size() == 4 ? values[3] : 1.0;
                a.words.push_back(channel(alpha) << 24 | channel(values[0]) << 16 |
                                  channel(values[1]) << 8 | channel(values[2]));
            }
            return;
        case ValueType::Float4:
            // A missing fourth value is taken as 1.
            if (values.size() == 3)
                values.push_back(1.0);
            want = 4;
            break;
        case ValueType::Float3:
            want = 3;
            break;
        case ValueType::Matrix:
            want = 16;
            break;
        default: // shader constants
            // The upper bound is 256 registers of four components each. The number of values need
            // not be a multiple of 4 at this point.
            if (values.empty() || values.size() > 4 * 256)
                Fail(t, "state '" + name + "' takes 1 to 1024 values");
            want = values.size();
            break;
        }
        if (values.size() != want)
            Fail(t, "state '" + name + "' takes " + std::to_string(want) + " values, found " +
                        std::to_string(values.size()));
        // The words hold raw bits in the type that the state expects: the number 1 is stored as
        // 0x3F800000 for a float state, but as 1 for integer and bool constants.
        D3DXPARAMETER_TYPE type = s.type == ValueType::Ints    ? D3DXPT_INT
                                  : s.type == ValueType::Bools ? D3DXPT_BOOL
                                                               : D3DXPT_FLOAT;
        for (double v : values)
            a.words.push_back(Word(type, v));
    }

    // Reads terms joined by '|' and combines their bits: 1 | 2 | 8 gives 11. A term is a number,
    // true, false or a name from the state's own table, with case ignored. A minus may stand only
    // before a number, and -1 sets all 32 bits.
    uint32_t DwordValue(const StateInfo& s, const std::string& name)
    {
        uint32_t value = 0;
        for (;;)
        {
            const Token& t = Peek();
            bool negative = false;
            if (IsPunct('-'))
            {
                negative = true;
                Next();
            }
            const Token& v = Peek();
            if (v.kind == Tok::Number)
            {
                double d = NumberValue(v.text);
                value |= Word(D3DXPT_INT, negative ? -d : d);
                Next();
            }
            else if (v.kind == Tok::Ident && !negative)
            {
                bool found = false;
                if (IsNoCase(v, "true") || IsNoCase(v, "false"))
                {
                    value |= IsNoCase(v, "true") ? 1u : 0u;
                    found = true;
                }
                // The table ends at an entry without a name. A state that has no table skips the
                // loop and takes only numbers, true and false.
                for (const NamedValue* n = s.names; !found && n && n->name; ++n)
                {
                    if (IsNoCase(v, n->name))
                    {
                        value |= n->value;
                        found = true;
                    }
                }
                if (!found)
                    Fail(v, "unknown value " + Show(v) + " for state '" + name + "'");
                Next();
            }
            else
                Fail(t, "expected a value for state '" + name + "', found " + Show(t));
            if (!IsPunct('|'))
                return value;
            Next();
        }
    }

    // Adds a Program to the description and stores its number in the assignment, or marks the
    // assignment as null. Nothing is compiled here. Whether the function exists cannot be told yet
    // either; CheckPrograms looks after the whole text has been read.
    void ShaderValue(Assignment& a, const std::string& name)
    {
        const Token& t = Peek();
        bool vertex = a.state->kind == StateKind::VertexShader;
        if (IsNoCase(t, "null"))
        {
            Next();
            a.null = true;
            return;
        }
        Program program;
        program.where = Where(t);
        if (IsNoCase(t, "compile"))
        {
            Next();
            const Token& profileToken = Peek();
            program.profile = ExpectIdent("a shader profile");
            static const char* const kVertex[] = {"vs_1_1", "vs_2_0", "vs_2_a", "vs_2_x", "vs_3_0"};
            static const char* const kPixel[] = {"ps_1_1", "ps_1_2", "ps_1_3", "ps_1_4", "ps_2_0",
                                                 "ps_2_a", "ps_2_b", "ps_2_x", "ps_3_0"};
            bool known = false;
            if (vertex)
            {
                for (const char* p : kVertex)
                    known = known || program.profile == p;
            }
            else
            {
                for (const char* p : kPixel)
                    known = known || program.profile == p;
            }
            // The list was chosen by the kind of state, so a ps_2_0 profile under a vertex shader
            // state is refused here and not at compile time.
            if (!known)
                Fail(profileToken,
                     "profile '" + program.profile + "' does not fit state '" + name + "'");
            program.function = ExpectIdent("the shader function");
            const Token& open = Peek();
            Expect('(', "after the shader function");
            if (!IsPunct(')'))
                Fail(open, "arguments to shader functions are not supported");
            Next();
        }
        else if (IsNoCase(t, "asm"))
        {
            Next();
            const Token& open = Peek();
            Expect('{', "after asm");
            // The source is rebuilt from tokens. Line ends separate the instructions of shader
            // assembly, so a new line is begun wherever a source line began. Blanks go between
            // tokens except around the punctuation tested below: the tokens mov, oPos, ',', v0,
            // '.', x become "mov oPos, v0.x". This keeps register names and their swizzles in one
            // piece.
            std::string text;
            bool glue = true; // no blank before the next token
            while (!IsPunct('}'))
            {
                const Token& x = Peek();
                if (x.kind == Tok::End)
                    Fail(open, "unterminated asm block");
                if (x.lineStart && !text.empty())
                {
                    text += '\n';
                    glue = true;
                }
                bool tight = x.kind == Tok::Punct &&
                             (x.text[0] == '.' || x.text[0] == ',' || x.text[0] == ']' ||
                              x.text[0] == '[' || x.text[0] == ')');
                if (!glue && !tight)
                    text += ' ';
                text.append(x.text);
                glue = x.kind == Tok::Punct && (x.text[0] == '.' || x.text[0] == '[' ||
                                                x.text[0] == '(' || x.text[0] == '-');
                Next();
                if (text.size() > (1u << 20))
                    Fail(open, "asm block too long");
            }
            Next();
            text += '\n';
            program.assembly = true;
            program.text = std::move(text);
        }
        else
            Fail(t, "state '" + name + "' takes compile, asm or NULL");
        m_out->programs.push_back(std::move(program));
        a.program = static_cast<uint32_t>(m_out->programs.size() - 1);
    }

    // Asm programs name no function and are passed over. The message is put together here and not
    // by Fail, because a program keeps its place as text and no longer has a token.
    void CheckPrograms()
    {
        for (const Program& p : m_out->programs)
        {
            if (p.assembly)
                continue;
            bool found = false;
            for (const FunctionDecl& f : m_functions)
                found = found || f.name == p.function;
            if (!found)
            {
                m_errors += p.where + ": error: unknown shader function '" + p.function + "'\n";
                throw ParseError();
            }
        }
    }

    // The text for the HLSL compiler: every token not cut, with the lines of the source.
    void BuildHlsl()
    {
        // Cut sizes this list only when it is called, so a text in which nothing was cut still
        // needs it here before it is indexed.
        m_cut.resize(m_tokens.size(), false);
        std::string& out = m_out->hlsl;
        uint32_t file = kNone, line = 0;
        // Stops one short of the end, where the End token without text stands.
        for (size_t i = 0; i + 1 < m_tokens.size(); ++i)
        {
            if (m_cut[i])
                continue;
            const Token& t = m_tokens[i];
            // A #line directive has to stand on a line of its own, hence the line breaks around
            // it. It gives the number for the line that follows, so messages of the HLSL compiler
            // name the effect's source file. It is left out while the file and line stay the same.
            if (t.lineStart && (t.file != file || t.line != line))
            {
                out += "\n#line " + std::to_string(t.line) + " \"" + m_files[t.file] + "\"\n";
                file = t.file;
                line = t.line;
            }
            else
                out += ' ';
            out.append(t.text);
        }
        out += '\n';
    }

    std::string_view m_text;
    std::string& m_errors;
    uint32_t m_flags;
    std::vector<std::string> m_files;
    std::vector<Token> m_tokens;
    std::vector<bool> m_cut;
    size_t m_pos = 0;
    EffectDescription* m_out = nullptr;
    std::vector<std::string> m_structs;
    std::vector<FunctionDecl> m_functions;
    std::unordered_map<std::string, uint32_t> m_parameterIndex;
    std::unordered_set<std::string> m_techniqueNames;
    size_t m_words = 0;
};
} // namespace

// Follows the identifiers from the entry function through all functions it can reach and returns
// each name once. With main using Light and World, and Light using Color, the result is Light,
// World, Color. The entry itself is not in the list, and names of types and local variables are,
// since identifiers are not told apart. An entry that matches no function gives an empty list.
std::vector<std::string> ReachableNames(const EffectDescription& description,
                                        const std::string& entry)
{
    std::unordered_multimap<std::string_view, size_t> byName; // overloads are all taken
    for (size_t i = 0; i < description.functions.size(); ++i)
        byName.emplace(description.functions[i].name, i);
    std::vector<std::string> names;
    // Marking a name when it is first met, and not when it is taken up, ends recursion and
    // prevents doubles. The views point into the description and the entry, not into names, whose
    // strings may move as it grows.
    std::unordered_set<std::string_view> seen{entry};
    std::vector<std::string_view> pending{entry};
    while (!pending.empty())
    {
        std::string_view name = pending.back();
        pending.pop_back();
        auto [from, to] = byName.equal_range(name);
        for (auto it = from; it != to; ++it)
        {
            for (const std::string& id : description.functions[it->second].identifiers)
            {
                if (!seen.insert(id).second)
                    continue;
                names.push_back(id);
                pending.push_back(id);
            }
        }
    }
    return names;
}

// Runs all the steps in order and returns false at the first that fails, with messages appended to
// what errors already holds. A null text is refused only when it has a length. An empty directory
// stands for a text from memory, in which case includes work only through a handler; a handler is
// used first whenever there is one.
bool ParseEffect(const std::string& file, const std::string& directory, const char* text,
                 size_t length, const D3DXMACRO* defines, ID3DXInclude* include, uint32_t flags,
                 EffectDescription& out, std::string& errors)
{
    out = EffectDescription();
    if (!text && length)
    {
        errors += file + ": error: no text\n";
        return false;
    }
    std::vector<MOJOSHADER_preprocessorDefine> macros;
    // The array ends at an entry with a null name, and a null definition counts as an empty one.
    // The limit also bounds what has to be sent to the child.
    for (const D3DXMACRO* m = defines; m && m->Name; ++m)
    {
        macros.push_back({m->Name, m->Definition ? m->Definition : ""});
        if (macros.size() > 1024)
        {
            errors += file + ": error: too many macros\n";
            return false;
        }
    }
    // Has to come before CheckDirectives, which refuses a zero byte wherever it stands.
    while (length && text[length - 1] == '\0')
        --length; // texts handed over with their terminator
    std::string problem;
    if (uint32_t line = CheckDirectives(text, length, problem))
    {
        errors += file + "(" + std::to_string(line) + "): error: " + problem + "\n";
        return false;
    }
    const std::string marked = AddLineMarkers(text, length, 0);
    // The main text takes number 0, the same that AddLineMarkers has just written into its
    // markers. Its name must therefore be the first in files, ahead of the names that OpenInclude
    // appends.
    IncludeContext ctx;
    ctx.files.push_back(file);
    ctx.include = include;
    ctx.directory = directory;
    ctx.fromFile = !directory.empty();
    std::string input;
    shadercode::PutField(input, file);
    shadercode::PutField(input, marked);
    shadercode::PutField(input, std::to_string(macros.size()));
    for (const MOJOSHADER_preprocessorDefine& m : macros)
    {
        shadercode::PutField(input, m.identifier);
        shadercode::PutField(input, m.definition);
    }
    std::string result;
    // The limit has one byte more than the largest text, for the status character in front. Serve
    // is called in this process for the child's requests, so it can use ctx and the caller's
    // handler directly.
    const bool ran =
        shadercode::RunIsolated(&PreprocessInChild, input, result, kMaxPreprocessedBytes + 1,
                                kPreprocessorMilliseconds,
                                [&ctx](const std::string& request) { return Serve(ctx, request); });
    // Files a child that stopped left open are closed for it.
    while (!ctx.open.empty())
        CloseInclude(ctx, ctx.open.begin()->first);
    errors += ctx.messages;
    if (!ran || result.empty())
    {
        errors += file +
                  ": error: the preprocessor stopped on this text (it failed or took "
                  "longer than " +
                  std::to_string(kPreprocessorMilliseconds / 1000) + " seconds)\n";
        return false;
    }
    if (result[0] != '1')
    {
        errors += result.substr(1);
        return false;
    }
    std::string output = result.substr(1);
    result.clear();
    // The preprocessor may come back with output although a file was refused on this side, so a
    // message noted here counts as a failure too. It has already been added to errors above.
    if (!ctx.messages.empty())
        return false;
    // The tokens are views into output, so it must stay unchanged until Run returns. The
    // description gets copies and does not depend on it afterwards.
    Parser parser(output, ctx.files, flags, errors);
    return parser.Run(out);
}
} // namespace platform::effect
