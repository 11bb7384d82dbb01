/*
 * Turns an interpolated float into an index into a list of textures and puts the chosen texture
 * into one map of the target property. Update drives this: it gets the value from UpdateValue,
 * converts it with IndexOf, clamps it to the list, remembers it and hands the texture to the map
 * that GetAffectedMap finds. The remembered index is also what GetTargetFloatValue reports, so a
 * pose made from it selects the same texture again. LoadBinary and LinkObject work as a pair, the
 * first queuing a count and link IDs, the second resolving them in the same order.
 */
#include "engine/animation/NiFlipController.h"

#include "engine/animation/NiBlendFloatInterpolator.h"
#include "engine/animation/NiFloatData.h"
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/NifStream.h"

#include <cmath>
#include <cstdio>

NiImplementRTTI(NiFlipController, NiFloatInterpController);
NiImplementCreateObject(NiFlipController)

    namespace
{
    // The texture index of an interpolator value: the value plus a little, truncated and taken as
    // an unsigned number (a value of -1 or below counts as past the end).
    uint32_t IndexOf(float fValue)
    {
        // The small addition absorbs rounding error just below a whole number: 2.995 becomes 3.005
        // and gives 3, while 2.5 still gives 2.
        const float fRounded = fValue + 0.01f;
        // Converting a NaN or an out-of-range float to an unsigned integer is undefined in C++, so
        // these cases are settled before the cast. The tests see the sum: -1.5 becomes -1.49 and
        // gives 0xFFFFFFFF, which Update then clamps to the last texture.
        if (std::isnan(fRounded) || fRounded <= -1.0f || fRounded >= 4294967296.0f)
            return 0xFFFFFFFFu;
        if (fRounded < 0.0f)
            return 0;
        return static_cast<uint32_t>(fRounded);
    }
} // namespace

NiFlipController::NiFlipController() = default;

NiFlipController::~NiFlipController() = default;

bool NiFlipController::IsCompatibleTarget(NiObjectNET* pkTarget) const
{
    return NiIsKindOf(NiTexturingProperty, pkTarget);
}

void NiFlipController::GetTargetFloatValue(float& rfValue)
{
    rfValue = static_cast<float>(m_uiIndex);
}

const char* NiFlipController::GetControllerID()
{
    // An empty string means the text has not been made yet; SetAffectedMapIndex empties it to
    // force a new one.
    if (m_kControllerID.empty())
        m_kControllerID = std::to_string(static_cast<int>(m_uiAffectedMap));
    return m_kControllerID.c_str();
}

NiBlendInterpolator* NiFlipController::CreateBlendInterpolator(uint16_t, bool bManagerControlled,
                                                               bool, float fWeightThreshold,
                                                               uint8_t ucArraySize)
{
    NiBlendFloatInterpolator* pkBlend =
        new NiBlendFloatInterpolator(bManagerControlled, fWeightThreshold, ucArraySize);
    // Indices must not be averaged: an even mix of textures 2 and 6 would give 4, a picture
    // neither sequence asked for.
    pkBlend->SetOnlyUseHighestWeight(true);
    return pkBlend;
}

NiTexture* NiFlipController::GetTextureAt(uint32_t uiIndex) const
{
    return uiIndex < m_kTextures.size() ? m_kTextures[uiIndex] : nullptr;
}

void NiFlipController::SetTexture(NiTexture* pkTexture, uint32_t uiIndex)
{
    // Slots between the old end and uiIndex become null: with three textures, setting index 5
    // gives six slots, of which 3 and 4 are empty. Widening before the addition keeps the largest
    // index from wrapping to 0 where size_t is 64 bits.
    if (uiIndex >= m_kTextures.size())
        m_kTextures.resize(static_cast<size_t>(uiIndex) + 1);
    m_kTextures[uiIndex] = pkTexture;
}

