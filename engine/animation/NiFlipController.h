#pragma once
// A texture flip-book: an ordered list of textures, of which the interpolator's value chooses
// the one put into one map of the texturing property it controls. The affected map is an
// index into the standard maps below 1024 and shader map (value - 1024) from 1024 on. Under a
// controller manager the strongest sequence wins: textures are never mixed. Files before
// 10.1.0.104 give a start time and a time per texture in place of the interpolator; they load
// as step keys.
#include "engine/animation/NiFloatInterpController.h"
#include "engine/main/NiTexture.h"
#include "engine/main/NiTexturingProperty.h"

#include <string>
#include <vector>

class NiFlipController : public NiFloatInterpController
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint32_t SHADER_MAP_BASE = 1024;

    NiFlipController();
    ~NiFlipController() override;

    void Update(float fTime) override;
    bool IsCompatibleTarget(NiObjectNET* pkTarget) const override;
    // The index of the texture last applied.
    void GetTargetFloatValue(float& rfValue) override;
    // The affected map in decimal.
    const char* GetControllerID() override;
    // A float blend that uses only the highest-weighted sequence.
    NiBlendInterpolator* CreateBlendInterpolator(uint16_t usIndex, bool bManagerControlled,
                                                 bool bAccumulate, float fWeightThreshold,
                                                 uint8_t ucArraySize) override;

    uint32_t GetTextureCount() const { return static_cast<uint32_t>(m_kTextures.size()); }
    // Null past the end.
    NiTexture* GetTextureAt(uint32_t uiIndex) const;
    NiTexture* GetCurrentTexture() const { return GetTextureAt(m_uiIndex); }
    uint32_t GetCurrentIndex() const { return m_uiIndex; }
    // Grows the list to uiIndex + 1 slots when needed.
    void SetTexture(NiTexture* pkTexture, uint32_t uiIndex);
    // The slot becomes empty; the list shrinks only when it was the last slot.
    NiTexturePtr RemoveTextureAt(uint32_t uiIndex);

    uint32_t GetAffectedMapIndex() const { return m_uiAffectedMap; }
    void SetAffectedMapIndex(uint32_t uiMap);
    // Finds the map among the target's standard maps, then its shader maps; false when there
    // is no target or the map is not the target's.
    bool SetAffectedMap(NiTexturingProperty::Map* pkMap);
    // Null when the affected index names no map of the target.
    NiTexturingProperty::Map* GetAffectedMap() const;

    NiObject* CreateClone(CloningProcess& kCloning) override;

private:
    std::vector<NiTexturePtr> m_kTextures;
    uint32_t m_uiIndex = 0;
    uint32_t m_uiAffectedMap = 0;
    std::string m_kControllerID; // made on first request
};

typedef NiPointer<NiFlipController> NiFlipControllerPtr;
