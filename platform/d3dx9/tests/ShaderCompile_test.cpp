// HLSL compilation: profiles, the constant table it reports (registers as assigned, explicit
// registers kept), setters reaching the right registers, and errors naming file and line.
#include "platform/d3d9/tests/RecordingFixture.h"
#include "platform/d3dx9/D3DXShader.h"
#include "platform/d3dx9/D3DXTexture.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

using namespace platform;

namespace
{
// Compiles small HLSL programs and checks the code, the constant table and the messages that come
// back. Compile copies code and errors into a plain struct but hands over the table as a live
// object, which the test has to release. Describe looks constants up in that table, and the
// register numbers it gives are then used to read back what the setters wrote to a recording
// device. The damage test goes the other way and alters words of compiled code before reading the
// table from it. This vertex source mixes fixed and free registers, both matrix packings, an array
// and a bool, so that one program covers the layout rules.
const char* const kVertex = R"(
float4x4 WorldViewProj : register(c0);
float4 Tint : register(c4);
float Scale;
row_major float4x3 Bones[2];
float3x3 Rotation;
bool Enabled;
struct VS_OUTPUT { float4 pos : POSITION; float4 col : COLOR0; float2 uv : TEXCOORD0; };
VS_OUTPUT main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0)
{
    VS_OUTPUT o;
    float3 skinned = mul(p, Bones[0]) + mul(p, Bones[1]);
    o.pos = mul(float4(skinned, 1), WorldViewProj);
    o.col = Enabled ? c * Tint * Scale : c;
    o.uv = mul(float3(uv, 1), Rotation).xy;
    return o;
}
)";

// Base is fixed to sampler 1 and Detail is left free, so the compiler has to place the second one
// around the first.
const char* const kPixel = R"(
sampler2D Base : register(s1);
sampler2D Detail;
float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR
{
    return tex2D(Base, uv) * tex2D(Detail, uv) * c;
}
)";

// One compilation's outcome. Copying the struct copies the table pointer without adding a
// reference, so the table must be released exactly once.
struct Compiled
{
    HRESULT hr = E_FAIL;
    std::vector<uint32_t> code;
    std::string errors;
    // Stays null when compilation fails, so failing cases have nothing to release.
    ID3DXConstantTable* table = nullptr;
};

// Code and messages are copied and their buffers released here; the table is written straight into
// the result and passes to the caller.
Compiled Compile(const std::string& text, const char* profile, const char* entry = "main",
                 uint32_t flags = 0)
{
    Compiled c;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    c.hr = D3DXCompileShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, entry, profile,
                             flags, &code, &errors, &c.table);
    if (code)
    {
        c.code.resize(code->GetBufferSize() / 4);
        std::memcpy(c.code.data(), code->GetBufferPointer(), c.code.size() * 4);
        code->Release();
    }
    if (errors)
    {
        c.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return c;
}

// Finds a top-level constant by name and returns its description. If the lookup fails, the
// expectation records it under that name and the caller goes on with what is in d, which starts
// zeroed.
D3DXCONSTANT_DESC Describe(ID3DXConstantTable* table, const char* name)
{
    D3DXCONSTANT_DESC d{};
    // There is room for one description, and the call is told so through count.
    uint32_t count = 1;
    EXPECT_EQ(table->GetConstantDesc(table->GetConstantByName(nullptr, name), &d, &count), D3D_OK)
        << name;
    return d;
}

// Only tests that send constants need a recording device; the others in this file run without one.
class ShaderConstants : public test::RecordingTest
{
};
} // namespace

TEST(ShaderCompile, ProfilesGiveTheirVersionAndTheCodeReadsLikeBytecode)
{
    struct Case
    {
        const char* source;
        const char* profile;
        uint32_t version;
    };
    // The same source is compiled for several profiles, so differences in the result come from the
    // profile alone.
    const Case cases[] = {{kVertex, "vs_1_1", 0xFFFE0101u}, {kVertex, "vs_2_0", 0xFFFE0200u},
                          {kVertex, "vs_3_0", 0xFFFE0300u}, {kPixel, "ps_2_0", 0xFFFF0200u},
                          {kPixel, "ps_3_0", 0xFFFF0300u}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.profile);
        Compiled compiled = Compile(c.source, c.profile);
        ASSERT_EQ(compiled.hr, D3D_OK) << compiled.errors;
        const uint32_t bytes = uint32_t(compiled.code.size() * 4);
        EXPECT_EQ(D3DXGetShaderVersion(compiled.code.data(), bytes), c.version);
        // The size found by walking the code must match the buffer, which also shows that the
        // embedded table does not disturb the walk.
        EXPECT_EQ(D3DXGetShaderSize(compiled.code.data()), bytes);
        ASSERT_NE(compiled.table, nullptr);
        D3DXCONSTANTTABLE_DESC desc{};
        ASSERT_EQ(compiled.table->GetDesc(&desc), D3D_OK);
        EXPECT_EQ(desc.Version, c.version);
        // The table read back from the code is the same as the one compilation gave.
        ID3DXConstantTable* again = nullptr;
        ASSERT_EQ(D3DXGetShaderConstantTable(compiled.code.data(), bytes, &again), D3D_OK);
        // Sizes are compared first and end the test if they differ, because the byte comparison
        // below reads the same length from both tables.
        ASSERT_EQ(again->GetBufferSize(), compiled.table->GetBufferSize());
        EXPECT_EQ(std::memcmp(again->GetBufferPointer(), compiled.table->GetBufferPointer(),
                              again->GetBufferSize()),
                  0);
        // The table read back is an object of its own, so both it and the one from compilation
        // need a release.
        again->Release();
        compiled.table->Release();
    }
}

