/*
 * Keeps an array of slots, each pairing an interpolator with the texts that name what it animates,
 * and plays them on one clock. BindToTargets turns the texts into controllers and blend
 * interpolators. Activate then enters the bound slots in their blend interpolators, Update
 * converts the caller's time to a key time and hands it over with weight and ease, and Deactivate
 * takes the entries out. Blends and morphs are states that Update advances, with -FLT_MAX marking
 * a time not yet set. The rest loads old and new file layouts into the same slots, and saves,
 * compares and clones them.
 */
#include "engine/animation/NiControllerSequence.h"

#include "engine/animation/NiBlendInterpolator.h"
#include "engine/animation/NiControllerManager.h"
#include "engine/animation/NiMultiTargetTransformController.h"
#include "engine/animation/NiSequence.h"
#include "engine/animation/NiTransformController.h"
#include "engine/main/CloningProcess.h"
#include "engine/main/NiAVObject.h"
#include "engine/main/NiAVObjectPalette.h"
#include "engine/main/NiDefaultAVObjectPalette.h"
#include "engine/main/NiProperty.h"
#include "engine/main/NiTArray.h"
#include "engine/main/NiText.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <string>
#include <strings.h>

NiImplementRTTI(NiControllerSequence, NiObject);
NiImplementCreateObject(NiControllerSequence)

namespace
{
// From this version on a slot stores an interpolator with its identifying texts; before it, a slot
// was an object name and a controller link.
constexpr uint32_t kVersionInterpolators = NifStream::MakeVersion(10, 1, 0, 104);
// Files below this version carry one more byte after the timing values.
constexpr uint32_t kVersionDroppedByte = NifStream::MakeVersion(10, 1, 0, 107);
// Up to and including this version each slot holds a further link and a 16-bit value, which
// LoadBinary must read past to stay aligned.
constexpr uint32_t kVersionLastExtraLink = NifStream::MakeVersion(10, 1, 0, 110);
// From this version on a tag stores a palette link and offsets; before it, the texts themselves
// stand in the slot.
constexpr uint32_t kVersionPaletteOffsets = NifStream::MakeVersion(10, 1, 0, 113);
// Files from this version on hold objects of this class; older ones are converted from NiSequence.
constexpr uint32_t kVersionControllerSequences = NifStream::MakeVersion(5, 0, 0, 0);
constexpr uint32_t kPaletteBytesPerSlot = 320;
// A palette reserves 320 bytes per slot, up to this much at first (it grows when needed), so
// that a slot count read from a file cannot ask for a huge buffer.
constexpr uint64_t kMaxInitialPaletteBytes = 1u << 20;

// The product is taken in 64 bits because a large slot count would wrap in 32: 20,000,000 slots
// times 320 is 6.4 billion. 100 slots give 32,000 bytes, while 4,000 slots would give 1,280,000
// and are held to 1,048,576.
uint32_t InitialPaletteCapacity(uint32_t uiSlots)
{
    return static_cast<uint32_t>(std::min<uint64_t>(static_cast<uint64_t>(uiSlots) * kPaletteBytesPerSlot,
                                                    kMaxInitialPaletteBytes));
}
constexpr const char* kPropertyMarker = "PROP";
constexpr const char* kMorphPrefix = "morph:";
// The partner chain is never cyclic; the bound only guards the walk.
constexpr uint32_t kMaxPartnerChain = 4096;

// Matches by prefix and is case-sensitive; a null text is not a morph key.
bool IsMorphText(const char* pcText)
{
    return pcText && std::strncmp(pcText, kMorphPrefix, std::strlen(kMorphPrefix)) == 0;
}

bool HasText(const NiTextKeyExtraData* pkKeys, const char* pcText)
{
    for (uint32_t i = 0; i < pkKeys->GetNumKeys(); ++i)
    {
        if (NiTextEqual(pkKeys->GetKeyAt(i)->GetText(), pcText))
            return true;
    }
    return false;
}

// A null link is accepted and gives an empty slot. An object of another class is reported as bad
// data and also comes back as null, so callers can store the result without a check of their own.
NiInterpolator* ReadInterpolator(NifStream& kStream)
{
    NiObject* pkObject = kStream.ReadLinkedObject();
    NiInterpolator* pkInterpolator = NiDynamicCast(NiInterpolator, pkObject);
    if (pkObject && !pkInterpolator)
        kStream.ReportBadData("a sequence slot's interpolator names another class");
    return pkInterpolator;
}

// Follows the same rule as ReadInterpolator: null is valid, a wrong class is reported and becomes
// null.
NiInterpController* ReadController(NifStream& kStream)
{
    NiObject* pkObject = kStream.ReadLinkedObject();
    NiInterpController* pkController = NiDynamicCast(NiInterpController, pkObject);
    if (pkObject && !pkController)
        kStream.ReportBadData("a sequence slot's controller names another class");
    return pkController;
}

// Moves the controller so that it follows pkAfter directly in the target's chain.
void PlaceAfter(NiObjectNET* pkTarget, NiTimeController* pkController, NiTimeController* pkAfter)
{
    // Nothing to do when there is no anchor, when the controller is its own anchor, or when it
    // already follows the anchor. Linking a controller after itself would close the chain into a
    // loop.
    if (!pkAfter || pkAfter == pkController || pkAfter->GetNext() == pkController)
        return;
    // Removing the controller from the chain can drop the last reference to it, so this one holds
    // it until it is linked again.
    NiTimeControllerPtr spHold = pkController;
    pkTarget->RemoveController(pkController);
    // The controller takes over the anchor's successor before the anchor is changed; in the other
    // order the rest of the chain would be lost.
    pkController->SetNext(pkAfter->GetNext());
    pkAfter->SetNext(pkController);
}
} // namespace

// ---- InterpolatorIDTag -------------------------------------------------------------------------

NiControllerSequence::InterpolatorIDTag::InterpolatorIDTag()
{
    ClearOffsets();
}

NiControllerSequence::InterpolatorIDTag::~InterpolatorIDTag() = default;

void NiControllerSequence::InterpolatorIDTag::SetPalette(NiStringPalette* pkPalette)
{
    m_spPalette = pkPalette;
}

// Marks each text as absent but keeps the palette, so the tag can be filled again and still share
// its strings with the other slots.
void NiControllerSequence::InterpolatorIDTag::ClearOffsets()
{
    for (uint32_t& ruiOffset : m_auiOffsets)
        ruiOffset = NiStringPalette::INVALID_OFFSET;
}

// The result points into the palette rather than to a copy, so it is good no longer than the
// palette's own text.
const char* NiControllerSequence::InterpolatorIDTag::GetText(uint32_t uiText) const
{
    if (uiText >= TEXT_COUNT || !m_spPalette)
        return nullptr;
    return m_spPalette->GetString(m_auiOffsets[uiText]);
}

// Stores the text in the palette and keeps just its offset. Null makes the text absent; the string
// it named before stays in the palette.
void NiControllerSequence::InterpolatorIDTag::SetText(uint32_t uiText, const char* pcText)
{
    if (uiText >= TEXT_COUNT)
        return;
    if (!pcText)
    {
        m_auiOffsets[uiText] = NiStringPalette::INVALID_OFFSET;
        return;
    }
    // A tag without a palette makes a private one. Tags that belong to a sequence should be given
    // the shared palette first, as AllocateArrays does, or their texts end up outside it.
    if (!m_spPalette)
        m_spPalette = new NiStringPalette(kPaletteBytesPerSlot);
    m_auiOffsets[uiText] = m_spPalette->AddString(pcText);
}

// Compares palettes by content and then offsets by number. Two tags that spell the same texts at
// different offsets therefore count as different. With no palette on either side, the offsets
// alone decide.
bool NiControllerSequence::InterpolatorIDTag::IsEqual(const InterpolatorIDTag& kOther) const
{
    if (!m_spPalette || !kOther.m_spPalette)
    {
        if (m_spPalette || kOther.m_spPalette)
            return false;
    }
    else if (m_spPalette != kOther.m_spPalette && !m_spPalette->IsEqual(kOther.m_spPalette))
    {
        return false;
    }
    for (uint32_t i = 0; i < TEXT_COUNT; ++i)
    {
        if (m_auiOffsets[i] != kOther.m_auiOffsets[i])
            return false;
    }
    return true;
}

// ---- construction and content ------------------------------------------------------------------

NiControllerSequence::NiControllerSequence() = default;

NiControllerSequence::NiControllerSequence(const char* pcName, uint32_t uiArraySize,
                                           uint32_t uiArrayGrowBy, NiStringPalette* pkPalette)
    : m_pcName(NiCopyText(pcName)), m_uiArrayGrowBy(uiArrayGrowBy), m_spStringPalette(pkPalette)
{
    // The palette has to exist before AllocateArrays, which hands it to each new tag. A sequence
    // of size zero goes without one until a text is added.
    if (uiArraySize && !m_spStringPalette)
        m_spStringPalette = new NiStringPalette(InitialPaletteCapacity(uiArraySize));
    AllocateArrays(uiArraySize);
}

NiControllerSequence::~NiControllerSequence() = default;

// Replaces both arrays with empty ones, so earlier slots are lost; SetArraySize is the variant
// that keeps them. The two arrays run in parallel: index i of one belongs to index i of the other,
// and code that moves a block must move its tag too.
void NiControllerSequence::AllocateArrays(uint32_t uiArraySize)
{
    m_uiArraySize = uiArraySize;
    m_pkInterpArray.reset(uiArraySize ? new ControlledBlock[uiArraySize] : nullptr);
    m_pkIDTagArray.reset(uiArraySize ? new InterpolatorIDTag[uiArraySize] : nullptr);
    for (uint32_t i = 0; i < uiArraySize; ++i)
        m_pkIDTagArray[i].SetPalette(m_spStringPalette);
}

