#pragma once
// Scrolls and tiles one texture-coordinate set of a geometry with the four float tracks of its
// NiUVData. The update only marks the controller; the coordinates are rewritten once, just
// before the geometry is drawn (PreDisplay). The rewrite is incremental: the data remembers
// the offsets and tilings last applied, and a new target starts again from the identity.
#include "engine/animation/NiUVData.h"
#include "engine/main/NiTimeController.h"

class NiUVController : public NiTimeController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    NiUVController();
    ~NiUVController() override;

    void Update(float fTime) override;
    void SetTarget(NiObjectNET* pkTarget) override;
    bool IsVertexController() const override { return true; }
    void PreDisplay() override;
    bool TargetIsRequiredType() const override;

    NiUVData* GetUVData() const { return m_spUVData; }
    // Replaces the data, resets the search hints and recomputes the key range.
    void SetUVData(NiUVData* pkData);
    // Creates the data when missing, replaces the channel's keys (NiUVData::Channel) and resets
    // its hint; with bResetRange the key range is recomputed.
    void ReplaceKeys(uint32_t uiChannel, AnimationKey* pkKeys, uint32_t uiCount, uint32_t uiType,
                     bool bResetRange);
    // Low key time = the earliest first key, high = the latest last key over the channels with
    // keys (FLT_MAX and -FLT_MAX when there are none).
    void ResetKeyTimeRange();
    uint16_t GetTextureSet() const { return m_usTextureSet; }
    void SetTextureSet(uint16_t usSet) { m_usTextureSet = usSet; }
    bool IsUpdatePending() const { return m_bUpdatePending; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint32_t m_auiLastIdx[NiUVData::CHANNEL_COUNT] = {0, 0, 0, 0}; // by NiUVData::Channel
    uint16_t m_usTextureSet = 0;
    NiUVDataPtr m_spUVData;
    bool m_bUpdatePending = false;
};

typedef NiPointer<NiUVController> NiUVControllerPtr;
