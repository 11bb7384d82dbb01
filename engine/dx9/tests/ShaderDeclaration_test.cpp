/*
 * Checks how shader declarations describe vertex streams and how geometry is packed to match them.
 * Entries are set per stream; from them the declaration derives offsets, strides and the device's
 * vertex declaration, which is rebuilt on demand while the object is dirty. Packing picks a
 * converter by destination type and source type and runs it over the vertices, directly or through
 * a skin partition's vertex map. The converter table is shared by all declarations, so a test that
 * changes it must restore it. The last tests pack whole streams, into device buffers and into
 * memory supplied by the caller.
 */
#include "engine/dx9/NiD3DShaderDeclaration.h"
#include "engine/dx9/tests/BufferTestSupport.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiSkinData.h"
#include "engine/main/NiSkinInstance.h"

using namespace dx9test;
using namespace platform;

namespace
{
using Decl = NiD3DShaderDeclaration;

class Declarations : public BufferTest
{
protected:
    NiPointer<NiD3DShaderDeclaration> Make(uint32_t uiEntries, uint32_t uiStreams)
    {
        return NiD3DShaderDeclaration::Create(renderer, uiEntries, uiStreams);
    }

    // Packs one entry of the given type for the data (optionally through a partition).
    std::vector<uint8_t> PackOne(uint32_t uiParameter, uint32_t uiType, NiGeometryData* pkData,
                                 const NiSkinPartition::SkinPartitionRecord* pkPartition,
                                 uint32_t uiVertices,
                                 const NiShaderDeclarationDataSource* pkSource = nullptr)
    {
        NiAbstractShaderDeclaration::ShaderRegisterEntry kEntry;
        kEntry.m_uiInput = uiParameter;
        kEntry.m_uiType = uiType;
        const uint32_t uiSize = Decl::GetTypeSize(uiType);
        // Filled with 0xCD so that zeros in the result must have been written by the packing and
        // are not just left over from the allocation.
        std::vector<uint8_t> kOut(uiVertices * uiSize, 0xCD);
        // The last argument is the distance between packed vertices. Passing the element size
        // packs them without gaps, so vertex i starts at i * uiSize.
        const uint32_t uiWritten = Decl::PackEntry(kOut.data(), pkData, nullptr, pkPartition,
                                                   pkSource, kEntry, uiVertices, uiSize);
        // Cut to the number of bytes reported as written; an empty result therefore means that no
        // converter ran.
        kOut.resize(uiWritten);
        return kOut;
    }
};

// One extra stream of raw bytes.
class ByteSource : public NiShaderDeclarationDataSource
{
public:
    ByteSource(std::vector<uint8_t> kBytes, uint32_t uiElement, uint32_t uiSourceType)
        : m_kBytes(std::move(kBytes)), m_uiElement(uiElement), m_uiType(uiSourceType)
    {
    }
    const void* GetStreamData(uint32_t uiStream) const override
    {
        // Stream 3 is the one that has data. Asking for another number is how a test gets a
        // missing stream.
        return uiStream == 3 ? m_kBytes.data() : nullptr;
    }
    // Element size and stride are the same value, so elements follow each other without padding.
    uint32_t GetStreamElementSize(uint32_t) const override { return m_uiElement; }
    uint32_t GetStreamStride(uint32_t) const override { return m_uiElement; }
    uint32_t GetStreamSourceType(uint32_t) const override { return m_uiType; }

private:
    std::vector<uint8_t> m_kBytes;
    uint32_t m_uiElement;
    uint32_t m_uiType;
};
} // namespace

TEST_F(Declarations, CreateRefusesMoreStreamsThanTheDeviceHas)
{
    Hal().caps.MaxStreams = 4;
    // The stream limit must be changed before the renderer is created, so the device is described
    // anew and a second renderer made from it.
    Redescribe();
    ASSERT_NE(Create(Windowed()), nullptr);
    // Five streams exceed the limit of four; exactly four, just below, are still accepted.
    EXPECT_EQ(NiD3DShaderDeclaration::Create(renderer, 4, 5), nullptr);
    NiPointer<NiD3DShaderDeclaration> spDecl = NiD3DShaderDeclaration::Create(renderer, 4, 4);
    ASSERT_NE(spDecl, nullptr);
    EXPECT_EQ(spDecl->GetStreamCount(), 4u);
}

