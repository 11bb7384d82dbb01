// The binary shader description: its tree and editing operations, constant maps, packing
// definitions and user data, and what they become for the Direct3D renderer.
#include "engine/dx9/NiD3DShaderConstantMap.h"
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/shaders/NSBShader.h"
#include "engine/shaders/tests/NSBTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

using nsbtest::NSBTest;
using nsbtest::Reports;

namespace
{
using Entry = NiD3DShaderConstantMapEntry;
} // namespace

// Lookups take a create flag. With true a missing object is made, with false the answer is null,
// so the false calls here prove what already exists without changing the tree.
TEST(NSBShaderTree, SlotsAreCreatedOnDemand)
{
    NSBShaderPtr spShader = new NSBShader;
    // Asking for index 5 in an empty shader grows the table to 5 + 1 = 6 slots but fills just the
    // last one, so the slot count and the implementation count differ from here on.
    NSBShaderImplementation* pkImpl = spShader->GetImplementation("Fast", true, 5);
    ASSERT_NE(pkImpl, nullptr);
    EXPECT_EQ(pkImpl->GetIndex(), 5u);
    EXPECT_EQ(spShader->GetImplementationSlotCount(), 6u);
    EXPECT_EQ(spShader->GetImplementationCount(), 1u);
    // The name is matched before the index is used. Slot 1 is empty and create is true, yet the
    // implementation in slot 5 comes back and no second "Fast" is made.
    EXPECT_EQ(spShader->GetImplementation("Fast", true, 1), pkImpl); // found by name
    EXPECT_EQ(spShader->GetImplementation("fast", false, 0), nullptr);
    EXPECT_EQ(spShader->GetImplementationByName("Fast"), pkImpl);

    NSBShaderPass* pkPass = pkImpl->GetPass(0, true);
    EXPECT_EQ(pkImpl->GetPass(0, false), pkPass);
    EXPECT_EQ(pkImpl->GetPass(2, false), nullptr);
    // Unlike implementation slots, the stages below the requested one are filled in too. Asking
    // for stage 3 gives four stages, and the loop checks that each knows its own number.
    NSBShaderStage* pkStage = pkPass->GetStage(3, true);
    ASSERT_EQ(pkPass->GetStageCount(), 4u);
    for (uint32_t i = 0; i < 4; ++i)
        EXPECT_EQ(pkPass->GetStage(i, false)->GetStage(), i);
    EXPECT_EQ(pkPass->GetStage(3, false), pkStage);
    // In a 4x4 matrix stored as 16 floats, element 5 is row 1, column 1 (1 * 4 + 1), on the
    // diagonal. Element 4 is row 1, column 0, off it.
    EXPECT_EQ(pkStage->GetTextureTransformMatrix()[5], 1.0f); // identity
    EXPECT_EQ(pkStage->GetTextureTransformMatrix()[4], 0.0f);

    // Nothing asked for these maps to be created, so the getters must supply them already marked
    // with the right program type. The type matters later, because a map converts just for its own
    // kind of program.
    EXPECT_EQ(pkImpl->GetPixelConstantMap()->GetProgramType(), NSBConstantMap::NSBCM_PIXEL);
    EXPECT_EQ(pkPass->GetVertexConstantMap()->GetProgramType(), NSBConstantMap::NSBCM_VERTEX);
    EXPECT_EQ(pkImpl->GetRequirements()->GetPSVersion(), 0u);

    EXPECT_EQ(spShader->GetPackingDef("Skin", false), nullptr);
    NSBPackingDef* pkDef = spShader->GetPackingDef("Skin", true);
    EXPECT_EQ(spShader->GetPackingDef("Skin", true), pkDef);
    EXPECT_EQ(spShader->GetPackingDef("skin", false), nullptr); // case matters
    EXPECT_EQ(spShader->GetPackingDefCount(), 1u);
}

