/*
 * Checks how lights, materials and shader constants reach the Direct3D 9 device, and above all
 * which calls are left out as redundant. The tests set up engine objects, pass them to the light
 * manager or a cache, then read the result from the recorded device state through Rec() and from
 * the driver's call counts. Those counts run on until ClearLog, so an expected count covers all
 * calls since the last clear. Several tests change the same objects step by step, so their steps
 * can't be reordered.
 */
#include "engine/dx9/NiDX9LightManager.h"
#include "engine/dx9/NiDX9MaterialCache.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/dx9/NiDX9ShaderConstantCache.h"
#include "engine/main/DynamicEffectSet.h"
#include "engine/main/NiAmbientLight.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPointLight.h"
#include "engine/main/NiSpotLight.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"

#include "DrawTestSupport.h"

#include <cmath>

using namespace platform;
using drawtest::DrawTest;

namespace
{
// Adds to DrawTest an empty effect set, a vertex colour property with full emissive, ambient and
// diffuse lighting, and a list that keeps the test lights alive.
class Lighting : public DrawTest
{
protected:
    void SetUp() override
    {
        DrawTest::SetUp();
        lights = renderer->GetLightManager();
        ASSERT_NE(lights, nullptr);
        vertexColor = new NiVertexColorProperty;
        vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E_A_D);
        effects = new DynamicEffectSet;
    }
    // Releases the effect set and the lights before the base class tears down, so lights die while
    // the renderer's light manager is still there to drop them.
    void TearDown() override
    {
        effects = nullptr;
        vertexColor = nullptr;
        owned.clear();
        DrawTest::TearDown();
    }
    // Makes a light with the given dimmer. The returned raw pointer stays valid only while owned,
    // or an effect set the light was added to, still holds a reference.
    template <class T> T* Light(float fDimmer)
    {
        T* pkLight = new T;
        pkLight->SetDimmer(fDimmer);
        owned.emplace_back(pkLight);
        return pkLight;
    }

    // Borrowed from the renderer, not owned.
    NiDX9LightManager* lights = nullptr;
    NiPointer<NiVertexColorProperty> vertexColor;
    NiPointer<DynamicEffectSet> effects;
    std::vector<NiPointer<NiLight>> owned;
};
} // namespace

TEST_F(Lighting, AmbientLightsSumAndDimLightsAreIgnored)
{
    for (int i = 0; i < 2; ++i)
    {
        NiAmbientLight* pkAmbient = Light<NiAmbientLight>(1.0f);
        pkAmbient->SetAmbientColor(NiColor(0.5f, 0.5f, 0.5f));
        effects->Add(pkAmbient);
    }
    // The only light here that could take a device slot. With a dimmer of 0.005 it counts as off,
    // so no light is active and SetLight is not called.
    NiPointLight* pkDim = Light<NiPointLight>(0.005f);
    effects->Add(pkDim);
    lights->SetState(effects, nullptr, vertexColor);
    // Two ambient lights of 0.5 add up to 1.0 per channel, which is 0xFF in each colour byte.
    // Ambient light goes into this render state and uses no device light.
    EXPECT_EQ(Rec()->RenderState(D3DRS_AMBIENT), std::optional<uint32_t>(0xFFFFFFFF));
    EXPECT_EQ(Rec()->RenderState(D3DRS_LIGHTING), std::optional<uint32_t>(1));
    EXPECT_EQ(lights->GetActiveLightCount(), 0u);
    EXPECT_EQ(driver.CallCount("SetLight"), 0u);
}

