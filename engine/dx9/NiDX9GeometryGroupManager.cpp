/*
 * Keeps the list of geometry groups for one device and routes requests to them. Adding goes to the
 * group the caller names and is refused when the owner already has buffer data; removing finds the
 * group through the buffer data itself. After a removal, a group whose count has reached 0 drops
 * its buffers but stays in the list for later use. Groups can be held by several managers, so a
 * group is deleted only when its manager count reaches 0.
 */
#include "engine/dx9/NiDX9GeometryGroupManager.h"

#include "engine/dx9/NiDX9DynamicGeometryGroup.h"
#include "engine/dx9/NiDX9SharedGeometryGroup.h"
#include "engine/dx9/NiDX9UnsharedGeometryGroup.h"
#include "engine/dx9/NiDX9VertexBufferChain.h"
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenTexture.h"
#include "engine/main/NiSkinInstance.h"
#include "engine/main/NiSkinPartition.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>

namespace
{
// Deletes a screen element's buffer data in the group that made it; that group, or null when
// the element has no buffer data or the data no group.
template <class TScreen> NiDX9GeometryGroup* DeleteScreenData(TScreen* pkScreen)
{
    if (!pkScreen || !pkScreen->GetRendererData())
        return nullptr;
    // The group has to be read before the deletion, because the buffer data that name it are
    // destroyed by it.
    NiDX9GeometryGroup* pkGroup =
        static_cast<NiGeometryBufferData*>(pkScreen->GetRendererData())->GetGeometryGroup();
    // Buffer data without a group stay with the element, and the null result makes the caller
    // report failure.
    if (pkGroup)
        pkGroup->DeleteBufferData(pkScreen);
    return pkGroup;
}
} // namespace

NiDX9GeometryGroupManager* NiDX9GeometryGroupManager::Create(platform::IDirect3DDevice9* pkDevice,
                                                             NiDX9VertexBufferManager* pkVBManager)
{
    return new NiDX9GeometryGroupManager(pkDevice, pkVBManager);
}

NiDX9GeometryGroupManager::NiDX9GeometryGroupManager(platform::IDirect3DDevice9* pkDevice,
                                                     NiDX9VertexBufferManager* pkVBManager)
    : m_pkDevice(pkDevice), m_pkVBManager(pkVBManager)
{
    if (m_pkDevice)
        m_pkDevice->AddRef();
}

NiDX9GeometryGroupManager::~NiDX9GeometryGroupManager()
{
    // A group that another manager still holds survives this loop; RemoveManager returns 0 only
    // for the last holder.
    for (NiDX9GeometryGroup* pkGroup : m_kGroups)
    {
        if (pkGroup->RemoveManager() == 0)
            delete pkGroup;
    }
    m_kGroups.clear();
    // These lists belong to the classes, not to this manager. Emptying them after the loop also
    // covers whatever the group destructors hand back to them.
    NiDX9VertexRange::EmptyFreeList();
    NiDX9VertexBufferBlock::EmptyFreeList();
    if (m_pkDevice)
        m_pkDevice->Release();
}

void NiDX9GeometryGroupManager::AddGroup(NiDX9GeometryGroup* pkGroup)
{
    // Create can return the same process-wide group again. Without this check it would be listed
    // twice and its manager count raised twice, and the destructor would visit it twice.
    if (std::find(m_kGroups.begin(), m_kGroups.end(), pkGroup) != m_kGroups.end())
        return;
    m_kGroups.push_back(pkGroup);
    pkGroup->AddManager();
    // The group takes its own reference on the device, replacing the one it had. A group held by
    // two managers therefore uses the device of the manager that added it last.
    pkGroup->SetDevice(m_pkDevice);
}

