#include "game/graphics/GraphicDataImpl.h"

TAMBER_DEFINE_SYSTEM(GRAPHICDATA, GraphicDataImpl)

const GraphicDataImpl::Entry* GraphicDataImpl::FindEntry(const std::string& group,
                                                         const std::string& name) const
{
    auto it = m_Entries.find(Key(group, name));
    return it == m_Entries.end() ? nullptr : &it->second;
}

bool GraphicDataImpl::IsLoaded(const std::string& group, const std::string& name) const
{
    return m_Entries.count(Key(group, name)) != 0;
}

bool GraphicDataImpl::LoadResource(const std::string& group, const std::string& name)
{
    const Key key(group, name);
    if (m_Unavailable.count(key))
        return false;
    Entry& entry = m_Entries[key];
    entry.group = group;
    entry.name = name;
    ++entry.useCount;
    return true;
}

void GraphicDataImpl::ReleaseResource(const std::string& group, const std::string& name)
{
    auto it = m_Entries.find(Key(group, name));
    if (it == m_Entries.end())
        return;
    if (--it->second.useCount <= 0)
        m_Entries.erase(it);
}

void GraphicDataImpl::SetUnavailable(const std::string& group, const std::string& name,
                                     bool unavailable)
{
    if (unavailable)
        m_Unavailable.insert(Key(group, name));
    else
        m_Unavailable.erase(Key(group, name));
}
