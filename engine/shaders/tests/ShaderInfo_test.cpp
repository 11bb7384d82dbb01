// Shader attribute descriptors and the requirement, shader and library descriptions.
#include "engine/shaders/ShaderAttributeInfo.h"
#include "engine/shaders/ShaderInfo.h"
#include "engine/shaders/ShaderLibraryInfo.h"
#include "engine/shaders/tests/NSBTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>

using nsbtest::Bytes;
using nsbtest::Saved;

namespace
{
// Writes each value as four bytes, lowest byte first, whatever the byte order of the host. For
// example, 0x0102 becomes 02 01 00 00.
std::vector<uint8_t> U32(std::initializer_list<uint32_t> kValues)
{
    std::vector<uint8_t> kOut;
    for (uint32_t ui : kValues)
        for (int i = 0; i < 4; ++i)
            kOut.push_back(uint8_t(ui >> (8 * i)));
    return kOut;
}

uint32_t Bits(float f)
{
    uint32_t ui;
    std::memcpy(&ui, &f, 4);
    return ui;
}

std::vector<uint8_t> Cat(std::initializer_list<std::vector<uint8_t>> kParts)
{
    std::vector<uint8_t> kOut;
    for (const auto& k : kParts)
        kOut.insert(kOut.end(), k.begin(), k.end());
    return kOut;
}

// The stored form of a text is a 32-bit length followed by the characters, with no terminating
// zero. "abc" takes seven bytes, and an empty text is just four zero bytes, which is why U32({0})
// can stand for one.
std::vector<uint8_t> Text(const std::string& k)
{
    std::vector<uint8_t> kOut = U32({uint32_t(k.size())});
    kOut.insert(kOut.end(), k.begin(), k.end());
    return kOut;
}
} // namespace

TEST(ShaderAttributeInfo, ValuesAreTypedAndColorsGetAnAlpha)
{
    ShaderAttributeInfoPtr spInfo = new ShaderAttributeInfo;
    const float afRGB[3] = {0.2f, 0.4f, 0.6f};
    // Three components go in and four come out: the value is read back through the ColorA getter,
    // with alpha filled in as 1.
    spInfo->SetValue_Color(afRGB);
    float afRGBA[4] = {};
    ASSERT_TRUE(spInfo->GetValue_ColorA(afRGBA));
    EXPECT_EQ(afRGBA[0], 0.2f);
    EXPECT_EQ(afRGBA[2], 0.6f);
    EXPECT_EQ(afRGBA[3], 1.0f);

    // Another type's getter answers false and leaves the output alone.
    float fValue = 7.0f;
    EXPECT_FALSE(spInfo->GetValue_Float(fValue));
    EXPECT_EQ(fValue, 7.0f);
    uint32_t uiMin = 9, uiMax = 9;
    EXPECT_FALSE(spInfo->GetRange_UnsignedInt(uiMin, uiMax));
    EXPECT_EQ(uiMin, 9u);

    // The unsigned-int range needs the ranged flag; the float range does not.
    spInfo->SetValue_UnsignedInt(4);
    // The setter succeeds without the flag and keeps the range; only the getter refuses. Once the
    // flag is set, the same 1 to 9 comes out without being set again.
    EXPECT_TRUE(spInfo->SetRange_UnsignedInt(1, 9));
    EXPECT_FALSE(spInfo->GetRange_UnsignedInt(uiMin, uiMax));
    spInfo->SetRanged(true);
    EXPECT_TRUE(spInfo->GetRange_UnsignedInt(uiMin, uiMax));
    EXPECT_EQ(uiMax, 9u);
    spInfo->SetRanged(false);
    spInfo->SetValue_Float(0.5f);
    EXPECT_TRUE(spInfo->SetRange_Float(0.0f, 2.0f));
    float fMin = 0, fMax = 0;
    EXPECT_TRUE(spInfo->GetRange_Float(fMin, fMax));
    EXPECT_EQ(fMax, 2.0f);
    const float afP4[4] = {1, 2, 3, 4};
    spInfo->SetValue_Point4(afP4);
    // The last argument is the number of floats in each bound and must match the type, so 3 is
    // refused for a Point4 and 4 is accepted.
    EXPECT_FALSE(spInfo->SetRange_Point4(afP4, afP4, 3));
    EXPECT_TRUE(spInfo->SetRange_Point4(afP4, afP4, 4));
}

