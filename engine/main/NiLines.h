#pragma once
// Line segments between consecutive vertices whose flag is set, drawn through the renderer's
// RenderLines. Receives only the lights of its effect state.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiGeometry.h"

class NiColorA;
class NiLinesData;
class NiPoint2;

class NiLines : public NiGeometry
{
    NiDeclareRTTI NiDeclareStream

        public : explicit NiLines(NiLinesData* pkData);
    NiLines(uint16_t usVertices, NiPoint3* pkVertex, NiColorA* pkColor, NiPoint2* pkTexture,
            uint16_t usNumTextureSets, uint16_t usNBTMethod, uint8_t* pucFlags);
    ~NiLines() override;

    void RenderImmediate(NiRenderer* pkRenderer) override;
    void UpdateEffectsDownward(DynamicEffectSet* pkEffects) override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

    // The lights of the set only: the set itself when it holds nothing else, else a new one.
    static DynamicEffectSet* LightsOnly(DynamicEffectSet* pkEffects);

protected:
    NiLines() = default;
};

typedef NiPointer<NiLines> NiLinesPtr;