TEST_F(Declarations, ElementsFollowTheUsedEntriesWithTheEndElement)
{
    // Three entry slots in each of two streams. The slots are filled in the order 0, 2, 1, and the
    // elements must still come out in slot order.
    NiPointer<NiD3DShaderDeclaration> spDecl = Make(3, 2);
    // Only stream 1; blend weights asked as FLOAT4 are declared FLOAT3.
    ASSERT_TRUE(
        spDecl->SetEntryByParameter(0, 0, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, 1));
    ASSERT_TRUE(
        spDecl->SetEntryByParameter(2, 0, Decl::SHADERPARAM_NI_BLENDWEIGHT, D3DDECLTYPE_FLOAT4, 1));
    ASSERT_TRUE(spDecl->SetEntryByParameter(1, 0, Decl::SHADERPARAM_NI_TEXCOORD0 + 3,
                                            D3DDECLTYPE_FLOAT2, 1));
    // A parameter number that the declaration does not know is refused and leaves the entry unset.
    EXPECT_FALSE(spDecl->SetEntryByParameter(0, 0, 15, D3DDECLTYPE_FLOAT2, 0));
    // SetEntry takes the stream first and the entry second, while SetEntryByParameter takes the
    // entry first and the stream last.
    EXPECT_FALSE(spDecl->SetEntry(2, 0, 0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0)) << "no stream 2";
    EXPECT_FALSE(spDecl->SetEntry(0, 3, 0, 0, D3DDECLTYPE_FLOAT3, 0, 0, 0)) << "no entry 3";

    IDirect3DVertexDeclaration9* pkD3D = nullptr;
    uint32_t uiStreams = 0;
    ASSERT_TRUE(spDecl->GetD3DDeclaration(pkD3D, uiStreams));
    // This is the number of streams the declaration was made with, although stream 0 has no
    // entries.
    EXPECT_EQ(uiStreams, 2u);
    auto* pkRecorded = dynamic_cast<RecordingVertexDeclaration*>(pkD3D);
    ASSERT_NE(pkRecorded, nullptr);
    const auto& kElements = pkRecorded->Elements();
    ASSERT_EQ(kElements.size(), 3u);
    EXPECT_EQ(kElements[0].Stream, 1);
    EXPECT_EQ(kElements[0].Usage, D3DDECLUSAGE_POSITION);
    // Offsets add up within the stream: position takes 12 bytes, so the texture coordinates start
    // at 12, and their 8 bytes put the weights at 20.
    EXPECT_EQ(kElements[1].Offset, 12);
    EXPECT_EQ(kElements[1].Usage, D3DDECLUSAGE_TEXCOORD);
    // The set number comes from the parameter: SHADERPARAM_NI_TEXCOORD0 + 3 becomes usage index 3.
    EXPECT_EQ(kElements[1].UsageIndex, 3);
    EXPECT_EQ(kElements[2].Offset, 20);
    EXPECT_EQ(kElements[2].Type, D3DDECLTYPE_FLOAT3);
    // The declaration's own count includes the end element, one more than the three the device
    // recorded.
    EXPECT_EQ(spDecl->GetElementCount(), 4u);
    EXPECT_EQ(spDecl->GetElements()[3].Stream, 0xFF);
    EXPECT_EQ(spDecl->GetElements()[3].Type, D3DDECLTYPE_UNUSED);
    EXPECT_EQ(spDecl->GetStreamStride(0), 0u);
    // 12 + 8 + 12 = 32, with the weights counted as the FLOAT3 they were declared as. An empty
    // stream and a stream that does not exist both report 0.
    EXPECT_EQ(spDecl->GetStreamStride(1), 32u);
    EXPECT_EQ(spDecl->GetStreamStride(2), 0u);

    // The same values again change nothing; a removal rebuilds.
    driver.ClearLog();
    EXPECT_TRUE(
        spDecl->SetEntryByParameter(0, 7, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, 1));
    EXPECT_FALSE(spDecl->IsDirty());
    // A clean declaration hands back the same device object instead of creating another.
    EXPECT_EQ(spDecl->UpdateDeclaration(), pkD3D);
    EXPECT_EQ(driver.CallCount("CreateVertexDeclaration"), 0u);
    EXPECT_TRUE(spDecl->RemoveEntry(1, 1));
    EXPECT_TRUE(spDecl->IsDirty());
    // Asking for the stride is enough to trigger the rebuild: without the 8 bytes of texture
    // coordinates 32 becomes 24, and the one creation counted below comes from this call.
    EXPECT_EQ(spDecl->GetStreamStride(1), 24u);
    EXPECT_EQ(driver.CallCount("CreateVertexDeclaration"), 1u);

    // No entries: no declaration.
    EXPECT_TRUE(spDecl->ClearStream(1));
    EXPECT_FALSE(spDecl->ClearStream(2));
    EXPECT_FALSE(spDecl->GetD3DDeclaration(pkD3D, uiStreams));
}