TEST(ShaderCompile, ConstantTableDescribesRegistersClassesAndSamplers)
{
    Compiled vs = Compile(kVertex, "vs_2_0");
    ASSERT_EQ(vs.hr, D3D_OK) << vs.errors;
    struct Row
    {
        const char* name;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        // Rows and columns are those of the declared type; registerCount covers the whole constant
        // with all its elements.
        uint32_t rows, columns, elements, registerCount;
    };
    // A column-packed matrix takes a register per column and a row-packed one a register per row,
    // times the elements. Rotation takes 3 and Bones takes 4 rows times 2 elements, so 8.
    const Row rows[] = {
        {"WorldViewProj", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 1, 4},
        {"Tint", D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 1, 1},
        {"Scale", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 1, 1},
        {"Bones", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 3, 2, 8},
        {"Rotation", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 3, 3, 1, 3},
        {"Enabled", D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 1, 1},
    };
    // A flag for each of the registers c0 to c31; the constants listed here take 18 together.
    std::vector<bool> used(32, false);
    for (const Row& r : rows)
    {
        SCOPED_TRACE(r.name);
        const D3DXCONSTANT_DESC d = Describe(vs.table, r.name);
        // This holds for Enabled too: it is typed as a bool but lives in a float register, which
        // the setter test relies on.
        EXPECT_EQ(d.RegisterSet, D3DXRS_FLOAT4);
        EXPECT_EQ(d.Class, r.cls);
        EXPECT_EQ(d.Type, r.type);
        EXPECT_EQ(d.Rows, r.rows);
        EXPECT_EQ(d.Columns, r.columns);
        EXPECT_EQ(d.Elements, r.elements);
        EXPECT_EQ(d.RegisterCount, r.registerCount);
        // No two constants share a register.
        for (uint32_t i = d.RegisterIndex; i < d.RegisterIndex + d.RegisterCount && i < 32; ++i)
        {
            EXPECT_FALSE(used[i]) << "register c" << i;
            used[i] = true;
        }
    }
    // These two were fixed in the source with register(c0) and register(c4), so their places are
    // known in advance.
    EXPECT_EQ(Describe(vs.table, "WorldViewProj").RegisterIndex, 0u);
    EXPECT_EQ(Describe(vs.table, "Tint").RegisterIndex, 4u);
    EXPECT_EQ(vs.table->GetConstantByName(nullptr, "Missing"), nullptr);
    vs.table->Release();

    Compiled ps = Compile(kPixel, "ps_2_0");
    ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
    const D3DXCONSTANT_DESC base = Describe(ps.table, "Base");
    EXPECT_EQ(base.RegisterSet, D3DXRS_SAMPLER);
    EXPECT_EQ(base.Type, D3DXPT_SAMPLER2D);
    EXPECT_EQ(ps.table->GetSamplerIndex(ps.table->GetConstantByName(nullptr, "Base")), 1u);
    // Detail may go to any sampler except the one that Base has claimed.
    EXPECT_NE(ps.table->GetSamplerIndex(ps.table->GetConstantByName(nullptr, "Detail")), 1u);
    ps.table->Release();
}

