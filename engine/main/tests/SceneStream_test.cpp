// Scene-graph files of older versions and damaged files, for the scene-graph classes.
#include "SceneTestSupport.h"

#include "engine/main/ClassRegistry.h"
#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiBillboardNode.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiLODNode.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiRangeLODData.h"
#include "engine/main/NiSwitchNode.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

using scenetest::TestCollisionObject;

namespace
{
// Link id for "no object". Any other id is the position of a block in its File, counted from 0 in
// the order of the Add calls, so 0 is a real link to the first block and can't stand for an empty
// one.
constexpr uint32_t kSceneStreamNone = 0xFFFFFFFFu;

constexpr uint32_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// One object's block of a hand-made file, written in the layout of the file's version.
class Block
{
public:
    // The version is fixed before the first byte is written, because Object, Named, AV and
    // Property choose their layout from it as they append.
    explicit Block(uint32_t uiVersion) : m_uiVersion(uiVersion) {}

    Block& U8(uint8_t v) { return Raw(&v, 1); }
    Block& U16(uint16_t v) { return Raw(&v, 2); }
    // The number writers copy the value as it lies in memory, so the bytes go out in the host's
    // order. Each writer returns the block, which lets a test spell out an object as one chain in
    // file order.
    Block& U32(uint32_t v) { return Raw(&v, 4); }
    Block& I32(int32_t v) { return Raw(&v, 4); }
    Block& F32(float v) { return Raw(&v, 4); }
    // A 32-bit length, then the characters without a closing zero. "node" takes 4 + 4 bytes.
    Block& Str(const std::string& s)
    {
        U32(static_cast<uint32_t>(s.size()));
        return Raw(s.data(), s.size());
    }
    // A 32-bit count, then one 32-bit id for each link. An empty list still writes its count, so
    // {} takes four bytes. The ids aren't checked here, which is how the damaged files get links
    // that lead nowhere.
    Block& Links(const std::vector<uint32_t>& kIds)
    {
        U32(static_cast<uint32_t>(kIds.size()));
        for (uint32_t uiId : kIds)
            U32(uiId);
        return *this;
    }
    // The other writers end up here. Nothing is padded or aligned; the block is exactly the bytes
    // appended, in call order.
    Block& Raw(const void* p, size_t n)
    {
        const uint8_t* pc = static_cast<const uint8_t*>(p);
        m_kBytes.insert(m_kBytes.end(), pc, pc + n);
        return *this;
    }

    // NiObject: a block id in the middle versions.
    Block& Object()
    {
        if (m_uiVersion >= V(5, 0, 0, 6) && m_uiVersion <= V(10, 1, 0, 113))
            U32(0);
        return *this;
    }
    // NiObjectNET: name, no extra data, no controller.
    Block& Named(const std::string& kName)
    {
        Object().Str(kName);
        if (m_uiVersion < V(5, 0, 0, 11))
            U32(kSceneStreamNone);
        else
            U32(0);
        return U32(kSceneStreamNone);
    }
    // NiAVObject with the identity transform moved by (x, 0, 0).
    Block& AV(const std::string& kName, uint16_t usFlags, const std::vector<uint32_t>& kProps = {},
              float fX = 0.0f, bool bOldBoundingVolume = false)
    {
        // Fields in file order: flags, translation, the nine numbers of the rotation, scale. What
        // follows depends on the version.
        Named(kName).U16(usFlags);
        F32(fX).F32(0.0f).F32(0.0f);
        const float afIdentity[9] = {1, 0, 0, 0, 1, 0, 0, 0, 1};
        for (float f : afIdentity)
            F32(f);
        F32(1.0f);
        if (m_uiVersion >= V(5, 0, 0, 19))
            return Links(kProps).U32(kSceneStreamNone);
        F32(0.0f).F32(0.0f).F32(0.0f); // velocity
        Links(kProps);
        if (m_uiVersion < V(4, 1, 0, 0))
            return U32(bOldBoundingVolume ? 1 : 0);
        return U8(bOldBoundingVolume ? 1 : 0);
    }
    // Must follow AV, since it holds just the part that a node adds: the children, then the
    // effects.
    Block& Node(const std::vector<uint32_t>& kChildren, const std::vector<uint32_t>& kEffects = {})
    {
        return Links(kChildren).Links(kEffects);
    }
    // NiProperty: the legacy flags word of old files.
    Block& Property(const std::string& kName, uint16_t usLegacy)
    {
        Named(kName);
        if (m_uiVersion < V(10, 0, 1, 2))
            U16(usLegacy);
        return *this;
    }

