/*
 * Describes the vertex layout of a shader as streams of entries and fills vertex buffers to match
 * it. Setting or removing an entry drops the cached Direct3D declaration; the next request
 * rebuilds it and computes the entry offsets and stream strides that packing relies on. Packing
 * walks the entries of one stream, finds the source array of the geometry, skin partition or extra
 * data, and hands it to a converter picked from a table shared by all declarations, by destination
 * and source type. Skinned geometry without a partition has its positions and normals written by
 * the skin instance instead.
 */
#include "engine/dx9/NiD3DShaderDeclaration.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiColor.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/NiSkinInstance.h"
#include "platform/d3d9/D3D9.h"

#include <cmath>
#include <cstring>
#include <vector>

NiImplementRTTI(NiD3DShaderDeclaration, NiObject);

namespace
{
using Converter = NiD3DShaderDeclaration::Converter;
using Context = NiD3DShaderDeclaration::PackingContext;

// Bytes per element, indexed by the Direct3D declaration type code. The closing 0 belongs to the
// unused type, and PackEntry refuses an entry whose size is 0.
constexpr uint32_t kTypeSizes[NiAbstractShaderDeclaration::SPTYPE_COUNT] = {
    4, 8, 12, 16, 4, 4, 4, 8, 4, 4, 8, 4, 8, 4, 4, 4, 8, 0};

// Source families: (first code, component size).
enum class Family
{
    None,
    Float,
    IntBias,
    IntScale,
    ShortBias,
    ShortScale,
    ByteBias,
    ByteScale,
    Color,
};

// Source codes run in groups of four, one group per family, with 0 meaning no source. Code 3 gives
// (3 - 1) / 4 = 0, Float; code 6 gives 1, IntBias; code 29 gives 7, Color. The order of the array
// must therefore follow the order of the codes.
Family FamilyOf(uint32_t uiSource)
{
    if (uiSource == 0 || uiSource >= NiAbstractShaderDeclaration::SOURCE_COUNT)
        return Family::None;
    static constexpr Family akFamilies[] = {Family::Float,     Family::IntBias,    Family::IntScale,
                                            Family::ShortBias, Family::ShortScale, Family::ByteBias,
                                            Family::ByteScale, Family::Color};
    return akFamilies[(uiSource - 1) / 4];
}

// The place within the group of four is the component count: code 3 gives 2 % 4 + 1 = 3, and code
// 25 gives 24 % 4 + 1 = 1.
uint32_t ComponentsOf(uint32_t uiSource)
{
    return uiSource == 0 ? 0 : (uiSource - 1) % 4 + 1;
}

// The source element of vertex i, or null when it is missing.
const uint8_t* SourceElement(const Context& k, uint32_t i)
{
    // A missing array is not an error: the converters get null for each vertex and write their
    // default value instead.
    if (!k.m_pucSource)
        return nullptr;
    // With a vertex map, i counts the vertices of the partition and the map gives the vertex of
    // the whole mesh; without one the two are the same.
    const uint32_t uiIndex = k.m_pusVertexMap ? k.m_pusVertexMap[i] : i;
    // A source count of 0 means the count is unknown and turns this range check off.
    if (k.m_uiSourceCount && uiIndex >= k.m_uiSourceCount)
        return nullptr;
    // The product is widened to size_t first, so it does not wrap at 32 bits on a 64-bit build.
    return k.m_pucSource + static_cast<size_t>(uiIndex) * k.m_uiSourceStride;
}

// Raw integer value of component c (floats truncated).
int64_t RawComponent(const uint8_t* puc, Family eFamily, uint32_t c)
{
    switch (eFamily)
    {
    case Family::Float:
    case Family::Color:
    {
        float f;
        // Copied byte by byte because a source element need not be aligned for its type.
        std::memcpy(&f, puc + 4 * c, 4);
        // Written as a negated comparison so that NaN also lands here. Casting NaN or a value
        // outside the integer range would be undefined behaviour.
        if (!(std::fabs(f) < 2147483648.0f))
            return 0;
        return static_cast<int64_t>(f);
    }
    case Family::IntBias:
    case Family::IntScale:
    {
        int32_t i;
        std::memcpy(&i, puc + 4 * c, 4);
        return i;
    }
    case Family::ShortBias:
    case Family::ShortScale:
    {
        int16_t s;
        std::memcpy(&s, puc + 2 * c, 2);
        return s;
    }
    case Family::ByteBias:
    case Family::ByteScale:
        // Bytes are read unsigned, so the result is 0 to 255 for both byte families.
        return puc[c];
    default:
        return 0;
    }
}

// Floats and colours pass through unchanged. The Scale families divide the raw integer and the
// Bias families also subtract 1: a ByteScale 255 becomes 1.0, and a ByteBias 127 becomes 127 / 127
// - 1 = 0.
float FloatComponent(const uint8_t* puc, Family eFamily, uint32_t c)
{
    switch (eFamily)
    {
    case Family::Float:
    case Family::Color:
    {
        float f;
        std::memcpy(&f, puc + 4 * c, 4);
        return f;
    }
    case Family::IntBias:
        return static_cast<float>(RawComponent(puc, eFamily, c)) * (1.0f / 2147483648.0f) - 1.0f;
    case Family::IntScale:
        return static_cast<float>(RawComponent(puc, eFamily, c)) * (1.0f / 4294967296.0f);
    case Family::ShortBias:
        return static_cast<float>(RawComponent(puc, eFamily, c)) / 32767.0f - 1.0f;
    case Family::ShortScale:
        return static_cast<float>(RawComponent(puc, eFamily, c)) / 65535.0f;
    case Family::ByteBias:
        return static_cast<float>(RawComponent(puc, eFamily, c)) / 127.0f - 1.0f;
    case Family::ByteScale:
        return static_cast<float>(RawComponent(puc, eFamily, c)) / 255.0f;
    default:
        return 0.0f;
    }
}

// Stands in for a pair of types with no conversion. It writes nothing and reports 0 bytes, so
// callers can call the table entry without testing for the pair.
uint32_t NoConverter(const Context&)
{
    return 0;
}

uint32_t ConvertToFloat(const Context& k)
{
    // Relies on the four float types being numbered 0 to 3 in Direct3D, so type 2 (FLOAT3) gives 3
    // components.
    const uint32_t uiDestComponents = k.m_uiDestType + 1; // FLOAT1..FLOAT4
    const Family eFamily = FamilyOf(k.m_uiSourceType);
    const uint32_t uiSourceComponents = ComponentsOf(k.m_uiSourceType);
    for (uint32_t i = 0; i < k.m_uiVertexCount; ++i)
    {
        // Cleared for each vertex, so components the source lacks become 0. Three source floats
        // written to FLOAT4 give x, y, z, 0, and extra source components are dropped.
        float afOut[4] = {0.0f, 0.0f, 0.0f, 0.0f};
        if (const uint8_t* puc = SourceElement(k, i))
        {
            for (uint32_t c = 0; c < uiDestComponents && c < uiSourceComponents; ++c)
                afOut[c] = FloatComponent(puc, eFamily, c);
        }
        // Only the element itself is written; the rest of the stride belongs to the other entries
        // of the interleaved vertex and must stay untouched.
        std::memcpy(k.m_pucDest + static_cast<size_t>(i) * k.m_uiDestStride, afOut,
                    uiDestComponents * 4);
    }
    // The total counts converted element bytes, not the span in the buffer: 100 vertices of FLOAT3
    // report 1200 whatever the stride.
    return k.m_uiVertexCount * k.m_uiDestElementSize;
}

// Turns a 0 to 1 channel into a byte, rounding to nearest and clamping: 0.5 scales to 127.5 and
// becomes 128 in the default rounding mode, 1.7 becomes 255.
inline uint32_t UnitToByte(float f)
{
    const float fScaled = std::nearbyint(f * 255.0f);
    // The negated test sends NaN to 0 along with zero and negative values, so the cast below sees
    // only values above 0 and below 255.
    if (!(fScaled > 0.0f))
        return 0;
    return fScaled >= 255.0f ? 255u : static_cast<uint32_t>(fScaled);
}

// Builds a packed colour per vertex by the source family. Only float and colour sources are
// scaled; 32-bit integers and bytes are taken as they are, and shorts give their high bytes.
uint32_t ConvertToD3DColor(const Context& k)
{
    const Family eFamily = FamilyOf(k.m_uiSourceType);
    const uint32_t uiComponents = ComponentsOf(k.m_uiSourceType);
    for (uint32_t i = 0; i < k.m_uiVertexCount; ++i)
    {
        // Opaque white is the value for a vertex without a source element, so geometry with no
        // colour array is not darkened where a shader multiplies by the colour.
        uint32_t uiColor = 0xFFFFFFFFu;
        if (const uint8_t* puc = SourceElement(k, i))
        {
            switch (eFamily)
            {
            case Family::Float:
            case Family::Color:
            {
                // Missing colour channels are 0, a missing alpha is 1.
                float afRGBA[4] = {0.0f, 0.0f, 0.0f, 1.0f};
                for (uint32_t c = 0; c < uiComponents; ++c)
                    afRGBA[c] = FloatComponent(puc, eFamily, c);
                // Source order is red, green, blue, alpha, while D3DCOLOR holds alpha in the top
                // byte, then red, green, blue. Red (1, 0, 0) without alpha becomes 0xFFFF0000.
                uiColor = (UnitToByte(afRGBA[3]) << 24) | (UnitToByte(afRGBA[0]) << 16) |
                          (UnitToByte(afRGBA[1]) << 8) | UnitToByte(afRGBA[2]);
                break;
            }
            case Family::IntBias:
            case Family::IntScale:
                // One 32-bit integer is taken as a colour that is already packed.
                std::memcpy(&uiColor, puc, 4);
                break;
            case Family::ShortBias:
            case Family::ShortScale:
            {
                uint32_t auiHigh[4];
                for (uint32_t c = 0; c < 4; ++c)
                {
                    uint16_t us;
                    std::memcpy(&us, puc + 2 * c, 2);
                    // Keeps the high byte of each 16-bit channel, so 0x1234 gives 0x12. Four
                    // channels are read whatever the source code says, which is why
                    // DefaultConverter admits only four-component shorts here.
                    auiHigh[c] = us >> 8;
                }
                uiColor = (auiHigh[3] << 24) | (auiHigh[0] << 16) | (auiHigh[1] << 8) | auiHigh[2];
                break;
            }
            case Family::ByteBias:
            case Family::ByteScale:
            {
                uint8_t aucBytes[4] = {0, 0, 0, 0};
                // Bytes keep their memory order, with no channel swap, and missing ones are 0.
                // Blend indices depend on this: a palette of 5, 7, 9 for three bones is stored as
                // 5, 7, 9, 0.
                std::memcpy(aucBytes, puc, uiComponents);
                std::memcpy(&uiColor, aucBytes, 4);
                break;
            }
            default:
                break;
            }
        }
        std::memcpy(k.m_pucDest + static_cast<size_t>(i) * k.m_uiDestStride, &uiColor, 4);
    }
    return k.m_uiVertexCount * k.m_uiDestElementSize;
}

// Stores the low byte of the raw integer value without scaling or clamping: a float 3.7 becomes 3
// and 300 becomes 44. Missing components and missing elements are 0.
uint32_t ConvertToUByte4(const Context& k)
{
    const Family eFamily = FamilyOf(k.m_uiSourceType);
    const uint32_t uiComponents = ComponentsOf(k.m_uiSourceType);
    for (uint32_t i = 0; i < k.m_uiVertexCount; ++i)
    {
        uint8_t aucOut[4] = {0, 0, 0, 0};
        if (const uint8_t* puc = SourceElement(k, i))
        {
            for (uint32_t c = 0; c < uiComponents && c < 4; ++c)
                aucOut[c] = static_cast<uint8_t>(RawComponent(puc, eFamily, c) & 0xFF);
        }
        std::memcpy(k.m_pucDest + static_cast<size_t>(i) * k.m_uiDestStride, aucOut, 4);
    }
    return k.m_uiVertexCount * k.m_uiDestElementSize;
}

// Stores the low 16 bits of the raw value, again without scaling or clamping: 70000 becomes 4464
// and -1 stays -1. SHORT2 takes the first two components and SHORT4 up to four, the rest being 0.
uint32_t ConvertToShort(const Context& k)
{
    const uint32_t uiDestComponents = k.m_uiDestType == platform::D3DDECLTYPE_SHORT2 ? 2 : 4;
    const Family eFamily = FamilyOf(k.m_uiSourceType);
    const uint32_t uiComponents = ComponentsOf(k.m_uiSourceType);
    for (uint32_t i = 0; i < k.m_uiVertexCount; ++i)
    {
        int16_t asOut[4] = {0, 0, 0, 0};
        if (const uint8_t* puc = SourceElement(k, i))
        {
            for (uint32_t c = 0; c < uiComponents && c < uiDestComponents; ++c)
                asOut[c] = static_cast<int16_t>(
                    static_cast<uint16_t>(RawComponent(puc, eFamily, c) & 0xFFFF));
        }
        std::memcpy(k.m_pucDest + static_cast<size_t>(i) * k.m_uiDestStride, asOut,
                    uiDestComponents * 2);
    }
    return k.m_uiVertexCount * k.m_uiDestElementSize;
}

// The rule that fills the table. A pair without a conversion gets NoConverter rather than null, so
// the result can be called in either case.
Converter DefaultConverter(uint32_t uiDest, uint32_t uiSource)
{
    const Family eFamily = FamilyOf(uiSource);
    if (eFamily == Family::None)
        return &NoConverter;
    switch (uiDest)
    {
    case platform::D3DDECLTYPE_FLOAT1:
    case platform::D3DDECLTYPE_FLOAT2:
    case platform::D3DDECLTYPE_FLOAT3:
    case platform::D3DDECLTYPE_FLOAT4:
        return &ConvertToFloat;
    case platform::D3DDECLTYPE_D3DCOLOR:
        switch (eFamily)
        {
        case Family::Float:
            // A float source needs three or four components to count as a colour; one or two
            // floats are refused. The Color family below has no such limit, since the converter
            // fills in missing channels.
            return (uiSource == 3 || uiSource == 4) ? &ConvertToD3DColor : &NoConverter;
        case Family::Color:
            return &ConvertToD3DColor;
        case Family::IntBias:
        case Family::IntScale:
            return ComponentsOf(uiSource) == 1 ? &ConvertToD3DColor : &NoConverter;
        case Family::ShortBias:
        case Family::ShortScale:
            return ComponentsOf(uiSource) == 4 ? &ConvertToD3DColor : &NoConverter;
        case Family::ByteBias:
        case Family::ByteScale:
            return &ConvertToD3DColor;
        default:
            return &NoConverter;
        }
    case platform::D3DDECLTYPE_UBYTE4:
        return &ConvertToUByte4;
    case platform::D3DDECLTYPE_SHORT2:
    case platform::D3DDECLTYPE_SHORT4:
        return &ConvertToShort;
    default:
        return &NoConverter;
    }
}

// A function-local static is built on first use, so the table is ready even when another static
// initialiser asks for it. It is either empty or has SPTYPE_COUNT rows.
std::vector<std::vector<Converter>>& Table()
{
    static std::vector<std::vector<Converter>> s_kTable;
    return s_kTable;
}
} // namespace