TEST_F(Declarations, AFailedDeclarationStaysDirty)
{
    NiPointer<NiD3DShaderDeclaration> spDecl = Make(1, 1);
    spDecl->SetEntryByParameter(0, 0, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, 0);
    // The failure applies to one call, so the second update can succeed without the entries being
    // touched.
    driver.FailCall("CreateVertexDeclaration", D3DERR_INVALIDCALL, 1);
    EXPECT_EQ(spDecl->UpdateDeclaration(), nullptr);
    // Staying dirty is what makes the next update try again; a clean state here would leave the
    // declaration without a device object.
    EXPECT_TRUE(spDecl->IsDirty());
    EXPECT_NE(spDecl->UpdateDeclaration(), nullptr);
    EXPECT_FALSE(spDecl->IsDirty());
}

TEST_F(Declarations, DefaultEntryLayouts)
{
    struct Case
    {
        uint32_t uiUsage, uiIndex, uiParameter, uiType;
    };
    const Case akCases[] = {
        {D3DDECLUSAGE_POSITION, 0, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3},
        {D3DDECLUSAGE_BLENDINDICES, 0, Decl::SHADERPARAM_NI_BLENDINDICES, D3DDECLTYPE_D3DCOLOR},
        {D3DDECLUSAGE_TEXCOORD, 7, Decl::SHADERPARAM_NI_TEXCOORD7, D3DDECLTYPE_FLOAT2},
        {D3DDECLUSAGE_COLOR, 1, Decl::SHADERPARAM_NI_COLOR, D3DDECLTYPE_D3DCOLOR},
        {D3DDECLUSAGE_BINORMAL, 0, Decl::SHADERPARAM_NI_BINORMAL, D3DDECLTYPE_FLOAT3},
    };
    for (const Case& k : akCases)
    {
        // The usage outputs start at 99 because 0 is a valid answer and would hide an output that
        // was never written.
        uint32_t uiParameter = 0, uiType = 0, uiUsage = 99, uiIndex = 99;
        ASSERT_TRUE(Decl::GetDefaultEntryLayout(k.uiUsage, k.uiIndex, uiParameter, uiType, uiUsage,
                                                uiIndex));
        EXPECT_EQ(uiParameter, k.uiParameter);
        EXPECT_EQ(uiType, k.uiType);
        EXPECT_EQ(uiUsage, k.uiUsage);
        // The index asked for is not returned as a usage index. For texture coordinates it is
        // folded into the parameter instead: index 7 gives SHADERPARAM_NI_TEXCOORD7 with usage
        // index 0.
        EXPECT_EQ(uiIndex, 0u);
    }
    uint32_t a, b, c, d;
    // Texture coordinate sets end at index 7, and fog has no default layout; both are refused.
    EXPECT_FALSE(Decl::GetDefaultEntryLayout(D3DDECLUSAGE_TEXCOORD, 8, a, b, c, d));
    EXPECT_FALSE(Decl::GetDefaultEntryLayout(D3DDECLUSAGE_FOG, 0, a, b, c, d));
}

