/*
 * Answers lookups on bare code numbers from fixed tables: the display name of a data type or
 * input, and the Direct3D 9 declaration type of a data type. The tables are indexed directly by
 * code, so an entry's position is its meaning and reordering one changes what stored codes stand
 * for. Each lookup checks the range first and has a fallback for other values.
 */
#include "engine/shaders/NSBPackingTypes.h"

#include "platform/d3d9/D3D9Types.h"

namespace NSBPackingTypes
{
namespace
{
constexpr uint32_t kNone = kNoD3DType;

// Shorter than kD3DTypes: codes 20 to 26 have a Direct3D type but no name here, so code 20 reads
// as "UNKNOWN" yet maps to D3DDECLTYPE_UBYTE4N.
const char* const kDataTypeNames[20] = {
    "Float1", "Float2",     "Float3",     "Float4",     "UByteColor", "UByte4",      "Short1",
    "Short2", "Short3",     "Short4",     "NormShort1", "NormShort2", "NormShort3",  "NormShort4",
    "NormPacked3", "PByte1", "PByte2",   "PByte3",     "PByte4",     "Float2H",
};

const uint32_t kD3DTypes[kDataTypeCount] = {
    platform::D3DDECLTYPE_FLOAT1,   platform::D3DDECLTYPE_FLOAT2,    platform::D3DDECLTYPE_FLOAT3,
    platform::D3DDECLTYPE_FLOAT4,   platform::D3DDECLTYPE_D3DCOLOR,  platform::D3DDECLTYPE_UBYTE4,
    kNone,                          platform::D3DDECLTYPE_SHORT2,    kNone,
    platform::D3DDECLTYPE_SHORT4,   kNone,                           platform::D3DDECLTYPE_SHORT2N,
    kNone,                          platform::D3DDECLTYPE_SHORT4N,   kNone,
    kNone,                          kNone,                           kNone,
    kNone,                          kNone,                           platform::D3DDECLTYPE_UBYTE4N,
    platform::D3DDECLTYPE_USHORT2N, platform::D3DDECLTYPE_USHORT4N,  platform::D3DDECLTYPE_UDEC3,
    platform::D3DDECLTYPE_DEC3N,    platform::D3DDECLTYPE_FLOAT16_2, platform::D3DDECLTYPE_FLOAT16_4,
};

const char* const kInputNames[15] = {
    "NiPosition",  "NiBlendWeight", "NiBlendIndices", "NiNormal",    "NiColor",
    "NiTexCoord0", "NiTexCoord1",   "NiTexCoord2",    "NiTexCoord3", "NiTexCoord4",
    "NiTexCoord5", "NiTexCoord6",   "NiTexCoord7",    "NiTangent",   "NiBinormal",
};
} // namespace

const char* GetPackingDataTypeName(uint32_t uiCode)
{
    return uiCode < 20 ? kDataTypeNames[uiCode] : "UNKNOWN";
}

const char* GetPackingInputName(uint32_t uiInput)
{
    // Tested before the table, because a value with the top bit set lies past the 15 names and
    // would come out as "UNKNOWN".
    if (uiInput & 0x80000000u)
        return "ExtraData";
    return uiInput < 15 ? kInputNames[uiInput] : "UNKNOWN";
}

uint32_t GetD3DDeclType(uint32_t uiCode)
{
    return uiCode < kDataTypeCount ? kD3DTypes[uiCode] : kNone;
}
} // namespace NSBPackingTypes
