/*
 * Extends the point light with a spot angle, an exponent and a world direction. The angle and
 * exponent are copied, streamed and compared, while the direction is derived from the world
 * rotation in UpdateWorldData. A new, cloned or loaded light therefore needs a world update before
 * its direction can be used.
 */
#include "engine/main/NiSpotLight.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSpotLight, NiPointLight);
NiImplementCreateObject(NiSpotLight)

    NiSpotLight::NiSpotLight() = default;

void NiSpotLight::UpdateWorldData()
{
    NiPointLight::UpdateWorldData();
    // The base update runs first so that m_kWorld is current. An identity rotation gives (1, 0,
    // 0), which is also the field's default.
    m_kWorldDir = m_kWorld.m_Rotate.GetCol(0);
    IncRevisionID();
}

NiObject* NiSpotLight::CreateClone(CloningProcess& kCloning)
{
    NiSpotLight* pkClone = new NiSpotLight;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiSpotLight::CopyMembers(NiSpotLight* pkDest, CloningProcess& kCloning)
{
    NiPointLight::CopyMembers(pkDest, kCloning);
    pkDest->m_fSpotAngle = m_fSpotAngle;
    // m_kWorldDir is not copied, so the clone holds its default until its own update.
    pkDest->m_fSpotExponent = m_fSpotExponent;
}

void NiSpotLight::LoadBinary(NifStream& kStream)
{
    NiPointLight::LoadBinary(kStream);
    // Same order as in SaveBinary: angle, then exponent.
    kStream.ReadValue(m_fSpotAngle);
    kStream.ReadValue(m_fSpotExponent);
}

void NiSpotLight::LinkObject(NifStream& kStream)
{
    NiPointLight::LinkObject(kStream);
}

bool NiSpotLight::RegisterStreamables(NifStream& kStream)
{
    return NiPointLight::RegisterStreamables(kStream);
}

void NiSpotLight::SaveBinary(NifStream& kStream)
{
    NiPointLight::SaveBinary(kStream);
    kStream.WriteValue(m_fSpotAngle);
    kStream.WriteValue(m_fSpotExponent);
}

bool NiSpotLight::IsEqual(NiObject* pkObject)
{
    if (!NiPointLight::IsEqual(pkObject))
        return false;
    NiSpotLight* pkOther = static_cast<NiSpotLight*>(pkObject);
    // Exact float comparison, without a tolerance.
    return m_fSpotAngle == pkOther->m_fSpotAngle && m_fSpotExponent == pkOther->m_fSpotExponent;
}

void NiSpotLight::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiPointLight::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSpotLight::ms_RTTI.GetName()));
    pkStrings->Add(m_kWorldDir.FormatViewerString("m_kWorldDir"));
    pkStrings->Add(FormatViewerFloat("m_fSpotAngle", m_fSpotAngle));
    pkStrings->Add(FormatViewerFloat("m_fSpotExponent", m_fSpotExponent));
}