// Copies the slots that fit into new arrays and swaps those in at the end. Going from 4 to 6 keeps
// slots 0 to 3 and adds two empty ones; going from 4 to 2 drops slots 2 and 3. Pointers obtained
// from GetControlledBlock or GetIDTag are invalid afterwards.
void NiControllerSequence::SetArraySize(uint32_t uiNewSize)
{
    std::unique_ptr<ControlledBlock[]> pkBlocks(uiNewSize ? new ControlledBlock[uiNewSize] : nullptr);
    std::unique_ptr<InterpolatorIDTag[]> pkTags(uiNewSize ? new InterpolatorIDTag[uiNewSize] : nullptr);
    const uint32_t uiKeep = std::min(uiNewSize, m_uiArraySize);
    for (uint32_t i = 0; i < uiKeep; ++i)
    {
        pkBlocks[i] = m_pkInterpArray[i];
        pkTags[i] = m_pkIDTagArray[i];
    }
    // Kept tags carry their palette along in the copy; the added ones still need it.
    for (uint32_t i = uiKeep; i < uiNewSize; ++i)
        pkTags[i].SetPalette(m_spStringPalette);
    m_pkInterpArray = std::move(pkBlocks);
    m_pkIDTagArray = std::move(pkTags);
    m_uiArraySize = uiNewSize;
}

void NiControllerSequence::SetName(const char* pcName)
{
    m_pcName = NiCopyText(pcName);
}

void NiControllerSequence::SetAccumRootName(const char* pcName)
{
    m_pcAccumRootName = NiCopyText(pcName);
}

// Accepts LOOP and CLAMP and leaves the old value in place for anything else. LoadBinary stores
// the value from the file directly, without passing through here.
bool NiControllerSequence::SetCycleType(uint32_t uiCycleType)
{
    if (uiCycleType != LOOP && uiCycleType != CLAMP)
        return false;
    m_uiCycleType = uiCycleType;
    return true;
}

// An owner cannot be replaced by another: the old one must first be cleared with null. Setting the
// same owner twice is refused as well.
bool NiControllerSequence::SetOwner(NiControllerManager* pkOwner)
{
    if (pkOwner && m_pkOwner)
        return false;
    m_pkOwner = pkOwner;
    return true;
}

NiInterpolator* NiControllerSequence::GetInterpolatorAt(uint32_t uiIndex) const
{
    return uiIndex < m_uiArraySize ? static_cast<NiInterpolator*>(m_pkInterpArray[uiIndex].m_spInterpolator)
                                   : nullptr;
}

void NiControllerSequence::SetInterpolatorAt(uint32_t uiIndex, NiInterpolator* pkInterpolator)
{
    if (uiIndex < m_uiArraySize)
        m_pkInterpArray[uiIndex].m_spInterpolator = pkInterpolator;
}

const NiControllerSequence::ControlledBlock* NiControllerSequence::GetControlledBlock(uint32_t uiIndex) const
{
    return uiIndex < m_uiArraySize ? &m_pkInterpArray[uiIndex] : nullptr;
}

const NiControllerSequence::InterpolatorIDTag* NiControllerSequence::GetIDTag(uint32_t uiIndex) const
{
    return uiIndex < m_uiArraySize ? &m_pkIDTagArray[uiIndex] : nullptr;
}

// Counts filled slots, which can be fewer than the array size, since RemoveInterpolator leaves
// holes.
uint32_t NiControllerSequence::GetInterpolatorCount() const
{
    uint32_t uiCount = 0;
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
            ++uiCount;
    }
    return uiCount;
}

// Fills the first empty slot and grows the array by m_uiArrayGrowBy when there is none. Returns
// the slot index, or -1 for a null interpolator or an array that cannot grow. The index holds
// until BindToTargets, which sorts the slots.
int32_t NiControllerSequence::AddInterpolator(NiInterpolator* pkInterpolator, const InterpolatorIDTag& kTag)
{
    if (!pkInterpolator)
        return -1;
    uint32_t uiIndex = m_uiArraySize;
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        if (!m_pkInterpArray[i].m_spInterpolator)
        {
            uiIndex = i;
            break;
        }
    }
    // No hole was found, so the new slot is the first one past the old end. With size 4 and growth
    // 3 the array becomes 7 and the index is 4.
    if (uiIndex == m_uiArraySize)
    {
        // A growth of zero means a fixed size. The other test keeps the size within 0x7FFFFFFF, so
        // that the index fits the signed return value and the sum cannot wrap.
        if (m_uiArrayGrowBy == 0 || m_uiArraySize > 0x7FFFFFFFu - m_uiArrayGrowBy)
            return -1;
        SetArraySize(m_uiArraySize + m_uiArrayGrowBy);
    }
    // The block is cleared before it is filled, so a controller or binding left from earlier use
    // does not carry over to the new interpolator.
    m_pkInterpArray[uiIndex].Clear();
    m_pkInterpArray[uiIndex].m_spInterpolator = pkInterpolator;
    m_pkIDTagArray[uiIndex] = kTag;
    return static_cast<int32_t>(uiIndex);
}

// Builds the tag in the sequence's own palette, creating that palette on first use, so that slots
// share one string buffer. Null texts are stored as absent.
int32_t NiControllerSequence::AddInterpolator(NiInterpolator* pkInterpolator, const char* pcAVObjectName,
                                              const char* pcPropertyType, const char* pcCtlrType,
                                              const char* pcCtlrID, const char* pcInterpolatorID)
{
    if (!m_spStringPalette)
        m_spStringPalette = new NiStringPalette(kPaletteBytesPerSlot);
    InterpolatorIDTag kTag;
    kTag.SetPalette(m_spStringPalette);
    kTag.SetAVObjectName(pcAVObjectName);
    kTag.SetPropertyType(pcPropertyType);
    kTag.SetCtlrType(pcCtlrType);
    kTag.SetCtlrID(pcCtlrID);
    kTag.SetInterpolatorID(pcInterpolatorID);
    return AddInterpolator(pkInterpolator, kTag);
}

// Adds one slot for each interpolator of the controller, all with the same object, property,
// controller type and controller ID, and told apart by interpolator ID. Stops with false at the
// first one that cannot be added, including a null interpolator; slots filled before that stay.
bool NiControllerSequence::AddInterpolatorsFrom(const char* pcIDText, NiInterpController* pkController)
{
    if (!pkController)
        return false;
    // "name", "name\nmiddle" or "name\nmiddle\nproperty type", of any length.
    std::string kName = pcIDText ? pcIDText : "";
    std::string kMiddle;
    std::string kProperty;
    bool bHasProperty = false;
    // "Arm\nPROP\nNiMaterialProperty" gives the name "Arm" and the property type
    // "NiMaterialProperty". With another middle part, or with no third part, the name alone is
    // used and the rest is ignored.
    const size_t uiFirst = kName.find('\n');
    if (uiFirst != std::string::npos)
    {
        std::string kRest = kName.substr(uiFirst + 1);
        kName.resize(uiFirst);
        const size_t uiSecond = kRest.find('\n');
        if (uiSecond != std::string::npos)
        {
            kMiddle = kRest.substr(0, uiSecond);
            kProperty = kRest.substr(uiSecond + 1);
            bHasProperty = kMiddle == kPropertyMarker;
        }
        else
        {
            kMiddle = kRest;
        }
    }

    const char* pcCtlrType = pkController->GetRTTI()->GetName();
    const char* pcCtlrID = pkController->GetControllerID();
    for (uint16_t us = 0; us < pkController->GetInterpolatorCount(); ++us)
    {
        // A null ID text is passed on as null, so the slot has no object name at all rather than
        // an empty one.
        const int32_t iIndex = AddInterpolator(pkController->GetInterpolator(us), pcIDText ? kName.c_str() : nullptr,
                                               bHasProperty ? kProperty.c_str() : nullptr, pcCtlrType,
                                               pcCtlrID, pkController->GetInterpolatorID(us));
        if (iIndex < 0)
            return false;
        // Stored after the call because AddInterpolator clears the block. BindToTargets falls back
        // on this controller when the target has no matching one.
        m_pkInterpArray[iIndex].m_spInterpCtlr = pkController;
    }
    return true;
}

// Puts the controller on the sequence's cycle type, frequency and phase before taking its
// interpolators. The sequence's own timing must therefore be set first, as
// CreateFromLegacySequence and PostLinkObject do. Refuses a null text and a controller that is not
// a NiInterpController.
bool NiControllerSequence::AdoptController(const char* pcIDText, NiTimeController* pkController)
{
    NiInterpController* pkInterpCtlr = NiDynamicCast(NiInterpController, pkController);
    if (!pcIDText || !pkInterpCtlr)
        return false;
    pkInterpCtlr->SetCycleType(static_cast<NiTimeController::CycleType>(m_uiCycleType));
    pkInterpCtlr->SetFrequency(m_fFrequency);
    pkInterpCtlr->SetPhase(m_fPhase);
    pkInterpCtlr->SetPlayBackwards(false);
    return AddInterpolatorsFrom(pcIDText, pkInterpCtlr);
}

// Empties the slot without shrinking the array, so other indices stay valid and AddInterpolator
// can fill the hole. The tag keeps its palette.
NiInterpolatorPtr NiControllerSequence::RemoveInterpolator(uint32_t uiIndex)
{
    if (uiIndex >= m_uiArraySize)
        return nullptr;
    // Takes a reference before the block is cleared; otherwise the slot's reference might be the
    // last one and the caller would get a dead object.
    NiInterpolatorPtr spRemoved = m_pkInterpArray[uiIndex].m_spInterpolator;
    m_pkInterpArray[uiIndex].Clear();
    m_pkIDTagArray[uiIndex].ClearOffsets();
    return spRemoved;
}

