// The volume family: construction, world data, clone, comparison, viewer lines, stream
// records (damaged ones included), the library's registration and its factory hooks.
#include "engine/collision/BoxVolume.h"
#include "engine/collision/CapsuleVolume.h"
#include "engine/collision/CollisionLibrary.h"
#include "engine/collision/HalfSpaceVolume.h"
#include "engine/collision/SphereVolume.h"
#include "engine/collision/UnionVolume.h"
#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/collision/tests/VolumeStreamSupport.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/NiTArray.h"
#include "engine/main/SpatialTransform.h"
#include "engine/system/EngineLibraryRegistry.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

using colltest::LoadVolumeFile;
using colltest::RecordBytes;
using colltest::RecordOf;
using colltest::SaveVolumeFile;
using colltest::SpliceRecord;

namespace
{
// Collects the viewer lines as strings so that a test can compare them in one step. The array's
// entries are released here, which makes the caller of AddViewerStrings their owner.
std::vector<std::string> ViewerLines(const BoundingVolume& kVolume, const char* pcLabel)
{
    NiViewerStringsArray kStrings;
    kVolume.AddViewerStrings(pcLabel, &kStrings);
    std::vector<std::string> kLines;
    for (uint32_t i = 0; i < kStrings.GetSize(); ++i)
    {
        // The text is copied before the next line frees the original.
        kLines.emplace_back(kStrings.GetAt(i));
        delete[] kStrings.GetAt(i);
    }
    return kLines;
}

// A transform turning +x into +y (quarter turn about z), scale 2, translation (0, 3, 0).
SpatialTransform QuarterTurn()
{
    // The rows send (x, y, z) to (-y, x, z). With the scale and translation, (1, 0, 0) turns to
    // (0, 1, 0), grows to (0, 2, 0) and ends at (0, 5, 0); the expected values below follow from
    // this.
    Matrix33 kR(0, -1, 0, 1, 0, 0, 0, 0, 1);
    return SpatialTransform(kR, NiPoint3(0, 3, 0), 2.0f);
}

class BoundingVolumeTest : public ::testing::Test
{
protected:
    // GoogleTest runs this before each test of the fixture, so the call has to tolerate being
    // repeated.
    void SetUp() override { colltest::EnsureVolumeHolderClass(); }
};

// A fresh copy of each kind, with values that differ from the defaults.
std::vector<std::unique_ptr<BoundingVolume>> SampleVolumes()
{
    // Tests index this list by position, which is not the kind number: the half-space (kind 5) is
    // at 3 and the union (kind 4) at 4. Inserting or reordering entries breaks those tests and the
    // size table of RecordsWriteAndReadBack.
    std::vector<std::unique_ptr<BoundingVolume>> kVolumes;
    kVolumes.emplace_back(new SphereVolume(2.5f, NiPoint3(1, 2, 3)));
    kVolumes.emplace_back(new BoxVolume(NiPoint3(1, 2, 3), NiPoint3(-1, 0, 4), NiPoint3(0, 1, 0),
                                        NiPoint3(0, 0, 1), NiPoint3(1, 0, 0)));
    kVolumes.emplace_back(new CapsuleVolume(0.5f, 3.0f, NiPoint3(1, 1, 1), NiPoint3(0, 0, 1)));
    kVolumes.emplace_back(new HalfSpaceVolume(NiPoint3(0, 2, 0), NiPoint3(0, 0, 3)));
    // The union owns the children added to it, and the vector's unique_ptr later owns the union,
    // so nothing here is freed by hand.
    UnionVolume* pkUnion = new UnionVolume;
    pkUnion->AddChild(new SphereVolume(1.0f, NiPoint3(5, 0, 0)));
    pkUnion->AddChild(new BoxVolume);
    // The nested union makes clone, compare, update and the stream records go through more than
    // one level.
    UnionVolume* pkInner = new UnionVolume;
    pkInner->AddChild(new CapsuleVolume);
    pkUnion->AddChild(pkInner);
    kVolumes.emplace_back(pkUnion);
    return kVolumes;
}
} // namespace

