/*
 * Resolves the engine-value keys of pixel programs to small ids and produces the values behind
 * them. Setup looks up the key once and stores the id in the entry; sending and operand evaluation
 * then choose by that id alone. Ids 1 and 2 are constant tables, 3 to 7 come from the geometry's
 * update time and 8 to 12 from the material in the property state.
 */
#include "engine/dx9/NiD3DPixelConstantMap.h"

#include "engine/dx9/NiD3DShaderConstantTables.h"
#include "engine/dx9/NiD3DShaderProgram.h"

#include <strings.h>

typedef NiD3DShaderConstantMapEntry Entry;

namespace
{
struct Mapping
{
    const char* m_pcKey;
    uint32_t m_uiId;
};

// Two keys may share an id, as "MaterialDiffuse" and "Diffuse" do. The id ranges are tested by
// number throughout the file, so a new row has to keep the time and material ids contiguous.
const Mapping kPixelTable[] = {
    {"Invalid", 0},           {"TaylorSin", 1},
    {"TaylorCos", 2},         {"time", 3},
    {"sin_time", 4},          {"cos_time", 5},
    {"tan_time", 6},          {"time_sin_cos_tan", 7},
    {"MaterialDiffuse", 8},   {"Diffuse", 8},
    {"MaterialAmbient", 9},   {"Ambient", 9},
    {"MaterialSpecular", 10}, {"Specular", 10},
    {"MaterialEmissive", 11}, {"Emissive", 11},
    {"MaterialPower", 12},    {"SpecularPower", 12},
};
} // namespace

NiD3DPixelConstantMap::NiD3DPixelConstantMap(NiDX9Renderer* pkRenderer)
    : NiD3DShaderConstantMap(pkRenderer)
{
}

bool NiD3DPixelConstantMap::GetPredefinedMapping(const char* pcKey, uint32_t& uiId)
{
    if (!pcKey)
        return false;
    // Case is ignored, so "TIME" finds id 3. "Invalid" is a successful lookup too, with id 0,
    // which setup then gives the undefined type.
    for (const Mapping& kRow : kPixelTable)
        if (strcasecmp(kRow.m_pcKey, pcKey) == 0)
        {
            uiId = kRow.m_uiId;
            return true;
        }
    return false;
}

uint32_t NiD3DPixelConstantMap::SetupDefinedEntry(Entry* pkEntry)
{
    uint32_t uiId = 0;
    if (!GetPredefinedMapping(pkEntry->GetKey(), uiId))
        return NISHADERERR_INVALIDMAPPING;
    pkEntry->SetAttributeType(uiId >= 1 && uiId <= 12 ? Entry::ATTRIB_TYPE_POINT4
                                                      : Entry::ATTRIB_TYPE_UNDEFINED);
    pkEntry->SetInternal(uiId);
    // The tables never change, so they are attached to the entry here, once, instead of being
    // computed for each draw.
    if (uiId == 1)
        pkEntry->SetData(16, 16, NiD3DShaderConstantTables::kTaylorSin, false);
    else if (uiId == 2)
        pkEntry->SetData(16, 16, NiD3DShaderConstantTables::kTaylorCos, false);
    return NISHADERERR_OK;
}

bool NiD3DPixelConstantMap::SendToProgram(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                          const void* pvData, uint32_t uiCount)
{
    return pkProgram && pkProgram->SetPixelShaderConstant(pkEntry, pvData, uiCount);
}

uint32_t NiD3DPixelConstantMap::SetDefinedConstant(NiD3DShaderProgram* pkProgram, Entry* pkEntry,
                                                   NiGeometry* pkGeometry, NiSkinInstance*,
                                                   const Partition*,
                                                   const RenderPropertyState* pkState)
{
    const uint32_t uiId = pkEntry->GetInternal();
    float afValue[4] = {};
    const void* pvValue = afValue;
    // A null value is sent for the tables because setup already attached their data to the entry.
    if (uiId == 1 || uiId == 2)
        pvValue = nullptr;
    else if (uiId >= 3 && uiId <= 7)
    {
        float fTime = 0.0f;
        if (!GetUpdateTime(pkGeometry, fTime))
            return NISHADERERR_ENTRYNOTFOUND;
        // The offset turns the id into a zero-based selector: "time" (3) becomes 0 and
        // "time_sin_cos_tan" (7) becomes 4.
        TimeValue(uiId - 3, fTime, afValue);
    }
    else if (uiId >= 8 && uiId <= 12)
    {
        // A material value that can't be obtained is not an error: nothing is sent and the call
        // still reports success, whereas a missing update time above is reported.
        if (!MaterialValue(uiId - 8, pkState, afValue))
            return NISHADERERR_OK;
    }
    else
        return NISHADERERR_OK;
    return SendToProgram(pkProgram, pkEntry, pvValue, 0) ? NISHADERERR_OK
                                                         : NISHADERERR_SETCONSTANTFAILED;
}

bool NiD3DPixelConstantMap::EvaluateDefinedOperand(Entry* pkEntry, NiGeometry* pkGeometry,
                                                   NiSkinInstance*,
                                                   const RenderPropertyState* pkState,
                                                   float* pfVector, float*)
{
    const uint32_t uiId = pkEntry->GetInternal();
    if (uiId >= 3 && uiId <= 7)
    {
        float fTime = 0.0f;
        if (!GetUpdateTime(pkGeometry, fTime))
            return false;
        TimeValue(uiId - 3, fTime, pfVector);
        return true;
    }
    // The same zero-based selection as when sending: "Ambient" (9) asks for material value 1.
    if (uiId >= 8 && uiId <= 12)
        return MaterialValue(uiId - 8, pkState, pfVector);
    return false;
}

uint32_t NiD3DPixelConstantMap::DefinedOperandType(Entry* pkEntry)
{
    return pkEntry->GetInternal() >= 1 && pkEntry->GetInternal() <= 12
               ? Entry::ATTRIB_TYPE_POINT4
               : Entry::ATTRIB_TYPE_UNDEFINED;
}
