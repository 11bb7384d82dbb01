#pragma once
// Makes the geometry groups by kind, keeps every group it made, and has the owning group make or
// delete the geometry buffer data of screen textures, screen geometry, model data and skin
// partitions.
#include "engine/dx9/NiGeometryGroupManager.h"

#include <vector>

class NiDX9VertexBufferManager;
class NiScreenPolygon;
namespace platform
{
class IDirect3DDevice9;
}

class NiDX9GeometryGroupManager : public NiGeometryGroupManager
{
public:
    // The device gets a reference.
    static NiDX9GeometryGroupManager* Create(platform::IDirect3DDevice9* pkDevice,
                                             NiDX9VertexBufferManager* pkVBManager);
    // Deletes every group it holds, empties the free lists of ranges and blocks, releases the
    // device.
    ~NiDX9GeometryGroupManager() override;

    // Kind 0 a new shared group each time; 1 the unshared and 2 the dynamic instance (made with
    // the bits on first use); any other kind null.
    NiDX9GeometryGroup* CreateGroup(uint32_t uiKind, uint32_t uiGroupBits) override;
    // False for null or a group that still has buffer data.
    bool DestroyGroup(NiDX9GeometryGroup* pkGroup) override;
    bool IsGroupEmpty(NiDX9GeometryGroup* pkGroup) const override;
    // False when the owner already has buffer data.
    bool AddScreenTexture(NiDX9GeometryGroup* pkGroup, NiScreenTexture* pkScreenTexture,
                          uint32_t uiPackValue) override;
    bool AddScreenGeometry(NiDX9GeometryGroup* pkGroup, NiScreenGeometryData* pkData,
                           uint32_t uiPackValue) override;
    // The explicit-choice form with the partition flag.
    bool CreateRendererData(NiDX9GeometryGroup* pkGroup, NiGeometryData* pkData,
                            NiSkinInstance* pkSkin, uint32_t uiPackValue) override;
    // With the choice set and a skin partition: buffer data per partition (false when the first
    // partition has some already); else one for the model data (false when it has one). True
    // means creation was asked for; the two trailing words are not used.
    bool CreateRendererData(NiDX9GeometryGroup* pkGroup, NiGeometryData* pkData,
                            NiSkinInstance* pkSkin, uint32_t uiPackValue, bool bPerPartition,
                            uint32_t uiUnused0 = 0, uint32_t uiUnused1 = 0);
    // False without buffer data. A group whose count falls to 0 releases its buffers.
    bool RemoveScreenTexture(NiScreenTexture* pkScreenTexture) override;
    // A screen polygon's buffer data in the group (false when it has some already) and its
    // removal (false without).
    bool AddScreenPolygon(NiDX9GeometryGroup* pkGroup, NiScreenPolygon* pkPolygon,
                          uint32_t uiPackValue);
    bool RemoveScreenPolygon(NiScreenPolygon* pkPolygon);
    bool RemoveScreenGeometry(NiScreenGeometryData* pkData) override;
    bool RemoveRendererData(NiGeometryData* pkData, NiSkinInstance* pkSkin) override;

    void SetPartitionFlag(bool bPerPartition) { m_bPartitionFlag = bPerPartition; }
    bool GetPartitionFlag() const { return m_bPartitionFlag; }
    uint32_t GetGroupCount() const { return static_cast<uint32_t>(m_kGroups.size()); }
    NiDX9GeometryGroup* GetGroup(uint32_t uiIndex) const
    {
        return uiIndex < m_kGroups.size() ? m_kGroups[uiIndex] : nullptr;
    }
    NiDX9VertexBufferManager* GetVBManager() const { return m_pkVBManager; }

private:
    NiDX9GeometryGroupManager(platform::IDirect3DDevice9* pkDevice,
                              NiDX9VertexBufferManager* pkVBManager);
    void AddGroup(NiDX9GeometryGroup* pkGroup);
    static void ReleaseIfEmpty(NiDX9GeometryGroup* pkGroup);

    std::vector<NiDX9GeometryGroup*> m_kGroups;
    platform::IDirect3DDevice9* m_pkDevice; // counted
    NiDX9VertexBufferManager* m_pkVBManager;
    bool m_bPartitionFlag = false;
};