// Writes the form that AddInterpolatorsFrom reads: the name alone, or name, "PROP" and property
// type separated by line breaks. An empty slot gives null, while a filled slot without a name
// gives an empty name part.
std::unique_ptr<char[]> NiControllerSequence::GetInterpolatorIDText(uint32_t uiIndex) const
{
    if (uiIndex >= m_uiArraySize || !m_pkInterpArray[uiIndex].m_spInterpolator)
        return nullptr;
    const InterpolatorIDTag& kTag = m_pkIDTagArray[uiIndex];
    const char* pcName = kTag.GetAVObjectName();
    const char* pcProperty = kTag.GetPropertyType();
    std::string kText = pcName ? pcName : "";
    if (pcProperty)
    {
        kText += '\n';
        kText += kPropertyMarker;
        kText += '\n';
        kText += pcProperty;
    }
    return NiCopyText(kText.c_str());
}

// ---- time ---------------------------------------------------------------------------------------

float NiControllerSequence::ComputeScaledTime(float fTime, bool bStoreLastTime)
{
    float fElapsed;
    float fAccumulated;
    // On the first call there is no previous time, so the whole of fTime counts as elapsed.
    if (m_fLastTime == -FLT_MAX)
    {
        fElapsed = fTime;
        fAccumulated = 0.0f;
    }
    else
    {
        fElapsed = fTime - m_fLastTime;
        fAccumulated = m_fWeightedLastTime;
    }
    const float fWeighted = fAccumulated + fElapsed * m_fFrequency;
    float fKey = fWeighted + m_fPhase;

    if (m_uiCycleType == LOOP)
    {
        const float fSpan = m_fEndKeyTime - m_fBeginKeyTime;
        // A span of zero cannot be passed to fmod, which would give NaN; a single-pose sequence
        // stays at its begin time.
        if (fSpan == 0.0f)
        {
            fKey = m_fBeginKeyTime;
        }
        else if (fKey != m_fEndKeyTime)
        {
            // With keys from 1 to 3, a key time of 6.5 gives fmod(5.5, 2) + 1 = 2.5. An exact 3 is
            // left alone by the test above, so the last key can be reached instead of jumping back
            // to 1.
            fKey = std::fmod(fKey - m_fBeginKeyTime, fSpan) + m_fBeginKeyTime;
            // fmod keeps the sign of its first operand, so a time before the range needs one more
            // span: 0.5 with keys from 1 to 3 stays 0.5 after fmod and becomes 2.5 here.
            if (fKey < m_fBeginKeyTime)
                fKey += fSpan;
        }
    }
    // This is the whole of the CLAMP behaviour; for LOOP it catches rounding at the edges.
    if (fKey > m_fEndKeyTime)
        fKey = m_fEndKeyTime;
    if (fKey < m_fBeginKeyTime)
        fKey = m_fBeginKeyTime;

    if (bStoreLastTime)
    {
        // The accumulated value is stored before phase and wrapping are applied. Storing the
        // wrapped key instead would add the phase again on each call.
        m_fLastScaledTime = fKey;
        m_fWeightedLastTime = fWeighted;
        m_fLastTime = fTime;
    }
    return fKey;
}

// Returns the time of the first key with this text, in key time. -FLT_MAX means that there are no
// text keys or that none matches, so callers must test for it before calculating.
float NiControllerSequence::GetKeyTimeAt(const char* pcTextKey) const
{
    if (!m_spTextKeys || !pcTextKey)
        return -FLT_MAX;
    for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys(); ++i)
    {
        const NiTextKey* pkKey = m_spTextKeys->GetKeyAt(i);
        if (NiTextEqual(pkKey->GetText(), pcTextKey))
            return pkKey->GetTime();
    }
    return -FLT_MAX;
}

float NiControllerSequence::GetSequenceTimeAt(const char* pcTextKey) const
{
    const float fKeyTime = GetKeyTimeAt(pcTextKey);
    return fKeyTime == -FLT_MAX ? -FLT_MAX : KeyTimeToSequenceTime(fKeyTime);
}

// Finds when the named key comes up next, in the caller's time, without advancing the sequence.
// The search stops at the first match at or after the current key time, so it relies on the keys
// being in ascending time order.
float NiControllerSequence::GetTimeAtNextTextKey(const char* pcTextKey, float fTime)
{
    if (!m_spTextKeys || !pcTextKey)
        return -FLT_MAX;
    const float fNow = ComputeScaledTime(fTime + m_fOffset, false);
    float fFirstMatch = -FLT_MAX;
    float fKey = -FLT_MAX;
    for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys(); ++i)
    {
        const NiTextKey* pkKey = m_spTextKeys->GetKeyAt(i);
        if (!NiTextEqual(pkKey->GetText(), pcTextKey))
            continue;
        if (fFirstMatch == -FLT_MAX)
            fFirstMatch = pkKey->GetTime();
        if (pkKey->GetTime() >= fNow)
        {
            fKey = pkKey->GetTime();
            break;
        }
    }
    if (fFirstMatch == -FLT_MAX)
        return -FLT_MAX;
    // In a loop whose matching keys have all passed, the first one comes round again one span
    // later. With keys from 0 to 2, a match at 0.5, now at 1.5, frequency 1 and phase 0, the key
    // counts as 2.5 and the result is fTime + 1.
    if (fKey == -FLT_MAX)
        fKey = m_uiCycleType == LOOP ? fFirstMatch + (m_fEndKeyTime - m_fBeginKeyTime) : m_fBeginKeyTime;
    return (fKey - fNow - m_fPhase) / m_fFrequency + fTime;
}

// Finds the frame here that matches the partner's frame at fPartnerTime. It takes the morph keys
// on both sides of the partner's frame, finds the keys with the same texts here and interpolates
// between them in the same proportion. Text keys missing on either side give the begin time.
// Matching morph keys are a precondition, checked by MorphKeysMatch when a sequence is activated
// with a partner.
float NiControllerSequence::FindCorrespondingMorphFrame(NiControllerSequence* pkPartner, float fPartnerTime)
{
    if (!pkPartner || !pkPartner->m_spTextKeys || !m_spTextKeys)
        return m_fBeginKeyTime;
    // This is a query, so the partner's own clock is not disturbed.
    const float s = pkPartner->ComputeScaledTime(fPartnerTime, false);
    const NiTextKeyExtraData* pkPartnerKeys = pkPartner->m_spTextKeys;
    const NiTextKey* pkFirst = nullptr;
    const NiTextKey* pkLast = nullptr;
    const NiTextKey* pkPrev = nullptr;
    const NiTextKey* pkNext = nullptr;
    for (uint32_t i = 0; i < pkPartnerKeys->GetNumKeys(); ++i)
    {
        const NiTextKey* pkKey = pkPartnerKeys->GetKeyAt(i);
        if (!IsMorphText(pkKey->GetText()))
            continue;
        if (!pkFirst)
            pkFirst = pkKey;
        pkLast = pkKey;
        // A key exactly at the partner's frame counts as the next key, not the previous one.
        if (pkKey->GetTime() < s)
            pkPrev = pkKey;
        else if (!pkNext)
            pkNext = pkKey;
    }
    if (!pkFirst)
        return m_fBeginKeyTime; // the partner has no morph keys: no correspondence
    // Worked example for the steps below: the partner runs 0 to 2 with "morph:a" at 0.5 and
    // "morph:b" at 1.5; this sequence runs 0 to 4 with them at 1 and 3. For partner frame 1, e is
    // 0.5, n is 1.5, b is 1 and a is 3, so r is 1 + 2 * 0.5 = 2.
    const float fPartnerSpan = pkPartner->m_fEndKeyTime - pkPartner->m_fBeginKeyTime;
    float n;
    float e;
    if (pkNext)
    {
        n = pkNext->GetTime();
        if (pkPrev)
        {
            e = pkPrev->GetTime();
        }
        else
        {
            // Before the first morph key, the previous one is the last key of the cycle before. In
            // the example, at frame 0.25, e becomes 1.5 - 2 = -0.5.
            e = pkLast->GetTime() - fPartnerSpan;
            pkPrev = pkLast;
        }
    }
    else
    {
        // Past the last morph key, the next one is the first key of the following cycle. In the
        // example, at frame 1.9, n becomes 0.5 + 2 = 2.5.
        e = pkPrev->GetTime();
        n = pkFirst->GetTime() + fPartnerSpan;
        pkNext = pkFirst;
    }

    float a = 0.0f;
    float b = 0.0f;
    bool bFoundA = false;
    bool bFoundB = false;
    for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys() && !(bFoundA && bFoundB); ++i)
    {
        const NiTextKey* pkKey = m_spTextKeys->GetKeyAt(i);
        if (!bFoundA && NiTextEqual(pkKey->GetText(), pkNext->GetText()))
        {
            a = pkKey->GetTime();
            bFoundA = true;
        }
        if (!bFoundB && NiTextEqual(pkKey->GetText(), pkPrev->GetText()))
        {
            b = pkKey->GetTime();
            bFoundB = true;
        }
    }
    const float fSpan = m_fEndKeyTime - m_fBeginKeyTime;
    // When the pair spans the loop point, the next key lies earlier here than the previous one and
    // is moved one span on. In the example a goes from 1 to 5 while b is 3.
    if (a < b)
        a += fSpan;
    float r = b + (a - b) * (s - e) / (n - e);
    // The interpolated frame may lie in the neighbouring cycle. For partner frame 0.25 in the
    // example, r is 3 + 2 * 0.75 = 4.5, which comes back as 0.5.
    if (r < m_fBeginKeyTime)
        r += fSpan;
    else if (r > m_fEndKeyTime)
        r -= fSpan;
    return r;
}

