#pragma once
// The four float key tracks of a UV controller (U offset, V offset, U tiling, V tiling) and the
// offsets and tilings last applied to the geometry's texture coordinates.
#include "engine/animation/KeyChannel.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

class NiUVData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    enum Channel : uint32_t
    {
        U_OFFSET = 0,
        V_OFFSET = 1,
        U_TILING = 2,
        V_TILING = 3,
        CHANNEL_COUNT = 4,
    };

    NiUVData();
    ~NiUVData() override;

    AnimationKey* GetKeys(uint32_t uiChannel, uint32_t& ruiCount, uint32_t& ruiType,
                          uint8_t& rucStride) const;
    // Frees the channel's old keys first.
    void ReplaceKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    // Takes the array without freeing the old one.
    void SetKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType);
    void EnsureKeysAtRange(float fStart, float fEnd);

    // The value last applied to the texture coordinates (0, 0, 1, 1 at first).
    float GetAppliedValue(uint32_t uiChannel) const;
    void SetAppliedValue(uint32_t uiChannel, float fValue);
    void ResetAppliedValues();

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    KeyChannel m_akChannels[CHANNEL_COUNT];
    float m_afApplied[CHANNEL_COUNT] = {0.0f, 0.0f, 1.0f, 1.0f};
};

typedef NiPointer<NiUVData> NiUVDataPtr;
