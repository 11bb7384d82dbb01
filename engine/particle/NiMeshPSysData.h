#pragma once
// Particle data of a mesh particle system: besides the particle arrays, a node whose child i
// is the scene object that shows particle i, and per generation a pool of spare objects that
// dead particles give back and new particles take before anything is cloned.
#include "engine/particle/NiPSysData.h"

#include <cstdint>
#include <memory>
#include <vector>

class NiAVObject;
class NiNode;

class NiMeshPSysData : public NiPSysData
{
    NiDeclareRTTI NiDeclareStream

        public :
        // A default pool size of all bits set means the capacity.
        static constexpr uint32_t DEFAULT_POOL_SIZE_CAPACITY = 0xFFFFFFFFu;
    // The largest pool a file may ask for: no system holds more particles.
    static constexpr uint32_t MAX_POOL_SIZE = 0xFFFF;

    NiMeshPSysData();
    NiMeshPSysData(uint16_t usCapacity, NiPoint3* pkPositions, NiColorA* pkColors,
                   Quaternion* pkRotations, NiPSysParticleRecord* pkRecords, uint32_t uiPoolCount,
                   uint32_t uiDefaultPoolSize, bool bFillPoolsOnLoad);
    ~NiMeshPSysData() override;

    NiNode* GetParticleMeshes() const;
    bool GetFillPoolsOnLoad() const { return m_bFillPoolsOnLoad; }
    void SetFillPoolsOnLoad(bool bFill) { m_bFillPoolsOnLoad = bFill; }
    uint32_t GetDefaultPoolSize() const { return m_uiDefaultPoolSize; }

    // ---- pools ---------------------------------------------------------------------------
    uint32_t GetPoolCount() const { return static_cast<uint32_t>(m_kPools.size()); }
    // Releases pools from the end, or appends empty pools of the default size.
    void SetPoolCount(uint32_t uiCount);
    // 0 when there is no pool of that generation.
    uint32_t GetPoolCapacity(uint32_t uiGeneration) const;
    uint32_t GetPoolFill(uint32_t uiGeneration) const;
    // A spare object of the generation (the pool's last), or null.
    NiPointer<NiAVObject> TakeFromPool(uint32_t uiGeneration);
    // Fills every slot of the generation's pool with fresh clones of the object.
    void FillPool(uint32_t uiGeneration, NiAVObject* pkObject);

    // ---- particle objects ----------------------------------------------------------------
    // The node's child at the slot, or null.
    NiAVObject* GetParticleMesh(uint16_t usSlot) const;
    // Puts the object into the node's slot, releasing what was there.
    void SetParticleMesh(uint16_t usSlot, NiAVObject* pkObject);

    void SetActiveVertexCount(uint16_t usActive) override;
    void RemoveParticleAt(uint16_t usSlot) override;
    void CommitAddedParticles() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void ProcessClone(CloningProcess& kCloning) override;
    // Refuses a file whose particle node leads back to this data.
    void PostLinkObject(NifStream& kStream) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    struct Pool
    {
        uint32_t m_uiCapacity = 0;
        std::vector<NiPointer<NiAVObject>> m_kObjects;
    };

    // Back into the generation's pool when it exists and has room; else released.
    void ReturnToPool(uint32_t uiGeneration, NiAVObject* pkObject);

    NiPointer<NiNode> m_spParticleMeshes;
    bool m_bFillPoolsOnLoad = false;
    uint32_t m_uiDefaultPoolSize = 0;
    std::vector<std::unique_ptr<Pool>> m_kPools; // null: no pool for that generation
};

typedef NiPointer<NiMeshPSysData> NiMeshPSysDataPtr;
