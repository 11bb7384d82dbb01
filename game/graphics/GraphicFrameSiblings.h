#pragma once
// The calls the graphic system's frame makes into the systems that draw the world around the
// objects: plants and trees, sky, terrain, water, deep-sea effects, weather, fog and the focus
// markers. The frame goes through this one seam so that its order can be followed call by
// call; the default forwards to the systems where they can do the work and does nothing
// where they cannot yet.
#include "engine/main/NiColor.h"
#include "engine/main/NiPoint3.h"

#include <cstdint>

class CBillboardSystem;
class NiCamera;

class GraphicFrameSiblings
{
public:
    virtual ~GraphicFrameSiblings() = default;

    // ---- plants --------------------------------------------------------------------------------
    virtual void SetPlantCamera(NiCamera* camera);
    virtual void PlantCameraPass(NiCamera* camera);
    virtual void UpdatePlants(float time);
    virtual void DrawTrees(NiCamera* camera);
    // Four 4 x 4 matrices for the shader-driven tree wind.
    virtual const float* GetWindMatrices();

    // ---- environment ---------------------------------------------------------------------------
    virtual void SetFog(bool on);
    virtual void DrawSky(NiCamera* camera, bool skydome);
    virtual void DrawTerrain(NiCamera* camera);
    // Whether DrawTerrain fills the screen below the horizon.
    virtual bool DrawsTerrain() const;
    virtual void DrawWater(NiCamera* camera);
    virtual void DrawWaterFinal(NiCamera* camera);
    virtual void UpdateDeepSeaVolumes(NiCamera* camera, float time, CBillboardSystem* billboards);
    virtual void DrawDeepSeaBubbles(NiCamera* camera);
    virtual void DrawWeatherParticles(NiCamera* camera);
    // The weather's share of the shadow strength.
    virtual float GetCloudCover() const;
    virtual float GetFogAmount() const;
    virtual bool IsUndimmed() const;
    // The point where the ray (origin, direction) meets the ground surface; false when it
    // meets none.
    virtual bool PickGround(const NiPoint3& origin, const NiPoint3& direction, NiPoint3& point);

    // ---- focus markers -------------------------------------------------------------------------
    virtual void UpdateFocus(float time, NiCamera* camera);
    // pass 0 and 1: the two scene passes before the transparent geometry; 2: the final pass.
    virtual void DrawFocus(NiCamera* camera, int32_t pass);
};
