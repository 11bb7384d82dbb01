// Programmable shaders on the OpenGL device: assembled programs of every shader model and the
// same programs in HLSL draw the fixed-function reference scenes (tests/golden) within the
// golden tolerance; code is translated once; damaged code and shaders of the wrong kind are
// refused.
#include "GLFixture.h"
#include "platform/d3dx9/D3DXShader.h"

#include <bit>
#include <cmath>
#include <cstring>
#include <map>
#include <string>
#include <utility>
#include <tuple>

using namespace platform;
using namespace platform::test;

namespace
{
// Draws with programmable shaders on the OpenGL device and checks the result against golden
// pictures, or against single pixels where the exact colour is known. Shader text goes through
// Made, which keeps the built code, then Bind creates and sets the device shaders, and DrawScreen
// or the fixture's draw calls supply the triangles. Golden scenes run between Begin and End, and
// constants must be set before the draw that reads them. The three program tables list the models
// in the same order, so one index picks matching entries. The remaining tests read the device's
// counters or feed it bad input.
struct Code
{
    std::vector<uint32_t> words;
    std::string errors;
};

// The assembler and the compiler run in a child process per call; the tests draw the same few
// programs again and again, so each text is made once per run and its code kept (the device
// still translates the code afresh for every test's device).
Code Make(const std::string& text, const char* profile)
{
    Code c;
    ID3DXBuffer* code = nullptr;
    ID3DXBuffer* errors = nullptr;
    // Assembly names its model in its own first token, such as vs_1_1, while HLSL needs a profile
    // and the entry point main. A failed build shows as empty words, which Bind asserts on before
    // it uses the code.
    if (profile)
        D3DXCompileShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, "main", profile,
                          0, &code, &errors, nullptr);
    else
        D3DXAssembleShader(text.c_str(), uint32_t(text.size()), nullptr, nullptr, 0, &code,
                           &errors);
    if (code)
    {
        // Shader code is a stream of 32-bit tokens, so the byte size over 4 is the word count. The
        // words are copied so that the buffer can be released here.
        c.words.resize(code->GetBufferSize() / 4);
        std::memcpy(c.words.data(), code->GetBufferPointer(), c.words.size() * 4);
        code->Release();
    }
    // Looked at apart from the code, since the compiler can return warnings together with a good
    // program.
    if (errors)
    {
        c.errors = static_cast<const char*>(errors->GetBufferPointer());
        errors->Release();
    }
    return c;
}

// Builds a text on the first request and returns the stored result after that, failed builds
// included. The profile is part of the key, so one text built for two profiles gets two entries.
// The reference stays valid as the map grows, because std::map does not move its elements.
const Code& Made(const std::string& text, const char* profile)
{
    static std::map<std::pair<std::string, std::string>, Code> made;
    const auto key = std::make_pair(text, std::string(profile ? profile : ""));
    auto it = made.find(key);
    if (it == made.end())
        it = made.emplace(key, Make(text, profile)).first;
    return it->second;
}

// Returns a copy of the cached entry, so a test that changes the words leaves the cache as it was.
Code Assemble(const std::string& text)
{
    return Made(text, nullptr);
}

// The constant table comes from the code, as the compiler makes it.
Code Compile(const std::string& text, const char* profile, ID3DXConstantTable** table = nullptr)
{
    const Code& c = Made(text, profile);
    // The cache holds words and errors but no table, so the table is made anew from the words on
    // each call and the caller must release it. After a failed build there are no words to read,
    // and the caller's pointer keeps its old value.
    if (table && !c.words.empty())
    {
        EXPECT_EQ(D3DXGetShaderConstantTable(c.words.data(), uint32_t(c.words.size() * 4), table),
                  D3D_OK);
    }
    return c;
}

// A vertex and a pixel program, in assembly ("vs_..." text) or HLSL (profiles given).
struct Programs
{
    const char* name;
    const char* vertex;
    const char* pixel;
    const char* vertexProfile = nullptr; // null: assembly
    const char* pixelProfile = nullptr;
};

// Screen positions (x, y from the top, z, rhw) to clip space of the 64 x 64 target.
const float kScreen[4] = {1.0f / 32, -1.0f / 32, -1, 1};

// The vertex programs compute x * c0.x + c0.z and y * c0.y + c0.w. Pixel position (48, 16) becomes
// 48/32 - 1 = 0.5 and -16/32 + 1 = 0.5. The output w is 1, so the divide by w changes nothing and
// z passes through as given; the rhw of the input is not used. The pixel programs multiply the
// texture by the vertex colour.
const Programs kTexturedPrograms[] = {
    {"model1",
     "vs_1_1\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nmad r0.xy, v0.xy, c0.xy, c0.zw\n"
     "mov r0.z, v0.z\nmov r0.w, c0.w\nmov oPos, r0\nmov oD0, v1\nmov oT0, v2\n",
     "ps_1_1\ntex t0\nmul r0, t0, v0\n"},
    {"model2",
     "vs_2_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\nmad r0.xy, v0.xy, c0.xy, c0.zw\n"
     "mov r0.z, v0.z\nmov r0.w, c0.w\nmov oPos, r0\nmov oD0, v1\nmov oT0, v2\n",
     "ps_2_0\ndcl t0.xy\ndcl v0\ndcl_2d s0\ntexld r0, t0, s0\nmul r0, r0, v0\nmov oC0, r0\n"},
    {"model3",
     "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_texcoord v2\ndcl_position o0\ndcl_color o1\n"
     "dcl_texcoord o2\nmad r0.xy, v0.xy, c0.xy, c0.zw\nmov r0.z, v0.z\nmov r0.w, c0.w\n"
     "mov o0, r0\nmov o1, v1\nmov o2, v2\n",
     "ps_3_0\ndcl_color v0\ndcl_texcoord v1.xy\ndcl_2d s0\ntexld r0, v1, s0\nmul oC0, r0, v0\n"},
    {"hlsl",
     "float4 Screen : register(c0);\n"
     "struct Out { float4 pos : POSITION; float4 colour : COLOR0; float2 uv : TEXCOORD0; };\n"
     "Out main(float4 p : POSITION, float4 c : COLOR0, float2 uv : TEXCOORD0)\n"
     "{ Out o; o.pos = float4(p.xy * Screen.xy + Screen.zw, p.z, 1); o.colour = c;\n"
     "  o.uv = uv; return o; }\n",
     "sampler2D Base : register(s0);\n"
     "float4 main(float4 c : COLOR0, float2 uv : TEXCOORD0) : COLOR\n"
     "{ return tex2D(Base, uv) * c; }\n",
     "vs_2_0", "ps_2_0"},
};