TEST(ShaderAttributeInfo, StoredFormsFollowTheTypeAndTheRangedFlag)
{
    ShaderAttributeInfoPtr spString = new ShaderAttributeInfo;
    spString->SetName("Label");
    spString->SetValue_String("abc");
    spString->SetRange_UnsignedInt(0, 32);
    spString->SetRanged(true);
    // After the name come the empty description, the ranged flag (1) and the type (2 for a
    // string), then the value. Of the range 0 to 32, only the upper bound is stored for a string.
    EXPECT_EQ(Saved(*spString), Cat({Text("Label"), U32({0, 1, 2}), Text("abc"), U32({32})}));

    // Unranged: the value alone, even with a range set.
    ShaderAttributeInfoPtr spFloat = new ShaderAttributeInfo;
    spFloat->SetValue_Float(0.5f);
    spFloat->SetRange_Float(0.0f, 1.0f);
    // The fields are an empty name, an empty description, no flags, type 4 and the value's bits.
    // The range of 0 to 1 leaves no trace.
    EXPECT_EQ(Saved(*spFloat), U32({0, 0, 0, 4, Bits(0.5f)}));

    ShaderAttributeInfoPtr spMatrix = new ShaderAttributeInfo;
    float afM[9] = {1, 2, 3, 4, 5, 6, 7, 8, 9};
    spMatrix->SetValue_Matrix3(afM);
    // Sixteen bytes are the four leading fields with both texts empty, and 36 are the nine floats.
    EXPECT_EQ(Saved(*spMatrix).size(), 16u + 36u);
    MemoryStream kIn;
    spMatrix->SaveBinary(kIn);
    ShaderAttributeInfoPtr spBack = new ShaderAttributeInfo;
    ASSERT_TRUE(spBack->LoadBinary(kIn));
    float afOut[9] = {};
    ASSERT_TRUE(spBack->GetValue_Matrix3(afOut));
    EXPECT_EQ(afOut[8], 9.0f);
}

