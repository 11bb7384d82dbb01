// The renderer's shader programs and registered shaders.
#include "engine/dx9/NiD3DController.h"
#include "engine/dx9/NiD3DPixelShader.h"
#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiDynamicEffect.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiProperty.h"
#include "platform/d3d9/D3D9.h"

#include <algorithm>

// Releases device shader programs, keeps the list of registered shader interfaces, and takes the
// renderer's controllers off a scene graph and puts them back. Purging a program clears the shader
// from the render state, then empties the wrapper's handle and releases it. Registered shaders sit
// newest first in m_kRegisteredShaders, and the loss and reset notices walk copies of that list.
// Detached controllers wait in two static lists paired by index and shared by every renderer, so
// one ReattachD3DControllers call restores what any number of DetachD3DControllers calls
// collected.
bool NiDX9Renderer::PurgeVertexShader(NiD3DVertexShader* pkShader)
{
    if (!pkShader)
        return false;
    if (m_spRenderState)
        m_spRenderState->SetVertexShader(nullptr, false);
    if (platform::IDirect3DVertexShader9* pkHandle = pkShader->GetVertexShader())
    {
        pkShader->SetVertexShader(nullptr);
        pkHandle->Release();
    }
    return true;
}

bool NiDX9Renderer::PurgePixelShader(NiD3DPixelShader* pkShader)
{
    if (!pkShader)
        return false;
    // Clears whichever pixel shader is current, without comparing it to this one, so the render
    // state is not left with the handle released below.
    if (m_spRenderState)
        m_spRenderState->SetPixelShader(nullptr, false);
    if (platform::IDirect3DPixelShader9* pkHandle = pkShader->GetPixelShader())
    {
        // The wrapper gives up its handle before the release, so it never points at a program that
        // may already be gone.
        pkShader->SetPixelShader(nullptr);
        pkHandle->Release();
    }
    return true;
}

// Does not look for duplicates: a shader registered twice is listed twice and gets each notice
// twice.
void NiDX9Renderer::RegisterD3DShader(NiD3DShaderInterface* pkShader)
{
    if (pkShader)
        m_kRegisteredShaders.insert(m_kRegisteredShaders.begin(), pkShader);
}

void NiDX9Renderer::ForgetD3DShader(NiD3DShaderInterface* pkShader)
{
    // Drops every occurrence and only compares the pointer, so the shader itself is not called.
    m_kRegisteredShaders.erase(
        std::remove(m_kRegisteredShaders.begin(), m_kRegisteredShaders.end(), pkShader),
        m_kRegisteredShaders.end());
}

void NiDX9Renderer::ReleaseD3DShader(NiD3DShaderInterface* pkShader)
{
    if (!pkShader)
        return;
    pkShader->SetD3DRenderer(nullptr);
    // Searched only after the call above, so an entry that call removed itself is simply not
    // found. One occurrence is erased.
    auto it = std::find(m_kRegisteredShaders.begin(), m_kRegisteredShaders.end(), pkShader);
    if (it != m_kRegisteredShaders.end())
        m_kRegisteredShaders.erase(it);
}

void NiDX9Renderer::PurgeD3DShader(NiD3DShaderInterface* pkShader)
{
    if (!pkShader)
        return;
    // Device objects go first, while the shader still has its renderer; ReleaseD3DShader then
    // clears that link.
    pkShader->ReleaseDeviceObjects();
    ReleaseD3DShader(pkShader);
}

void NiDX9Renderer::PurgeAllD3DShaders()
{
    // Takes the front entry afresh each time because the purge erases from this list. That erasure
    // ends the loop, and it relies on RegisterD3DShader keeping null out.
    while (!m_kRegisteredShaders.empty())
        PurgeD3DShader(m_kRegisteredShaders.front());
}

void NiDX9Renderer::NotifyShadersOfLoss()
{
    // A copy: a shader may register or release others while handling it.
    const std::vector<NiD3DShaderInterface*> kShaders = m_kRegisteredShaders;
    for (NiD3DShaderInterface* pkShader : kShaders)
        pkShader->HandleDeviceLost();
}

void NiDX9Renderer::NotifyShadersOfReset()
{
    const std::vector<NiD3DShaderInterface*> kShaders = m_kRegisteredShaders;
    for (NiD3DShaderInterface* pkShader : kShaders)
        pkShader->HandleDeviceReset();
}

// ---- the renderer's controllers in a scene graph ----------------------------------------------

namespace
{
// Parallel lists, newest first: the objects controllers were detached from and the controllers.
std::vector<NiPointer<NiObjectNET>>& DetachedObjects()
{
    static std::vector<NiPointer<NiObjectNET>> s_kObjects;
    return s_kObjects;
}
std::vector<NiPointer<NiTimeController>>& DetachedControllers()
{
    static std::vector<NiPointer<NiTimeController>> s_kControllers;
    return s_kControllers;
}
} // namespace

void NiDX9Renderer::DetachD3DControllers(NiObjectNET* pkObject)
{
    if (!pkObject)
        return;
    // Collected before anything is changed, since clearing a target may alter the chain being
    // walked.
    std::vector<NiTimeController*> kFound;
    for (NiTimeController* pkController = pkObject->GetControllers(); pkController;
         pkController = pkController->GetNext())
        if (NiIsKindOf(NiD3DController, pkController))
            kFound.push_back(pkController);
    for (NiTimeController* pkController : kFound)
    {
        // Both lists grow at the front together, so equal indices stay a pair: controllers A then
        // B of object O give B, A beside O, O.
        DetachedObjects().insert(DetachedObjects().begin(), pkObject);
        DetachedControllers().insert(DetachedControllers().begin(), pkController);
    }
    // Comes after the lists hold their references, so a controller survives even if its object
    // drops the last other one.
    for (NiTimeController* pkController : kFound)
        pkController->SetTarget(nullptr);

    if (!NiIsKindOf(NiAVObject, pkObject))
        return;
    auto* pkAV = static_cast<NiAVObject*>(pkObject);
    const NiAVObject::PropertyList& kProperties = pkAV->GetPropertyList();
    for (NiTListIterator pos = kProperties.GetHeadPos(); pos;)
        DetachD3DControllers(kProperties.GetNext(pos));
    if (!NiIsKindOf(NiNode, pkAV))
        return;
    auto* pkNode = static_cast<NiNode*>(pkAV);
    // A null child needs no test here, as the recursive call returns at once.
    for (uint32_t i = 0; i < pkNode->GetChildCount(); ++i)
        DetachD3DControllers(pkNode->GetChildAt(i));
    const NiNode::EffectList& kEffects = pkNode->GetEffectList();
    for (NiTListIterator pos = kEffects.GetHeadPos(); pos;)
        DetachD3DControllers(kEffects.GetNext(pos));
}

void NiDX9Renderer::ReattachD3DControllers()
{
    std::vector<NiPointer<NiObjectNET>> kObjects;
    std::vector<NiPointer<NiTimeController>> kControllers;
    // The shared lists are emptied before any target is set, so the loop works on its own copies,
    // whose references end on return.
    kObjects.swap(DetachedObjects());
    kControllers.swap(DetachedControllers());
    for (size_t i = 0; i < kObjects.size() && i < kControllers.size(); ++i)
        kControllers[i]->SetTarget(kObjects[i]);
}

size_t NiDX9Renderer::GetDetachedD3DControllerCount()
{
    // Counts controllers, not objects: one object with three of them adds three.
    return DetachedControllers().size();
}