// m4x4 takes four dot products with c0 to c3, so those registers hold the columns of the
// row-vector matrix. The HLSL entry gives WorldViewProj no register, so its matrix has to be set
// by name. Positions arrive as three floats and w is filled in as 1, which the matrix's
// translation row needs.
const Programs kTransformedPrograms[] = {
    {"model1", "vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n",
     "ps_1_1\nmov r0, v0\n"},
    {"model2", "vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n",
     "ps_2_0\ndcl v0\nmov oC0, v0\n"},
    {"model3",
     "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\nm4x4 o0, v0, c0\n"
     "mov o1, v1\n",
     "ps_3_0\ndcl_color v0\nmov oC0, v0\n"},
    {"hlsl",
     "float4x4 WorldViewProj;\n"
     "struct Out { float4 pos : POSITION; float4 colour : COLOR0; };\n"
     "Out main(float3 p : POSITION, float4 c : COLOR0)\n"
     "{ Out o; o.pos = mul(float4(p, 1), WorldViewProj); o.colour = c; return o; }\n",
     "float4 main(float4 c : COLOR0) : COLOR { return c; }\n", "vs_2_0", "ps_2_0"},
};

// Transformed by the matrix in c0..c3, with the linear fog factor of the camera depth v0.z
// (world and view are identity) from c4 = (-1 / (end - start), end / (end - start), 0, 1),
// clamped per vertex as the fixed-function pipeline does.
const Programs kFogPrograms[] = {
    {"model1",
     "vs_1_1\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n"
     "mad r0.x, v0.z, c4.x, c4.y\nmax r0.x, r0.x, c4.z\nmin oFog, r0.x, c4.w\n",
     "ps_1_1\nmov r0, v0\n"},
    {"model2",
     "vs_2_0\ndcl_position v0\ndcl_color v1\nm4x4 oPos, v0, c0\nmov oD0, v1\n"
     "mad r0.x, v0.z, c4.x, c4.y\nmax r0.x, r0.x, c4.z\nmin oFog, r0.x, c4.w\n",
     "ps_2_0\ndcl v0\nmov oC0, v0\n"},
    {"model3",
     "vs_3_0\ndcl_position v0\ndcl_color v1\ndcl_position o0\ndcl_color o1\ndcl_fog o2\n"
     "m4x4 o0, v0, c0\nmov o1, v1\nmad r0.x, v0.z, c4.x, c4.y\nmax r0.x, r0.x, c4.z\n"
     "min o2, r0.x, c4.w\n",
     "ps_3_0\ndcl_color v0\nmov oC0, v0\n"},
    {"hlsl",
     "float4x4 WorldViewProj : register(c0);\nfloat4 FogRange : register(c4);\n"
     "struct Out { float4 pos : POSITION; float4 colour : COLOR0; float fog : FOG; };\n"
     "Out main(float3 p : POSITION, float4 c : COLOR0)\n"
     "{ Out o; o.pos = mul(float4(p, 1), WorldViewProj); o.colour = c;\n"
     "  o.fog = saturate(p.z * FogRange.x + FogRange.y); return o; }\n",
     "float4 main(float4 c : COLOR0) : COLOR { return c; }\n", "vs_2_0", "ps_2_0"},
};

// Common ground of the shader tests. Shaders, buffers and the declaration go into held and are not
// released here; the constant table is the exception, and whoever binds an HLSL vertex program
// must release it, through End or by hand.
class ShaderDrawing : public GLTest
{
protected:
    // Creates and binds the programs (both unless told); the constant table of an HLSL vertex
    // program is kept.
    void Bind(const Programs& p, bool vertex = true, bool pixel = true)
    {
        if (vertex)
        {
            // Only HLSL fills vertexTable, and the viewport tests later branch on it. Compile
            // overwrites the pointer, so a table from an earlier Bind must have been released and
            // cleared by now.
            const Code vs = p.vertexProfile ? Compile(p.vertex, p.vertexProfile, &vertexTable)
                                            : Assemble(p.vertex);
            ASSERT_FALSE(vs.words.empty()) << vs.errors;
            IDirect3DVertexShader9* v = nullptr;
            ASSERT_EQ(
                device->CreateVertexShader(vs.words.data(), uint32_t(vs.words.size() * 4), &v),
                D3D_OK);
            // Stored before the next assertion, which may leave the function early, so the
            // reference is not lost.
            held.push_back(v);
            ASSERT_EQ(device->SetVertexShader(v), D3D_OK);
        }
        if (pixel)
        {
            // No table is requested, because the pixel programs use no constants and the HLSL ones
            // pin their sampler to s0.
            const Code ps = p.pixelProfile ? Compile(p.pixel, p.pixelProfile) : Assemble(p.pixel);
            ASSERT_FALSE(ps.words.empty()) << ps.errors;
            IDirect3DPixelShader9* f = nullptr;
            ASSERT_EQ(device->CreatePixelShader(ps.words.data(), uint32_t(ps.words.size() * 4), &f),
                      D3D_OK);
            held.push_back(f);
            ASSERT_EQ(device->SetPixelShader(f), D3D_OK);
        }
    }