// States are keyed by number. Setting one again replaces its value and saved flag and leaves a
// single entry, with a warning that quotes both the old and the new value.
TEST_F(NSBTest, OverwrittenStatesWarnOnceAndKeepOneEntry)
{
    NSBStateGroup kGroup;
    kGroup.SetState(7, 1, true);
    kGroup.SetState(7, 0, false);
    ASSERT_EQ(kGroup.GetStateCount(), 1u);
    // This pointer is kept across the SetAttributeState call below and read again afterwards, so
    // changing an existing state has to update the entry in place and not replace it.
    const NSBStateGroup::NSBStateEntry* pkEntry = kGroup.FindState(7);
    EXPECT_EQ(pkEntry->m_uiValue, 0u);
    EXPECT_FALSE(pkEntry->IsSaved());
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage, "* WARNING: NSBStateGroup::SetState\n"
                                       "    Overwriting State 0x00000007\n"
                                       "    Original Value = 0x00000001\n"
                                       "    New Value      = 0x00000000\n");
    EXPECT_EQ(Reports()[0].m_uiCode2, 1u);

    // State 7 already holds a plain value here. Turning it into an attribute state overwrites that
    // without a warning, which is why the report count stays at 1.
    kGroup.SetAttributeState(7, "Gloss", true);
    EXPECT_EQ(Reports().size(), 1u); // silent
    EXPECT_TRUE(pkEntry->UsesAttribute());
    EXPECT_TRUE(pkEntry->IsSaved());
    EXPECT_EQ(pkEntry->m_kAttribute, "Gloss");
}

// Attribute names ignore case, while implementation names, packing definitions and constant map
// keys respect it. A clash also counts across types: the float "color" is refused because a colour
// "Color" exists.
TEST(NSBShaderTree, AttributeNamesAreUniqueInAnyCase)
{
    NSBAttributeList kList;
    const float afRGB[3] = {1, 0, 0};
    EXPECT_TRUE(kList.AddAttribDesc_Color("Color", "", false, afRGB));
    EXPECT_FALSE(kList.AddAttribDesc_Color("COLOR", "", false, afRGB));
    EXPECT_FALSE(kList.AddAttribDesc_Float("color", "", false, 1, 0, 0));
    EXPECT_EQ(kList.GetCount(), 1u);
    EXPECT_NE(kList.FindAttribDesc("cOLOR"), nullptr);
    EXPECT_FALSE(kList.FindAttribDesc("Color")->IsRanged()); // no range given

    // When a range counts as given.
    const float afZero[3] = {};
    const float afY[3] = {0, 1, 0};
    // The last two numbers are the bounds. 5 then 0 does not rise, so U0 has no range, while 0
    // then 5 gives U1 one.
    kList.AddAttribDesc_UnsignedInt("U0", "", false, 1, 5, 0);
    kList.AddAttribDesc_UnsignedInt("U1", "", false, 1, 0, 5);
    kList.AddAttribDesc_Point3("P0", "", false, afZero, afY, afZero);
    // The bounds differ just in the middle component, 0 against 1, and the other two are equal.
    // One rising component is therefore enough to make a point ranged.
    kList.AddAttribDesc_Point3("P1", "", false, afZero, afZero, afY);
    // A string has no pair of bounds. The length of 8 is what makes it count as ranged, and the
    // true before the value is the hidden flag.
    kList.AddAttribDesc_String("S1", "", true, "x", 8);
    kList.AddAttribDesc_Color("C1", "", false, afRGB, afZero, afRGB);
    EXPECT_FALSE(kList.FindAttribDesc("U0")->IsRanged());
    EXPECT_TRUE(kList.FindAttribDesc("U1")->IsRanged());
    EXPECT_FALSE(kList.FindAttribDesc("P0")->IsRanged());
    EXPECT_TRUE(kList.FindAttribDesc("P1")->IsRanged());
    EXPECT_TRUE(kList.FindAttribDesc("S1")->IsRanged());
    EXPECT_TRUE(kList.FindAttribDesc("S1")->IsHidden());
    EXPECT_TRUE(kList.FindAttribDesc("C1")->IsRanged());

    // A stored list with a name twice (any case) is refused.
    NSBAttributeList kTwice;
    kTwice.AddAttribDesc_Bool("Lit", "", false, true);
    MemoryStream kStream;
    // The same one-name list goes into the stream twice. Loading adds to what kBack holds and does
    // not clear it first, so the first load succeeds and the second meets "Lit" again and fails.
    ASSERT_TRUE(kTwice.SaveBinary(kStream));
    ASSERT_TRUE(kTwice.SaveBinary(kStream));
    NSBAttributeList kBack;
    EXPECT_TRUE(kBack.LoadBinary(kStream));
    EXPECT_FALSE(kBack.LoadBinary(kStream));
}

