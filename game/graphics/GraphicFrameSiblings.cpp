// The frame's calls into the world-drawing systems, forwarded where those systems can do the
// work.
#include "game/graphics/GraphicFrameSiblings.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiRenderer.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/EnvironmentWaterViewerSSImpl.h"
#include "game/environment/GroundSurfaceImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/environment/PlantSystemImpl.h"
#include "game/focus/CFocusSystemImpl.h"
#include "platform/d3d9/D3D9.h"

void GraphicFrameSiblings::SetPlantCamera(NiCamera* camera)
{
    PLANTSYSTEM().SetCamera(camera);
}

// The grass follows the camera once a frame.
void GraphicFrameSiblings::PlantCameraPass(NiCamera* camera)
{
    PLANTSYSTEM().UpdateGrass(camera);
}

// The trees themselves are drawn through their graphic objects' tree batches; the plant system
// draws the grass.
void GraphicFrameSiblings::DrawTrees(NiCamera* camera)
{
    PLANTSYSTEM().RenderGrass(camera);
}

void GraphicFrameSiblings::UpdatePlants(float time)
{
    PLANTSYSTEM().Update(time);
}

const float* GraphicFrameSiblings::GetWindMatrices()
{
    return PLANTSYSTEM().GetWindMatrices();
}

void GraphicFrameSiblings::SetFog(bool on)
{
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    if (renderer && renderer->GetD3DDevice())
        renderer->GetD3DDevice()->SetRenderState(platform::D3DRS_FOGENABLE, on ? 1u : 0u);
}

// TODO: the sky, the water surface and the deep-sea effects are drawn by the exterior area, the
// water viewer and the deep-sea systems, none of which draws yet.
void GraphicFrameSiblings::DrawSky(NiCamera*, bool) {}

void GraphicFrameSiblings::DrawTerrain(NiCamera* camera)
{
    if (GROUNDVIEWER().IsBuilt())
        GROUNDVIEWER().Render(camera);
}

bool GraphicFrameSiblings::DrawsTerrain() const
{
    return GROUNDVIEWER().IsBuilt();
}

bool GraphicFrameSiblings::PickGround(const NiPoint3& origin, const NiPoint3& direction,
                                      NiPoint3& point)
{
    bool hit = false;
    GROUNDSURFACE().Intersect(point, origin, direction, hit);
    return hit;
}

void GraphicFrameSiblings::DrawWater(NiCamera*) {}
void GraphicFrameSiblings::DrawWaterFinal(NiCamera*) {}
void GraphicFrameSiblings::UpdateDeepSeaVolumes(NiCamera*, float, CBillboardSystem*) {}
void GraphicFrameSiblings::DrawDeepSeaBubbles(NiCamera*) {}

// TODO: the weather's particles and its fog amount come with the weather rendering; the
// undimmed flag with the simulated weather's lightning handling.
void GraphicFrameSiblings::DrawWeatherParticles(NiCamera*) {}
float GraphicFrameSiblings::GetCloudCover() const
{
    return WEATHERSYSTEM().GetCloudiness();
}
float GraphicFrameSiblings::GetFogAmount() const
{
    return WEATHERSYSTEM().GetFogIntensity();
}
bool GraphicFrameSiblings::IsUndimmed() const
{
    return false;
}

void GraphicFrameSiblings::UpdateFocus(float time, NiCamera* camera)
{
    FOCUSSYSTEM().UpdateFocus(time, camera);
}

// The two scene passes draw the area markers and the marker decal, the final pass the arrow.
void GraphicFrameSiblings::DrawFocus(NiCamera* camera, int32_t pass)
{
    CFocusSystemImpl& focus = FOCUSSYSTEM();
    if (pass == 0)
        focus.RenderAreaMarkers(camera);
    else if (pass == 1)
        focus.RenderFocusMarker(camera);
    else
        focus.RenderFocusArrow(camera);
}
