#include "game/gui/GUIGraphicSystemImpl.h"

#include "engine/main/NiAccumulator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenPolygon.h"
#include "engine/main/NiScreenSpaceCamera.h"
#include "engine/main/NiScreenTexture.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUIGRAPHICSYSTEM, GUIGraphicSystemImpl)

namespace
{
template <class T> void AddToFirstEmptySlot(std::vector<NiPointer<T>>& slots, T* item)
{
    for (NiPointer<T>& slot : slots)
    {
        if (!slot)
        {
            slot = item;
            return;
        }
    }
    slots.emplace_back(item);
}

template <class T> void EmptyFirstSlot(std::vector<NiPointer<T>>& slots, T* item)
{
    for (NiPointer<T>& slot : slots)
    {
        if (slot == item)
        {
            slot = nullptr;
            return;
        }
    }
}

template <class T> void MoveToFront(std::vector<NiPointer<T>>& slots, T* item)
{
    NiPointer<T> keep = item; // the list may hold the only reference
    EmptyFirstSlot(slots, item);
    size_t end = slots.size();
    while (end > 0 && !slots[end - 1])
        --end;
    if (end < slots.size())
        slots[end] = item;
    else
        slots.emplace_back(item);
}

// The used slots move to the front in their order; the list holds exactly those afterwards.
// A list without empty slots is left as it is.
template <class T> void Compact(std::vector<NiPointer<T>>& slots)
{
    if (std::find(slots.begin(), slots.end(), nullptr) == slots.end())
        return;
    std::vector<NiPointer<T>> used;
    used.reserve(slots.size());
    for (NiPointer<T>& slot : slots)
        if (slot)
            used.push_back(std::move(slot));
    slots = std::move(used);
}
} // namespace

GUIGraphicSystemImpl::GUIGraphicSystemImpl() = default;

GUIGraphicSystemImpl::~GUIGraphicSystemImpl()
{
    Terminate();
}

NiScreenSpaceCamera* GUIGraphicSystemImpl::GetCamera() const
{
    return m_spCamera;
}

bool GUIGraphicSystemImpl::Initialize()
{
    m_spCamera = new NiScreenSpaceCamera;
    m_spCamera->SetRenderer(NiRenderer::GetRenderer());
    m_spCamera->FitToRenderTarget();
    m_spCamera->Update(0.0f, true);
    m_spCamera->GetRoot()->Update(0.0f, true);
    return true;
}

bool GUIGraphicSystemImpl::Terminate()
{
    m_Polygons.clear();
    m_Textures.clear();
    m_spCamera = nullptr;
    return true;
}

bool GUIGraphicSystemImpl::AttachScreenObject(NiAVObject* object)
{
    if (object && m_spCamera)
        m_spCamera->AttachScreenObject(object);
    return true;
}

bool GUIGraphicSystemImpl::DetachScreenObject(NiAVObject* object)
{
    if (object && m_spCamera)
        m_spCamera->DetachScreenObject(object);
    return true;
}

bool GUIGraphicSystemImpl::AddScreenPolygon(NiScreenPolygon* polygon)
{
    if (!polygon)
        return true;
    AddToFirstEmptySlot(m_Polygons, polygon);
    polygon->SetRevisionID(polygon->GetRevisionID() | NiScreenPolygon::REVISION_CHANGED);
    return true;
}

bool GUIGraphicSystemImpl::RemoveScreenPolygon(NiScreenPolygon* polygon)
{
    if (polygon)
        EmptyFirstSlot(m_Polygons, polygon);
    return true;
}

void GUIGraphicSystemImpl::BringScreenPolygonToFront(NiScreenPolygon* polygon)
{
    if (polygon)
        MoveToFront(m_Polygons, polygon);
}

bool GUIGraphicSystemImpl::AddScreenTexture(NiScreenTexture* texture)
{
    if (texture)
        AddToFirstEmptySlot(m_Textures, texture);
    return true;
}

bool GUIGraphicSystemImpl::RemoveScreenTexture(NiScreenTexture* texture)
{
    if (texture)
        EmptyFirstSlot(m_Textures, texture);
    return true;
}

void GUIGraphicSystemImpl::BringScreenTextureToFront(NiScreenTexture* texture)
{
    if (texture)
        MoveToFront(m_Textures, texture);
}

void GUIGraphicSystemImpl::Draw()
{
    Compact(m_Textures);
    Compact(m_Polygons);
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!renderer || !m_spCamera)
        return;
    NiScreenSpaceCamera& camera = *m_spCamera;
    renderer->SetCameraData(camera.GetWorldLocation(), camera.GetWorldDirection(),
                            camera.GetWorldUpVector(), camera.GetWorldRightVector(),
                            camera.GetViewFrustum(), camera.GetViewPort(), false);
    // Drawing may release content (a drawn object's last user lets go): hold the lists.
    const std::vector<NiPointer<NiScreenPolygon>> polygons = m_Polygons;
    for (const NiPointer<NiScreenPolygon>& polygon : polygons)
        polygon->Draw(renderer);

    NiNode* root = camera.GetRoot();
    if (root && root->GetWorldBound().m_fRadius != 0.0f)
    {
        NiPointer<NiAccumulator> sorter = renderer->GetSorter();
        if (sorter && !sorter->StartAccumulating(&camera))
            renderer->SetSorter(nullptr);
        NiPointer<NiNode> scene = root;
        scene->Cull(camera);
        if (NiAccumulator* used = renderer->GetSorter())
            used->FinishAccumulating();
        renderer->SetSorter(sorter);
    }

    const std::vector<NiPointer<NiScreenTexture>> textures = m_Textures;
    for (const NiPointer<NiScreenTexture>& texture : textures)
        renderer->RenderScreenTexture(texture);
}