// ---- converter table ------------------------------------------------------------------------

void NiD3DShaderDeclaration::CreateConverterTable()
{
    InitConverterTable();
}

// Replacements made through SetConverter are lost here; the next InitConverterTable starts again
// from the defaults.
void NiD3DShaderDeclaration::DestroyConverterTable()
{
    Table().clear();
    Table().shrink_to_fit();
}

void NiD3DShaderDeclaration::InitConverterTable()
{
    // A table that already exists is left alone, so the repeated calls from PackEntry and
    // SetConverter keep converters that were replaced.
    if (Table().size() == SPTYPE_COUNT)
        return;
    // The rows must have their final count before ResetConverters runs, since it calls back here
    // when the count is wrong.
    Table().assign(SPTYPE_COUNT, std::vector<Converter>(38, nullptr));
    ResetConverters();
}

// Puts the default back for each pair, including the columns that SetConverter added to a row.
void NiD3DShaderDeclaration::ResetConverters()
{
    if (Table().size() != SPTYPE_COUNT)
    {
        InitConverterTable();
        // InitConverterTable has already filled the new table by calling this method again, so
        // nothing is left to do.
        return;
    }
    for (uint32_t d = 0; d < SPTYPE_COUNT; ++d)
        for (uint32_t s = 0; s < Table()[d].size(); ++s)
            Table()[d][s] = DefaultConverter(d, s);
}

