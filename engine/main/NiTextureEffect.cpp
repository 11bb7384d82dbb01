#include "engine/main/NiTextureEffect.h"

#include "engine/main/NiRenderer.h"

NiImplementRTTI(NiTextureEffect, NiDynamicEffect);

NiTextureEffect::NiTextureEffect() = default;

NiTextureEffect::~NiTextureEffect()
{
    NiRenderer::RemoveEffect(this);
}

NiObject* NiTextureEffect::CreateClone(CloningProcess& kCloning)
{
    NiTextureEffect* pkClone = new NiTextureEffect;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiTextureEffect::CopyMembers(NiTextureEffect* pkDest, CloningProcess& kCloning)
{
    NiDynamicEffect::CopyMembers(pkDest, kCloning);
    pkDest->m_eTextureType = m_eTextureType;
}
