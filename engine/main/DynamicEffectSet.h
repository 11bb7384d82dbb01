#pragma once
// The dynamic effects that reach one geometry object: lights, projected-light and
// projected-shadow texture effects (each list kept in ascending order of the effects' index,
// without duplicates), one environment map and one fog map. The effect pass builds it; the
// renderer reads it when it draws. The effects are held by plain pointers.
#include "engine/main/NiPointer.h"
#include "engine/main/NiRefObject.h"

#include <cstdint>
#include <vector>

class NiDynamicEffect;

class DynamicEffectSet : public NiRefObject
{
public:
    typedef std::vector<NiDynamicEffect*> EffectList;

    DynamicEffectSet();
    ~DynamicEffectSet() override;

    // A light goes into the light list, a texture effect by its texture type. Null is ignored.
    void Add(NiDynamicEffect* pkEffect);
    void Remove(NiDynamicEffect* pkEffect);
    // A new set with the same lists, slots and flag.
    DynamicEffectSet* Copy() const;
    // The other set exists and holds the same effects in the same order.
    bool IsEqual(const DynamicEffectSet* pkOther) const;

    bool HasTextureEffects() const { return m_bHasTextureEffects; }
    const EffectList& GetLights() const { return m_kLights; }
    const EffectList& GetProjectedLights() const { return m_kProjLights; }
    const EffectList& GetProjectedShadows() const { return m_kProjShadows; }
    NiDynamicEffect* GetEnvironmentMap() const { return m_pkEnvMap; }
    NiDynamicEffect* GetFogMap() const { return m_pkFogMap; }

    // Calls fn(effect) for every effect held: lights, projected lights, projected shadows,
    // the environment map and the fog map. fn must not change this set.
    template <class F> void ForEachEffect(F&& fn) const
    {
        for (NiDynamicEffect* pkEffect : m_kLights)
            fn(pkEffect);
        for (NiDynamicEffect* pkEffect : m_kProjLights)
            fn(pkEffect);
        for (NiDynamicEffect* pkEffect : m_kProjShadows)
            fn(pkEffect);
        if (m_pkEnvMap)
            fn(m_pkEnvMap);
        if (m_pkFogMap)
            fn(m_pkFogMap);
    }

private:
    static void InsertOrdered(EffectList& kList, NiDynamicEffect* pkEffect);
    static void RemoveByIndex(EffectList& kList, NiDynamicEffect* pkEffect);
    void UpdateTextureEffectFlag();

    bool m_bHasTextureEffects = false;
    EffectList m_kLights;
    EffectList m_kProjLights;
    EffectList m_kProjShadows;
    NiDynamicEffect* m_pkEnvMap = nullptr;
    NiDynamicEffect* m_pkFogMap = nullptr;
};

typedef NiPointer<DynamicEffectSet> DynamicEffectSetPtr;