TEST_F(BoundingVolumeTest, DefaultsAndKinds)
{
    SphereVolume kSphere;
    EXPECT_EQ(kSphere.Type(), BoundingVolume::SPHERE_BV);
    EXPECT_EQ(kSphere.GetCenter(), NiPoint3::ZERO);
    EXPECT_EQ(kSphere.GetRadius(), 1.0f);

    BoxVolume kBox;
    EXPECT_EQ(kBox.Type(), BoundingVolume::BOX_BV);
    EXPECT_EQ(kBox.GetAxis(0), NiPoint3::UNIT_X);
    EXPECT_EQ(kBox.GetAxis(2), NiPoint3::UNIT_Z);
    EXPECT_EQ(kBox.GetExtent(1), 1.0f);

    // A capsule of radius 1 and extent 1 has a zero-length segment at its centre; extent 3
    // gives a segment from centre - 2 axis with direction 4 axis.
    CapsuleVolume kCapsule;
    EXPECT_EQ(kCapsule.Type(), BoundingVolume::CAPSULE_BV);
    EXPECT_EQ(kCapsule.GetSegment().m_kOrigin, NiPoint3::ZERO);
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiPoint3::ZERO);
    kCapsule.SetExtent(3.0f);
    EXPECT_EQ(kCapsule.GetSegment().m_kOrigin, NiPoint3(-2, 0, 0));
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiPoint3(4, 0, 0));
    kCapsule.SetRadius(2.0f); // h = 1
    EXPECT_EQ(kCapsule.GetSegment().m_kDirection, NiPoint3(2, 0, 0));

    // Built through (0, 0, 0) with normal (0, 2, 0): unit normal and constant 0.
    HalfSpaceVolume kHalf(NiPoint3::ZERO, NiPoint3(0, 2, 0));
    EXPECT_EQ(kHalf.Type(), BoundingVolume::HALFSPACE_BV);
    EXPECT_EQ(kHalf.GetPlane().m_Normal, NiPoint3::UNIT_Y);
    EXPECT_EQ(kHalf.GetPlane().m_fConstant, 0.0f);
    // The plane is normalised as a whole: the normal (0, 0, 4) has length 4, so the constant 8
    // becomes 2.
    kHalf.SetPlane(Plane(NiPoint3(0, 0, 4), 8.0f));
    EXPECT_EQ(kHalf.GetPlane().m_Normal, NiPoint3::UNIT_Z);
    EXPECT_EQ(kHalf.GetPlane().m_fConstant, 2.0f);

    UnionVolume kUnion;
    EXPECT_EQ(kUnion.Type(), BoundingVolume::UNION_BV);
    // The index is 0 before any test has run, and a sphere also answers 0, so the value alone does
    // not show that a child was hit.
    EXPECT_EQ(kUnion.HitChildIndex(), 0);
    EXPECT_EQ(kSphere.HitChildIndex(), 0);
}

