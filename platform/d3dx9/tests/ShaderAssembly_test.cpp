// Shader assembly and the queries on shader code: every model assembles, errors name the line,
// includes and definitions reach the source, and damaged code is refused by every query.
#include "platform/d3dx9/D3DXShader.h"
#include "platform/shadercode/IsolatedCall.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Turns assembly text into shader code and checks both the code and the queries that read it.
// Assemble wraps the library call and copies its buffers into this plain result, so the tests
// compare vectors and strings and have nothing to release. Include handlers defined here feed text
// from memory, which lets a test choose what an include yields or make it include itself. The
// query tests start from code that assembled correctly and damage single words or the stated size.
// One test also changes a processor-time cap that applies beyond a single call, and puts it back
// before checking results.
struct Assembled
{
    // Starts as a failure, so a result that was never filled in cannot pass for success.
    HRESULT hr = E_FAIL;
    std::vector<uint32_t> code;
    std::string errors;
};

// Both buffers are optional on return: each is copied and released only if the call gave one.
// Empty code or empty errors in the result therefore also stand for a missing buffer.
Assembled Assemble(const std::string& text, const D3DXMACRO* defines = nullptr,
                   ID3DXInclude* include = nullptr)
{
    Assembled a;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    a.hr = D3DXAssembleShader(text.c_str(), uint32_t(text.size()), defines, include, 0, &code,
                              &errors);
    if (code)
    {
        // The buffer size is in bytes and the vector holds 32-bit words, so 20 bytes become 5
        // words.
        a.code.resize(code->GetBufferSize() / 4);
        std::memcpy(a.code.data(), code->GetBufferPointer(), a.code.size() * 4);
        code->Release();
    }
    if (errors)
    {
        a.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return a;
}

// Serves a single file name from a string, so that include tests need no files on disk.
class MemoryInclude final : public ID3DXInclude
{
public:
    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 uint32_t* bytes) override
    {
        // Other names fail, which is how the test below gets a missing file while a handler is
        // present.
        if (std::string(name) != "common.inc")
            return E_FAIL;
        *data = text.c_str();
        *bytes = uint32_t(text.size());
        // The caller receives a pointer into text, not a copy, so text must stay unchanged until
        // the assembly is over.
        return D3D_OK;
    }
    HRESULT Close(const void*) override { return D3D_OK; }
    // Public so that a test can swap the contents between two assemblies of the same source.
    std::string text = "#define SCALE c7\n";
};
} // namespace

TEST(ShaderAssembly, EveryModelAssemblesWithItsVersionAndSize)
{
    struct Case
    {
        const char* source;
        uint32_t version;
    };
    // The high half of the version token is 0xFFFE for vertex and 0xFFFF for pixel programs; the
    // low half holds major and minor version, so ps_1_4 gives 0xFFFF0104.
    const Case cases[] = {
        {"vs_1_1\ndcl_position v0\nm4x4 oPos, v0, c0\n", 0xFFFE0101u},
        {"vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n",
         0xFFFE0200u},
        {"vs_3_0\ndcl_position v0\ndcl_position o0\nm4x4 o0, v0, c0\n", 0xFFFE0300u},
        {"ps_1_1\ntex t0\nmul r0, t0, v0\n", 0xFFFF0101u},
        {"ps_1_4\ntexld r0, t0\nmul r0, r0, v0\n", 0xFFFF0104u},
        {"ps_2_0\ndcl t0.xy\ndcl_2d s0\ntexld r0, t0, s0\nmov oC0, r0\n", 0xFFFF0200u},
        {"ps_3_0\ndcl_texcoord0 v0.xy\ndcl_2d s0\ntexld r0, v0, s0\nmov oC0, r0\n",
         0xFFFF0300u},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const Assembled a = Assemble(c.source);
        ASSERT_EQ(a.hr, D3D_OK) << a.errors;
        ASSERT_FALSE(a.code.empty());
        EXPECT_EQ(D3DXGetShaderVersion(a.code.data(), uint32_t(a.code.size() * 4)), c.version);
        // This query gets no length and must find the end token by itself; its answer has to match
        // the whole buffer, with nothing left over behind the program.
        EXPECT_EQ(D3DXGetShaderSize(a.code.data()), a.code.size() * 4);
        // 0x0000FFFF is the end token that closes shader code.
        EXPECT_EQ(a.code.back(), 0x0000FFFFu);
    }
}

