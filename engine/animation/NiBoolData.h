#pragma once
// Bool keys: the data of bool interpolators, shared by reference count. Files before
// 10.1.0.104 store no key type: their keys are step keys. The old class name "NiVisData"
// loads as this class.
#include "engine/animation/KeyChannel.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

class NiBoolData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiBoolData();
    ~NiBoolData() override;

    uint32_t GetNumKeys() const { return m_kKeys.GetCount(); }
    AnimationKey* GetKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const
    {
        ruiCount = m_kKeys.GetCount();
        ruiType = m_kKeys.GetType();
        rucStride = m_kKeys.GetStride();
        return m_kKeys.GetKeys();
    }
    uint32_t GetKeyType() const { return m_kKeys.GetType(); }
    uint8_t GetKeyStride() const { return m_kKeys.GetStride(); }
    // Takes the array without freeing the old one; a null array or a count of 0 empties the data.
    void SetKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    // Frees the old array first.
    void ReplaceKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    // A new data object with the keys of [start, end], shifted to begin at 0.
    NiPointer<NiBoolData> GetSequenceData(float fStart, float fEnd) const;

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    KeyChannel m_kKeys;
};

typedef NiPointer<NiBoolData> NiBoolDataPtr;
