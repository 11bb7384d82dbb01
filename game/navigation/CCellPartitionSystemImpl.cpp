#include "game/navigation/CCellPartitionSystemImpl.h"

#include "game/world/GameObject.h"

TAMBER_DEFINE_SYSTEM(CELLPARTITIONSYSTEM, CCellPartitionSystemImpl)

void CCellPartitionSystemImpl::AddObject(const std::shared_ptr<GameObject>& object)
{
    if (object)
        m_Objects.insert(object->GetId());
}

void CCellPartitionSystemImpl::ReInit(int32_t flag)
{
    ++m_ReInitCount;
    m_LastReInitFlag = flag;
    m_Objects.clear();
    m_Occupants.clear();
}

void CCellPartitionSystemImpl::RemoveOccupant(int32_t cell, uint32_t id)
{
    auto it = m_Occupants.find(cell);
    if (it == m_Occupants.end())
        return;
    it->second.erase(id);
    if (it->second.empty())
        m_Occupants.erase(it);
}

bool CCellPartitionSystemImpl::IsCellOccupied(int32_t cell) const
{
    return m_Occupants.count(cell) != 0;
}

bool CCellPartitionSystemImpl::HasOccupant(int32_t cell, uint32_t id) const
{
    auto it = m_Occupants.find(cell);
    return it != m_Occupants.end() && it->second.count(id) != 0;
}

void CCellPartitionSystemImpl::OnCellsChanged(int32_t, const std::set<int32_t>&)
{
    ++m_CellNotices;
}