TEST(NSBShaderTree, ShaderDescriptionIsMadeOnce)
{
    NSBShaderPtr spShader = nsbtest::MakeRichShader();
    // The versions and flags have to go in before GetShaderDesc, since the description is built on
    // that first call and then kept. The smallest and largest versions added become its minimum
    // and maximum.
    spShader->AddPixelShaderVersion(0xFFFF0101);
    spShader->AddPixelShaderVersion(0xFFFF0200);
    spShader->AddPlatformFlags(3);
    ShaderInfo* pkDesc = spShader->GetShaderDesc();
    ASSERT_NE(pkDesc, nullptr);
    EXPECT_EQ(pkDesc->GetName(), "Rich");
    EXPECT_EQ(pkDesc->GetMinPixelShaderVersion(), 0xFFFF0101u);
    EXPECT_EQ(pkDesc->GetMaxPixelShaderVersion(), 0xFFFF0200u);
    EXPECT_EQ(pkDesc->GetPlatformFlags(), 3u);
    EXPECT_EQ(pkDesc->GetAttributeCount(), 12u); // not the global attributes
    EXPECT_EQ(pkDesc->FindAttributeInfo("TexMatrix"), nullptr);
    EXPECT_EQ(pkDesc->GetImplementationCount(), 2u);
    EXPECT_EQ(pkDesc->GetBonesPerPartition(), 20u); // from slot 0
    EXPECT_EQ(pkDesc->GetBinormalTangentMethod(), 0x2000u);
    // Implementations keep their slot number in the description. Two exist, at 0 and 2, so a loop
    // up to the implementation count would miss the last one, and index 1 gives null.
    ASSERT_NE(pkDesc->GetImplementationInfo(2), nullptr);
    EXPECT_EQ(pkDesc->GetImplementationInfo(1), nullptr);
    const ShaderRequirementsInfo* pkHigh = pkDesc->GetImplementationInfo(0);
    EXPECT_EQ(pkHigh->GetName(), "High");
    EXPECT_EQ(pkHigh->GetDescription(), "two passes");
    EXPECT_EQ(pkHigh->GetMinVertexShaderVersion(), 0xFFFE0200u);
    EXPECT_TRUE(pkHigh->GetSoftwareVPFallback());
    EXPECT_TRUE(pkDesc->GetImplementationInfo(2)->GetSoftwareVPRequired());
    // The attribute is a copy.
    EXPECT_NE(pkDesc->FindAttributeInfo("Gloss"),
              spShader->GetAttributeList()->FindAttribDesc("Gloss"));

    // An attribute added after the description was built reaches the shader's own list but not the
    // description. The second call hands back the same object without rebuilding it.
    spShader->GetAttributeList()->AddAttribDesc_Bool("Late", "", false, true);
    EXPECT_EQ(spShader->GetShaderDesc(), pkDesc);
    EXPECT_EQ(pkDesc->FindAttributeInfo("Late"), nullptr);
}

