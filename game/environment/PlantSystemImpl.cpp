#include "game/environment/PlantSystemImpl.h"

TAMBER_DEFINE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)

// TODO: the wind and the trees' update are not built yet (the tree rendering does not exist).
void PlantSystemImpl::Update(float time)
{
    m_Time = time;
}