TEST_F(BoundingVolumeTest, UpdateWorldDataMovesEachKind)
{
    const SpatialTransform kXf = QuarterTurn();

    SphereVolume kSphere;
    kSphere.UpdateWorldData(SphereVolume(1.5f, NiPoint3(1, 0, 0)), kXf);
    // The centre takes the full transform, while the radius takes the scale alone: 1.5 * 2 = 3.
    EXPECT_POINT_NEAR(kSphere.GetCenter(), NiPoint3(0, 5, 0), 1e-6f);
    EXPECT_EQ(kSphere.GetRadius(), 3.0f);

    BoxVolume kBox;
    kBox.UpdateWorldData(BoxVolume(NiPoint3(1, 2, 3), NiPoint3(1, 0, 0), NiPoint3::UNIT_X,
                                   NiPoint3::UNIT_Y, NiPoint3::UNIT_Z),
                         kXf);
    // Axes are turned but not scaled, so they stay unit vectors; the scale goes into the extents,
    // where 3 becomes 6.
    EXPECT_POINT_NEAR(kBox.GetCenter(), NiPoint3(0, 5, 0), 1e-6f);
    EXPECT_POINT_NEAR(kBox.GetAxis(0), NiPoint3(0, 1, 0), 1e-6f);
    EXPECT_POINT_NEAR(kBox.GetAxis(1), NiPoint3(-1, 0, 0), 1e-6f);
    EXPECT_EQ(kBox.GetExtent(2), 6.0f);

    CapsuleVolume kCapsule;
    // Radius 0.5 and extent 2 double to 1 and 4, so h = 4 - 1 = 3. The centre moves to (0, 5, 0)
    // and the axis to +y, which puts the segment's origin at y = 5 - 3 = 2 and its direction at 2
    // * 3 = 6.
    kCapsule.UpdateWorldData(CapsuleVolume(0.5f, 2.0f, NiPoint3(1, 0, 0), NiPoint3::UNIT_X), kXf);
    EXPECT_EQ(kCapsule.GetRadius(), 1.0f);
    EXPECT_EQ(kCapsule.GetExtent(), 4.0f);
    EXPECT_POINT_NEAR(kCapsule.GetSegment().m_kOrigin, NiPoint3(0, 2, 0), 1e-6f);
    EXPECT_POINT_NEAR(kCapsule.GetSegment().m_kDirection, NiPoint3(0, 6, 0), 1e-6f);

    // Scale 2 and translation (0, 3, 0) turn the plane y = 0 into y = 3.
    HalfSpaceVolume kHalf;
    const SpatialTransform kLift(Matrix33::IDENTITY, NiPoint3(0, 3, 0), 2.0f);
    kHalf.UpdateWorldData(HalfSpaceVolume(NiPoint3::ZERO, NiPoint3(0, 2, 0)), kLift);
    EXPECT_EQ(kHalf.GetPlane().m_Normal, NiPoint3::UNIT_Y);
    EXPECT_EQ(kHalf.GetPlane().m_fConstant, 3.0f);
    // A turned plane x = 1 becomes y = 2 * 1 + 3.
    kHalf.UpdateWorldData(HalfSpaceVolume(NiPoint3(1, 0, 0), NiPoint3::UNIT_X), kXf);
    EXPECT_POINT_NEAR(kHalf.GetPlane().m_Normal, NiPoint3::UNIT_Y, 1e-6f);
    EXPECT_FLOAT_EQ(kHalf.GetPlane().m_fConstant, 5.0f);

    // A union moves each child from the same position of the model union.
    auto kVolumes = SampleVolumes();
    const BoundingVolume& kModel = *kVolumes[4];
    // UpdateWorldData fills children that exist already, so the world union first needs the
    // model's positions and kinds.
    std::unique_ptr<BoundingVolume> spWorld(kModel.CreateDefault());
    spWorld->UpdateWorldData(kModel, kXf);
    const UnionVolume& kWorld = static_cast<const UnionVolume&>(*spWorld);
    ASSERT_EQ(kWorld.GetChildCount(), 3u);
    // The child centre (5, 0, 0) turns to (0, 5, 0), doubles to (0, 10, 0) and is lifted to (0,
    // 13, 0).
    EXPECT_POINT_NEAR(static_cast<SphereVolume*>(kWorld.GetChild(0))->GetCenter(),
                      NiPoint3(0, 13, 0), 1e-5f);
    const UnionVolume* pkInner = static_cast<UnionVolume*>(kWorld.GetChild(2));
    ASSERT_EQ(pkInner->GetChildCount(), 1u);
    // The inner capsule starts with the default radius 1, so 2 shows that the scale reached the
    // second level.
    EXPECT_EQ(static_cast<CapsuleVolume*>(pkInner->GetChild(0))->GetRadius(), 2.0f);
}

TEST_F(BoundingVolumeTest, CloneCopyAndCompare)
{
    auto kVolumes = SampleVolumes();
    // A second set of separate objects, so that volumes are compared by value and not by address.
    auto kOthers = SampleVolumes();
    for (size_t i = 0; i < kVolumes.size(); ++i)
    {
        const BoundingVolume& kVolume = *kVolumes[i];
        std::unique_ptr<BoundingVolume> spClone(kVolume.Clone());
        EXPECT_TRUE(spClone->IsEqual(kVolume)) << i;
        EXPECT_FALSE(spClone->IsNotEqual(kVolume)) << i;

        std::unique_ptr<BoundingVolume> spDefault(kVolume.CreateDefault());
        EXPECT_EQ(spDefault->Type(), kVolume.Type());
        // Holds because each sample differs from its default. In the union the box and the inner
        // capsule are defaults, so the sphere's centre (5, 0, 0) makes the difference.
        EXPECT_FALSE(spDefault->IsEqual(kVolume)) << i;
        // Copying into an object of the same kind is required; a union, for one, ignores a source
        // of another kind.
        spDefault->CopyFrom(kVolume);
        EXPECT_TRUE(spDefault->IsEqual(kVolume)) << i;

        // Every other kind compares unequal.
        for (size_t j = 0; j < kOthers.size(); ++j)
        {
            if (j != i)
            {
                EXPECT_TRUE(kVolume.IsNotEqual(*kOthers[j])) << i << " vs " << j;
            }
        }
    }

    // A change of one value breaks equality, kind by kind.
    SphereVolume kSphere(2.5f, NiPoint3(1, 2, 3));
    // The radius differs by 0.1 from the sample's 2.5, which the comparison must notice.
    kSphere.SetRadius(2.6f);
    EXPECT_FALSE(kSphere.IsEqual(*kVolumes[0]));
    BoxVolume kBox;
    kBox.CopyFrom(*kVolumes[1]);
    // Changes the third extent from 3 to 3.5 and leaves the centre, the axes and the other extents
    // alone.
    kBox.SetExtent(2, 3.5f);
    EXPECT_FALSE(kBox.IsEqual(*kVolumes[1]));
    CapsuleVolume kCapsule;
    kCapsule.CopyFrom(*kVolumes[2]);
    kCapsule.SetAxis(NiPoint3(1, 0, 0));
    EXPECT_FALSE(kCapsule.IsEqual(*kVolumes[2]));

    // Unions compare child by child, positions included.
    UnionVolume kEmptyA, kEmptyB;
    EXPECT_TRUE(kEmptyA.IsEqual(kEmptyB));
    UnionVolume* pkUnion = static_cast<UnionVolume*>(kVolumes[4].get());
    // The copy is taken before the removal and owns its own box, so deleting the original's box
    // leaves it whole.
    std::unique_ptr<BoundingVolume> spCopy(pkUnion->Clone());
    pkUnion->RemoveChild(pkUnion->GetChild(1)); // leaves a hole at position 1
    EXPECT_EQ(pkUnion->GetChildCount(), 3u);
    EXPECT_EQ(pkUnion->GetEffectiveChildCount(), 2u);
    // Both unions still have 3 positions, so the count check passes and the null at position 1
    // against the copy's box decides.
    EXPECT_FALSE(pkUnion->IsEqual(*spCopy));
    std::unique_ptr<BoundingVolume> spHoleClone(pkUnion->Clone());
    // Clone puts children back at their own positions. Had it closed the hole, the counts would be
    // 2 and 3.
    EXPECT_TRUE(spHoleClone->IsEqual(*pkUnion));
    EXPECT_EQ(static_cast<UnionVolume&>(*spHoleClone).GetChild(1), nullptr);
    // The hole is filled first.
    pkUnion->AddChild(new BoxVolume);
    EXPECT_NE(pkUnion->GetChild(1), nullptr);
    EXPECT_EQ(pkUnion->GetChildCount(), 3u);
}

