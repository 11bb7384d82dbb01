// Damaged files: every count, length, index and offset the animation classes read is checked
// against what is really there; a damaged file is refused cleanly.
#include "AnimTestSupport.h"

#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiControllerSequence.h"
#include "engine/animation/NiStringPalette.h"
#include "engine/main/NiNode.h"
#include "engine/main/NifStream.h"

#include <gtest/gtest.h>

#include <array>
#include <functional>

namespace
{
using AK = AnimationKeys;
using animtest::Bytes;

// The value of a link, or of a palette offset, that refers to nothing.
constexpr uint32_t kNone = 0xFFFFFFFF;

uint32_t V(uint32_t a, uint32_t b, uint32_t c, uint32_t d)
{
    return NifStream::MakeVersion(a, b, c, d);
}

// One damaged file and the error it must cause. The bytes come from a function, so they are built
// when the test runs and not during static initialisation.
struct BadCase
{
    const char* pcWhat;
    const char* pcMessage; // a part of the error text
    std::function<Bytes()> fnBytes;
};

// Writes the header only. Each entry of kObjects is an index into kClasses, and the caller must
// add the blocks in that order and then the roots.
Bytes Current(const std::vector<std::string>& kClasses, const std::vector<uint16_t>& kObjects)
{
    Bytes b;
    b.Header(NifStream::kCurrentVersion, kClasses, kObjects);
    return b;
}

// A 10.2.0.0 sequence with one slot whose tag names the palette at the given offsets.
Bytes SequenceWithTag(uint32_t uiObjectOffset, const std::string& kPaletteBytes, uint32_t uiUsed)
{
    // Links are block numbers: 0 is the sequence, 1 its interpolator and 2 the palette.
    Bytes b = Current({"NiControllerSequence", "NiFloatInterpolator", "NiStringPalette"}, {0, 1, 2});
    b.Str("Seq").U32(1).U32(0);
    // The slot links interpolator 1 and palette 2. The given offset is for the object name; offset
    // 5 is for the controller type, which starts right after the five bytes of "Bone" and its
    // zero.
    b.U32(1).U32(kNone).U32(2).U32(uiObjectOffset).U32(kNone).U32(5).U32(kNone).U32(kNone);
    b.F32(1.0f).U32(kNone).U32(0).F32s({1, 0, 0, 1}).U32(kNone).U32(0).U32(2);
    b.F32(2.0f).U32(kNone);
    // The stored byte count and the used length are written separately, so a caller can make them
    // disagree.
    b.U32(static_cast<uint32_t>(kPaletteBytes.size())).Raw(kPaletteBytes.data(), kPaletteBytes.size()).U32(uiUsed);
    b.Roots({0});
    return b;
}

// A look-at interpolator block with the given translate, roll and scale track links.
void LookAtBlock(Bytes& b, std::array<uint32_t, 3> kTracks)
{
    b.U16(0).U32(kNone).Str("").F32s({0, 0, 0, 1, 0, 0, 0, 1});
    for (uint32_t uiTrack : kTracks)
        b.U32(uiTrack);
}

Bytes LookAt(std::array<uint32_t, 3> kTracks)
{
    Bytes b = Current({"NiLookAtInterpolator"}, {0});
    LookAtBlock(b, kTracks);
    return b.Roots({0});
}

// A look-at interpolator whose translate track is a blend interpolator that holds the look-at
// as its only item; the blend comes first in the file when asked.
Bytes LookAtAndBlend(bool bBlendFirst)
{
    // Swapping the blocks also swaps their numbers, so the links are worked out from the order and
    // the cycle stays the same.
    const uint32_t uiLookAt = bBlendFirst ? 1 : 0, uiBlend = bBlendFirst ? 0 : 1;
    Bytes b = Current({"NiLookAtInterpolator", "NiBlendTransformInterpolator"},
                      bBlendFirst ? std::vector<uint16_t>{1, 0} : std::vector<uint16_t>{0, 1});
    // The look-at interpolator is both the only item and the single interpolator, so the block
    // agrees with itself and the cycle is all that is left to refuse.
    auto kBlend = [&]
    {
        b.U8(0).U8(1).F32(0.0f).U8(1).U8(0).U8(0).U8(0x80).F32s({0, -FLT_MAX, -FLT_MAX, -FLT_MAX});
        b.U32(uiLookAt).F32(1).F32(1).U8(0).F32(1);
        b.U32(uiLookAt); // the single interpolator
    };
    if (bBlendFirst)
        kBlend();
    LookAtBlock(b, {uiBlend, kNone, kNone});
    if (!bBlendFirst)
        kBlend();
    return b.Roots({0});
}

const BadCase kBadCases[] = {
    {"key count times key size beyond any file", "536870912 animation keys of 20 bytes",
     [] {
         Bytes b = Current({"NiFloatData"}, {0});
         // 0x20000000 keys of 20 bytes are 10737418240 bytes. In 32 bits the product would wrap to
         // 2147483648, so the size check needs wider arithmetic or a division. The five floats
         // make up one real key.
         b.U32(0x20000000).U32(AK::TCBKEY).F32s({0, 1, 0, 0, 0});
         return b.Roots({0});
     }},
    {"key count beyond the keys present", "2 animation keys of 16 bytes",
     [] {
         Bytes b = Current({"NiPosData"}, {0});
         // Two linear position keys need 32 bytes, but only one key of 16 bytes is written before
         // the roots.
         b.U32(2).U32(AK::LINKEY).F32s({0, 1, 2, 3});
         return b.Roots({0});
     }},
    {"unknown key type", "unknown key type 9",
     [] {
         Bytes b = Current({"NiFloatData"}, {0});
         b.U32(1).U32(9).F32s({0, 1});
         return b.Roots({0});
     }},
    {"Euler keys for a float track", "unknown key type 4 for key content 0",
     [] {
         Bytes b = Current({"NiFloatData"}, {0});
         // Euler keys stand for three separate axis tracks, which only a rotation has, so the type
         // is known to the library but wrong for this content.
         b.U32(1).U32(AK::EULERKEY).F32s({0, 1});
         return b.Roots({0});
     }},
    {"Euler axis with a huge key count", "4294967295 animation keys",
     [] {
         Bytes b = Current({"NiRotData"}, {0});
         // An Euler rotation is followed by one key list per axis. The first claims the largest
         // 32-bit count, while the other two are empty and valid.
         b.U32(1).U32(AK::EULERKEY).U32(0xFFFFFFFF).U32(AK::LINKEY).F32s({0, 1}).U32(0).U32(0);
         return b.Roots({0});
     }},
    {"Euler axis with Euler keys", "Euler rotation axis",
     [] {
         Bytes b = Current({"NiTransformData"}, {0});
         // An axis must be a plain float track. Accepting Euler keys here would nest three more
         // axes inside an axis.
         b.U32(1).U32(AK::EULERKEY).U32(1).U32(AK::EULERKEY).U32(0).U32(0).U32(0).U32(0);
         return b.Roots({0});
     }},
    {"palette length beyond its bytes", "palette's length",
     [] {
         Bytes b = Current({"NiStringPalette"}, {0});
         // The palette holds 4 bytes, "abc" and its zero, yet claims 400 in use. Trusting that
         // length would let offsets up to 399 read past the buffer.
         b.U32(4).Raw("abc", 4).U32(400);
         return b.Roots({0});
     }},
    {"palette byte count beyond the file", "NiStringPalette",
     [] {
         Bytes b = Current({"NiStringPalette"}, {0});
         // Here the byte count itself is too large, so it has to be refused before that much
         // memory is allocated or read.
         b.U32(0x7FFFFFFF).Raw("abc", 4).U32(4);
         return b.Roots({0});
     }},
    {"sequence slot count beyond the file", "sequence slots exceed",
     [] {
         Bytes b = Current({"NiControllerSequence"}, {0});
         // The file ends shortly after the count, so the count must be weighed against the bytes
         // left before an array of slots is made.
         b.Str("Seq").U32(0x10000000).U32(0).U32(kNone).U32(kNone);
         return b.Roots({0});
     }},
    {"text key count beyond the file", "NiTextKeyExtraData",
     [] {
         Bytes b = Current({"NiTextKeyExtraData"}, {0});
         b.Str("keys").U32(0x40000000).F32(0.0f).Str("a");
         return b.Roots({0});
     }},
    {"text longer than the file", "NiTextKeyExtraData",
     [] {
         Bytes b = Current({"NiTextKeyExtraData"}, {0});
         // The key count of 1 is valid; it is the length of the key's text that runs far past the
         // three bytes present.
         b.Str("keys").U32(1).F32(0.0f).U32(0x7FFFFFF0).Raw("abc", 3);
         return b.Roots({0});
     }},
    {"multi-target controller target count beyond the file", "targets exceed",
     [] {
         Bytes b = Current({"NiMultiTargetTransformController"}, {0});
         // The count 0xFFFF is the largest its 16 bits can hold, and a single target link follows
         // it.
         b.U32(kNone).U16(0x0008).F32s({1, 0, 0, 1}).U32(kNone).U32(kNone).U16(0xFFFF).U32(kNone);
         return b.Roots({0});
     }},
    {"blend interpolator count that does not match its items", "claims 2 items",
     [] {
         Bytes b = Current({"NiBlendFloatInterpolator", "NiFloatInterpolator"}, {0, 1});
         // The array size and the item count are both 2, but the second item has no interpolator,
         // so only one item is really there.
         b.U8(0).U8(2).F32(0.0f).U8(2).U8(255).U8(0).U8(0x80).F32s({-FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX});
         b.U32(1).F32(1).F32(1).U8(0).F32(1);
         b.U32(kNone).F32(0).F32(0).U8(0).F32(0);
         b.U32(kNone).F32(-FLT_MAX);
         b.F32(1.0f).U32(kNone);
         return b.Roots({0});
     }},
    {"blend interpolator whose single interpolator is not its item", "claims 1 items",
     [] {
         Bytes b = Current({"NiBlendFloatInterpolator", "NiFloatInterpolator"}, {0, 1, 1});
         // The count of 1 is right this time. The item links block 1 while the single interpolator
         // links block 2; both exist and have a suitable class, so only comparing the two finds
         // the mismatch.
         b.U8(0).U8(1).F32(0.0f).U8(1).U8(0).U8(0).U8(0x80).F32s({0, -FLT_MAX, -FLT_MAX, -FLT_MAX});
         b.U32(1).F32(1).F32(1).U8(0).F32(1);
         b.U32(2).F32(-FLT_MAX);
         b.F32(1.0f).U32(kNone);
         b.F32(2.0f).U32(kNone);
         return b.Roots({0});
     }},
    {"blend interpolator that is its own item", "is its own item",
     [] {
         Bytes b = Current({"NiBlendFloatInterpolator"}, {0});
         // Block 0 names itself as item and as single interpolator. Evaluating it would never end,
         // and counted references in a ring would never be released.
         b.U8(0).U8(1).F32(0.0f).U8(1).U8(0).U8(0).U8(0x80).F32s({0, -FLT_MAX, -FLT_MAX, -FLT_MAX});
         b.U32(0).F32(1).F32(1).U8(0).F32(1);
         b.U32(0).F32(-FLT_MAX);
         return b.Roots({0});
     }},
    {"blend interpolators that are each other's item", "is its own item",
     [] {
         Bytes b = Current({"NiBlendFloatInterpolator"}, {0, 0});
         // Each block names the other, so a check for a direct link to itself is not enough: the
         // chain of items has to be followed.
         for (uint32_t uiOther : {1u, 0u})
         {
             b.U8(0).U8(1).F32(0.0f).U8(1).U8(0).U8(0).U8(0x80).F32s({0, -FLT_MAX, -FLT_MAX, -FLT_MAX});
             b.U32(uiOther).F32(1).F32(1).U8(0).F32(1);
             b.U32(uiOther).F32(-FLT_MAX);
         }
         return b.Roots({0});
     }},
    // A look-at interpolator whose translate, roll or scale track is itself, and one whose
    // track is a blend interpolator holding it as an item (both load orders).
    {"look-at interpolator that is its own translate track", "track leads back to it",
     [] { return LookAt({0, kNone, kNone}); }},
    {"look-at interpolator that is its own roll track", "track leads back to it",
     [] { return LookAt({kNone, 0, kNone}); }},
    {"look-at interpolator that is its own scale track", "track leads back to it",
     [] { return LookAt({kNone, kNone, 0}); }},
    {"look-at interpolator and blend interpolator holding each other", "is its own item",
     [] { return LookAtAndBlend(false); }},
    {"blend interpolator and look-at interpolator holding each other", "track leads back to it",
     [] { return LookAtAndBlend(true); }},
    {"interpolator data link to another class", "data link names another class",
     [] {
         Bytes b = Current({"NiFloatInterpolator", "NiStringPalette"}, {0, 1});
         // Link 1 is a valid block number, but the block is a string palette and not key data, so
         // its class has to be checked before the link is used as data.
         b.F32(1.0f).U32(1);
         b.U32(0).U32(0);
         return b.Roots({0});
     }},
    {"sequence slot whose controller is not an interpolator controller", "controller names another class",
     [] {
         Bytes b = Current({"NiControllerSequence", "NiFloatInterpolator"}, {0, 1});
         b.Str("Seq").U32(1).U32(0);
         // The first two links are the slot's interpolator and its controller. Both name block 1,
         // which is valid as the interpolator but is not a controller.
         b.U32(1).U32(1).U32(kNone).U32(kNone).U32(kNone).U32(kNone).U32(kNone).U32(kNone);
         b.F32(1.0f).U32(kNone).U32(0).F32s({1, 0, 0, 1}).U32(kNone).U32(0).U32(kNone);
         b.F32(2.0f).U32(kNone);
         return b.Roots({0});
     }},
};

TEST(BadInputTest, DamagedFilesAreRefused)
{
    animtest::EnsureAnimationClasses();
    for (const BadCase& kCase : kBadCases)
    {
        const std::vector<uint8_t> kBytes = kCase.fnBytes().m_k;
        // The count is taken after the shared registration and before the stream exists, so a
        // difference at the end comes from this load alone.
        const int32_t iLive = NiRefObject::GetTotalObjectCount();
        {
            // The inner block destroys the stream before the live count is compared, so objects
            // still held by it would not be mistaken for a leak.
            NifStream kIn;
            EXPECT_FALSE(kIn.LoadFromMemory(kBytes.data(), static_cast<uint32_t>(kBytes.size())))
                << kCase.pcWhat;
            EXPECT_EQ(kIn.GetLastError(), NifStream::kErrorBadData) << kCase.pcWhat;
            EXPECT_EQ(kIn.GetObjectCount(), 0u) << kCase.pcWhat;
            // Matching part of the message ties the refusal to the intended check; another check
            // failing first would also give kErrorBadData.
            EXPECT_NE(kIn.GetLastErrorMessage().find(kCase.pcMessage), std::string::npos)
                << kCase.pcWhat << ": " << kIn.GetLastErrorMessage();
        }
        // A failed load frees every object it made.
        EXPECT_EQ(NiRefObject::GetTotalObjectCount(), iLive) << kCase.pcWhat;
    }
}

TEST(BadInputTest, PaletteOffsetsOutsideThePaletteNameNothing)
{
    animtest::EnsureAnimationClasses();
    struct Case
    {
        const char* pcWhat;
        uint32_t uiOffset;
        std::string kBytes;
        uint32_t uiUsed;
    };
    // Offsets are valid from 0 to one less than the used length, so 28 of 28 is already outside.
    // The third palette has no zero in its 25 bytes, and reading its text would run past the end.
    const Case akCases[] = {
        {"offset past the used part", 500, std::string("Bone\0NiTransformController\0", 28), 28},
        {"offset just at the end", 28, std::string("Bone\0NiTransformController\0", 28), 28},
        {"text without a terminator", 0, std::string("BoneNiTransformController", 25), 25},
    };
    for (const Case& kCase : akCases)
    {
        SCOPED_TRACE(kCase.pcWhat);
        std::string kError;
        const auto kLoaded = animtest::LoadBytes(SequenceWithTag(kCase.uiOffset, kCase.kBytes, kCase.uiUsed).m_k, &kError);
        ASSERT_EQ(kLoaded.size(), 1u) << kError;
        // The sequence is a plain pointer into what kLoaded holds, so it is valid only while
        // kLoaded lives.
        NiControllerSequence* pkSeq = NiDynamicCast(NiControllerSequence, static_cast<NiObject*>(kLoaded[0]));
        ASSERT_NE(pkSeq, nullptr);
        EXPECT_EQ(pkSeq->GetIDTag(0)->GetAVObjectName(), nullptr);
        // With 28 bytes in use, offset 5 still gives the controller type, so one bad offset does
        // not spoil the rest of the tag. The 25-byte palette has no ended text to give.
        if (kCase.uiUsed == 28)
        {
            EXPECT_STREQ(pkSeq->GetIDTag(0)->GetCtlrType(), "NiTransformController");
        }
        EXPECT_EQ(pkSeq->GetInterpolatorIDText(0).get(), std::string());

        // Binding leaves the slot unbound.
        NiNodePtr spRoot = new NiNode;
        // The node bears the name found in the palette bytes, so a name read wrongly from there
        // could bind and would show up below.
        spRoot->SetName("Bone");
        NiControllerManager* pkManager = new NiControllerManager(spRoot, false);
        ASSERT_TRUE(pkManager->AddSequence(pkSeq));
        EXPECT_EQ(pkSeq->GetControlledBlock(0)->m_pkBlendInterp, nullptr);
        // Activating and updating must also cope with the unbound slot, which has no blend
        // interpolator to write to.
        ASSERT_TRUE(pkSeq->Activate(0, true, 1.0f, 0.0f, nullptr, false));
        spRoot->Update(1.0f);
    }
}

TEST(BadInputTest, LongIDTextsFromFilesArriveWhole)
{
    animtest::EnsureAnimationClasses();
    const std::string kLong(1000, 'n');
    // In this version the slot's texts are written in place, each with its own length, and not as
    // offsets into a palette.
    const uint32_t v = V(10, 1, 0, 112);
    Bytes b;
    b.Header(v, {"NiControllerSequence", "NiFloatInterpolator"}, {0, 1});
    // Files of this version have a prefix before each block, which Object writes; the
    // current-version files above go without it.
    b.Object(v).Str("Seq").U32(1).U32(0);
    b.U32(1).U32(kNone).Str(kLong).U32(0).Str("NiTransformController").U32(0).U32(0);
    b.F32(1.0f).U32(kNone).U32(0).F32s({1, 0, 0, 1}).U32(kNone).Str("Root");
    b.Object(v).F32(2.0f).U32(kNone);
    b.Roots({0});
    std::string kError;
    const auto kLoaded = animtest::LoadBytes(b.m_k, &kError);
    ASSERT_EQ(kLoaded.size(), 1u) << kError;
    NiControllerSequence* pkSeq = NiDynamicCast(NiControllerSequence, static_cast<NiObject*>(kLoaded[0]));
    ASSERT_NE(pkSeq, nullptr);
    EXPECT_EQ(std::string(pkSeq->GetIDTag(0)->GetAVObjectName()), kLong);
    // The name is the only text of the tag, besides the controller type, that is not empty, and
    // the ID text must equal it in full, without being cut to a fixed length.
    EXPECT_EQ(std::string(pkSeq->GetInterpolatorIDText(0).get()), kLong);
}
} // namespace
