#pragma once
// The base of the geometry group manager: the process-wide current manager and the operations
// the renderer forwards to it, with do-nothing bodies.
#include <cstdint>

class NiDX9GeometryGroup;
class NiGeometryData;
class NiScreenGeometryData;
class NiScreenTexture;
class NiSkinInstance;

class NiGeometryGroupManager
{
public:
    // Becomes the current manager.
    NiGeometryGroupManager();
    // Clears the current manager when it is this one.
    virtual ~NiGeometryGroupManager();
    NiGeometryGroupManager(const NiGeometryGroupManager&) = delete;
    NiGeometryGroupManager& operator=(const NiGeometryGroupManager&) = delete;

    static NiGeometryGroupManager* GetManager() { return ms_pkManager; }

    virtual NiDX9GeometryGroup* CreateGroup(uint32_t uiKind, uint32_t uiGroupBits);
    virtual bool DestroyGroup(NiDX9GeometryGroup* pkGroup);
    virtual bool IsGroupEmpty(NiDX9GeometryGroup* pkGroup) const;
    virtual bool AddScreenTexture(NiDX9GeometryGroup* pkGroup, NiScreenTexture* pkScreenTexture,
                                  uint32_t uiPackValue);
    virtual bool AddScreenGeometry(NiDX9GeometryGroup* pkGroup, NiScreenGeometryData* pkData,
                                   uint32_t uiPackValue);
    virtual bool CreateRendererData(NiDX9GeometryGroup* pkGroup, NiGeometryData* pkData,
                                    NiSkinInstance* pkSkin, uint32_t uiPackValue);
    virtual bool RemoveScreenTexture(NiScreenTexture* pkScreenTexture);
    virtual bool RemoveScreenGeometry(NiScreenGeometryData* pkData);
    virtual bool RemoveRendererData(NiGeometryData* pkData, NiSkinInstance* pkSkin);

private:
    static NiGeometryGroupManager* ms_pkManager;
};