TEST_F(NSBTest, ConstantMapKeysAndPlatformLists)
{
    NSBConstantMapPtr spMap = new NSBConstantMap(NSBConstantMap::NSBCM_PIXEL);
    EXPECT_TRUE(spMap->AddEntry("Tint", 0x10000007, 0, 2, 1, nullptr, 0, 0, nullptr, false));
    // The key alone decides what is a duplicate. A different register, 3 in place of 2, does not
    // make this a new entry, so it is refused and reported.
    EXPECT_FALSE(spMap->AddEntry("Tint", 0x10000007, 0, 3, 1, nullptr, 0, 0, nullptr, false));
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage,
              "* ERROR: NSBConstantMap::AddEntry\n    Failed to add entry Tint\n"
              "    It already exists!\n");
    EXPECT_NE(spMap->GetEntryByKey("Tint"), nullptr);
    EXPECT_EQ(spMap->GetEntryByKey("TINT"), nullptr);
    EXPECT_EQ(spMap->GetEntryIndexByKey("Nope"), 0xFFFFFFFFu);

    // The same key in two platform lists; a list that has it already is skipped silently.
    EXPECT_TRUE(spMap->AddPlatformSpecificEntry(1 | 2, "Tint", 0x10000007, 0, 4, 1, nullptr, 0,
                                                0, nullptr, false));
    // The mask covers one list that has "Tint" and one that does not. List 4 gains the entry with
    // register 5, list 2 keeps register 4, and the result is false because one list refused. False
    // therefore does not mean that nothing was added.
    EXPECT_FALSE(spMap->AddPlatformSpecificEntry(2 | 4, "Tint", 0x10000007, 0, 5, 1, nullptr, 0,
                                                 0, nullptr, false));
    EXPECT_EQ(Reports().size(), 1u);
    EXPECT_EQ(spMap->GetPlatformSpecificEntryCount(1), 1u);
    EXPECT_EQ(spMap->GetPlatformSpecificEntryCount(2), 1u);
    EXPECT_EQ(spMap->GetPlatformSpecificEntryCount(4), 1u);
    EXPECT_EQ(spMap->GetPlatformSpecificEntryByKey(4, "Tint")->GetShaderRegister(), 5u);
    EXPECT_EQ(spMap->GetPlatformSpecificEntryByKey(2, "Tint")->GetShaderRegister(), 4u);
    // Adding accepts a mask of several platforms, but a lookup wants exactly one. 3 is not treated
    // as "1 or 2" and finds nothing.
    EXPECT_EQ(spMap->GetPlatformSpecificEntryByKey(3, "Tint"), nullptr);
    // For a platform without a list the index lookup gives 0, not the 0xFFFFFFFF of the common
    // lookup. Use the entry lookup, which returns null, to tell whether a key is present.
    EXPECT_EQ(spMap->GetPlatformSpecificEntryIndexByKey(8, "Tint"), 0u);
    // One common entry plus one in each of lists 1, 2 and 4 makes 4. The entry added with mask 1 |
    // 2 counts once for each list.
    EXPECT_EQ(spMap->GetTotalEntryCount(), 4u);
    EXPECT_EQ(spMap->GetFirstPlatformSpecificEntry(4)->GetShaderRegister(), 5u);
    // The call takes no position, so the map itself remembers where the walk stands. Start with
    // the First call; null marks the end of the list.
    EXPECT_EQ(spMap->GetNextPlatformSpecificEntry(4), nullptr);
}

