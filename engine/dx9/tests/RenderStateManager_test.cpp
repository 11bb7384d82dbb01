/*
 * Checks how the render state manager turns direct calls, saved values and property objects into
 * Direct3D 9 device state. The fixture creates a windowed renderer over a recording driver,
 * borrows the manager from it and clears the log, so call counts start after creation. Tests then
 * drive the manager and look at two sides: the value it caches, and the state or call count the
 * device recorded. The caches are what make redundant calls disappear, so a test that counts calls
 * depends on the exact state left by the lines before it.
 */
#include "engine/dx9/NiDX9RenderStateManager.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiFogProperty.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiStencilProperty.h"
#include "engine/main/NiWireframeProperty.h"
#include "engine/main/NiZBufferProperty.h"
#include "engine/main/RenderPropertyState.h"
#include "engine/main/SpatialTransform.h"

#include "DX9TestSupport.h"
#include "platform/d3d9/D3D9.h"

#include <cstring>

using namespace platform;
using dx9test::DX9Test;

namespace
{
// The manager belongs to the renderer, so a test that replaces the renderer has to fetch the state
// pointer again before using it.
class RenderStates : public DX9Test
{
protected:
    // The base set-up comes first because the renderer is created on what it prepares. The log is
    // cleared last: creation itself sends initial states to the device, and tests that expect an
    // empty log or an exact count would otherwise see those calls.
    void SetUp() override
    {
        DX9Test::SetUp();
        // A fatal failure during SetUp makes GoogleTest skip the test body, so no test goes on to
        // use a null state pointer.
        ASSERT_NE(Create(Windowed()), nullptr) << NiDX9Renderer::GetLastErrorString();
        state = renderer->GetRenderStateManager();
        driver.ClearLog();
    }

    // Hides the base class function of the same name, which is why tests write DX9Test::Device()
    // when they want the device itself. Expected values are wrapped in std::optional, so an empty
    // result does not compare equal to an expected 0.
    std::optional<uint32_t> Device(D3DRENDERSTATETYPE eState) const
    {
        return DX9Test::Device()->RenderState(eState);
    }

    // Direct3D 9 passes float render states as their bit pattern in a 32-bit integer. The bytes
    // are copied because a numeric conversion would change the value: 0x42800000 has to read as
    // 64.0. An empty optional gives 0.0, so this helper cannot tell a missing state from a real
    // zero.
    static float AsFloat(std::optional<uint32_t> kBits)
    {
        float f = 0.0f;
        if (kBits)
            std::memcpy(&f, &*kBits, 4);
        return f;
    }

    // Borrowed from the renderer and not released here; it is stale as soon as the renderer is
    // dropped.
    NiDX9RenderStateManager* state = nullptr;
};
} // namespace