TEST_F(Declarations, ConvertersWidenCutAndPack)
{
    // Two vertices with colours and one texture set but no normals. The checks look mostly at
    // vertex 1, whose position is (1, 10, 100) and whose texture coordinates are (1, -1).
    NiPointer<NiTriShapeData> spData = MakeShapeData(2, false, true, 1);
    // Texture coordinates into FLOAT4: (u, v, 0, 0).
    std::vector<uint8_t> kOut =
        PackOne(Decl::SHADERPARAM_NI_TEXCOORD0, D3DDECLTYPE_FLOAT4, spData, nullptr, 2);
    ASSERT_EQ(kOut.size(), 32u);
    // A FLOAT4 element takes 16 bytes, so offset 16 is the u of vertex 1.
    EXPECT_EQ(ReadAt<float>(kOut, 16), 1.0f);
    EXPECT_EQ(ReadAt<float>(kOut, 20), -1.0f);
    EXPECT_EQ(ReadAt<float>(kOut, 24), 0.0f);
    EXPECT_EQ(ReadAt<float>(kOut, 28), 0.0f);
    // Positions into FLOAT1: cut.
    kOut = PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT1, spData, nullptr, 2);
    EXPECT_EQ(kOut.size(), 8u);
    EXPECT_EQ(ReadAt<float>(kOut, 4), 1.0f);
    // Colours (1, 0.5, 0, 1) into D3DCOLOR.
    kOut = PackOne(Decl::SHADERPARAM_NI_COLOR, D3DDECLTYPE_D3DCOLOR, spData, nullptr, 2);
    // Colours are rounded here: 0.5 gives 0x80, and the result in ARGB order is FF FF 80 00.
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0xFFFF8000u);
    // Colours into SHORT2 and UBYTE4: truncated components.
    kOut = PackOne(Decl::SHADERPARAM_NI_COLOR, D3DDECLTYPE_UBYTE4, spData, nullptr, 2);
    // No scaling to 255 for UBYTE4: (1, 0.5, 0, 1) is cut to the bytes 1, 0, 0, 1, read as one
    // little-endian value.
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0x01000001u);
    kOut = PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_SHORT4, spData, nullptr, 2);
    // A SHORT4 element takes 8 bytes, so vertex 1 starts at byte 8. The position has three
    // components, and the missing fourth is filled with 0.
    EXPECT_EQ(ReadAt<int16_t>(kOut, 8 + 2), 10);
    EXPECT_EQ(ReadAt<int16_t>(kOut, 8 + 4), 100);
    EXPECT_EQ(ReadAt<int16_t>(kOut, 8 + 6), 0);
    // No normals: zeros of the element size. Types without converters write nothing.
    kOut = PackOne(Decl::SHADERPARAM_NI_NORMAL, D3DDECLTYPE_FLOAT3, spData, nullptr, 2);
    // The zeros are really written: 2 vertices of 12 bytes, none of them still holding the 0xCD
    // fill.
    EXPECT_EQ(kOut, std::vector<uint8_t>(24, 0));
    EXPECT_TRUE(
        PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT16_2, spData, nullptr, 2).empty());
    EXPECT_TRUE(
        PackOne(Decl::SHADERPARAM_NI_POSITION, Decl::SPTYPE_NONE, spData, nullptr, 2).empty());
    // No tangents in a plain normal array: zeros rather than what follows the normals.
    NiPointer<NiTriShapeData> spNormals = MakeShapeData(2, true, false, 0);
    kOut = PackOne(Decl::SHADERPARAM_NI_TANGENT, D3DDECLTYPE_FLOAT3, spNormals, nullptr, 2);
    EXPECT_EQ(kOut, std::vector<uint8_t>(24, 0));
}

