/*
 * Gives an object a name, extra data sorted by unique name, and a linked chain of controllers, and
 * carries all three through cloning, comparison and streaming. Extra data lives in a counted array
 * whose order the binary search relies on, so insertion and removal keep it sorted and without
 * gaps. Loading runs in three steps: LoadBinary reads link ids, LinkObject resolves them in the
 * same order, and PostLinkObject unpacks the older extra-data chain, drops vertex weights and
 * checks the controllers. Saving registers the streamable parts first and then writes links to the
 * same ones.
 */
#include "engine/main/NiObjectNET.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiExtraData.h"
#include "engine/main/NiText.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiVertWeightsExtraData.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <string>
#include <string_view>
#include <unordered_set>
#include <utility>
#include <vector>

NiImplementRTTI(NiObjectNET, NiObject);

namespace
{
constexpr uint32_t kVersionExtraDataList = NifStream::MakeVersion(5, 0, 0, 11);

// Adds loaded entries to a sorted extra-data array at once, as AddExtraData one by one would
// (unnamed ones get their default names, a later entry of a name that is held already is
// dropped), sorting once: one by one, n entries in falling order would take n * n steps.
void AddExtraDataInBulk(std::unique_ptr<NiExtraDataPtr[]>& rspExtra, uint32_t& ruiCount,
                        uint32_t& ruiCapacity, const std::vector<NiExtraData*>& kData)
{
    // The views borrow the names' text instead of copying it. They stay valid because only entries
    // that are kept put a name in here, and kAll holds those entries; moving or sorting the
    // pointers does not move the text.
    std::unordered_set<std::string_view> kNames;
    for (uint32_t i = 0; i < ruiCount; ++i)
        kNames.insert(rspExtra[i]->GetName());
    std::vector<NiExtraDataPtr> kAll;
    kAll.reserve(ruiCount + kData.size());
    for (uint32_t i = 0; i < ruiCount; ++i)
        kAll.push_back(std::move(rspExtra[i]));
    for (NiExtraData* pkData : kData)
    {
        // Holding a reference here means that a rejected entry with no other owner is freed at the
        // end of its turn.
        NiExtraDataPtr spData = pkData;
        if (!spData)
            continue;
        if (!spData->GetName())
        {
            const char* pcClass = spData->GetRTTI()->GetName();
            if (pcClass && *pcClass)
            {
                const std::string kClass(pcClass);
                const size_t uiPos = kClass.find("ExtraData");
                // The prefix is the class name up to "ExtraData": "NiStringExtraData" arriving
                // when two entries are held becomes "NiStringED002". A class name without that
                // word, or starting with it, gives just "ED002".
                const std::string kPrefix = (uiPos == std::string::npos || uiPos == 0)
                                                ? std::string()
                                                : kClass.substr(0, uiPos);
                char acNumber[16];
                std::snprintf(acNumber, sizeof(acNumber), "ED%03u",
                              static_cast<uint32_t>(kAll.size()));
                spData->SetName((kPrefix + acNumber).c_str());
            }
        }
        // insert reports false for a name that is already held, so the first entry of a name wins.
        // An entry still unnamed is dropped too, since it could not be sorted.
        if (spData->GetName() && kNames.insert(spData->GetName()).second)
            kAll.push_back(std::move(spData));
    }
    // FindExtraData searches with the same strcmp order, so the two must stay in step. Names are
    // unique by now, so an unstable sort gives one definite result.
    std::sort(kAll.begin(), kAll.end(), [](const NiExtraDataPtr& spA, const NiExtraDataPtr& spB) {
        return std::strcmp(spA->GetName(), spB->GetName()) < 0;
    });
    const uint32_t uiAll = static_cast<uint32_t>(kAll.size());
    // The old array may be replaced here because its entries were moved into kAll above. An array
    // that is large enough is reused with its spare slots.
    if (uiAll > ruiCapacity)
    {
        rspExtra.reset(new NiExtraDataPtr[uiAll]);
        ruiCapacity = uiAll;
    }
    for (uint32_t i = 0; i < uiAll; ++i)
        rspExtra[i] = std::move(kAll[i]);
    ruiCount = uiAll;
}
} // namespace

NiObjectNET::NiObjectNET() = default;

NiObjectNET::~NiObjectNET()
{
    m_pcName.reset();
    RemoveAllExtraData();
    m_spControllers = nullptr;
}

void NiObjectNET::SetName(const char* pcName)
{
    m_pcName = NiCopyText(pcName);
}

