#pragma once
// The vertex program's constant map: knows the engine values of the vertex table (transforms,
// skinning, texture transforms, materials, time), keys optionally ending in "_" and one digit
// (3 for a 3-register matrix).
#include "engine/dx9/NiD3DShaderConstantMap.h"

class NiD3DVertexConstantMap : public NiD3DShaderConstantMap
{
public:
    explicit NiD3DVertexConstantMap(NiDX9Renderer* pkRenderer);
    bool IsVertexMap() const override { return true; }

    // The engine-value id of a key and its suffix (4 without one); false for an unknown key.
    static bool GetPredefinedMapping(const char* pcKey, uint32_t& uiId, uint32_t& uiSuffix);
    // The attribute type of an engine-value key; 0 for an unknown key.
    static uint32_t GetPredefinedAttributeType(const char* pcKey);
    // The 4 x 4 value of a transform id (1-32, 37-68) from the renderer's current matrices, the
    // skin's bone-matrix cache and the state's texturing property (uiExtra: the decal or shader
    // map number); false when there is none to set.
    static bool ComputePredefinedMatrix(const NiDX9Renderer* pkRenderer, uint32_t uiId,
                                        uint32_t uiExtra, NiSkinInstance* pkSkin,
                                        const RenderPropertyState* pkState, float* pfOut);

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

private:
    bool ComputeMatrix(uint32_t uiId, uint32_t uiExtra, NiSkinInstance* pkSkin,
                       const RenderPropertyState* pkState, float* pfOut) const
    {
        return ComputePredefinedMatrix(m_pkRenderer, uiId, uiExtra, pkSkin, pkState, pfOut);
    }
};