    // Pre-transformed vertices through a declaration that hands the screen position to the
    // vertex program as an ordinary position.
    HRESULT DrawScreen(const std::vector<TVertex>& vertices)
    {
        // Made on the first draw and reused afterwards. The offsets must match TVertex: four
        // floats in bytes 0 to 15, the packed colour in 16 to 19, the texture coordinates in 20 to
        // 27. The usage is POSITION because POSITIONT marks vertices as already transformed and
        // would bypass the vertex program.
        if (!declaration)
        {
            const D3DVERTEXELEMENT9 elements[] = {
                {0, 0, D3DDECLTYPE_FLOAT4, 0, D3DDECLUSAGE_POSITION, 0},
                {0, 16, D3DDECLTYPE_D3DCOLOR, 0, D3DDECLUSAGE_COLOR, 0},
                {0, 20, D3DDECLTYPE_FLOAT2, 0, D3DDECLUSAGE_TEXCOORD, 0},
                D3DDECL_END()};
            const HRESULT hr = device->CreateVertexDeclaration(elements, &declaration);
            if (FAILED(hr))
                return hr;
            held.push_back(declaration);
        }
        // Each call fills a buffer of its own, so a later draw cannot disturb the vertices of an
        // earlier one.
        IDirect3DVertexBuffer9* vb = nullptr;
        const uint32_t bytes = uint32_t(vertices.size() * sizeof(TVertex));
        HRESULT hr = device->CreateVertexBuffer(bytes, 0, 0, D3DPOOL_MANAGED, &vb);
        if (FAILED(hr))
            return hr;
        held.push_back(vb);
        void* data = nullptr;
        vb->Lock(0, 0, &data, 0);
        std::memcpy(data, vertices.data(), bytes);
        vb->Unlock();
        // Set again on each draw, because End unbinds the declaration and the stream while the
        // declaration object is kept for reuse.
        device->SetVertexDeclaration(declaration);
        device->SetStreamSource(0, vb, 0, sizeof(TVertex));
        // A triangle list uses three vertices per primitive, so the vector's length should be a
        // multiple of 3; the flat-shading test's three vertices make one primitive.
        return device->DrawPrimitive(D3DPT_TRIANGLELIST, 0, uint32_t(vertices.size() / 3));
    }

    // Prepares the device and opens the scene. The target is cleared to opaque black and the depth
    // to 1, so an untouched pixel reads 0 in its low 24 bits, which the alpha, fog and clip tests
    // count on. The null check comes first because the later calls go through device.
    void Begin()
    {
        ASSERT_NE(Device(), nullptr);
        PlainStates();
        ASSERT_EQ(device->Clear(0, nullptr, D3DCLEAR_TARGET | D3DCLEAR_ZBUFFER, 0xFF000000, 1, 0),
                  D3D_OK);
        ASSERT_EQ(device->BeginScene(), D3D_OK);
    }

    // Closes the scene, unbinds what the test bound and only then reads the target back for the
    // comparison. The constant table is released and cleared here, so a matrix has to be set by
    // name before this call, and a following Bind can store a new table.
    void End(const char* golden)
    {
        ASSERT_EQ(device->EndScene(), D3D_OK);
        device->SetTexture(0, nullptr);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
        device->SetStreamSource(0, nullptr, 0, 0);
        device->SetVertexDeclaration(nullptr);
        if (vertexTable)
            vertexTable->Release();
        vertexTable = nullptr;
        ExpectGolden(golden, ReadBack());
    }

    // Null until the first DrawScreen. The reference is owned through held, so End unbinds it but
    // does not release it.
    IDirect3DVertexDeclaration9* declaration = nullptr;
    // Null for assembly programs and when only a pixel program is bound. Otherwise it lives from
    // Bind until End or the test releases it.
    ID3DXConstantTable* vertexTable = nullptr;
};

// The parameter indexes kTexturedPrograms. The alpha-test scene uses the same index on
// kTransformedPrograms, so both tables must keep the same order and length.
class TexturedPrograms : public ShaderDrawing, public ::testing::WithParamInterface<size_t>
{
};
// The parameter indexes kTransformedPrograms.
class TransformedPrograms : public ShaderDrawing, public ::testing::WithParamInterface<size_t>
{
};

// A shader on one side only (vertex: the vertex program with the texture stages; else the
// generated vertex stage with the pixel program).
class MixedPrograms : public ShaderDrawing,
                      public ::testing::WithParamInterface<std::tuple<size_t, bool>>
{
};

// Gives names such as model1_vertex and hlsl_pixel. Names within a suite must be unique, so the
// side has to be part of them, and the test library accepts only letters, digits and underscores.
std::string MixedName(const ::testing::TestParamInfo<std::tuple<size_t, bool>>& info)
{
    return std::string(kTexturedPrograms[std::get<0>(info.param)].name) +
           (std::get<1>(info.param) ? "_vertex" : "_pixel");
}

// Names the textured, transformed and fog suites from one table, which works because all three
// tables hold model1, model2, model3 and hlsl in that order.
std::string ProgramName(const ::testing::TestParamInfo<size_t>& info)
{
    return kTexturedPrograms[info.param].name;
}
} // namespace

// The texture address modes of the reference scene, with the texture sampled by the program.
TEST_P(TexturedPrograms, DrawTheAddressModeScene)
{
    Begin();
    Bind(kTexturedPrograms[GetParam()]);
    // The HLSL text pins Screen to c0 too, so this one call serves all the programs without a
    // constant table.
    ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
    device->SetTexture(0, Quadrants());
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF808000);
    const uint32_t modes[4] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP,
                               D3DTADDRESS_BORDER};
    // Mode i fills the 32x32 quarter at (i % 2, i / 2) * 32, so clamp, i = 2, starts at (0, 32).
    // The texture coordinates run from -1 to 2, past both edges of the texture, which is where the
    // modes differ. The border colour matters to the last quarter alone.
    for (int i = 0; i < 4; ++i)
    {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, modes[i]);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, modes[i]);
        const float x = float(i % 2) * 32, y = float(i / 2) * 32;
        ASSERT_EQ(DrawScreen(Quad(x, y, x + 32, y + 32, 0xFFFFFFFF, 0.5f, -1, -1, 2, 2)), D3D_OK);
    }
    End("address_modes");
}

