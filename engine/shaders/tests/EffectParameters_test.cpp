// Effect parameters classified from their semantics and annotations, the attribute table and
// the global constants they publish, read through the effect compiler (no device).
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/shaders/NiD3DXEffectAttributeTable.h"
#include "engine/shaders/NiD3DXEffectFile.h"
#include "engine/shaders/NiD3DXEffectParameter.h"
#include "engine/shaders/NiD3DXEffectParameterDesc.h"
#include "engine/shaders/ShaderAttributeInfo.h"

#include "EffectTestSupport.h"

#include <gtest/gtest.h>

#include <memory>

using namespace effecttest;
typedef NiD3DXEffectParameterDesc Desc;

namespace
{
// One semantic with its matrix layout and the id it should reach. A failed lookup is turned into 0
// by the loop, so 0 can't serve as the expected id of a real entry.
struct LookUpCase
{
    const char* m_pcSemantic;
    bool m_bColumns;
    uint32_t m_uiId; // 0: not predefined
};

// Reads Params.fx afresh for each test and owns the resulting file directly, as no library is
// there to hold it. P looks among the file's parameters and A in its attribute table, so a name
// that P finds and A doesn't is a parameter that isn't offered as a tunable attribute.
class ParsedParams : public EffectTest
{
protected:
    void SetUp() override
    {
        // Has to run first: it installs the callback that collects the reports, and the failure
        // message below prints the last of them.
        EffectTest::SetUp();
        // The effect compiler reads the file: no device is held by the factory.
        NiD3DXEffectFile* pkFile = nullptr;
        // The file comes back through the reference and is not put into a library. The message
        // checks for an empty list first, because back() on an empty vector is undefined.
        ASSERT_TRUE(NiD3DXEffectFactory::LoadEffectFile(EffectFixture("Params.fx").c_str(), pkFile))
            << (EffectReports().empty() ? "" : EffectReports().back());
        file.reset(pkFile);
    }
    void TearDown() override
    {
        // The file goes before the base shuts the effect library down, since destroying it also
        // withdraws its global constants. Resetting again is harmless when a test has already done
        // so.
        file.reset();
        EffectTest::TearDown();
    }
    // Usable while the fixture holds the file; after file.reset() this would dereference null.
    NiD3DXEffectParameter* P(const char* pcName) const { return file->FindParameter(pcName); }
    ShaderAttributeInfo* A(const char* pcName) const
    {
        return file->GetAttributeTable()->Find(pcName);
    }

    std::unique_ptr<NiD3DXEffectFile> file;
};
} // namespace

TEST(EffectSemantics, EveryCaseSuffixAndPrefixReachesTheEngineTable)
{
    // For inverse forms the layout picks between two ids: "worldi" gives 6 for rows and 18 for
    // columns. A written transpose swaps the choice, so "worldviewprojit" gives 12 for columns and
    // 24 for rows. Plain names such as WorldViewProjection, and inverses already in the table such
    // as InvView, give the same id either way.
    const LookUpCase kCases[] = {
        {"WorldViewProjection", true, 11},
        {"WORLDVIEWPROJECTION", false, 11},
        {"worldviewprojit", true, 12},  // inverse transpose of a column matrix
        {"WorldViewProjIT", false, 24}, // rows: transposed form
        {"WORLDI", true, 18},           // columns, no transpose written: "Transpose"
        {"worldi", false, 6},
        {"InvView", true, 4}, // in the table as written
        {"invview", false, 4},
        {"invprojection", true, 2},  // in the table in another case
        {"invworldviewit", true, 8}, // prefix and suffix
        {"VIEWTRANS", false, 15},    // rows with a transpose written
        {"viewtrans", true, 3},      // columns with a transpose written
        {"ProjInverse", true, 14},
        {"worldviewtranspose", false, 19},
        {"sin_time", true, 83},
        {"Time_1", true, 82}, // "_" and one digit are dropped
        {"MaterialDiffuse", false, 73},
        {"NotAnEngineValue", true, 0},
        {"i", true, 0},
    };
    for (const LookUpCase& k : kCases)
    {
        // A fresh description for each case, so that an id left by an earlier match can't hide a
        // failed lookup.
        Desc kDesc;
        // The 7 is an element count offered to the lookup. Single values ignore it and report 1,
        // as checked below, whereas the bone palette after the loop takes over the 20 it is given.
        const bool bFound = Desc::LookUpPredefined(k.m_pcSemantic, k.m_bColumns, 7, kDesc);
        EXPECT_EQ(bFound ? kDesc.m_uiPredefinedId : 0u, k.m_uiId)
            << k.m_pcSemantic << (k.m_bColumns ? " columns" : " rows");
        if (bFound)
        {
            EXPECT_EQ(kDesc.m_uiElementCount, 1u) << k.m_pcSemantic;
        }
    }
    Desc kPalette;
    ASSERT_TRUE(Desc::LookUpPredefined("SkinBoneMatrix4", true, 20, kPalette));
    EXPECT_EQ(kPalette.m_uiPredefinedId, 36u);
    EXPECT_EQ(kPalette.m_uiElementCount, 20u);
}

