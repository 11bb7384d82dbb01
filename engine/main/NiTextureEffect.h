#pragma once
// A dynamic effect (type code 4) that projects a texture onto the geometry it reaches: a
// projected light, a projected shadow, an environment map or a fog map. The texture type
// decides where a DynamicEffectSet files it.
//
// TODO: only the texture type exists so far. The projection (model and world matrix and
// translation), the texture, filter and clamp modes, coordinate generation, the clipping
// plane, the world update, the stream block, comparison, viewer lines and the class
// registration come with the textures.
#include "engine/main/NiDynamicEffect.h"

class NiTextureEffect : public NiDynamicEffect
{
    NiDeclareRTTI

        public : enum TextureType : uint32_t {
            PROJECTED_LIGHT = 0,
            PROJECTED_SHADOW = 1,
            ENVIRONMENT_MAP = 2,
            FOG_MAP = 3,
            TEXTURE_TYPE_MAX
        };

    NiTextureEffect();
    // Has the current renderer forget its data for this effect.
    ~NiTextureEffect() override;

    uint32_t GetEffectType() const override { return TEXTURE_EFFECT; }

    void SetTextureType(TextureType eType) { m_eTextureType = eType; }
    TextureType GetTextureType() const { return m_eTextureType; }

    NiObject* CreateClone(CloningProcess& kCloning) override;

protected:
    void CopyMembers(NiTextureEffect* pkDest, CloningProcess& kCloning);

private:
    TextureType m_eTextureType = PROJECTED_LIGHT;
};

typedef NiPointer<NiTextureEffect> NiTextureEffectPtr;
