#include "game/environment/CWeatherSystemImpl.h"

TAMBER_DEFINE_SYSTEM(WEATHERSYSTEM, CWeatherSystemImpl)

// TODO: the settings item "weather", the particle systems, the device and the per-frame task
// "CWeatherSystemImpl::UpdatePS" come with the environment rendering.
bool CWeatherSystemImpl::Initialize()
{
    return true;
}

// TODO: the wind strength goes to the graphic system, which hands it to the plants and the
// graphic objects.
void CWeatherSystemImpl::SetWindStrength(float) {}

void CWeatherSystemImpl::UpdateSnow(const std::vector<int32_t>& cells, float)
{
    ++m_SnowUpdates;
    m_SnowCells += cells.size();
}
