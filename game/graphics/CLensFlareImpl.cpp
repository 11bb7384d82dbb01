/*
 * Draws a lens flare as a row of additive screen sprites on the line through the light's screen
 * position and the screen centre. Initialize builds the sprites, attaches them to the GUI graphics
 * and registers a timer handler; each timer event then runs Update, which projects the light
 * direction through the master camera and passes the result to PlaceSprites. Whenever the light
 * cannot be shown, the sprites are hidden but stay attached. All sprites share one material, whose
 * emittance sets the brightness of the whole flare. Terminate undoes the registration and the
 * attachment.
 */
#include "game/graphics/CLensFlareImpl.h"

#include "engine/main/NiAlphaProperty.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiMaterialProperty.h"
#include "engine/main/NiPoint2.h"
#include "engine/main/NiRenderer.h"
#include "engine/main/NiScreenGeometry.h"
#include "engine/main/NiScreenGeometryData.h"
#include "engine/main/NiTexturingProperty.h"
#include "engine/main/NiVertexColorProperty.h"
#include "game/data/LogFiles.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicDataImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/gui/GUIGraphicSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "platform/win32/CodePage.h"

#include <cmath>
#include <cstdio>
#include <string>

TAMBER_DEFINE_SYSTEM(LENSFLARE, CLensFlareImpl)

namespace
{
constexpr char kHandlerName[] = "CLensFlareImpl::Update";
constexpr char kGroup[] = "environment";
constexpr uint32_t kTextureCount = 3;
// Sprites lie just in front of the screen camera's near plane.
constexpr float kSpriteDepth = 0.3f;
// Blending on, source and destination factor one: the flare adds light.
constexpr uint16_t kAdditiveFlags = 0x0001;

// Builds a square of side 0.2 centred on its own origin, so that scaling in PlaceSprites grows it
// evenly around its position.
NiPointer<NiScreenGeometry> MakeSprite()
{
    auto* data = new NiScreenGeometryData(true);
    auto* textures = new NiPoint2[4]{NiPoint2(0.0f, 0.0f), NiPoint2(0.0f, 1.0f),
                                     NiPoint2(1.0f, 1.0f), NiPoint2(1.0f, 0.0f)};
    data->InsertRectangleElement(-0.1f, -0.1f, 0.2f, 0.2f, nullptr, textures, 1);
    NiPointer<NiScreenGeometry> sprite = new NiScreenGeometry(data);
    // The inserted rectangle reaches the drawable vertex arrays only through this rebuild.
    data->RebuildArrays();
    sprite->SetTranslate(NiPoint3(100.5f, 100.5f, kSpriteDepth));
    sprite->Update(0.0f, true);
    sprite->UpdateProperties();
    sprite->UpdateEffects();
    return sprite;
}
} // namespace

// The last number in each row selects one of the flare textures. It indexes an array in Initialize
// without a check, so it must stay below kTextureCount.
const std::array<CLensFlareImpl::SpriteSpec, CLensFlareImpl::SPRITE_COUNT> CLensFlareImpl::SPRITES =
    {{{1.0f, 1.0f, 0},
      {0.75f, 0.5f, 1},
      {0.58f, 0.33f, 2},
      {0.33f, 0.75f, 1},
      {0.25f, 0.5f, 2},
      {0.125f, 0.25f, 1},
      {0.05f, 0.25f, 2}}};

CLensFlareImpl::CLensFlareImpl() = default;

// At process exit the event system and the GUI graphics may be gone before this one: only the
// references are dropped here; the graphic system's shut-down has run Terminate already.
CLensFlareImpl::~CLensFlareImpl()
{
    m_Material = nullptr;
    for (NiPointer<NiScreenGeometry>& sprite : m_Sprites)
        sprite = nullptr;
}

NiScreenGeometry* CLensFlareImpl::GetSprite(uint32_t index) const
{
    return index < SPRITE_COUNT ? static_cast<NiScreenGeometry*>(m_Sprites[index]) : nullptr;
}

