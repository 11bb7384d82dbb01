// The graphic system's global shader constants, set once per frame for the light and the
// camera and before each object is drawn for the object.
#include "game/graphics/GraphicSystemImpl.h"

#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/main/NiCamera.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/GraphicUtil.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/world/World.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr int32_t kAnimatedModelKind = 6;
constexpr float kAlphaFadeFraction = 0.2f;

void SetConstant(const char* name, float a, float b, float c, float d)
{
    const float values[4] = {a, b, c, d};
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, sizeof values, values);
}

void SetConstant(const char* name, float value)
{
    NiD3DShaderFactory::UpdateGlobalShaderConstant(name, sizeof value, &value);
}

// How deep an animated model stands in water, scaled into 0 to 1 for its tint; 0 outside the
// deep-sea view, on dry cells and off the map.
float DepthFactor(const ShaderConstantObject& object)
{
    const GroundViewerImpl& ground = GROUNDVIEWER();
    if (!ground.m_DeepSeaEffectEnabled)
        return 0.0f;
    const World& world = WORLD();
    const int32_t cell = world.GetCellIndexAt(object.x, object.y);
    float waterDepth = 0.0f;
    // A dry or off-map cell keeps waterDepth at 0, so taking off the body height leaves nothing
    // positive for a positive factor. In water, a water value of 10, z 2, half height 1 and factor
    // 0.1 give 8, then 6, then 0.6.
    if (cell >= 0 && cell < world.GetCellCount() && !world.IsCellDry(cell))
        waterDepth = world.GetCellWaterValue(cell) - object.z;
    const float depth = waterDepth - 2.0f * object.halfHeight;
    const float factor = depth * ground.m_DeepSeaFactor;
    // std::clamp would hand a NaN through, because both of its comparisons are false, so it is
    // caught first.
    if (std::isnan(factor))
        return 0.0f;
    return std::clamp(factor, 0.0f, 1.0f);
}
} // namespace

// With an object given, its constants are set and the call ends there: the light and camera values
// of the last call without an object stay in force, and the camera argument is not read.
void GraphicSystemImpl::SetFrameShaderConstants(const NiCamera* camera,
                                                const ShaderConstantObject* object)
{
    if (object)
    {
        // Other kinds leave both constants as the last animated model set them.
        if (object->kind == kAnimatedModelKind)
        {
            SetConstant("AnimalDepth", DepthFactor(*object));
            SetConstant("LayerLerpFac", object->textureWeight);
        }
        // With a cull distance of 100 the factor is 1 up to 80, 0.5 at 90 and 0 from 100 on.
        SetConstant("AlphaFac",
                    FadeFactor(object->cameraDistance, object->cullDistance, kAlphaFadeFraction));
        return;
    }

    const LightSystemImpl& lights = LIGHTSYSTEM();
    const float s = lights.GetMasterDimmer();
    const NiColor& ambient = lights.GetMasterAmbient();
    const NiColor& diffuse = lights.GetMasterDiffuse();
    const NiColor& specular = lights.GetMasterSpecular();
    const NiPoint3& direction = lights.GetMasterDirection();
    // The dimmer counts twice for highlights and fog lowers them further: dimmer 0.5 and fog 0.2
    // give 0.25 * 0.8 = 0.2, while ambient and diffuse are scaled by 0.5.
    const float shine = s * s * (1.0f - WEATHERSYSTEM().GetFogIntensity());
    SetConstant("LightDir", direction.x, direction.y, direction.z, 1.0f);
    SetConstant("LightAmbient", s * ambient.r, s * ambient.g, s * ambient.b, 1.0f);
    SetConstant("LightDiffuse", s * diffuse.r, s * diffuse.g, s * diffuse.b, 1.0f);
    SetConstant("LightSpecular", shine * specular.r, shine * specular.g, shine * specular.b, 1.0f);
    // Without a camera CamPos keeps its last value.
    if (camera)
    {
        const NiPoint3& position = camera->GetWorldLocation();
        SetConstant("CamPos", position.x, position.y, position.z, 1.0f);
    }
}