// ---- controllers -------------------------------------------------------------------------

NiTimeController* NiObjectNET::GetControllers() const
{
    return m_spControllers;
}

void NiObjectNET::SetControllerHead(NiTimeController* pkController)
{
    m_spControllers = pkController;
}

void NiObjectNET::PrependController(NiTimeController* pkController)
{
    if (!pkController)
        return;
    // A controller already in the chain stays where it is: prepending it would close a loop.
    for (NiTimeController* pkC = m_spControllers; pkC; pkC = pkC->GetNext())
    {
        if (pkC == pkController)
            return;
    }
    // The old head must be linked behind the new one before m_spControllers is overwritten, or the
    // rest of the chain would be lost.
    pkController->SetNext(m_spControllers);
    m_spControllers = pkController;
}

void NiObjectNET::RemoveController(NiTimeController* pkController)
{
    if (!pkController || !m_spControllers)
        return;
    // Unlinking may drop the last reference to the controller, yet its next link is still read and
    // cleared afterwards; this hold keeps it alive until the method returns.
    NiTimeControllerPtr spHold = pkController;
    if (GetControllers() == pkController)
    {
        m_spControllers = pkController->GetNext();
    }
    else
    {
        NiTimeController* pkPrev = m_spControllers;
        while (pkPrev->GetNext() && pkPrev->GetNext() != pkController)
            pkPrev = pkPrev->GetNext();
        // The walk reached the tail without meeting the controller: it belongs to no place in this
        // chain, so its own next link is left alone.
        if (!pkPrev->GetNext())
            return;
        pkPrev->SetNext(pkController->GetNext());
    }
    // A removed controller that lives on elsewhere must not keep pointing into this chain.
    pkController->SetNext(nullptr);
}

// Clears the head only. A controller that someone else still holds keeps its next link, unlike one
// taken out by RemoveController.
void NiObjectNET::RemoveAllControllers()
{
    m_spControllers = nullptr;
}

// Derived types match too, and the search starts at the head, so of several matches the one
// nearest the head is returned.
NiTimeController* NiObjectNET::GetController(const RuntimeType* pkType) const
{
    for (NiTimeController* pkC = m_spControllers; pkC; pkC = pkC->GetNext())
    {
        if (pkC->IsKindOf(pkType))
            return pkC;
    }
    return nullptr;
}

// ---- extra data --------------------------------------------------------------------------

bool NiObjectNET::AddExtraData(NiExtraData* pkData)
{
    if (!pkData)
        return false;
    if (!pkData->GetName())
    {
        const char* pcClass = pkData->GetRTTI()->GetName();
        if (pcClass && *pcClass)
        {
            const std::string kClass(pcClass);
            const size_t uiPos = kClass.find("ExtraData");
            const std::string kPrefix = (uiPos == std::string::npos || uiPos == 0)
                                            ? std::string()
                                            : kClass.substr(0, uiPos);
            char acNumber[16];
            // The number is the present entry count, as in the bulk version, so both ways of
            // adding give the same default names.
            std::snprintf(acNumber, sizeof(acNumber), "ED%03u", m_uiExtraDataCount);
            pkData->SetName((kPrefix + acNumber).c_str());
        }
    }
    return InsertExtraData(pkData);
}

bool NiObjectNET::AddExtraData(const char* pcName, NiExtraData* pkData)
{
    if (!pcName || !pkData)
        return false;
    if (pkData->GetName())
    {
        // An entry that already has another name is refused rather than renamed.
        if (std::strcmp(pkData->GetName(), pcName) != 0)
            return false;
    }
    else
    {
        pkData->SetName(pcName);
    }
    return InsertExtraData(pkData);
}