TEST_F(Declarations, ColorConvertersNeverReadPastTheSourceElement)
{
    struct Case
    {
        uint32_t uiSourceType;
        std::vector<float> kValues;
        uint32_t uiExpected;
    };
    // The number added to the source type is the component count less one. Missing green and blue
    // become 0 and missing alpha becomes 1, while an alpha that is present is kept, even when it
    // is 0 as in the fourth case.
    const Case akCases[] = {
        {Decl::SOURCE_COLOR1, {1.0f}, 0xFFFF0000u},                       // r, alpha 1
        {Decl::SOURCE_COLOR1 + 1, {0.0f, 1.0f}, 0xFF00FF00u},             // r g
        {Decl::SOURCE_COLOR1 + 2, {0.0f, 0.0f, 1.0f}, 0xFF0000FFu},       // r g b
        {Decl::SOURCE_COLOR1 + 3, {1.0f, 0.5f, 0.0f, 0.0f}, 0x00FF8000u}, // r g b a
        {Decl::SOURCE_FLOAT1 + 2, {1.0f, 1.0f, 1.0f}, 0xFFFFFFFFu},       // three floats
    };
    NiPointer<NiTriShapeData> spData = MakeShapeData(1, false, false, 0);
    for (const Case& k : akCases)
    {
        // The element sits at the very end of its allocation: ASan catches any overread.
        std::vector<uint8_t> kBytes(k.kValues.size() * 4);
        std::memcpy(kBytes.data(), k.kValues.data(), kBytes.size());
        ByteSource kSource(kBytes, static_cast<uint32_t>(kBytes.size()), k.uiSourceType);
        // The mask marks the parameter as extra data and the low bits name the stream, here 3, the
        // one ByteSource answers.
        std::vector<uint8_t> kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 3,
                                            D3DDECLTYPE_D3DCOLOR, spData, nullptr, 1, &kSource);
        ASSERT_EQ(kOut.size(), 4u) << k.uiSourceType;
        EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), k.uiExpected) << k.uiSourceType;
    }
    // A missing extra stream gives white.
    ByteSource kNone({}, 4, Decl::SOURCE_COLOR1 + 3);
    std::vector<uint8_t> kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 5, D3DDECLTYPE_D3DCOLOR,
                                        spData, nullptr, 1, &kNone);
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0xFFFFFFFFu);
}

TEST_F(Declarations, IntegerFamiliesConvertByTheirFormula)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(1, false, false, 0);
    const std::vector<uint8_t> kBytes = {255, 0, 127, 51};
    ByteSource kScale(kBytes, 4, Decl::SOURCE_BYTE_SCALE1 + 3);
    std::vector<uint8_t> kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 3, D3DDECLTYPE_FLOAT4,
                                        spData, nullptr, 1, &kScale);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 0), 1.0f);
    // Scaled bytes are divided by 255: 255 gives 1 and 51 gives 51 / 255 = 0.2.
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 12), 0.2f);
    ByteSource kBias(kBytes, 4, Decl::SOURCE_BYTE_BIAS1 + 3);
    kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 3, D3DDECLTYPE_FLOAT2, spData, nullptr, 1,
                   &kBias);
    // Biased bytes are divided by 127 and lowered by 1, so 0 gives -1 and 255 gives about 1.008,
    // slightly above 1. Code that relies on a strict range of -1 to 1 must allow for this.
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 0), 255.0f / 127.0f - 1.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 4), -1.0f);
    // Bytes into D3DCOLOR are copied in order; three bytes leave the fourth 0.
    ByteSource kThree(kBytes, 3, Decl::SOURCE_BYTE_SCALE1 + 2);
    kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 3, D3DDECLTYPE_D3DCOLOR, spData, nullptr, 1,
                   &kThree);
    // The bytes FF 00 7F keep their memory order and are not rearranged to ARGB as float colours
    // are. The missing fourth byte is 0 and not the opaque 0xFF of the float sources.
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0x007F00FFu);
    // Four 16-bit channels into D3DCOLOR: their high bytes.
    const std::vector<uint8_t> kShorts = {0x00, 0x11, 0x00, 0x22, 0x00, 0x33, 0x00, 0x44};
    ByteSource kShortSource(kShorts, 8, Decl::SOURCE_SHORT_SCALE1 + 3);
    kOut = PackOne(Decl::SHADERPARAM_EXTRA_DATA_MASK | 3, D3DDECLTYPE_D3DCOLOR, spData, nullptr, 1,
                   &kShortSource);
    // Each channel is little-endian, so its second byte is the high one. Unlike plain bytes, the
    // channels are treated as r, g, b, a: alpha 0x44 moves to the top, followed by 11 22 33.
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0x44112233u);
}

