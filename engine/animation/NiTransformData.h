#pragma once
// Rotation, position and scale keys of a transform interpolator, shared by reference count.
// The old class name "NiKeyframeData" loads as this class.
#include "engine/animation/KeyChannel.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

class NiTransformData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiTransformData();
    ~NiTransformData() override;

    AnimationKey* GetRotKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    AnimationKey* GetPosKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    AnimationKey* GetScaleKeys(uint32_t& ruiCount, uint32_t& ruiType, uint8_t& rucStride) const;
    uint32_t GetNumRotKeys() const { return m_kRot.GetCount(); }
    uint32_t GetNumPosKeys() const { return m_kPos.GetCount(); }
    uint32_t GetNumScaleKeys() const { return m_kScale.GetCount(); }

    // Take the array without freeing the old one; a null array or a count of 0 empties the
    // channel.
    void SetRotKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void SetPosKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void SetScaleKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    // Free the old array first.
    void ReplaceRotKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void ReplacePosKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void ReplaceScaleKeys(AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);

    // A new data object whose channels hold the keys of [start, end], shifted to begin at 0.
    NiPointer<NiTransformData> GetSequenceData(float fStart, float fEnd) const;

    KeyChannel& RotChannel() { return m_kRot; }
    KeyChannel& PosChannel() { return m_kPos; }
    KeyChannel& ScaleChannel() { return m_kScale; }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    KeyChannel m_kRot;
    KeyChannel m_kPos;
    KeyChannel m_kScale;
};

typedef NiPointer<NiTransformData> NiTransformDataPtr;
