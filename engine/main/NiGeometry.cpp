#include "engine/main/NiGeometry.h"

#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAccumulator.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiCollisionObject.h"
#include "engine/main/NiGeometryData.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiTimeController.h"
#include "engine/main/NiViewerStrings.h"
#include "engine/main/RenderPropertyState.h"

NiImplementRTTI(NiGeometry, NiAVObject);

NiGeometry::NiGeometry(NiGeometryData* pkData) : m_spModelData(pkData) {}

NiGeometry::~NiGeometry()
{
    m_spModelData = nullptr;
    m_spEffectState = nullptr;
    m_spPropertyState = nullptr;
}

NiGeometryData* NiGeometry::GetModelData() const
{
    return m_spModelData;
}

void NiGeometry::SetModelData(NiGeometryData* pkData)
{
    if (!pkData)
        return;
    if (m_spCollisionObject)
    {
        m_spCollisionObject->OnModelDataChanged();
        m_spCollisionObject->UpdateWorldData();
    }
    m_spModelData = pkData;
}

RenderPropertyState* NiGeometry::GetPropertyState() const
{
    return m_spPropertyState;
}

DynamicEffectSet* NiGeometry::GetEffectState() const
{
    return m_spEffectState;
}

void NiGeometry::RenderImmediate(NiRenderer* pkRenderer)
{
    if (!pkRenderer)
        return;
    pkRenderer->SetCurrentPropertyState(m_spPropertyState);
    pkRenderer->SetCurrentEffectState(m_spEffectState);
    for (NiTimeController* pkController = GetControllers(); pkController;
         pkController = pkController->GetNext())
        pkController->PreDisplay();
    pkRenderer->SetActivePlaneMask(m_uiActivePlaneMask);
}

void NiGeometry::UpdatePropertiesDownward(RenderPropertyState* pkState)
{
    m_spPropertyState = PushLocalProperties(pkState, true);
}

void NiGeometry::UpdateEffectsDownward(DynamicEffectSet* pkEffects)
{
    m_spEffectState = pkEffects;
}

void NiGeometry::UpdateWorldBound()
{
    if (m_spModelData)
        m_kWorldBound = m_spModelData->GetBound().Transformed(m_kWorld);
}

void NiGeometry::OnVisible(NiCamera& kCamera)
{
    m_uiActivePlaneMask = kCamera.GetActivePlaneMask();
    NiRenderer* pkRenderer = kCamera.GetRenderer();
    NiAccumulator* pkSorter = pkRenderer ? pkRenderer->GetSorter() : nullptr;
    if (pkSorter && pkSorter->RegisterObject(this))
        return;
    RenderImmediate(pkRenderer);
}

void NiGeometry::PurgeRendererData(NiRenderer* pkRenderer)
{
    NiAVObject::PurgeRendererData(pkRenderer);
    if (pkRenderer && m_spModelData)
        pkRenderer->PurgeGeometryData(m_spModelData);
}

void NiGeometry::CopyMembers(NiGeometry* pkDest, CloningProcess& kCloning)
{
    NiAVObject::CopyMembers(pkDest, kCloning);
    pkDest->SetModelData(m_spModelData);
}

bool NiGeometry::IsEqual(NiObject* pkObject)
{
    if (!NiAVObject::IsEqual(pkObject))
        return false;
    NiGeometry* pkOther = static_cast<NiGeometry*>(pkObject);
    NiGeometryData* pkA = m_spModelData;
    NiGeometryData* pkB = pkOther->m_spModelData;
    if ((pkA == nullptr) != (pkB == nullptr))
        return false;
    return !pkA || pkA->IsEqual(pkB);
}

void NiGeometry::GetViewerStrings(NiViewerStringsArray* pkStrings)
{
    NiAVObject::GetViewerStrings(pkStrings);
    pkStrings->Add(FormatViewerTitle(NiGeometry::ms_RTTI.GetName()));
}
