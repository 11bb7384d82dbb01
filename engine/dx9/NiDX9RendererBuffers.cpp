// NiDX9Renderer: the vertex and index buffer managers and the geometry groups.
#include "engine/dx9/NiDX9GeometryGroup.h"
#include "engine/dx9/NiDX9GeometryGroupManager.h"
#include "engine/dx9/NiDX9IndexBufferManager.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/dx9/NiDX9VertexBufferManager.h"

// Builds and tears down the objects that own the renderer's vertex and index memory. Creation
// first destroys any earlier set, then makes the two buffer managers, a group manager on top of
// the vertex one, and from that an unshared and a dynamic group. Without a device, or when either
// group is missing, it reports failure. The release step before a device reset empties buffers but
// keeps the objects.
bool NiDX9Renderer::CreateBufferManagers()
{
    DestroyBufferManagers();
    if (!m_pkD3DDevice9)
        return false;
    m_pkVBManager = new NiDX9VertexBufferManager(m_pkD3DDevice9);
    m_pkVBManager->IncRefCount();
    m_pkIBManager = new NiDX9IndexBufferManager(m_pkD3DDevice9);
    m_pkIBManager->IncRefCount();
    m_pkGeometryGroupManager = NiDX9GeometryGroupManager::Create(m_pkD3DDevice9, m_pkVBManager);
    m_pkGeometryGroupManager->SetPartitionFlag((m_uiRendFlags & CAPS_HWSKINNING) != 0);
    m_pkDefaultGroup = m_pkGeometryGroupManager->CreateGroup(NiDX9GeometryGroup::UNSHARED, 0);
    m_pkDynamicGroup = m_pkGeometryGroupManager->CreateGroup(NiDX9GeometryGroup::DYNAMIC, 0);
    return m_pkDefaultGroup && m_pkDynamicGroup;
}

void NiDX9Renderer::ReleaseBufferManagersBeforeReset()
{
    // Direct3D 9 refuses to reset a device while default-pool resources exist, so they have to go
    // first.
    if (m_pkIBManager)
        m_pkIBManager->ReleaseDefaultPoolBuffers();
    if (m_pkVBManager)
        m_pkVBManager->ReleaseDefaultPoolBuffers();
    if (m_pkDynamicGroup)
        m_pkDynamicGroup->ReleaseAllBuffers();
}

void NiDX9Renderer::DestroyBufferManagers()
{
    if (m_pkVBManager)
    {
        m_pkVBManager->DecRefCount();
        m_pkVBManager = nullptr;
    }
    if (m_pkIBManager)
    {
        m_pkIBManager->DecRefCount();
        m_pkIBManager = nullptr;
    }
    if (m_pkGeometryGroupManager)
    {
        m_pkGeometryGroupManager->DestroyGroup(m_pkDefaultGroup);
        m_pkGeometryGroupManager->DestroyGroup(m_pkDynamicGroup);
        delete m_pkGeometryGroupManager;
        m_pkGeometryGroupManager = nullptr;
    }
    m_pkDefaultGroup = nullptr;
    m_pkDynamicGroup = nullptr;
}