TEST_F(Declarations, ConverterTableTakesReplacementsAndRestoresDefaults)
{
    // The unary plus turns the lambda, which captures nothing, into a plain function pointer, so
    // it can be stored in the table and compared with what comes back.
    static auto pfnSeven = +[](const Decl::PackingContext& k) -> uint32_t
    {
        // A converter has to step by the destination stride and write the element size, since
        // other entries may share the vertex, and return the number of bytes it wrote.
        for (uint32_t i = 0; i < k.m_uiVertexCount; ++i)
            std::memset(k.m_pucDest + i * k.m_uiDestStride, 7, k.m_uiDestElementSize);
        return k.m_uiVertexCount * k.m_uiDestElementSize;
    };
    NiPointer<NiTriShapeData> spData = MakeShapeData(1, false, false, 0);
    // Source type 3 in the FLOAT3 row is the slot that positions go through, as the sevens below
    // show. The previous converter is returned and kept for comparison.
    Decl::Converter pfnOld = Decl::SetConverter(D3DDECLTYPE_FLOAT3, 3, pfnSeven);
    EXPECT_NE(pfnOld, nullptr);
    EXPECT_EQ(PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, spData, nullptr, 1),
              std::vector<uint8_t>(12, 7));
    // Passing null puts the default back, and the return value is the converter that was replaced.
    EXPECT_EQ(Decl::SetConverter(D3DDECLTYPE_FLOAT3, 3, nullptr), pfnSeven);
    EXPECT_EQ(Decl::GetConverter(D3DDECLTYPE_FLOAT3, 3), pfnOld);
    Decl::SetConverter(D3DDECLTYPE_FLOAT3, 3, pfnSeven);
    Decl::ResetConverters();
    EXPECT_EQ(Decl::GetConverter(D3DDECLTYPE_FLOAT3, 3), pfnOld);
    // Beyond the 33 source types the row grows.
    EXPECT_NE(Decl::SetConverter(D3DDECLTYPE_FLOAT3, 40, pfnSeven), pfnSeven);
    EXPECT_EQ(Decl::GetConverter(D3DDECLTYPE_FLOAT3, 40), pfnSeven);
    // The table outlives this test, so the replacement must be taken out again or later packing
    // tests would meet it.
    Decl::ResetConverters();
}