// Appends the entry and sinks it to its sorted place. On false the entry is not kept, so a caller
// that wants to use it afterwards needs a reference of its own. Entries must keep their names
// while they are in the array, because nothing sorts it again after a rename.
bool NiObjectNET::InsertExtraData(NiExtraData* pkData)
{
    NiExtraDataPtr spData = pkData; // released on every path that does not keep it
    // The array is sorted by name: an unnamed entry has no place in it.
    if (!pkData->GetName())
        return false;

    if (m_uiExtraDataCount == m_uiExtraDataCapacity)
    {
        // Capacity runs 0, 1, 3, 7, 15; the added one lets growth start from an empty array.
        const uint32_t uiCapacity = 2 * m_uiExtraDataCapacity + 1;
        std::unique_ptr<NiExtraDataPtr[]> spNew(new NiExtraDataPtr[uiCapacity]);
        for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
            spNew[i] = std::move(m_ppkExtra[i]);
        m_ppkExtra = std::move(spNew);
        m_uiExtraDataCapacity = uiCapacity;
    }
    m_ppkExtra[m_uiExtraDataCount++] = pkData;

    for (uint32_t i = m_uiExtraDataCount - 1; i > 0; --i)
    {
        const int iOrder = std::strcmp(m_ppkExtra[i]->GetName(), m_ppkExtra[i - 1]->GetName());
        if (iOrder == 0)
        {
            // The new entry has sunk to just above its namesake, so index i is the newcomer and
            // the older entry stays. Adding a second "C" to A, C, E swaps it past E to index 2,
            // meets "C" at index 1 and is removed, which moves E back to index 2.
            RemoveExtraDataIndex(i);
            return false;
        }
        if (iOrder > 0)
            break;
        std::swap(m_ppkExtra[i], m_ppkExtra[i - 1]);
    }
    return true;
}

// Binary search by strcmp. The indices are signed so that iHigh can fall to -1 when the name sorts
// before the first entry, which ends the loop.
int32_t NiObjectNET::FindExtraData(const char* pcName) const
{
    if (!pcName || m_uiExtraDataCount == 0)
        return -1;
    int32_t iLow = 0;
    int32_t iHigh = static_cast<int32_t>(m_uiExtraDataCount) - 1;
    while (iLow <= iHigh)
    {
        const int32_t iMiddle = (iLow + iHigh) / 2;
        const int iOrder = std::strcmp(pcName, m_ppkExtra[iMiddle]->GetName());
        if (iOrder == 0)
            return iMiddle;
        if (iOrder < 0)
            iHigh = iMiddle - 1;
        else
            iLow = iMiddle + 1;
    }
    return -1;
}

NiExtraData* NiObjectNET::GetExtraData(const char* pcName) const
{
    const int32_t iIndex = FindExtraData(pcName);
    return iIndex < 0 ? nullptr : m_ppkExtra[iIndex];
}

NiExtraData* NiObjectNET::GetExtraDataAt(uint32_t uiIndex) const
{
    return uiIndex < m_uiExtraDataCount ? m_ppkExtra[uiIndex] : nullptr;
}

bool NiObjectNET::RemoveExtraData(const char* pcName)
{
    const int32_t iIndex = FindExtraData(pcName);
    if (iIndex < 0)
        return false;
    RemoveExtraDataIndex(static_cast<uint32_t>(iIndex));
    return true;
}

bool NiObjectNET::RemoveExtraDataAt(uint32_t uiIndex)
{
    if (uiIndex >= m_uiExtraDataCount)
        return false;
    RemoveExtraDataIndex(uiIndex);
    return true;
}

// The caller must pass an index below the count. Later entries move down one slot, which keeps the
// name order, and the freed last slot is set to null; capacity is unchanged.
void NiObjectNET::RemoveExtraDataIndex(uint32_t uiIndex)
{
    m_ppkExtra[uiIndex] = nullptr;
    for (uint32_t i = uiIndex; i + 1 < m_uiExtraDataCount; ++i)
        m_ppkExtra[i] = std::move(m_ppkExtra[i + 1]);
    --m_uiExtraDataCount;
    m_ppkExtra[m_uiExtraDataCount] = nullptr;
}

void NiObjectNET::RemoveAllExtraData()
{
    // Removing from the end means that no entry has to be shifted.
    while (m_uiExtraDataCount > 0)
        RemoveExtraDataIndex(m_uiExtraDataCount - 1);
    m_ppkExtra.reset();
    // Capacity must return to zero with the array, so that the next insertion allocates instead of
    // writing through a null pointer.
    m_uiExtraDataCapacity = 0;
}

bool NiObjectNET::SetExtraDataSize(uint32_t uiCapacity)
{
    // Refuses a size that would cut off held entries, and zero; RemoveAllExtraData is the way to
    // give the array up.
    if (uiCapacity == 0 || uiCapacity < m_uiExtraDataCount)
        return false;
    std::unique_ptr<NiExtraDataPtr[]> spNew(new NiExtraDataPtr[uiCapacity]);
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
        spNew[i] = std::move(m_ppkExtra[i]);
    m_ppkExtra = std::move(spNew);
    m_uiExtraDataCapacity = uiCapacity;
    return true;
}

// ---- cloning -----------------------------------------------------------------------------

