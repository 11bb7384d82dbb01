/*
 * Stores, clones, streams and compares a vector of four floats attached as extra data. The
 * constructors, the setter and cloning go through SetValue, while loading fills the array
 * directly. Saving uses the four-float layout, and loading also accepts the older one with three.
 */
#include "engine/main/NiVectorExtraData.h"

#include "engine/main/NiMath.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiVectorExtraData, NiExtraData);
NiImplementCreateObject(NiVectorExtraData)

    NiVectorExtraData::NiVectorExtraData(float fX, float fY, float fZ, float fW)
{
    SetValue(fX, fY, fZ, fW);
}

NiVectorExtraData::NiVectorExtraData(float fX, float fY, float fZ)
{
    SetValue(fX, fY, fZ, 0.0f);
}

NiVectorExtraData::~NiVectorExtraData() = default;

void NiVectorExtraData::SetValue(float fX, float fY, float fZ, float fW)
{
    m_afVector[0] = fX;
    m_afVector[1] = fY;
    m_afVector[2] = fZ;
    m_afVector[3] = fW;
}

NiObject* NiVectorExtraData::CreateClone(CloningProcess& kCloning)
{
    // The clone starts as a zero vector and gets its values, along with the base's part, from
    // CopyMembers.
    NiVectorExtraData* pkClone = new NiVectorExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiVectorExtraData::CopyMembers(NiVectorExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    pkDest->SetValue(m_afVector[0], m_afVector[1], m_afVector[2], m_afVector[3]);
}

void NiVectorExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    const bool bFour = kStream.GetFileVersion() >= NifStream::MakeVersion(5, 0, 0, 14);
    m_afVector[3] = 0.0f;
    kStream.ReadValues(m_afVector, bFour ? 4 : 3);
}

void NiVectorExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiVectorExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiVectorExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValues(m_afVector, 4);
}

bool NiVectorExtraData::IsEqual(NiObject* pkObject)
{
    // The base comparison is not called: the class must match exactly and the base's own data
    // plays no part.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    const float* pfOther = static_cast<NiVectorExtraData*>(pkObject)->m_afVector;
    // The comparison is exact, without tolerance; a NaN component makes even an object unequal to
    // itself.
    return m_afVector[0] == pfOther[0] && m_afVector[1] == pfOther[1] &&
           m_afVector[2] == pfOther[2] && m_afVector[3] == pfOther[3];
}

void NiVectorExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiVectorExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatMathText("Vector = (%5.3f,%5.3f,%5.3f,%5.3f)", m_afVector[0],
                                  m_afVector[1], m_afVector[2], m_afVector[3]));
}