TEST_F(Declarations, PartitionsPackThroughTheirVertexMap)
{
    NiPointer<NiTriShapeData> spData = MakeShapeData(8, false, true, 0);
    // Vertex 7 gets a colour of its own, so a value fetched through the map can be told from one
    // fetched in plain order.
    spData->GetColors()[7] = NiColorA(0.0f, 1.0f, 0.0f, 1.0f);
    // Packed vertex 0 comes from geometry vertex 7 and packed vertex 1 from vertex 2. The weights
    // and indices that follow hold four values for each packed vertex.
    auto* pkPartition = MakePartition(
        {7, 2}, 4, {0.1f, 0.2f, 0.3f, 0.4f, 0.5f, 0.25f, 0.125f, 0.125f}, {1, 2, 3, 4, 5, 6, 7, 8});
    std::vector<uint8_t> kOut =
        PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, spData, pkPartition, 2);
    EXPECT_EQ(ReadAt<float>(kOut, 0), 7.0f);
    EXPECT_EQ(ReadAt<float>(kOut, 12), 2.0f);
    kOut = PackOne(Decl::SHADERPARAM_NI_COLOR, D3DDECLTYPE_D3DCOLOR, spData, pkPartition, 2);
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 0), 0xFF00FF00u);
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 4), 0xFFFF8000u);
    // Weights and indices in partition order; of four weights three are packed.
    kOut = PackOne(Decl::SHADERPARAM_NI_BLENDWEIGHT, D3DDECLTYPE_FLOAT3, spData, pkPartition, 2);
    ASSERT_EQ(kOut.size(), 24u);
    EXPECT_EQ(ReadAt<float>(kOut, 8), 0.3f);
    // The source still advances by four weights per vertex although three are packed: the second
    // vertex starts with the fifth value, 0.5, and the 0.4 is dropped.
    EXPECT_EQ(ReadAt<float>(kOut, 12), 0.5f);
    kOut = PackOne(Decl::SHADERPARAM_NI_BLENDINDICES, D3DDECLTYPE_D3DCOLOR, spData, pkPartition, 2);
    // Indices 5, 6, 7, 8 are copied as bytes, and the first lands in the lowest byte of the
    // little-endian value.
    EXPECT_EQ(ReadAt<uint32_t>(kOut, 4), 0x08070605u);
    // Without a partition neither weights nor indices pack.
    EXPECT_TRUE(
        PackOne(Decl::SHADERPARAM_NI_BLENDWEIGHT, D3DDECLTYPE_FLOAT3, spData, nullptr, 2).empty());
    // A map entry past the geometry's vertices packs zeros instead of reading beyond them.
    auto* pkBad = MakePartition({9}, 1, {1.0f});
    kOut = PackOne(Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, spData, pkBad, 1);
    EXPECT_EQ(kOut, std::vector<uint8_t>(12, 0));
    // The partitions are plain heap objects owned by the test.
    delete pkBad;
    delete pkPartition;
}

TEST_F(Declarations, PackUntransformedFillsTheStreamsOfTheBufferData)
{
    // Entry slots are numbered per stream, which is why slot 0 is used in stream 0 for positions
    // and again in stream 1 for texture coordinates.
    NiPointer<NiD3DShaderDeclaration> spDecl = Make(2, 2);
    spDecl->SetEntryByParameter(0, 0, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, 0);
    spDecl->SetEntryByParameter(1, 0, Decl::SHADERPARAM_NI_COLOR, D3DDECLTYPE_D3DCOLOR, 0);
    spDecl->SetEntryByParameter(0, 0, Decl::SHADERPARAM_NI_TEXCOORD0, D3DDECLTYPE_FLOAT2, 1);
    NiPointer<NiTriShapeData> spData = MakeShapeData(3, false, true, 1);
    spData->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    groups->CreateRendererData(renderer->GetDefaultGroup(), spData, nullptr, 0);
    auto* pkBuffData = static_cast<NiGeometryBufferData*>(spData->GetRendererData());
    // The buffer data was created without a geometry group's layout, so the stream count and the
    // vertex capacity are set by hand before anything is packed.
    pkBuffData->SetStreamCount(2);
    pkBuffData->SetMaxVertCount(3);

    // Flags 0 on a new stream still pack everything.
    NiDX9VertexRange* pkRange0 =
        spDecl->PackUntransformedVB(spData, nullptr, nullptr, nullptr, 0, nullptr, 0, nullptr);
    NiDX9VertexRange* pkRange1 =
        spDecl->PackUntransformedVB(spData, nullptr, nullptr, nullptr, 0, nullptr, 1, nullptr);
    ASSERT_NE(pkRange0, nullptr);
    ASSERT_NE(pkRange1, nullptr);
    // The layout is given by the vertex declaration, so the fixed-function format code stays 0.
    EXPECT_EQ(pkBuffData->GetFVF(), 0u);
    EXPECT_NE(pkBuffData->GetVertexDeclaration(), nullptr);
    // Stream 0 interleaves 12 bytes of position with 4 of colour; stream 1 holds 8 bytes of
    // texture coordinates.
    EXPECT_EQ(pkBuffData->GetVertexStride(0), 16u);
    EXPECT_EQ(pkBuffData->GetVertexStride(1), 8u);
    // A reference to the recorded bytes and not a copy, so the second packing into the same buffer
    // can be seen through it.
    const std::vector<uint8_t>& kBytes0 = Recorded(pkRange0->GetVB())->Bytes();
    EXPECT_EQ(ReadAt<float>(kBytes0, 16 + 4), 10.0f);
    EXPECT_EQ(ReadAt<uint32_t>(kBytes0, 16 + 12), 0xFFFF8000u);
    EXPECT_EQ(ReadAt<float>(Recorded(pkRange1->GetVB())->Bytes(), 8 * 2), 2.0f);

    // A static stream that fits is reused; only the asked entries are written.
    driver.ClearLog();
    // Position and colour are both changed, but the flags below ask for positions alone, so the
    // new colour must not show up in the buffer.
    spData->GetVertices()[0] = NiPoint3(5.0f, 5.0f, 5.0f);
    spData->GetColors()[0] = NiColorA(0.0f, 0.0f, 0.0f, 0.0f);
    EXPECT_EQ(spDecl->PackUntransformedVB(spData, nullptr, nullptr, nullptr, Decl::PACK_POSITIONS,
                                          pkRange0, 0, nullptr),
              pkRange0);
    EXPECT_EQ(driver.CallCount("CreateVertexBuffer"), 0u);
    EXPECT_EQ(ReadAt<float>(kBytes0, 0), 5.0f);
    // The colour beside the rewritten position keeps its first value, which shows that the packing
    // did not run over the whole vertex.
    EXPECT_EQ(ReadAt<uint32_t>(kBytes0, 12), 0xFFFF8000u);
    groups->RemoveRendererData(spData, nullptr);
}

