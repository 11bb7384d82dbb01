/*
 * Carries the dimmer and the three colours common to all lights through cloning, streaming,
 * comparison and listing, and detaches a dying light from the renderer. Each step runs the base
 * class first. The file order is dimmer, ambient, diffuse, specular, and LoadBinary and SaveBinary
 * have to change together.
 */
#include "engine/main/NiLight.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/NiStreamHelpers.h"
#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiLight, NiDynamicEffect);

NiLight::NiLight() = default;

// The subclass part is already destroyed when this runs, so virtual calls made on the light from
// here reach NiLight's versions at the most derived.
NiLight::~NiLight()
{
    NiRenderer::RemoveEffect(this);
}

void NiLight::CopyMembers(NiLight* pkDest, CloningProcess& kCloning)
{
    NiDynamicEffect::CopyMembers(pkDest, kCloning);
    pkDest->m_fDimmer = m_fDimmer;
    pkDest->m_kAmb = m_kAmb;
    pkDest->m_kDiff = m_kDiff;
    pkDest->m_kSpec = m_kSpec;
}

void NiLight::LoadBinary(NifStream& kStream)
{
    NiDynamicEffect::LoadBinary(kStream);
    kStream.ReadValue(m_fDimmer);
    NiReadColor(kStream, m_kAmb);
    NiReadColor(kStream, m_kDiff);
    NiReadColor(kStream, m_kSpec);
}

void NiLight::LinkObject(NifStream& kStream)
{
    NiDynamicEffect::LinkObject(kStream);
}

bool NiLight::RegisterStreamables(NifStream& kStream)
{
    return NiDynamicEffect::RegisterStreamables(kStream);
}

void NiLight::SaveBinary(NifStream& kStream)
{
    NiDynamicEffect::SaveBinary(kStream);
    kStream.WriteValue(m_fDimmer);
    NiWriteColor(kStream, m_kAmb);
    NiWriteColor(kStream, m_kDiff);
    NiWriteColor(kStream, m_kSpec);
}

// Floats are compared exactly, without tolerance, and the renderer's data pointer plays no part.
// The cast relies on the base comparison having turned away other classes.
bool NiLight::IsEqual(NiObject* pkObject)
{
    if (!NiDynamicEffect::IsEqual(pkObject))
        return false;
    NiLight* pkOther = static_cast<NiLight*>(pkObject);
    return m_fDimmer == pkOther->m_fDimmer && m_kAmb == pkOther->m_kAmb &&
           m_kDiff == pkOther->m_kDiff && m_kSpec == pkOther->m_kSpec;
}

void NiLight::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiDynamicEffect::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiLight::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fDimmer", m_fDimmer));
    pkStrings->Add(m_kAmb.FormatViewerString("m_kAmb"));
    pkStrings->Add(m_kDiff.FormatViewerString("m_kDiff"));
    pkStrings->Add(m_kSpec.FormatViewerString("m_kSpec"));
}