// The viewport scene: clears, then a perspective triangle through the program's matrix.
TEST_P(TransformedPrograms, DrawTheViewportScene)
{
    Begin();
    const Programs& p = kTransformedPrograms[GetParam()];
    Bind(p);
    const D3DVIEWPORT9 left{4, 8, 24, 40, 0, 1}, right{36, 4, 20, 20, 0, 1};
    device->SetViewport(&left);
    // Clear stays inside the current viewport, so this fills x 4 to 27 and y 8 to 47 and leaves
    // the rest black.
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC04020, 1, 0);
    device->SetViewport(&right);
    // The rectangles are given as left, top, right, bottom and are cut to the viewport, which
    // spans x 36 to 55 and y 4 to 23. The first keeps x 36 to 43 and y 4 to 9, the second x 50 to
    // 55 and y 16 to 23.
    const D3DRECT rects[2] = {{30, 0, 44, 10}, {50, 16, 64, 64}};
    device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF20C040, 1, 0);
    Perspective();
    // Set once more so that the triangle is drawn into this viewport whatever state Perspective
    // leaves.
    device->SetViewport(&right);
    // The projection of the fixed-function scene (view and world are identity).
    const float ys = 1.0f / std::tan(3.14159265f / 6.0f), zn = 0.5f, zf = 50.0f;
    // A 60 degree view: ys = 1 / tan(30 degrees) = 1.732, used for both axes because the viewport
    // is square. m[2][3] = 1 copies the camera depth into w. At z = 3 the clip z is 3 * 1.0101 -
    // 0.5051 = 2.525, and divided by w = 3 the depth is 0.842.
    D3DMATRIX proj{};
    proj.m[0][0] = ys;
    proj.m[1][1] = ys;
    proj.m[2][2] = zf / (zf - zn);
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -zn * zf / (zf - zn);
    // The compiler chose the register of the HLSL matrix, so it is set by name, and SetMatrix also
    // arranges it in the layout the compiled code expects. Assembly reads fixed registers and is
    // served by hand below.
    if (vertexTable)
        ASSERT_EQ(vertexTable->SetMatrix(device, "WorldViewProj", &proj), D3D_OK);
    else
    {
        // m4x4 takes the matrix's columns in its registers.
        float columns[16];
        // Transposes the matrix: register r receives column r. Register 3 gets m[0..3][3] = 0, 0,
        // 1, 0, and its dot product with the position gives w = z.
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                columns[r * 4 + c] = proj.m[c][r];
        ASSERT_EQ(device->SetVertexShaderConstantF(0, columns, 4), D3D_OK);
    }
    // All corners lie at z = 3, so x = 1 lands at 1.732 / 3 = 0.577 of the half width. With the
    // viewport's centre at x = 46 and a half width of 10, the triangle spans roughly x 40 to 52.
    const LVertex a{-1, 1, 3, 0, 0, -1, 0xFFFFFF00, 0, 0}, b{1, 1, 3, 0, 0, -1, 0xFF00FFFF, 0, 0},
        c{0, -1, 3, 0, 0, -1, 0xFFFF00FF, 0, 0};
    ASSERT_EQ(DrawL({a, b, c}), D3D_OK);
    End("clears_and_viewports");
}

// One shader: the fixed-function states make the other side, and the scenes come out as the
// fixed-function pipeline draws them.
TEST_P(MixedPrograms, DrawTheAddressModeScene)
{
    Begin();
    const auto [index, vertex] = GetParam();
    // Exactly one side is bound; the other stays null, and the device generates it from the
    // fixed-function states.
    Bind(kTexturedPrograms[index], vertex, !vertex);
    ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
    device->SetTexture(0, Quadrants());
    // Texture times diffuse is the product the pixel programs compute, so the same golden picture
    // holds for both halves of the test. With a pixel program bound, these stage states are
    // replaced by it.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetTextureStageState(0, D3DTSS_COLORARG1, D3DTA_TEXTURE);
    device->SetTextureStageState(0, D3DTSS_COLORARG2, D3DTA_DIFFUSE);
    device->SetSamplerState(0, D3DSAMP_BORDERCOLOR, 0xFF808000);
    const uint32_t modes[4] = {D3DTADDRESS_WRAP, D3DTADDRESS_MIRROR, D3DTADDRESS_CLAMP,
                               D3DTADDRESS_BORDER};
    for (int i = 0; i < 4; ++i)
    {
        device->SetSamplerState(0, D3DSAMP_ADDRESSU, modes[i]);
        device->SetSamplerState(0, D3DSAMP_ADDRESSV, modes[i]);
        const float x = float(i % 2) * 32, y = float(i / 2) * 32;
        const std::vector<TVertex> quad =
            Quad(x, y, x + 32, y + 32, 0xFFFFFFFF, 0.5f, -1, -1, 2, 2);
        // The vertex program needs the declaration that presents screen positions as ordinary
        // ones. The generated vertex stage gets the same vertices through DrawT.
        ASSERT_EQ(vertex ? DrawScreen(quad) : DrawT(quad), D3D_OK);
    }
    End("address_modes");
}

TEST_P(MixedPrograms, DrawTheViewportScene)
{
    Begin();
    const auto [index, vertex] = GetParam();
    const Programs& p = kTransformedPrograms[index];
    Bind(p, vertex, !vertex);
    const D3DVIEWPORT9 left{4, 8, 24, 40, 0, 1}, right{36, 4, 20, 20, 0, 1};
    device->SetViewport(&left);
    device->Clear(0, nullptr, D3DCLEAR_TARGET, 0xFFC04020, 1, 0);
    device->SetViewport(&right);
    const D3DRECT rects[2] = {{30, 0, 44, 10}, {50, 16, 64, 64}};
    device->Clear(2, rects, D3DCLEAR_TARGET, 0xFF20C040, 1, 0);
    // Supplies the matrices for the generated vertex stage. The same projection is built again
    // below for the vertex programs, which do not read the transform states.
    Perspective();
    const float ys = 1.0f / std::tan(3.14159265f / 6.0f), zn = 0.5f, zf = 50.0f;
    D3DMATRIX proj{};
    proj.m[0][0] = ys;
    proj.m[1][1] = ys;
    proj.m[2][2] = zf / (zf - zn);
    proj.m[2][3] = 1.0f;
    proj.m[3][2] = -zn * zf / (zf - zn);
    // Without a vertex program there is no table, so the registers are written instead, and the
    // generated vertex stage does not use them.
    if (vertexTable)
        ASSERT_EQ(vertexTable->SetMatrix(device, "WorldViewProj", &proj), D3D_OK);
    else
    {
        float columns[16];
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c)
                columns[r * 4 + c] = proj.m[c][r];
        ASSERT_EQ(device->SetVertexShaderConstantF(0, columns, 4), D3D_OK);
    }
    const LVertex a{-1, 1, 3, 0, 0, -1, 0xFFFFFF00, 0, 0}, b{1, 1, 3, 0, 0, -1, 0xFF00FFFF, 0, 0},
        c{0, -1, 3, 0, 0, -1, 0xFFFF00FF, 0, 0};
    // One call fits both sides, since the untransformed vertices can feed either the vertex
    // program or the generated stage.
    ASSERT_EQ(DrawL({a, b, c}), D3D_OK);
    End("clears_and_viewports");
}