// Also runs again whenever SetEnabled switches the flare back on, so everything Terminate releases
// has to be created here.
bool CLensFlareImpl::Initialize()
{
    // The handler captures this object, so it must be unregistered before the object is destroyed;
    // Terminate does that.
    EVENTSYSTEM().RegisterHandler(
        kHandlerName, [this](EventData event) { return Update(event); }, evtTimer, 0, 0, 1, 1);

    NiPointer<NiAlphaProperty> alpha = new NiAlphaProperty;
    alpha->SetFlags(kAdditiveFlags);
    NiPointer<NiVertexColorProperty> vertexColor = new NiVertexColorProperty;
    // Vertex colours are ignored and only emissive light counts, so scene lights have no influence
    // and the shared material's emittance alone controls the brightness.
    vertexColor->SetSourceMode(NiVertexColorProperty::SOURCE_IGNORE);
    vertexColor->SetLightingMode(NiVertexColorProperty::LIGHTING_E);
    m_Material = new NiMaterialProperty;
    m_Material->SetEmittance(NiColor(0.5f, 0.5f, 0.5f));

    GraphicDataImpl& data = GRAPHICDATA();
    std::array<NiPointer<NiTexturingProperty>, kTextureCount> texturing;
    for (uint32_t n = 0; n < kTextureCount; ++n)
    {
        char name[16];
        std::snprintf(name, sizeof name, "Flare%u", n);
        // A texture that is already loaded is reused. A failed load is logged and skipped; the
        // sprites that use it are still created, just without a texturing property.
        if (!data.IsLoaded(name, kGroup) && !data.LoadResource(name, kGroup))
        {
            LogFiles& log = LOGFILES();
            log.m_File = u"LensFlare.cpp";
            log.m_Line = __LINE__;
            log.LogConsoleArgs(false, u"load graphic data (#/#) failed",
                               platform::Cp1252ToUtf16(name), platform::Cp1252ToUtf16(kGroup));
            continue;
        }
        GraphicDataEntry* entry = data.FindEntry(name, kGroup);
        if (entry && entry->GetTexture())
        {
            texturing[n] = new NiTexturingProperty;
            texturing[n]->SetBaseTexture(entry->GetTexture());
            texturing[n]->SetApplyMode(NiTexturingProperty::APPLY_MODULATE);
        }
    }

    for (uint32_t i = 0; i < SPRITE_COUNT; ++i)
    {
        NiPointer<NiScreenGeometry> sprite = MakeSprite();
        if (NiTexturingProperty* property = texturing[SPRITES[i].texture])
            sprite->AddProperty(property);
        sprite->AddProperty(alpha);
        sprite->AddProperty(vertexColor);
        sprite->AddProperty(m_Material);
        sprite->UpdateProperties();
        GUIGRAPHICSYSTEM().AttachScreenObject(sprite);
        m_Sprites[i] = sprite;
    }
    m_Enabled = m_Ready = m_Registered = true;
    return true;
}

// Does nothing before the first Initialize. The loaded flare textures are left with the graphic
// data.
void CLensFlareImpl::Terminate()
{
    if (!m_Registered)
        return;
    EVENTSYSTEM().UnregisterHandler(kHandlerName, evtTimer);
    if (m_Enabled)
    {
        for (NiPointer<NiScreenGeometry>& sprite : m_Sprites)
        {
            // Detached while the reference is still held, since the GUI graphics need the sprite
            // to find it.
            if (sprite)
                GUIGRAPHICSYSTEM().DetachScreenObject(sprite);
            sprite = nullptr;
        }
    }
    m_Material = nullptr;
    m_Enabled = m_Ready = false;
}

// Switching builds or tears down the whole flare instead of merely hiding it; a call that changes
// nothing returns early, which prevents a second registration.
void CLensFlareImpl::SetEnabled(bool on)
{
    if (on == m_Enabled)
        return;
    if (on)
    {
        Initialize();
        return;
    }
    m_Enabled = true;
    Terminate();
    m_Enabled = false;
}

bool CLensFlareImpl::Update(const EventData&)
{
    if (!m_Enabled)
        return false;
    // Hiding is needed because the sprites stay attached and would otherwise remain at their last
    // position.
    if (!m_SunVisible)
    {
        HideSprites();
        return false;
    }
    UpdateFor(CAMERASYSTEM().GetMasterCamera(), LIGHTSYSTEM().GetMasterDirection());
    return false;
}