// Compares the state left by renderer creation with fixed tables, before any test has changed it.
// Several later tests rely on these starting values, for example cull mode CW, z function ALWAYS
// and z writing off.
TEST_F(RenderStates, InitializedStatesReachTheDevice)
{
    const struct
    {
        D3DRENDERSTATETYPE eState;
        uint32_t uiValue;
    } kCases[] = {
        {D3DRS_CULLMODE, D3DCULL_CW},
        {D3DRS_ZENABLE, D3DZB_TRUE},
        {D3DRS_ZFUNC, D3DCMP_ALWAYS},
        {D3DRS_ZWRITEENABLE, 0},
        {D3DRS_SRCBLEND, D3DBLEND_SRCALPHA},
        {D3DRS_DESTBLEND, D3DBLEND_INVSRCALPHA},
        {D3DRS_FOGTABLEMODE, D3DFOG_LINEAR},
        {D3DRS_FOGVERTEXMODE, D3DFOG_LINEAR},
        {D3DRS_NORMALIZENORMALS, 1},
        {D3DRS_COLORVERTEX, 1},
        {D3DRS_LIGHTING, 0}, // the light manager's reset at creation switches it off
        {D3DRS_STENCILMASK, 0xFFFFFFFF},
        {D3DRS_COLORWRITEENABLE, 0xF},
        {D3DRS_DEBUGMONITORTOKEN, 0},
        {D3DRS_POINTSIZE_MAX, 0x42800000},
        {D3DRS_BLENDOPALPHA, D3DBLENDOP_ADD},
    };
    // Device and cache are both checked, because a cache that disagreed with the device would make
    // the manager skip a call that is needed.
    for (const auto& k : kCases)
    {
        EXPECT_EQ(Device(k.eState), std::optional<uint32_t>(k.uiValue)) << k.eState;
        EXPECT_EQ(state->GetRenderState(k.eState), k.uiValue) << k.eState;
    }
    RecordingDevice* pkDevice = DX9Test::Device();
    EXPECT_EQ(pkDevice->TextureStageState(0, D3DTSS_COLOROP),
              std::optional<uint32_t>(D3DTOP_MODULATE));
    EXPECT_EQ(pkDevice->TextureStageState(0, D3DTSS_ALPHAOP),
              std::optional<uint32_t>(D3DTOP_SELECTARG1));
    // In Direct3D 9 the first stage whose colour operation is DISABLE ends the texture cascade, so
    // at the start stage 0 alone produces colour.
    EXPECT_EQ(pkDevice->TextureStageState(1, D3DTSS_COLOROP),
              std::optional<uint32_t>(D3DTOP_DISABLE));
    // Each stage starts on the coordinate set with its own number; stage 3 stands for the rest
    // here.
    EXPECT_EQ(pkDevice->TextureStageState(3, D3DTSS_TEXCOORDINDEX), std::optional<uint32_t>(3));
    EXPECT_EQ(pkDevice->TextureStageState(7, D3DTSS_RESULTARG),
              std::optional<uint32_t>(D3DTA_CURRENT));
    EXPECT_EQ(pkDevice->SamplerState(5, D3DSAMP_DMAPOFFSET), std::optional<uint32_t>(256));
    EXPECT_EQ(pkDevice->SamplerState(0, D3DSAMP_ADDRESSU),
              std::optional<uint32_t>(D3DTADDRESS_WRAP));
    EXPECT_EQ(pkDevice->SamplerState(0, D3DSAMP_MAXANISOTROPY), std::optional<uint32_t>(1));
    // The second argument is the manager's own sampler state number, not a D3DSAMP value. In the
    // next test, number 5 reaches D3DSAMP_MINFILTER, whose enum value is 6.
    EXPECT_EQ(state->GetSamplerState(0, 12), 256u);
    // The stages the device has, and no more.
    EXPECT_EQ(state->GetStageCount(), 8u);
    // With eight stages the valid numbers are 0 to 7, so 8 is the first one outside, and reading
    // it gives 0.
    EXPECT_EQ(state->GetTextureStageState(8, D3DTSS_COLOROP), 0u);
    // The default material is current and reaches the device with the first material set.
    EXPECT_EQ(state->GetMaterialCache().GetCurrent(),
              NiMaterialProperty::GetDefault()->GetRendererData());
    EXPECT_TRUE(state->GetMaterialCache().IsChanged());
    EXPECT_TRUE((state->GetFlags() & NiDX9RenderStateManager::kTableFog) != 0);
    EXPECT_TRUE((state->GetFlags() & NiDX9RenderStateManager::kDepthBuffer) != 0);
    EXPECT_TRUE((state->GetFlags() & NiDX9RenderStateManager::kFlag3) != 0); // stencil
}

