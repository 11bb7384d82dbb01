#include "game/environment/CWeatherSystemImpl.h"

#include "game/graphics/GraphicSystemImpl.h"

TAMBER_DEFINE_SYSTEM(WEATHERSYSTEM, CWeatherSystemImpl)

// TODO: the settings item "weather", the particle systems, the device and the per-frame task
// "CWeatherSystemImpl::UpdatePS" come with the environment rendering.
bool CWeatherSystemImpl::Initialize()
{
    m_Initialized = true;
    return true;
}

// The graphic system hands the wind on to the plants and the graphic objects.
void CWeatherSystemImpl::SetWindStrength(float strength)
{
    if (m_Initialized)
        GRAPHICSYSTEM().SetWindStrength(strength);
}

void CWeatherSystemImpl::UpdateSnow(const std::vector<int32_t>& cells, float)
{
    ++m_SnowUpdates;
    m_SnowCells += cells.size();
}