void NiObjectNET::CopyMembers(NiObjectNET* pkDest, CloningProcess& kCloning)
{
    // Comes first so that the clone map knows pkDest before extra data and controllers are cloned;
    // one that refers back to this object can then find the copy.
    NiObject::CopyMembers(pkDest, kCloning);

    if (kCloning.GetCopyType() == CloningProcess::COPY_EXACT)
    {
        pkDest->SetName(GetName());
    }
    else if (kCloning.GetCopyType() == CloningProcess::COPY_UNIQUE && GetName())
    {
        // With '$' as the append character, "Door" is cloned as "Door$". An unnamed source, or a
        // copy type other than these two, leaves the clone's name unset.
        std::string kName(GetName());
        kName += kCloning.GetAppendChar();
        pkDest->SetName(kName.c_str());
    }

    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        NiExtraData* pkData = m_ppkExtra[i];
        // Going through AddExtraData sorts each clone into the destination by the name it has
        // there and releases one that is not accepted.
        if (pkData->IsCloneable())
            pkDest->AddExtraData(static_cast<NiExtraData*>(pkData->CreateClone(kCloning)));
    }

    // Only the head is asked for a clone here; this method does not walk the chain. ProcessClone
    // likewise calls the head alone.
    if (m_spControllers)
        pkDest->m_spControllers =
            static_cast<NiTimeController*>(m_spControllers->CreateClone(kCloning));
}

void NiObjectNET::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
        m_ppkExtra[i]->ProcessClone(kCloning);
    if (m_spControllers)
        m_spControllers->ProcessClone(kCloning);
}

// ---- equality and viewer -----------------------------------------------------------------

bool NiObjectNET::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast relies on the base check having found equal class names.
    NiObjectNET* pkOther = static_cast<NiObjectNET*>(pkObject);
    if (!NiTextEqual(GetName(), pkOther->GetName()))
        return false;
    if (m_uiExtraDataCount != pkOther->m_uiExtraDataCount)
        return false;
    // Both arrays are sorted by name, so equal sets line up index by index.
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        if (!m_ppkExtra[i]->IsEqual(pkOther->m_ppkExtra[i]))
            return false;
    }
    NiTimeController* pkA = m_spControllers;
    NiTimeController* pkB = pkOther->m_spControllers;
    for (; pkA && pkB; pkA = pkA->GetNext(), pkB = pkB->GetNext())
    {
        if (!pkA->IsEqual(pkB))
            return false;
    }
    // Both chains must end together: after two equal pairs, a third controller on one side makes
    // the objects unequal.
    return !pkA && !pkB;
}

void NiObjectNET::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiObjectNET::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("m_pcName", GetName()));
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
        m_ppkExtra[i]->GetViewerStrings(pkStrings);
    for (NiTimeController* pkC = m_spControllers; pkC; pkC = pkC->GetNext())
        pkC->GetViewerStrings(pkStrings);
}

// ---- streaming ---------------------------------------------------------------------------

void NiObjectNET::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    m_pcName = kStream.ReadString();
    // The ids read here are consumed by LinkObject, so both methods must branch on the same
    // version and keep the order of extra data first, controller last.
    if (kStream.GetFileVersion() < kVersionExtraDataList)
        kStream.ReadLinkID();
    else
        kStream.ReadLinkIDList();
    kStream.ReadLinkID(); // first controller
}

void NiObjectNET::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    if (kStream.GetFileVersion() < kVersionExtraDataList)
    {
        // Older files link just the first entry of a chain. It is remembered here and taken apart
        // in PostLinkObject.
        m_pkLegacyExtraData =
            static_cast<NiExtraData*>(kStream.ResolveNextLink(&NiExtraData::ms_RTTI));
    }
    else
    {
        const uint32_t uiCount = kStream.NextLinkCount();
        if (uiCount)
            SetExtraDataSize(uiCount);
        std::vector<NiExtraData*> kLinked;
        for (uint32_t i = 0; i < uiCount; ++i)
        {
            // Each listed link must be resolved, even one that gives null, or the controller link
            // below would be taken from the wrong position.
            NiExtraData* pkData =
                static_cast<NiExtraData*>(kStream.ResolveNextLink(&NiExtraData::ms_RTTI));
            if (pkData)
                kLinked.push_back(pkData);
        }
        AddExtraDataInBulk(m_ppkExtra, m_uiExtraDataCount, m_uiExtraDataCapacity, kLinked);
    }
    // The loaded head is set as it stands, without PrependController, which would overwrite its
    // next link.
    SetControllerHead(
        static_cast<NiTimeController*>(kStream.ResolveNextLink(&NiTimeController::ms_RTTI)));
}

