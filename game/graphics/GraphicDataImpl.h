#pragma once
// The graphic data table: the graphic resources (textures, scene files) of the game, loaded
// by group and name and counted by use.
// TODO: only the bookkeeping the ground surfaces need: a resource is a group and a name with a
// use count. Reading the resource files and the resources themselves come with the game
// graphics system; until then loading succeeds for every name except those that
// SetUnavailable names (so that callers can meet a failing load).
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <utility>

class GraphicDataImpl
{
public:
    // A loaded resource's table entry.
    struct Entry
    {
        std::string group;
        std::string name;
        int32_t useCount = 0;
    };

    GraphicDataImpl() = default;
    virtual ~GraphicDataImpl() = default;

    // The table entry of a loaded resource, or null.
    const Entry* FindEntry(const std::string& group, const std::string& name) const;
    bool IsLoaded(const std::string& group, const std::string& name) const;
    // Loads the resource (or counts one more use of a loaded one); false when it cannot be.
    bool LoadResource(const std::string& group, const std::string& name);
    // One use fewer; the resource is unloaded at zero. Nothing for an unknown resource.
    void ReleaseResource(const std::string& group, const std::string& name);

    void SetUnavailable(const std::string& group, const std::string& name, bool unavailable);
    // How many resources are loaded.
    size_t GetLoadedCount() const { return m_Entries.size(); }

private:
    using Key = std::pair<std::string, std::string>;
    std::map<Key, Entry> m_Entries;
    std::set<Key> m_Unavailable;
};

TAMBER_DECLARE_SYSTEM(GRAPHICDATA, GraphicDataImpl)