// ---- activation ---------------------------------------------------------------------------------

bool NiControllerSequence::PartnerChainReaches(const NiControllerSequence* pkStart) const
{
    uint32_t uiSteps = 0;
    for (const NiControllerSequence* p = pkStart; p && uiSteps < kMaxPartnerChain; p = p->m_pkPartnerSequence, ++uiSteps)
    {
        if (p == this)
            return true;
    }
    return false;
}

// Requires the same set of morph texts on both sides, tested in both directions; order, times and
// repeats do not matter. Two sequences without morph keys do not match, because nothing would
// relate their frames.
bool NiControllerSequence::MorphKeysMatch(const NiControllerSequence* pkOther) const
{
    if (!pkOther || !m_spTextKeys || !pkOther->m_spTextKeys)
        return false;
    bool bAny = false;
    const NiTextKeyExtraData* pkTheirs = pkOther->m_spTextKeys;
    for (uint32_t i = 0; i < pkTheirs->GetNumKeys(); ++i)
    {
        const char* pcText = pkTheirs->GetKeyAt(i)->GetText();
        if (!IsMorphText(pcText))
            continue;
        bAny = true;
        if (!HasText(m_spTextKeys, pcText))
            return false;
    }
    if (!bAny)
        return false;
    for (uint32_t i = 0; i < m_spTextKeys->GetNumKeys(); ++i)
    {
        const char* pcText = m_spTextKeys->GetKeyAt(i)->GetText();
        if (IsMorphText(pcText) && !HasText(pkTheirs, pcText))
            return false;
    }
    return true;
}

// Answers in advance whether Activate would accept the sequence as its time partner, without
// changing anything. It leaves out Activate's check that this sequence is inactive.
bool NiControllerSequence::CanSyncTo(NiControllerSequence* pkTargetSequence) const
{
    if (!pkTargetSequence)
        return false;
    if (PartnerChainReaches(pkTargetSequence->m_pkPartnerSequence))
        return false;
    return MorphKeysMatch(pkTargetSequence);
}

// Enters each bound interpolator in its blend interpolator and keeps the index received, which
// WriteBlendInputs and DetachInterpolators need later. The values passed here are starting values;
// Update supplies the actual weight, ease and time.
void NiControllerSequence::AttachInterpolators(int8_t cPriority)
{
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        ControlledBlock& kBlock = m_pkInterpArray[i];
        if (kBlock.m_spInterpolator && kBlock.m_pkBlendInterp)
            kBlock.m_ucBlendIdx = kBlock.m_pkBlendInterp->AddInterpInfo(kBlock.m_spInterpolator, 0.0f, cPriority, 1.0f);
    }
}

// Gives back the blend entries and resets the indices, so a second call does nothing. The bindings
// themselves stay, and the sequence can be activated again without BindToTargets.
void NiControllerSequence::DetachInterpolators()
{
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        ControlledBlock& kBlock = m_pkInterpArray[i];
        if (kBlock.m_pkBlendInterp && kBlock.m_ucBlendIdx != INVALID_BLEND_INDEX)
            kBlock.m_pkBlendInterp->RemoveInterpInfo(kBlock.m_ucBlendIdx);
        kBlock.m_ucBlendIdx = INVALID_BLEND_INDEX;
    }
}

// Starts an inactive sequence. With an ease time it begins as EASEIN, or as TRANSDEST when it is
// one half of a blend; otherwise it is ANIMATING at once. The partner is checked before anything
// is attached, so a refusal leaves no blend entries behind.
bool NiControllerSequence::Activate(int8_t cPriority, bool bStartOver, float fWeight, float fEaseInTime,
                                    NiControllerSequence* pkTimeSyncSeq, bool bTransition)
{
    if (m_eState != INACTIVE)
        return false;
    m_pkPartnerSequence = nullptr;
    if (pkTimeSyncSeq)
    {
        if (pkTimeSyncSeq->m_pkPartnerSequence == this ||
            PartnerChainReaches(pkTimeSyncSeq->m_pkPartnerSequence) || !MorphKeysMatch(pkTimeSyncSeq))
            return false;
        m_pkPartnerSequence = pkTimeSyncSeq;
    }
    AttachInterpolators(cPriority);
    SetSequenceWeight(fWeight);
    if (fEaseInTime > 0.0f)
    {
        m_eState = bTransition ? TRANSDEST : EASEIN;
        // Holds a duration for now. Activate does not know the current time, so the start time is
        // marked as unset and the first Update turns both into absolute times.
        m_fEndTime = fEaseInTime;
        m_fStartTime = -FLT_MAX;
    }
    else
    {
        m_eState = ANIMATING;
    }
    // An unset offset makes the next Update treat its own time as sequence time zero. Without
    // bStartOver the old offset stays in use.
    if (bStartOver)
        m_fOffset = -FLT_MAX;
    return true;
}

// With an ease time this just begins the fade; the sequence stays attached and Update calls back
// with zero once the time has run out. With zero it stops immediately. Returns false if the
// sequence was already inactive.
bool NiControllerSequence::Deactivate(float fEaseOutTime, bool bTransition)
{
    if (m_eState == INACTIVE)
        return false;
    if (fEaseOutTime > 0.0f)
    {
        m_eState = bTransition ? TRANSSOURCE : EASEOUT;
        m_fEndTime = fEaseOutTime;
        m_fStartTime = -FLT_MAX;
        return true;
    }
    // At a steady frequency the accumulated time divided by it equals the last time, and the
    // offset does not change. After 4 seconds at frequency 1 and 2 at 2, it is 8 / 2 - 6 = -2,
    // which carries the change of frequency into the offset.
    if (m_fLastTime != -FLT_MAX)
        m_fOffset = m_fWeightedLastTime / m_fFrequency - m_fLastTime + m_fOffset;
    m_eState = INACTIVE;
    m_pkPartnerSequence = nullptr;
    m_fDestFrame = -FLT_MAX;
    DetachInterpolators();
    return true;
}

// Cross-fades from the frame this sequence last showed to fDestFrame of the destination. Both
// sides are held at one frame during the fade: m_fDestFrame takes precedence over the running
// clock in Update. The destination must be inactive, or its Activate refuses.
bool NiControllerSequence::StartBlend(NiControllerSequence* pkDestination, float fDuration, float fDestFrame,
                                      int8_t cPriority, float fSourceWeight, float fDestWeight,
                                      NiControllerSequence* pkTimeSyncSeq)
{
    if (!pkDestination || pkDestination == this)
        return false;
    // Brings this sequence to a known state whether or not it was playing. The result is ignored,
    // since false just means that it was inactive already.
    Deactivate(0.0f, true);
    if (fDuration <= 0.0f)
        fDuration = 0.0001f;
    if (m_eState != INACTIVE)
        return false;
    m_pkPartnerSequence = nullptr;
    AttachInterpolators(cPriority);
    SetSequenceWeight(fSourceWeight);
    m_eState = ANIMATING;
    if (!pkDestination->Activate(cPriority, false, fDestWeight, fDuration, pkTimeSyncSeq, true))
        return false;
    Deactivate(fDuration, true);
    // Set after the calls above, since an immediate Deactivate clears it. It is stored in sequence
    // time, hence the division by the frequency.
    m_fDestFrame = m_fLastScaledTime / m_fFrequency;
    // Converts the key time to sequence time: frame 3 with phase 0 and frequency 2 is stored as
    // 1.5.
    pkDestination->m_fDestFrame = (fDestFrame - pkDestination->m_fPhase) / pkDestination->m_fFrequency;
    return true;
}

// Looks up the destination's frame by text key and then works as StartBlend. A null or unknown
// text falls back to key time 0.
bool NiControllerSequence::StartBlendToTextKey(NiControllerSequence* pkDestination, float fDuration,
                                               const char* pcDestTextKey, int8_t cPriority,
                                               float fSourceWeight, float fDestWeight,
                                               NiControllerSequence* pkTimeSyncSeq)
{
    if (!pkDestination)
        return false;
    float fDestFrame = pcDestTextKey ? pkDestination->GetKeyTimeAt(pcDestTextKey) : -FLT_MAX;
    if (fDestFrame == -FLT_MAX)
        fDestFrame = 0.0f;
    return StartBlend(pkDestination, fDuration, fDestFrame, cPriority, fSourceWeight, fDestWeight,
                      pkTimeSyncSeq);
}

// Fades between two sequences while both keep moving, with their frames matched through the morph
// keys. This sequence takes the destination as its partner, so Activate fails if their morph keys
// differ. The destination must be inactive and gets no partner of its own.
bool NiControllerSequence::StartMorph(NiControllerSequence* pkDestination, float fDuration, int8_t cPriority,
                                      float fSourceWeight, float fDestWeight)
{
    if (!pkDestination || pkDestination == this)
        return false;
    Deactivate(0.0f, true);
    if (!Activate(cPriority, false, fSourceWeight, fDuration, pkDestination, true))
        return false;
    if (pkDestination->m_eState != INACTIVE)
        return false;
    pkDestination->m_pkPartnerSequence = nullptr;
    pkDestination->AttachInterpolators(cPriority);
    pkDestination->SetSequenceWeight(fDestWeight);
    if (fDuration > 0.0f)
    {
        pkDestination->m_eState = TRANSDEST;
        pkDestination->m_fEndTime = fDuration;
        pkDestination->m_fStartTime = -FLT_MAX;
    }
    else
    {
        pkDestination->m_eState = ANIMATING;
    }
    pkDestination->m_fOffset = -FLT_MAX;
    // Overrides the state that Activate has set. MORPHSOURCE lasts for one Update, which lines up
    // the destination's clock and then goes on as TRANSSOURCE.
    m_eState = MORPHSOURCE;
    return true;
}