// Replaces the converter of one pair for all declarations and returns the previous one, so that a
// caller can put it back later. A null converter restores the default. An unknown destination type
// returns null and changes nothing.
NiD3DShaderDeclaration::Converter NiD3DShaderDeclaration::SetConverter(uint32_t uiDestType,
                                                                       uint32_t uiSourceType,
                                                                       Converter pfnConvert)
{
    InitConverterTable();
    if (uiDestType >= SPTYPE_COUNT)
        return nullptr;
    std::vector<Converter>& kRow = Table()[uiDestType];
    if (uiSourceType >= kRow.size())
    {
        const size_t uiOld = kRow.size();
        // Source codes past the row widen it for this destination only. The new columns get their
        // defaults first, so the codes skipped over are not left null.
        kRow.resize(uiSourceType + 1, nullptr);
        for (size_t s = uiOld; s < kRow.size(); ++s)
            kRow[s] = DefaultConverter(uiDestType, static_cast<uint32_t>(s));
    }
    Converter pfnOld = kRow[uiSourceType];
    kRow[uiSourceType] = pfnConvert ? pfnConvert : DefaultConverter(uiDestType, uiSourceType);
    return pfnOld;
}

// Outside the table, or before it has been built, the default rule answers, so null comes back
// only for a destination type that does not exist.
NiD3DShaderDeclaration::Converter NiD3DShaderDeclaration::GetConverter(uint32_t uiDestType,
                                                                       uint32_t uiSourceType)
{
    if (uiDestType >= Table().size() || uiSourceType >= Table()[uiDestType].size())
        return uiDestType < SPTYPE_COUNT ? DefaultConverter(uiDestType, uiSourceType) : nullptr;
    return Table()[uiDestType][uiSourceType];
}

