// The frame's calls into the world-drawing systems, forwarded where those systems can do the
// work.
#include "game/graphics/GraphicFrameSiblings.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiRenderer.h"
#include "game/environment/CExteriorAreaImpl.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/DeepSeaBubblesImpl.h"
#include "game/environment/DeepSeaVolumesImpl.h"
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

// Through the weather system when it has its device, so that the ground viewer's copy follows.
void GraphicFrameSiblings::SetFog(bool on)
{
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    if (weather.IsInitialized())
    {
        weather.SetFogEnabledState(on);
        return;
    }
    auto* renderer = dynamic_cast<NiDX9Renderer*>(NiRenderer::GetRenderer());
    if (renderer && renderer->GetD3DDevice())
        renderer->GetD3DDevice()->SetRenderState(platform::D3DRS_FOGENABLE, on ? 1u : 0u);
}

void GraphicFrameSiblings::DrawSky(NiCamera* camera, bool skydome)
{
    EXTERIORAREA().Render(camera, skydome, true, true, true);
}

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

void GraphicFrameSiblings::DrawWater(NiCamera* camera)
{
    WATERVIEWER().PrepareRender(camera);
}

// The steam over the waterfalls, drawn after everything else.
void GraphicFrameSiblings::DrawWaterFinal(NiCamera* camera)
{
    WATERVIEWER().CullWaterfalls(camera);
}

// The deep-sea light rays: spawned, aged and queued as billboards for this frame.
void GraphicFrameSiblings::UpdateDeepSeaVolumes(NiCamera* camera, float time,
                                                CBillboardSystem* billboards)
{
    DEEP_SEA_VOLUMES().Render(camera, time, billboards);
}

void GraphicFrameSiblings::DrawDeepSeaBubbles(NiCamera* camera)
{
    DEEP_SEA_BUBBLES().Cull(camera);
}

void GraphicFrameSiblings::DrawWeatherParticles(NiCamera* camera)
{
    WEATHERSYSTEM().Render(camera);
}
float GraphicFrameSiblings::GetCloudCover() const
{
    return WEATHERSYSTEM().GetCloudiness();
}
float GraphicFrameSiblings::GetFogAmount() const
{
    return WEATHERSYSTEM().GetFogIntensity();
}
// A lightning flash lights the scene fully whatever the clouds.
bool GraphicFrameSiblings::IsUndimmed() const
{
    return WEATHERSYSTEM().GetLightning();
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