TEST_F(ParsedParams, PredefinedValuesAreRecognisedWithTheirIdsAndMapIndices)
{
    EXPECT_FALSE(file->IsDeviceBound());
    struct Row
    {
        const char* m_pcName;
        uint32_t m_uiId;
        uint32_t m_uiElements;
        uint32_t m_uiMapIndex;
    };
    // The columns are id, element count and map index. Bones carries its array length of 20, and
    // DecalTex is the one row with a map index other than 0.
    const Row kRows[] = {
        {"WorldViewProj", 11, 1, 0}, {"WvpInvT", 12, 1, 0}, {"WorldInvRows", 6, 1, 0},
        {"Bones", 35, 20, 0},        {"DarkTex", 41, 1, 0}, {"DecalTex", 61, 1, 2},
        {"Time", 82, 1, 0},          {"SinTime", 83, 1, 0}, {"Diffuse", 73, 1, 0},
    };
    for (const Row& k : kRows)
    {
        NiD3DXEffectParameter* pkParameter = P(k.m_pcName);
        ASSERT_NE(pkParameter, nullptr) << k.m_pcName;
        EXPECT_EQ(pkParameter->GetKind(), uint32_t(Desc::KIND_PREDEFINED)) << k.m_pcName;
        EXPECT_EQ(pkParameter->GetPredefinedId(), k.m_uiId) << k.m_pcName;
        EXPECT_EQ(pkParameter->GetPredefinedElementCount(), k.m_uiElements) << k.m_pcName;
        EXPECT_EQ(pkParameter->GetMapIndex(), k.m_uiMapIndex) << k.m_pcName;
        EXPECT_EQ(A(k.m_pcName), nullptr) << "engine values are no attributes: " << k.m_pcName;
    }
    EXPECT_EQ(P("Skipped"), nullptr) << "\"StandardsGlobal\" parameters are skipped";
}