// Covers the caches for render, texture stage and sampler states. Each setter takes a last
// argument that asks for the old value to be saved, and the rules for when that save happens
// differ between the kinds of state.
TEST_F(RenderStates, RedundantStatesAreSkippedAndSavedValuesRestored)
{
    state->SetRenderState(D3DRS_CULLMODE, D3DCULL_CW, false); // the cached value
    state->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE, false);
    state->SetSamplerState(0, 4, D3DTEXF_POINT, false);
    EXPECT_EQ(driver.CallCount("SetRenderState"), 0u);
    EXPECT_EQ(driver.CallCount("SetTextureStageState"), 0u);
    EXPECT_EQ(driver.CallCount("SetSamplerState"), 0u);

    // Save copies current to saved even for an unchanged render or stage state.
    state->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE, true);
    state->SetRenderState(D3DRS_CULLMODE, D3DCULL_NONE, true);
    // Trace: the first call saves CW and sets NONE, which is one device call. The second changes
    // nothing on the device but still copies NONE over the saved CW. Restoring therefore asks for
    // NONE, which is already current, and the count stays at 1.
    state->RestoreRenderState(D3DRS_CULLMODE);
    EXPECT_EQ(state->GetRenderState(D3DRS_CULLMODE), D3DCULL_NONE);
    EXPECT_EQ(driver.CallCount("SetRenderState"), 1u);

    state->SetTextureStageState(1, D3DTSS_COLOROP, D3DTOP_ADD, true);
    // One saving call has been made, so the saved value is still the initial DISABLE, and that is
    // what returns.
    state->RestoreTextureStageState(1, D3DTSS_COLOROP);
    EXPECT_EQ(DX9Test::Device()->TextureStageState(1, D3DTSS_COLOROP),
              std::optional<uint32_t>(D3DTOP_DISABLE));

    // A sampler state set to its current value with save leaves the saved value alone.
    state->SetSamplerState(2, 5, D3DTEXF_LINEAR, true); // saved = POINT
    state->SetSamplerState(2, 5, D3DTEXF_LINEAR, true); // no change, no save
    // The first call saved POINT and the second left it alone, so the restore brings POINT back.
    // Under the rule for render states the second call would have saved LINEAR, and the filter
    // would have stayed linear.
    state->RestoreSamplerState(2, 5);
    EXPECT_EQ(DX9Test::Device()->SamplerState(2, D3DSAMP_MINFILTER),
              std::optional<uint32_t>(D3DTEXF_POINT));

    // Numbers 13 to 16 are cached without a device state; larger ones are ignored.
    driver.ClearLog();
    state->SetSamplerState(0, 14, 7, false);
    EXPECT_EQ(state->GetSamplerState(0, 14), 7u);
    // The calls from here on use a number just or far outside the tables: sampler number 17,
    // sampler stage 16, render state 300 and stage state 40. The empty log shows that none is
    // passed on to the device.
    state->SetSamplerState(0, 17, 7, false);
    state->SetSamplerState(16, 0, 7, false);
    state->SetRenderState(static_cast<D3DRENDERSTATETYPE>(300), 1, false);
    state->SetTextureStageState(0, 40, 1, false);
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(state->GetSamplerState(0, 17), 0u);

    // Whole-table save and restore.
    state->SaveRenderStates();
    // These changes are made without saving, so the values that return below come from the
    // whole-table save and not from a save of the single state.
    state->SetRenderState(D3DRS_FILLMODE, D3DFILL_WIREFRAME, false);
    state->SetRenderState(D3DRS_DITHERENABLE, 1, false);
    state->RestoreRenderStates();
    EXPECT_EQ(Device(D3DRS_FILLMODE), std::optional<uint32_t>(D3DFILL_SOLID));
    EXPECT_EQ(Device(D3DRS_DITHERENABLE), std::optional<uint32_t>(0));
}

