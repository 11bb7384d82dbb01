/*
 * Reads a table of keyframe sequences and keeps it by name, through a load in three stages.
 * LoadBinary reads the entries, loading external sequences at once and leaving embedded ones as
 * link IDs or pending data, depending on the file version. LinkObject turns those into sequences,
 * and PostLinkObject then removes the ones whose references lead back to this manager. Storing
 * goes through AddSequence, so the table holds no null or nameless sequence.
 */
#include "engine/animation/NiKeyframeManager.h"

#include "engine/main/NiAVObject.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiKeyframeManager, NiTimeController);
NiImplementCreateObject(NiKeyframeManager)

namespace
{
constexpr uint32_t kVersionSequenceObjects = NifStream::MakeVersion(4, 1, 0, 3);
} // namespace

NiKeyframeManager::NiKeyframeManager() = default;

NiKeyframeManager::~NiKeyframeManager() = default;

bool NiKeyframeManager::TargetIsRequiredType() const
{
    return NiIsKindOf(NiAVObject, GetTarget());
}

void NiKeyframeManager::AddSequence(NiSequence* pkSequence)
{
    // Null is accepted, so LinkObject can hand over its results unchecked. The key is a copy of
    // the name, so renaming a stored sequence later does not move its entry.
    if (pkSequence && pkSequence->GetName())
        m_kSequences[pkSequence->GetName()] = pkSequence;
}

bool NiKeyframeManager::Reaches(const NiSequence* pkSequence, const NiKeyframeManager* pkManager,
                                std::unordered_set<const NiObject*>& rkSeen)
{
    // The set ends cycles and repeated work. False for a sequence seen before means its search is
    // already done or still running further up the call chain, not that it was searched again.
    if (!pkSequence || !rkSeen.insert(pkSequence).second)
        return false;
    for (uint32_t i = 0; i < pkSequence->GetCount(); ++i)
    {
        // The walk stops at a controller seen before, because its successors are covered by the
        // walk that met it first.
        for (const NiTimeController* pk = pkSequence->GetControllerAt(i);
             pk && rkSeen.insert(pk).second; pk = pk->GetNext())
        {
            // For a sequence whose controller A is followed by this manager, the second step of
            // the walk ends here with true.
            if (pk == pkManager)
                return true;
            if (!NiIsKindOf(NiKeyframeManager, pk))
                continue;
            const auto* pkOther = static_cast<const NiKeyframeManager*>(pk);
            for (const auto& [kName, spHeld] : pkOther->m_kSequences)
                if (Reaches(spHeld, pkManager, rkSeen))
                    return true;
        }
    }
    return false;
}

void NiKeyframeManager::PostLinkObject(NifStream& kStream)
{
    NiTimeController::PostLinkObject(kStream);
    for (auto kIt = m_kSequences.begin(); kIt != m_kSequences.end();)
    {
        // Each sequence needs a fresh set. If two sequences shared a controller that leads back, a
        // common set would already hold it on the second search, and the second sequence would be
        // kept.
        std::unordered_set<const NiObject*> kSeen;
        if (!Reaches(kIt->second, this, kSeen))
        {
            ++kIt;
            continue;
        }
        kStream.ReportBadData("a keyframe sequence leads back to its manager");
        // Erasing drops the reference that closes the cycle and yields the next entry, which is
        // why the loop header does not advance.
        kIt = m_kSequences.erase(kIt);
    }
}

bool NiKeyframeManager::AddSequenceFromFile(std::string_view kPath, const char* pcName, uint32_t uiIndex)
{
    NiSequencePtr spSequence = NiSequence::LoadFromFile(kPath, uiIndex, pcName);
    if (!spSequence || !spSequence->GetName())
        return false;
    AddSequence(spSequence);
    return true;
}

NiSequence* NiKeyframeManager::GetSequence(const char* pcName) const
{
    if (!pcName)
        return nullptr;
    auto kIt = m_kSequences.find(pcName);
    return kIt == m_kSequences.end() ? nullptr : static_cast<NiSequence*>(kIt->second);
}

