/*
 * Holds a named animation sequence as two parallel lists, target names and transform controllers,
 * with optional text keys. LoadFromFile opens a file and passes it to LoadFromStream, which takes
 * a ready sequence object or converts an older stream helper. When a sequence is streamed, names
 * and links are read first and paired once the links can be resolved: LoadBinary and LinkObject do
 * this for the object itself, ReadPairs and LinkPending through a Pending record. Saving writes
 * the base part alone.
 */
#include "engine/animation/NiSequence.h"

#include "engine/animation/NiSequenceStreamHelper.h"
#include "engine/main/NiStringExtraData.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

NiImplementRTTI(NiSequence, NiObject);
NiImplementCreateObject(NiSequence)

namespace
{
// From this version on a file holds sequences as objects; in earlier ones a stream helper carries
// the parts.
constexpr uint32_t kVersionSequenceObjects = NifStream::MakeVersion(4, 1, 0, 3);
constexpr uint32_t kStreamArraySize = 12;

// The sequence held by a stream helper: text keys from its extra data, then each further extra
// data's string paired with the next controller of its chain. The helper is left without extra
// data and with its controllers unlinked from each other.
NiSequencePtr ConvertStreamHelper(NiSequenceStreamHelper* pkHelper, const char* pcName)
{
    // A given name wins over the helper's own.
    NiSequencePtr spSequence = new NiSequence(pcName ? pcName : pkHelper->GetName(), kStreamArraySize, kStreamArraySize);
    std::vector<NiExtraDataPtr> kExtra;
    for (uint32_t i = 0; i < pkHelper->GetExtraDataCount(); ++i)
        kExtra.push_back(pkHelper->GetExtraDataAt(i));
    bool bTextKeys = false;
    NiTimeControllerPtr spController = pkHelper->GetControllers();
    for (NiExtraData* pkExtra : kExtra)
    {
        if (!pkExtra)
            continue;
        // The first text keys use up no controller. With extra data of text keys, "A" and "B" and
        // a chain of two controllers, "A" gets the first controller and "B" the second.
        if (!bTextKeys && NiIsKindOf(NiTextKeyExtraData, pkExtra))
        {
            spSequence->SetTextKeys(static_cast<NiTextKeyExtraData*>(pkExtra));
            bTextKeys = true;
            continue;
        }
        NiStringExtraData* pkString = NiDynamicCast(NiStringExtraData, pkExtra);
        NiTimeControllerPtr spThis = spController;
        if (spController)
        {
            // The walk moves on before the link is cut, since cutting first would lose the rest of
            // the chain. spThis keeps the detached controller alive until it is stored.
            spController = spController->GetNext();
            spThis->SetNext(nullptr);
        }
        // A name without a controller keeps its place with none.
        NiTimeController* pkThis = spThis;
        // Extra data that is not a string gives a null name, and a controller of another class a
        // null controller; the pair is added either way, so later pairs keep their places.
        spSequence->AddNameAndController(pkString ? pkString->GetValue() : nullptr,
                                         NiDynamicCast(NiTransformController, pkThis));
    }
    pkHelper->RemoveAllExtraData();
    return spSequence;
}
} // namespace

NiSequence::NiSequence() = default;

// uiArraySize just reserves room and the lists start empty; the third parameter is unused.
NiSequence::NiSequence(const char* pcName, uint32_t uiArraySize, uint32_t) : m_pcName(NiCopyText(pcName))
{
    m_kNames.reserve(uiArraySize);
    m_kControllers.reserve(uiArraySize);
}

NiSequence::~NiSequence() = default;

void NiSequence::SetName(const char* pcName)
{
    m_pcName = NiCopyText(pcName);
}

// Names and controllers are matched by index, so both lists must grow together. The returned index
// is valid for both.
uint32_t NiSequence::AddNameAndController(const char* pcName, NiTransformController* pkController)
{
    m_kNames.push_back(NiCopyText(pcName));
    m_kControllers.push_back(pkController);
    return static_cast<uint32_t>(m_kNames.size() - 1);
}

const char* NiSequence::GetNameAt(uint32_t uiIndex) const
{
    return uiIndex < m_kNames.size() ? m_kNames[uiIndex].get() : nullptr;
}

NiTransformController* NiSequence::GetControllerAt(uint32_t uiIndex) const
{
    return uiIndex < m_kControllers.size() ? static_cast<NiTransformController*>(m_kControllers[uiIndex]) : nullptr;
}

NiSequencePtr NiSequence::LoadFromStream(NifStream& kStream, uint32_t uiIndex, const char* pcName)
{
    // A bad index, an object of an unexpected class or a helper in a newer file all end in a null
    // result.
    if (uiIndex >= kStream.GetObjectCount())
        return nullptr;
    NiObject* pkObject = kStream.GetObjectAt(uiIndex);
    NiSequencePtr spSequence;
    if (kStream.GetFileVersion() >= kVersionSequenceObjects)
        spSequence = NiDynamicCast(NiSequence, pkObject);
    else if (NiSequenceStreamHelper* pkHelper = NiDynamicCast(NiSequenceStreamHelper, pkObject))
        spSequence = ConvertStreamHelper(pkHelper, pcName);
    // Needed for ready sequence objects, which come with the name stored in the file; without
    // pcName that name stays.
    if (spSequence && pcName)
        spSequence->SetName(pcName);
    return spSequence;
}

