/*
 * Owns a block of raw bytes and carries it through loading, saving, cloning and comparison.
 * Changes to the block go through the two SetData overloads: one copies the caller's bytes and
 * passes the copy to the other, which takes ownership. They keep the rule the rest relies on, that
 * a size above 0 means there is an array.
 */
#include "engine/main/NiBinaryExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cstring>

NiImplementRTTI(NiBinaryExtraData, NiExtraData);
NiImplementCreateObject(NiBinaryExtraData)

    NiBinaryExtraData::NiBinaryExtraData(uint32_t uiSize, const uint8_t* pucData)
{
    SetData(uiSize, pucData);
}

NiBinaryExtraData::~NiBinaryExtraData() = default;

void NiBinaryExtraData::SetData(uint32_t uiSize, const uint8_t* pucData)
{
    if (!pucData || uiSize == 0)
    {
        m_pucData.reset();
        m_uiSize = 0;
        return;
    }
    // Copied before the old array is released, so the source may be this object's own data.
    std::unique_ptr<uint8_t[]> spCopy(new uint8_t[uiSize]);
    std::memcpy(spCopy.get(), pucData, uiSize);
    SetData(uiSize, std::move(spCopy));
}

void NiBinaryExtraData::SetData(uint32_t uiSize, std::unique_ptr<uint8_t[]> spData)
{
    m_pucData = std::move(spData);
    // A null array forces the size to 0, whatever size was passed.
    m_uiSize = m_pucData ? uiSize : 0;
}

NiObject* NiBinaryExtraData::CreateClone(CloningProcess& kCloning)
{
    NiBinaryExtraData* pkClone = new NiBinaryExtraData;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiBinaryExtraData::CopyMembers(NiBinaryExtraData* pkDest, CloningProcess& kCloning)
{
    NiExtraData::CopyMembers(pkDest, kCloning);
    // The raw pointer selects the copying overload, so the clone gets bytes of its own.
    pkDest->SetData(m_uiSize, m_pucData.get());
}

void NiBinaryExtraData::LoadBinary(NifStream& kStream)
{
    NiExtraData::LoadBinary(kStream);
    uint32_t uiSize = 0;
    // A count that can't be read is treated like a count of 0 and leaves the object empty.
    if (!kStream.ReadCount(uiSize, 1) || uiSize == 0)
    {
        SetData(0, nullptr);
        return;
    }
    std::unique_ptr<uint8_t[]> spData(new uint8_t[uiSize]);
    kStream.GetInput()->ReadBytes(spData.get(), uiSize);
    // Hands the filled array over without a second copy.
    SetData(uiSize, std::move(spData));
}

void NiBinaryExtraData::LinkObject(NifStream& kStream)
{
    NiExtraData::LinkObject(kStream);
}

bool NiBinaryExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiBinaryExtraData::SaveBinary(NifStream& kStream)
{
    NiExtraData::SaveBinary(kStream);
    kStream.WriteValue(m_uiSize);
    if (m_uiSize)
        kStream.GetOutput()->WriteBytes(m_pucData.get(), m_uiSize);
}

bool NiBinaryExtraData::IsEqual(NiObject* pkObject)
{
    // Requires exactly the same class. The base comparison is not called, so only the bytes
    // decide.
    if (!pkObject || pkObject->GetRTTI() != GetRTTI())
        return false;
    const NiBinaryExtraData* pkOther = static_cast<const NiBinaryExtraData*>(pkObject);
    // Sizes are compared first, so memcmp stays within both arrays; it is skipped for size 0,
    // where either pointer may be null.
    return m_uiSize == pkOther->m_uiSize &&
           (m_uiSize == 0 || std::memcmp(m_pucData.get(), pkOther->m_pucData.get(), m_uiSize) == 0);
}

void NiBinaryExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiBinaryExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("m_uiSize", m_uiSize));
}