// A vertex format code and a vertex declaration are two ways to describe the same thing, so
// setting one replaces the other. The test follows that exchange through save and restore, then
// checks how shaders and declarations are dropped before they are released.
TEST_F(RenderStates, VertexFormatAndShaders)
{
    IDirect3DDevice9* pkDevice = renderer->GetD3DDevice();
    // Zero and null are the values already cached after creation, so neither call may reach the
    // device.
    state->SetFVF(0, false);
    state->SetDeclaration(nullptr, false);
    EXPECT_TRUE(driver.Log().empty());

    state->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE, true);
    EXPECT_EQ(state->GetFVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE);
    state->SetFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE, false);
    // The format was set twice with the same value, and only the first call passed the cache.
    EXPECT_EQ(driver.CallCount("SetFVF"), 1u);

    const D3DVERTEXELEMENT9 akElements[] = {{0, 0, D3DDECLTYPE_FLOAT3, 0, D3DDECLUSAGE_POSITION, 0},
                                            D3DDECL_END()};
    IDirect3DVertexDeclaration9* pkDecl = nullptr;
    ASSERT_EQ(pkDevice->CreateVertexDeclaration(akElements, &pkDecl), D3D_OK);
    // Saves the format code while no declaration is set. Setting the declaration then turns the
    // cached code to 0, and the restore has to undo both: the declaration goes back to null and
    // the code returns to the device.
    state->SaveShaderState();
    state->SetDeclaration(pkDecl, false);
    EXPECT_EQ(state->GetFVF(), 0u);
    EXPECT_EQ(state->GetDeclaration(), pkDecl);
    state->RestoreShaderState();
    EXPECT_EQ(state->GetDeclaration(), nullptr);
    EXPECT_EQ(DX9Test::Device()->FVF(), D3DFVF_XYZ | D3DFVF_DIFFUSE);
    // Clearing the current format does not leave the device at 0; it ends on plain D3DFVF_XYZ.
    state->ClearFVF(D3DFVF_XYZ | D3DFVF_DIFFUSE);
    EXPECT_EQ(DX9Test::Device()->FVF(), D3DFVF_XYZ);

    // Shaders: save and restore; a shader that goes is cleared from current and saved.
    const uint32_t auiCode[] = {D3DPS_VERSION(2, 0), 0x0000FFFF};
    IDirect3DPixelShader9* pkShader = nullptr;
    ASSERT_EQ(pkDevice->CreatePixelShader(auiCode, sizeof auiCode, &pkShader), D3D_OK);
    driver.ClearLog();
    // Nothing was saved since the shader state was initialised: restoring sets nothing.
    state->RestorePixelShader();
    EXPECT_EQ(driver.CallCount("SetPixelShader"), 0u);
    // Saving stores the previous shader, which is null, so the restore below unbinds this one
    // again.
    state->SetPixelShader(pkShader, true);
    EXPECT_EQ(DX9Test::Device()->PixelShader(), pkShader);
    state->RestorePixelShader();
    EXPECT_EQ(DX9Test::Device()->PixelShader(), nullptr);
    state->SetPixelShader(pkShader, false);
    // Clearing a shader that is current unbinds it on the device as well as in the cache. Without
    // this, the cache would keep a pointer to an object that may be gone, and a new shader at the
    // same address could be taken for the one already set.
    state->ClearPixelShader(pkShader);
    EXPECT_EQ(state->GetPixelShader(), nullptr);
    EXPECT_EQ(DX9Test::Device()->PixelShader(), nullptr);

    state->SetDeclaration(pkDecl, false);
    state->ClearDeclaration(pkDecl);
    EXPECT_EQ(DX9Test::Device()->VertexDeclaration(), nullptr);
    // These give back the references the test received from the two create calls. They come last,
    // after the manager has let go of both objects.
    pkShader->Release();
    pkDecl->Release();
}

// Texture bindings are cached per stage, and one texture may sit in several stages at once.
TEST_F(RenderStates, TexturesAreBoundOnChangeAndRemovedEverywhere)
{
    IDirect3DTexture9* pkTexture = nullptr;
    ASSERT_EQ(renderer->GetD3DDevice()->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                                      &pkTexture),
              D3D_OK);
    state->SetTexture(0, pkTexture);
    state->SetTexture(0, pkTexture);
    state->SetTexture(3, pkTexture);
    // Two calls for three requests: stage 0 once, its repeat skipped, and stage 3 once.
    EXPECT_EQ(driver.CallCount("SetTexture"), 2u);
    // Removal goes by texture and not by stage, so both bindings must vanish with this one call.
    // It has to precede the release, or the cache would hold a dead pointer.
    state->RemoveTexture(pkTexture);
    EXPECT_EQ(DX9Test::Device()->Texture(0), nullptr);
    EXPECT_EQ(DX9Test::Device()->Texture(3), nullptr);
    EXPECT_EQ(state->GetTexture(3), nullptr);
    pkTexture->Release();
}

