/*
 * Makes the ambient light a concrete class that can be created, cloned and streamed, while the
 * work on its data is left to NiLight. Nothing is read or written beyond the base's part, so the
 * stream layout is that of NiLight.
 */
#include "engine/main/NiAmbientLight.h"

#include "engine/main/NiViewerStrings.h"

NiImplementRTTI(NiAmbientLight, NiLight);
NiImplementCreateObject(NiAmbientLight)

    NiAmbientLight::NiAmbientLight() = default;

NiObject* NiAmbientLight::CreateClone(CloningProcess& kCloning)
{
    // Created here rather than in the base so that the copy has this class's type.
    NiAmbientLight* pkClone = new NiAmbientLight;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiAmbientLight::CopyMembers(NiAmbientLight* pkDest, CloningProcess& kCloning)
{
    NiLight::CopyMembers(pkDest, kCloning);
}

void NiAmbientLight::LoadBinary(NifStream& kStream)
{
    NiLight::LoadBinary(kStream);
}

void NiAmbientLight::LinkObject(NifStream& kStream)
{
    NiLight::LinkObject(kStream);
}

bool NiAmbientLight::RegisterStreamables(NifStream& kStream)
{
    return NiLight::RegisterStreamables(kStream);
}

void NiAmbientLight::SaveBinary(NifStream& kStream)
{
    NiLight::SaveBinary(kStream);
}

bool NiAmbientLight::IsEqual(NiObject* pkObject)
{
    return NiLight::IsEqual(pkObject);
}

void NiAmbientLight::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    // Base lines come first, then this title.
    NiLight::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiAmbientLight::ms_RTTI.GetName()));
}
