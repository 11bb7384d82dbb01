/*
 * Draws 2D elements through a scene root that belongs to the camera itself. The constructor builds
 * that root with depth test and write off, attached objects are then updated to pick up its
 * properties, and FitToRenderTarget sizes the view to the target. Render culls the root while the
 * camera's own accumulator stands in for the renderer's sorter. The root is a member and not a
 * child, so purging and cloning must pass it on explicitly.
 */
#include "engine/main/NiScreenSpaceCamera.h"

#include "engine/main/CloningProcess.h"
#include "engine/main/NiBackToFrontAccumulator.h"
#include "engine/main/NiNode.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/NiZBufferProperty.h"

NiImplementRTTI(NiScreenSpaceCamera, NiCamera);
NiImplementCreateObject(NiScreenSpaceCamera)

    NiScreenSpaceCamera::NiScreenSpaceCamera()
{
    m_spRoot = new NiNode(0);
    NiZBufferProperty* pkZBuffer = new NiZBufferProperty;
    pkZBuffer->SetZBufferTest(false);
    pkZBuffer->SetZBufferWrite(false);
    m_spRoot->AddProperty(pkZBuffer);
    m_spRoot->SetTranslate(NiPoint3(0.0f, 0.0f, 1.0f));
    m_spRoot->UpdateProperties();
    m_spRoot->UpdateEffects();

    // Set before UpdateWorldData, which computes the planes from the frustum; the bound's centre
    // in turn needs the world translation from that call.
    m_kViewFrustum.m_bOrtho = true;
    NiScreenSpaceCamera::UpdateWorldData();
    m_kWorldBound.m_Center = m_kWorld.m_Translate;
    m_spAccumulator = new NiBackToFrontAccumulator;
}

NiScreenSpaceCamera::~NiScreenSpaceCamera()
{
    m_spAccumulator = nullptr;
    m_spRoot = nullptr;
}

NiNode* NiScreenSpaceCamera::GetRoot() const
{
    return m_spRoot;
}

NiBackToFrontAccumulator* NiScreenSpaceCamera::GetAccumulator() const
{
    return m_spAccumulator;
}

void NiScreenSpaceCamera::UpdateWorldData()
{
    // The base call comes first because the three axes are read from the world rotation it
    // refreshes.
    NiAVObject::UpdateWorldData();
    m_kWorldRight = m_kWorld.m_Rotate.GetCol(0);
    m_kWorldUp = -m_kWorld.m_Rotate.GetCol(1);
    m_kWorldDir = m_kWorld.m_Rotate.GetCol(2);
    ComputeWorldPlanes();
    ComputeWorldToCameraMatrix();
}

void NiScreenSpaceCamera::FitToRenderTarget()
{
    NiRenderer* pkRenderer = GetRenderer();
    if (!pkRenderer)
        return;
    const float fWidth = static_cast<float>(pkRenderer->GetBufferWidth());
    const float fHeight = static_cast<float>(pkRenderer->GetBufferHeight());
    // One unit per pixel, shifted by half a pixel: a 640 by 480 target spans 0.5 to 640.5 across
    // and -0.5 to 479.5 upwards. Up is -y, so the root goes to y = -480, the top of the view, and
    // a child's y then counts downwards from there.
    m_kViewFrustum =
        ViewFrustum(0.5f, fWidth + 0.5f, fHeight - 0.5f, -0.5f, 1.0f, GetMaxFarNearRatio(), true);
    if (m_spRoot)
        m_spRoot->SetTranslate(NiPoint3(0.0f, -fHeight, 1.0f));
    ComputeWorldPlanes();
}

void NiScreenSpaceCamera::AttachScreenObject(NiAVObject* pkObject)
{
    if (!pkObject || !m_spRoot)
        return;
    // Attached before the two updates, since they hand the object what its new parent holds.
    m_spRoot->AttachChild(pkObject, false);
    pkObject->UpdateProperties();
    pkObject->UpdateEffects();
}

void NiScreenSpaceCamera::DetachScreenObject(NiAVObject* pkObject)
{
    if (m_spRoot)
        m_spRoot->DetachChild(pkObject);
}

void NiScreenSpaceCamera::Render()
{
    NiRendererPtr spRenderer = GetRenderer();
    if (!spRenderer)
        return;
    spRenderer->SetCameraData(m_kWorld.m_Translate, m_kWorldDir, m_kWorldUp, m_kWorldRight,
                              m_kViewFrustum, m_kPort, false);
    spRenderer->BeginFrame();

    // The smart pointer keeps the previous sorter alive while it is replaced; it goes back before
    // the overlays are drawn.
    NiPointer<NiAccumulator> spPrevious = spRenderer->GetSorter();
    spRenderer->SetSorter(m_spAccumulator);
    if (m_spAccumulator)
        m_spAccumulator->StartAccumulating(this);
    // A root bound of radius 0 counts as nothing to draw, so culling is skipped.
    if (m_spRoot && m_spRoot->GetWorldBound().m_fRadius != 0.0f)
    {
        spRenderer->SetCameraData(m_kWorld.m_Translate, m_kWorldDir, m_kWorldUp, m_kWorldRight,
                                  m_kViewFrustum, m_kPort, false);
        m_spRoot->Cull(*this);
        if (m_spAccumulator)
            m_spAccumulator->FinishAccumulating();
    }
    spRenderer->SetSorter(spPrevious);

    // Drawn after the root's objects but still inside the frame, so overlays come last.
    RenderScreenOverlays();
    spRenderer->EndFrame();
}

void NiScreenSpaceCamera::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiCamera::PurgeRendererData(pkRenderer);
    if (m_spRoot)
        m_spRoot->PurgeRendererData(pkRenderer);
}

void NiScreenSpaceCamera::LoadBinary(NifStream& kStream)
{
    // Only the base camera's data is streamed. Root and accumulator are not, so a loaded camera
    // keeps those its constructor made.
    NiCamera::LoadBinary(kStream);
}

void NiScreenSpaceCamera::LinkObject(NifStream& kStream)
{
    NiCamera::LinkObject(kStream);
}

bool NiScreenSpaceCamera::RegisterStreamables(NifStream& kStream)
{
    return NiCamera::RegisterStreamables(kStream);
}

void NiScreenSpaceCamera::SaveBinary(NifStream& kStream)
{
    NiCamera::SaveBinary(kStream);
}

bool NiScreenSpaceCamera::IsEqual(NiObject* pkObject)
{
    return NiCamera::IsEqual(pkObject);
}

NiObject* NiScreenSpaceCamera::CreateClone(CloningProcess& kCloning)
{
    NiScreenSpaceCamera* pkClone = new NiScreenSpaceCamera;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenSpaceCamera::CopyMembers(NiScreenSpaceCamera* pkDest, CloningProcess& kCloning)
{
    NiCamera::CopyMembers(pkDest, kCloning);
    // Replaces the root the clone's constructor built with a copy of this one. The accumulator is
    // not copied: each camera keeps its own.
    pkDest->m_spRoot = m_spRoot ? static_cast<NiNode*>(m_spRoot->CreateClone(kCloning)) : nullptr;
}

void NiScreenSpaceCamera::ProcessClone(CloningProcess& kCloning)
{
    NiCamera::ProcessClone(kCloning);
    if (m_spRoot)
        m_spRoot->ProcessClone(kCloning);
}

void NiScreenSpaceCamera::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiCamera::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiScreenSpaceCamera::ms_RTTI.GetName()));
}