// Applies one property of each kind and reads back the device states it maps to. The properties
// use their own enums, so each expectation also pins one entry of a translation to Direct3D
// values.
TEST_F(RenderStates, AlphaZBufferWireframeAndStencilProperties)
{
    NiPointer<NiAlphaProperty> spAlpha = new NiAlphaProperty;
    spAlpha->SetAlphaBlending(true);
    spAlpha->SetSrcBlendMode(NiAlphaProperty::ALPHA_ONE);
    spAlpha->SetDestBlendMode(NiAlphaProperty::ALPHA_SRCALPHASAT);
    spAlpha->SetAlphaTesting(true);
    spAlpha->SetTestMode(NiAlphaProperty::TEST_GREATER);
    spAlpha->SetTestRef(128);
    state->ApplyAlpha(spAlpha);
    EXPECT_EQ(Device(D3DRS_ALPHABLENDENABLE), std::optional<uint32_t>(1));
    EXPECT_EQ(Device(D3DRS_SRCBLEND), std::optional<uint32_t>(D3DBLEND_ONE));
    EXPECT_EQ(Device(D3DRS_DESTBLEND), std::optional<uint32_t>(D3DBLEND_SRCALPHASAT));
    EXPECT_EQ(Device(D3DRS_ALPHATESTENABLE), std::optional<uint32_t>(1));
    EXPECT_EQ(Device(D3DRS_ALPHAFUNC), std::optional<uint32_t>(D3DCMP_GREATER));
    EXPECT_EQ(Device(D3DRS_ALPHAREF), std::optional<uint32_t>(128));
    // A damaged blend number does not read past the table.
    spAlpha->SetFlags(0x01 | (15 << 1));
    state->ApplyAlpha(spAlpha);
    EXPECT_EQ(Device(D3DRS_SRCBLEND), std::optional<uint32_t>(D3DBLEND_ONE));
    // Used in place of a property: blending and testing, both on until now, are switched off.
    state->ApplyDefaultAlpha();
    EXPECT_EQ(Device(D3DRS_ALPHABLENDENABLE), std::optional<uint32_t>(0));
    EXPECT_EQ(Device(D3DRS_ALPHATESTENABLE), std::optional<uint32_t>(0));

    NiPointer<NiZBufferProperty> spZ = new NiZBufferProperty;
    spZ->SetTestFunction(NiZBufferProperty::TEST_GREATEREQUAL);
    state->ApplyZBuffer(spZ);
    EXPECT_EQ(Device(D3DRS_ZENABLE), std::optional<uint32_t>(D3DZB_TRUE));
    EXPECT_EQ(Device(D3DRS_ZFUNC), std::optional<uint32_t>(D3DCMP_GREATEREQUAL));
    EXPECT_EQ(Device(D3DRS_ZWRITEENABLE), std::optional<uint32_t>(1));
    // The request is made before the next apply, which must still choose D3DZB_TRUE and not
    // D3DZB_USEW.
    state->SetUseWBuffer(true); // not supported here: stays off
    spZ->SetZBufferWrite(false);
    state->ApplyZBuffer(spZ);
    EXPECT_EQ(Device(D3DRS_ZENABLE), std::optional<uint32_t>(D3DZB_TRUE));
    EXPECT_EQ(Device(D3DRS_ZWRITEENABLE), std::optional<uint32_t>(0));
    // Writing was already switched off above, so now the property neither tests nor writes, and
    // the z-buffer is disabled altogether. A property with the test off but writing on is not
    // exercised here.
    spZ->SetZBufferTest(false);
    state->ApplyZBuffer(spZ);
    EXPECT_EQ(Device(D3DRS_ZENABLE), std::optional<uint32_t>(D3DZB_FALSE));

    NiPointer<NiWireframeProperty> spWire = new NiWireframeProperty;
    spWire->SetWireframe(true);
    state->ApplyWireframe(spWire);
    EXPECT_EQ(Device(D3DRS_FILLMODE), std::optional<uint32_t>(D3DFILL_WIREFRAME));

    NiPointer<NiStencilProperty> spStencil = new NiStencilProperty;
    spStencil->SetStencilOn(true);
    spStencil->SetStencilFunction(NiStencilProperty::TEST_GREATER);
    spStencil->SetStencilReference(5);
    spStencil->SetStencilMask(0xF0);
    spStencil->SetStencilFailAction(NiStencilProperty::ACTION_INVERT);
    spStencil->SetStencilPassZFailAction(NiStencilProperty::ACTION_INCREMENT);
    spStencil->SetStencilPassAction(NiStencilProperty::ACTION_REPLACE);
    spStencil->SetDrawMode(NiStencilProperty::DRAW_CW);
    state->ApplyStencil(spStencil);
    EXPECT_EQ(Device(D3DRS_STENCILENABLE), std::optional<uint32_t>(1));
    EXPECT_EQ(Device(D3DRS_STENCILFUNC), std::optional<uint32_t>(D3DCMP_GREATER));
    EXPECT_EQ(Device(D3DRS_STENCILREF), std::optional<uint32_t>(5));
    EXPECT_EQ(Device(D3DRS_STENCILMASK), std::optional<uint32_t>(0xF0));
    EXPECT_EQ(Device(D3DRS_STENCILFAIL), std::optional<uint32_t>(D3DSTENCILOP_INVERT));
    // Increment maps to the saturating operation, which stops at the largest stencil value;
    // D3DSTENCILOP_INCR would wrap round to 0.
    EXPECT_EQ(Device(D3DRS_STENCILZFAIL), std::optional<uint32_t>(D3DSTENCILOP_INCRSAT));
    EXPECT_EQ(Device(D3DRS_STENCILPASS), std::optional<uint32_t>(D3DSTENCILOP_REPLACE));

    // Cull modes by draw mode and left-right swap.
    const struct
    {
        NiStencilProperty::DrawMode eMode;
        bool bSwap;
        // Direct3D names the winding that is thrown away, the property the one that is drawn:
        // DRAW_CCW therefore needs D3DCULL_CW. A left-right swap mirrors the picture and reverses
        // the winding, so CW and CCW trade places, while DRAW_BOTH culls nothing either way.
        uint32_t uiCull;
    } kCull[] = {
        {NiStencilProperty::DRAW_CCW_OR_BOTH, false, D3DCULL_CW},
        {NiStencilProperty::DRAW_CCW_OR_BOTH, true, D3DCULL_CCW},
        {NiStencilProperty::DRAW_CCW, false, D3DCULL_CW},
        {NiStencilProperty::DRAW_CW, false, D3DCULL_CCW},
        {NiStencilProperty::DRAW_CW, true, D3DCULL_CW},
        {NiStencilProperty::DRAW_BOTH, true, D3DCULL_NONE},
    };
    // The stencil test is off during the whole loop, which shows that the draw mode is applied
    // even then.
    spStencil->SetStencilOn(false);
    for (const auto& k : kCull)
    {
        spStencil->SetDrawMode(k.eMode);
        state->SetLeftRightSwap(k.bSwap);
        state->ApplyStencil(spStencil);
        EXPECT_EQ(Device(D3DRS_CULLMODE), std::optional<uint32_t>(k.uiCull))
            << k.eMode << " " << k.bSwap;
    }
    EXPECT_EQ(Device(D3DRS_STENCILENABLE), std::optional<uint32_t>(0));
}

