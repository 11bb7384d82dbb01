// Damaged files of the property, flip, extra-data, morph, UV and B-spline classes: every count
// and length is checked against the bytes left, and the load is refused cleanly.
#include "AnimTestSupport.h"

#include "engine/animation/NiGeomMorpherController.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <functional>

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;

// Packs four version parts into the one number that the fixtures write and the builder calls take,
// so that a row names its file layout directly.
constexpr uint32_t ControllerBadInputV(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// Far more elements than a fixture holds. Times four it is 0xFFFFFFFC, which still fits 32 bits,
// so a byte size for four-byte elements stays huge and does not wrap to a small, acceptable
// number.
constexpr uint32_t kHuge = 0x3FFFFFFF;

// The time-controller part without next controller or target.
void Controller(Bytes& b, uint32_t v)
{
    // Both links are 0xFFFFFFFF, which stands for no object. The fields of the derived class have
    // to be appended straight after this, in file order.
    b.Object(v).U32(0xFFFFFFFF).U16(0x0008).F32s({1, 0, 0, 1}).U32(0xFFFFFFFF);
}

// One row of the table: the text that names the row when it fails, and a builder that runs only
// when the test loop reaches the row.
struct Damaged
{
    const char* pcWhat;
    std::function<std::vector<uint8_t>()> fnBytes;
};

const Damaged kDamaged[] = {
    {"B-spline control point count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiBSplineData"}, {0});
         // Claims kHuge control points with two floats behind the count.
         b.Object(v).U32(kHuge).F32s({1, 2});
         b.Roots({0});
         return b.m_k;
     }},
    {"B-spline compact control point count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiBSplineData"}, {0});
         // The plain count is an honest 0, so reading gets past it and the compact count is the
         // one that has to be refused.
         b.Object(v).U32(0).U32(kHuge).U16(1);
         b.Roots({0});
         return b.m_k;
     }},
    {"flip texture count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiFlipController"}, {0});
         Controller(b, v);
         b.U32(0xFFFFFFFF).U32(0).U32(kHuge).U32(0xFFFFFFFF);
         b.Roots({0});
         return b.m_k;
     }},
    {"legacy flip texture count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 1, 0, 103);
         Bytes b;
         b.Header(v, {"NiFlipController"}, {0});
         Controller(b, v);
         b.U32(0).F32(0).F32(1).U32(kHuge).U32(0xFFFFFFFF);
         b.Roots({0});
         return b.m_k;
     }},
    {"UV key count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiUVData"}, {0});
         b.Object(v).U32(kHuge).U32(AK::LINKEY).F32s({0, 1});
         b.Roots({0});
         return b.m_k;
     }},
    {"morpher interpolator count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiGeomMorpherController"}, {0});
         Controller(b, v);
         b.U16(0).U32(0xFFFFFFFF).U8(0).U32(kHuge).U32(0xFFFFFFFF);
         b.Roots({0});
         return b.m_k;
     }},
    {"legacy morph key count",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 0, 1, 0);
         Bytes b;
         b.Header(v, {"NiMorphData"}, {0});
         // One target with one vertex. The five floats are one linear key (time, value) and the
         // vertex, so only the key count is false.
         b.Object(v).U32(1).U32(1).U8(0).U32(kHuge).U32(AK::LINKEY).F32s({0, 1, 0, 0, 0});
         b.Roots({0});
         return b.m_k;
     }},
    {"legacy morph key type",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 0, 1, 0);
         Bytes b;
         b.Header(v, {"NiMorphData"}, {0});
         // The counts are right this time and the bytes for one key and one vertex are present.
         // The key type 77 is the damage, so a check of lengths alone would not catch it.
         b.Object(v).U32(1).U32(1).U8(0).U32(1).U32(77).F32s({0, 1, 0, 0, 0});
         b.Roots({0});
         return b.m_k;
     }},
    {"morph target name length",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiMorphData"}, {0});
         // The length of the target's name is the false value; the four floats after it would be
         // the rest of a target with one vertex.
         b.Object(v).U32(1).U32(1).U8(0).U32(kHuge).F32s({0, 0, 0, 0});
         b.Roots({0});
         return b.m_k;
     }},
    {"extra-data controller name length",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiFloatExtraDataController"}, {0});
         Controller(b, v);
         // A name length of kHuge is followed by a single character.
         b.U32(0xFFFFFFFF).U32(kHuge).U8('W');
         b.Roots({0});
         return b.m_k;
     }},
    {"B-spline interpolator data link to another class",
     []
     {
         const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
         Bytes b;
         b.Header(v, {"NiBSplineFloatInterpolator", "NiFloatData"}, {0, 1});
         // Link 1 points at the second object, which is a NiFloatData and not B-spline data. Each
         // count fits the file, so the refusal has to come from the class check on the link.
         b.Object(v).F32(0).F32(1).U32(1).U32(0xFFFFFFFF).F32(0).U32(0);
         b.Object(v).U32(0);
         b.Roots({0});
         return b.m_k;
     }},
};

// Loads each damaged file in turn. The expectations do not stop the loop, so one failing row does
// not hide the rows after it.
TEST(ControllerBadInputTest, CountsAndLengthsBeyondTheFileAreRefused)
{
    animtest::EnsureAnimationClasses();
    for (const Damaged& kCase : kDamaged)
    {
        SCOPED_TRACE(kCase.pcWhat);
        std::string kError;
        // Both checks are needed: an empty result shows that nothing half-read gets out, and the
        // error text shows that the load was refused with a reason.
        EXPECT_TRUE(animtest::LoadBytes(kCase.fnBytes(), &kError).empty());
        EXPECT_FALSE(kError.empty());
    }
}

TEST(ControllerBadInputTest, AMorpherKeepsOneInterpolatorPerTargetWhateverTheFileLists)
{
    animtest::EnsureAnimationClasses();
    // The data object has two targets, so these counts list no interpolator, one too few and one
    // too many.
    for (uint32_t uiListed : {0u, 1u, 3u})
    {
        SCOPED_TRACE(uiListed);
        const uint32_t v = ControllerBadInputV(10, 2, 0, 0);
        Bytes b;
        b.Header(v, {"NiGeomMorpherController", "NiMorphData", "NiFloatInterpolator"}, {0, 1, 2});
        Controller(b, v);
        b.U16(0).U32(1).U8(0).U32(uiListed);
        // Each listed link goes to the same object 2, the single float interpolator.
        for (uint32_t i = 0; i < uiListed; ++i)
            b.U32(2);
        b.Object(v).U32(2).U32(1).U8(0);
        for (const char* pcName : {"A", "B"})
            b.Str(pcName).F32(0).F32s({0, 0, 0});
        b.Object(v).F32(1.0f).U32(0xFFFFFFFF);
        b.Roots({0});
        std::string kError;
        const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
        ASSERT_FALSE(kLoaded.empty()) << kError;
        NiGeomMorpherController* pk = NiDynamicCast(NiGeomMorpherController, kLoaded[0]);
        ASSERT_NE(pk, nullptr);
        EXPECT_EQ(pk->GetInterpolatorCount(), 2);
        // The slots follow the targets and not the list: with 0 or 1 listed, slot 1 exists but is
        // null; with 3 listed, slot 1 is filled and the third link has no slot.
        EXPECT_EQ(pk->GetInterpolator(1) != nullptr, uiListed >= 2);
    }
}
} // namespace
