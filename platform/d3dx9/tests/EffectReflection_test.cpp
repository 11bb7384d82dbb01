// Reflection and values of the fixture effect, read the same through the effect compiler
// (no device) and through an effect on the recording device.
#include "platform/d3d9/tests/RecordingFixture.h"
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/d3dx9/tests/EffectTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace platform;
using namespace platform::test;

namespace
{
// Each test runs twice: with false the fixture file is loaded by the effect compiler, with true as
// an effect on a device. Tests work through the common base interface, so one set of expectations
// has to hold for both.
class EffectReflection : public RecordingTest, public ::testing::WithParamInterface<bool>
{
protected:
    void SetUp() override
    {
        RecordingTest::SetUp();
        std::string path = EffectFixture("Lit.fx");
        ID3DXBuffer* errors = nullptr;
        if (GetParam())
        {
            // The device is made in this branch alone; in the compiler's run it stays null until a
            // test asks for it.
            Device();
            // The create function fills a pointer of the exact interface type, which is then kept
            // as its base.
            ID3DXEffect* e = nullptr;
            ASSERT_EQ(D3DXCreateEffectFromFileA(device, path.c_str(), nullptr, nullptr, 0, nullptr,
                                                &e, &errors),
                      D3D_OK)
                << ErrorText(errors);
            fx = e;
        }
        else
        {
            ID3DXEffectCompiler* c = nullptr;
            ASSERT_EQ(
                D3DXCreateEffectCompilerFromFileA(path.c_str(), nullptr, nullptr, 0, &c, &errors),
                D3D_OK)
                << ErrorText(errors);
            fx = c;
        }
        // A file that loads without complaint leaves no message buffer, so there is none to
        // release.
        EXPECT_EQ(errors, nullptr);
    }

    // fx is null if loading failed. The effect is released before the base class tears down the
    // device it may be using.
    void TearDown() override
    {
        if (fx)
            fx->Release();
        RecordingTest::TearDown();
    }

    // A failed call is reported but does not stop the test; the caller then gets a zeroed
    // description with null names.
    D3DXPARAMETER_DESC Desc(D3DXHANDLE h)
    {
        D3DXPARAMETER_DESC d{};
        EXPECT_EQ(fx->GetParameterDesc(h, &d), D3D_OK);
        return d;
    }

    // The object can be a handle or a name, as D3DXHANDLE is itself a string pointer. A missing
    // annotation and one that is not a string both give "(none)", so a comparison fails with
    // readable text instead of reading null.
    std::string Annotation(D3DXHANDLE object, const char* name)
    {
        const char* text = nullptr;
        D3DXHANDLE a = fx->GetAnnotationByName(object, name);
        if (!a || FAILED(fx->GetString(a, &text)))
            return "(none)";
        return text;
    }