uint32_t NiD3DShaderDeclaration::GetTypeSize(uint32_t uiType)
{
    return uiType < SPTYPE_COUNT ? kTypeSizes[uiType] : 0;
}

// ---- declaration ----------------------------------------------------------------------------

NiD3DShaderDeclaration* NiD3DShaderDeclaration::Create(NiDX9Renderer* pkRenderer,
                                                       uint32_t uiEntriesPerStream,
                                                       uint32_t uiStreamCount)
{
    // More streams than the renderer allows gives null instead of a declaration that could not be
    // bound.
    if (!pkRenderer || uiStreamCount > pkRenderer->GetMaxStreams())
        return nullptr;
    NiD3DShaderDeclaration* pkDecl = new NiD3DShaderDeclaration;
    pkDecl->m_pkRenderer = pkRenderer;
    pkDecl->m_pkVBManager = pkRenderer->GetVBManager();
    pkDecl->m_pkDevice = pkRenderer->GetD3DDevice();
    if (pkDecl->m_pkDevice)
        pkDecl->m_pkDevice->AddRef();
    pkDecl->m_uiEntriesPerStream = uiEntriesPerStream;
    pkDecl->m_uiStreamCount = uiStreamCount;
    // At least one stream and one entry are allocated even when the counts are 0; the bounds tests
    // in the other methods use the stored counts, so the spare element is not reached through
    // them.
    pkDecl->m_pkStreams = new ShaderRegisterStream[uiStreamCount ? uiStreamCount : 1];
    for (uint32_t i = 0; i < uiStreamCount; ++i)
        pkDecl->m_pkStreams[i].m_pkEntries =
            new ShaderRegisterEntry[uiEntriesPerStream ? uiEntriesPerStream : 1];
    return pkDecl;
}

NiD3DShaderDeclaration::~NiD3DShaderDeclaration()
{
    ReleaseDeclaration();
    delete[] m_pkElements;
}

// Clearing the pointer after the release makes a second call harmless, which matters because the
// setters, UpdateDeclaration and the destructor all call this.
void NiD3DShaderDeclaration::ReleaseDeclaration()
{
    if (m_pkDeclaration)
    {
        m_pkDeclaration->Release();
        m_pkDeclaration = nullptr;
    }
}

// The third argument, the register, is not used: an entry is placed by its stream and slot alone.
bool NiD3DShaderDeclaration::SetEntry(uint32_t uiStream, uint32_t uiEntry, uint32_t,
                                      uint32_t uiParameter, uint32_t uiType, uint32_t uiUsage,
                                      uint32_t uiUsageIndex, uint32_t uiMethod)
{
    if (uiStream >= m_uiStreamCount || uiEntry >= m_uiEntriesPerStream)
        return false;
    // Blend weights are stored as FLOAT3 whatever type was asked for. This matches PackEntry,
    // which supplies at most three weights per vertex.
    if (uiParameter == SHADERPARAM_NI_BLENDWEIGHT)
        uiType = platform::D3DDECLTYPE_FLOAT3;
    ShaderRegisterEntry& kEntry = m_pkStreams[uiStream].m_pkEntries[uiEntry];
    // An entry set again with the same values keeps the Direct3D declaration already built. This
    // test comes after the type is forced above, so asking for blend weights with another type
    // also counts as unchanged.
    if (kEntry.m_uiInput == uiParameter && kEntry.m_uiType == uiType &&
        kEntry.m_uiUsage == uiUsage && kEntry.m_uiUsageIndex == uiUsageIndex &&
        kEntry.m_uiMethod == uiMethod)
        return true;
    kEntry.m_uiInput = uiParameter;
    kEntry.m_uiType = uiType;
    kEntry.m_uiUsage = uiUsage;
    kEntry.m_uiUsageIndex = uiUsageIndex;
    kEntry.m_uiMethod = uiMethod;
    m_bModified = true;
    ReleaseDeclaration();
    return true;
}

// Derives the Direct3D usage from the engine parameter and passes the rest to SetEntry. Parameters
// outside this list, extra data among them, are refused here and have to go to SetEntry with an
// explicit usage.
bool NiD3DShaderDeclaration::SetEntryByParameter(uint32_t uiEntry, uint32_t uiRegister,
                                                 uint32_t uiParameter, uint32_t uiType,
                                                 uint32_t uiStream)
{
    uint32_t uiUsage = 0;
    uint32_t uiUsageIndex = 0;
    switch (uiParameter)
    {
    case SHADERPARAM_NI_POSITION:
        uiUsage = platform::D3DDECLUSAGE_POSITION;
        break;
    case SHADERPARAM_NI_BLENDWEIGHT:
        uiUsage = platform::D3DDECLUSAGE_BLENDWEIGHT;
        break;
    case SHADERPARAM_NI_BLENDINDICES:
        uiUsage = platform::D3DDECLUSAGE_BLENDINDICES;
        break;
    case SHADERPARAM_NI_NORMAL:
        uiUsage = platform::D3DDECLUSAGE_NORMAL;
        break;
    case SHADERPARAM_NI_COLOR:
        uiUsage = platform::D3DDECLUSAGE_COLOR;
        break;
    case SHADERPARAM_NI_TANGENT:
        uiUsage = platform::D3DDECLUSAGE_TANGENT;
        break;
    case SHADERPARAM_NI_BINORMAL:
        uiUsage = platform::D3DDECLUSAGE_BINORMAL;
        break;
    default:
        if (uiParameter >= SHADERPARAM_NI_TEXCOORD0 && uiParameter <= SHADERPARAM_NI_TEXCOORD7)
        {
            uiUsage = platform::D3DDECLUSAGE_TEXCOORD;
            // Texture coordinate sets share one usage and differ by index, so
            // SHADERPARAM_NI_TEXCOORD0 + 3 gets index 3. The other parameters keep index 0.
            uiUsageIndex = uiParameter - SHADERPARAM_NI_TEXCOORD0;
            break;
        }
        return false;
    }
    return SetEntry(uiStream, uiEntry, uiRegister, uiParameter, uiType, uiUsage, uiUsageIndex,
                    platform::D3DDECLMETHOD_DEFAULT);
}

