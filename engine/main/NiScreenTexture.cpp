#include "engine/main/NiScreenTexture.h"

#include "engine/main/NiRenderer.h"

NiImplementRTTI(NiScreenTexture, NiObject);

NiScreenTexture::NiScreenTexture() = default;

NiScreenTexture::~NiScreenTexture()
{
    NiRenderer::RemoveScreenTexture(this);
}

NiObject* NiScreenTexture::CreateClone(CloningProcess& kCloning)
{
    NiScreenTexture* pkClone = new NiScreenTexture;
    CopyMembers(pkClone, kCloning);
    return pkClone;
}

void NiScreenTexture::CopyMembers(NiScreenTexture* pkDest, CloningProcess& kCloning)
{
    NiObject::CopyMembers(pkDest, kCloning);
}