TEST_F(NSBTest, ConstantMapsBecomeDirect3DMaps)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    ShaderInfoPtr spDesc = new ShaderInfo;
    ShaderAttributeInfoPtr spGloss = new ShaderAttributeInfo;
    spGloss->SetName("Gloss");
    spGloss->SetValue_Float(0.75f);
    // "Gloss" is the one attribute described. "Missing" is left out on purpose, so that its map
    // entry below has nothing to take a value from.
    spDesc->AddAttributeInfo(spGloss);

    NSBConstantMapPtr spMap = new NSBConstantMap(NSBConstantMap::NSBCM_PIXEL);
    const float afTint[4] = {1, 0.5f, 0.25f, 1};
    spMap->AddEntry("Tint", 0x10000007, 0, 0, 1, nullptr, 16, 4, afTint, true);
    // Size 0 and null data mean that the value must come from the shader description during
    // conversion, whereas "Tint" brings its own 16 bytes.
    spMap->AddEntry("Gloss", 0x30000004, 9, 1, 1, nullptr, 0, 0, nullptr, false);
    spMap->AddEntry("Missing", 0x30000004, 0, 2, 1, nullptr, 0, 0, nullptr, false);
    const float afSun[4] = {0, 1, 0, 0};
    spMap->AddEntry("SunDir", 0x40000007, 0, 3, 1, nullptr, 16, 4, afSun, true);
    spMap->AddPlatformSpecificEntry(2, "Nine", 0x10000007, 0, 4, 1, nullptr, 16, 4, afTint, true);
    spMap->AddPlatformSpecificEntry(1, "Eight", 0x10000007, 0, 5, 1, nullptr, 16, 4, afTint, true);

    // A map converts just for its own program type and needs a renderer. Either mismatch gives
    // null, and neither adds a report, as the count of 1 further down shows.
    EXPECT_EQ(spMap->GetD3DSCM_Vertex(renderer, spDesc), nullptr); // a pixel map
    EXPECT_EQ(spMap->GetD3DSCM_Pixel(nullptr, spDesc), nullptr);
    NiD3DShaderConstantMapPtr spD3D = spMap->GetD3DSCM_Pixel(renderer, spDesc);
    ASSERT_NE(spD3D, nullptr);
    // Common entries, then the "DX9" list; the missing attribute is reported and skipped.
    ASSERT_EQ(spD3D->GetEntryCount(), 4u);
    EXPECT_STREQ(spD3D->GetEntryAtIndex(0)->GetKey(), "Tint");
    // The skipped "Missing" leaves no gap: Tint, Gloss and SunDir take indices 0 to 2, and the
    // platform entry follows at 3.
    EXPECT_STREQ(spD3D->GetEntryAtIndex(3)->GetKey(), "Nine");
    EXPECT_EQ(spD3D->GetEntry("Eight"), nullptr);
    const Entry* pkGloss = spD3D->GetEntry("Gloss");
    ASSERT_NE(pkGloss, nullptr);
    // The entry was added with size 0, so these 4 bytes come from the attribute, which holds one
    // float.
    EXPECT_EQ(pkGloss->GetDataSize(), 4u);
    EXPECT_EQ(pkGloss->GetExtra(), 0u); // pixel maps drop an attribute's extra
    float fGloss = 0;
    std::memcpy(&fGloss, pkGloss->GetDataSource(), 4);
    EXPECT_EQ(fGloss, 0.75f);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage,
              "* ERROR: NSBConstantMap::GetD3DSCM_Pixel\n    Failed processing of entry Missing\n");
    // The global constant is registered with the factory and read from there.
    const NiD3DShaderFactory::GlobalConstantEntry* pkSun =
        NiD3DShaderFactory::FindGlobalShaderConstant("SunDir");
    ASSERT_NE(pkSun, nullptr);
    // The pointers are compared, not the values. The map entry refers to the factory's own
    // storage, so it holds no separate copy of the constant.
    EXPECT_EQ(spD3D->GetEntry("SunDir")->GetDataSource(), pkSun->GetData());

    // Only platform entries, none for "DX9": an empty map, not none.
    NSBConstantMapPtr spEight = new NSBConstantMap(NSBConstantMap::NSBCM_PIXEL);
    spEight->AddPlatformSpecificEntry(1, "Eight", 0x10000007, 0, 5, 1, nullptr, 16, 4, afTint,
                                      true);
    NiD3DShaderConstantMapPtr spEmpty = spEight->GetD3DSCM_Pixel(renderer, spDesc);
    ASSERT_NE(spEmpty, nullptr);
    EXPECT_EQ(spEmpty->GetEntryCount(), 0u);
    NSBConstantMapPtr spNone = new NSBConstantMap(NSBConstantMap::NSBCM_VERTEX);
    // With no entries at all, common or platform, the result is null. Callers must tell this apart
    // from the empty map above.
    EXPECT_EQ(spNone->GetD3DSCM_Vertex(renderer, spDesc), nullptr);

    // A vertex map keeps an attribute entry's extra.
    NSBConstantMapPtr spVertex = new NSBConstantMap(NSBConstantMap::NSBCM_VERTEX);
    spVertex->AddEntry("Gloss", 0x30000004, 9, 1, 1, nullptr, 0, 0, nullptr, false);
    NiD3DShaderConstantMapPtr spD3DVertex = spVertex->GetD3DSCM_Vertex(renderer, spDesc);
    ASSERT_NE(spD3DVertex, nullptr);
    EXPECT_EQ(spD3DVertex->GetEntry("Gloss")->GetExtra(), 9u);
    // The global constants belong to the factory and not to this test's maps, so they are released
    // here, after the last read of the "SunDir" entry that points into them.
    NiD3DShaderFactory::ReleaseAllGlobalShaderConstants();
}