// Empties the slot without moving the later ones, so their entry numbers stay valid.
// UpdateDeclaration skips empty slots, and the vertex has no gap where the entry was.
bool NiD3DShaderDeclaration::RemoveEntry(uint32_t uiEntry, uint32_t uiStream)
{
    if (uiStream >= m_uiStreamCount || uiEntry >= m_uiEntriesPerStream)
        return false;
    ShaderRegisterEntry& kEntry = m_pkStreams[uiStream].m_pkEntries[uiEntry];
    kEntry.m_uiInput = SHADERPARAM_INVALID;
    kEntry.m_uiType = SPTYPE_NONE;
    m_bModified = true;
    ReleaseDeclaration();
    return true;
}

bool NiD3DShaderDeclaration::ClearStream(uint32_t uiStream)
{
    if (uiStream >= m_uiStreamCount)
        return false;
    for (uint32_t i = 0; i < m_uiEntriesPerStream; ++i)
    {
        m_pkStreams[uiStream].m_pkEntries[i].m_uiInput = SHADERPARAM_INVALID;
        m_pkStreams[uiStream].m_pkEntries[i].m_uiType = SPTYPE_NONE;
    }
    m_bModified = true;
    ReleaseDeclaration();
    return true;
}

// Returns the cached declaration, or rebuilds it in two passes: the first counts the used entries
// to size the element array, the second assigns offsets and writes the elements. This object keeps
// ownership of the result, and the next change to an entry releases it.
platform::IDirect3DVertexDeclaration9* NiD3DShaderDeclaration::UpdateDeclaration()
{
    if (!m_bModified)
        return m_pkDeclaration;
    ReleaseDeclaration();

    uint32_t uiUsed = 0;
    for (uint32_t s = 0; s < m_uiStreamCount; ++s)
    {
        ShaderRegisterStream& kStream = m_pkStreams[s];
        kStream.m_bValid = false;
        kStream.m_uiStride = 0;
        for (uint32_t e = 0; e < m_uiEntriesPerStream; ++e)
        {
            const ShaderRegisterEntry& kEntry = kStream.m_pkEntries[e];
            if (kEntry.m_uiInput != SHADERPARAM_INVALID && kEntry.m_uiType != SPTYPE_NONE)
            {
                kStream.m_bValid = true;
                ++uiUsed;
            }
        }
    }
    // One more element is needed for the end marker that Direct3D requires; with no used entries
    // there is no declaration at all.
    const uint32_t uiNeeded = uiUsed ? uiUsed + 1 : 0;
    // The element array is kept between rebuilds while it is large enough, and freed when it is
    // too small or no longer needed.
    if (m_uiElementCapacity < uiNeeded || uiNeeded == 0)
    {
        delete[] m_pkElements;
        m_pkElements = nullptr;
        m_uiElementCapacity = 0;
    }
    m_uiElementCount = 0;
    if (uiNeeded == 0)
        return nullptr;
    if (!m_pkElements)
    {
        m_pkElements = new platform::D3DVERTEXELEMENT9[uiNeeded];
        m_uiElementCapacity = uiNeeded;
    }

    for (uint32_t s = 0; s < m_uiStreamCount; ++s)
    {
        ShaderRegisterStream& kStream = m_pkStreams[s];
        if (!kStream.m_bValid)
            continue;
        uint32_t uiOffset = 0;
        for (uint32_t e = 0; e < m_uiEntriesPerStream; ++e)
        {
            ShaderRegisterEntry& kEntry = kStream.m_pkEntries[e];
            if (kEntry.m_uiInput == SHADERPARAM_INVALID || kEntry.m_uiType == SPTYPE_NONE)
                continue;
            // The offset is the sum of the sizes before it, in slot order. FLOAT3, D3DCOLOR and
            // FLOAT2 land at 0, 12 and 16, and the stride becomes 24. PackUntransformedVB writes
            // at these same offsets.
            kEntry.m_uiPackingOffset = uiOffset;
            platform::D3DVERTEXELEMENT9& kElement = m_pkElements[m_uiElementCount++];
            kElement.Stream = static_cast<uint16_t>(s);
            kElement.Offset = static_cast<uint16_t>(uiOffset);
            kElement.Type = static_cast<uint8_t>(kEntry.m_uiType);
            kElement.Method = static_cast<uint8_t>(kEntry.m_uiMethod);
            kElement.Usage = static_cast<uint8_t>(kEntry.m_uiUsage);
            kElement.UsageIndex = static_cast<uint8_t>(kEntry.m_uiUsageIndex);
            uiOffset += GetTypeSize(kEntry.m_uiType);
        }
        // Strides are stored before the device is called, so they are known even when creating the
        // declaration fails.
        kStream.m_uiStride = uiOffset;
    }
    m_pkElements[m_uiElementCount++] = platform::D3DDECL_END();

    if (!m_pkDevice ||
        m_pkDevice->CreateVertexDeclaration(m_pkElements, &m_pkDeclaration) != platform::D3D_OK)
    {
        // The modified flag stays set on failure, so the next request tries again.
        m_pkDeclaration = nullptr;
        return nullptr;
    }
    m_bModified = false;
    return m_pkDeclaration;
}

