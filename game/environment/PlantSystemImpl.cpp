#include "game/environment/PlantSystemImpl.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(PLANTSYSTEM, PlantSystemImpl)

// TODO: the wind and the trees' update are not built yet (the tree rendering does not exist).
void PlantSystemImpl::Update(float time)
{
    m_Time = time;
}

bool PlantSystemImpl::AddTree(CSpeedTreeWrapper* tree)
{
    if (!tree)
        return false;
    m_Trees.push_back(tree);
    return true;
}

void PlantSystemImpl::RemoveTree(CSpeedTreeWrapper* tree)
{
    auto it = std::find(m_Trees.begin(), m_Trees.end(), tree);
    if (it != m_Trees.end())
        m_Trees.erase(it);
}

bool PlantSystemImpl::HasTree(const CSpeedTreeWrapper* tree) const
{
    return std::find(m_Trees.begin(), m_Trees.end(), tree) != m_Trees.end();
}
