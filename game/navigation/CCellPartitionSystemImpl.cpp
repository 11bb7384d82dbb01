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
}

void CCellPartitionSystemImpl::OnCellsChanged(int32_t, const std::set<int32_t>&)
{
    ++m_CellNotices;
}