NiObject* NiKeyframeManager::CreateClone(CloningProcess& kCloning)
{
    NiKeyframeManager* pkClone = new NiKeyframeManager;
    CopyMembers(pkClone, kCloning);
    // The clone gets its own table but shares the sequence objects, so a change made inside a
    // sequence shows in both managers.
    pkClone->m_kSequences = m_kSequences;
    return pkClone;
}

void NiKeyframeManager::LoadBinary(NifStream& kStream)
{
    NiTimeController::LoadBinary(kStream);
    const bool bObjects = kStream.GetFileVersion() >= kVersionSequenceObjects;
    uint32_t uiCount = 0;
    // Each entry holds at least its flag byte.
    if (!kStream.ReadCount(uiCount, 1))
    {
        // LinkObject takes one count per manager in this form, so one must be pushed even when
        // nothing could be read.
        if (bObjects)
            kStream.PushLinkCount(0);
        return;
    }
    uint32_t uiEmbedded = 0;
    for (uint32_t i = 0; i < uiCount && !kStream.HasLoadFailed(); ++i)
    {
        bool bExternal = false;
        kStream.ReadBool(bExternal);
        std::string kName;
        // The older form names all its entries, while the object form names just the external
        // ones, since an embedded sequence object brings its own name.
        if (!bObjects || bExternal)
            kStream.ReadString(kName);
        if (bExternal)
        {
            std::string kFile;
            uint32_t uiIndex = 0;
            kStream.ReadString(kFile);
            kStream.ReadValue(uiIndex);
            // A sequence that cannot be loaded is left out.
            if (!kStream.HasLoadFailed())
                AddSequenceFromFile(kFile, kName.empty() ? nullptr : kName.c_str(), uiIndex);
        }
        else if (bObjects)
        {
            kStream.ReadLinkID();
            ++uiEmbedded;
        }
        else
        {
            NiSequence::Pending kPending;
            kPending.kName = std::move(kName);
            // A failed read ends the loop, but the entries gathered so far stay pending.
            if (!NiSequence::ReadPairs(kStream, kPending))
                break;
            m_kPending.push_back(std::move(kPending));
        }
    }
    // Counts just the link IDs read: three entries of which one is external push 2.
    if (bObjects)
        kStream.PushLinkCount(uiEmbedded);
}

void NiKeyframeManager::LinkObject(NifStream& kStream)
{
    NiTimeController::LinkObject(kStream);
    if (kStream.GetFileVersion() >= kVersionSequenceObjects)
    {
        const uint32_t uiCount = kStream.NextLinkCount();
        // Links resolve in the order their IDs were read, so every one must be taken, even if it
        // yields no sequence.
        for (uint32_t i = 0; i < uiCount; ++i)
            AddSequence(static_cast<NiSequence*>(kStream.ResolveNextLink(&NiSequence::ms_RTTI)));
        return;
    }
    for (const NiSequence::Pending& kPending : m_kPending)
        AddSequence(NiSequence::LinkPending(kStream, kPending));
    m_kPending.clear();
}

bool NiKeyframeManager::RegisterStreamables(NifStream& kStream)
{
    return NiTimeController::RegisterStreamables(kStream);
}

void NiKeyframeManager::SaveBinary(NifStream& kStream)
{
    // The sequences are not written: the legacy form is read, never produced.
    NiTimeController::SaveBinary(kStream);
}

bool NiKeyframeManager::IsEqual(NiObject* pkObject)
{
    if (!NiTimeController::IsEqual(pkObject))
        return false;
    NiKeyframeManager* pkOther = static_cast<NiKeyframeManager*>(pkObject);
    // With equal sizes and unique names, finding each of our names in the other table is enough;
    // no second pass the other way is needed.
    if (m_kSequences.size() != pkOther->m_kSequences.size())
        return false;
    for (const auto& [kName, spSequence] : m_kSequences)
    {
        NiSequence* pkTheirs = pkOther->GetSequence(kName.c_str());
        if (!pkTheirs || !spSequence->IsEqual(pkTheirs))
            return false;
    }
    return true;
}

void NiKeyframeManager::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiTimeController::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiKeyframeManager::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerUnsigned("sequences", GetSequenceCount()));
}
