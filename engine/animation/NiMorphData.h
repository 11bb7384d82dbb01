#pragma once
// The morph targets of one geometry: for every target a full set of vertex positions, a name
// and the weight last applied. With relative targets, targets 1 .. n-1 hold offsets from
// target 0 (the base shape); otherwise every target is a complete shape. Files before
// 10.1.0.104 keep float keys in each target; they load as a posed or keyed float interpolator
// that the morpher controller takes over when it links.
#include "engine/animation/NiFloatInterpolator.h"
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"
#include "engine/main/NiPoint3.h"

#include <memory>
#include <string>
#include <vector>

class NiMorphData : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    class MorphTarget
    {
    public:
        MorphTarget() = default;

        NiPoint3* GetTargetVerts() const { return m_pkVertices.get(); }
        // Takes the array over (uiCount positions, as many as the data's vertex count).
        void ReplaceTargetVerts(NiPoint3* pkVertices) { m_pkVertices.reset(pkVertices); }
        // Null for none.
        const char* GetName() const { return m_kName.empty() ? nullptr : m_kName.c_str(); }
        void SetName(const char* pcName) { m_kName = pcName ? pcName : ""; }
        float GetWeight() const { return m_fWeight; }
        void SetWeight(float fWeight) { m_fWeight = fWeight; }
        NiFloatInterpolator* GetLegacyInterpolator() const { return m_spLegacyInterpolator; }
        void SetLegacyInterpolator(NiFloatInterpolator* pkInterpolator)
        {
            m_spLegacyInterpolator = pkInterpolator;
        }
        // Equal positions (exactly) and names that are both absent or equal ignoring case.
        bool IsEqual(const MorphTarget& kOther, uint32_t uiVertices) const;

    private:
        std::unique_ptr<NiPoint3[]> m_pkVertices;
        std::string m_kName;
        float m_fWeight = 0.0f;
        NiFloatInterpolatorPtr m_spLegacyInterpolator;
    };

    NiMorphData();
    ~NiMorphData() override;

    uint32_t GetNumTargets() const { return static_cast<uint32_t>(m_kTargets.size()); }
    uint32_t GetNumVertsPerTarget() const { return m_uiNumVertsPerTarget; }
    // Null past the end.
    MorphTarget* GetTarget(uint32_t uiIndex);
    // Replaces the targets (each with uiVertices positions).
    void ReplaceTargets(std::vector<MorphTarget> kTargets, uint32_t uiVertices);
    bool GetRelativeTargets() const { return m_bRelativeTargets; }
    // Switching to relative subtracts target 0 from targets 1 .. n-1; switching back adds it.
    void SetRelativeTargets(bool bRelative);

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    uint32_t m_uiNumVertsPerTarget = 0;
    std::vector<MorphTarget> m_kTargets;
    bool m_bRelativeTargets = false;
};

typedef NiPointer<NiMorphData> NiMorphDataPtr;
