#pragma once
// The pixel program's constant map: its engine values are the Taylor tables, time and material
// values; keys are compared whole.
#include "engine/dx9/NiD3DShaderConstantMap.h"

class NiD3DPixelConstantMap : public NiD3DShaderConstantMap
{
public:
    explicit NiD3DPixelConstantMap(NiDX9Renderer* pkRenderer);
    bool IsVertexMap() const override { return false; }

    // The engine-value id of a key; false for an unknown key.
    static bool GetPredefinedMapping(const char* pcKey, uint32_t& uiId);

protected:
    uint32_t SetupDefinedEntry(NiD3DShaderConstantMapEntry* pkEntry) override;
    uint32_t SetDefinedConstant(NiD3DShaderProgram* pkProgram, NiD3DShaderConstantMapEntry* pkEntry,
                                NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                const Partition* pkPartition,
                                const RenderPropertyState* pkState) override;
    bool SendToProgram(NiD3DShaderProgram* pkProgram, NiD3DShaderConstantMapEntry* pkEntry,
                       const void* pvData, uint32_t uiCount) override;
    bool EvaluateDefinedOperand(NiD3DShaderConstantMapEntry* pkEntry, NiGeometry* pkGeometry,
                                NiSkinInstance* pkSkin, const RenderPropertyState* pkState,
                                float* pfVector, float* pfMatrix) override;
    uint32_t DefinedOperandType(NiD3DShaderConstantMapEntry* pkEntry) override;
};
