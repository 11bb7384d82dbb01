#pragma once
// The device material made from the current material property, set on the device only when
// it changes. Each material property owns one device material block (its renderer-data slot),
// made on first use and freed by Purge (the renderer's PurgeMaterial) or, for the default
// material, by the cache's destructor.
#include "platform/d3d9/D3D9Types.h"

#include <cstdint>

class NiMaterialProperty;
namespace platform
{
class IDirect3DDevice9;
}

class NiDX9MaterialCache
{
public:
    // The block a material property owns.
    struct DeviceMaterial
    {
        platform::D3DMATERIAL9 m_kMaterial;
        uint32_t m_uiRevisionID;
    };

    NiDX9MaterialCache() = default;
    ~NiDX9MaterialCache();
    NiDX9MaterialCache(const NiDX9MaterialCache&) = delete;
    NiDX9MaterialCache& operator=(const NiDX9MaterialCache&) = delete;

    // Makes or refreshes the property's block and makes it current; true when the block
    // changed or a different block became current.
    bool Update(NiMaterialProperty* pkMaterial);
    // Sets the current block on the device when it changed since the last Apply.
    bool Apply(platform::IDirect3DDevice9* pkDevice);
    // Forgets the current block, takes the engine's default material and marks it changed.
    void Reset();
    // Frees the property's block; forgets it when current.
    void Purge(NiMaterialProperty* pkMaterial);

    const DeviceMaterial* GetCurrent() const { return m_pkCurrent; }
    bool IsChanged() const { return m_bChanged; }

private:
    DeviceMaterial* m_pkCurrent = nullptr;
    bool m_bChanged = false;
};