TEST(ShaderAssembly, ErrorsNameTheLineAndGiveNoCode)
{
    const Assembled a = Assemble("vs_2_0\ndcl_position v0\nbogus r0, v0\n");
    EXPECT_TRUE(FAILED(a.hr));
    EXPECT_TRUE(a.code.empty());
    // The unknown instruction is on the third line of the source, hence "(3)".
    EXPECT_NE(a.errors.find("(3)"), std::string::npos) << a.errors;

    // Without an error buffer the call still fails cleanly.
    const std::string text = "ps_2_0\nmov oC0, r99\n";
    // A pointer that is not null to begin with shows that the failing call itself writes null,
    // rather than leaving the variable alone.
    ID3DXBuffer* code = reinterpret_cast<ID3DXBuffer*>(1);
    EXPECT_TRUE(FAILED(
        D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &code,
                           nullptr)));
    EXPECT_EQ(code, nullptr);
    EXPECT_EQ(D3DXAssembleShader(nullptr, 0, nullptr, nullptr, 0, &code, nullptr),
              D3DERR_INVALIDCALL);
}

TEST(ShaderAssembly, DefinitionsAndIncludesReachTheSource)
{
    // The list of definitions has no count; the pair of null pointers ends it and must stay last.
    const D3DXMACRO defines[] = {{"OUTPUT", "oPos"}, {nullptr, nullptr}};
    const Assembled defined = Assemble("vs_2_0\ndcl_position v0\nmov OUTPUT, v0\n", defines);
    EXPECT_EQ(defined.hr, D3D_OK) << defined.errors;

    MemoryInclude include;
    const Assembled included =
        Assemble("#include \"common.inc\"\nvs_2_0\ndcl_position v0\nmul oPos, v0, SCALE\n",
                 nullptr, &include);
    EXPECT_EQ(included.hr, D3D_OK) << included.errors;
    // The handler's text is what the source sees: without the definition the line is wrong.
    include.text = "// nothing defined\n";
    EXPECT_TRUE(FAILED(
        Assemble("#include \"common.inc\"\nvs_2_0\ndcl_position v0\nmul oPos, v0, SCALE\n",
                 nullptr, &include)
            .hr));

    // From memory without a handler an include is refused; so is a missing file.
    EXPECT_TRUE(FAILED(Assemble("#include \"common.inc\"\nvs_2_0\nmov oPos, c0\n").hr));
    // Here a handler is given, but it refuses the name, so the failure comes from Open.
    EXPECT_TRUE(
        FAILED(Assemble("#include \"missing.inc\"\nvs_2_0\nmov oPos, c0\n", nullptr, &include)
                   .hr));
    // A definition that would smuggle in a line is refused.
    const D3DXMACRO bad[] = {{"A", "1\nvs_3_0"}, {nullptr, nullptr}};
    // The result is the one for a bad argument, although the source without the definition is
    // valid.
    EXPECT_EQ(Assemble("vs_2_0\nmov oPos, c0\n", bad).hr, D3DERR_INVALIDCALL);
}

TEST(ShaderAssembly, SelfIncludingSourceIsRefused)
{
    // Open answers any name with the same text, which includes again, so the nesting has no
    // natural end and has to be stopped by the preprocessing.
    class Loop final : public ID3DXInclude
    {
    public:
        HRESULT Open(D3DXINCLUDE_TYPE, const char*, const void*, const void** data,
                     uint32_t* bytes) override
        {
            *data = text;
            *bytes = uint32_t(std::strlen(text));
            return D3D_OK;
        }
        HRESULT Close(const void*) override { return D3D_OK; }
        const char* text = "#include \"self.inc\"\n";
    } loop;
    const Assembled a = Assemble("#include \"self.inc\"\nvs_2_0\nmov oPos, c0\n", nullptr, &loop);
    EXPECT_TRUE(FAILED(a.hr));
    // The refusal must come with a message, not only a failure code.
    EXPECT_FALSE(a.errors.empty());
}

