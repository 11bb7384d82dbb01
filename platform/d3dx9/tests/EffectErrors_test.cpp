// Effect text that is damaged or outside the supported subset is refused with a message that
// names the file and line; includes and macros go through the preprocessor.
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/d3dx9/tests/EffectTestSupport.h"
#include "platform/shadercode/IsolatedCall.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <map>
#include <string>

using namespace platform;
using namespace platform::test;

namespace
{
struct BadCase
{
    const char* what;
    std::string text;
    const char* message; // expected in the error text
};

// count arrays of 4096 matrices: 65536 values each.
std::string ManyArrays(int count)
{
    std::string out;
    for (int i = 0; i < count; ++i)
        out += "float4x4 m" + std::to_string(i) + "[4096];\n";
    return out;
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; ++i)
        out += s;
    return out;
}

TEST(EffectErrors, RefusesBadTextNamingTheLine)
{
    const BadCase cases[] = {
        {"unknown type", "float a;\nfloot b;\n", "memory(2): error: unknown type 'floot'"},
        {"unterminated technique", "technique T\n{\n pass P { ZEnable = true; }\n",
         "memory(1): error: unterminated technique"},
        {"unterminated pass", "technique T {\n pass P {\n ZEnable = true;\n",
         "memory(2): error: unterminated pass"},
        {"unknown state", "technique T { pass P {\n\n Zenabled = true; } }",
         "memory(3): error: unknown state 'Zenabled'"},
        {"unknown value", "technique T { pass P {\n CullMode = Sideways; } }",
         "memory(2): error: unknown value 'Sideways' for state 'CullMode'"},
        {"index on a plain state", "technique T { pass P { ZEnable[1] = true; } }",
         "state 'ZEnable' takes no index"},
        {"index too large", "technique T { pass P { ColorOp[256] = Modulate; } }",
         "the index of 'ColorOp' must be a number from 0 to 255"},
        {"huge array", "float a[100000000];", "memory(1): error: an array size must be between"},
        {"too many values in all", ManyArrays(17), "the parameters hold too many values"},
        {"array of arrays", "float a[2][2];", "arrays of arrays are not supported"},
        {"unterminated string", "string s = \"open;\n", "memory(1): error: unterminated string"},
        // Found by fuzzing: a quote just before the end of the text hung the preprocessor.
        {"quote at the very end", "float a; \"x", "memory(1): error: unterminated string"},
        {"apostrophe at the very end", "float a; '", "memory(1): error: unexpected '''"},
        // ... and so did a macro whose body leaves a quote open, once used.
        {"open quote in a macro", "float a;\n#define M\"\nM\n",
         "memory(2): error: unterminated string in a macro"},
        {"directive glued to its name", "#defineA 0A\nA\n",
         "memory(1): error: unknown preprocessor directive '#defineA'"},
        {"macro naming itself", "float a;\n#define MAX_BONES [MAX_BONES\nfloat b[MAX_BONES];\n",
         "memory(2): error: macro 'MAX_BONES' refers to itself"},
        {"zero byte", std::string("float a;\n#define M \"\0\"\nM\n", 25),
         "memory(2): error: a zero byte in the text"},
        {"control byte in a macro", "float a;\n#define string UIWidget \x01 x\nstring b;\n",
         "memory(2): error: a control byte (0x01) in the text"},
        {"directive after a lone carriage return", "float a;\r#defineM 0M\nM\n",
         "memory(1): error: a carriage return without a line feed"},
        {"open quote in a continued macro", "/* \" */\n#define M 1 \\\n 'x\nM\n",
         "memory(2): error: unterminated string in a macro"},
        {"unbalanced #if", "#if 1\nfloat a;\n", "memory(3): error: Unterminated #if"},
        {"#error", "#error stop here\n", "memory(1): error: #error stop here"},
        {"include from memory", "#include \"common.fxh\"\n", "no include handler"},
        {"structure parameter", "struct S { float a; };\nS value;\n",
         "memory(2): error: structure parameter 'value' is not supported"},
        {"unknown parameter", "technique T { pass P {\n AlphaRef = <Missing>; } }",
         "memory(2): error: unknown parameter 'Missing'"},
        {"parameter of the wrong kind", "float f;\ntechnique T { pass P { Texture[0] = <f>; } }",
         "memory(2): error: parameter 'f' does not fit state 'Texture'"},
        {"unknown shader function",
         "technique T { pass P {\n VertexShader = compile vs_2_0 Missing(); } }",
         "memory(2): error: unknown shader function 'Missing'"},
        {"pixel profile for a vertex shader",
         "float4 VS() : POSITION { return 0; }\n"
         "technique T { pass P { VertexShader = compile ps_2_0 VS(); } }",
         "profile 'ps_2_0' does not fit state 'VertexShader'"},
        {"shader arguments",
         "float4 VS(uniform int n) : POSITION { return 0; }\n"
         "technique T { pass P { VertexShader = compile vs_2_0 VS(1); } }",
         "arguments to shader functions are not supported"},
        {"wrong count of initial values", "float3 v = {1, 2};",
         "initial value of 'v' has 2 values, expected 3"},
        {"deep nesting", "float a = " + Repeat("{", 200) + "1" + Repeat("}", 200) + ";",
         "an initial value nested too deeply"},
        {"unbalanced braces", "float a = {1;",
         "memory(1): error: unexpected ';' in an initial value"},
        {"sampler without sampler_state", "sampler2D s = 3;", "expected sampler_state"},
        {"unknown sampler state", "sampler2D s = sampler_state { ZEnable = true; };",
         "unknown sampler state 'ZEnable'"},
        {"annotation without type", "float f < bad = 1; >;", "expected the type of an annotation"},
        {"unterminated annotations", "float f < int a = 1;", "unterminated annotations"},
        {"redefinition", "float f;\nint f;", "memory(2): error: redefinition of 'f'"},
        {"technique redefinition", "technique T { }\ntechnique T { }",
         "memory(2): error: redefinition of technique 'T'"},
        {"unterminated asm", "technique T { pass P { VertexShader = asm { vs_1_1 mov oPos, v0",
         "unterminated asm block"},
        {"stray token", "technique T { pass P { } } }", "unexpected '}'"},
        {"void variable", "void v;", "variable 'v' of type void"},
    };
    for (const BadCase& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::string errors;
        ID3DXEffectCompiler* compiler = CompilerFromText(c.text, errors);
        EXPECT_EQ(compiler, nullptr);
        if (compiler)
            compiler->Release();
        EXPECT_NE(errors.find(c.message), std::string::npos) << errors;
    }
}