TEST_F(BoundingVolumeTest, UnionChildOwnership)
{
    UnionVolume kUnion;
    // The union deletes this sphere, so the test must not. A second entry for the same pointer
    // would lead to a double delete.
    SphereVolume* pkSphere = new SphereVolume;
    kUnion.AddChild(pkSphere);
    kUnion.AddChild(pkSphere); // already held
    kUnion.AddChild(nullptr);
    EXPECT_EQ(kUnion.GetEffectiveChildCount(), 1u);
    kUnion.AddChild(new BoxVolume);
    kUnion.AddChild(new CapsuleVolume); // beyond the initial capacity of 2
    EXPECT_EQ(kUnion.GetChildCount(), 3u);
    // This one lives on the stack, so RemoveChild must not delete it; it deletes a pointer only
    // after finding it in the array.
    SphereVolume kStranger;
    kUnion.RemoveChild(&kStranger); // not a child: nothing
    EXPECT_EQ(kUnion.GetEffectiveChildCount(), 3u);
    // Unlike the hole left in the middle by CloneCopyAndCompare, removing the last position lowers
    // GetChildCount, here from 3 to 2.
    kUnion.RemoveChild(kUnion.GetChild(2)); // the last: the used size shrinks
    EXPECT_EQ(kUnion.GetChildCount(), 2u);
    kUnion.RemoveAllChildren();
    EXPECT_EQ(kUnion.GetChildCount(), 0u);
}

TEST_F(BoundingVolumeTest, ViewerLines)
{
    struct Case
    {
        std::unique_ptr<BoundingVolume> spVolume;
        std::vector<std::string> kLines;
    };
    std::vector<Case> kCases;
    // Numbers are cut to two decimals, not rounded: 0.999 prints as 0.99 and, in the next case,
    // 12.345 as 12.34. Whole numbers print without decimals.
    kCases.push_back({std::make_unique<SphereVolume>(0.999f, NiPoint3(1, 2, 3)),
                      {"bv = SPHERE_BV", "     center = (1,2,3)", "     radius = 0.99"}});
    kCases.push_back({std::make_unique<SphereVolume>(12.345f, NiPoint3(0, 0, 0)),
                      {"bv = SPHERE_BV", "     center = (0,0,0)", "     radius = 12.34"}});
    kCases.push_back({std::make_unique<BoxVolume>(), {"bv = BOX_BV"}});
    kCases.push_back({std::make_unique<CapsuleVolume>(), {"bv = CAPSULE_BV"}});
    kCases.push_back({std::make_unique<HalfSpaceVolume>(), {"bv = HALFSPACE_BV"}});
    // The children carry their position as label, while the sphere's own lines keep the
    // indentation they have outside a union.
    auto spUnion = std::make_unique<UnionVolume>();
    spUnion->AddChild(new BoxVolume);
    spUnion->AddChild(new SphereVolume(2.0f, NiPoint3(0, 1, 0)));
    kCases.push_back({std::move(spUnion),
                      {"bv = UNION_BV", "   child 0 = BOX_BV", "   child 1 = SPHERE_BV",
                       "     center = (0,1,0)", "     radius = 2"}});
    // Whole vectors are compared, so a missing, extra or misplaced line fails too.
    for (const Case& c : kCases)
        EXPECT_EQ(ViewerLines(*c.spVolume, "bv"), c.kLines);
}

