/*
 * Keeps the pointer to the current geometry group manager and gives the overridable operations
 * neutral answers: no group is made or destroyed, nothing is added or removed, and a group counts
 * as empty.
 */
#include "engine/dx9/NiGeometryGroupManager.h"

NiGeometryGroupManager* NiGeometryGroupManager::ms_pkManager = nullptr;

NiGeometryGroupManager::NiGeometryGroupManager()
{
    // The newest manager takes the place of an earlier one, which is not destroyed.
    ms_pkManager = this;
}

NiGeometryGroupManager::~NiGeometryGroupManager()
{
    // When another manager was built after this one, the pointer is already the other's and must
    // stay.
    if (ms_pkManager == this)
        ms_pkManager = nullptr;
}

NiDX9GeometryGroup* NiGeometryGroupManager::CreateGroup(uint32_t, uint32_t)
{
    return nullptr;
}

bool NiGeometryGroupManager::DestroyGroup(NiDX9GeometryGroup*)
{
    return false;
}

bool NiGeometryGroupManager::IsGroupEmpty(NiDX9GeometryGroup*) const
{
    return true;
}

bool NiGeometryGroupManager::AddScreenTexture(NiDX9GeometryGroup*, NiScreenTexture*, uint32_t)
{
    return false;
}

bool NiGeometryGroupManager::AddScreenGeometry(NiDX9GeometryGroup*, NiScreenGeometryData*, uint32_t)
{
    return false;
}

bool NiGeometryGroupManager::CreateRendererData(NiDX9GeometryGroup*, NiGeometryData*,
                                                NiSkinInstance*, uint32_t)
{
    return false;
}

bool NiGeometryGroupManager::RemoveScreenTexture(NiScreenTexture*)
{
    return false;
}

bool NiGeometryGroupManager::RemoveScreenGeometry(NiScreenGeometryData*)
{
    return false;
}

bool NiGeometryGroupManager::RemoveRendererData(NiGeometryData*, NiSkinInstance*)
{
    return false;
}