TEST_F(ParsedParams, TunableValuesBecomeAttributesWithDefaultsAndRanges)
{
    // Sized for the largest value read, a 4x4 matrix of 16 floats, and for ranges of up to four
    // components. They start uninitialised, so each getter is asserted before its output is read.
    float afValue[16], afMin[4], afMax[4];
    ShaderAttributeInfo* pkTint = A("Tint");
    ASSERT_NE(pkTint, nullptr);
    EXPECT_EQ(pkTint->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_COLOR));
    ASSERT_TRUE(pkTint->GetValue_ColorA(afValue));
    EXPECT_FLOAT_EQ(afValue[1], 0.25f);
    EXPECT_TRUE(pkTint->IsRanged());
    ASSERT_TRUE(pkTint->GetRange_ColorA(afMin, afMax));
    EXPECT_FLOAT_EQ(afMax[2], 1.0f);

    ShaderAttributeInfo* pkTint3 = A("Tint3");
    ASSERT_NE(pkTint3, nullptr);
    EXPECT_EQ(pkTint3->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_COLOR));
    // The colour is still listed with its type. What it loses is the range, so tools have to ask
    // IsRanged before they use the limits.
    EXPECT_FALSE(pkTint3->IsRanged()) << "no minimum below a maximum";

    ShaderAttributeInfo* pkOffset = A("Offset");
    ASSERT_NE(pkOffset, nullptr);
    EXPECT_EQ(pkOffset->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_POINT2));
    EXPECT_TRUE(pkOffset->IsRanged());
    ASSERT_TRUE(pkOffset->GetRange_Point2(afMin, afMax));
    EXPECT_FLOAT_EQ(afMin[0], -1.0f);

    ShaderAttributeInfo* pkPlain = A("Plain");
    ASSERT_NE(pkPlain, nullptr) << "an unknown semantic makes a plain attribute";
    EXPECT_EQ(pkPlain->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_POINT4));

    ShaderAttributeInfo* pkGloss = A("Gloss");
    ASSERT_NE(pkGloss, nullptr);
    float fValue = 0.0f;
    ASSERT_TRUE(pkGloss->GetValue_Float(fValue));
    EXPECT_FLOAT_EQ(fValue, 2.5f);
    EXPECT_FALSE(pkGloss->IsRanged()) << "a maximum of 0 carries no range";
    // "gloss" differs only in case: the table refused it, the parameter itself stays.
    EXPECT_EQ(file->GetAttributeTable()->Find("gloss"), pkGloss);
    EXPECT_NE(P("gloss"), nullptr);

    ShaderAttributeInfo* pkBright = A("Bright");
    ASSERT_NE(pkBright, nullptr);
    float fMin = 0.0f, fMax = 0.0f;
    EXPECT_TRUE(pkBright->IsRanged());
    ASSERT_TRUE(pkBright->GetRange_Float(fMin, fMax));
    EXPECT_FLOAT_EQ(fMin, 0.5f);
    EXPECT_FLOAT_EQ(fMax, 2.0f);

    ShaderAttributeInfo* pkCut = A("AlphaCut");
    ASSERT_NE(pkCut, nullptr);
    // The limits start reversed, 1 and 0, so outputs the getter left untouched would fail the
    // checks for 0 and 255.
    uint32_t uiValue = 0, uiMin = 1, uiMax = 0;
    EXPECT_EQ(pkCut->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_UNSIGNEDINT));
    ASSERT_TRUE(pkCut->GetValue_UnsignedInt(uiValue));
    EXPECT_EQ(uiValue, 128u);
    ASSERT_TRUE(pkCut->GetRange_UnsignedInt(uiMin, uiMax));
    EXPECT_EQ(uiMin, 0u);
    EXPECT_EQ(uiMax, 255u);

    ShaderAttributeInfo* pkShown = A("Shown");
    ASSERT_NE(pkShown, nullptr);
    // A hidden attribute stays in the table and can be found by name; it is merely marked.
    EXPECT_TRUE(pkShown->IsHidden()) << "UIWidget \"None\" hides";

    ShaderAttributeInfo* pkFrame = A("Frame");
    ASSERT_NE(pkFrame, nullptr);
    EXPECT_EQ(pkFrame->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_MATRIX4));
    EXPECT_FALSE(pkFrame->IsRanged());
    ASSERT_TRUE(pkFrame->GetValue_Matrix4(afValue));
    // Where the translation sits depends on the matrix layout, index 12 in one and index 3 in the
    // other. The sum accepts both: 5 + 0 or 0 + 5.
    EXPECT_FLOAT_EQ(afValue[12] + afValue[3], 5.0f) << "the translation survives";
}

TEST_F(ParsedParams, GlobalParametersRegisterNamedConstantsUntilTheFileGoes)
{
    // A global value is published as a named constant instead of an attribute, so the table
    // doesn't list it.
    EXPECT_EQ(A("Shininess"), nullptr);
    uint32_t uiSize = 0;
    const void* pvData = nullptr;
    ASSERT_TRUE(NiD3DShaderFactory::GetGlobalShaderConstant("Shininess", uiSize, pvData));
    // The size is in bytes: 4 for one float, which is why the data can be read through a float
    // pointer below. It is read before the file goes and takes the constant with it.
    EXPECT_EQ(uiSize, 4u);
    EXPECT_FLOAT_EQ(*static_cast<const float*>(pvData), 4.0f);
    ASSERT_NE(NiD3DShaderFactory::FindGlobalShaderConstant("SunColor"), nullptr);
    EXPECT_EQ(NiD3DShaderFactory::FindGlobalShaderConstant("SunColor")->GetType(), 7u);
    EXPECT_TRUE(P("Shininess")->IsGlobal());
    // Destroying the file withdraws the constants it registered. Checks through P have to come
    // before this line.
    file.reset();
    EXPECT_EQ(NiD3DShaderFactory::FindGlobalShaderConstant("Shininess"), nullptr);
    EXPECT_EQ(NiD3DShaderFactory::FindGlobalShaderConstant("SunColor"), nullptr);
}