// Requires a camera, a finished Initialize and a renderer. The m_Ready test also protects
// PlaceSprites, which uses the material without checking it.
void CLensFlareImpl::UpdateFor(NiCamera* camera, const NiPoint3& lightDirection)
{
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!camera || !m_Ready || !renderer)
    {
        HideSprites();
        return;
    }
    // Towards the light, its height compressed so that a high sun still reaches the view.
    NiPoint3 toLight(-2.0f * lightDirection.x, -2.0f * lightDirection.y,
                     -2.0f * lightDirection.z * 0.3333f);
    // A light direction of (0, -0.6, -0.8) becomes (0, 1.2, 0.533), which lowers the apparent
    // height from about 53 to 24 degrees.
    const float length = toLight.Length();
    // Written as a negated comparison so that a length that is not a number is rejected along with
    // zero.
    if (!(length > 0.0f))
    {
        HideSprites();
        return;
    }
    toLight = toLight * (1.0f / length);
    float u = 0.0f, v = 0.0f;
    // The light has a direction but no place, so a point one unit from the camera stands for it.
    // If the projection fails, the flare is hidden.
    if (!camera->WorldToScreen(camera->GetWorldLocation() + toLight, u, v))
    {
        HideSprites();
        return;
    }
    PlaceSprites(u, v, renderer->GetBufferWidth(), renderer->GetBufferHeight());
}

// Takes the light's screen position as fractions, with v counted from the bottom. At 800 by 600
// with u 0.75 and v 0.5, the mirror image lies at (199.75, 299.5) and the light at (600.25,
// 300.5).
void CLensFlareImpl::PlaceSprites(float u, float v, uint32_t width, uint32_t height)
{
    const float cx = float(width) * 0.5f, cy = float(height) * 0.5f;
    // The light's mirror image through the centre, rows counted from the top.
    const float ax = float(width > 0 ? width - 1 : 0) * (1.0f - u);
    const float ay = float(height > 0 ? height - 1 : 0) * v;
    const float halfDiagonal = std::sqrt(cx * cx + cy * cy);
    const float offCentre = std::sqrt((ax - cx) * (ax - cx) + (ay - cy) * (ay - cy));
    // Falls from 1 at the screen centre to 0 at a corner. In the 800 by 600 example the distance
    // is about 200 of 500, giving roughly 0.6. An empty buffer gives 0 and hides the flare.
    const float intensity = halfDiagonal > 0.0f ? (halfDiagonal - offCentre) / halfDiagonal : 0.0f;
    if (!(intensity > 0.0f))
    {
        HideSprites();
        return;
    }
    m_Material->SetEmittance(NiColor(intensity, intensity, intensity));
    // Reflecting the mirror image through the centre leads back to the light itself.
    const float bx = 2.0f * cx - ax, by = 2.0f * cy - ay;
    for (uint32_t i = 0; i < SPRITE_COUNT; ++i)
    {
        NiScreenGeometry* sprite = m_Sprites[i];
        if (!sprite)
            continue;
        // Position 0 is the mirror image, 0.5 the centre and 1 the light. In the example, 0.25
        // puts the sprite at x = 299.875.
        const float t = SPRITES[i].position;
        sprite->SetScale(std::fabs(2.0f * SPRITES[i].size) * PIXELS_PER_UNIT);
        // Reverses an earlier HideSprites; without it the flare would stay invisible after the
        // light returns.
        sprite->SetAppCulled(false);
        sprite->SetTranslate(
            NiPoint3((1.0f - t) * ax + t * bx, (1.0f - t) * ay + t * by, kSpriteDepth));
        // Comes last so that the new scale and translation both enter the world transform.
        sprite->Update(0.0f, true);
    }
}

// Empty slots are skipped, so this may be called before Initialize or after Terminate.
void CLensFlareImpl::HideSprites()
{
    for (NiPointer<NiScreenGeometry>& sprite : m_Sprites)
        if (sprite)
            sprite->SetAppCulled(true);
}