TEST_F(Lighting, DeviceLightsFollowTheEffectStateOfEachGeometry)
{
    NiPointLight* pkPoint = Light<NiPointLight>(1.0f);
    // The index is the device slot, which lets the checks below ask for light 3 and light 4 by
    // number.
    pkPoint->SetIndex(3);
    pkPoint->SetWorldTranslate(NiPoint3(1.0f, 2.0f, 3.0f));
    pkPoint->SetLinearAttenuation(0.5f);
    NiSpotLight* pkSpot = Light<NiSpotLight>(0.5f);
    pkSpot->SetIndex(4);
    pkSpot->SetSpotAngle(45.0f);
    pkSpot->SetDiffuseColor(NiColor(1.0f, 0.5f, 0.0f));
    effects->Add(pkPoint);
    effects->Add(pkSpot);

    lights->SetState(effects, nullptr, vertexColor);
    ASSERT_TRUE(Rec()->Light(3));
    EXPECT_EQ(Rec()->Light(3)->Type, D3DLIGHT_POINT);
    EXPECT_FLOAT_EQ(Rec()->Light(3)->Position.y, 2.0f);
    EXPECT_FLOAT_EQ(Rec()->Light(3)->Attenuation1, 0.5f);
    // The square root of the largest float is the greatest range Direct3D 9 accepts, so the light
    // has in effect no cut-off.
    EXPECT_FLOAT_EQ(Rec()->Light(3)->Range, std::sqrt(3.4028235e38f));
    ASSERT_TRUE(Rec()->Light(4));
    EXPECT_EQ(Rec()->Light(4)->Type, D3DLIGHT_SPOT);
    // The spot angle is measured from the axis in degrees, while Phi is the whole cone in radians:
    // 45 degrees becomes 90, or pi / 2.
    EXPECT_FLOAT_EQ(Rec()->Light(4)->Phi, 3.14159265f / 2.0f);
    // The dimmer scales the colour: (1, 0.5, 0) * 0.5 gives (0.5, 0.25, 0).
    EXPECT_FLOAT_EQ(Rec()->Light(4)->Diffuse.r, 0.5f);
    EXPECT_FLOAT_EQ(Rec()->Light(4)->Diffuse.g, 0.25f);
    EXPECT_TRUE(Rec()->IsLightEnabled(3));
    EXPECT_TRUE(Rec()->IsLightEnabled(4));

    // The same state again: nothing updated.
    const uint32_t uiUpdates = lights->GetUpdateCount();
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_EQ(lights->GetUpdateCount(), uiUpdates);

    // A geometry with only the spot light: the point light goes off; unchanged lights are not
    // sent again.
    NiPointer<DynamicEffectSet> spOther = new DynamicEffectSet;
    spOther->Add(pkSpot);
    driver.ClearLog();
    lights->SetState(spOther, nullptr, vertexColor);
    EXPECT_FALSE(Rec()->IsLightEnabled(3));
    EXPECT_TRUE(Rec()->IsLightEnabled(4));
    EXPECT_EQ(driver.CallCount("SetLight"), 0u);
    // Marks the spot light as changed. The point light is switched on again too, but its data is
    // unchanged, so the single SetLight is for the spot light.
    pkSpot->IncRevisionID();
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_EQ(driver.CallCount("SetLight"), 1u) << "only the changed light";

    // A new frame switches every light off and updates again for the same state.
    lights->DisableActiveLights();
    EXPECT_FALSE(Rec()->IsLightEnabled(4));
    // The same effect set was skipped earlier as already current. It has to be applied again here,
    // or the lights would stay off after DisableActiveLights.
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_TRUE(Rec()->IsLightEnabled(4));
    EXPECT_TRUE(Rec()->IsLightEnabled(3));

    // A light that dies leaves the manager.
    effects = nullptr;
    spOther = nullptr;
    owned.clear();
    EXPECT_EQ(lights->GetActiveLightCount(), 0u);
    EXPECT_FALSE(Rec()->IsLightEnabled(3));
}