TEST_F(NSBTest, PackingRecordsAreNumberedPerStream)
{
    ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
    NSBPackingDef kDef("Pack");
    kDef.AddPackingEntry(0, 0, 0, 2, 0, 0, 0);  // position, FLOAT3
    kDef.AddPackingEntry(0, 1, 3, 2, 0, 14, 0); // normal by parameter
    kDef.AddPackingEntry(1, 0, 5, 1, 0, 5, 0);  // texture set 0 on stream 1
    kDef.AddPackingEntry(0, 2, 4, 4, 0, 10, 0); // colour, back on stream 0
    uint32_t uiStreams = 0, uiPerStream = 0;
    kDef.GetStreamInfo(uiStreams, uiPerStream);
    EXPECT_EQ(uiStreams, 2u);
    // This is the largest count on one stream, not the total: stream 0 has three records and
    // stream 1 has one.
    EXPECT_EQ(uiPerStream, 3u);

    NiPointer<NiD3DShaderDeclaration> spDecl = kDef.GetD3DDeclaration(renderer);
    ASSERT_NE(spDecl, nullptr);
    EXPECT_EQ(spDecl->GetStreamCount(), 2u);
    EXPECT_EQ(spDecl->GetEntriesPerStream(), 3u);
    const struct
    {
        uint32_t uiStream, uiEntry, uiInput, uiType, uiUsage;
    } kExpected[] = {
        {0, 0, 0, platform::D3DDECLTYPE_FLOAT3, platform::D3DDECLUSAGE_POSITION},
        {0, 1, 3, platform::D3DDECLTYPE_FLOAT3, platform::D3DDECLUSAGE_NORMAL},
        {1, 0, 5, platform::D3DDECLTYPE_FLOAT2, platform::D3DDECLUSAGE_TEXCOORD},
        {0, 2, 4, platform::D3DDECLTYPE_D3DCOLOR, platform::D3DDECLUSAGE_COLOR},
    };
    // The colour record was added after the one on stream 1 and still lands at entry 2 of stream
    // 0, so switching streams does not restart the numbering.
    for (const auto& k : kExpected)
    {
        SCOPED_TRACE(testing::Message() << "stream " << k.uiStream << " entry " << k.uiEntry);
        const auto* pkEntry = spDecl->GetEntry(k.uiStream, k.uiEntry);
        ASSERT_NE(pkEntry, nullptr);
        EXPECT_EQ(pkEntry->m_uiInput, k.uiInput);
        EXPECT_EQ(pkEntry->m_uiType, k.uiType);
        EXPECT_EQ(pkEntry->m_uiUsage, k.uiUsage);
    }

    // Stream numbers are kept: streams 0 and 2 give three streams with stream 2 filled.
    NSBPackingDef kGap("Gap");
    kGap.AddPackingEntry(0, 0, 0, 2, 0, 0, 0);
    kGap.AddPackingEntry(2, 0, 3, 2, 0, 3, 0);
    NiPointer<NiD3DShaderDeclaration> spGap = kGap.GetD3DDeclaration(renderer);
    ASSERT_NE(spGap, nullptr);
    // The count is the highest stream number plus one, 2 + 1 = 3, although just two streams have
    // records.
    EXPECT_EQ(spGap->GetStreamCount(), 3u);
    EXPECT_EQ(spGap->GetEntry(2, 0)->m_uiInput, 3u);

    // A stream the device does not have fails the declaration, and so does the largest number.
    for (uint32_t uiStream : {renderer->GetMaxStreams(), 0xFFFFFFFFu})
    {
        NSBPackingDef kFar("Far");
        kFar.AddPackingEntry(uiStream, 0, 0, 2, 0, 0, 0);
        EXPECT_EQ(kFar.GetD3DDeclaration(renderer), nullptr) << uiStream;
    }
    NSBPackingDef kLast("Last");
    kLast.AddPackingEntry(renderer->GetMaxStreams() - 1, 0, 0, 2, 0, 0, 0);
    NiPointer<NiD3DShaderDeclaration> spLast = kLast.GetD3DDeclaration(renderer);
    EXPECT_NE(spLast, nullptr);
}