NiSequencePtr NiSequence::LoadFromFile(std::string_view kPath, uint32_t uiIndex, const char* pcName)
{
    // Old manager files load their external sequences while they are read themselves: files
    // that name each other, or a chain too deep, are refused.
    constexpr size_t kMaxDepth = 8;
    // Holds the paths this thread is loading at the moment, outermost first. If a.kf leads to b.kf
    // and that back to a.kf, the second a.kf is found here and gives null.
    thread_local std::vector<std::string> s_kOpen;
    if (s_kOpen.size() >= kMaxDepth)
        return nullptr;
    for (const std::string& kOpen : s_kOpen)
    {
        // Compares the exact text, so one file under two spellings is not recognised; the depth
        // limit still ends such a loop at the ninth nested load.
        if (kOpen == kPath)
            return nullptr;
    }
    s_kOpen.emplace_back(kPath);
    NiSequencePtr spSequence;
    {
        NifStream kStream;
        // The path must stay on the list during this call, because nested loads start inside it.
        // The smart pointer keeps the sequence alive after the stream is gone.
        if (kStream.LoadFile(kPath))
            spSequence = LoadFromStream(kStream, uiIndex, pcName);
    }
    s_kOpen.pop_back();
    return spSequence;
}

NiObject* NiSequence::CreateClone(CloningProcess& kCloning)
{
    NiSequence* pkClone = new NiSequence(m_pcName.get(), GetCount(), kStreamArraySize);
    NiObject::CopyMembers(pkClone, kCloning);
    // Names are copied, but the clone points to the same controllers and text keys as the source.
    for (uint32_t i = 0; i < GetCount(); ++i)
        pkClone->AddNameAndController(m_kNames[i].get(), m_kControllers[i]);
    pkClone->m_spTextKeys = m_spTextKeys;
    pkClone->m_uiValue = m_uiValue;
    return pkClone;
}

// ---- streaming -------------------------------------------------------------------------------

bool NiSequence::ReadPairs(NifStream& kStream, Pending& rkPending)
{
    // Links are only noted here, text keys first and then one for each pair. Whoever resolves them
    // must follow the same order, as LinkPending and LinkObject do.
    kStream.ReadValue(rkPending.uiValue);
    kStream.ReadLinkID();
    uint32_t uiCount = 0;
    // Each pair holds at least a text length and a link.
    if (!kStream.ReadCount(uiCount, 8))
        return false;
    rkPending.kTargets.resize(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        kStream.ReadString(rkPending.kTargets[i]);
        kStream.ReadLinkID();
    }
    return true;
}

NiSequencePtr NiSequence::LinkPending(NifStream& kStream, const Pending& rkPending)
{
    NiSequencePtr spSequence = new NiSequence(rkPending.kName.c_str(), kStreamArraySize, kStreamArraySize);
    spSequence->m_uiValue = rkPending.uiValue;
    // Must come before the loop, because each ResolveNextLink call takes the next link in reading
    // order.
    spSequence->m_spTextKeys = static_cast<NiTextKeyExtraData*>(kStream.ResolveNextLink(&NiTextKeyExtraData::ms_RTTI));
    for (const std::string& kTarget : rkPending.kTargets)
    {
        spSequence->AddNameAndController(
            kTarget.c_str(), static_cast<NiTransformController*>(kStream.ResolveNextLink(&NiTransformController::ms_RTTI)));
    }
    return spSequence;
}

void NiSequence::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    Pending kPending;
    kStream.ReadString(kPending.kName);
    m_pcName = NiCopyText(kPending.kName.empty() ? nullptr : kPending.kName.c_str());
    // If the count is refused, kTargets stays empty, and LinkObject then resolves the text key
    // link alone.
    ReadPairs(kStream, kPending);
    m_uiValue = kPending.uiValue;
    // The names wait here until LinkObject, when the controllers they belong to can be resolved.
    m_kPendingTargets = std::move(kPending.kTargets);
}

void NiSequence::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    m_spTextKeys = static_cast<NiTextKeyExtraData*>(kStream.ResolveNextLink(&NiTextKeyExtraData::ms_RTTI));
    for (const std::string& kTarget : m_kPendingTargets)
    {
        // A link is taken for each name, even an empty one, or the following names would get the
        // wrong controllers. Empty text becomes a null name.
        AddNameAndController(kTarget.empty() ? nullptr : kTarget.c_str(),
                             static_cast<NiTransformController*>(kStream.ResolveNextLink(&NiTransformController::ms_RTTI)));
    }
    // Pairs are appended, so names left here would be added again by another call.
    m_kPendingTargets.clear();
}

bool NiSequence::RegisterStreamables(NifStream& kStream)
{
    return NiObject::RegisterStreamables(kStream);
}

void NiSequence::SaveBinary(NifStream& kStream)
{
    // The legacy form is read, never written.
    NiObject::SaveBinary(kStream);
}

// Two sequences match when their names and their target names agree in order; controllers, text
// keys and m_uiValue are not compared.
bool NiSequence::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    NiSequence* pkOther = static_cast<NiSequence*>(pkObject);
    auto SameText = [](const char* pcA, const char* pcB) {
        // Two nulls match and a null never matches text. The null tests come first because a
        // string_view must not be built from a null pointer.
        return (!pcA && !pcB) || (pcA && pcB && std::string_view(pcA) == pcB);
    };
    if (!SameText(GetName(), pkOther->GetName()) || GetCount() != pkOther->GetCount())
        return false;
    for (uint32_t i = 0; i < GetCount(); ++i)
    {
        if (!SameText(GetNameAt(i), pkOther->GetNameAt(i)))
            return false;
    }
    return true;
}

void NiSequence::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiSequence::ms_RTTI.GetName()));
    pkStrings->Add(FormatViewerString("m_pcName", GetName()));
}
