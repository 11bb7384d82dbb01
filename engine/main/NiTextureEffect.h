#pragma once
// A dynamic effect (type code 4) that projects a texture onto the geometry it reaches: a
// projected light, a projected shadow, an environment map or a fog map. The texture type
// decides where a DynamicEffectSet files it. The projection and the optional clipping plane
// are kept in model space; the world update derives their world forms for the renderer.
#include "engine/main/ClassRegistry.h"
#include "engine/main/Matrix33.h"
#include "engine/main/NiDynamicEffect.h"
#include "engine/main/NiPoint3.h"
#include "engine/main/Plane.h"

class NiTexture;

class NiTextureEffect : public NiDynamicEffect
{
    NiDeclareRTTI NiDeclareStream

        public : enum TextureType : uint32_t {
            PROJECTED_LIGHT = 0,
            PROJECTED_SHADOW = 1,
            ENVIRONMENT_MAP = 2,
            FOG_MAP = 3,
            TEXTURE_TYPE_MAX
        };
    enum CoordGenType : uint32_t
    {
        WORLD_PARALLEL = 0,
        WORLD_PERSPECTIVE = 1,
        SPHERE_MAP = 2,
        SPECULAR_CUBE_MAP = 3,
        DIFFUSE_CUBE_MAP = 4,
        NUM_COORD_GEN
    };

    NiTextureEffect();
    // Has the current renderer forget its data for this effect.
    ~NiTextureEffect() override;

    uint32_t GetEffectType() const override { return TEXTURE_EFFECT; }
    void SetTextureType(TextureType eType) { m_eTextureType = eType; }
    TextureType GetTextureType() const { return m_eTextureType; }
    CoordGenType GetTextureCoordGen() const { return m_eCoordMode; }
    void SetTextureCoordGen(CoordGenType eMode) { m_eCoordMode = eMode; }
    NiTexture* GetEffectTexture() const;
    void SetEffectTexture(NiTexture* pkTexture);
    uint32_t GetTextureFilter() const { return m_uiFilter; }
    void SetTextureFilter(uint32_t uiFilter) { m_uiFilter = uiFilter; }
    uint32_t GetTextureClamp() const { return m_uiClamp; }
    void SetTextureClamp(uint32_t uiClamp) { m_uiClamp = uiClamp; }
    const Matrix33& GetModelProjectionMatrix() const { return m_kModelProjMat; }
    void SetModelProjectionMatrix(const Matrix33& kM) { m_kModelProjMat = kM; }
    const NiPoint3& GetModelProjectionTranslation() const { return m_kModelProjTrans; }
    void SetModelProjectionTranslation(const NiPoint3& kT) { m_kModelProjTrans = kT; }
    const Matrix33& GetWorldProjectionMatrix() const { return m_kWorldProjMat; }
    const NiPoint3& GetWorldProjectionTranslation() const { return m_kWorldProjTrans; }
    bool GetClippingPlaneEnable() const { return m_bPlaneEnable; }
    void SetClippingPlaneEnable(bool bOn) { m_bPlaneEnable = bOn; }
    const Plane& GetModelClippingPlane() const { return m_kModelPlane; }
    void SetModelClippingPlane(const Plane& kPlane) { m_kModelPlane = kPlane; }
    const Plane& GetWorldClippingPlane() const { return m_kWorldPlane; }
    int16_t GetL() const { return m_sL; }
    void SetL(int16_t s) { m_sL = s; }
    int16_t GetK() const { return m_sK; }
    void SetK(int16_t s) { m_sK = s; }

    void UpdateWorldData() override;
    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

protected:
    void CopyMembers(NiTextureEffect* pkDest, CloningProcess& kCloning);

private:
    Matrix33 m_kModelProjMat = Matrix33::IDENTITY;
    NiPoint3 m_kModelProjTrans;
    Matrix33 m_kWorldProjMat = Matrix33::IDENTITY;
    NiPoint3 m_kWorldProjTrans;
    NiPointer<NiTexture> m_spTexture;
    uint32_t m_uiFilter = 0;
    uint32_t m_uiClamp = 3;
    TextureType m_eTextureType = PROJECTED_LIGHT;
    CoordGenType m_eCoordMode = WORLD_PARALLEL;
    bool m_bPlaneEnable = false;
    Plane m_kModelPlane{NiPoint3(1.0f, 0.0f, 0.0f), 0.0f};
    Plane m_kWorldPlane{NiPoint3(1.0f, 0.0f, 0.0f), 0.0f};
    int16_t m_sL = 0;
    int16_t m_sK = -75;
};

typedef NiPointer<NiTextureEffect> NiTextureEffectPtr;