TEST_F(Lighting, PropertiesChooseLightingAndMaterialSources)
{
    NiPointer<NiTexturingProperty> spTexturing = new NiTexturingProperty;
    spTexturing->SetBaseTexture(Texture());
    spTexturing->SetApplyMode(NiTexturingProperty::APPLY_REPLACE);
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_AMB_DIFF);
    // The base texture replaces the lit colour, so the result of lighting would never be seen.
    lights->SetState(effects, spTexturing, vertexColor);
    EXPECT_EQ(Rec()->RenderState(D3DRS_LIGHTING), std::optional<uint32_t>(0))
        << "a replacing base texture needs no lighting";

    spTexturing->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
    // The pointers are the same as in the last call and only the apply mode differs. The manager
    // must therefore notice changes inside a property, not just a different property.
    lights->SetState(effects, spTexturing, vertexColor);
    EXPECT_EQ(Rec()->RenderState(D3DRS_LIGHTING), std::optional<uint32_t>(1));
    EXPECT_EQ(Rec()->RenderState(D3DRS_EMISSIVEMATERIALSOURCE),
              std::optional<uint32_t>(D3DMCS_MATERIAL));
    EXPECT_EQ(Rec()->RenderState(D3DRS_DIFFUSEMATERIALSOURCE),
              std::optional<uint32_t>(D3DMCS_COLOR1));

    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_EMISSIVE);
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_EQ(Rec()->RenderState(D3DRS_EMISSIVEMATERIALSOURCE),
              std::optional<uint32_t>(D3DMCS_COLOR1));
    EXPECT_EQ(Rec()->RenderState(D3DRS_AMBIENTMATERIALSOURCE),
              std::optional<uint32_t>(D3DMCS_MATERIAL));

    // Emissive-only lighting with vertex colours as emissive: no lighting at all.
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_EQ(Rec()->RenderState(D3DRS_LIGHTING), std::optional<uint32_t>(0));
    // Emissive only without vertex colours: lit, unlit ambient, sources back to the material.
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    lights->SetState(effects, nullptr, vertexColor);
    EXPECT_EQ(Rec()->RenderState(D3DRS_LIGHTING), std::optional<uint32_t>(1));
    EXPECT_EQ(Rec()->RenderState(D3DRS_EMISSIVEMATERIALSOURCE),
              std::optional<uint32_t>(D3DMCS_MATERIAL));
}

TEST_F(Lighting, MaterialIsSetOnlyWhenItChanges)
{
    NiDX9MaterialCache& kCache = state->GetMaterialCache();
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty;
    spMaterial->SetDiffuseColor(NiColor(0.25f, 0.5f, 1.0f));
    spMaterial->SetAlpha(0.5f);
    driver.ClearLog();
    // Both rounds update and apply the same unchanged material, so only the first may reach the
    // device.
    for (int i = 0; i < 2; ++i)
    {
        kCache.Update(spMaterial);
        kCache.Apply(renderer->GetD3DDevice());
    }
    EXPECT_EQ(driver.CallCount("SetMaterial"), 1u);
    ASSERT_TRUE(Rec()->Material());
    EXPECT_FLOAT_EQ(Rec()->Material()->Diffuse.g, 0.5f);
    // The material's alpha travels in the alpha of the diffuse colour.
    EXPECT_FLOAT_EQ(Rec()->Material()->Diffuse.a, 0.5f);
    spMaterial->SetDiffuseColor(NiColor(1.0f, 1.0f, 1.0f)); // a new revision
    kCache.Update(spMaterial);
    kCache.Apply(renderer->GetD3DDevice());
    EXPECT_EQ(driver.CallCount("SetMaterial"), 2u);
    renderer->PurgeMaterial(spMaterial);
}

