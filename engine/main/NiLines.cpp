/*
 * Draws line geometry and limits the effects that reach it to lights. Effects passed down the
 * scene go through LightsOnly into the node's effect state, and RenderImmediate later hands the
 * object to the renderer. The vertex and flag data live in NiLinesData, so streaming and
 * comparison simply forward to the base class.
 */
#include "engine/main/NiLines.h"

#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiLinesData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiLines, NiGeometry);
NiImplementCreateObject(NiLines)

    NiLines::NiLines(NiLinesData* pkData)
    : NiGeometry(pkData)
{
}

// The flag array passes to the new NiLinesData, which frees it with delete[], so it must come from
// new[] or be null.
NiLines::NiLines(uint16_t usVertices, NiPoint3* pkVertex, NiColorA* pkColor, NiPoint2* pkTexture,
                 uint16_t usNumTextureSets, uint16_t usNBTMethod, uint8_t* pucFlags)
    : NiGeometry(new NiLinesData(usVertices, pkVertex, pkColor, pkTexture, usNumTextureSets,
                                 usNBTMethod, pucFlags))
{
}

NiLines::~NiLines() = default;

// Two lights alone give back the same set; two lights plus a fog map give a new set with just the
// two lights. The caller's set is not modified, as other objects may share it. Null stays null.
DynamicEffectSet* NiLines::LightsOnly(DynamicEffectSet* pkEffects)
{
    if (!pkEffects)
        return nullptr;
    if (pkEffects->GetProjectedLights().empty() && pkEffects->GetProjectedShadows().empty() &&
        !pkEffects->GetEnvironmentMap() && !pkEffects->GetFogMap())
        return pkEffects;
    DynamicEffectSet* pkLights = new DynamicEffectSet;
    for (NiDynamicEffect* pkLight : pkEffects->GetLights())
        pkLights->Add(pkLight);
    return pkLights;
}

void NiLines::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    // The result may be a brand-new set, and this smart pointer is then what keeps it alive.
    m_spEffectState = LightsOnly(pkEffects);
}

void NiLines::RenderImmediate(NiRenderer* pkRenderer)
{
    NiGeometry::RenderImmediate(pkRenderer);
    if (pkRenderer)
        pkRenderer->RenderLines(this);
}

NiObject* NiLines::CreateClone(CloningProcess& kCloning)
{
    // Starts without model data; the inherited CopyMembers fills the clone in.
    NiLines* pkClone = new NiLines;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiLines::LoadBinary(NifStream& kStream)
{
    NiGeometry::LoadBinary(kStream);
}

void NiLines::LinkObject(NifStream& kStream)
{
    NiGeometry::LinkObject(kStream);
}

bool NiLines::RegisterStreamables(NifStream& kStream)
{
    return NiGeometry::RegisterStreamables(kStream);
}

void NiLines::SaveBinary(NifStream& kStream)
{
    NiGeometry::SaveBinary(kStream);
}

bool NiLines::IsEqual(NiObject* pkObject)
{
    return NiGeometry::IsEqual(pkObject);
}

void NiLines::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiGeometry::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLines::ms_RTTI.GetName()));
}