TEST_F(NSBTest, OverwrittenPackingRecordsAndUserDataBlocksAreReported)
{
    NSBPackingDef kDef("Pack");
    kDef.AddPackingEntry(0, 1, 0, 2, 0, 0, 0);
    // Stream and register together form the key. The second record for stream 0, register 1
    // replaces the first, so one entry remains and its input is 3.
    kDef.AddPackingEntry(0, 1, 3, 1, 0, 3, 0);
    EXPECT_EQ(kDef.GetEntryCount(), 1u);
    EXPECT_EQ(kDef.GetFirstEntry()->m_uiInput, 3u);
    ASSERT_EQ(Reports().size(), 1u);
    EXPECT_EQ(Reports()[0].m_kMessage,
              "* WARNING: NSBPackingDef::AddPackingEntry\n    Pack - overwriting stream 0, "
              "register 1\n");

    NSBUserDefinedDataSetPtr spSet = new NSBUserDefinedDataSet;
    // Block names ignore case, so "Foo" finds "FOO". Asking with create set still returns the
    // existing block but warns, quoting the name as asked for, while the lookup without create
    // stays silent.
    NSBUserDefinedDataBlock* pkFoo = spSet->GetBlock("FOO", true);
    EXPECT_EQ(spSet->GetBlock("Foo", false), pkFoo);
    EXPECT_EQ(spSet->GetBlock("Foo", true), pkFoo);
    EXPECT_EQ(spSet->GetBlockCount(), 1u);
    ASSERT_EQ(Reports().size(), 2u);
    EXPECT_EQ(Reports()[1].m_kMessage,
              "* WARNING: NSBUserDefinedDataSet::GetBlock\n    Block Foo already in set\n"
              "    Create was true - POTENTIAL OVERWRITE ISSUE!\n");
    const uint32_t uiValue = 5;
    EXPECT_TRUE(pkFoo->AddEntry("Count", 0x10000003, 4, 4, &uiValue, true));
    EXPECT_FALSE(pkFoo->AddEntry("Count", 0x10000003, 4, 4, &uiValue, true));
    ASSERT_EQ(Reports().size(), 3u);
    EXPECT_EQ(Reports()[2].m_kMessage, "* ERROR: NSBUserDefinedDataBlock::AddEntry\n"
                                       "    Failed to add entry Count\n    It already exists!\n");
    const Entry* pkCount = pkFoo->GetEntryByKey("Count");
    // User data is not bound to a shader register, and AddEntry takes none here. The entry holds
    // 0xFFFFFFFF as its register and a register count of 1.
    EXPECT_EQ(pkCount->GetShaderRegister(), 0xFFFFFFFFu);
    EXPECT_EQ(pkCount->GetRegisterCount(), 1u);
    EXPECT_EQ(pkFoo->GetD3DSCM_Pixel(nullptr, nullptr), nullptr);
}