TEST(EffectErrors, AFileNamesItselfAndItsIncludes)
{
    std::string dir = std::string(TAMBER_TEST_DIR) + "/fixtures/effects/";
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* buffer = nullptr;
    EXPECT_EQ(D3DXCreateEffectCompilerFromFileA((dir + "Missing.fx").c_str(), nullptr, nullptr, 0,
                                                &compiler, &buffer),
              D3DERR_NOTFOUND);
    EXPECT_NE(ErrorText(buffer).find("Missing.fx: error: cannot open the file"), std::string::npos);

    // An error in an included file names that file and its line.
    EXPECT_EQ(D3DXCreateEffectCompilerFromFileA((dir + "BadInclude.fx").c_str(), nullptr, nullptr,
                                                0, &compiler, &buffer),
              E_FAIL);
    EXPECT_EQ(compiler, nullptr);
    std::string errors = ErrorText(buffer);
    EXPECT_NE(errors.find("broken.fxh(3): error: unknown type 'flaot4'"), std::string::npos)
        << errors;
}

// Serves include files from a table and counts what it opened and closed.
class TableInclude final : public ID3DXInclude
{
public:
    std::map<std::string, std::string> files;
    int opened = 0;
    int closed = 0;

    HRESULT Open(D3DXINCLUDE_TYPE, const char* name, const void*, const void** data,
                 uint32_t* bytes) override
    {
        auto it = files.find(name);
        if (it == files.end())
            return E_FAIL;
        ++opened;
        *data = it->second.data();
        *bytes = static_cast<uint32_t>(it->second.size());
        return S_OK;
    }
    HRESULT Close(const void*) override
    {
        ++closed;
        return S_OK;
    }
};