// The alpha-test scene: the pixel program's output goes through the alpha test (and the blend).
TEST_P(TexturedPrograms, DrawTheAlphaTestScene)
{
    Begin();
    // The screen mapping of the textured programs, the colour of the transformed ones.
    Programs p = kTexturedPrograms[GetParam()];
    // Text and profile are replaced together, because a null profile is what marks the text as
    // assembly. The new pixel program outputs the vertex colour alone, so this scene binds no
    // texture.
    p.pixel = kTransformedPrograms[GetParam()].pixel;
    p.pixelProfile = kTransformedPrograms[GetParam()].pixelProfile;
    Bind(p);
    ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
    ASSERT_EQ(DrawScreen(Quad(4, 4, 40, 40, 0xFFFF0000)), D3D_OK);
    // The blue quad has alpha 0x80, a weight of 128/255 or about one half. Where it overlaps the
    // red one, from 20 to 40 on both axes, the two mix about evenly; elsewhere it blends with
    // black.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 1);
    device->SetRenderState(D3DRS_SRCBLEND, D3DBLEND_SRCALPHA);
    device->SetRenderState(D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA);
    ASSERT_EQ(DrawScreen(Quad(20, 20, 60, 60, 0x800000FF)), D3D_OK);
    // Blending goes off before the ramp, so that the alpha test alone decides what appears there.
    device->SetRenderState(D3DRS_ALPHABLENDENABLE, 0);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
    device->SetRenderState(D3DRS_ALPHAREF, 0x80);
    device->SetRenderState(D3DRS_ALPHAFUNC, D3DCMP_GREATEREQUAL);
    std::vector<TVertex> ramp = Quad(0, 44, 64, 64, 0xFF00FF00);
    // The left corners get alpha 0 and the right ones 0xFF, so alpha grows as 255 * x / 64. It
    // reaches the reference 0x80 near x = 32, and only the right half of the strip is drawn.
    for (TVertex& v : ramp)
        v.colour = v.x < 1 ? 0x0000FF00 : 0xFF00FF00;
    ASSERT_EQ(DrawScreen(ramp), D3D_OK);
    device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
    End("alpha_blend_and_test");
}

// Flat shading gives the whole triangle its first vertex's colour, whether the colour reaches
// the pixel stage through a pixel program or through the generated texture stages.
TEST_F(ShaderDrawing, FlatShadingTakesTheFirstVertexsColourOnTheShaderPaths)
{
    for (const Programs& p : kTexturedPrograms)
        for (bool pixelProgram : {true, false})
            for (uint32_t shade : {uint32_t(D3DSHADE_FLAT), uint32_t(D3DSHADE_GOURAUD)})
            {
                SCOPED_TRACE(std::string(p.name) + (pixelProgram ? " pixel program" : " stages") +
                             (shade == D3DSHADE_FLAT ? " flat" : " gouraud"));
                Begin();
                Bind(p, true, pixelProgram);
                ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
                // A white texel leaves the product of texture and vertex colour equal to the
                // vertex colour.
                device->SetTexture(0, Texture(1, 1, {0xFFFFFFFF}));
                device->SetRenderState(D3DRS_SHADEMODE, shade);
                // The three colours differ so that the chosen vertex can be told from the result.
                // OpenGL by default takes a flat colour from the last vertex, which here would be
                // blue instead of red.
                const std::vector<TVertex> triangle = {{4, 4, 0.5f, 1, 0xFFFF0000, 0, 0},
                                                       {60, 4, 0.5f, 1, 0xFF00FF00, 1, 0},
                                                       {4, 60, 0.5f, 1, 0xFF0000FF, 0, 1}};
                ASSERT_EQ(DrawScreen(triangle), D3D_OK);
                ASSERT_EQ(device->EndScene(), D3D_OK);
                // End would compare with a golden picture, so its unbinding is repeated here, and
                // the shade mode is put back for the next round. The table must go before the next
                // Bind replaces the pointer.
                device->SetRenderState(D3DRS_SHADEMODE, D3DSHADE_GOURAUD);
                device->SetTexture(0, nullptr);
                device->SetVertexShader(nullptr);
                device->SetPixelShader(nullptr);
                if (vertexTable)
                    vertexTable->Release();
                vertexTable = nullptr;
                const Image image = ReadBack();
                // Near the green and the blue corner, and in the middle of the triangle.
                for (auto [x, y] : {std::pair{50, 6}, std::pair{6, 50}, std::pair{20, 20}})
                {
                    // Smooth shading cannot give pure red at these points. At (20, 20) green and
                    // blue each weigh about 16.5 / 56 = 0.29 and red the remaining 0.41.
                    if (shade == D3DSHADE_FLAT)
                        EXPECT_EQ(image.Pixel(x, y), 0xFFFF0000u) << x << "," << y;
                    else
                        EXPECT_NE(image.Pixel(x, y), 0xFFFF0000u) << x << "," << y;
                }
            }
}