// Fog depth is a fraction of the camera's near-far range, and the maximum fog value is the amount
// of fog reached at the far plane. The camera and the maximum are therefore set before the
// property is applied.
TEST_F(RenderStates, FogFromCameraRangeAndMaximum)
{
    state->SetCameraNearAndFar(1.0f, 101.0f);
    state->SetMaxFogValue(0.5f);
    NiPointer<NiFogProperty> spFog = new NiFogProperty;
    spFog->SetFog(true);
    spFog->SetDepth(0.5f);
    spFog->SetFogColor(NiColor(1.0f, 0.5f, 0.0f));
    state->ApplyFog(spFog);
    EXPECT_EQ(Device(D3DRS_FOGENABLE), std::optional<uint32_t>(1));
    // The range is 101 - 1 = 100 and the depth 0.5, so the fog band is 50 units long. It starts at
    // 101 - 50 = 51 and ends at 151, which gives (101 - 51) / (151 - 51) = 0.5 at the far plane,
    // exactly the maximum set above.
    EXPECT_FLOAT_EQ(AsFloat(Device(D3DRS_FOGDENSITY)), 1.0f / 50.0f);
    EXPECT_FLOAT_EQ(AsFloat(Device(D3DRS_FOGSTART)), 51.0f);
    EXPECT_FLOAT_EQ(AsFloat(Device(D3DRS_FOGEND)), 151.0f); // 101 + 50 * (1 / 0.5 - 1)
    EXPECT_EQ(Device(D3DRS_RANGEFOGENABLE), std::optional<uint32_t>(0));
    EXPECT_EQ(Device(D3DRS_FOGTABLEMODE), std::optional<uint32_t>(D3DFOG_LINEAR));
    EXPECT_EQ(Device(D3DRS_FOGVERTEXMODE), std::optional<uint32_t>(D3DFOG_NONE));
    // Channels are cut down and not rounded: 0.5 * 255 = 127.5 becomes 0x7F. The alpha byte is
    // full.
    EXPECT_EQ(Device(D3DRS_FOGCOLOR), std::optional<uint32_t>(0xFFFF7F00u));

    // Range-based fog in Direct3D 9 is computed per vertex, so the table mode has to go off and
    // the vertex mode on, the reverse of the case above.
    spFog->SetFogFunction(NiFogProperty::FOG_RANGE_SQ);
    state->ApplyFog(spFog);
    EXPECT_EQ(Device(D3DRS_RANGEFOGENABLE), std::optional<uint32_t>(1));
    EXPECT_EQ(Device(D3DRS_FOGTABLEMODE), std::optional<uint32_t>(D3DFOG_NONE));
    EXPECT_EQ(Device(D3DRS_FOGVERTEXMODE), std::optional<uint32_t>(D3DFOG_LINEAR));

    // With this function the device's own fog is off, although the property still says that fog is
    // enabled.
    spFog->SetFogFunction(NiFogProperty::FOG_VERTEX_ALPHA);
    state->ApplyFog(spFog);
    EXPECT_EQ(Device(D3DRS_FOGENABLE), std::optional<uint32_t>(0));

    // The end of the fog divides by this value, so zero and negative input is raised to a small
    // positive minimum.
    state->SetMaxFogValue(0.0f);
    EXPECT_FLOAT_EQ(state->GetMaxFogValue(), 0.00001f);
    state->SetMaxFogValue(-3.0f);
    EXPECT_FLOAT_EQ(state->GetMaxFogValue(), 0.00001f);
}

