/*
 * Sorts dynamic effects by kind: lights, projected lights and projected shadows go into lists
 * ordered by effect index, while environment and fog maps have one slot each. Add and Remove
 * choose the place from the effect's kind and keep a flag telling whether there is some texture
 * effect. An effect's index and texture type must stay the same while it is in the set, because
 * Remove finds it again by them.
 */
#include "engine/main/DynamicEffectSet.h"

#include "engine/main/NiDynamicEffect.h"
#include "engine/main/NiTextureEffect.h"

#include <algorithm>

DynamicEffectSet::DynamicEffectSet() = default;

DynamicEffectSet::~DynamicEffectSet() = default;

// Keeps the list ascending and free of repeated indexes. With 2, 5, 9 in the list, 7 goes in
// before 9, and a second 5 is ignored.
void DynamicEffectSet::InsertOrdered(EffectList& kList, NiDynamicEffect* pkEffect)
{
    const int32_t iIndex = pkEffect->GetIndex();
    auto it = std::find_if(kList.begin(), kList.end(),
                           [iIndex](const NiDynamicEffect* pkOther)
                           { return pkOther->GetIndex() >= iIndex; });
    if (it != kList.end() && (*it)->GetIndex() == iIndex)
        return;
    kList.insert(it, pkEffect);
}

void DynamicEffectSet::RemoveByIndex(EffectList& kList, NiDynamicEffect* pkEffect)
{
    const int32_t iIndex = pkEffect->GetIndex();
    auto it = std::find_if(kList.begin(), kList.end(),
                           [iIndex](const NiDynamicEffect* pkOther)
                           { return pkOther->GetIndex() == iIndex; });
    if (it != kList.end())
        kList.erase(it);
}

void DynamicEffectSet::Add(NiDynamicEffect* pkEffect)
{
    if (!pkEffect)
        return;
    if (pkEffect->IsLight())
    {
        InsertOrdered(m_kLights, pkEffect);
        return;
    }
    NiTextureEffect* pkTexture = NiDynamicCast(NiTextureEffect, pkEffect);
    if (!pkTexture)
        return;
    switch (pkTexture->GetTextureType())
    {
    case NiTextureEffect::PROJECTED_LIGHT:
        InsertOrdered(m_kProjLights, pkEffect);
        break;
    case NiTextureEffect::PROJECTED_SHADOW:
        InsertOrdered(m_kProjShadows, pkEffect);
        break;
    case NiTextureEffect::ENVIRONMENT_MAP:
        // There is only one slot, so a later environment map replaces the earlier one.
        m_pkEnvMap = pkEffect;
        break;
    case NiTextureEffect::FOG_MAP:
        m_pkFogMap = pkEffect;
        break;
    default:
        // Other texture types are not stored, so the flag must not be set for them.
        return;
    }
    m_bHasTextureEffects = true;
}

void DynamicEffectSet::Remove(NiDynamicEffect* pkEffect)
{
    if (!pkEffect)
        return;
    if (pkEffect->IsLight())
    {
        RemoveByIndex(m_kLights, pkEffect);
        return;
    }
    NiTextureEffect* pkTexture = NiDynamicCast(NiTextureEffect, pkEffect);
    if (!pkTexture)
        return;
    switch (pkTexture->GetTextureType())
    {
    case NiTextureEffect::PROJECTED_LIGHT:
        RemoveByIndex(m_kProjLights, pkEffect);
        break;
    case NiTextureEffect::PROJECTED_SHADOW:
        RemoveByIndex(m_kProjShadows, pkEffect);
        break;
    case NiTextureEffect::ENVIRONMENT_MAP:
        // Clears the slot only for the effect that occupies it; removing one that was replaced
        // earlier changes nothing.
        if (m_pkEnvMap == pkEffect)
            m_pkEnvMap = nullptr;
        break;
    case NiTextureEffect::FOG_MAP:
        if (m_pkFogMap == pkEffect)
            m_pkFogMap = nullptr;
        break;
    default:
        break;
    }
    // Recomputed from all places, because other texture effects may remain after this one is gone.
    UpdateTextureEffectFlag();
}

void DynamicEffectSet::UpdateTextureEffectFlag()
{
    m_bHasTextureEffects =
        !m_kProjLights.empty() || !m_kProjShadows.empty() || m_pkEnvMap || m_pkFogMap;
}

// The copy refers to the same effects rather than cloning them. The caller owns the returned set.
DynamicEffectSet* DynamicEffectSet::Copy() const
{
    DynamicEffectSet* pkCopy = new DynamicEffectSet;
    pkCopy->m_bHasTextureEffects = m_bHasTextureEffects;
    pkCopy->m_kLights = m_kLights;
    pkCopy->m_kProjLights = m_kProjLights;
    pkCopy->m_kProjShadows = m_kProjShadows;
    pkCopy->m_pkEnvMap = m_pkEnvMap;
    pkCopy->m_pkFogMap = m_pkFogMap;
    return pkCopy;
}

bool DynamicEffectSet::IsEqual(const DynamicEffectSet* pkOther) const
{
    // The flag is left out because it follows from the other members. The lists are sorted by
    // index, so the order in which effects were added does not affect the result.
    return pkOther && m_pkEnvMap == pkOther->m_pkEnvMap && m_pkFogMap == pkOther->m_pkFogMap &&
           m_kLights == pkOther->m_kLights && m_kProjLights == pkOther->m_kProjLights &&
           m_kProjShadows == pkOther->m_kProjShadows;
}
