#pragma once
// The constants one program of a pass reads, with the rule that gives each its value at every
// draw: a constant of the shader file, an engine value (matrices, materials, texture transforms,
// time), extra data of the geometry, a global constant of the shader factory, or two other
// entries combined. Entries keep their slots: operators name their operands by slot, so a
// removed entry leaves an empty slot that the next added entry fills.
#include "engine/dx9/NiD3DShaderConstantMapEntry.h"
#include "engine/main/NiSkinPartition.h"

#include <cstdint>
#include <vector>

class BoundingSphere;
class DynamicEffectSet;
class NiD3DShaderProgram;
class NiDX9RenderStateManager;
class NiDX9Renderer;
class NiExtraData;
class NiGeometry;
class NiGeometryBufferData;
class NiSCMExtraData;
class NiSkinInstance;
class RenderPropertyState;
class SpatialTransform;
namespace platform
{
class IDirect3DDevice9;
}

class NiD3DShaderConstantMap : public NiRefObject
{
public:
    typedef NiSkinPartition::SkinPartitionRecord Partition;

    // Result codes.
    static constexpr uint32_t NISHADERERR_OK = 0;
    static constexpr uint32_t NISHADERERR_UNKNOWN = 1;
    static constexpr uint32_t NISHADERERR_ENTRYNOTFOUND = 0x80000010;
    static constexpr uint32_t NISHADERERR_DUPLICATEENTRYKEY = 0x80000020;
    static constexpr uint32_t NISHADERERR_ENTRYNOTADDED = 0x80000030;
    static constexpr uint32_t NISHADERERR_INVALIDMAPPING = 0x80000040;
    static constexpr uint32_t NISHADERERR_SETCONSTANTFAILED = 0x80000050;

    ~NiD3DShaderConstantMap() override;

    // Dispatches on the kind in the flags; a key already present is refused.
    virtual uint32_t AddEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                              uint32_t uiRegister, uint32_t uiCount, const char* pcVariable,
                              uint32_t uiSize, uint32_t uiStride, const void* pvData,
                              bool bCopy);
    virtual uint32_t AddDefinedEntry(const char* pcKey, uint32_t uiExtra, uint32_t uiRegister,
                                     const char* pcVariable);
    virtual uint32_t AddAttributeEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                       uint32_t uiRegister, uint32_t uiCount,
                                       const char* pcVariable, uint32_t uiSize, uint32_t uiStride,
                                       const void* pvData, bool bCopy);
    // The attribute type follows from the data size (8 point2, 12 point3, 16 point4, 36 matrix3,
    // 32/48/64 matrix4).
    virtual uint32_t AddConstantEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                      uint32_t uiRegister, uint32_t uiCount,
                                      const char* pcVariable, uint32_t uiSize, uint32_t uiStride,
                                      const void* pvData, bool bCopy);
    virtual uint32_t AddGlobalEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                    uint32_t uiRegister, uint32_t uiCount, const char* pcVariable,
                                    uint32_t uiSize, uint32_t uiStride, const void* pvData,
                                    bool bCopy);
    virtual uint32_t AddOperatorEntry(const char* pcKey, uint32_t uiFlags, uint32_t uiExtra,
                                      uint32_t uiRegister, uint32_t uiCount,
                                      const char* pcVariable);
    virtual uint32_t RemoveEntry(const char* pcKey);
    // By key, ignoring case.
    virtual NiD3DShaderConstantMapEntry* GetEntry(const char* pcKey);
    virtual NiD3DShaderConstantMapEntry* GetEntryAtIndex(uint32_t uiIndex);
    // Sets every entry for the program; 0 when all succeeded, 1 when any failed (the others
    // are set all the same). bGlobal: the map is one of the shader's shader-wide maps.
    virtual uint32_t SetShaderConstants(NiD3DShaderProgram* pkProgram, NiGeometry* pkGeometry,
                                        NiSkinInstance* pkSkin, const Partition* pkPartition,
                                        NiGeometryBufferData* pkBuffers,
                                        const RenderPropertyState* pkState,
                                        const DynamicEffectSet* pkEffects,
                                        const SpatialTransform& kWorld,
                                        const BoundingSphere& kBound, uint32_t uiPass,
                                        bool bGlobal);
    virtual uint32_t GetEntryIndex(const char* pcKey);
    virtual uint32_t InsertEntry(NiD3DShaderConstantMapEntry* pkEntry);

    uint32_t GetEntryCount() const { return static_cast<uint32_t>(m_kEntries.size()); }
    uint32_t GetLastResult() const { return m_uiLastResult; }
    // The attribute entries (constants bound to geometry extra data).
    uint32_t GetAttributeEntryCount() const;
    // Vertex or pixel map (the list of "__VAV_SCMData" pairs it reads).
    virtual bool IsVertexMap() const = 0;

    // The register an attribute entry is known by in "__VAV_SCMData": its shader register, or
    // for an entry bound by variable name (no register) a value made from its slot, so that
    // each such entry keeps its own pair.
    static uint32_t PairRegister(const NiD3DShaderConstantMapEntry& kEntry, uint32_t uiSlot);