TEST(ShaderCodeQueries, DamagedCodeIsRefusedByEveryQuery)
{
    const Assembled a = Assemble("vs_2_0\ndcl_position v0\ndcl_texcoord3 v1\nm4x4 oPos, v0, "
                                 "c0\nmov oT0, v1\n");
    ASSERT_EQ(a.hr, D3D_OK) << a.errors;
    const uint32_t bytes = uint32_t(a.code.size() * 4);

    D3DXSEMANTIC semantics[4] = {};
    // Set to the length of the array before the call; afterwards it holds the number of inputs
    // found.
    uint32_t count = 4;
    ASSERT_EQ(D3DXGetShaderInputSemantics(a.code.data(), bytes, semantics, &count), D3D_OK);
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(semantics[0].Usage, 0u);
    // Usage 5 is a texture coordinate and usage 0 a position; the 3 in dcl_texcoord3 comes back as
    // the usage index.
    EXPECT_EQ(semantics[1].Usage, 5u);
    EXPECT_EQ(semantics[1].UsageIndex, 3u);
    count = 0;
    EXPECT_EQ(D3DXGetShaderInputSemantics(a.code.data(), bytes, nullptr, &count), D3D_OK);
    EXPECT_EQ(count, 2u);

    // The size is kept apart from the vector, so that a case can state fewer bytes than the code
    // really has.
    struct Case
    {
        const char* what;
        std::vector<uint32_t> code;
        uint32_t size;
    };
    std::vector<uint32_t> badVersion = a.code;
    // Still marked as a vertex program, but with version 9.0, which does not exist.
    badVersion[0] = 0xFFFE0900u;
    std::vector<uint32_t> longComment = a.code;
    longComment.insert(longComment.begin() + 1, 0x7FFFFFFEu); // comment of 32767 words
    // The comment case grew by the one word inserted above, hence bytes + 4. Its stated length,
    // not the buffer, is what runs past the end.
    const Case cases[] = {
        {"bad version token", badVersion, bytes},
        {"cut before the end token", a.code, bytes - 4},
        {"comment past the end", longComment, bytes + 4},
        {"shorter than a token", a.code, 3},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The version query needs only the first token, so it fails for a bad token or fewer than
        // 4 bytes. The other two cases still give a version while the deeper queries refuse them.
        const bool versionBad = c.code[0] == 0xFFFE0900u || c.size < 4;
        EXPECT_EQ(D3DXGetShaderVersion(c.code.data(), c.size) == 0, versionBad);
        // Set again in each round, because the check below expects the failing call to bring it
        // down to zero.
        count = 4;
        EXPECT_TRUE(FAILED(D3DXGetShaderInputSemantics(c.code.data(), c.size, semantics, &count)));
        EXPECT_EQ(count, 0u);
        ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(1);
        EXPECT_TRUE(FAILED(D3DXGetShaderConstantTable(c.code.data(), c.size, &table)));
        EXPECT_EQ(table, nullptr);
    }
    EXPECT_EQ(D3DXGetShaderVersion(nullptr, 100), 0u);
    EXPECT_EQ(D3DXGetShaderSize(nullptr), 0u);
}

TEST(ShaderAssembly, TextThatStopsTheAssemblerIsRefused)
{
    // This damaged text once kept the assembler in a loop.
    std::ifstream file(std::string(TAMBER_TEST_DIR) + "/fixtures/assembler_loop.psh",
                       std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // A fixture that could not be opened would give empty text, and the refusal below would then
    // prove nothing.
    ASSERT_FALSE(text.empty());
    // A lower processor-time limit than the assembler's own, so that the test does not wait it
    // out: text that assembles still does within it.
    shadercode::SetIsolatedTimeLimitCap(1000);
    const Assembled a = Assemble(text);
    // Assembled under the same cap and after the bad text, to show that valid source still gets
    // through.
    const Assembled good = Assemble("vs_2_0\nmov oPos, c0\n");
    // Put back before any result is checked, so the lowered limit does not reach later tests.
    shadercode::SetIsolatedTimeLimitCap(0);
    EXPECT_TRUE(FAILED(a.hr));
    EXPECT_TRUE(a.code.empty());
    EXPECT_FALSE(a.errors.empty());
    EXPECT_EQ(good.hr, D3D_OK) << good.errors;
    EXPECT_FALSE(good.code.empty());
}