// ---- stream records ----------------------------------------------------------------------------

TEST_F(BoundingVolumeTest, RecordsWriteAndReadBack)
{
    // kind + payload: sphere 16, box 60, capsule 32, half-space 28, union 4 + children.
    const size_t auiBytes[] = {20, 64, 36, 32, 8 + 20 + 64 + 8 + 36};
    // The sizes above follow the order of SampleVolumes. The union's 136 bytes are its kind and
    // count (8), sphere (20), box (64), the inner union's kind and count (8) and the capsule (36).
    auto kVolumes = SampleVolumes();
    for (size_t i = 0; i < kVolumes.size(); ++i)
    {
        // release() below gives the volume away, so the clone has to be made first and serves as
        // the reference afterwards.
        std::unique_ptr<BoundingVolume> spOriginal(kVolumes[i]->Clone());
        const std::vector<uint8_t> kFile = SaveVolumeFile(kVolumes[i].release());
        ASSERT_FALSE(kFile.empty());
        const std::vector<uint8_t> kRecord = RecordOf(kFile);
        EXPECT_EQ(kRecord.size(), auiBytes[i]) << i;
        int32_t iKind = -1;
        // The kind is the first four bytes of a record; memcpy reads it without an alignment
        // demand on the byte buffer.
        std::memcpy(&iKind, kRecord.data(), 4);
        EXPECT_EQ(iKind, spOriginal->Type());

        BoundingVolume* pkRead = nullptr;
        ASSERT_TRUE(LoadVolumeFile(kFile, pkRead)) << i;
        // A loaded volume belongs to the caller, so it is wrapped before further checks can leave
        // the test.
        std::unique_ptr<BoundingVolume> spRead(pkRead);
        ASSERT_NE(pkRead, nullptr);
        EXPECT_TRUE(spRead->IsEqual(*spOriginal)) << i;
    }
}

TEST_F(BoundingVolumeTest, RecordLayouts)
{
    // The sphere's and the half-space's payloads field by field.
    const std::vector<uint8_t> kSphere =
        RecordOf(SaveVolumeFile(new SphereVolume(4.0f, NiPoint3(1, 2, 3))));
    // Kind 0, then the centre, with the radius last.
    EXPECT_EQ(kSphere, RecordBytes().I32(0).Floats({1, 2, 3, 4}).m_kBytes);

    const std::vector<uint8_t> kHalf =
        RecordOf(SaveVolumeFile(new HalfSpaceVolume(NiPoint3(0, 0, 2), NiPoint3(0, 0, 1))));
    // Kind 5, then the unit normal, the constant and the point. The constant is normal times
    // point: (0, 0, 1) * (0, 0, 2) = 2.
    EXPECT_EQ(kHalf, RecordBytes().I32(5).Floats({0, 0, 1, 2, 0, 0, 2}).m_kBytes);

    const std::vector<uint8_t> kCapsule = RecordOf(
        SaveVolumeFile(new CapsuleVolume(0.5f, 3.0f, NiPoint3(1, 1, 1), NiPoint3(0, 0, 1))));
    // Centre and axis come first, then the extent 3 and the radius 0.5: the reverse of the
    // constructor's order, which takes the radius first.
    EXPECT_EQ(kCapsule, RecordBytes().I32(2).Floats({1, 1, 1, 0, 0, 1, 3, 0.5f}).m_kBytes);

    // A union writes only its children present.
    UnionVolume* pkUnion = new UnionVolume;
    SphereVolume* pkFirst = new SphereVolume;
    pkUnion->AddChild(pkFirst);
    pkUnion->AddChild(new SphereVolume(2.0f, NiPoint3::ZERO));
    // This deletes pkFirst and leaves a hole at position 0, so the remaining sphere sits at
    // position 1.
    pkUnion->RemoveChild(pkFirst);
    // The count is 1 although the union has 2 positions. Writing the position count would make a
    // reader expect a second record.
    EXPECT_EQ(RecordOf(SaveVolumeFile(pkUnion)),
              RecordBytes().I32(4).U32(1).I32(0).Floats({0, 0, 0, 2}).m_kBytes);
}

