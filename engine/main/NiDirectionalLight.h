#pragma once
// Light from one direction: the first column of the world rotation.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiLight.h"

class NiDirectionalLight : public NiLight
{
    NiDeclareRTTI NiDeclareStream

        public : NiDirectionalLight();

    uint32_t GetEffectType() const override { return DIR_LIGHT; }
    const NiPoint3& GetWorldDirection() const { return m_kWorldDir; }

    // The base update, then the world direction, then the revision.
    void UpdateWorldData() override;

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiDirectionalLight* pkDest, CloningProcess& kCloning);

private:
    NiPoint3 m_kWorldDir{1.0f, 0.0f, 0.0f};
};

typedef NiPointer<NiDirectionalLight> NiDirectionalLightPtr;