protected:
    explicit NiD3DShaderConstantMap(NiDX9Renderer* pkRenderer);

    // The derived maps resolve engine values; each returns a result code.
    virtual uint32_t SetupDefinedEntry(NiD3DShaderConstantMapEntry* pkEntry) = 0;
    virtual uint32_t SetDefinedConstant(NiD3DShaderProgram* pkProgram,
                                        NiD3DShaderConstantMapEntry* pkEntry,
                                        NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                        const Partition* pkPartition,
                                        const RenderPropertyState* pkState) = 0;
    // Sends a value (16 or 64 bytes, or null for the entry's own data) to the program.
    virtual bool SendToProgram(NiD3DShaderProgram* pkProgram,
                               NiD3DShaderConstantMapEntry* pkEntry, const void* pvData,
                               uint32_t uiCount) = 0;
    // Operator operands that are engine values: true when a value was written. bMatrix tells
    // which of the two outputs it is.
    virtual bool EvaluateDefinedOperand(NiD3DShaderConstantMapEntry* pkEntry,
                                        NiGeometry* pkGeometry, NiSkinInstance* pkSkin,
                                        const RenderPropertyState* pkState, float* pfVector,
                                        float* pfMatrix) = 0;
    // The attribute type of a defined operand.
    virtual uint32_t DefinedOperandType(NiD3DShaderConstantMapEntry* pkEntry) = 0;

    uint32_t SetConstantConstant(NiD3DShaderProgram* pkProgram,
                                 NiD3DShaderConstantMapEntry* pkEntry);
    uint32_t SetAttributeConstant(NiD3DShaderProgram* pkProgram,
                                  NiD3DShaderConstantMapEntry* pkEntry, uint32_t uiSlot,
                                  NiGeometry* pkGeometry, uint32_t uiPass, bool bGlobal,
                                  NiSCMExtraData* pkRecord);
    uint32_t SetGlobalConstant(NiD3DShaderProgram* pkProgram,
                               NiD3DShaderConstantMapEntry* pkEntry);
    uint32_t SetOperatorConstant(NiD3DShaderProgram* pkProgram,
                                 NiD3DShaderConstantMapEntry* pkEntry, NiGeometry* pkGeometry,
                                 NiSkinInstance* pkSkin, const RenderPropertyState* pkState);

    // The entry's own data expanded to registers (16 or 64 bytes into pfOut); false for an
    // element count that has no expansion.
    static bool ExpandData(const NiD3DShaderConstantMapEntry& kEntry, const void* pvData,
                           uint32_t uiSize, float* pfOut);
    // An extra data converted by the entry's type into pfOut; result code.
    static uint32_t ConvertExtraData(const NiD3DShaderConstantMapEntry& kEntry,
                                     NiExtraData* pkData, float* pfOut);
    // The time value of the geometry ("VAV_UpdateTime"); false without it.
    static bool GetUpdateTime(NiGeometry* pkGeometry, float& fTime);
    // Time values (ids relative to "time": 0 time, 1 sin, 2 cos, 3 tan, 4 all four).
    static void TimeValue(uint32_t uiWhich, float fTime, float* pfOut);
    // Material values (0 diffuse, 1 ambient, 2 specular, 3 emissive, 4 power); false without a
    // material.
    static bool MaterialValue(uint32_t uiWhich, const RenderPropertyState* pkState,
                              float* pfOut);

    std::vector<NiD3DShaderConstantMapEntryPtr> m_kEntries;
    NiD3DShaderProgram* m_pkLastProgram = nullptr;
    uint32_t m_uiLastResult = 0;
    platform::IDirect3DDevice9* m_pkD3DDevice = nullptr; // counted
    NiDX9Renderer* m_pkRenderer = nullptr;
    NiDX9RenderStateManager* m_pkRenderState = nullptr;
};

typedef NiPointer<NiD3DShaderConstantMap> NiD3DShaderConstantMapPtr;