TEST(ShaderCompile, ErrorsNameFileAndLine)
{
    struct Case
    {
        const char* what;
        std::string source;
        const char* profile;
        const char* entry;
        const char* expected;
    };
    const Case cases[] = {
        {"syntax", "float4 main() : COLOR\n{\n  return oops;\n}\n", "ps_2_0", "main", ":3:"},
        {"missing entry", "float4 main() : COLOR { return 1; }\n", "ps_2_0", "other", "other"},
        {"unknown profile", "float4 main() : COLOR { return 1; }\n", "ps_9_9", "main", "ps_9_9"},
        {"missing include", "#include \"nowhere.h\"\nfloat4 main() : COLOR { return 1; }\n",
         "ps_2_0", "main", "nowhere.h"},
        {"unterminated block", "float4 main() : COLOR {\n return 1;\n", "ps_2_0", "main",
         "(memory)"},
        {"huge array", "float4 Big[100000];\nfloat4 main() : COLOR { return Big[3]; }\n",
         "ps_2_0", "main", "Big"},
        {"structure constant",
         "struct S { float4 a; };\nS s;\nfloat4 main() : COLOR { return s.a; }\n", "ps_2_0",
         "main", "s"},
        {"deep nesting", std::string(300, '(') + "1" + std::string(300, ')'), "ps_2_0", "main",
         "(memory)"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Compiled compiled = Compile(c.source, c.profile, c.entry);
        // A refused program must leave no partial result: a failure code, no code words, no table,
        // and a message.
        EXPECT_TRUE(FAILED(compiled.hr));
        EXPECT_TRUE(compiled.code.empty());
        EXPECT_EQ(compiled.table, nullptr);
        EXPECT_NE(compiled.errors.find(c.expected), std::string::npos) << compiled.errors;
    }
}

TEST_F(ShaderConstants, SettersReachTheRegistersOfTheLayout)
{
    RecordingDevice* dev = Device();
    ASSERT_NE(dev, nullptr);
    Compiled vs = Compile(kVertex, "vs_2_0");
    ASSERT_EQ(vs.hr, D3D_OK) << vs.errors;
    ID3DXConstantTable* t = vs.table;

    // Each element holds its own position, row times 10 plus column, so 21 is row 2, column 1 and
    // a wrong packing can be read off the values.
    D3DMATRIX m{};
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = float(r * 10 + c);
    // Column packing: register c holds column c.
    ASSERT_EQ(t->SetMatrix(device, "WorldViewProj", &m), D3D_OK);
    // Register 1 holds column 1, which is 1, 11, 21, 31.
    EXPECT_EQ(dev->VertexConstantsF(1, 1), (std::vector<float>{1, 11, 21, 31}));
    ASSERT_EQ(t->SetMatrixTranspose(device, "WorldViewProj", &m), D3D_OK);
    // After the transposing setter the same register holds row 1 of the source matrix instead.
    EXPECT_EQ(dev->VertexConstantsF(1, 1), (std::vector<float>{10, 11, 12, 13}));

    // Row packing of a 4x3 array: each element three columns on four registers.
    const D3DXCONSTANT_DESC bones = Describe(t, "Bones");
    D3DMATRIX two[2] = {m, m};
    // Makes the second element differ from the first in one place, so a write to the wrong element
    // would be noticed.
    two[1].m[2][1] = 99;
    ASSERT_EQ(t->SetMatrixArray(device, "Bones", two, 2), D3D_OK);
    // Adding 4 skips the registers of element 0, and adding 2 picks row 2 of element 1. The fourth
    // value is 0 because a 4x3 element has only three columns.
    EXPECT_EQ(dev->VertexConstantsF(bones.RegisterIndex + 4 + 2, 1),
              (std::vector<float>{20, 99, 22, 0}));
    // An element handle writes that element only.
    D3DXHANDLE second = t->GetConstantElement(t->GetConstantByName(nullptr, "Bones"), 1);
    ASSERT_NE(second, nullptr);
    // Bones has elements 0 and 1, so index 2 is already past the end and gives null.
    EXPECT_EQ(t->GetConstantElement(t->GetConstantByName(nullptr, "Bones"), 2), nullptr);
    ASSERT_EQ(t->SetMatrix(device, second, &m), D3D_OK);
    // The unmodified matrix has replaced element 1, so the 99 is back to 21.
    EXPECT_EQ(dev->VertexConstantsF(bones.RegisterIndex + 4 + 2, 1),
              (std::vector<float>{20, 21, 22, 0}));

    const D3DXVECTOR4 tint{0.5f, 0.25f, 0.125f, 1};
    ASSERT_EQ(t->SetVector(device, "Tint", &tint), D3D_OK);
    EXPECT_EQ(dev->VertexConstantsF(4, 1), (std::vector<float>{0.5f, 0.25f, 0.125f, 1}));
    const uint32_t scale = Describe(t, "Scale").RegisterIndex;
    ASSERT_EQ(t->SetFloat(device, "Scale", 3), D3D_OK);
    EXPECT_EQ(dev->VertexConstantsF(scale, 1)[0], 3.0f);
    ASSERT_EQ(t->SetInt(device, "Scale", 7), D3D_OK);
    // The integer is converted to a float on its way to the register; its bits are not copied as
    // they are.
    EXPECT_EQ(dev->VertexConstantsF(scale, 1)[0], 7.0f);
    const uint32_t enabled = Describe(t, "Enabled").RegisterIndex;
    ASSERT_EQ(t->SetBool(device, "Enabled", true), D3D_OK);
    // A true bool arrives as 1.0f, since this constant sits in a float register.
    EXPECT_EQ(dev->VertexConstantsF(enabled, 1)[0], 1.0f);

    // Setters never write past the constant: a longer array stops at its registers.
    std::vector<float> many(64, 5.0f);
    const uint32_t rotation = Describe(t, "Rotation").RegisterIndex;
    // Taken before the write: Rotation fills three registers, so this is the first one behind it.
    const std::vector<float> after = dev->VertexConstantsF(rotation + 3, 1);
    // The 64 floats would fill 16 registers. The call still succeeds and the surplus is dropped,
    // so callers get no error for an array that is too long.
    ASSERT_EQ(t->SetFloatArray(device, "Rotation", many.data(), uint32_t(many.size())), D3D_OK);
    EXPECT_EQ(dev->VertexConstantsF(rotation + 3, 1), after);

    // An unknown name and a missing device are both reported as an invalid call.
    EXPECT_EQ(t->SetFloat(device, "Missing", 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(t->SetFloat(nullptr, "Scale", 1), D3DERR_INVALIDCALL);
    t->Release();

    // Pixel tables write pixel registers.
    Compiled ps = Compile("float4 Colour;\nfloat4 main() : COLOR { return Colour; }\n", "ps_2_0");
    ASSERT_EQ(ps.hr, D3D_OK) << ps.errors;
    const D3DXVECTOR4 colour{1, 2, 3, 4};
    ASSERT_EQ(ps.table->SetVector(device, "Colour", &colour), D3D_OK);
    // The register is looked up in the pixel program's table and read from the pixel constants,
    // which are separate from the vertex ones.
    EXPECT_EQ(dev->PixelConstantsF(Describe(ps.table, "Colour").RegisterIndex, 1),
              (std::vector<float>{1, 2, 3, 4}));
    ps.table->Release();
}

TEST(ShaderCompile, DamagedConstantTablesAreRefused)
{
    Compiled vs = Compile(kVertex, "vs_2_0");
    ASSERT_EQ(vs.hr, D3D_OK) << vs.errors;
    // Only the code words are needed from here on, because each case reads its table from a
    // damaged copy of them.
    vs.table->Release();
    // Words: version, comment token, "CTAB", then the table's header (size, creator, version,
    // constant count, constant offset, flags, target) and its records.
    ASSERT_EQ(vs.code[2], 0x42415443u);
    struct Case
    {
        const char* what;
        size_t word;
        uint32_t value;
    };
    // The seven header words take 28 bytes, so a stated size of 12 is too small. The other values
    // are counts or offsets that lead far outside the table.
    const Case cases[] = {
        {"header size", 3, 12},
        {"constant count past the end", 6, 5000},
        {"constant records past the end", 7, 0xFFFF0},
        {"name past the end", 10, 0xFFFFF},
        {"type past the end", 13, 0xFFFFF},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // A fresh copy for each case, so that exactly one word is wrong at a time.
        std::vector<uint32_t> code = vs.code;
        code[c.word] = c.value;
        ID3DXConstantTable* table = reinterpret_cast<ID3DXConstantTable*>(1);
        // The error differs from the one for code without a table, tested below, so a caller can
        // tell a broken table from an absent one.
        EXPECT_EQ(D3DXGetShaderConstantTable(code.data(), uint32_t(code.size() * 4), &table),
                  D3DXERR_INVALIDDATA);
        EXPECT_EQ(table, nullptr);
    }
    // Assembled code carries no table.
    ID3DXBuffer* code = nullptr;
    const std::string text = "vs_2_0\nmov oPos, c0\n";
    ASSERT_EQ(D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &code,
                                 nullptr),
              D3D_OK);
    ID3DXConstantTable* table = nullptr;
    // The code itself is valid, so the result is "not found" and not "invalid data".
    EXPECT_EQ(D3DXGetShaderConstantTable(static_cast<const uint32_t*>(code->GetBufferPointer()),
                                         code->GetBufferSize(), &table),
              D3DERR_NOTFOUND);
    code->Release();
}

TEST(ShaderCompile, TextThatCrashesTheFrontEndIsRefused)
{
    // This damaged text once crashed the HLSL front end.
    std::ifstream file(std::string(TAMBER_TEST_DIR) + "/fixtures/compiler_crash.hlsl",
                       std::ios::binary);
    const std::string text((std::istreambuf_iterator<char>(file)), {});
    // Guards against a missing fixture, whose empty text would be refused for a different reason.
    ASSERT_FALSE(text.empty());
    Compiled c = Compile(text, "ps_2_0");
    EXPECT_TRUE(FAILED(c.hr));
    EXPECT_TRUE(c.code.empty());
    EXPECT_EQ(c.table, nullptr);
    // Even when the front end breaks down, the caller must get an ordinary failure with a message
    // and no partial output.
    EXPECT_FALSE(c.errors.empty());
}