// Passes the same time, weight and ease to each attached slot; unbound or detached slots are
// skipped. The blend interpolators do the mixing when the controllers run.
void NiControllerSequence::WriteBlendInputs(float fKeyTime, float fWeight, float fEase)
{
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        ControlledBlock& kBlock = m_pkInterpArray[i];
        if (!kBlock.m_pkBlendInterp || kBlock.m_ucBlendIdx == INVALID_BLEND_INDEX)
            continue;
        kBlock.m_pkBlendInterp->SetWeight(fWeight, kBlock.m_ucBlendIdx);
        kBlock.m_pkBlendInterp->SetEaseSpinner(fEase, kBlock.m_ucBlendIdx);
        kBlock.m_pkBlendInterp->SetTime(fKeyTime, kBlock.m_ucBlendIdx);
    }
}

// Works in three steps: settle the times left open by Activate or Deactivate, advance the state
// and its fade factors, then work out the key time and write it to the blend interpolators. With
// bUpdateInterpolators false it stops after the second step, which is how a partner is brought up
// to date without being sampled.
void NiControllerSequence::Update(float fTime, bool bUpdateInterpolators)
{
    if (m_eState == INACTIVE)
        return;
    if (m_fOffset == -FLT_MAX)
        m_fOffset = -fTime;
    // An ease of 0.5 first seen at time 10 becomes start 10 and end 10.5, and at 10.25 an ease-in
    // stands at 0.5.
    if (m_fStartTime == -FLT_MAX)
    {
        m_fStartTime = fTime;
        m_fEndTime = fTime + m_fEndTime;
    }

    float fEase = 1.0f;
    float fTransition = 1.0f;
    switch (m_eState)
    {
    case EASEIN:
        if (fTime < m_fEndTime)
            fEase = (fTime - m_fStartTime) / (m_fEndTime - m_fStartTime);
        else
            m_eState = ANIMATING;
        break;
    case EASEOUT:
        if (fTime < m_fEndTime)
        {
            fEase = (m_fEndTime - fTime) / (m_fEndTime - m_fStartTime);
        }
        else
        {
            // The fade is over, so the sequence detaches itself. Returning here matters, as there
            // are no blend entries left to write.
            Deactivate(0.0f, false);
            return;
        }
        break;
    case TRANSDEST:
        if (fTime < m_fEndTime)
        {
            fTransition = (fTime - m_fStartTime) / (m_fEndTime - m_fStartTime);
        }
        else
        {
            if (m_fDestFrame != -FLT_MAX)
            {
                // The hold ends and the clock takes over from the same frame: held at 1.5 and
                // released at time 12, the offset is -10.5, so sequence time at that moment is
                // again 1.5.
                m_fOffset = m_fDestFrame - fTime;
                m_fDestFrame = -FLT_MAX;
            }
            m_eState = ANIMATING;
        }
        break;
    case MORPHSOURCE:
    case TRANSSOURCE:
        if (m_eState == MORPHSOURCE)
        {
            NiControllerSequence* pkPartner = m_pkPartnerSequence;
            if (pkPartner)
            {
                // The partner searches for its own frame that corresponds to this sequence's
                // current one. Its offset is then chosen so that its clock stands at that frame at
                // fTime.
                const float fMorph = pkPartner->FindCorrespondingMorphFrame(this, fTime + m_fOffset);
                pkPartner->m_fOffset = (fMorph - pkPartner->m_fPhase) / pkPartner->m_fFrequency - fTime;
            }
            m_eState = TRANSSOURCE;
        }
        // The weight of the side fading out falls from 1 to 0 as that of the TRANSDEST side rises
        // from 0 to 1, so with equal start and end times the two factors add up to 1.
        if (fTime >= m_fEndTime)
        {
            Deactivate(0.0f, true);
            return;
        }
        fTransition = (m_fEndTime - fTime) / (m_fEndTime - m_fStartTime);
        break;
    default:
        break;
    }

    if (!bUpdateInterpolators)
        return;

    float fSequenceTime;
    // The order of these cases matters: a held frame wins over a partner, and a partner wins over
    // the sequence's own clock.
    if (m_fDestFrame != -FLT_MAX)
    {
        fSequenceTime = m_fDestFrame;
    }
    else if (NiControllerSequence* pkPartner = m_pkPartnerSequence)
    {
        // m_fLastTime holds the sequence time last sampled, so equality means that the partner has
        // already played this moment. Otherwise its offset may still be unset and has to be
        // settled before it is used below.
        if (pkPartner->m_fLastTime != fTime + pkPartner->m_fOffset)
            pkPartner->Update(fTime, false);
        const float fMorph = FindCorrespondingMorphFrame(pkPartner, fTime + pkPartner->m_fOffset);
        fSequenceTime = (fMorph - m_fPhase) / m_fFrequency;
    }
    else
    {
        fSequenceTime = fTime + m_fOffset;
    }
    const float fKeyTime = ComputeScaledTime(fSequenceTime, true);
    // The sequence weight scales the transition factor, while ease is passed separately, so a
    // plain fade and a cross-fade reach the blend interpolator as different inputs.
    WriteBlendInputs(fKeyTime, fTransition * m_fSeqWeight, fEase);
}

// ---- binding ------------------------------------------------------------------------------------

bool NiControllerSequence::BindTransformControllers(NiAVObject* pkRoot, NiAVObjectPalette* pkPalette)
{
    if (!pkRoot || !pkPalette)
        return false;
    const bool bCumulative = m_pkOwner && m_pkOwner->GetCumulativeAnimations();
    const char* pcTransformType = NiTransformController::ms_RTTI.GetName();

    bool bCreated = false;
    NiMultiTargetTransformController* pkMulti = static_cast<NiMultiTargetTransformController*>(
        pkRoot->GetController(&NiMultiTargetTransformController::ms_RTTI));
    if (!pkMulti)
    {
        if (m_uiArraySize == 0)
            return false;
        uint32_t uiCount = 0;
        for (uint32_t i = 0; i < m_uiArraySize; ++i)
        {
            const char* pcType = m_pkIDTagArray[i].GetCtlrType();
            if (pcType && strcasecmp(pcType, pcTransformType) == 0)
                ++uiCount;
        }
        if (uiCount == 0)
            return false;
        // Keeps the count within the 16-bit constructor argument.
        if (uiCount > 0xFFFE)
            uiCount = 0xFFFE;
        pkMulti = new NiMultiTargetTransformController(static_cast<uint16_t>(uiCount));
        // Holds the new controller while it is attached to the root and moved in the chain.
        NiTimeControllerPtr spHold = pkMulti;
        // The qualified call runs the base class's SetTarget itself and not a derived override.
        pkMulti->NiTimeController::SetTarget(pkRoot);
        pkMulti->SetManagerControlled(true);
        // When the manager sits on the same object, the new controller is placed directly behind
        // it in the chain.
        if (m_pkOwner && m_pkOwner->GetTarget() == pkRoot)
            PlaceAfter(pkRoot, pkMulti, m_pkOwner);
        bCreated = true;
    }

    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        const InterpolatorIDTag& kTag = m_pkIDTagArray[i];
        const char* pcType = kTag.GetCtlrType();
        const char* pcObject = kTag.GetAVObjectName();
        if (!pcType || !pcObject || std::strcmp(pcType, pcTransformType) != 0)
            continue;
        NiAVObject* pkObject = pkPalette->GetAVObject(pcObject);
        // With cumulative animation the accumulation root is left out here, because BindToTargets
        // must give it a blend interpolator created with the accumulate flag.
        if (!pkObject || (bCumulative && pkObject == m_pkAccumRoot))
            continue;
        // Several sequences can name the same object; looking it up first lets them share one
        // target entry and its blend interpolator.
        uint16_t usIndex = pkMulti->GetTargetIndex(pkObject);
        if (usIndex == NiInterpController::INVALID_INDEX)
            usIndex = pkMulti->AddTarget(pkObject);
        if (usIndex == NiInterpController::INVALID_INDEX)
            continue;
        // The object's own transform controller is removed, or two controllers would drive the
        // same transform.
        if (NiTimeController* pkOwn = pkObject->GetController(&NiTransformController::ms_RTTI))
            pkObject->RemoveController(pkOwn);
        ControlledBlock& kBlock = m_pkInterpArray[i];
        kBlock.m_spInterpCtlr = pkMulti;
        kBlock.m_pkBlendInterp = pkMulti->GetBlendInterpolatorAt(usIndex);
        kBlock.m_pkBlendInterp->SetManagerControlled(true);
    }
    return bCreated;
}