TEST(EffectErrors, IncludesAndMacrosGoThroughThePreprocessor)
{
    TableInclude include;
    include.files["values.fxh"] = "float Scale = SCALE;\n#include \"more.fxh\"\n";
    include.files["more.fxh"] = "int Count = 3;\n";
    const D3DXMACRO defines[] = {{"SCALE", "2.5"}, {nullptr, nullptr}};
    std::string errors;
    ID3DXEffectCompiler* compiler = CompilerFromText(
        "#include \"values.fxh\"\ntechnique T { pass P { } }\n", errors, defines, &include);
    ASSERT_NE(compiler, nullptr) << errors;
    float scale = 0;
    int32_t count = 0;
    EXPECT_EQ(compiler->GetFloat("Scale", &scale), D3D_OK);
    EXPECT_EQ(scale, 2.5f);
    EXPECT_EQ(compiler->GetInt("Count", &count), D3D_OK);
    EXPECT_EQ(count, 3);
    compiler->Release();
    EXPECT_EQ(include.opened, 2);
    EXPECT_EQ(include.closed, 2);

    // A file that includes itself stops at the nesting limit; a missing file is named.
    include.files["self.fxh"] = "#include \"self.fxh\"\n";
    compiler = CompilerFromText("#include \"self.fxh\"\n", errors, nullptr, &include);
    EXPECT_EQ(compiler, nullptr);
    EXPECT_NE(errors.find("self.fxh: error: includes nested too deeply"), std::string::npos)
        << errors;
    EXPECT_EQ(include.opened, include.closed);
    compiler = CompilerFromText("#include \"absent.fxh\"\n", errors, nullptr, &include);
    EXPECT_EQ(compiler, nullptr);
    EXPECT_NE(errors.find("absent.fxh: error: cannot open include file"), std::string::npos)
        << errors;
}

TEST(EffectErrors, TakesTheSupportedSubset)
{
    // Everything here is accepted: modifiers, register bindings, template types, several
    // declarators, constructors, functions and structures that only the HLSL compiler reads.
    const std::string text =
        "struct VSOut { float4 pos : POSITION; };\n"
        "uniform const float4 Tint : register(c3) = float4(1, 0.5, 0.25, 1);\n"
        "shared vector<float, 3> Axis = {0, 1, 0};\n"
        "matrix<float, 3, 3> Basis;\n"
        "float A = 1, B = -2.5e1;\n"
        "int Mask = 0x10;\n"
        "static float4 Scratch;\n"
        "VSOut Pass(float4 p : POSITION) { VSOut o; o.pos = p; return o; }\n"
        "Technique Upper < string s = \"a\" \"b\"; > { Pass P0 { FogColor = {1, 0, 0}; } }\n";
    std::string errors;
    ID3DXEffectCompiler* compiler = CompilerFromText(text, errors);
    ASSERT_NE(compiler, nullptr) << errors;
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(compiler->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Parameters, 6u);
    EXPECT_EQ(desc.Functions, 1u);
    D3DXPARAMETER_DESC pd{};
    ASSERT_EQ(compiler->GetParameterDesc("Axis", &pd), D3D_OK);
    EXPECT_EQ(pd.Columns, 3u);
    EXPECT_EQ(pd.Flags & D3DX_PARAMETER_SHARED, D3DX_PARAMETER_SHARED);
    ASSERT_EQ(compiler->GetParameterDesc("Basis", &pd), D3D_OK);
    EXPECT_EQ(pd.Class, D3DXPC_MATRIX_COLUMNS);
    EXPECT_EQ(pd.Rows * pd.Columns, 9u);
    float b = 0;
    int32_t mask = 0;
    EXPECT_EQ(compiler->GetFloat("B", &b), D3D_OK);
    EXPECT_EQ(b, -25.0f);
    EXPECT_EQ(compiler->GetInt("Mask", &mask), D3D_OK);
    EXPECT_EQ(mask, 16);
    const char* s = nullptr;
    EXPECT_EQ(compiler->GetString(compiler->GetAnnotationByName("Upper", "s"), &s), D3D_OK);
    EXPECT_STREQ(s, "ab");
    compiler->Release();

    // A text handed over with its terminating zero.
    const char withZero[] = "float F = 1.5;";
    ASSERT_EQ(D3DXCreateEffectCompiler(withZero, sizeof withZero, nullptr, nullptr, 0, &compiler,
                                       nullptr),
              D3D_OK);
    compiler->Release();

    // Packing flags decide the matrix class of parameters without a modifier.
    ID3DXEffectCompiler* rows = nullptr;
    const std::string m = "float4x4 M; column_major float4x4 C;";
    ASSERT_EQ(D3DXCreateEffectCompiler(m.data(), uint32_t(m.size()), nullptr, nullptr,
                                       D3DXSHADER_PACKMATRIX_ROWMAJOR, &rows, nullptr),
              D3D_OK);
    ASSERT_EQ(rows->GetParameterDesc("M", &pd), D3D_OK);
    EXPECT_EQ(pd.Class, D3DXPC_MATRIX_ROWS);
    ASSERT_EQ(rows->GetParameterDesc("C", &pd), D3D_OK);
    EXPECT_EQ(pd.Class, D3DXPC_MATRIX_COLUMNS);
    rows->Release();
}
} // namespace

