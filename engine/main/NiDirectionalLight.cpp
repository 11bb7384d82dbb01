/*
 * Derives the light's direction from its world rotation and otherwise relies on the light base for
 * streaming, cloning and comparison. The direction is neither saved nor copied: a loaded or cloned
 * light reports (1, 0, 0) until its first UpdateWorldData.
 */
#include "engine/main/NiDirectionalLight.h"

#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiDirectionalLight, NiLight);
NiImplementCreateObject(NiDirectionalLight)

    NiDirectionalLight::NiDirectionalLight() = default;

void NiDirectionalLight::UpdateWorldData()
{
    // The base must run first, as the direction is taken from the world transform.
    NiLight::UpdateWorldData();
    // An identity rotation gives (1, 0, 0), the same as the initial value.
    m_kWorldDir = m_kWorld.m_Rotate.GetCol(0);
    // The revision rises on every update, even when the direction is unchanged.
    IncRevisionID();
}

NiObject* NiDirectionalLight::CreateClone(CloningProcess& kCloning)
{
    NiDirectionalLight* pkClone = new NiDirectionalLight;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiDirectionalLight::CopyMembers(NiDirectionalLight* pkDest, CloningProcess& kCloning)
{
    NiLight::CopyMembers(pkDest, kCloning);
}

void NiDirectionalLight::LoadBinary(NifStream& kStream)
{
    NiLight::LoadBinary(kStream);
}

void NiDirectionalLight::LinkObject(NifStream& kStream)
{
    NiLight::LinkObject(kStream);
}

bool NiDirectionalLight::RegisterStreamables(NifStream& kStream)
{
    return NiLight::RegisterStreamables(kStream);
}

void NiDirectionalLight::SaveBinary(NifStream& kStream)
{
    NiLight::SaveBinary(kStream);
}

bool NiDirectionalLight::IsEqual(NiObject* pkObject)
{
    return NiLight::IsEqual(pkObject);
}

void NiDirectionalLight::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiLight::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiDirectionalLight::ms_RTTI.GetName()));
}