TEST_F(BoundingVolumeTest, ReadOnlyKindThreeBecomesASphere)
{
    // This valid file is a carrier: SpliceRecord puts a handmade record in place of the sphere's.
    const std::vector<uint8_t> kFile = SaveVolumeFile(new SphereVolume);
    const std::vector<uint8_t> kRecord =
        RecordBytes().I32(3).Floats({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}).m_kBytes;
    // Twelve floats and the kind: 12 * 4 + 4 = 52 bytes.
    ASSERT_EQ(kRecord.size(), 52u);
    BoundingVolume* pkRead = nullptr;
    ASSERT_TRUE(LoadVolumeFile(SpliceRecord(kFile, kRecord), pkRead));
    std::unique_ptr<BoundingVolume> spRead(pkRead);
    ASSERT_EQ(spRead->Type(), BoundingVolume::SPHERE_BV);
    // The centre comes from the first three floats and the radius from the twelfth; the eight
    // between them do not reach the sphere.
    EXPECT_EQ(static_cast<SphereVolume&>(*spRead).GetCenter(), NiPoint3(1, 2, 3));
    EXPECT_EQ(static_cast<SphereVolume&>(*spRead).GetRadius(), 12.0f);
    // Written again it is a kind-0 record.
    EXPECT_EQ(RecordOf(SaveVolumeFile(spRead.release())),
              RecordBytes().I32(0).Floats({1, 2, 3, 12}).m_kBytes);

    // A half-space is read as stored (not normalised); a capsule's segment is rebuilt.
    BoundingVolume* pkHalf = nullptr;
    ASSERT_TRUE(LoadVolumeFile(
        SpliceRecord(kFile, RecordBytes().I32(5).Floats({0, 0, 2, 4, 9, 9, 9}).m_kBytes), pkHalf));
    std::unique_ptr<BoundingVolume> spHalf(pkHalf);
    // The stored point (9, 9, 9) does not lie on the plane, as 2 * 9 = 18 and not 4, which shows
    // that neither value is recomputed from the other on reading.
    EXPECT_EQ(static_cast<HalfSpaceVolume&>(*spHalf).GetPlane().m_Normal, NiPoint3(0, 0, 2));
    EXPECT_EQ(static_cast<HalfSpaceVolume&>(*spHalf).GetPoint(), NiPoint3(9, 9, 9));
    BoundingVolume* pkCapsule = nullptr;
    ASSERT_TRUE(LoadVolumeFile(
        SpliceRecord(kFile, RecordBytes().I32(2).Floats({0, 0, 0, 1, 0, 0, 3, 1}).m_kBytes),
        pkCapsule));
    std::unique_ptr<BoundingVolume> spCapsule(pkCapsule);
    // The record holds no segment. Extent 3 and radius 1 give h = 2 and so a direction of 4 along
    // x.
    EXPECT_EQ(static_cast<CapsuleVolume&>(*spCapsule).GetSegment().m_kDirection, NiPoint3(4, 0, 0));
}

TEST_F(BoundingVolumeTest, DamagedRecordsFailTheLoad)
{
    // Carrier file for the records below; the loads differ in the spliced record alone.
    const std::vector<uint8_t> kFile = SaveVolumeFile(new SphereVolume);

    // Each record below makes the file damaged; none may crash, overrun or be taken half-read.
    RecordBytes kNested;
    // The <= makes one union more than the limit, each holding a single child.
    for (uint32_t i = 0; i <= BoundingVolume::MAX_UNION_DEPTH; ++i)
        kNested.I32(4).U32(1);
    // A valid sphere ends the chain, so the depth is the one thing wrong with this record.
    kNested.I32(0).Floats({0, 0, 0, 1});

    struct Case
    {
        const char* pcName;
        std::vector<uint8_t> kRecord;
    };
    // The cases reach different checks. A count of 0xffffffff would wrap a 32-bit product with the
    // smallest record size. The bad second child follows a good first one, so a partly filled
    // union has to be dropped. The truncated child has 12 bytes of its own, enough for the count
    // check on one child, and fails later inside the box.
    const Case aCases[] = {
        {"kind 6", RecordBytes().I32(6).Floats({0, 0, 0, 1}).m_kBytes},
        {"kind -1", RecordBytes().I32(-1).Floats({0, 0, 0, 1}).m_kBytes},
        {"kind 0x7fffffff", RecordBytes().I32(0x7fffffff).m_kBytes},
        {"child count beyond the bytes", RecordBytes().I32(4).U32(1000000).I32(0).m_kBytes},
        {"child count 0xffffffff", RecordBytes().I32(4).U32(0xffffffffu).m_kBytes},
        {"child of a bad kind", RecordBytes()
                                    .I32(4)
                                    .U32(2)
                                    .I32(0)
                                    .Floats({0, 0, 0, 1})
                                    .I32(9)
                                    .Floats({1, 1, 1, 1})
                                    .m_kBytes},
        {"short box", RecordBytes().I32(1).Floats({0, 0, 0}).m_kBytes},
        {"nested too deep", kNested.m_kBytes},
        {"truncated union child", RecordBytes().I32(4).U32(1).I32(1).Floats({0, 0}).m_kBytes},
    };
    for (const Case& c : aCases)
    {
        BoundingVolume* pkRead = nullptr;
        EXPECT_FALSE(LoadVolumeFile(SpliceRecord(kFile, c.kRecord), pkRead)) << c.pcName;
        // A failed load must leave the pointer null, so that no caller receives a half-built
        // volume.
        EXPECT_EQ(pkRead, nullptr) << c.pcName;
        // Deleting null does nothing; this matters when an expectation above fails and a volume
        // did come back.
        delete pkRead;
    }

    // Nesting up to the limit still reads.
    RecordBytes kDeepest;
    // One union fewer than in kNested, which pins the limit from both sides.
    for (uint32_t i = 0; i < BoundingVolume::MAX_UNION_DEPTH; ++i)
        kDeepest.I32(4).U32(1);
    kDeepest.I32(0).Floats({0, 0, 0, 1});
    BoundingVolume* pkRead = nullptr;
    EXPECT_TRUE(LoadVolumeFile(SpliceRecord(kFile, kDeepest.m_kBytes), pkRead));
    std::unique_ptr<BoundingVolume> spRead(pkRead);
    EXPECT_NE(pkRead, nullptr);
}

