/*
 * Declares the light whose effect type is AMBIENT_LIGHT; it adds no data fields of its own, so
 * cloning and viewer text build on what NiLight provides.
 */
#pragma once
// Light that reaches every surface equally.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiLight.h"

class NiAmbientLight : public NiLight
{
    NiDeclareRTTI NiDeclareStream

        public : NiAmbientLight();

    uint32_t GetEffectType() const override { return AMBIENT_LIGHT; }

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiAmbientLight* pkDest, CloningProcess& kCloning);
};

typedef NiPointer<NiAmbientLight> NiAmbientLightPtr;
