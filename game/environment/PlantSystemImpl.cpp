#include "game/environment/PlantSystemImpl.h"

TAMBER_DEFINE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)

// TODO: the wind and the trees' update come with the environment rendering.
void PlantSystemImpl::Update(float time)
{
    m_Time = time;
}