// Normals need normalising when the model scale strays from 1, or when either of two switches
// demands it. The state is updated when a model transform is set, so each case sets the transform
// last.
TEST_F(RenderStates, NormalisationFollowsTheScale)
{
    SpatialTransform kTransform;
    // A scale off by 0.005 is tolerated and one off by 0.02 is not; the exact limit lies between
    // the two and is not pinned down here.
    kTransform.m_fScale = 1.005f;
    state->SetModelTransform(kTransform);
    EXPECT_EQ(Device(D3DRS_NORMALIZENORMALS), std::optional<uint32_t>(0));
    kTransform.m_fScale = 1.02f;
    state->SetModelTransform(kTransform);
    EXPECT_EQ(Device(D3DRS_NORMALIZENORMALS), std::optional<uint32_t>(1));
    kTransform.m_fScale = 1.0f;
    // The scale is back at 1, which by itself would not call for normalising, so the state can
    // stay on only because of the skin switch.
    state->SetSkinNeedsNormalize(true);
    state->SetModelTransform(kTransform);
    EXPECT_EQ(Device(D3DRS_NORMALIZENORMALS), std::optional<uint32_t>(1));
    state->SetSkinNeedsNormalize(false);
    // The skin switch is cleared first, so that this one alone has to keep normalising on.
    state->SetAlwaysNormalizeNormals(true);
    state->SetModelTransform(kTransform);
    EXPECT_EQ(Device(D3DRS_NORMALIZENORMALS), std::optional<uint32_t>(1));

    // Indexed by bone count. Blending n bones takes n - 1 weights, since the last follows from the
    // others: 3 bones give 2. One bone still gives 1, and 5 bones stay at 3, the most weights the
    // fixed pipeline takes per vertex.
    const uint32_t kBlend[] = {0, 1, 1, 2, 3, 3};
    for (uint16_t usBones = 0; usBones < 6; ++usBones)
    {
        state->SetBoneCount(usBones);
        EXPECT_EQ(Device(D3DRS_VERTEXBLEND), std::optional<uint32_t>(kBlend[usBones])) << usBones;
    }
    state->SetDepthBias(0.25f);
    EXPECT_FLOAT_EQ(state->GetDepthBias(), 0.25f);
    EXPECT_FLOAT_EQ(AsFloat(Device(D3DRS_DEPTHBIAS)), 0.25f);
}