uint32_t NiD3DShaderDeclaration::GetStreamStride(uint32_t uiStream)
{
    if (uiStream >= m_uiStreamCount)
        return 0;
    // Strides are computed only during a rebuild, so a pending change has to be applied before
    // reading one.
    UpdateDeclaration();
    return m_pkStreams[uiStream].m_uiStride;
}

// The stream count is written even on failure, and it includes streams that have no entries.
bool NiD3DShaderDeclaration::GetD3DDeclaration(
    platform::IDirect3DVertexDeclaration9*& rpkDeclaration, uint32_t& ruiStreamCount)
{
    rpkDeclaration = UpdateDeclaration();
    ruiStreamCount = m_uiStreamCount;
    return rpkDeclaration != nullptr;
}

// Suggests a parameter and a storage type for a Direct3D usage. An unknown usage returns false and
// leaves the outputs untouched.
bool NiD3DShaderDeclaration::GetDefaultEntryLayout(uint32_t uiUsage, uint32_t uiUsageIndex,
                                                   uint32_t& ruiParameter, uint32_t& ruiType,
                                                   uint32_t& ruiUsageOut,
                                                   uint32_t& ruiUsageIndexOut)
{
    switch (uiUsage)
    {
    case platform::D3DDECLUSAGE_POSITION:
        ruiParameter = SHADERPARAM_NI_POSITION;
        ruiType = platform::D3DDECLTYPE_FLOAT3;
        break;
    case platform::D3DDECLUSAGE_BLENDWEIGHT:
        ruiParameter = SHADERPARAM_NI_BLENDWEIGHT;
        ruiType = platform::D3DDECLTYPE_FLOAT3;
        break;
    case platform::D3DDECLUSAGE_BLENDINDICES:
        ruiParameter = SHADERPARAM_NI_BLENDINDICES;
        ruiType = platform::D3DDECLTYPE_D3DCOLOR;
        break;
    case platform::D3DDECLUSAGE_NORMAL:
        ruiParameter = SHADERPARAM_NI_NORMAL;
        ruiType = platform::D3DDECLTYPE_FLOAT3;
        break;
    case platform::D3DDECLUSAGE_TEXCOORD:
        // Only eight texture coordinate parameters exist, so indices above 7 have nothing to map
        // to.
        if (uiUsageIndex > 7)
            return false;
        ruiParameter = SHADERPARAM_NI_TEXCOORD0 + uiUsageIndex;
        ruiType = platform::D3DDECLTYPE_FLOAT2;
        break;
    case platform::D3DDECLUSAGE_TANGENT:
        ruiParameter = SHADERPARAM_NI_TANGENT;
        ruiType = platform::D3DDECLTYPE_FLOAT3;
        break;
    case platform::D3DDECLUSAGE_BINORMAL:
        ruiParameter = SHADERPARAM_NI_BINORMAL;
        ruiType = platform::D3DDECLTYPE_FLOAT3;
        break;
    case platform::D3DDECLUSAGE_COLOR:
        ruiParameter = SHADERPARAM_NI_COLOR;
        ruiType = platform::D3DDECLTYPE_D3DCOLOR;
        break;
    default:
        return false;
    }
    ruiUsageOut = uiUsage;
    ruiUsageIndexOut = 0;
    return true;
}

