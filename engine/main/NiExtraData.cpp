/*
 * Gives extra data its name and reads both layouts of its block. Newer files store just the name.
 * Older ones store a link to the next extra data and a byte count, and a plain object with bytes
 * is replaced by a binary one while loading. The old link is resolved in LinkObject and then
 * handed over once through TakeLegacyNext.
 */
#include "engine/main/NiExtraData.h"

#include "engine/main/NiBinaryExtraData.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiExtraData, NiObject);
NiImplementCreateObject(NiExtraData)

    namespace
{
    constexpr uint32_t kVersionNamedExtraData = NifStream::MakeVersion(5, 0, 0, 11);
}

NiExtraData::NiExtraData(const char* pcName)
{
    SetName(pcName);
}

NiExtraData::~NiExtraData() = default;

void NiExtraData::SetName(const char* pcName)
{
    // An empty name is stored as null, so both count as unnamed.
    m_pcName = (pcName && *pcName) ? NiCopyText(pcName) : nullptr;
}

NiExtraData* NiExtraData::TakeLegacyNext()
{
    // Clearing the pointer makes a second call return null.
    NiExtraData* pkNext = m_pkLegacyNext;
    m_pkLegacyNext = nullptr;
    return pkNext;
}

void NiExtraData::CopyMembers(NiExtraData* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    pkDest->SetName(GetName());
}

void NiExtraData::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    if (kStream.GetFileVersion() >= kVersionNamedExtraData)
    {
        m_pcName = kStream.ReadString();
        return;
    }

    // Old layout: the next object of the owner's chain and a byte count. Only a plain
    // NiExtraData carries that many bytes; it becomes an NiBinaryExtraData.
    kStream.ReadLinkID();
    // For a derived class the count is read and ignored; its own LoadBinary then reads the data
    // that follows.
    uint32_t uiBytes = 0;
    kStream.ReadValue(uiBytes);
    if (uiBytes == 0 || !NiIsExactKindOf(NiExtraData, this))
        return;
    // Tested before allocating, so that a corrupt count is reported instead of requesting that
    // much memory.
    if (!kStream.GetInput()->HasRemaining(uiBytes))
    {
        kStream.ReportBadData("extra data bytes exceed the file");
        return;
    }
    std::unique_ptr<uint8_t[]> spBytes(new uint8_t[uiBytes]);
    kStream.GetInput()->ReadBytes(spBytes.get(), uiBytes);
    NiBinaryExtraData* pkBinary = new NiBinaryExtraData;
    // Holds a reference until the end of the function, across the replacement.
    NiExtraDataPtr spHold = pkBinary;
    pkBinary->SetData(uiBytes, std::move(spBytes));
    kStream.ReplaceCurrentObject(pkBinary);
}

void NiExtraData::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersionNamedExtraData)
    {
        // Takes up the link id that LoadBinary read for the same versions; the two tests must
        // agree.
        m_pkLegacyNext = static_cast<NiExtraData*>(kStream.ResolveNextLink(&NiExtraData::ms_RTTI));
    }
}

bool NiExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiExtraData::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteString(GetName());
}

bool NiExtraData::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    return NiTextEqual(GetName(), static_cast<NiExtraData*>(pkObject)->GetName());
}

void NiExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiExtraData::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("m_pcName", GetName()));
}