// Each comparison against a flat alpha of 0x80, both shaders and the generated vertex side.
TEST_F(ShaderDrawing, AlphaTestComparesThePixelProgramsAlpha)
{
    struct Case
    {
        uint32_t func, ref;
        bool drawn;
    };
    // The pixel's alpha 0x80 is the left operand and ref the right one, so LESS passes against
    // 0x81 and fails against 0x80. References right next to 0x80 would expose an alpha or a
    // reference that is off by one step.
    const Case cases[] = {
        {D3DCMP_NEVER, 0x00, false},    {D3DCMP_LESS, 0x81, true},
        {D3DCMP_LESS, 0x80, false},     {D3DCMP_EQUAL, 0x80, true},
        {D3DCMP_EQUAL, 0x7F, false},    {D3DCMP_LESSEQUAL, 0x80, true},
        {D3DCMP_GREATER, 0x80, false},  {D3DCMP_GREATER, 0x7F, true},
        {D3DCMP_NOTEQUAL, 0x80, false}, {D3DCMP_GREATEREQUAL, 0x81, false},
        {D3DCMP_ALWAYS, 0xFF, true},
    };
    for (const bool withVertex : {true, false})
    {
        Begin();
        // Entry 1 is the assembly pair for model 2. Both of its profiles are null, so changing the
        // pixel text is enough.
        Programs p = kTexturedPrograms[1];
        p.pixel = kTransformedPrograms[1].pixel;
        Bind(p, withVertex, true);
        ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 1);
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            device->SetRenderState(D3DRS_ALPHAFUNC, cases[i].func);
            device->SetRenderState(D3DRS_ALPHAREF, cases[i].ref);
            // The cases fill 8x8 cells, eight to a row. Case 9 is drawn at (8, 8) and later probed
            // at its centre, (12, 12).
            const float x = float(i % 8) * 8, y = float(i / 8) * 8;
            const std::vector<TVertex> quad = Quad(x, y, x + 8, y + 8, 0x80FFFFFF);
            ASSERT_EQ(withVertex ? DrawScreen(quad) : DrawT(quad), D3D_OK);
        }
        device->SetRenderState(D3DRS_ALPHATESTENABLE, 0);
        ASSERT_EQ(device->EndScene(), D3D_OK);
        const Image image = ReadBack();
        for (size_t i = 0; i < std::size(cases); ++i)
        {
            SCOPED_TRACE(testing::Message() << "case " << i << (withVertex ? " vertex" : " fixed"));
            const uint32_t pixel = image.Pixel(uint32_t(i % 8) * 8 + 4, uint32_t(i / 8) * 8 + 4);
            // The mask drops alpha, which leaves white for a drawn cell and the black of the clear
            // for a rejected one.
            EXPECT_EQ(pixel & 0xFFFFFF, cases[i].drawn ? 0xFFFFFFu : 0u);
        }
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

// The parameter indexes kFogPrograms.
class FogPrograms : public ShaderDrawing, public ::testing::WithParamInterface<size_t>
{
};

