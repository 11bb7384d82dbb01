/*
 * Reads past the vertex weights of old files without keeping them, so that the stream stands at
 * the right place for what follows. From the version limit on, a block has no content at all, not
 * even the base's part, and loading, linking and saving all follow that rule.
 */
#include "engine/main/NiVertWeightsExtraData.h"

#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiVertWeightsExtraData, NiExtraData);
NiImplementCreateObject(NiVertWeightsExtraData)

    namespace
{
    constexpr uint32_t kVersionEmptyBlock = NifStream::MakeVersion(5, 0, 0, 16);
}

NiVertWeightsExtraData::~NiVertWeightsExtraData() = default;

NiObject* NiVertWeightsExtraData::CreateClone(CloningProcess& kCloning)
{
    NiVertWeightsExtraData* pkClone = new NiVertWeightsExtraData;
    // There is no CopyMembers of this class, as it has no fields of its own to copy.
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiVertWeightsExtraData::LoadBinary(NifStream& kStream)
{
    if (kStream.GetFileVersion() >= kVersionEmptyBlock)
        return;
    NiExtraData::LoadBinary(kStream);
    uint32_t uiCount = 0;
    if (!kStream.ReadCount(uiCount, sizeof(uint32_t)))
        return;
    // The weights are dropped.
    uint32_t auiSkip[256];
    // Skips the values through a fixed buffer, so the count needs no allocation: 600 values go as
    // 256, 256 and 88. A failed load ends the loop early.
    while (uiCount && !kStream.HasLoadFailed())
    {
        const uint32_t uiChunk = uiCount < 256 ? uiCount : 256;
        kStream.ReadValues(auiSkip, uiChunk);
        uiCount -= uiChunk;
    }
}

void NiVertWeightsExtraData::LinkObject(NifStream& kStream)
{
    // LoadBinary read no base part for these versions, so there is nothing to link.
    if (kStream.GetFileVersion() >= kVersionEmptyBlock)
        return;
    NiExtraData::LinkObject(kStream);
}

bool NiVertWeightsExtraData::RegisterStreamables(NifStream& kStream)
{
    return NiExtraData::RegisterStreamables(kStream);
}

void NiVertWeightsExtraData::SaveBinary(NifStream&) {}

bool NiVertWeightsExtraData::IsEqual(NiObject* pkObject)
{
    // Objects of the same class are equal whatever their base data holds.
    return pkObject && pkObject->GetRTTI() == GetRTTI();
}

void NiVertWeightsExtraData::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiExtraData::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiVertWeightsExtraData::ms_RTTI.GetName()));
}
