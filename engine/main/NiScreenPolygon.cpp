#include "engine/main/NiScreenPolygon.h"

#include "engine/main/NiRenderer.h"
#include "engine/main/RenderPropertyState.h"

NiImplementRTTI(NiScreenPolygon, NiObject);

NiScreenPolygon::NiScreenPolygon() : m_spPropertyState(new RenderPropertyState) {}

NiScreenPolygon::~NiScreenPolygon()
{
    NiRenderer::RemoveScreenPolygon(this);
    m_spPropertyState = nullptr;
}

RenderPropertyState* NiScreenPolygon::GetPropertyState() const
{
    return m_spPropertyState;
}

void NiScreenPolygon::Draw(NiRenderer* pkRenderer)
{
    if (!pkRenderer)
        return;
    pkRenderer->SetCurrentPropertyState(m_spPropertyState);
    pkRenderer->SetCurrentEffectState(nullptr);
    pkRenderer->RenderScreenPolygon(this);
}

NiObject* NiScreenPolygon::CreateClone(CloningProcess& kCloning)
{
    NiScreenPolygon* pkClone = new NiScreenPolygon;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenPolygon::CopyMembers(NiScreenPolygon* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
    *pkDest->m_spPropertyState = *m_spPropertyState;
}