// The fog scenes: below model 3 the pixel program's colour is fogged as the fixed-function
// pipeline fogs (vertex fog from the vertex program's fog output, table fog from the depth);
// a model 3 pixel program is left to fog itself.
TEST_P(FogPrograms, DrawTheFogScenes)
{
    const Programs& p = kFogPrograms[GetParam()];
    // A search for the prefix limited to position 0 is a starts-with test. The HLSL pixel text
    // does not begin with ps_3_0 and is built for ps_2_0, so it counts as fogged.
    const bool fogged = std::string(p.pixel).rfind("ps_3_0", 0) != 0;
    struct Scene
    {
        const char* golden;
        D3DRENDERSTATETYPE state;
        uint32_t mode;
    };
    // Each scene sets one of the two fog modes, so the fog comes either from the vertex program's
    // fog output or from the depth.
    const Scene scenes[] = {{"fog_linear_vertex", D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
                            {"fog_linear_table", D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
                            {"fog_exp2_table", D3DRS_FOGTABLEMODE, D3DFOG_EXP2}};
    for (const Scene& scene : scenes)
    {
        SCOPED_TRACE(scene.golden);
        Begin();
        Bind(p);
        Perspective();
        const float ys = 1.0f / std::tan(3.14159265f / 6.0f), zn = 0.5f, zf = 50.0f;
        const float start = 2.0f, end = 20.0f;
        // Twenty floats for c0 to c4: the four columns of the projection, then the fog line. With
        // start 2 and end 20, c4 begins with -1/18 and 20/18, so depth 11 gives (20 - 11) / 18 =
        // 0.5. The HLSL entry pins its matrix to c0 in the same column layout, so the registers
        // serve it too and its table is not needed.
        const float constants[20] = {ys,
                                     0,
                                     0,
                                     0,
                                     0,
                                     ys,
                                     0,
                                     0,
                                     0,
                                     0,
                                     zf / (zf - zn),
                                     -zn * zf / (zf - zn),
                                     0,
                                     0,
                                     1,
                                     0,
                                     -1 / (end - start),
                                     end / (end - start),
                                     0,
                                     1};
        ASSERT_EQ(device->SetVertexShaderConstantF(0, constants, 5), D3D_OK);
        device->SetRenderState(D3DRS_FOGENABLE, 1);
        device->SetRenderState(D3DRS_FOGCOLOR, 0xFF8080C0);
        device->SetRenderState(scene.state, scene.mode);
        // Render states are 32-bit integers, and the fog distances travel as the bits of a float:
        // 2.0f is passed as 0x40000000. An ordinary conversion would pass the integer 2, whose
        // bits mean a number close to zero.
        device->SetRenderState(D3DRS_FOGSTART, std::bit_cast<uint32_t>(start));
        device->SetRenderState(D3DRS_FOGEND, std::bit_cast<uint32_t>(end));
        device->SetRenderState(D3DRS_FOGDENSITY, std::bit_cast<uint32_t>(0.15f));
        // The floor runs from z = 1 to z = 30, beyond both ends of the fog range. The vertex
        // factor is 19/18 at the near edge, clamped to 1, and -10/18 at the far edge, clamped to
        // 0.
        const LVertex nl{-6, -1, 1, 0, 1, 0, 0xFF20A020, 0, 1},
            nr{6, -1, 1, 0, 1, 0, 0xFF20A020, 1, 1};
        const LVertex fl{-6, -1, 30, 0, 1, 0, 0xFF20A020, 0, 0},
            fr{6, -1, 30, 0, 1, 0, 0xFF20A020, 1, 0};
        ASSERT_EQ(DrawL({fl, fr, nl, nl, fr, nr}), D3D_OK);
        device->SetRenderState(D3DRS_FOGENABLE, 0);
        // The scenes use different mode states, so this one is reset to keep vertex and table fog
        // from being set together in the next round.
        device->SetRenderState(scene.state, D3DFOG_NONE);
        // The golden pictures show fog, so they fit only the fogged programs. End does the
        // clean-up for these; the path below does its own.
        if (fogged)
        {
            End(scene.golden);
            continue;
        }
        ASSERT_EQ(device->EndScene(), D3D_OK);
        // Unfogged: the floor keeps its colour, the rest is the clear colour.
        const Image image = ReadBack();
        // Counts the floor's pixels, because an entirely black picture would pass the colour check
        // in the loop.
        uint32_t floor = 0;
        for (uint32_t y = 0; y < image.height; ++y)
            for (uint32_t x = 0; x < image.width; ++x)
            {
                const uint32_t c = image.Pixel(x, y) & 0xFFFFFF;
                ASSERT_TRUE(c == 0 || c == 0x20A020) << x << "," << y << ": " << std::hex << c;
                floor += c != 0;
            }
        EXPECT_GT(floor, 500u);
        device->SetVertexShader(nullptr);
        device->SetPixelShader(nullptr);
    }
}

// User clip planes in the clip space of the vertex program's position.
TEST_F(ShaderDrawing, ClipPlanesCutInClipSpace)
{
    struct Case
    {
        const char* what;
        // Bit i switches plane i on, so 3 means planes 0 and 1, and 4 means plane 2 alone.
        uint32_t enabled;
        float z;
        bool expected[4]; // top left, top right, bottom left, bottom right
    };
    // Planes: 0 keeps x >= 0, 1 keeps y >= 0 (the top half), 2 keeps z <= 0.45.
    const float planes[3][4] = {{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, -1, 0.45f}};
    // A point stays where its dot product with the plane is not negative. With w = 1, depth 0.5
    // gives -0.5 + 0.45 = -0.05 and is cut, while 0.4 gives 0.05 and stays. Clip space y points
    // up, so y >= 0 is the top half of the picture.
    const Case cases[] = {
        {"none", 0, 0.5f, {true, true, true, true}},
        {"x", 1, 0.5f, {false, true, false, true}},
        {"y", 2, 0.5f, {true, true, false, false}},
        {"x and y", 3, 0.5f, {false, true, false, false}},
        {"depth, behind", 4, 0.5f, {false, false, false, false}},
        {"depth, in front", 4, 0.4f, {true, true, true, true}},
    };
    for (const bool withPixel : {true, false})
        for (const Case& c : cases)
        {
            SCOPED_TRACE(testing::Message() << c.what << (withPixel ? "" : ", stages"));
            Begin();
            Programs p = kTexturedPrograms[1];
            p.pixel = kTransformedPrograms[1].pixel;
            Bind(p, true, withPixel);
            ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
            // All three planes are defined in every case, so a plane whose bit is off must have no
            // effect.
            for (uint32_t i = 0; i < 3; ++i)
                ASSERT_EQ(device->SetClipPlane(i, planes[i]), D3D_OK);
            device->SetRenderState(D3DRS_CLIPPLANEENABLE, c.enabled);
            // The quad covers the whole target, so each probe reads either red or the black of the
            // clear.
            ASSERT_EQ(DrawScreen(Quad(0, 0, 64, 64, 0xFFFF0000, c.z)), D3D_OK);
            device->SetRenderState(D3DRS_CLIPPLANEENABLE, 0);
            ASSERT_EQ(device->EndScene(), D3D_OK);
            const Image image = ReadBack();
            // The centres of the four quarters, well away from the cuts at x = 32 and y = 32.
            const uint32_t probes[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
            for (int k = 0; k < 4; ++k)
                EXPECT_EQ(image.Pixel(probes[k][0], probes[k][1]) & 0xFFFFFF,
                          c.expected[k] ? 0xFF0000u : 0u)
                    << "probe " << k;
            device->SetVertexShader(nullptr);
            device->SetPixelShader(nullptr);
        }
}

// A shader with the generated other side is linked once per combination of shader and
// fixed-function key, and taken from the cache after that.
TEST_F(ShaderDrawing, MixedProgramsAreMadeOncePerCombination)
{
    Begin();
    Bind(kTexturedPrograms[1], true, false);
    ASSERT_EQ(device->SetVertexShaderConstantF(0, kScreen, 1), D3D_OK);
    OpenGLStatistics before{}, after{};
    // Read after Bind, so that the difference covers the draws alone and not the creation of the
    // shader.
    GetOpenGLStatistics(device, before);
    const std::vector<TVertex> quad = Quad(0, 0, 8, 8, 0xFFFFFFFF);
    ASSERT_EQ(DrawScreen(quad), D3D_OK);
    ASSERT_EQ(DrawScreen(quad), D3D_OK);
    GetOpenGLStatistics(device, after);
    // Two equal draws make one program: the first generates it and the second finds it in the
    // cache.
    EXPECT_EQ(after.programsGenerated - before.programsGenerated, 1u);
    // Another stage operation is another program; going back takes the first one again.
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG2);
    ASSERT_EQ(DrawScreen(quad), D3D_OK);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    ASSERT_EQ(DrawScreen(quad), D3D_OK);
    GetOpenGLStatistics(device, after);
    // Four draws so far and two programs, one for the opening state and one for SELECTARG2.
    EXPECT_EQ(after.programsGenerated - before.programsGenerated, 2u);
    // States the vertex shader replaces make no program of their own.
    device->SetRenderState(D3DRS_LIGHTING, 1);
    ASSERT_EQ(DrawScreen(quad), D3D_OK);
    GetOpenGLStatistics(device, after);
    // Lighting belongs to the vertex stage, which the bound shader replaces, so the count must
    // stay where it was.
    EXPECT_EQ(after.programsGenerated - before.programsGenerated, 2u);
    device->SetRenderState(D3DRS_LIGHTING, 0);
    ASSERT_EQ(device->EndScene(), D3D_OK);
    device->SetVertexShader(nullptr);
}

// The end of the range is excluded, so four entries give the indexes 0 to 3. A program added here
// needs an entry at the same index in kTexturedPrograms, from which ProgramName takes the name.
INSTANTIATE_TEST_SUITE_P(Models, FogPrograms, ::testing::Range(size_t(0), std::size(kFogPrograms)),
                         ProgramName);
// Pairs each index with both sides, so four programs give eight variants of each mixed test.
INSTANTIATE_TEST_SUITE_P(Models, MixedPrograms,
                         ::testing::Combine(::testing::Range(size_t(0),
                                                             std::size(kTexturedPrograms)),
                                            ::testing::Bool()),
                         MixedName);
INSTANTIATE_TEST_SUITE_P(Models, TexturedPrograms,
                         ::testing::Range(size_t(0), std::size(kTexturedPrograms)), ProgramName);
INSTANTIATE_TEST_SUITE_P(Models, TransformedPrograms,
                         ::testing::Range(size_t(0), std::size(kTransformedPrograms)),
                         ProgramName);

TEST_F(ShaderDrawing, CodeTranslatesOncePerDistinctProgram)
{
    ASSERT_NE(Device(), nullptr);
    const Code vs = Assemble(kTransformedPrograms[1].vertex);
    ASSERT_FALSE(vs.words.empty()) << vs.errors;
    OpenGLStatistics before{}, after{};
    // The test looks at the growth of the counter, not at its absolute value.
    GetOpenGLStatistics(device, before);
    IDirect3DVertexShader9* first = nullptr;
    IDirect3DVertexShader9* second = nullptr;
    ASSERT_EQ(device->CreateVertexShader(vs.words.data(), uint32_t(vs.words.size() * 4), &first),
              D3D_OK);
    held.push_back(first);
    // The same code from a copy (as from a precompiled file) takes the cached translation.
    const std::vector<uint32_t> copy = vs.words;
    // The copy lies at another address, so a cache hit shows that the lookup goes by the contents
    // of the code and not by the pointer.
    ASSERT_EQ(device->CreateVertexShader(copy.data(), uint32_t(copy.size() * 4), &second), D3D_OK);
    held.push_back(second);
    GetOpenGLStatistics(device, after);
    EXPECT_EQ(after.shadersTranslated - before.shadersTranslated, 1u);
    // The shader gives its code back whole.
    uint32_t size = 0;
    // With a null buffer the call reports the size in bytes, which is then used to make room for
    // the second call.
    ASSERT_EQ(second->GetFunction(nullptr, &size), D3D_OK);
    ASSERT_EQ(size, vs.words.size() * 4);
    std::vector<uint32_t> back(size / 4);
    ASSERT_EQ(second->GetFunction(back.data(), &size), D3D_OK);
    EXPECT_EQ(back, vs.words);
}

TEST_F(ShaderDrawing, DamagedCodeAndWrongKindsAreRefused)
{
    ASSERT_NE(Device(), nullptr);
    const Code vs = Assemble(kTransformedPrograms[1].vertex);
    const Code ps = Assemble(kTransformedPrograms[1].pixel);
    ASSERT_FALSE(vs.words.empty());
    ASSERT_FALSE(ps.words.empty());
    std::vector<uint32_t> badVersion = vs.words;
    // The high half 0xFFFE marks vertex code and the low half is the version, here 7.0, which is
    // not a vertex shader model.
    badVersion[0] = 0xFFFE0700u;
    std::vector<uint32_t> longComment = vs.words;
    // A comment token has 0xFFFE in its low half and its length in words above it, so 0x0040
    // claims 64. It sits right after the version word, and skipping that far would run past the
    // end of the code.
    longComment.insert(longComment.begin() + 1, 0x00400000u | 0xFFFEu); // 64 words, few there
    struct Case
    {
        const char* what;
        const std::vector<uint32_t>* code;
        // Kept apart from the vector so that a case can claim less than is there. The truncated
        // case drops 8 bytes, two words: the end token and the source operand of the last mov.
        uint32_t bytes;
        bool pixel;
    };
    const Case cases[] = {
        {"bad version", &badVersion, uint32_t(badVersion.size() * 4), false},
        {"truncated", &vs.words, uint32_t(vs.words.size() * 4 - 8), false},
        {"comment past the end", &longComment, uint32_t(longComment.size() * 4), false},
        {"pixel code as vertex", &ps.words, uint32_t(ps.words.size() * 4), false},
        {"vertex code as pixel", &vs.words, uint32_t(vs.words.size() * 4), true},
        {"no code", &vs.words, 0, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        if (c.pixel)
        {
            // Starts as a non-null value, so finding null afterwards proves that the failed call
            // cleared the pointer.
            IDirect3DPixelShader9* s = reinterpret_cast<IDirect3DPixelShader9*>(1);
            EXPECT_EQ(device->CreatePixelShader(c.code->data(), c.bytes, &s), D3DERR_INVALIDCALL);
            EXPECT_EQ(s, nullptr);
        }
        else
        {
            IDirect3DVertexShader9* s = reinterpret_cast<IDirect3DVertexShader9*>(1);
            EXPECT_EQ(device->CreateVertexShader(c.code->data(), c.bytes, &s),
                      D3DERR_INVALIDCALL);
            EXPECT_EQ(s, nullptr);
        }
    }
    // Constants outside the register files are refused.
    const float four[16] = {};
    // Each call goes one register past its file: 255 + 2 = 257 of 256 vertex floats, 224 + 1 = 225
    // of 224 pixel floats, and 15 + 2 = 17 of 16 booleans. The first and the last begin at a valid
    // register, so start and count must be checked together.
    EXPECT_EQ(device->SetVertexShaderConstantF(255, four, 2), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetPixelShaderConstantF(224, four, 1), D3DERR_INVALIDCALL);
    EXPECT_EQ(device->SetVertexShaderConstantB(15, reinterpret_cast<const int32_t*>(four), 2),
              D3DERR_INVALIDCALL);
}