// Resolves the texts of each slot to an object, optionally a property on it, then a controller and
// a blend interpolator. Needs an owner with an object palette. A slot that cannot be resolved is
// skipped and the result is still true, so true does not mean that all slots are bound. It has to
// run before Activate, which attaches bound slots and no others.
bool NiControllerSequence::BindToTargets(NiAVObject* pkRoot)
{
    if (!m_pkOwner || !pkRoot)
        return false;
    NiAVObjectPalette* pkPalette = m_pkOwner->GetObjectPalette();
    if (!pkPalette)
        return false;
    // Must come before the transform slots are bound, since both passes compare their objects with
    // the accumulation root.
    if (m_pcAccumRootName)
        m_pkAccumRoot = pkPalette->GetAVObject(m_pcAccumRootName.get());

    bool bAdded = BindTransformControllers(pkRoot, pkPalette);
    const bool bCumulative = m_pkOwner->GetCumulativeAnimations();

    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        ControlledBlock& kBlock = m_pkInterpArray[i];
        const InterpolatorIDTag& kTag = m_pkIDTagArray[i];
        // Every interpolator finds the objects it names, also in the slots the shared transform
        // controller has taken already (a look-at names the object it turns to).
        if (!kBlock.m_spInterpolator || !kBlock.m_spInterpolator->BindNamedTargets(pkPalette) ||
            kBlock.m_pkBlendInterp)
            continue;

        const char* pcObject = kTag.GetAVObjectName();
        NiAVObject* pkObject = pcObject ? pkPalette->GetAVObject(pcObject) : nullptr;
        if (!pkObject)
            continue;
        NiObjectNET* pkTarget = pkObject;
        // With a property type in the tag, the controller hangs on the property and not on the
        // object. If the object has no such property, the object itself remains the target.
        if (const char* pcProperty = kTag.GetPropertyType())
        {
            const NiAVObject::PropertyList& kProperties = pkObject->GetPropertyList();
            for (NiTListIterator pos = kProperties.GetHeadPos(); pos;)
            {
                NiProperty* pkProperty = kProperties.GetNext(pos);
                if (pkProperty && std::strcmp(pkProperty->GetRTTI()->GetName(), pcProperty) == 0)
                {
                    pkTarget = pkProperty;
                    break;
                }
            }
        }

        NiInterpController* pkController = nullptr;
        const char* pcCtlrType = kTag.GetCtlrType();
        const char* pcCtlrID = kTag.GetCtlrID();
        // Looks for a controller with the same class name and controller ID. A tag without a
        // controller type finds none and goes on to the fallback below.
        for (NiTimeController* pk = pkTarget->GetControllers(); pk && pcCtlrType; pk = pk->GetNext())
        {
            NiInterpController* pkInterp = NiDynamicCast(NiInterpController, pk);
            if (pkInterp && std::strcmp(pk->GetRTTI()->GetName(), pcCtlrType) == 0 &&
                NiTextEqual(pkInterp->GetControllerID(), pcCtlrID))
            {
                pkController = pkInterp;
                break;
            }
        }
        if (!pkController)
        {
            // No match on the target, so the controller that came with the slot is attached to it.
            // Without one, the slot stays unbound.
            pkController = kBlock.m_spInterpCtlr;
            if (!pkController)
                continue;
            pkController->SetTarget(pkTarget);
            if (pkTarget == m_pkOwner->GetTarget())
                PlaceAfter(pkTarget, pkController, m_pkOwner);
            bAdded = true;
        }

        const uint16_t usIndex = pkController->GetInterpolatorIndex(kTag.GetInterpolatorID());
        if (usIndex == NiInterpController::INVALID_INDEX)
            continue;
        const bool bAccumulate = pkTarget == m_pkAccumRoot && bCumulative;
        // A blend interpolator already in place, for instance from another sequence, is shared;
        // that sharing is what lets sequences blend on one target.
        NiBlendInterpolator* pkBlend = NiDynamicCast(NiBlendInterpolator, pkController->GetInterpolator(usIndex));
        if (!pkBlend)
        {
            pkBlend = pkController->CreateBlendInterpolator(usIndex, true, bAccumulate, 0.0f, 2);
            if (pkBlend)
                pkController->SetInterpolator(pkBlend, usIndex);
        }
        if (pkBlend)
        {
            pkController->SetManagerControlled(true);
            kBlock.m_spInterpCtlr = pkController;
            kBlock.m_pkBlendInterp = pkBlend;
        }
    }

    // New controllers can change what has to be updated each frame, so the update flags are worked
    // out again from the manager's target. The two local flags are there for the call and are not
    // read afterwards.
    if (bAdded)
    {
        if (NiAVObject* pkManagerTarget = NiDynamicCast(NiAVObject, m_pkOwner->GetTarget()))
        {
            bool bSelective = false;
            bool bRigid = false;
            pkManagerTarget->SetSelectiveUpdateFlags(bSelective, true, bRigid);
        }
    }
    // Runs last because it reorders the slots; sorting earlier would disturb the loop and work on
    // pointers not yet set.
    SortBlocks();
    return true;
}

// Drops the pointers without touching the blend entries. DetachInterpolators must run first,
// because afterwards there is no blend interpolator left to remove the entry from.
void NiControllerSequence::ClearBindings()
{
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        m_pkInterpArray[i].m_spInterpCtlr = nullptr;
        m_pkInterpArray[i].m_pkBlendInterp = nullptr;
    }
}

// Insertion sort by blend interpolator address, which brings slots sharing one next to each other.
// For keys 3, 5, 4 the last step leaves 3 in place and swaps 4 with 5. Slot indices from before
// the call no longer hold.
void NiControllerSequence::SortBlocks()
{
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        for (uint32_t k = 0; k < i; ++k)
        {
            // std::less gives a consistent order for unrelated pointers, which the plain operator
            // does not promise.
            if (std::less<const void*>()(m_pkInterpArray[i].m_pkBlendInterp, m_pkInterpArray[k].m_pkBlendInterp))
            {
                std::swap(m_pkInterpArray[i], m_pkInterpArray[k]);
                std::swap(m_pkIDTagArray[i], m_pkIDTagArray[k]);
            }
        }
    }
}

// Rebuilds pkPoseSequence with one pose interpolator for each bound slot here, using the same
// timing and bindings. With a filter, just the controllers that the filter sequence also uses are
// taken.
void NiControllerSequence::FillPoseSequence(NiControllerSequence* pkPoseSequence, NiControllerSequence* pkFilter)
{
    if (!pkPoseSequence)
        return;
    // The slots are emptied but stay allocated, so AddInterpolator fills them again and grows the
    // array when they run out.
    for (uint32_t i = 0; i < pkPoseSequence->m_uiArraySize; ++i)
        pkPoseSequence->RemoveInterpolator(i);
    if (m_uiCycleType == LOOP || m_uiCycleType == CLAMP)
        pkPoseSequence->m_uiCycleType = m_uiCycleType;
    pkPoseSequence->m_fFrequency = m_fFrequency;
    pkPoseSequence->m_fPhase = m_fPhase;
    pkPoseSequence->m_fBeginKeyTime = m_fBeginKeyTime;
    pkPoseSequence->m_fEndKeyTime = m_fEndKeyTime;

    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        const ControlledBlock& kBlock = m_pkInterpArray[i];
        NiInterpController* pkController = kBlock.m_spInterpCtlr;
        if (!kBlock.m_spInterpolator || !pkController)
            continue;
        if (pkFilter)
        {
            bool bUsed = false;
            for (uint32_t f = 0; f < pkFilter->m_uiArraySize && !bUsed; ++f)
                bUsed = pkFilter->m_pkInterpArray[f].m_spInterpCtlr == pkController;
            if (!bUsed)
                continue;
        }
        for (uint16_t j = 0; j < pkController->GetInterpolatorCount(); ++j)
        {
            // The slot does not record which of the controller's interpolators it drives, so the
            // index is found by comparing with the blend interpolator.
            if (pkController->GetInterpolator(j) != kBlock.m_pkBlendInterp)
                continue;
            InterpolatorIDTag kTag;
            // The tag has a palette but no texts. Pose slots are bound by the pointers copied
            // below, not by name.
            kTag.SetPalette(m_spStringPalette);
            NiInterpolatorPtr spPose = pkController->CreatePoseInterpolator(j);
            const int32_t iIndex = pkPoseSequence->AddInterpolator(spPose, kTag);
            if (iIndex >= 0)
            {
                pkPoseSequence->m_pkInterpArray[iIndex].m_pkBlendInterp = kBlock.m_pkBlendInterp;
                pkPoseSequence->m_pkInterpArray[iIndex].m_spInterpCtlr = pkController;
            }
            break;
        }
    }
}

// ---- files --------------------------------------------------------------------------------------

NiControllerSequencePtr NiControllerSequence::LoadSequenceFromStream(NifStream& kStream, uint32_t uiIndex)
{
    if (uiIndex >= kStream.GetObjectCount())
        return nullptr;
    if (kStream.GetFileVersion() >= kVersionControllerSequences)
        return NiDynamicCast(NiControllerSequence, kStream.GetObjectAt(uiIndex));
    NiSequencePtr spLegacy = NiSequence::LoadFromStream(kStream, uiIndex, nullptr);
    return spLegacy ? CreateFromLegacySequence(spLegacy) : nullptr;
}

// Builds slots from the named controllers of an old sequence. The first entry with both name and
// controller supplies cycle type, frequency, phase and key range for the whole sequence; entries
// lacking either are skipped.
NiControllerSequencePtr NiControllerSequence::CreateFromLegacySequence(NiSequence* pkLegacy)
{
    if (!pkLegacy)
        return nullptr;
    const uint32_t uiCount = pkLegacy->GetCount();
    // The count serves as growth step as well, as a controller with several interpolators takes
    // several slots.
    NiControllerSequencePtr spSequence = new NiControllerSequence(pkLegacy->GetName(), uiCount, uiCount);
    bool bTimed = false;
    for (uint32_t i = 0; i < uiCount; ++i)
    {
        const char* pcName = pkLegacy->GetNameAt(i);
        NiTransformController* pkController = pkLegacy->GetControllerAt(i);
        if (!pcName || !pkController)
            continue;
        if (!bTimed)
        {
            bTimed = true;
            // Old controllers may have other cycle types; anything but CLAMP becomes LOOP.
            spSequence->SetCycleType(pkController->GetCycleType() == NiTimeController::CLAMP ? CLAMP : LOOP);
            spSequence->SetFrequency(pkController->GetFrequency());
            spSequence->SetPhase(pkController->GetPhase());
            spSequence->SetBeginKeyTime(pkController->GetLoKeyTime());
            spSequence->SetEndKeyTime(pkController->GetHiKeyTime());
        }
        spSequence->AdoptController(pcName, pkController);
    }
    spSequence->SetTextKeys(pkLegacy->GetTextKeys());
    spSequence->SetAccumRootName(nullptr);
    return spSequence;
}