// Writes one entry for uiVertices vertices, starting at pucDest and stepping by the stream stride.
// It fills a context with the source array, its type and its stride, then lets the converter do
// the work. The result is the number of element bytes converted, or 0 when the entry has no usable
// source.
uint32_t NiD3DShaderDeclaration::PackEntry(uint8_t* pucDest, NiGeometryData* pkData,
                                           NiSkinInstance*, const Partition* pkPartition,
                                           const NiShaderDeclarationDataSource* pkSource,
                                           const ShaderRegisterEntry& kEntry, uint32_t uiVertices,
                                           uint32_t uiDestStride)
{
    if (kEntry.m_uiType >= SPTYPE_NONE || !pucDest)
        return 0;
    InitConverterTable();
    Context k;
    k.m_uiDestType = kEntry.m_uiType;
    k.m_uiVertexCount = uiVertices;
    k.m_uiDestElementSize = GetTypeSize(kEntry.m_uiType);
    k.m_uiDestStride = uiDestStride;
    k.m_pucDest = pucDest;
    if (k.m_uiDestElementSize == 0)
        return 0;

    bool bUseMap = pkPartition != nullptr;
    const uint32_t uiDataVerts = pkData ? pkData->GetVertexCount() : 0;
    const uint32_t uiParam = kEntry.m_uiInput;
    if (uiParam & SHADERPARAM_EXTRA_DATA_MASK)
    {
        if (!pkSource)
            return 0;
        // The mask marks an extra data parameter; the remaining bits are the stream number, and
        // the data source describes that stream's type and stride itself.
        const uint32_t uiStream = uiParam & ~SHADERPARAM_EXTRA_DATA_MASK;
        k.m_pucSource = static_cast<const uint8_t*>(pkSource->GetStreamData(uiStream));
        k.m_uiSourceElementSize = pkSource->GetStreamElementSize(uiStream);
        k.m_uiSourceStride = pkSource->GetStreamStride(uiStream);
        k.m_uiSourceType = pkSource->GetStreamSourceType(uiStream);
    }
    else if (uiParam == SHADERPARAM_NI_BLENDWEIGHT)
    {
        if (!pkPartition)
            return 0;
        // Indexed by bones per vertex minus 1. With four bones the weights lie 16 bytes apart but
        // only the first three are read, since the entry is FLOAT3; with two bones the third
        // component becomes 0.
        static constexpr uint32_t auiSize[4] = {4, 8, 12, 12};
        static constexpr uint32_t auiStride[4] = {4, 8, 12, 16};
        static constexpr uint32_t auiType[4] = {1, 2, 3, 3};
        const uint32_t uiBPV = pkPartition->m_usBonesPerVertex;
        if (uiBPV < 1 || uiBPV > 4)
            return 0;
        k.m_pucSource = reinterpret_cast<const uint8_t*>(pkPartition->m_pfWeights);
        k.m_uiSourceElementSize = auiSize[uiBPV - 1];
        k.m_uiSourceStride = auiStride[uiBPV - 1];
        k.m_uiSourceType = auiType[uiBPV - 1];
        k.m_uiSourceCount = pkPartition->m_usVertices;
        // Weights are stored in the partition's own vertex order. Sending them through the map to
        // mesh vertices would pair them with the wrong vertices.
        bUseMap = false;
    }
    else if (uiParam == SHADERPARAM_NI_BLENDINDICES)
    {
        if (!pkPartition || !pkPartition->m_pucBonePalette)
            return 0;
        const uint32_t uiBPV = pkPartition->m_usBonesPerVertex;
        if (uiBPV < 1 || uiBPV > 4)
            return 0;
        k.m_pucSource = pkPartition->m_pucBonePalette;
        k.m_uiSourceElementSize = uiBPV;
        k.m_uiSourceStride = uiBPV;
        // One byte per bone: three bones give the three-component byte code. As with the weights,
        // the palette follows the partition's vertex order, so the map is turned off below.
        k.m_uiSourceType = SOURCE_BYTE_SCALE1 + uiBPV - 1;
        k.m_uiSourceCount = pkPartition->m_usVertices;
        bUseMap = false;
    }
    else if (pkData)
    {
        // The map holds indices into the whole mesh, so the range check uses the mesh's vertex
        // count, not the partition's.
        k.m_uiSourceCount = uiDataVerts;
        switch (uiParam)
        {
        case SHADERPARAM_NI_POSITION:
            k.m_pucSource = reinterpret_cast<const uint8_t*>(pkData->GetVertices());
            k.m_uiSourceType = 3;
            k.m_uiSourceElementSize = k.m_uiSourceStride = 12;
            break;
        case SHADERPARAM_NI_NORMAL:
        case SHADERPARAM_NI_BINORMAL:
        case SHADERPARAM_NI_TANGENT:
        {
            const NiPoint3* pkNormals = pkData->GetNormals();
            uint32_t uiSkip = 0;
            if (uiParam != SHADERPARAM_NI_NORMAL)
            {
                // Binormals and tangents exist only when the normal array holds them.
                uiSkip = uiParam == SHADERPARAM_NI_BINORMAL ? uiDataVerts : 2 * uiDataVerts;
                if (pkData->GetNormalVectorsPerVertex() < 3)
                    pkNormals = nullptr;
            }
            // The offset is added only to a real array. Adding it to null would give a pointer
            // that SourceElement takes for data, instead of falling back to the default value.
            k.m_pucSource =
                pkNormals ? reinterpret_cast<const uint8_t*>(pkNormals + uiSkip) : nullptr;
            k.m_uiSourceType = 3;
            k.m_uiSourceElementSize = k.m_uiSourceStride = 12;
            break;
        }
        case SHADERPARAM_NI_COLOR:
            k.m_pucSource = reinterpret_cast<const uint8_t*>(pkData->GetColors());
            k.m_uiSourceType = 4;
            k.m_uiSourceElementSize = k.m_uiSourceStride = 16;
            break;
        default:
            if (uiParam >= SHADERPARAM_NI_TEXCOORD0 && uiParam <= SHADERPARAM_NI_TEXCOORD7)
            {
                k.m_pucSource = reinterpret_cast<const uint8_t*>(pkData->GetTextureSet(
                    static_cast<uint16_t>(uiParam - SHADERPARAM_NI_TEXCOORD0)));
                k.m_uiSourceType = 2;
                k.m_uiSourceElementSize = k.m_uiSourceStride = 8;
                break;
            }
            return 0;
        }
    }
    else
    {
        return 0;
    }

    // Applies to mesh arrays and extra data when a partition is drawn: vertex i of the partition
    // is looked up at its index in the mesh.
    if (bUseMap)
        k.m_pusVertexMap = pkPartition->m_pusVertexMap;
    Converter pfnConvert = GetConverter(k.m_uiDestType, k.m_uiSourceType);
    if (!pfnConvert)
        return 0;
    return pfnConvert(k);
}