    ID3DXBaseEffect* fx = nullptr;
};

TEST_P(EffectReflection, DescribesEveryParameterInOrder)
{
    D3DXEFFECT_DESC desc{};
    ASSERT_EQ(fx->GetDesc(&desc), D3D_OK);
    EXPECT_EQ(desc.Techniques, 3u);
    EXPECT_EQ(desc.Functions, 0u);

    // A null semantic means that the parameter has none. Elements is 0 for anything that is not an
    // array.
    struct Row
    {
        const char* name;
        const char* semantic;
        D3DXPARAMETER_CLASS cls;
        D3DXPARAMETER_TYPE type;
        uint32_t rows, columns, elements, annotations, bytes;
    };
    // Bytes is rows * columns * 4, times the elements of an array: Bones has 4 * 3 * 4 = 48 bytes
    // per matrix and 20 * 48 = 960 in all. A bool takes 4 bytes like the other scalars, and
    // textures and samplers count as 4.
    const Row rows[] = {
        {"WorldViewProj", "WORLDVIEWPROJECTION", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 4, 0, 0,
         64},
        {"WorldRows", "WORLD", D3DXPC_MATRIX_ROWS, D3DXPT_FLOAT, 4, 4, 0, 0, 64},
        {"Bones", "SKINBONEMATRIX3", D3DXPC_MATRIX_COLUMNS, D3DXPT_FLOAT, 4, 3, 20, 0, 960},
        {"TintColor", nullptr, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 4, 0, 4, 16},
        {"Glossiness", nullptr, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 2, 4},
        {"AlphaCut", "ATTRIBUTE", D3DXPC_SCALAR, D3DXPT_INT, 1, 1, 0, 0, 4},
        {"Hidden", nullptr, D3DXPC_SCALAR, D3DXPT_BOOL, 1, 1, 0, 1, 4},
        {"Shininess", "GLOBAL", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4},
        {"Time", "TIME", D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4},
        {"LightDir", nullptr, D3DXPC_VECTOR, D3DXPT_FLOAT, 1, 3, 0, 0, 12},
        {"NeverUsed", nullptr, D3DXPC_SCALAR, D3DXPT_FLOAT, 1, 1, 0, 0, 4},
        {"BaseMap", nullptr, D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0, 1, 4},
        {"DetailMap", nullptr, D3DXPC_OBJECT, D3DXPT_TEXTURE, 1, 1, 0, 3, 4},
        {"DetailSampler", nullptr, D3DXPC_OBJECT, D3DXPT_SAMPLER2D, 1, 1, 0, 0, 4},
    };
    // Stops the test on a mismatch, since the loop below indexes rows by the effect's own count.
    ASSERT_EQ(desc.Parameters, std::size(rows)) << "the static constant is no parameter";
    for (uint32_t i = 0; i < desc.Parameters; ++i)
    {
        const Row& r = rows[i];
        SCOPED_TRACE(r.name);
        D3DXHANDLE h = fx->GetParameter(nullptr, i);
        ASSERT_NE(h, nullptr);
        D3DXPARAMETER_DESC d = Desc(h);
        EXPECT_STREQ(d.Name, r.name);
        if (r.semantic)
            EXPECT_STREQ(d.Semantic, r.semantic);
        else
            EXPECT_EQ(d.Semantic, nullptr);
        EXPECT_EQ(d.Class, r.cls);
        EXPECT_EQ(d.Type, r.type);
        EXPECT_EQ(d.Rows, r.rows);
        EXPECT_EQ(d.Columns, r.columns);
        EXPECT_EQ(d.Elements, r.elements);
        EXPECT_EQ(d.Annotations, r.annotations);
        EXPECT_EQ(d.Bytes, r.bytes);
        // Looking up by name and by index must give the identical handle, as handles are compared
        // by address.
        EXPECT_EQ(fx->GetParameterByName(nullptr, r.name), h);
    }
    // One past the last index gives null, not an error code.
    EXPECT_EQ(fx->GetParameter(nullptr, desc.Parameters), nullptr);
    EXPECT_EQ(fx->GetParameterByName(nullptr, "kUnused"), nullptr);
    // The declared semantic is in capitals, so this lookup ignores case.
    EXPECT_EQ(fx->GetParameterBySemantic(nullptr, "worldviewprojection"),
              fx->GetParameterByName(nullptr, "WorldViewProj"));
}

TEST_P(EffectReflection, ReadsAnnotationsAndInitialValues)
{
    D3DXHANDLE tint = fx->GetParameterByName(nullptr, "TintColor");
    EXPECT_EQ(Annotation(tint, "UIWidget"), "Color");
    // The same lookup with the parameter's name in place of its handle.
    EXPECT_EQ(Annotation("TintColor", "UIHelp"), "Tint of the surface");
    D3DXVECTOR4 v{};
    ASSERT_EQ(fx->GetVector(fx->GetAnnotationByName(tint, "UIMax"), &v), D3D_OK);
    EXPECT_EQ(v.x + v.y + v.z + v.w, 4.0f);
    ASSERT_EQ(fx->GetVector(tint, &v), D3D_OK);
    EXPECT_EQ(v.x, 0.5f);
    EXPECT_EQ(v.y, 0.25f);
    EXPECT_EQ(v.z, 1.0f);

    // Annotation i by index, named through its description.
    D3DXHANDLE a = fx->GetAnnotation(tint, 3);
    // TintColor has four annotations, so 3 is the last index and 4 below is the first to give
    // null.
    ASSERT_NE(a, nullptr);
    D3DXPARAMETER_DESC ad = Desc(a);
    EXPECT_STREQ(ad.Name, "UIMax");
    EXPECT_NE(ad.Flags & D3DX_PARAMETER_ANNOTATION, 0u);
    EXPECT_EQ(fx->GetAnnotation(tint, 4), nullptr);

    float f = 0;
    // UIMax also exists on TintColor; annotation names belong to their parameter and do not clash.
    ASSERT_EQ(fx->GetFloat(fx->GetAnnotationByName("Glossiness", "UIMax"), &f), D3D_OK);
    EXPECT_EQ(f, 8.0f);
    ASSERT_EQ(fx->GetFloat("Glossiness", &f), D3D_OK);
    EXPECT_EQ(f, 2.5f);
    int32_t i = 0;
    ASSERT_EQ(fx->GetInt("AlphaCut", &i), D3D_OK);
    EXPECT_EQ(i, 128);
    bool b = false;
    ASSERT_EQ(fx->GetBool(fx->GetAnnotationByName("Hidden", "hidden"), &b), D3D_OK);
    EXPECT_TRUE(b);
    ASSERT_EQ(fx->GetInt(fx->GetAnnotationByName("DetailMap", "width"), &i), D3D_OK);
    EXPECT_EQ(i, 64);
    EXPECT_EQ(Annotation("DetailMap", "name"), "detail.dds");
    EXPECT_EQ(Annotation("BaseMap", "NTM"), "base");
    // v still holds TintColor, so the zero in w below has to be written by this call.
    ASSERT_EQ(fx->GetVector("LightDir", &v), D3D_OK);
    EXPECT_EQ(v.y, -1.0f);
    EXPECT_EQ(v.w, 0.0f) << "components beyond the parameter read as 0";

    // An unset matrix is zero; a texture without a value is null.
    D3DMATRIX m;
    // m starts out uninitialised, so the call has to fill it. The zero in the corner shows that
    // the default is not the identity matrix.
    ASSERT_EQ(fx->GetMatrix("WorldViewProj", &m), D3D_OK);
    EXPECT_EQ(m.m[3][3], 0.0f);
    // A made-up pointer that is never followed: the null below can then come from GetTexture
    // alone.
    IDirect3DBaseTexture9* t = reinterpret_cast<IDirect3DBaseTexture9*>(1);
    ASSERT_EQ(fx->GetTexture("BaseMap", &t), D3D_OK);
    EXPECT_EQ(t, nullptr);
}

TEST_P(EffectReflection, DescribesTechniquesAndPasses)
{
    D3DXHANDLE lit = fx->GetTechnique(0);
    ASSERT_NE(lit, nullptr);
    EXPECT_EQ(fx->GetTechniqueByName("Lit"), lit);
    D3DXTECHNIQUE_DESC td{};
    ASSERT_EQ(fx->GetTechniqueDesc(lit, &td), D3D_OK);
    EXPECT_STREQ(td.Name, "Lit");
    EXPECT_EQ(td.Passes, 2u);
    EXPECT_EQ(td.Annotations, 5u);
    EXPECT_EQ(Annotation(lit, "shadername"), "LitSurface");
    EXPECT_EQ(Annotation(lit, "nbtmethod"), "vav");
    // Starts at a value the annotation does not have, so a call that wrote nothing would be
    // noticed.
    int32_t implementation = -1;
    ASSERT_EQ(fx->GetInt(fx->GetAnnotationByName("LitCheap", "implementation"), &implementation),
              D3D_OK);
    EXPECT_EQ(implementation, 1);
    bool uses = false;
    ASSERT_EQ(fx->GetBool(fx->GetAnnotationByName(lit, "usesnirenderstate"), &uses), D3D_OK);
    EXPECT_TRUE(uses);

    D3DXHANDLE pass = fx->GetPass(lit, 1);
    ASSERT_NE(pass, nullptr);
    EXPECT_EQ(fx->GetPassByName(lit, "Detail"), pass);
    D3DXPASS_DESC pd{};
    ASSERT_EQ(fx->GetPassDesc(pass, &pd), D3D_OK);
    EXPECT_STREQ(pd.Name, "Detail");
    EXPECT_EQ(pd.pVertexShaderFunction, nullptr) << "a fixed-function pass has no programs";
    EXPECT_EQ(pd.pPixelShaderFunction, nullptr);
    EXPECT_EQ(Annotation(fx->GetPass(lit, 0), "comment"), "opaque");
    EXPECT_EQ(fx->GetPass(lit, 2), nullptr);
    EXPECT_EQ(fx->GetTechnique(3), nullptr);
    // Handles of techniques and passes have the same C++ type, so the compiler cannot catch a
    // mix-up and the call has to refuse it.
    EXPECT_EQ(fx->GetTechniqueDesc(pass, &td), D3DERR_INVALIDCALL) << "a pass is no technique";
    EXPECT_EQ(fx->GetPassDesc(lit, &pd), D3DERR_INVALIDCALL) << "a technique is no pass";
}

TEST_P(EffectReflection, AnswersItsOwnInterfacesOnly)
{
    void* object = nullptr;
    EXPECT_EQ(fx->QueryInterface(IID_ID3DXBaseEffect, &object), S_OK);
    // The pointer must be the very one asked; the Release after it gives back the reference that
    // the query added.
    ASSERT_EQ(object, static_cast<void*>(fx));
    fx->Release();
    HRESULT asEffect = fx->QueryInterface(IID_ID3DXEffect, &object);
    if (GetParam())
    {
        EXPECT_EQ(asEffect, S_OK);
        // The cast names the interface that was asked for, as a void pointer must be read back as
        // the type it was handed out for.
        static_cast<ID3DXEffect*>(object)->Release();
    }
    else
    {
        EXPECT_EQ(asEffect, E_NOINTERFACE) << "the compiler stands in for reflection only";
        // object held fx from the first query, so the refused query has to clear it.
        EXPECT_EQ(object, nullptr);
    }
    EXPECT_EQ(fx->QueryInterface(IID_ID3DXEffectStateManager, &object), E_NOINTERFACE);
}

TEST_P(EffectReflection, ValuesConvertAndRoundTrip)
{
    // Setting one kind and reading another converts between bool, int and float.
    ASSERT_EQ(fx->SetFloat("AlphaCut", 200.75f), D3D_OK);
    int32_t i = 0;
    ASSERT_EQ(fx->GetInt("AlphaCut", &i), D3D_OK);
    // 200.75 becomes 200: the fraction is cut off, not rounded.
    EXPECT_EQ(i, 200);
    ASSERT_EQ(fx->SetInt("Glossiness", 3), D3D_OK);
    float f = 0;
    ASSERT_EQ(fx->GetFloat("Glossiness", &f), D3D_OK);
    EXPECT_EQ(f, 3.0f);
    ASSERT_EQ(fx->SetFloat("Hidden", 0.0f), D3D_OK);
    // Starts as true so that the false below must come from the conversion of 0.0.
    bool b = true;
    ASSERT_EQ(fx->GetBool("Hidden", &b), D3D_OK);
    EXPECT_FALSE(b);

    // A matrix set one way reads back transposed the other way; a rows-class and a
    // columns-class parameter hold the same logical matrix.
    D3DMATRIX m{};
    // Each cell gets its own number, r * 4 + c, so a swapped row and column shows: m[0][1] is 1
    // and m[1][0] is 4, and the transposed read must have them the other way round.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 4; ++c)
            m.m[r][c] = float(r * 4 + c);
    for (const char* name : {"WorldViewProj", "WorldRows"})
    {
        SCOPED_TRACE(name);
        ASSERT_EQ(fx->SetMatrix(name, &m), D3D_OK);
        D3DMATRIX back{}, transposed{};
        ASSERT_EQ(fx->GetMatrix(name, &back), D3D_OK);
        ASSERT_EQ(fx->GetMatrixTranspose(name, &transposed), D3D_OK);
        EXPECT_EQ(std::memcmp(&back, &m, sizeof m), 0);
        EXPECT_EQ(transposed.m[0][1], 4.0f);
        EXPECT_EQ(transposed.m[1][0], 1.0f);
    }

    // Array elements: the palette takes 20 matrices of 4 x 3 and refuses a 21st.
    D3DMATRIX palette[21];
    for (int k = 0; k < 21; ++k)
        palette[k] = m;
    // One matrix too many is refused, even though the first 20 would fit.
    EXPECT_EQ(fx->SetMatrixTransposeArray("Bones", palette, 21), D3DERR_INVALIDCALL);
    ASSERT_EQ(fx->SetMatrixTransposeArray("Bones", palette, 20), D3D_OK);
    D3DXHANDLE last = fx->GetParameterElement("Bones", 19);
    ASSERT_NE(last, nullptr);
    EXPECT_EQ(fx->GetParameterElement("Bones", 20), nullptr);
    D3DXPARAMETER_DESC ed = Desc(last);
    EXPECT_EQ(ed.Elements, 0u);
    // One element of 4 x 3 floats: 4 * 3 * 4 = 48 bytes, with Elements at 0 because an element is
    // not an array.
    EXPECT_EQ(ed.Bytes, 48u);
    D3DMATRIX element{};
    ASSERT_EQ(fx->GetMatrix(last, &element), D3D_OK);
    EXPECT_EQ(element.m[2][0], 2.0f) << "transposed in: row 2 holds the source's column 2";
    // The source has 12 in m[3][0], which the transposed write would put here; it is dropped
    // because the parameter stores three columns.
    EXPECT_EQ(element.m[0][3], 0.0f) << "a 4 x 3 matrix has no fourth column";

    // Strings; a setter refuses annotations and wrong kinds.
    const char* text = nullptr;
    D3DXHANDLE help = fx->GetAnnotationByName("TintColor", "UIHelp");
    EXPECT_EQ(fx->SetString(help, "changed"), D3DERR_INVALIDCALL);
    // Reading again shows that the refused SetString left the old text in place.
    ASSERT_EQ(fx->GetString(help, &text), D3D_OK);
    EXPECT_STREQ(text, "Tint of the surface");
    // An object takes no numbers, and in the next call a vector takes no matrix, although both
    // names exist.
    EXPECT_EQ(fx->SetFloat("BaseMap", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetMatrix("TintColor", &m), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetFloat("NoSuchParameter", 1.0f), D3DERR_INVALIDCALL);
    EXPECT_EQ(fx->SetFloatArray("LightDir", &f, 4), D3DERR_INVALIDCALL) << "beyond its 3 values";
}

TEST_P(EffectReflection, HoldsAReferenceToItsTextures)
{
    // The compiler's run has no device yet, but a texture can only be made by one.
    if (!device)
        Device();
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    ASSERT_EQ(fx->SetTexture("BaseMap", texture), D3D_OK);
    // The test gives up its own reference here and from now on relies on the effect's, so texture
    // is still valid for the comparison below.
    EXPECT_EQ(texture->Release(), 1u) << "the effect keeps the texture alive";
    IDirect3DBaseTexture9* back = nullptr;
    ASSERT_EQ(fx->GetTexture("BaseMap", &back), D3D_OK);
    EXPECT_EQ(back, texture);
    EXPECT_EQ(back->Release(), 1u) << "GetTexture adds a reference for the caller";
    // A sampler parameter is an object too, but it does not take a texture directly.
    EXPECT_EQ(fx->SetTexture("DetailSampler", texture), D3DERR_INVALIDCALL);
    // Setting null drops the effect's reference, which is the last one, so the driver must have no
    // texture left.
    ASSERT_EQ(fx->SetTexture("BaseMap", nullptr), D3D_OK);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
}

// The generator turns the bool into the suffix of the test name, so a failure tells which of the
// two loaders it came from.
INSTANTIATE_TEST_SUITE_P(CompilerAndEffect, EffectReflection, ::testing::Values(false, true),
                         [](const auto& info) { return info.param ? "Effect" : "Compiler"; });
} // namespace