TEST_F(Declarations, SoftwareSkinningDeformsIntoTheCollectedDestinations)
{
    // One bone that moves everything by (1, 2, 3).
    NiPointer<NiTriShapeData> spData = MakeShapeData(2, false, false, 0);
    // Both vertices hang on the single bone with weight 1, so the skinned result is simply the
    // bone's movement applied in full.
    auto* pkBones = new NiSkinData::SkinBoneData[1];
    pkBones[0].m_usVerts = 2;
    pkBones[0].m_pkWeights = new NiSkinData::SkinWeight[2]{{0, 1.0f}, {1, 1.0f}};
    NiPointer<NiSkinData> spSkinData =
        new NiSkinData(1, pkBones, SpatialTransform(), spData->GetVertices());
    NiNodePtr spRoot = new NiNode;
    NiNodePtr spBone = new NiNode;
    spBone->SetTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    spRoot->AttachChild(spBone);
    // Brings the world transforms of the nodes up to date after the translation was set; the
    // skinning would otherwise work from stale ones.
    spRoot->Update(0.0f);
    NiPointer<NiSkinInstance> spSkin = new NiSkinInstance;
    spSkin->SetSkinData(spSkinData);
    spSkin->SetRootParent(spRoot);
    spSkin->SetBone(0, spBone);

    NiPointer<NiD3DShaderDeclaration> spDecl = Make(1, 1);
    spDecl->SetEntryByParameter(0, 0, Decl::SHADERPARAM_NI_POSITION, D3DDECLTYPE_FLOAT3, 0);
    std::vector<uint8_t> kOut(24, 0xCD);
    // The last argument is the destination. With memory given there the stream is packed into it,
    // 2 vertices of 12 bytes, and this test needs no buffer data on the geometry.
    spDecl->PackUntransformedVB(spData, spSkin, nullptr, nullptr, 0xF, nullptr, 0, kOut.data());
    // Vertex 1 lies at (1, 10, 100), and moved by (1, 2, 3) it becomes (2, 12, 103).
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 12 + 0), 2.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 12 + 4), 12.0f);
    EXPECT_FLOAT_EQ(ReadAt<float>(kOut, 12 + 8), 103.0f);
}