// ---- the library -------------------------------------------------------------------------------

TEST_F(BoundingVolumeTest, FactoryHooks)
{
    const BoundingSphere kFirst(NiPoint3(1, 2, 3), 4.0f);
    const BoundingSphere kSecond(NiPoint3(5, 6, 7), 8.0f);
    // This sphere is shared between calls: the second call returns the same object with new
    // values, so the first result is overwritten. Callers must neither delete it nor rely on its
    // values after another call.
    SphereVolume* pkShared = BoundingVolume::SphereFromBound(kFirst);
    ASSERT_NE(pkShared, nullptr);
    EXPECT_EQ(BoundingVolume::SphereFromBound(kSecond), pkShared);
    EXPECT_EQ(pkShared->GetCenter(), NiPoint3(5, 6, 7));
    EXPECT_EQ(pkShared->GetRadius(), 8.0f);

    // The counterpart that makes a separate object on each call, which the caller owns.
    std::unique_ptr<SphereVolume> spOwn(BoundingVolume::NewSphereFromBound(kFirst));
    ASSERT_NE(spOwn, nullptr);
    EXPECT_NE(spOwn.get(), pkShared);
    EXPECT_EQ(spOwn->GetRadius(), 4.0f);

    const NiPoint3 akPoints[] = {{0, 0, 0}, {2, 0, 0}, {2, 4, 0}, {0, 4, 0}};
    // No points or a null array gives no box.
    EXPECT_EQ(BoundingVolume::BoxFromPoints(0, akPoints), nullptr);
    EXPECT_EQ(BoundingVolume::BoxFromPoints(4, nullptr), nullptr);
    std::unique_ptr<BoxVolume> spBox(BoundingVolume::BoxFromPoints(4, akPoints));
    ASSERT_NE(spBox, nullptr);
    // The points span 0 to 2 in x and 0 to 4 in y, so the centre is (1, 2, 0) and the half-widths
    // are 1 and 2. They are flat in z, where the extent is 0.1 instead of 0.
    EXPECT_EQ(spBox->GetCenter(), NiPoint3(1, 2, 0));
    EXPECT_EQ(spBox->GetExtent(0), 1.0f);
    EXPECT_EQ(spBox->GetExtent(1), 2.0f);
    EXPECT_EQ(spBox->GetExtent(2), 0.1f);
}