// Fills one stream, either into memory the caller gives or into the stream's vertex buffer, which
// is locked here and recreated when it cannot be reused. The flags choose which kinds of data are
// refreshed. Returns the range that was used, which can differ from the one passed in, or null on
// failure; callers must keep the returned one.
NiDX9VertexRange* NiD3DShaderDeclaration::PackUntransformedVB(
    NiGeometryData* pkData, NiSkinInstance* pkSkin, Partition* pkPartition,
    const NiShaderDeclarationDataSource* pkSource, uint32_t uiFlags, NiDX9VertexRange* pkRange,
    uint32_t uiStream, void* pvWrite)
{
    if (!pkData)
        return nullptr;
    const uint32_t uiVertices =
        pkPartition ? pkPartition->m_usVertices : pkData->GetActiveVertexCount();
    // With no vertices there is nothing to write, and the caller keeps the range it had.
    if (uiVertices == 0)
        return pkRange;
    platform::IDirect3DVertexDeclaration9* pkDeclaration = nullptr;
    uint32_t uiStreams = 0;
    // This call must come before the packing loop, because it brings the offsets and the stride up
    // to date.
    if (!GetD3DDeclaration(pkDeclaration, uiStreams) || uiStream >= m_uiStreamCount)
        return nullptr;

    // A partition has buffers of its own, so its renderer data is used in place of the geometry's.
    NiGeometryBufferData* pkBuffData = static_cast<NiGeometryBufferData*>(
        pkPartition ? pkPartition->m_pvRendererData : pkData->GetRendererData());
    const uint32_t uiStride = m_pkStreams[uiStream].m_uiStride;
    if (pkBuffData)
    {
        pkBuffData->SetVertexDeclaration(pkDeclaration);
        // The vertex format is given by the declaration, so the fixed-function format code is
        // cleared.
        pkBuffData->SetFVF(0);
        if (uiStream < pkBuffData->GetStreamCount())
            pkBuffData->SetVertexStride(uiStream, uiStride);
        if (m_pkRenderer && m_pkRenderer->GetSWVertexProcessing())
            pkBuffData->SetSoftwareVP(true);
    }

    uint8_t* pucBase = static_cast<uint8_t*>(pvWrite);
    if (!pucBase)
    {
        if (!pkBuffData || !m_pkVBManager || uiStream >= pkBuffData->GetStreamCount())
            return nullptr;
        const uint32_t uiNeeded = uiStride * uiVertices;
        bool bReuse = false;
        // An old buffer is reused only if the geometry is not volatile and both the range and the
        // buffer are large enough: 100 vertices of 24 bytes need 2400. A buffer that cannot be
        // described counts as unusable.
        if (pkRange && pkRange->GetVB() &&
            pkData->GetConsistency() != NiGeometryData::CONSISTENCY_VOLATILE &&
            pkRange->GetSize() >= uiNeeded)
        {
            platform::D3DVERTEXBUFFER_DESC kDesc{};
            bReuse = pkRange->GetVB()->GetDesc(&kDesc) == platform::D3D_OK &&
                     kDesc.Format == platform::D3DFMT_VERTEXDATA && kDesc.Size >= uiNeeded;
        }
        if (!bReuse)
        {
            // The recorded maximum only grows, and it has to be raised before the stream is
            // recreated for the larger count.
            if (pkBuffData->GetMaxVertCount() < uiVertices)
                pkBuffData->SetMaxVertCount(uiVertices);
            if (!m_pkVBManager->RecreateStream(pkBuffData, uiStream))
                return nullptr;
            pkRange = pkBuffData->GetVBChip(uiStream);
            // A new buffer holds none of the earlier data, so all kinds are packed even if the
            // caller asked for only a few.
            uiFlags = 0xFFFFFFFF;
            if (!pkRange || !pkRange->GetVB() || pkRange->GetSize() < uiNeeded)
                return nullptr;
        }
        pucBase = static_cast<uint8_t*>(m_pkVBManager->LockVB(
            pkRange->GetVB(), pkRange->GetOffset(), pkRange->GetSize(), pkRange->GetLockFlags()));
        if (!pucBase)
            return nullptr;
    }

    // A skin without a partition is deformed on the CPU; with a partition, the source data is
    // packed undeformed along with its weights and indices.
    const bool bSoftwareSkin = pkSkin && !pkPartition;
    NiPoint3* pkDstPos = nullptr;
    NiPoint3* pkDstNorm = nullptr;
    NiPoint3* pkDstBinorm = nullptr;
    NiPoint3* pkDstTangent = nullptr;
    const ShaderRegisterStream& kStream = m_pkStreams[uiStream];
    for (uint32_t e = 0; e < m_uiEntriesPerStream; ++e)
    {
        const ShaderRegisterEntry& kEntry = kStream.m_pkEntries[e];
        if (kEntry.m_uiInput == SHADERPARAM_INVALID || kEntry.m_uiType == SPTYPE_NONE)
            continue;
        uint8_t* pucDest = pucBase + kEntry.m_uiPackingOffset;
        const uint32_t uiParam = kEntry.m_uiInput;
        bool bPack = true;
        switch (uiParam)
        {
        case SHADERPARAM_NI_POSITION:
            bPack = (uiFlags & PACK_POSITIONS) != 0;
            if (bSoftwareSkin && bPack)
            {
                // Only the destination is noted here. Positions and normals are produced together
                // by the Deform call after the loop, so the plain copy is skipped.
                pkDstPos = reinterpret_cast<NiPoint3*>(pucDest);
                bPack = false;
            }
            break;
        case SHADERPARAM_NI_NORMAL:
        case SHADERPARAM_NI_BINORMAL:
        case SHADERPARAM_NI_TANGENT:
            bPack = (uiFlags & PACK_NORMALS) != 0;
            if (bSoftwareSkin && bPack)
            {
                NiPoint3* pk = reinterpret_cast<NiPoint3*>(pucDest);
                if (uiParam == SHADERPARAM_NI_NORMAL)
                    pkDstNorm = pk;
                else if (uiParam == SHADERPARAM_NI_BINORMAL)
                    pkDstBinorm = pk;
                else
                    pkDstTangent = pk;
                bPack = false;
            }
            break;
        case SHADERPARAM_NI_COLOR:
            bPack = (uiFlags & PACK_COLORS) != 0;
            break;
        // Texture coordinates follow their flag. Blend weights, blend indices and extra data have
        // no flag and are packed on each call.
        default:
            if (uiParam >= SHADERPARAM_NI_TEXCOORD0 && uiParam <= SHADERPARAM_NI_TEXCOORD7)
                bPack = (uiFlags & PACK_TEXTURES) != 0;
            break;
        }
        if (bPack)
            PackEntry(pucDest, pkData, pkSkin, pkPartition, pkSource, kEntry, uiVertices,
                      kStream.m_uiStride);
    }
    // Deform gets the stream stride because its output is interleaved with the entries packed
    // above. Destinations that were not noted in the loop stay null.
    if (bSoftwareSkin && pkDstPos)
        pkSkin->Deform(pkData->GetVertices(), pkData->GetNormals(),
                       static_cast<uint16_t>(uiVertices), pkDstPos, pkDstNorm, pkDstBinorm,
                       pkDstTangent, kStream.m_uiStride);

    // Only a lock taken in this call is released; memory passed in through pvWrite stays under the
    // caller's control.
    if (!pvWrite && !m_pkVBManager->UnlockVB(pkRange->GetVB()))
        return nullptr;
    return pkRange;
}