NiTexturePtr NiFlipController::RemoveTextureAt(uint32_t uiIndex)
{
    if (uiIndex >= m_kTextures.size())
        return nullptr;
    // This reference keeps the texture alive after its slot lets go of it.
    NiTexturePtr spRemoved = m_kTextures[uiIndex];
    // A slot inside the list is only emptied, because removing it would shift the later textures
    // to other indices and change what the interpolator's values select.
    if (uiIndex + 1 == m_kTextures.size())
        m_kTextures.pop_back();
    else
        m_kTextures[uiIndex] = nullptr;
    return spRemoved;
}

void NiFlipController::SetAffectedMapIndex(uint32_t uiMap)
{
    m_uiAffectedMap = uiMap;
    // The cached text belongs to the old index. Pointers returned by GetControllerID before this
    // call must no longer be used.
    m_kControllerID.clear();
}

bool NiFlipController::SetAffectedMap(NiTexturingProperty::Map* pkMap)
{
    const NiTexturingProperty* pkTarget = NiDynamicCast(NiTexturingProperty, GetTarget());
    // A null map is refused here, as it would otherwise match the first empty slot of the
    // property.
    if (!pkTarget || !pkMap)
        return false;
    for (uint32_t i = 0; i < pkTarget->GetMapArraySize(); ++i)
    {
        if (pkTarget->GetMap(i) == pkMap)
        {
            SetAffectedMapIndex(i);
            return true;
        }
    }
    for (uint32_t i = 0; i < pkTarget->GetShaderMapCount(); ++i)
    {
        if (pkTarget->GetShaderMap(i) == pkMap)
        {
            // Shader maps are stored with an offset, so shader map 2 becomes 1026; GetAffectedMap
            // takes the offset off again.
            SetAffectedMapIndex(SHADER_MAP_BASE + i);
            return true;
        }
    }
    return false;
}

NiTexturingProperty::Map* NiFlipController::GetAffectedMap() const
{
    const NiTexturingProperty* pkTarget = NiDynamicCast(NiTexturingProperty, GetTarget());
    if (!pkTarget)
        return nullptr;
    if (m_uiAffectedMap < pkTarget->GetMapArraySize() && pkTarget->GetMap(m_uiAffectedMap))
        return pkTarget->GetMap(m_uiAffectedMap);
    // The lower bound is tested first because the subtraction is unsigned: index 5 minus 1024
    // would wrap to a huge number.
    if (m_uiAffectedMap >= SHADER_MAP_BASE &&
        m_uiAffectedMap - SHADER_MAP_BASE < pkTarget->GetShaderMapCount())
        return pkTarget->GetShaderMap(m_uiAffectedMap - SHADER_MAP_BASE);
    return nullptr;
}

void NiFlipController::Update(float fTime)
{
    float fValue = 0.0f;
    if (!UpdateValue(fTime, fValue))
        return;
    // Without textures there is nothing to choose from.
    if (m_kTextures.empty())
        return;
    uint32_t uiIndex = IndexOf(fValue);
    // Values past the end hold the last texture: with three textures, 7.0 gives index 2. The
    // subtraction relies on the empty list having been turned away above.
    if (uiIndex >= m_kTextures.size())
        uiIndex = static_cast<uint32_t>(m_kTextures.size() - 1);
    // Stored even when no affected map is found, so the current index follows the animation
    // regardless of the target.
    m_uiIndex = uiIndex;
    if (NiTexturingProperty::Map* pkMap = GetAffectedMap())
        pkMap->SetTexture(m_kTextures[uiIndex]);
}

NiObject* NiFlipController::CreateClone(CloningProcess& kCloning)
{
    NiFlipController* pkClone = new NiFlipController;
    CopyMembers(pkClone, kCloning);
    pkClone->m_uiAffectedMap = m_uiAffectedMap;
    // Copies the pointers, so the clone has its own list but shares the textures. Its current
    // index starts at 0 and its ID text is made anew.
    pkClone->m_kTextures = m_kTextures;
    return pkClone;
}