// The material cache sends a material when it differs from the current one or when its content has
// changed. The counts run on through the test without being cleared, so each expected number
// includes the earlier calls.
TEST_F(RenderStates, MaterialsAreSetOncePerChange)
{
    NiPointer<NiMaterialProperty> spMaterial = new NiMaterialProperty;
    spMaterial->SetDiffuseColor(NiColor(0.25f, 0.5f, 0.75f));
    spMaterial->SetAlpha(0.5f);
    driver.ClearLog();
    state->ApplyMaterial(spMaterial);
    state->ApplyMaterial(spMaterial);
    EXPECT_EQ(driver.CallCount("SetMaterial"), 1u);
    const std::optional<D3DMATERIAL9> kMaterial = DX9Test::Device()->Material();
    ASSERT_TRUE(kMaterial.has_value());
    EXPECT_FLOAT_EQ(kMaterial->Diffuse.g, 0.5f);
    // The property keeps alpha apart from its colours; on the device it arrives in the diffuse
    // alpha.
    EXPECT_FLOAT_EQ(kMaterial->Diffuse.a, 0.5f);

    spMaterial->SetShininess(20.0f); // a new revision
    state->ApplyMaterial(spMaterial);
    EXPECT_EQ(driver.CallCount("SetMaterial"), 2u);
    EXPECT_FLOAT_EQ(DX9Test::Device()->Material()->Power, 20.0f);

    // Another material and back: set each time it changes.
    state->ApplyMaterial(NiMaterialProperty::GetDefault());
    state->ApplyMaterial(spMaterial);
    // Two more than before: going to the default material costs one call and coming back another,
    // although neither material was edited.
    EXPECT_EQ(driver.CallCount("SetMaterial"), 4u);

    // The renderer forgets a material that dies.
    EXPECT_NE(spMaterial->GetRendererData(), nullptr);
    // Purging drops the renderer's data for the material and empties the current slot. The next
    // apply must therefore build the data again and send it, even though the property itself is
    // the same as before.
    renderer->PurgeMaterial(spMaterial);
    EXPECT_EQ(spMaterial->GetRendererData(), nullptr);
    EXPECT_EQ(state->GetMaterialCache().GetCurrent(), nullptr);
    state->ApplyMaterial(spMaterial);
    EXPECT_EQ(driver.CallCount("SetMaterial"), 5u);
    spMaterial = nullptr; // its destructor announces it to the renderer
}

// Only a wireframe property is set; the other kinds come from the defaults of the property state.
TEST_F(RenderStates, UpdateRenderStateAppliesTheWholePropertyState)
{
    NiPointer<RenderPropertyState> spProps = new RenderPropertyState;
    NiPointer<NiWireframeProperty> spWire = new NiWireframeProperty;
    spWire->SetWireframe(true);
    spProps->SetProperty(spWire);
    state->UpdateRenderState(spProps);
    EXPECT_EQ(Device(D3DRS_FILLMODE), std::optional<uint32_t>(D3DFILL_WIREFRAME));
    // The default z-buffer property tests and writes.
    EXPECT_EQ(Device(D3DRS_ZWRITEENABLE), std::optional<uint32_t>(1));
    EXPECT_EQ(Device(D3DRS_ZFUNC), std::optional<uint32_t>(D3DCMP_LESSEQUAL));
}

// Switching between software and hardware vertex processing is possible only on a device created
// as mixed, so the same request is made on both kinds of device.
TEST_F(RenderStates, SoftwareProcessingSwitchesOnlyOnMixedDevices)
{
    state->SetSoftwareVertexProcessing(true);
    EXPECT_EQ(driver.CallCount("SetSoftwareVertexProcessing"), 0u);
    EXPECT_FALSE(state->GetSoftwareVertexProcessing());

    // The old renderer goes before the new one is created. From here until the pointer is fetched
    // again, state must not be used.
    renderer = nullptr;
    NiDX9Renderer::CreationArguments k = Windowed();
    k.m_uiDeviceType = NiDX9Renderer::DEVDESC_HAL_MIXEDVERTEX;
    ASSERT_NE(Create(k), nullptr);
    state = renderer->GetRenderStateManager();
    EXPECT_FALSE(state->GetSoftwareVertexProcessing()); // mixed starts in hardware
    driver.ClearLog();
    state->SetSoftwareVertexProcessing(true);
    state->SetSoftwareVertexProcessing(true);
    // The second request finds the mode already set and makes no call.
    EXPECT_EQ(driver.CallCount("SetSoftwareVertexProcessing"), 1u);
    EXPECT_EQ(driver.CallCount("SetVertexShader"), 1u); // the current shader is cleared
    EXPECT_TRUE(DX9Test::Device()->SoftwareVertexProcessing());
}