NiDX9GeometryGroup* NiDX9GeometryGroupManager::CreateGroup(uint32_t uiKind, uint32_t uiGroupBits)
{
    NiDX9GeometryGroup* pkGroup = nullptr;
    switch (uiKind)
    {
    // Each call makes a separate shared group, unlike the two kinds below, whose Create functions
    // decide which instance comes back.
    case NiDX9GeometryGroup::SHARED:
        pkGroup = new NiDX9SharedGeometryGroup;
        pkGroup->SetGroupBits(uiGroupBits);
        break;
    case NiDX9GeometryGroup::UNSHARED:
        pkGroup = NiDX9UnsharedGeometryGroup::Create(uiGroupBits);
        break;
    case NiDX9GeometryGroup::DYNAMIC:
        pkGroup = NiDX9DynamicGeometryGroup::Create(uiGroupBits);
        break;
    // Leaves before AddGroup, which needs a group that is not null.
    default:
        return nullptr;
    }
    AddGroup(pkGroup);
    return pkGroup;
}

bool NiDX9GeometryGroupManager::DestroyGroup(NiDX9GeometryGroup* pkGroup)
{
    // Living buffer data point back to their group, so a group with a count above 0 must stay.
    if (!pkGroup || pkGroup->GetRefCount() != 0)
        return false;
    auto kIt = std::find(m_kGroups.begin(), m_kGroups.end(), pkGroup);
    // The last entry fills the gap, so the order of the list is not kept: removing A from A, B, C
    // leaves C, B.
    if (kIt != m_kGroups.end())
    {
        *kIt = m_kGroups.back();
        m_kGroups.pop_back();
    }
    // The result is true even when another manager still holds the group and it lives on.
    if (pkGroup->RemoveManager() == 0)
        delete pkGroup;
    return true;
}

bool NiDX9GeometryGroupManager::IsGroupEmpty(NiDX9GeometryGroup* pkGroup) const
{
    // Null counts as empty here, although DestroyGroup answers false for it.
    return !pkGroup || pkGroup->GetRefCount() == 0;
}

bool NiDX9GeometryGroupManager::AddScreenTexture(NiDX9GeometryGroup* pkGroup,
                                                 NiScreenTexture* pkScreenTexture,
                                                 uint32_t uiPackValue)
{
    // Create would simply return existing data, so this test is what makes true mean that new data
    // were made. The other functions for adding screen elements follow the same rule.
    if (!pkGroup || !pkScreenTexture || pkScreenTexture->GetRendererData())
        return false;
    pkGroup->CreateScreenTextureData(pkScreenTexture, uiPackValue);
    return true;
}

bool NiDX9GeometryGroupManager::AddScreenGeometry(NiDX9GeometryGroup* pkGroup,
                                                  NiScreenGeometryData* pkData,
                                                  uint32_t uiPackValue)
{
    if (!pkGroup || !pkData || pkData->GetRendererData())
        return false;
    pkGroup->CreateScreenGeometryData(pkData, uiPackValue);
    return true;
}

bool NiDX9GeometryGroupManager::CreateRendererData(NiDX9GeometryGroup* pkGroup,
                                                   NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                   uint32_t uiPackValue)
{
    // Uses the manager's own partition flag where the caller does not choose.
    return CreateRendererData(pkGroup, pkData, pkSkin, uiPackValue, m_bPartitionFlag);
}

// Makes buffer data either for each skin partition or once for the whole model. The two unnamed
// parameters have no effect.
bool NiDX9GeometryGroupManager::CreateRendererData(NiDX9GeometryGroup* pkGroup,
                                                   NiGeometryData* pkData, NiSkinInstance* pkSkin,
                                                   uint32_t uiPackValue, bool bPerPartition,
                                                   uint32_t, uint32_t)
{
    if (!pkGroup || !pkData)
        return false;
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    // Without a skin partition the request falls through to the model data, even when
    // bPerPartition is set.
    if (bPerPartition && pkSkinPartition)
    {
        const uint32_t uiCount = pkSkinPartition->GetPartitionCount();
        NiSkinPartition::SkinPartitionRecord* pkPartitions = pkSkinPartition->GetPartitions();
        // Nothing to make counts as success.
        if (uiCount == 0 || !pkPartitions)
            return true;
        // The first partition stands for the whole set. Should a later one already have data,
        // CreateBufferData returns them and makes no second set.
        if (pkPartitions[0].m_pvRendererData)
            return false;
        for (uint32_t i = 0; i < uiCount; ++i)
            pkGroup->CreateBufferData(pkData, pkSkin, &pkPartitions[i], uiPackValue);
        return true;
    }
    if (pkData->GetRendererData())
        return false;
    pkGroup->CreateBufferData(pkData, pkSkin, nullptr, uiPackValue);
    return true;
}