TEST_F(BoundingVolumeTest, TablesFilledOnceAndEmptiedByShutdown)
{
    // Registration hands the pair to the engine once.
    const uint32_t uiBefore = GetEngineLibraryCount();
    RegisterCollisionLibrary();
    RegisterCollisionLibrary();
    EXPECT_EQ(GetEngineLibraryCount(), uiBefore + 1);

    // Each unordered pair of live kinds has exactly one cell in each pair table; row and
    // column 3 stay empty apart from the union find of (4, 3).
    const int32_t aiLive[] = {0, 1, 2, 4, 5};
    for (int32_t a : aiLive)
    {
        for (int32_t b : aiLive)
        {
            // Visits each unordered pair once, 15 in all for the five kinds.
            if (b < a)
                continue;
            // A cell's index is 6 * first + second: for the pair (1, 4) the two candidates are 10
            // and 25.
            const uint32_t uiAB = static_cast<uint32_t>(6 * a + b);
            const uint32_t uiBA = static_cast<uint32_t>(6 * b + a);
            // Each comparison adds 0 or 1, so 1 means that exactly one orientation is filled.
            // Without a != b, a diagonal cell would be counted twice.
            const int iTests = (GetPairTestFunction(uiAB) != nullptr) +
                               (a != b && GetPairTestFunction(uiBA) != nullptr);
            const int iFinds = (GetPairFindFunction(uiAB) != nullptr) +
                               (a != b && GetPairFindFunction(uiBA) != nullptr);
            EXPECT_EQ(iTests, 1) << a << "," << b;
            EXPECT_EQ(iFinds, 1) << a << "," << b;
        }
        EXPECT_NE(GetTriangleTestFunction(a), nullptr);
        EXPECT_NE(GetTriangleFindFunction(a), nullptr);
        EXPECT_NE(GetVolumeCreateFunction(a), nullptr);
    }
    for (int32_t k = 0; k < 6; ++k)
    {
        // Row 3 covers the cells 18 to 23, and the next line checks column 3, the cells 3, 9, 15,
        // 21, 27 and 33.
        EXPECT_EQ(GetPairTestFunction(static_cast<uint32_t>(6 * 3 + k)), nullptr);
        EXPECT_EQ(GetPairTestFunction(static_cast<uint32_t>(6 * k + 3)), nullptr);
        EXPECT_EQ(GetPairFindFunction(static_cast<uint32_t>(6 * 3 + k)), nullptr);
        // Leaves out cell 27, the one find entry that is expected and checked after the loop.
        if (k != 4)
        {
            EXPECT_EQ(GetPairFindFunction(static_cast<uint32_t>(6 * k + 3)), nullptr);
        }
    }
    EXPECT_NE(GetPairFindFunction(6 * 4 + 3), nullptr);
    EXPECT_EQ(GetTriangleTestFunction(3), nullptr);
    // Kind 3 can be created from a stream, where it becomes a sphere, so it needs a creator but no
    // tests of its own.
    EXPECT_NE(GetVolumeCreateFunction(3), nullptr);
    // The 6 by 6 table ends at index 35; the first index past it must answer null.
    EXPECT_EQ(GetPairTestFunction(36), nullptr);

    // Saved before the shutdown, so that the same bytes can be tried with the library down and
    // again after it is back.
    const std::vector<uint8_t> kFile = SaveVolumeFile(new SphereVolume);
    CollisionLibraryShutdown();
    EXPECT_FALSE(IsCollisionLibraryInitialized());
    EXPECT_EQ(GetPairTestFunction(0), nullptr);
    EXPECT_EQ(GetTriangleFindFunction(0), nullptr);
    EXPECT_EQ(GetVolumeCreateFunction(0), nullptr);
    // With the library down, the hooks return null instead of a sphere or a box, so callers have
    // to check the result.
    EXPECT_EQ(BoundingVolume::SphereFromBound(BoundingSphere()), nullptr);
    EXPECT_EQ(BoundingVolume::NewSphereFromBound(BoundingSphere()), nullptr);
    const NiPoint3 kPoint(1, 1, 1);
    EXPECT_EQ(BoundingVolume::BoxFromPoints(1, &kPoint), nullptr);
    // Outside the window the tests answer false and records cannot be read.
    SphereVolume kA, kB;
    // Both are default spheres at the same centre and therefore overlap; false comes from the
    // emptied tables, as the same call is true after the restart below.
    EXPECT_FALSE(BoundingVolume::TestIntersect(1.0f, kA, NiPoint3::ZERO, kB, NiPoint3::ZERO));
    BoundingVolume* pkRead = nullptr;
    EXPECT_FALSE(LoadVolumeFile(kFile, pkRead));
    EXPECT_EQ(pkRead, nullptr);
    CollisionLibraryShutdown(); // a second shutdown does nothing

    // The library has to be running again when this test ends, since the tables are shared by the
    // whole process and other tests need them.
    EXPECT_TRUE(CollisionLibraryInit());
    EXPECT_TRUE(CollisionLibraryInit()); // once
    EXPECT_TRUE(BoundingVolume::TestIntersect(1.0f, kA, NiPoint3::ZERO, kB, NiPoint3::ZERO));
    // The bytes refused above load now, so the earlier failure came from the library's state and
    // not from the file.
    ASSERT_TRUE(LoadVolumeFile(kFile, pkRead));
    delete pkRead;
}
