/*
 * Carries one bounding volume through a NifStream save and load, and cuts or replaces that
 * volume's bytes in the saved file. SaveVolumeFile wraps the volume in a holder whose SaveBinary
 * writes it between two marker words. RecordOf and SpliceRecord then find the record by the first
 * marker and by its fixed distance from the end of the file. LoadVolumeFile runs LoadBinary, which
 * checks both markers, and passes the volume on to the caller.
 */
#include "engine/collision/tests/VolumeStreamSupport.h"

#include "engine/collision/tests/CollisionTestSupport.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstring>
#include <memory>

namespace colltest
{
NiImplementRTTI(VolumeHolder, NiObject);
NiImplementCreateObject(VolumeHolder)

    VolumeHolder::~VolumeHolder()
{
    // The holder owns its volume, so whoever takes the volume out must null this pointer first.
    delete m_pkVolume;
}

void VolumeHolder::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    uint32_t uiMarker = 0;
    kStream.ReadValue(uiMarker);
    if (uiMarker != BEFORE)
    {
        kStream.ReportBadData("VolumeHolder: no marker before the volume");
        return;
    }
    m_pkVolume = BoundingVolume::CreateFromStream(kStream);
    if (!m_pkVolume)
        return;
    kStream.ReadValue(uiMarker);
    // The volume stays in m_pkVolume even on this error, and the destructor frees it.
    if (uiMarker != AFTER)
        kStream.ReportBadData("VolumeHolder: the volume record was misread");
}

void VolumeHolder::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
}

bool VolumeHolder::RegisterStreamables(NifStream& kStream)
{
    return kStream.RegisterObject(this);
}

void VolumeHolder::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteValue(BEFORE);
    if (m_pkVolume)
        m_pkVolume->SaveBinary(kStream);
    kStream.WriteValue(AFTER);
}

bool VolumeHolder::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    const VolumeHolder* pkOther = static_cast<VolumeHolder*>(pkObject);
    // With a null on either side, the holders are equal only if both are null.
    if (!m_pkVolume || !pkOther->m_pkVolume)
        return m_pkVolume == pkOther->m_pkVolume;
    return m_pkVolume->IsEqual(*pkOther->m_pkVolume);
}

void EnsureVolumeHolderClass()
{
    EnsureCollisionLibrary();
    RegisterCreateFunction("VolumeHolder", &VolumeHolder::CreateObject);
}

std::vector<uint8_t> SaveVolumeFile(BoundingVolume* pkVolume)
{
    // The holder deletes the volume when it dies, so the caller must not use pkVolume after this
    // call.
    NiPointer<VolumeHolder> spHolder = new VolumeHolder(pkVolume);
    NifStream kStream;
    kStream.InsertObject(spHolder);
    std::unique_ptr<uint8_t[]> spBuffer;
    uint32_t uiSize = 0;
    if (!kStream.SaveToMemory(spBuffer, uiSize))
        return {};
    return std::vector<uint8_t>(spBuffer.get(), spBuffer.get() + uiSize);
}

namespace
{
size_t Find(const std::vector<uint8_t>& kFile, uint32_t uiMarker, size_t uiFrom)
{
    uint8_t aucMarker[4];
    std::memcpy(aucMarker, &uiMarker, 4);
    auto it = std::search(kFile.begin() + static_cast<std::ptrdiff_t>(uiFrom), kFile.end(),
                          aucMarker, aucMarker + 4);
    // Without a match this is kFile.size(), since std::search then returns the end.
    return static_cast<size_t>(it - kFile.begin());
}
} // namespace

std::vector<uint8_t> RecordOf(const std::vector<uint8_t>& kFile)
{
    const size_t uiBefore = Find(kFile, VolumeHolder::BEFORE, 0);
    // The record is followed by the end marker and the top-level list (count 1, id 0).
    const size_t uiAfter = kFile.size() - 12;
    // In a 100-byte file with the marker at 40, the record is bytes 44 to 87. A missing marker
    // gives uiBefore = 100, and 104 > 88 returns an empty record.
    if (uiBefore + 4 > uiAfter)
        return {};
    return std::vector<uint8_t>(kFile.begin() + static_cast<std::ptrdiff_t>(uiBefore + 4),
                                kFile.begin() + static_cast<std::ptrdiff_t>(uiAfter));
}

std::vector<uint8_t> SpliceRecord(const std::vector<uint8_t>& kFile,
                                  const std::vector<uint8_t>& kRecord)
{
    const size_t uiBefore = Find(kFile, VolumeHolder::BEFORE, 0);
    const size_t uiAfter = kFile.size() - 12;
    std::vector<uint8_t> kResult(kFile.begin(),
                                 kFile.begin() + static_cast<std::ptrdiff_t>(uiBefore + 4));
    kResult.insert(kResult.end(), kRecord.begin(), kRecord.end());
    // The old end marker is kept behind the new bytes, so a record of the wrong length fails the
    // check in LoadBinary.
    kResult.insert(kResult.end(), kFile.begin() + static_cast<std::ptrdiff_t>(uiAfter),
                   kFile.end());
    return kResult;
}

bool LoadVolumeFile(const std::vector<uint8_t>& kFile, BoundingVolume*& rpkVolume)
{
    // Set first, so that both failure returns leave the caller with null.
    rpkVolume = nullptr;
    NifStream kStream;
    if (!kStream.LoadFromMemory(kFile.data(), static_cast<uint32_t>(kFile.size())))
        return false;
    VolumeHolder* pkHolder = NiDynamicCast(VolumeHolder, kStream.GetObjectAt(0));
    if (!pkHolder)
        return false;
    rpkVolume = pkHolder->m_pkVolume;
    // Ownership passes to the caller here; otherwise the holder's destructor would delete the
    // volume just returned.
    pkHolder->m_pkVolume = nullptr;
    return true;
}
} // namespace colltest