void NiFlipController::LoadBinary(NifStream& kStream)
{
    NiFloatInterpController::LoadBinary(kStream);
    kStream.ReadValue(m_uiAffectedMap);
    if (!HasLegacyData(kStream))
    {
        kStream.ReadLinkIDList();
        return;
    }

    float fStart = 0.0f;
    float fDelta = 0.0f;
    kStream.ReadValue(fStart);
    kStream.ReadValue(fDelta);
    uint32_t uiCount = 0;
    kStream.ReadCount(uiCount, sizeof(uint32_t));
    // LinkObject takes the number of textures from NextLinkCount, so the count has to be queued
    // here along with the link IDs.
    kStream.PushLinkCount(uiCount);
    for (uint32_t i = 0; i < uiCount; ++i)
        kStream.ReadLinkID();

    // One step key per texture from the start time on, and one more at the end that holds
    // the last texture.
    NiFloatDataPtr spData = new NiFloatData;
    if (uiCount > 0)
    {
        // Three textures from 1.0 at 0.5 apart give four keys: times 1.0, 1.5, 2.0 and 2.5 with
        // values 0, 1, 2 and 2. The extra key gives the last texture its full share of time.
        const uint32_t uiKeys = uiCount + 1;
        AnimationKey* pkKeys = AnimationKeys::GetCreateKeyArray(AnimationKeys::FLOATKEY,
                                                                AnimationKeys::STEPKEY)(uiKeys);
        const uint8_t ucStride = AnimationKeys::GetFloatKeySize(AnimationKeys::STEPKEY);
        float fTime = fStart;
        for (uint32_t i = 0; i < uiKeys; ++i)
        {
            FloatKey* pkKey = static_cast<FloatKey*>(AnimationKeys::GetKeyAt(pkKeys, i, ucStride));
            pkKey->m_fTime = fTime;
            pkKey->m_fValue = static_cast<float>(i < uiCount ? i : uiCount - 1);
            // No step is added after the last key, so fTime ends as that key's time and can serve
            // as the high key time below.
            if (i + 1 < uiKeys)
                fTime += fDelta;
        }
        spData->ReplaceKeys(pkKeys, uiKeys, AnimationKeys::STEPKEY);
        SetLoKeyTime(fStart);
        SetHiKeyTime(fTime);
    }
    NiFloatInterpolator* pkInterpolator = new NiFloatInterpolator(spData);
    m_spInterpolator = pkInterpolator;
    pkInterpolator->CollapseKeys();
}

void NiFlipController::LinkObject(NifStream& kStream)
{
    NiFloatInterpController::LinkObject(kStream);
    const uint32_t uiCount = kStream.NextLinkCount();
    m_kTextures.assign(uiCount, nullptr);
    for (uint32_t i = 0; i < uiCount; ++i)
        m_kTextures[i] = static_cast<NiTexture*>(kStream.ResolveNextLink(&NiTexture::ms_RTTI));
}

bool NiFlipController::RegisterStreamables(NifStream& kStream)
{
    if (!NiFloatInterpController::RegisterStreamables(kStream))
        return false;
    for (NiTexture* pkTexture : m_kTextures)
    {
        if (pkTexture)
            pkTexture->RegisterStreamables(kStream);
    }
    return true;
}

void NiFlipController::SaveBinary(NifStream& kStream)
{
    NiFloatInterpController::SaveBinary(kStream);
    kStream.WriteValue(m_uiAffectedMap);
    kStream.WriteValue(static_cast<uint32_t>(m_kTextures.size()));
    // Empty slots are written too, so that the number of links matches the count and each texture
    // keeps its index.
    for (NiTexture* pkTexture : m_kTextures)
        kStream.SaveLinkID(pkTexture);
}

bool NiFlipController::IsEqual(NiObject* pkObject)
{
    if (!NiFloatInterpController::IsEqual(pkObject))
        return false;
    // The textures and the current index take no part in the comparison.
    return m_uiAffectedMap == static_cast<NiFlipController*>(pkObject)->m_uiAffectedMap;
}