// Saves each type with and without the ranged flag, loads it, and compares the bytes of a second
// save with the first. Comparing stored bytes covers the name, description, flags, value and range
// together, without a getter for each type.
TEST(ShaderAttributeInfo, EveryTypeReadsBackByteForByte)
{
    const float afV[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    const float afLo[4] = {-1, -2, -3, -4};
    // The order matters: the position of a maker, counted from 1, must equal the type number it
    // produces, from 1 for a bool to 11 for a texture. A maker put in the wrong place fails the
    // type check below.
    const std::function<void(ShaderAttributeInfo&)> kMakers[] = {
        [](ShaderAttributeInfo& k) { k.SetValue_Bool(true); },
        [](ShaderAttributeInfo& k) { k.SetValue_String("long text"); k.SetRange_UnsignedInt(0, 64); },
        [](ShaderAttributeInfo& k) { k.SetValue_UnsignedInt(17); k.SetRange_UnsignedInt(2, 40); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Float(3.5f); k.SetRange_Float(-1, 9); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Point2(afV); k.SetRange_Point2(afLo, afV); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Point3(afV); k.SetRange_Point3(afLo, afV); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Point4(afV); k.SetRange_Point4(afLo, afV); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Matrix3(afV); },
        [&](ShaderAttributeInfo& k) { k.SetValue_Matrix4(afV); },
        [&](ShaderAttributeInfo& k) { k.SetValue_ColorA(afV); k.SetRange_ColorA(afLo, afV); },
        [](ShaderAttributeInfo& k) { k.SetValue_Texture(3, "grass.dds"); },
    };
    uint32_t uiType = 1;
    for (const auto& kMake : kMakers)
    {
        // The makers for the bool, the matrices and the texture set no range, yet they run with
        // the flag on as well, so a ranged flag without a range must also survive the round trip.
        for (bool bRanged : {false, true})
        {
            SCOPED_TRACE(testing::Message() << "type " << uiType << " ranged " << bRanged);
            ShaderAttributeInfoPtr spInfo = new ShaderAttributeInfo;
            spInfo->SetName("Attr");
            spInfo->SetDescription("what it does");
            kMake(*spInfo);
            ASSERT_EQ(spInfo->GetType(), uiType);
            spInfo->SetRanged(bRanged);
            spInfo->SetHidden(true);
            MemoryStream kStream;
            ASSERT_TRUE(spInfo->SaveBinary(kStream));
            // Taken before LoadBinary reads the same stream, to keep the reference bytes for the
            // later comparisons.
            const std::vector<uint8_t> kFirst = Bytes(kStream);
            ShaderAttributeInfoPtr spBack = new ShaderAttributeInfo;
            ASSERT_TRUE(spBack->LoadBinary(kStream));
            // Nothing may be left over: the load must use exactly as many bytes as the save wrote.
            EXPECT_EQ(kStream.GetRemaining(), 0u);
            EXPECT_EQ(Saved(*spBack), kFirst);
            EXPECT_TRUE(spBack->IsHidden());
            // A copy stores the same bytes.
            ShaderAttributeInfoPtr spCopy = new ShaderAttributeInfo;
            spCopy->CopyFrom(*spBack);
            EXPECT_EQ(Saved(*spCopy), kFirst);
            // Every shorter stream fails.
            for (uint32_t uiCut = 0; uiCut < kFirst.size(); ++uiCut)
            {
                // The cuts run from 0 to one byte less than the full size, so an empty stream and
                // one that lacks only its last byte must both be refused.
                MemoryStream kShort(kFirst.data(), uiCut);
                ShaderAttributeInfoPtr spPart = new ShaderAttributeInfo;
                EXPECT_FALSE(spPart->LoadBinary(kShort)) << "cut at " << uiCut;
            }
        }
        // Keeps the expected type number in step with the array.
        ++uiType;
    }
}

TEST(ShaderAttributeInfo, CopiesOwnTheirTextsAndDamagedLengthsFail)
{
    ShaderAttributeInfoPtr spInfo = new ShaderAttributeInfo;
    spInfo->SetValue_Texture(4, "rock.dds");
    ShaderAttributeInfoPtr spCopy = new ShaderAttributeInfo;
    spCopy->CopyFrom(*spInfo);
    // Changing the source after the copy shows that the copy does not share its slot or its text.
    spInfo->SetValue_Texture(1, "other.dds");
    uint32_t uiSlot = 0;
    std::string kName;
    ASSERT_TRUE(spCopy->GetValue_Texture(uiSlot, kName));
    EXPECT_EQ(uiSlot, 4u);
    EXPECT_EQ(kName, "rock.dds");

    // The first field is read as the length of the name: it claims 0xFFFFFFFF characters while
    // only four bytes follow. The load must report failure.
    const std::vector<uint8_t> kHuge = U32({0xFFFFFFFF, 'a'});
    MemoryStream kStream(kHuge.data(), uint32_t(kHuge.size()));
    ShaderAttributeInfoPtr spBad = new ShaderAttributeInfo;
    EXPECT_FALSE(spBad->LoadBinary(kStream));
}

TEST(ShaderDescriptions, RequirementsWidenAndStoreElevenFields)
{
    ShaderRequirementsInfoPtr spReq = new ShaderRequirementsInfo;
    spReq->AddVertexShaderVersion(0xFFFE0101);
    // The second version widens the range instead of replacing it: the minimum stays at 0xFFFE0101
    // and the maximum rises to 0xFFFE0200.
    spReq->AddVertexShaderVersion(0xFFFE0200);
    EXPECT_EQ(spReq->GetMinVertexShaderVersion(), 0xFFFE0101u);
    EXPECT_EQ(spReq->GetMaxVertexShaderVersion(), 0xFFFE0200u);
    spReq->SetDX9(true);
    spReq->SetDX8(true);
    // DX8 is the bit of value 1 and DX9 the bit of value 2, so both together give 3, and removing
    // 1 leaves DX9 alone.
    EXPECT_EQ(spReq->GetPlatformFlags(), 3u);
    spReq->RemovePlatformFlags(1);
    EXPECT_EQ(spReq->GetPlatformFlags(), 2u);
    EXPECT_TRUE(spReq->IsDX9());
    EXPECT_FALSE(spReq->IsXBOX());

    ShaderInfoPtr spInfo = new ShaderInfo;
    spInfo->SetName("S");
    EXPECT_FALSE(spInfo->GetSoftwareVPFallback());
    // Only the name was set, so the other fields show their starting values. The last eleven are
    // the requirements. Their pairs of 0xFFFFFFFF and 0 form an empty range, with the minimum
    // above the maximum, so the first version added can become both.
    EXPECT_EQ(Saved(*spInfo),
              Cat({Text("S"), U32({0}), U32({0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0xFFFFFFFF, 0, 0, 0, 0,
                                         0, 0})}));
    spReq->SetSoftwareVPRequired(true);
    spReq->SetBonesPerPartition(30);
    MemoryStream kStream;
    ASSERT_TRUE(spReq->SaveBinary(kStream));
    ShaderRequirementsInfoPtr spBack = new ShaderRequirementsInfo;
    ASSERT_TRUE(spBack->LoadBinary(kStream));
    EXPECT_TRUE(spBack->GetSoftwareVPRequired());
    EXPECT_EQ(spBack->GetBonesPerPartition(), 30u);
    EXPECT_EQ(spBack->GetMaxVertexShaderVersion(), 0xFFFE0200u);
}

TEST(ShaderDescriptions, ShaderAndLibraryInfosHoldTheirParts)
{
    ShaderInfoPtr spInfo = new ShaderInfo;
    // Filling slot 3 first creates slots 0 to 3. The slot count therefore answers 4, while the
    // info count covers only the filled one, and an empty slot such as 1 answers null.
    spInfo->SetImplementationInfo(3, new ShaderRequirementsInfo);
    EXPECT_EQ(spInfo->GetImplementationSlotCount(), 4u);
    EXPECT_EQ(spInfo->GetImplementationInfoCount(), 1u);
    EXPECT_EQ(spInfo->GetImplementationInfo(1), nullptr);

    ShaderAttributeInfoPtr spColor = new ShaderAttributeInfo;
    spColor->SetName("Color");
    spInfo->AddAttributeInfo(spColor);
    // A null attribute is ignored, so the count below stays at 1.
    spInfo->AddAttributeInfo(nullptr);
    EXPECT_EQ(spInfo->GetAttributeCount(), 1u);
    // Compares pointers: the description holds the very object that was added, not a copy.
    EXPECT_EQ(spInfo->FindAttributeInfo("Color"), spColor);
    EXPECT_EQ(spInfo->FindAttributeInfo("COLOR"), nullptr); // case matters here
    // The result is the number of attributes removed, and a name in another letter case removes
    // none.
    EXPECT_EQ(spInfo->RemoveAttributeInfo("COLOR"), 0u);
    EXPECT_EQ(spInfo->RemoveAttributeInfo("Color"), 1u);
    EXPECT_EQ(spInfo->GetFirstAttributeInfo(), nullptr);

    ShaderLibraryInfoPtr spLibrary = new ShaderLibraryInfo;
    // Unlike AddAttributeInfo, whose result is not looked at above, adding to the library reports
    // a null by answering false.
    EXPECT_FALSE(spLibrary->AddShaderInfo(nullptr));
    ShaderInfoPtr spA = new ShaderInfo;
    spA->SetName("A");
    ShaderInfoPtr spB = new ShaderInfo;
    spB->SetName("B");
    EXPECT_TRUE(spLibrary->AddShaderInfo(spA));
    EXPECT_TRUE(spLibrary->AddShaderInfo(spB));
    EXPECT_EQ(spLibrary->GetShaderInfoCount(), 2u);
    // Positions follow the order of adding, so "B" is at index 1.
    EXPECT_EQ(spLibrary->GetShaderInfoNameAt(1), "B");
    EXPECT_EQ(spLibrary->FindShaderInfo("A"), spA);
    EXPECT_EQ(spLibrary->FindShaderInfo("a"), nullptr);
    // Index 2 equals the count, one past the last entry, and must answer null.
    EXPECT_EQ(spLibrary->GetShaderInfoAt(2), nullptr);
}