void NiObjectNET::PostLinkObject(NifStream& kStream)
{
    NiObject::PostLinkObject(kStream);

    if (kStream.GetFileVersion() < kVersionExtraDataList)
    {
        NiExtraData* pkData = m_pkLegacyExtraData;
        m_pkLegacyExtraData = nullptr;
        std::vector<NiExtraDataPtr> kChain; // held: the chain's links are its only owners
        while (pkData)
        {
            NiExtraData* pkNext = pkData->TakeLegacyNext();
            kChain.push_back(pkData);
            pkData = pkNext;
        }
        std::vector<NiExtraData*> kData(kChain.size());
        for (size_t i = 0; i < kChain.size(); ++i)
            kData[i] = kChain[i];
        AddExtraDataInBulk(m_ppkExtra, m_uiExtraDataCount, m_uiExtraDataCapacity, kData);
    }

    // Vertex weights are never kept after loading.
    uint32_t uiKept = 0;
    // Closes the gaps in place while keeping the name order; uiKept is the next slot to fill. With
    // vertex weights at index 1 of four entries, index 0 stays, 2 moves to 1 and 3 moves to 2,
    // leaving a count of 3. The test has already raised uiKept, hence the target uiKept - 1.
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        if (NiIsExactKindOf(NiVertWeightsExtraData, static_cast<NiObject*>(m_ppkExtra[i])))
            m_ppkExtra[i] = nullptr;
        else if (uiKept++ != i)
            m_ppkExtra[uiKept - 1] = std::move(m_ppkExtra[i]);
    }
    for (uint32_t i = uiKept; i < m_uiExtraDataCount; ++i)
        m_ppkExtra[i] = nullptr;
    m_uiExtraDataCount = uiKept;

    CheckControllerChain(kStream);
}

void NiObjectNET::CheckControllerChain(NifStream& kStream)
{
    // A damaged file may close the chain into a loop or put another object's controller into
    // it (whose target pointer would not keep its target alive); both are refused.
    std::unordered_set<const NiTimeController*> kSeen;
    NiTimeController* pkPrev = nullptr;
    for (NiTimeController* pkC = m_spControllers; pkC; pkPrev = pkC, pkC = pkC->GetNext())
    {
        if (!kSeen.insert(pkC).second)
        {
            // pkPrev cannot be null here, since the first controller is always new to the set. For
            // A, B, A the repeat is found with pkPrev at B, and cutting B's link leaves A, B.
            pkPrev->SetNext(nullptr);
            kStream.ReportBadData("a controller chain loops");
            return;
        }
        // A controller without a target passes this test.
        if (pkC->GetTarget() && pkC->GetTarget() != this)
        {
            kStream.ReportBadData("a controller chain holds a controller of another object");
            return;
        }
    }
}

bool NiObjectNET::RegisterStreamables(NifStream& kStream)
{
    // False means that this object was registered before; stopping here keeps shared objects from
    // being walked twice and ends cycles.
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        if (m_ppkExtra[i]->IsStreamable())
            m_ppkExtra[i]->RegisterStreamables(kStream);
    }
    // Registers just the first streamable controller; those behind it are not visited from here.
    NiTimeController* pkC = m_spControllers;
    while (pkC && !pkC->IsStreamable())
        pkC = pkC->GetNext();
    if (pkC)
        pkC->RegisterStreamables(kStream);
    return true;
}

void NiObjectNET::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteString(GetName());
    // The count comes before the links in the file, so the streamable entries are counted in a
    // pass of their own. Both passes must use the same test, or a reader would take the wrong
    // number of links.
    uint32_t uiStreamable = 0;
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        if (m_ppkExtra[i]->IsStreamable())
            ++uiStreamable;
    }
    kStream.WriteValue(uiStreamable);
    for (uint32_t i = 0; i < m_uiExtraDataCount; ++i)
    {
        if (m_ppkExtra[i]->IsStreamable())
            kStream.SaveLinkID(m_ppkExtra[i]);
    }
    // Must pick the same controller as RegisterStreamables, so that the link names a registered
    // object. With none streamable a null is passed, and the controller field still has its place
    // after the list.
    NiTimeController* pkC = m_spControllers;
    while (pkC && !pkC->IsStreamable())
        pkC = pkC->GetNext();
    kStream.SaveLinkID(pkC);
}