void NiDX9GeometryGroupManager::ReleaseIfEmpty(NiDX9GeometryGroup* pkGroup)
{
    // Needs to follow the deletion, which is what lowers the count. The group itself is neither
    // deleted nor taken off the list.
    if (pkGroup && pkGroup->GetRefCount() == 0)
        pkGroup->ReleaseAllBuffers();
}

bool NiDX9GeometryGroupManager::RemoveScreenTexture(NiScreenTexture* pkScreenTexture)
{
    NiDX9GeometryGroup* pkGroup = DeleteScreenData(pkScreenTexture);
    // False covers a null element, one without buffer data and buffer data without a group.
    if (!pkGroup)
        return false;
    ReleaseIfEmpty(pkGroup);
    return true;
}

bool NiDX9GeometryGroupManager::AddScreenPolygon(NiDX9GeometryGroup* pkGroup,
                                                 NiScreenPolygon* pkPolygon, uint32_t uiPackValue)
{
    if (!pkGroup || !pkPolygon || pkPolygon->GetRendererData())
        return false;
    // The polygon version is not virtual, so every kind of group sets up polygons in the same way.
    pkGroup->CreateScreenPolygonData(pkPolygon, uiPackValue);
    return true;
}

bool NiDX9GeometryGroupManager::RemoveScreenPolygon(NiScreenPolygon* pkPolygon)
{
    NiDX9GeometryGroup* pkGroup = DeleteScreenData(pkPolygon);
    if (!pkGroup)
        return false;
    ReleaseIfEmpty(pkGroup);
    return true;
}

bool NiDX9GeometryGroupManager::RemoveScreenGeometry(NiScreenGeometryData* pkData)
{
    NiDX9GeometryGroup* pkGroup = DeleteScreenData(pkData);
    // The group outlives the deletion of its buffer data, so the returned pointer can still be
    // used for the check that follows.
    if (!pkGroup)
        return false;
    ReleaseIfEmpty(pkGroup);
    return true;
}

bool NiDX9GeometryGroupManager::RemoveRendererData(NiGeometryData* pkData, NiSkinInstance* pkSkin)
{
    NiSkinPartition* pkSkinPartition = pkSkin ? pkSkin->GetSkinPartition() : nullptr;
    if (pkSkinPartition)
    {
        bool bAny = false;
        NiSkinPartition::SkinPartitionRecord* pkPartitions = pkSkinPartition->GetPartitions();
        // The null test is part of the loop condition, so a skin partition without an array gives
        // false.
        for (uint32_t i = 0; pkPartitions && i < pkSkinPartition->GetPartitionCount(); ++i)
        {
            if (!pkPartitions[i].m_pvRendererData)
                continue;
            // The group is looked up for each partition, so partitions may lie in different
            // groups.
            NiDX9GeometryGroup* pkGroup =
                static_cast<NiGeometryBufferData*>(pkPartitions[i].m_pvRendererData)
                    ->GetGeometryGroup();
            if (!pkGroup)
                continue;
            pkGroup->DeleteBufferData(&pkPartitions[i]);
            // With three partitions as the only users of a group, the count goes 3, 2, 1, 0 and
            // the buffers are dropped after the third.
            ReleaseIfEmpty(pkGroup);
            bAny = true;
        }
        // True as soon as one partition had data to delete; those without data or without a group
        // are skipped.
        return bAny;
    }
    if (!pkData || !pkData->GetRendererData())
        return false;
    // Without a skin partition the model's own slot leads to the group, read before the deletion
    // destroys the buffer data.
    NiDX9GeometryGroup* pkGroup =
        static_cast<NiGeometryBufferData*>(pkData->GetRendererData())->GetGeometryGroup();
    if (!pkGroup)
        return false;
    pkGroup->DeleteBufferData(pkData);
    ReleaseIfEmpty(pkGroup);
    return true;
}