// Empties the array first and then collects each sequence in file order. The result is true even
// if none was found, so callers should look at the array.
bool NiControllerSequence::LoadAllSequencesFromStream(NifStream& kStream,
                                                      NiTObjectArray<NiControllerSequence>& kSequences)
{
    kSequences.RemoveAll();
    for (uint32_t i = 0; i < kStream.GetObjectCount(); ++i)
    {
        if (NiControllerSequencePtr spSequence = LoadSequenceFromStream(kStream, i))
            kSequences.Add(spSequence);
    }
    return true;
}

// The stream is local; the returned pointer keeps the sequence alive after it is gone.
NiControllerSequencePtr NiControllerSequence::LoadSequenceFromFile(std::string_view kPath, uint32_t uiIndex)
{
    NifStream kStream;
    if (!kStream.LoadFile(kPath))
        return nullptr;
    return LoadSequenceFromStream(kStream, uiIndex);
}

bool NiControllerSequence::LoadAllSequencesFromFile(std::string_view kPath,
                                                    NiTObjectArray<NiControllerSequence>& kSequences)
{
    // If the file cannot be loaded, the caller's array is left as it was.
    NifStream kStream;
    if (!kStream.LoadFile(kPath))
        return false;
    return LoadAllSequencesFromStream(kStream, kSequences);
}

// ---- streaming ----------------------------------------------------------------------------------

void NiControllerSequence::LoadBinary(NifStream& kStream)
{
    NiObject::LoadBinary(kStream);
    const uint32_t uiVersion = kStream.GetFileVersion();
    m_pcName = kStream.ReadString();

    if (uiVersion < kVersionInterpolators)
    {
        m_pcAccumRootName = kStream.ReadString();
        kStream.ReadLinkID(); // text keys
        uint32_t uiCount = 0;
        // Each slot holds at least a name length and a controller link.
        if (!kStream.ReadCount(uiCount, 8))
            return;
        m_uiArrayGrowBy = 12;
        m_spStringPalette = new NiStringPalette(InitialPaletteCapacity(uiCount));
        AllocateArrays(uiCount);
        for (uint32_t i = 0; i < uiCount && !kStream.HasLoadFailed(); ++i)
        {
            std::unique_ptr<char[]> pcName = kStream.ReadString();
            // The name is parked in the tag until PostLinkObject, when the controller is known and
            // the real slots can be built.
            m_pkIDTagArray[i].SetAVObjectName(pcName.get());
            kStream.ReadLinkID();
        }
        return;
    }

    uint32_t uiArraySize = 0;
    kStream.ReadValue(uiArraySize);
    kStream.ReadValue(m_uiArrayGrowBy);
    const bool bOffsets = uiVersion >= kVersionPaletteOffsets;
    const bool bExtraLink = uiVersion <= kVersionLastExtraLink;
    // Smallest slot: two links, the dropped link and u16, the tag.
    const uint32_t uiSlotBytes = 8 + (bExtraLink ? 6 : 0) + (bOffsets ? 24 : 20);
    // The count is checked against the bytes left in the file before anything is allocated, so a
    // damaged count does not lead to a huge array.
    if (!kStream.GetInput()->HasRemaining(uiArraySize, uiSlotBytes))
    {
        char acWhat[96];
        std::snprintf(acWhat, sizeof(acWhat), "%u sequence slots exceed the file", uiArraySize);
        kStream.ReportBadData(acWhat);
        return;
    }
    // Inline texts need a palette to go into. With offsets, each tag names its own palette and the
    // sequence's comes at the very end.
    if (!bOffsets)
        m_spStringPalette = new NiStringPalette(InitialPaletteCapacity(uiArraySize));
    AllocateArrays(uiArraySize);
    for (uint32_t i = 0; i < uiArraySize && !kStream.HasLoadFailed(); ++i)
    {
        ControlledBlock& kBlock = m_pkInterpArray[i];
        kBlock.m_spInterpolator = ReadInterpolator(kStream);
        kBlock.m_spInterpCtlr = ReadController(kStream);
        if (bExtraLink)
        {
            uint32_t uiDropped = 0;
            uint16_t usDropped = 0;
            kStream.ReadValue(uiDropped);
            kStream.ReadValue(usDropped);
        }
        InterpolatorIDTag& kTag = m_pkIDTagArray[i];
        if (bOffsets)
        {
            NiObject* pkObject = kStream.ReadLinkedObject();
            NiStringPalette* pkPalette = NiDynamicCast(NiStringPalette, pkObject);
            if (pkObject && !pkPalette)
                kStream.ReportBadData("a sequence tag's palette names another class");
            kTag.SetPalette(pkPalette);
            for (uint32_t t = 0; t < InterpolatorIDTag::TEXT_COUNT; ++t)
            {
                // Preset to the absent value, so that a read that fails to fill it does not leave
                // a random offset.
                uint32_t uiOffset = NiStringPalette::INVALID_OFFSET;
                kStream.ReadValue(uiOffset);
                kTag.SetOffset(t, uiOffset);
            }
        }
        else
        {
            for (uint32_t t = 0; t < InterpolatorIDTag::TEXT_COUNT; ++t)
            {
                std::unique_ptr<char[]> pcText = kStream.ReadString();
                kTag.SetText(t, pcText.get());
            }
        }
    }

    kStream.ReadValue(m_fSeqWeight);
    kStream.ReadLinkID(); // text keys
    kStream.ReadValue(m_uiCycleType);
    // The defaults are frequency 1, phase 0 and an inverted, empty key range.
    float afTiming[4] = {1.0f, 0.0f, FLT_MAX, -FLT_MAX};
    kStream.ReadValues(afTiming, 4);
    m_fFrequency = afTiming[0];
    m_fPhase = afTiming[1];
    m_fBeginKeyTime = afTiming[2];
    m_fEndKeyTime = afTiming[3];
    if (uiVersion < kVersionDroppedByte)
    {
        uint8_t ucDropped = 0;
        kStream.ReadValue(ucDropped);
    }
    kStream.ReadLinkID(); // owner
    m_pcAccumRootName = kStream.ReadString();
    if (bOffsets)
    {
        NiObject* pkObject = kStream.ReadLinkedObject();
        m_spStringPalette = NiDynamicCast(NiStringPalette, pkObject);
        if (pkObject && !m_spStringPalette)
            kStream.ReportBadData("a sequence's palette names another class");
    }
}

// Resolves the links in the order in which LoadBinary met them: the text keys first, then either
// the controllers of an old file or the owner.
void NiControllerSequence::LinkObject(NifStream& kStream)
{
    NiObject::LinkObject(kStream);
    m_spTextKeys = static_cast<NiTextKeyExtraData*>(kStream.ResolveNextLink(&NiTextKeyExtraData::ms_RTTI));
    if (kStream.GetFileVersion() < kVersionInterpolators)
    {
        m_kLegacyControllers.resize(m_uiArraySize);
        for (uint32_t i = 0; i < m_uiArraySize; ++i)
            m_kLegacyControllers[i] =
                static_cast<NiTimeController*>(kStream.ResolveNextLink(&NiTimeController::ms_RTTI));
        return;
    }
    m_pkOwner = static_cast<NiControllerManager*>(kStream.ResolveNextLink(&NiControllerManager::ms_RTTI));
}

// For old files, turns the linked controllers into slots, which cannot happen earlier because it
// reads their contents. Newer files are complete by now.
void NiControllerSequence::PostLinkObject(NifStream& kStream)
{
    NiObject::PostLinkObject(kStream);
    if (kStream.GetFileVersion() >= kVersionInterpolators)
        return;

    // Old sequences name each animated object and hold its whole controller: the controllers
    // become slots.
    float fBegin = FLT_MAX;
    float fEnd = -FLT_MAX;
    // The range covers all controllers: 0 to 2 and 0.5 to 3 give 0 to 3. With no controller at
    // all, both ends become 0.
    for (const NiTimeControllerPtr& spController : m_kLegacyControllers)
    {
        if (!spController)
            continue;
        fBegin = std::min(fBegin, spController->GetLoKeyTime());
        fEnd = std::max(fEnd, spController->GetHiKeyTime());
    }
    if (fBegin == FLT_MAX)
        fBegin = fEnd = 0.0f;
    m_fBeginKeyTime = fBegin;
    m_fEndKeyTime = fEnd;

    std::vector<std::string> kNames(m_uiArraySize);
    std::vector<bool> kHasName(m_uiArraySize, false);
    // The names are copied out and the slots emptied before refilling. A controller with two
    // interpolators takes two slots, so slot i no longer belongs to controller i, and reading
    // names on the way would meet overwritten tags.
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        if (const char* pcName = m_pkIDTagArray[i].GetAVObjectName())
        {
            kNames[i] = pcName;
            kHasName[i] = true;
        }
        m_pkIDTagArray[i].ClearOffsets();
        m_pkInterpArray[i].Clear();
    }
    std::vector<NiTimeControllerPtr> kControllers = std::move(m_kLegacyControllers);
    m_kLegacyControllers.clear();
    bool bTimingTaken = false;
    for (uint32_t i = 0; i < kControllers.size() && i < m_uiArraySize; ++i)
    {
        NiTimeController* pkController = kControllers[i];
        if (!pkController)
            continue;
        if (!bTimingTaken)
        {
            bTimingTaken = true;
            m_uiCycleType = pkController->GetCycleType() == NiTimeController::CLAMP ? CLAMP : LOOP;
            m_fFrequency = pkController->GetFrequency();
            m_fPhase = pkController->GetPhase();
        }
        // A missing name is passed as null, which AdoptController refuses, so that controller gets
        // no slot even though its times counted above.
        AdoptController(kHasName[i] ? kNames[i].c_str() : nullptr, pkController);
    }
}

