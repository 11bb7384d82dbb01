/*
 * Adds three attenuation factors to the base light and carries them through cloning, streaming,
 * comparison and the viewer. Each override runs the NiLight version first, so base data comes
 * before the factors in the stream, and loading and saving must keep the same order.
 */
#include "engine/main/NiPointLight.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiPointLight, NiLight);
NiImplementCreateObject(NiPointLight)

    NiPointLight::NiPointLight() = default;

// Raises the revision on every call, whether or not the light moved, so code comparing revisions
// sees a change after each update.
void NiPointLight::UpdateWorldData()
{
    NiLight::UpdateWorldData();
    IncRevisionID();
}

NiObject* NiPointLight::CreateClone(CloningProcess& kCloning)
{
    NiPointLight* pkClone = new NiPointLight;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Copies into an existing light, so a derived class can reuse it for its own clone.
void NiPointLight::CopyMembers(NiPointLight* pkDest, CloningProcess& kCloning)
{
    NiLight::CopyMembers(pkDest, kCloning);
    pkDest->m_fAtten0 = m_fAtten0;
    pkDest->m_fAtten1 = m_fAtten1;
    pkDest->m_fAtten2 = m_fAtten2;
}

void NiPointLight::LoadBinary(NifStream& kStream)
{
    NiLight::LoadBinary(kStream);
    kStream.ReadValue(m_fAtten0);
    kStream.ReadValue(m_fAtten1);
    kStream.ReadValue(m_fAtten2);
}

void NiPointLight::LinkObject(NifStream& kStream)
{
    NiLight::LinkObject(kStream);
}

bool NiPointLight::RegisterStreamables(NifStream& kStream)
{
    return NiLight::RegisterStreamables(kStream);
}

void NiPointLight::SaveBinary(NifStream& kStream)
{
    NiLight::SaveBinary(kStream);
    kStream.WriteValue(m_fAtten0);
    kStream.WriteValue(m_fAtten1);
    kStream.WriteValue(m_fAtten2);
}

bool NiPointLight::IsEqual(NiObject* pkObject)
{
    if (!NiLight::IsEqual(pkObject))
        return false;
    NiPointLight* pkOther = static_cast<NiPointLight*>(pkObject);
    // Exact float comparison without tolerance: factors that differ by rounding make the lights
    // unequal.
    return m_fAtten0 == pkOther->m_fAtten0 && m_fAtten1 == pkOther->m_fAtten1 &&
           m_fAtten2 == pkOther->m_fAtten2;
}

void NiPointLight::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiLight::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiPointLight::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerFloat("m_fAtten0", m_fAtten0));
    pkStrings->Add(FormatViewerFloat("m_fAtten1", m_fAtten1));
    pkStrings->Add(FormatViewerFloat("m_fAtten2", m_fAtten2));
}