TEST_F(Lighting, ConstantCacheSendsOneMergedRangePerFileAndDraw)
{
    NiDX9ShaderConstantCache* pkCache = renderer->GetShaderConstantCache();
    ASSERT_NE(pkCache, nullptr);
    // The sets below touch registers 0 to 3 and 10 to 11, so twelve registers are needed.
    ASSERT_GE(pkCache->GetRegisterCount(NiDX9ShaderConstantCache::VERTEX_FLOAT), 12u);
    const float afA[16] = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
    EXPECT_TRUE(pkCache->SetVertexShaderConstantF(0, afA, 4, false));
    EXPECT_TRUE(pkCache->SetVertexShaderConstantF(10, afA, 2, true));
    const uint32_t uiCount = pkCache->GetRegisterCount(NiDX9ShaderConstantCache::PIXEL_FLOAT);
    // Two registers starting at the last one would run one past the end. The whole set is refused
    // and leaves nothing pending, which is why Commit makes no pixel constant call.
    EXPECT_FALSE(pkCache->SetPixelShaderConstantF(uiCount - 1, afA, 2, false)) << "past the end";
    driver.ClearLog();
    pkCache->Commit();
    // The two separate ranges go out as one call starting at register 0, with the gap from 4 to 9
    // included.
    ASSERT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u);
    EXPECT_EQ(driver.CallCount("SetPixelShaderConstantF"), 0u);
    EXPECT_EQ(LinesWith("SetVertexShaderConstantF(0, ").size(), 1u);
    // Register 10 holds 1 to 4 because the second set also read from the start of afA.
    EXPECT_EQ(Rec()->VertexConstantsF(10, 1), (std::vector<float>{1, 2, 3, 4}));
    pkCache->Commit();
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u) << "nothing pending";

    // Restoring does not send; the next set of an overlapping range sends the restored values.
    EXPECT_TRUE(pkCache->RestoreVertexShaderConstantF(10, 2));
    pkCache->Commit();
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u);
    float afOut[4] = {};
    EXPECT_TRUE(pkCache->GetVertexShaderConstantF(10, afOut, 1));
    // The cache already gives the restored 0, not the 1 set earlier, even though Commit sent
    // nothing.
    EXPECT_EQ(afOut[0], 0.0f);
    EXPECT_TRUE(pkCache->SetVertexShaderConstantF(11, afA, 1, false));
    pkCache->Commit();
    EXPECT_EQ(Rec()->VertexConstantsF(11, 1), (std::vector<float>{1, 2, 3, 4}));
}

TEST_F(Lighting, SoftwareOnlyVertexConstantsAreDroppedUnderHardwareProcessing)
{
    // A device with mixed vertex processing, so that the manager can switch.
    renderer = nullptr;
    preparer = nullptr;
    NiDX9Renderer::CreationArguments kArgs = Windowed();
    kArgs.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX;
    ASSERT_NE(Create(kArgs), nullptr);
    // Fetched again because the old manager belonged to the renderer that was just replaced.
    state = renderer->GetRenderStateManager();
    D3DCAPS9 kCaps = renderer->GetDeviceCaps();
    // Only this local copy of the caps changes. With no hardware float registers, every vertex
    // constant is beyond the hardware range and needs software processing.
    kCaps.MaxVertexShaderConst = 0;
    NiPointer<NiDX9ShaderConstantCache> spCache =
        new NiDX9ShaderConstantCache(renderer, renderer->GetD3DDevice(), kCaps, true, state);
    ASSERT_TRUE(spCache->GetSoftwareConstants());
    // 8192 is the Direct3D 9 limit for float constants under software vertex processing.
    EXPECT_EQ(spCache->GetRegisterCount(NiDX9ShaderConstantCache::VERTEX_FLOAT), 8192u);
    const float afA[4] = {1, 2, 3, 4};
    state->SetSoftwareVertexProcessing(false);
    spCache->SetVertexShaderConstantF(5, afA, 1, false);
    spCache->SetPixelShaderConstantF(1, afA, 1, false);
    driver.ClearLog();
    spCache->Commit();
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 0u);
    // Pixel constants don't depend on the vertex processing mode, so this one is still sent.
    EXPECT_EQ(driver.CallCount("SetPixelShaderConstantF"), 1u);
    state->SetSoftwareVertexProcessing(true);
    spCache->SetVertexShaderConstantF(5, afA, 1, false);
    spCache->Commit();
    // The log was not cleared after the first Commit, so a count of 1 also confirms that the
    // hardware pass sent none.
    EXPECT_EQ(driver.CallCount("SetVertexShaderConstantF"), 1u);
}