// Passes the registration on to each object the slots refer to, then to the text keys and the
// palette, so that SaveBinary has something to link to.
bool NiControllerSequence::RegisterStreamables(NifStream& kStream)
{
    if (!NiObject::RegisterStreamables(kStream))
        return false;
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        if (m_pkInterpArray[i].m_spInterpolator)
            m_pkInterpArray[i].m_spInterpolator->RegisterStreamables(kStream);
        if (m_pkInterpArray[i].m_spInterpCtlr)
            m_pkInterpArray[i].m_spInterpCtlr->RegisterStreamables(kStream);
        if (NiStringPalette* pkPalette = m_pkIDTagArray[i].GetPalette())
            pkPalette->RegisterStreamables(kStream);
    }
    if (m_spTextKeys)
        m_spTextKeys->RegisterStreamables(kStream);
    if (m_spStringPalette)
        m_spStringPalette->RegisterStreamables(kStream);
    return true;
}

// Writes the layout with palette offsets, without the values LoadBinary drops from older files.
// The order of the fields must match LoadBinary exactly.
void NiControllerSequence::SaveBinary(NifStream& kStream)
{
    NiObject::SaveBinary(kStream);
    kStream.WriteString(m_pcName.get());
    kStream.WriteValue(m_uiArraySize);
    kStream.WriteValue(m_uiArrayGrowBy);
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        kStream.SaveLinkID(m_pkInterpArray[i].m_spInterpolator);
        kStream.SaveLinkID(m_pkInterpArray[i].m_spInterpCtlr);
        const InterpolatorIDTag& kTag = m_pkIDTagArray[i];
        kStream.SaveLinkID(kTag.GetPalette());
        for (uint32_t t = 0; t < InterpolatorIDTag::TEXT_COUNT; ++t)
            kStream.WriteValue(kTag.GetOffset(t));
    }
    kStream.WriteValue(m_fSeqWeight);
    kStream.SaveLinkID(m_spTextKeys);
    kStream.WriteValue(m_uiCycleType);
    const float afTiming[4] = {m_fFrequency, m_fPhase, m_fBeginKeyTime, m_fEndKeyTime};
    kStream.WriteValues(afTiming, 4);
    kStream.SaveLinkID(m_pkOwner);
    kStream.WriteString(m_pcAccumRootName.get());
    kStream.SaveLinkID(m_spStringPalette);
}

// Compares content rather than playback: state, offset, partner and blend bindings are left out.
// Slots are compared by position, so the same slots in another order count as different.
bool NiControllerSequence::IsEqual(NiObject* pkObject)
{
    if (!NiObject::IsEqual(pkObject))
        return false;
    // The cast itself checks nothing and relies on the base comparison having refused objects of
    // another class.
    NiControllerSequence* pkOther = static_cast<NiControllerSequence*>(pkObject);
    if (!NiTextEqual(m_pcName.get(), pkOther->m_pcName.get()) || m_uiArraySize != pkOther->m_uiArraySize ||
        m_uiArrayGrowBy != pkOther->m_uiArrayGrowBy)
        return false;
    auto EqualObjects = [](NiObject* a, NiObject* b) {
        if (!a || !b)
            return a == b;
        return a == b || a->IsEqual(b);
    };
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        if (!EqualObjects(m_pkInterpArray[i].m_spInterpolator, pkOther->m_pkInterpArray[i].m_spInterpolator) ||
            !EqualObjects(m_pkInterpArray[i].m_spInterpCtlr, pkOther->m_pkInterpArray[i].m_spInterpCtlr) ||
            !m_pkIDTagArray[i].IsEqual(pkOther->m_pkIDTagArray[i]))
            return false;
    }
    // Owners compare by presence: comparing the managers would compare this sequence again.
    return m_fSeqWeight == pkOther->m_fSeqWeight && EqualObjects(m_spTextKeys, pkOther->m_spTextKeys) &&
           m_uiCycleType == pkOther->m_uiCycleType && m_fFrequency == pkOther->m_fFrequency &&
           m_fPhase == pkOther->m_fPhase && m_fBeginKeyTime == pkOther->m_fBeginKeyTime &&
           m_fEndKeyTime == pkOther->m_fEndKeyTime && (!m_pkOwner) == (!pkOther->m_pkOwner) &&
           NiTextEqual(m_pcAccumRootName.get(), pkOther->m_pcAccumRootName.get()) &&
           EqualObjects(m_spStringPalette, pkOther->m_spStringPalette);
}

// ---- cloning ------------------------------------------------------------------------------------

NiObject* NiControllerSequence::CreateClone(CloningProcess& kCloning)
{
    NiControllerSequence* pkClone = new NiControllerSequence;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

// Copies the description and leaves the links between objects to ProcessClone. The palette and
// text keys are shared with the clone, while the names are copied.
void NiControllerSequence::CopyMembers(NiControllerSequence* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    pkDest->m_pcName = NiCopyText(m_pcName.get());
    pkDest->m_uiArrayGrowBy = m_uiArrayGrowBy;
    pkDest->m_spStringPalette = m_spStringPalette;
    // Comes after the palette is set, because each new tag receives it from the clone.
    pkDest->AllocateArrays(m_uiArraySize);
    for (uint32_t i = 0; i < m_uiArraySize; ++i)
        pkDest->m_pkIDTagArray[i] = m_pkIDTagArray[i];
    pkDest->m_fSeqWeight = m_fSeqWeight;
    pkDest->m_spTextKeys = m_spTextKeys;
    pkDest->m_uiCycleType = m_uiCycleType;
    pkDest->m_fFrequency = m_fFrequency;
    pkDest->m_fPhase = m_fPhase;
    pkDest->m_fBeginKeyTime = m_fBeginKeyTime;
    pkDest->m_fEndKeyTime = m_fEndKeyTime;
    pkDest->m_pcAccumRootName = NiCopyText(m_pcAccumRootName.get());

    for (uint32_t i = 0; i < m_uiArraySize; ++i)
    {
        const ControlledBlock& kSource = m_pkInterpArray[i];
        ControlledBlock& kDest = pkDest->m_pkInterpArray[i];
        // Without an owner the sequence stands alone and brings its interpolators and controllers
        // along as clones. With an owner, ProcessClone looks up the controllers instead.
        if (!m_pkOwner)
        {
            if (kSource.m_spInterpolator)
                kDest.m_spInterpolator = static_cast<NiInterpolator*>(kSource.m_spInterpolator->CreateClone(kCloning));
            if (kSource.m_spInterpCtlr)
                kDest.m_spInterpCtlr = static_cast<NiInterpController*>(kSource.m_spInterpCtlr->GetOrCreateClone(kCloning));
        }
        else
        {
            kDest.m_ucBlendIdx = kSource.m_ucBlendIdx;
            // While the sequence is active, its interpolators are not cloned here; ProcessClone
            // looks up their clones in the map.
            if (m_eState == INACTIVE && kSource.m_spInterpolator)
                kDest.m_spInterpolator = static_cast<NiInterpolator*>(kSource.m_spInterpolator->CreateClone(kCloning));
        }
    }
}

// Second pass of cloning, which points the clone at the clones of the objects used here. It has to
// wait until those objects have been cloned, since it finds them in the clone map.
void NiControllerSequence::ProcessClone(CloningProcess& kCloning)
{
    NiObject::ProcessClone(kCloning);
    NiObject* pkCloneObject = nullptr;
    if (!kCloning.GetCloneMap().GetAt(this, pkCloneObject) || !pkCloneObject)
        return;
    NiControllerSequence* pkClone = static_cast<NiControllerSequence*>(pkCloneObject);
    // Falls back to the original when no clone exists. Cloned without its manager, a sequence thus
    // keeps pointing at the original manager.
    auto CloneOf = [&](NiObject* pkObject) -> NiObject* {
        NiObject* pkFound = nullptr;
        if (pkObject && kCloning.GetCloneMap().GetAt(pkObject, pkFound) && pkFound)
            return pkFound;
        return pkObject;
    };

    // Source and clone slots are paired by index, so neither may be sorted or resized between
    // CopyMembers and this pass.
    for (uint32_t i = 0; i < m_uiArraySize && i < pkClone->m_uiArraySize; ++i)
    {
        const ControlledBlock& kSource = m_pkInterpArray[i];
        ControlledBlock& kDest = pkClone->m_pkInterpArray[i];
        if (!m_pkOwner)
        {
            if (kSource.m_spInterpolator)
                kSource.m_spInterpolator->ProcessClone(kCloning);
            if (kSource.m_spInterpCtlr)
                kSource.m_spInterpCtlr->ProcessClone(kCloning);
            continue;
        }
        if (kSource.m_spInterpolator)
        {
            if (m_eState == INACTIVE)
                kSource.m_spInterpolator->ProcessClone(kCloning);
            else
                kDest.m_spInterpolator = static_cast<NiInterpolator*>(CloneOf(kSource.m_spInterpolator));
        }
        kDest.m_spInterpCtlr = static_cast<NiInterpController*>(CloneOf(kSource.m_spInterpCtlr));
        kDest.m_pkBlendInterp = static_cast<NiBlendInterpolator*>(CloneOf(kSource.m_pkBlendInterp));
    }
    pkClone->m_pkOwner = static_cast<NiControllerManager*>(CloneOf(m_pkOwner));
    pkClone->m_pkPartnerSequence = static_cast<NiControllerSequence*>(CloneOf(m_pkPartnerSequence));
    pkClone->m_pkAccumRoot = static_cast<NiAVObject*>(CloneOf(m_pkAccumRoot));
}

void NiControllerSequence::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiObject::GetViewerStrings(pkStrings);
}