    uint32_t m_uiVersion;
    // The finished bytes, which File::Build copies into the file as they are.
    std::vector<uint8_t> m_kBytes;
};

// A whole file: header, class table, blocks and top-level links, in the version's layout.
class File
{
public:
    explicit File(uint32_t uiVersion) : m_uiVersion(uiVersion) {}

    // The returned reference points into m_kBlocks, and a further Add may move that vector's
    // contents. Finish one block before adding the next.
    Block& Add(const std::string& kClass)
    {
        m_kClasses.push_back(kClass);
        m_kBlocks.emplace_back(m_uiVersion);
        return m_kBlocks.back();
    }
    // Const and repeatable: the blocks are copied, not used up. kTop names the top-level objects
    // by block id, and with the default that is the first block, through which a test reaches the
    // rest. The local Block serves as a plain byte buffer for the whole file.
    std::vector<uint8_t> Build(const std::vector<uint32_t>& kTop = {0}) const
    {
        Block k(m_uiVersion);
        // The same text is used for each version; the number written after it is what tells the
        // versions apart.
        const std::string kLine = "Devazive File Format, Version old\n";
        k.Raw(kLine.data(), kLine.size());
        k.U32(m_uiVersion);
        if (m_uiVersion >= V(10, 0, 1, 8))
            k.U32(0);
        k.U32(static_cast<uint32_t>(m_kBlocks.size()));
        // Builds the class table with each name once, in order of first use, and one index per
        // block. Three NiNode blocks give one name and the indices 0, 0, 0; a node, a wireframe
        // and an alpha property give 0, 1, 2.
        std::vector<std::string> kNames;
        std::vector<uint16_t> kIndices;
        for (const std::string& kClass : m_kClasses)
        {
            size_t i = 0;
            while (i < kNames.size() && kNames[i] != kClass)
                ++i;
            if (i == kNames.size())
                kNames.push_back(kClass);
            kIndices.push_back(static_cast<uint16_t>(i));
        }
        if (m_uiVersion >= V(5, 0, 0, 1))
        {
            k.U16(static_cast<uint16_t>(kNames.size()));
            for (const std::string& kName : kNames)
                k.Str(kName);
            for (uint16_t us : kIndices)
                k.U16(us);
        }
        if (m_uiVersion >= V(5, 0, 0, 6))
            k.U32(0);
        for (size_t i = 0; i < m_kBlocks.size(); ++i)
        {
            if (m_uiVersion < V(5, 0, 0, 1))
                k.Str(m_kClasses[i]);
            k.Raw(m_kBlocks[i].m_kBytes.data(), m_kBlocks[i].m_kBytes.size());
        }
        // The top-level links close the file. A block that a test cuts short is therefore still
        // followed by these bytes: eight with the default list, the count 1 and the id 0.
        k.Links(kTop);
        return k.m_kBytes;
    }

private:
    uint32_t m_uiVersion;
    // m_kClasses[i] is the class of m_kBlocks[i]. Add extends both together, and Build relies on
    // their equal length.
    std::vector<std::string> m_kClasses;
    std::vector<Block> m_kBlocks;
};

// Gives null both for a missing object and for one of another class. A refused load returns an
// empty list, so one ASSERT_NE on the result covers all three failures. The pointer owns nothing:
// keep the vector alive while using it.
template <class T> T* Loaded(const std::vector<NiObjectPtr>& kObjects, size_t i = 0)
{
    return kObjects.size() > i ? NiDynamicCast(T, static_cast<NiObject*>(kObjects[i])) : nullptr;
}

class SceneStreamTest : public ::testing::Test
{
protected:
    void SetUp() override { scenetest::EnsureSceneClasses(); }
    void TearDown() override { UnregisterCreateFunction("NiCollisionData"); }
};

// ---- scene-object flags --------------------------------------------------------------------

TEST_F(SceneStreamTest, FlagsOfTenZeroOneZeroKeepSixBitsAndHandTheWordOn)
{
    for (uint32_t uiVersion : {V(10, 0, 1, 0), V(10, 2, 0, 0)})
    {
        File kFile(uiVersion);
        kFile.Add("NiNode").AV("node", 0x00FF).Node({});
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiNode* pkNode = Loaded<NiNode>(kObjects);
        ASSERT_NE(pkNode, nullptr);
        EXPECT_EQ(pkNode->GetFlags(), uiVersion == V(10, 2, 0, 0) ? 0x00FF : 0x003F);
        EXPECT_STREQ(pkNode->GetName(), "node");
    }
}

TEST_F(SceneStreamTest, FlagsBeforeFiveZeroZeroNineteenAndTheOldBoundingVolume)
{
    // The loader creates the collision object by this class name, so the test's own class takes
    // its place and records what it is handed. TearDown removes the entry again.
    RegisterCreateFunction("NiCollisionData", &TestCollisionObject::CreateObject);

    // 4.1.0.11: 0x0017 -> 0x0177 (bits 4-6 set, the rest moved to the high byte) -> 0x0277
    // (a zero inserted at bit 8); the old layout then shifts it: 0x004F, propagation mode 3,
    // and the object keeps 0x0F. A mode other than 2 makes a collision object.
    File kFile(V(4, 1, 0, 11));
    // The word after AV is the volume's data, which the collision object has to read. Left unread,
    // 0xB0B0B0B0 would be taken for the node's child count and the load would go wrong.
    kFile.Add("NiNode").AV("old", 0x0017, {}, 0.0f, true).U32(0xB0B0B0B0u).Node({});
    const auto kObjects = scenetest::LoadFile(kFile.Build());
    NiNode* pkNode = Loaded<NiNode>(kObjects);
    ASSERT_NE(pkNode, nullptr);
    EXPECT_EQ(pkNode->GetFlags(), 0x000F);
    TestCollisionObject* pkCollision =
        NiDynamicCast(TestCollisionObject, pkNode->GetCollisionObject());
    ASSERT_NE(pkCollision, nullptr);
    EXPECT_EQ(pkCollision->GetSceneObject(), pkNode);
    EXPECT_EQ(pkCollision->m_uiPropagationMode, 3u);
    EXPECT_TRUE(pkCollision->m_bHadBoundingVolume);
    EXPECT_EQ(pkCollision->m_uiOldVolume, 0xB0B0B0B0u) << "read what follows";
    // Comparing the whole list checks two things: the conversion ran once, and it was told the
    // version of the file.
    EXPECT_EQ(pkCollision->m_kConvertedVersions, (std::vector<uint32_t>{V(4, 1, 0, 11)}));

    // Mode 2, no volume, no velocity: no collision object.
    File kPlain(V(4, 1, 0, 11));
    kPlain.Add("NiNode").AV("plain", 0x0004).Node({});
    const auto kPlainObjects = scenetest::LoadFile(kPlain.Build());
    NiNode* pkPlain = Loaded<NiNode>(kPlainObjects);
    ASSERT_NE(pkPlain, nullptr);
    // 0x0004 -> step 2: 0x0074 -> step 3: 0x0074; mode = (0x74 >> 1) & 7 = 2.
    EXPECT_EQ(pkPlain->GetCollisionObject(), nullptr);
    EXPECT_EQ(pkPlain->GetFlags(), 0x000E);

    // The same word under the old class name "NiCollisionSwitch" (bit 3 clear): mode 4.
    File kSwitch(V(4, 1, 0, 11));
    kSwitch.Add("NiCollisionSwitch").AV("switch", 0x0004).Node({});
    const auto kSwitchObjects = scenetest::LoadFile(kSwitch.Build());
    NiNode* pkSwitch = Loaded<NiNode>(kSwitchObjects);
    ASSERT_NE(pkSwitch, nullptr);
    // The old class name must give a plain NiNode, not an object of some derived class.
    EXPECT_TRUE(pkSwitch->IsExactly(&NiNode::ms_RTTI));
    TestCollisionObject* pkSwitchCollision =
        NiDynamicCast(TestCollisionObject, pkSwitch->GetCollisionObject());
    ASSERT_NE(pkSwitchCollision, nullptr);
    // The word alone would mean mode 2, as for the plain node above, and make no collision object.
    // Here the class name turns it into 4, and a mode other than 2 is enough to create one even
    // with no volume in the file.
    EXPECT_EQ(pkSwitchCollision->m_uiPropagationMode, 4u);
    EXPECT_FALSE(pkSwitchCollision->m_bHadBoundingVolume);
}

// Same flags and volume flag as in the test before, but nothing is registered for
// "NiCollisionData". The load has to fail as a whole and name the cause, as the volume's data
// can't be read without that class.
TEST_F(SceneStreamTest, AnOldBoundingVolumeWithoutTheCollisionLibraryIsRefused)
{
    File kFile(V(4, 1, 0, 11));
    kFile.Add("NiNode").AV("old", 0x0017, {}, 0.0f, true).U32(1).Node({});
    std::string kError;
    EXPECT_TRUE(scenetest::LoadFile(kFile.Build(), &kError).empty());
    EXPECT_NE(kError.find("collision"), std::string::npos) << kError;
}

TEST_F(SceneStreamTest, PropertyOrderOfOldAndNewFiles)
{
    // Files before 4.1.0.8 list properties in order, later files last to first.
    for (uint32_t uiVersion : {V(4, 0, 0, 2), V(10, 2, 0, 0)})
    {
        File kFile(uiVersion);
        // Links 1 and 2 are the wireframe and the alpha property added below, so the stored order
        // is wireframe, alpha in both versions.
        kFile.Add("NiNode").AV("node", 0x0010, {1, 2}).Node({});
        if (uiVersion >= V(10, 0, 1, 2))
        {
            kFile.Add("NiWireframeProperty").Property("wire", 0).U16(1);
            kFile.Add("NiAlphaProperty").Property("alpha", 0).U16(0x00ED).U8(0);
        }
        else
        {
            kFile.Add("NiWireframeProperty").Property("wire", 1);
            kFile.Add("NiAlphaProperty").Property("alpha", 0x00ED).U8(0);
        }
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiNode* pkNode = Loaded<NiNode>(kObjects);
        ASSERT_NE(pkNode, nullptr) << std::hex << uiVersion;
        const NiAVObject::PropertyList& kList = pkNode->GetPropertyList();
        ASSERT_EQ(kList.GetSize(), 2u);
        const bool bOld = uiVersion < V(4, 1, 0, 8);
        EXPECT_EQ(kList.GetHead()->GetType(), bOld ? NiProperty::WIREFRAME : NiProperty::ALPHA);
        EXPECT_EQ(kList.GetTail()->GetType(), bOld ? NiProperty::ALPHA : NiProperty::WIREFRAME);
    }
}

// Loading turns the stored order round in newer files, so saving has to allow for it. If just one
// side reversed the list, the walk below would meet the wireframe property first.
TEST_F(SceneStreamTest, SavedPropertyListsComeBackInOrder)
{
    NiNodePtr spNode = new NiNode;
    spNode->AddProperty(new NiWireframeProperty);
    spNode->AddProperty(new NiAlphaProperty);
    spNode->AddProperty(new NiZBufferProperty); // list: z, alpha, wire
    const auto kObjects = scenetest::RoundTrip({spNode});
    NiNode* pkNode = Loaded<NiNode>(kObjects);
    ASSERT_NE(pkNode, nullptr);
    // GetNext returns the entry at pos and moves pos on, so the three checks depend on their
    // order.
    NiTListIterator pos = pkNode->GetPropertyList().GetHeadPos();
    EXPECT_EQ(pkNode->GetPropertyList().GetNext(pos)->GetType(), NiProperty::ZBUFFER);
    EXPECT_EQ(pkNode->GetPropertyList().GetNext(pos)->GetType(), NiProperty::ALPHA);
    EXPECT_EQ(pkNode->GetPropertyList().GetNext(pos)->GetType(), NiProperty::WIREFRAME);
}

// ---- property flags of old files -----------------------------------------------------------

TEST_F(SceneStreamTest, PropertyLegacyFlags)
{
    {
        File kFile(V(10, 0, 1, 1));
        kFile.Add("NiAlphaProperty").Property("alpha", 0xFFFF).U8(9);
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiAlphaProperty* pkAlpha = Loaded<NiAlphaProperty>(kObjects);
        ASSERT_NE(pkAlpha, nullptr);
        EXPECT_EQ(pkAlpha->GetFlags(), 0x3FFF);
        EXPECT_EQ(pkAlpha->GetTestRef(), 9);
    }
    // Fog: before 5.0.0.22 another layout (on = bit 1, function = bits 3-4).
    for (uint32_t uiVersion : {V(5, 0, 0, 21), V(5, 0, 0, 22)})
    {
        File kFile(uiVersion);
        kFile.Add("NiFogProperty").Property("fog", 0x001A).F32(2.0f).F32(0.1f).F32(0.2f).F32(0.3f);
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiFogProperty* pkFog = Loaded<NiFogProperty>(kObjects);
        ASSERT_NE(pkFog, nullptr);
        EXPECT_EQ(pkFog->GetFlags(), uiVersion == V(5, 0, 0, 21) ? 0x0007 : 0x0002);
        EXPECT_FLOAT_EQ(pkFog->GetDepth(), 2.0f);
        EXPECT_EQ(pkFog->GetFogColor(), NiColor(0.1f, 0.2f, 0.3f));
    }
    // Z-buffer: no test function before 4.1.0.5.
    {
        File kFile(V(4, 1, 0, 4));
        kFile.Add("NiZBufferProperty").Property("z", 0x0006);
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiZBufferProperty* pkZ = Loaded<NiZBufferProperty>(kObjects);
        ASSERT_NE(pkZ, nullptr);
        // Bit 2 of the stored 0x0006 doesn't survive. The block holds no test function, so the one
        // checked next is the loader's choice for such old files.
        EXPECT_EQ(pkZ->GetFlags(), 0x0002);
        EXPECT_EQ(pkZ->GetTestFunction(), NiZBufferProperty::TEST_LESSEQUAL);
    }
}

// ---- switch, billboard and LOD nodes of old files ------------------------------------------

TEST_F(SceneStreamTest, SwitchAndBillboardFlagsFromTheObjectFlagsOfOldFiles)
{
    // Before 10.0.1.2 both take their flags from the high byte of the object flags.
    struct Case
    {
        uint16_t usObjectFlags;
        uint16_t usSwitchFlags;
    };
    // 0x0110 >> 8 = 0x01 gives the switch flags, and 0x0010 has an empty high byte and gives 0.
    // The block itself holds no switch flags in this version, just the index after the node part.
    for (const Case& k : {Case{0x0010, 0x00}, Case{0x0110, 0x01}})
    {
        File kFile(V(10, 0, 1, 0));
        kFile.Add("NiSwitchNode").AV("switch", k.usObjectFlags).Node({}).I32(3);
        const auto kLoaded = scenetest::LoadFile(kFile.Build());
        NiSwitchNode* pkSwitch = Loaded<NiSwitchNode>(kLoaded);
        ASSERT_NE(pkSwitch, nullptr);
        EXPECT_EQ(pkSwitch->GetSwitchFlags(), k.usSwitchFlags);
        // The node has no children, yet the stored index 3 is kept as it is.
        EXPECT_EQ(pkSwitch->GetIndex(), 3);
        // The high byte is taken out of the object flags once it has been used, so both cases end
        // with 0x0010.
        EXPECT_EQ(pkSwitch->GetFlags(), 0x0010);
    }
    File kFile(V(10, 0, 1, 0));
    // 0x0310 >> 8 = 3, which selects the mode checked below.
    kFile.Add("NiBillboardNode").AV("board", 0x0310).Node({});
    const auto kLoaded = scenetest::LoadFile(kFile.Build());
    NiBillboardNode* pkBoard = Loaded<NiBillboardNode>(kLoaded);
    ASSERT_NE(pkBoard, nullptr);
    EXPECT_EQ(pkBoard->GetMode(), NiBillboardNode::ALWAYS_FACE_CENTER);
}

TEST_F(SceneStreamTest, LODNodeOfOldFilesCarriesItsRanges)
{
    // Before 10.0.1.12 the node stores a centre and ranges of its own.
    File kOne(V(10, 0, 1, 11));
    // After the centre come the count 2 and the ranges as near and far pairs: 0 to 10 and 10 to
    // 100. A field missing from this chain would shift all that follow it.
    kOne.Add("NiLODNode")
        .AV("lod", 0x0010)
        .Node({})
        .U16(1) // switch flags
        .I32(0)
        .F32(1.0f)
        .F32(2.0f)
        .F32(3.0f) // centre
        .U32(2)
        .F32(0.0f)
        .F32(10.0f)
        .F32(10.0f)
        .F32(100.0f);
    std::string kError;
    const auto kLoaded = scenetest::LoadFile(kOne.Build(), &kError);
    NiLODNode* pkLOD = Loaded<NiLODNode>(kLoaded);
    ASSERT_NE(pkLOD, nullptr) << kError;
    // The file holds one block, so this data object was made by the loader from the node's own
    // fields.
    NiRangeLODData* pkData = NiDynamicCast(NiRangeLODData, pkLOD->GetLODData());
    ASSERT_NE(pkData, nullptr);
    EXPECT_EQ(pkData->GetCenter(), NiPoint3(1.0f, 2.0f, 3.0f));
    ASSERT_EQ(pkData->GetNumRanges(), 2u);
    EXPECT_FLOAT_EQ(pkData->GetRange(1).m_fFar, 100.0f);
}

// ---- cameras and lights of old files -------------------------------------------------------

TEST_F(SceneStreamTest, CameraVersionsAndTheDroppedLinkList)
{
    for (uint32_t uiVersion : {V(10, 0, 1, 10), V(10, 0, 1, 15), V(10, 1, 0, 5)})
    {
        File kFile(uiVersion);
        // Holding this reference across the steps below is fine as long as no other block is added
        // to kFile.
        Block& k = kFile.Add("NiCamera").AV("camera", 0x0050);
        if (uiVersion >= V(10, 1, 0, 2))
            k.U16(0x0007);
        for (float f : {-0.4f, 0.4f, 0.3f, -0.3f, 1.0f, 100.0f})
            k.F32(f);
        if (uiVersion >= V(10, 1, 0, 5))
            k.U8(1);
        for (float f : {0.0f, 1.0f, 1.0f, 0.0f})
            k.F32(f);
        k.F32(2.0f).U32(kSceneStreamNone).Links({}).Links({});
        // Twelve bytes, a count of 2 and two null links, that the loader must read and drop. Left
        // unread, they would be taken for the file's top-level links, which come next.
        if (uiVersion >= V(10, 0, 1, 7) && uiVersion < V(10, 0, 1, 15))
            k.Links({kSceneStreamNone, kSceneStreamNone});
        std::string kError;
        const auto kLoaded = scenetest::LoadFile(kFile.Build(), &kError);
        NiCamera* pkCamera = Loaded<NiCamera>(kLoaded);
        ASSERT_NE(pkCamera, nullptr) << std::hex << uiVersion << " " << kError;
        EXPECT_FLOAT_EQ(pkCamera->GetViewFrustum().m_fFar, 100.0f);
        EXPECT_FLOAT_EQ(pkCamera->GetLODAdjust(), 2.0f);
        EXPECT_EQ(pkCamera->GetViewFrustum().m_bOrtho, uiVersion >= V(10, 1, 0, 5));
        // Before 10.1.0.2 the camera flags are bits 6 to 14 of the object flags (0x0050).
        EXPECT_EQ(pkCamera->GetCameraFlags(), uiVersion >= V(10, 1, 0, 2) ? 0x0007 : 0x0001);
    }
}

TEST_F(SceneStreamTest, DynamicEffectVersions)
{
    // 4.0.0.2: an old light list (dropped), no switch, no unaffected nodes.
    {
        File kFile(V(4, 0, 0, 2));
        // The ids 7, 8 and 9 lead nowhere in a file of one block. The load succeeds because the
        // list is skipped and never resolved. Then come the dimmer and three colours, the specular
        // one last.
        kFile.Add("NiAmbientLight")
            .AV("ambient", 0x0004)
            .Links({7, 8, 9})
            .F32(0.5f)
            .F32(0.1f)
            .F32(0.1f)
            .F32(0.1f)
            .F32(0.2f)
            .F32(0.2f)
            .F32(0.2f)
            .F32(0.3f)
            .F32(0.3f)
            .F32(0.3f);
        const auto kLoaded = scenetest::LoadFile(kFile.Build());
        NiAmbientLight* pkLight = Loaded<NiAmbientLight>(kLoaded);
        ASSERT_NE(pkLight, nullptr);
        EXPECT_FLOAT_EQ(pkLight->GetDimmer(), 0.5f);
        EXPECT_EQ(pkLight->GetSpecularColor(), NiColor(0.3f, 0.3f, 0.3f));
        // The file stores no switch, so the light has to come up switched on.
        EXPECT_TRUE(pkLight->GetSwitch());
    }
    // 10.2.0.0: switch and unaffected nodes, which reload in their order.
    {
        NiNodePtr spRoot = new NiNode;
        NiNode* pkA = new NiNode;
        NiNode* pkB = new NiNode;
        pkA->SetName("a");
        pkB->SetName("b");
        spRoot->AttachChild(pkA);
        spRoot->AttachChild(pkB);
        NiPointLight* pkLight = new NiPointLight;
        pkLight->SetSwitch(false);
        // Attached as a child as well as an effect: the root then owns the light in its child
        // list, and the loaded light can be fetched as child 2, after the nodes a and b.
        spRoot->AttachChild(pkLight);
        spRoot->AttachEffect(pkLight);
        pkLight->AttachUnaffectedNode(pkA);
        pkLight->AttachUnaffectedNode(pkB); // list: b, a
        const auto kLoaded = scenetest::RoundTrip({spRoot});
        NiNode* pkRoot = Loaded<NiNode>(kLoaded);
        ASSERT_NE(pkRoot, nullptr);
        NiPointLight* pkLoadedLight = NiDynamicCast(NiPointLight, pkRoot->GetChildAt(2));
        ASSERT_NE(pkLoadedLight, nullptr);
        EXPECT_FALSE(pkLoadedLight->GetSwitch());
        const NiDynamicEffect::NodeList& kList = pkLoadedLight->GetUnaffectedNodeList();
        // Both the length and the order must survive. The node attached last stands at the head,
        // so a single reversal while saving or loading would show here.
        ASSERT_EQ(kList.GetSize(), 2u);
        EXPECT_STREQ(kList.GetHead()->GetName(), "b");
        EXPECT_STREQ(kList.GetTail()->GetName(), "a");
        EXPECT_EQ(pkLoadedLight->GetAffectedNodeList().GetHead(), pkRoot)
            << "the node's effect list rebuilds the affected list";
    }
}

// ---- object palette ------------------------------------------------------------------------

TEST_F(SceneStreamTest, PaletteEntriesWithoutObjectAreSkipped)
{
    File kFile(V(10, 2, 0, 0));
    // The first link is the palette's scene, then come the count 3 and the entries as name and
    // link. Block 1 is the node added below.
    kFile.Add("NiDefaultAVObjectPalette")
        .Object()
        .U32(1)
        .U32(3)
        .Str("root")
        .U32(1)
        .Str("gone")
        .U32(kSceneStreamNone)
        .Str("")
        .U32(1);
    kFile.Add("NiNode").AV("root", 0x0010).Node({});
    // The palette's pointers are plain: the scene it indexes is kept by the top-level list.
    const auto kLoaded = scenetest::LoadFile(kFile.Build({0, 1}), nullptr);
    NiDefaultAVObjectPalette* pkPalette = Loaded<NiDefaultAVObjectPalette>(kLoaded);
    ASSERT_NE(pkPalette, nullptr);
    // Of the three declared entries one remains. The null link of "gone" costs that entry and not
    // the whole load, and the third entry, which points at block 1 again, adds nothing to the
    // count.
    EXPECT_EQ(pkPalette->GetCount(), 1u);
    ASSERT_NE(pkPalette->GetScene(), nullptr);
    EXPECT_STREQ(pkPalette->GetScene()->GetName(), "root");
}

// ---- damaged files -------------------------------------------------------------------------

TEST_F(SceneStreamTest, DamagedFilesAreRefused)
{
    // pcWhat is printed when a check fails, as the loop below can't otherwise tell which file it
    // was.
    struct Case
    {
        const char* pcWhat;
        std::vector<uint8_t> kBytes;
    };
    std::vector<Case> kCases;
    {
        File k(V(10, 2, 0, 0));
        // Block 0 lists itself as a child. A parent holds references to its children, so such a
        // node would keep itself alive for good.
        k.Add("NiNode").AV("self", 0x0010).Node({0});
        kCases.push_back({"a node that is its own child", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // No node links to itself here, so a check of direct self-links wouldn't find it; the loop
        // closes over two steps, from 0 to 1 and back to 0.
        k.Add("NiNode").AV("a", 0x0010).Node({1});
        k.Add("NiNode").AV("b", 0x0010).Node({0});
        kCases.push_back({"two nodes that hold each other", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // Link 1 exists but is a node and not a property, so the class of the target has to be
        // checked as well as the range of the id.
        k.Add("NiNode").AV("a", 0x0010, {1}).Node({});
        k.Add("NiNode").AV("b", 0x0010).Node({});
        kCases.push_back({"a node in the property list", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // The same check for the second list of a node: a NiNode is not an effect.
        k.Add("NiNode").AV("a", 0x0010).Node({}, {1});
        k.Add("NiNode").AV("b", 0x0010).Node({});
        kCases.push_back({"a node in the effect list", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // 0x40000000 ids of four bytes are 2^32 bytes, which is 0 in 32-bit arithmetic. The count
        // has to be checked without that overflow and before memory is set aside for it.
        k.Add("NiNode").AV("a", 0x0010).U32(0x40000000u);
        kCases.push_back({"a child count beyond the file", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // 0x10000000 ranges with two floats each would take 2 GB, while eight bytes are left in
        // the file.
        k.Add("NiRangeLODData").Object().F32(0).F32(0).F32(0).U32(0x10000000u);
        kCases.push_back({"a range count beyond the file", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // Fifty entries are declared and one name is written. The eight bytes of the top-level
        // list may be read as part of the entries, but they can't fill fifty.
        k.Add("NiDefaultAVObjectPalette").Object().U32(kSceneStreamNone).U32(50).Str("x");
        kCases.push_back({"palette entries beyond the file", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        k.Add("NiAmbientLight").AV("light", 0x0010).U8(1).Links({7});
        kCases.push_back({"an unaffected-node link beyond the objects", k.Build()});
    }
    {
        File k(V(10, 2, 0, 0));
        // The block ends after one of the six frustum values. The eight bytes that follow could
        // pass for two more, so the cut has to leave a larger gap than that.
        k.Add("NiCamera").AV("cut", 0x0010).U16(0).F32(1.0f);
        kCases.push_back({"a camera cut short", k.Build()});
    }
    {
        // 65,535 vertices with 63 texture sets: 33 MB of coordinates declared, none present.
        File k(V(10, 2, 0, 0));
        // The fields before the coordinates are well formed, so the refusal has to come from the
        // size: 65,535 * 63 pairs of two floats are 33,029,640 bytes, against the eight that
        // remain.
        k.Add("NiTriShapeData")
            .Object()
            .U32(0)       // no geometry block
            .U16(0xFFFF)  // vertices
            .U8(0).U8(0)  // keep and compress flags
            .U8(0)        // no vertex array
            .U16(0x003F)  // 63 texture sets
            .U8(0)        // no normals
            .F32(0).F32(0).F32(0).F32(1)
            .U8(0);       // no colours
        kCases.push_back({"texture coordinates beyond the file", k.Build()});
    }
    for (const Case& kCase : kCases)
    {
        // A new stream for each case, so that no error or object of the case before can decide the
        // result.
        NifStream kIn;
        EXPECT_FALSE(
            kIn.LoadFromMemory(kCase.kBytes.data(), static_cast<uint32_t>(kCase.kBytes.size())))
            << kCase.pcWhat;
        EXPECT_NE(kIn.GetLastError(), NifStream::kErrorNone) << kCase.pcWhat;
        // A refused file must not leave a part of its objects in the stream, even when several
        // blocks were read before the fault was found.
        EXPECT_EQ(kIn.GetObjectCount(), 0u) << kCase.pcWhat;
    }
}
} // namespace

namespace
{
// Files before 4.1.0.12 knew no selective update: every root and its whole subtree get the
// selective-update bits (0x000E) and lose the rigid bit (0x0010).
TEST_F(SceneStreamTest, OldFilesSetSelectiveUpdateOnEveryRootSubtree)
{
    for (uint32_t uiVersion : {V(4, 1, 0, 11), V(4, 1, 0, 12)})
    {
        File kFile(uiVersion);
        // A chain of three levels, 0 to 1 to 2, with the root alone at the top level. The flags
        // are stored as 0, so the bits found later were set by the loader, and finding them on the
        // grandchild shows that the whole subtree was walked.
        kFile.Add("NiNode").AV("root", 0x0000).Node({1});
        kFile.Add("NiNode").AV("child", 0x0000).Node({2});
        kFile.Add("NiNode").AV("grandchild", 0x0000).Node({});
        const auto kObjects = scenetest::LoadFile(kFile.Build());
        NiNode* pkRoot = Loaded<NiNode>(kObjects);
        ASSERT_NE(pkRoot, nullptr);
        NiNode* pkChild = NiDynamicCast(NiNode, pkRoot->GetChildAt(0));
        ASSERT_NE(pkChild, nullptr);
        NiAVObject* pkGrandchild = pkChild->GetChildAt(0);
        ASSERT_NE(pkGrandchild, nullptr);
        // The casts give the list one element type, as the grandchild is held as a NiAVObject and
        // the other two as nodes.
        for (NiAVObject* pkObject : {static_cast<NiAVObject*>(pkRoot),
                                     static_cast<NiAVObject*>(pkChild), pkGrandchild})
        {
            if (uiVersion < V(4, 1, 0, 12))
                EXPECT_EQ(pkObject->GetFlags() & 0x001E, 0x000E) << pkObject->GetName();
            else
                EXPECT_EQ(pkObject->GetFlags() & 0x000E, 0x0000) << pkObject->GetName();
        }
    }
}
} // namespace
