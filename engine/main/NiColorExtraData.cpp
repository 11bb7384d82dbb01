/*
 * Streams, clones and compares one RGBA colour on top of what the extra data base handles. Each
 * step runs the base first, because the base's part of the block, such as the name, comes before
 * the colour. Old files hold three floats, newer ones four; saving writes the four-component form.
 */
#include "engine/main/NiColorExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiColorExtraData, NiExtraData);
NiImplementCreateObject(NiColorExtraData)

    NiColorExtraData::~NiColorExtraData() = default;

NiObject* NiColorExtraData::CreateClone(CloningProcess& kCloning)
{
    NiColorExtraData* pkClone = new NiColorExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiColorExtraData::CopyMembers(NiColorExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    pkDest->m_kColor = m_kColor;
}

void NiColorExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= NifStream::MakeVersion(5, 0, 0, 14))
    {
        kStream.ReadColorA(m_kColor);
        return;
    }
    float afRGB[3];
    kStream.ReadValues(afRGB, 3);
    // Without a stored alpha the colour becomes opaque, as in the default constructor.
    m_kColor = NiColorA(afRGB[0], afRGB[1], afRGB[2], 1.0f);
}

void NiColorExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiColorExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiColorExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteColorA(m_kColor);
}

bool NiColorExtraData::IsEqual(NiObject* pkObject)
{
    // The exact class must match, which makes the cast below valid.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    return m_kColor == static_cast<NiColorExtraData*>(pkObject)->m_kColor;
}

void NiColorExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiColorExtraData::ms_RTTI.GetName()));
    pkStrings->Add(m_kColor.FormatViewerString("Color = "));
}