TEST(EffectErrors, MacrosThatGrowWithoutEndAreRefusedAtTheBudget)
{
    // A macro body holding another #define: the preprocessor's output grows until the budget.
    const std::string path =
        std::string(TAMBER_TEST_DIR) + "/fixtures/effects/ExpandsWithoutEnd.fx";
    ID3DXEffectCompiler* compiler = nullptr;
    ID3DXBuffer* buffer = nullptr;
    EXPECT_NE(
        D3DXCreateEffectCompilerFromFileA(path.c_str(), nullptr, nullptr, 0, &compiler, &buffer),
        D3D_OK);
    EXPECT_EQ(compiler, nullptr);
    const std::string errors = ErrorText(buffer);
    // The budget normally stops it; on a heavily loaded machine the time limit can come first.
    // Either way the text is refused with its reason and the caller goes on.
    const bool budget = errors.find("error: the text expands beyond 64 MB") != std::string::npos;
    const bool timeLimit =
        errors.find("ExpandsWithoutEnd.fx: error: the preprocessor stopped on this text") !=
        std::string::npos;
    EXPECT_TRUE(budget || timeLimit) << errors;
}

// The preprocessor runs apart from the program: a macro of the caller that leaves a quote open
// stalls it (inside an include file here), and the text is refused at its time limit while the
// caller carries on; the include file was opened by the caller's handler, in the caller's
// process, and is closed for the stopped preprocessor.
TEST(EffectErrors, AStalledPreprocessorIsRefusedAndItsIncludesClosed)
{
    const D3DXMACRO openQuote[] = {{"M", "\"x"}, {nullptr, nullptr}};
    TableInclude include;
    include.files["first.fxh"] = "float b;\nM\n";
    std::string errors;
    // A lower processor-time limit than the preprocessor's own, so that the test does not wait
    // it out; text that the preprocessor gets through still does within it.
    shadercode::SetIsolatedTimeLimitCap(1000);
    ID3DXEffectCompiler* compiler =
        CompilerFromText("#include \"first.fxh\"\n", errors, openQuote, &include);
    EXPECT_EQ(compiler, nullptr);
    if (compiler)
        compiler->Release();
    EXPECT_NE(errors.find("memory: error: the preprocessor stopped on this text"),
              std::string::npos)
        << errors;
    EXPECT_EQ(include.opened, 1);
    EXPECT_EQ(include.closed, 1);

    const D3DXMACRO empty[] = {{"M", ""}, {nullptr, nullptr}};
    compiler = CompilerFromText("#include \"first.fxh\"\n", errors, empty, &include);
    shadercode::SetIsolatedTimeLimitCap(0);
    EXPECT_NE(compiler, nullptr) << errors;
    if (compiler)
        compiler->Release();
}