TEST_F(ParsedParams, TexturesBindToMapsShaderMapsFilesOrFunctions)
{
    EXPECT_EQ(P("BaseMap")->GetMapCode(), NiD3DXEffectParameter::MAP_BASE);
    // A map code joins the kind of map and its index with OR, so this is decal map 1, while the
    // base map above needs no index.
    EXPECT_EQ(P("DecalMap")->GetMapCode(), NiD3DXEffectParameter::MAP_DECAL | 1u);
    // Without map, file or function: shader maps numbered in parameter order; a missing file
    // is dropped and the texture takes the next shader map.
    EXPECT_EQ(P("AutoA")->GetMapCode(), NiD3DXEffectParameter::MAP_SHADER | 0u);
    EXPECT_EQ(P("AutoB")->GetMapCode(), NiD3DXEffectParameter::MAP_SHADER | 1u);
    EXPECT_EQ(P("Missing")->GetMapCode(), NiD3DXEffectParameter::MAP_SHADER | 2u);
    // A texture made by a function has no map, so its code is 0. The source then holds the
    // function's name, and the target is the profile to compile it for.
    EXPECT_EQ(P("Procedural")->GetMapCode(), 0u);
    EXPECT_EQ(P("Procedural")->GetTextureSource(), "MakeNoise");
    EXPECT_EQ(P("Procedural")->GetTextureTarget(), "tx_1_0");
    EXPECT_EQ(P("Volume")->GetTextureTarget(), "tx_1_1");
    EXPECT_EQ(P("Volume")->GetTextureType(), uint32_t(Desc::TEXTURE_VOLUME));
    // Shader maps are described to tools; the standard and decal maps are not.
    ASSERT_NE(A("AutoB"), nullptr);
    EXPECT_EQ(A("AutoB")->GetType(), uint32_t(ShaderAttributeInfo::ATTRIB_TYPE_TEXTURE));
    // Starts at 9 so that the 1 below has to come from the call. It is the same number as in
    // AutoB's map code.
    uint32_t uiSlot = 9;
    std::string kDefault;
    ASSERT_TRUE(A("AutoB")->GetValue_Texture(uiSlot, kDefault));
    EXPECT_EQ(uiSlot, 1u);
    EXPECT_EQ(A("BaseMap"), nullptr);
    EXPECT_EQ(A("DecalMap"), nullptr);

    // The next file counts its shader maps from 0 again.
    NiD3DXEffectFile* pkSecond = nullptr;
    // Loaded while the first file is still alive. A counter shared between files would go on at 3
    // after AutoA, AutoB and Missing took 0 to 2, but AutoA gets 0 again.
    ASSERT_TRUE(NiD3DXEffectFactory::LoadEffectFile(EffectFixture("Params.fx").c_str(), pkSecond));
    std::unique_ptr<NiD3DXEffectFile> spSecond(pkSecond);
    EXPECT_EQ(spSecond->FindParameter("AutoA")->GetMapCode(),
              NiD3DXEffectParameter::MAP_SHADER | 0u);
}

TEST(EffectAttributeTable, RefusesNamesTwiceAndDropsZeroMaximumRanges)
{
    NiD3DXEffectAttributeTable kTable;
    const uint32_t uiMin = 2, uiMax = 0;
    // The attribute is accepted although its limits, 2 to 0, are unusable. They are dropped, and
    // the entry reads as unranged below.
    EXPECT_TRUE(kTable.AddAttribute_UnsignedInt("Count", false, 5, &uiMin, &uiMax));
    // Names are compared without case and regardless of type, so a Bool "COUNT" clashes with the
    // unsigned "Count" and is refused.
    EXPECT_FALSE(kTable.AddAttribute_Bool("COUNT", true, true));
    // The last argument is the longest length allowed. It is kept as an unsigned range from 0 to
    // 8, which is how the test reads it back.
    EXPECT_TRUE(kTable.AddAttribute_String("Label", false, "abc", 8));
    // The input has 4x4 layout with filler in the fourth row and column. The 3x3 value is picked
    // from indices 0 to 2, 4 to 6 and 8 to 10, giving 1 to 9.
    const float afM[16] = {1, 2, 3, 9, 4, 5, 6, 9, 7, 8, 9, 9, 9, 9, 9, 1};
    EXPECT_TRUE(kTable.AddAttribute_Matrix3("Rot", false, afM));
    EXPECT_EQ(kTable.GetCount(), 3u);
    EXPECT_FALSE(kTable.Find("count")->IsRanged());
    uint32_t uiLo = 1, uiHi = 0;
    ASSERT_TRUE(kTable.Find("Label")->GetRange_UnsignedInt(uiLo, uiHi));
    EXPECT_EQ(uiLo, 0u);
    EXPECT_EQ(uiHi, 8u);
    float afRot[9];
    ASSERT_TRUE(kTable.Find("Rot")->GetValue_Matrix3(afRot));
    EXPECT_EQ(std::vector<float>(afRot, afRot + 9),
              (std::vector<float>{1, 2, 3, 4, 5, 6, 7, 8, 9}));
    std::vector<std::string> kOrder;
    // Next takes no position, so the table itself keeps the place of the walk. Finish one walk
    // before starting another; null marks the end.
    for (ShaderAttributeInfo* pkInfo = kTable.First(); pkInfo; pkInfo = kTable.Next())
        kOrder.push_back(pkInfo->GetName());
    EXPECT_EQ(kOrder, (std::vector<std::string>{"Count", "Label", "Rot"}));
}
