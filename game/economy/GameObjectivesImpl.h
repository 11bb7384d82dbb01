#pragma once
// The game objectives of a level.
// TODO: only the save game's and the world's calls: the element "objectives" is written empty
// and read without values, the resets are counted. The objectives, their progress and their
// rewards come with the objectives.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <map>
#include <memory>
#include <string>

class GUIBase;
class GameObject;

class GameObjectivesImpl
{
public:
    GameObjectivesImpl() = default;
    virtual ~GameObjectivesImpl() = default;

    // The element "objectives" of the save game.
    bool Save(int32_t version);
    bool Load(int32_t version, bool flag);
    // Clears the objective settings and progress.
    void Reset(int32_t flag)
    {
        (void)flag;
        ++m_ResetCount;
        m_BuiltCounts.clear();
    }
    // Counts built objects of the item for the build objectives (a fence counts its length in
    // hundreds of units).
    // TODO(#54): the "Fence" and the other build objectives measure these counters at their
    // evaluation; the counters are not stored in the save game yet.
    void AddBuiltCount(const std::string& name, int32_t count) { m_BuiltCounts[name] += count; }
    int32_t GetBuiltCount(const std::string& name) const
    {
        auto it = m_BuiltCounts.find(name);
        return it == m_BuiltCounts.end() ? 0 : it->second;
    }
    // An object entered the zoo's totals.
    // TODO: the objectives' own counting (a recount and a scheduled evaluation) comes with the
    // objectives.
    void NotifyObjectAdded(const std::shared_ptr<GameObject>& object) { (void)object; }
    // The GUI is about to delete the widget (with everything inside it).
    // TODO: the tutorial arrow's target button is forgotten when it is the widget or lies
    // inside it; comes with the objectives.
    void OnWidgetDeleted(GUIBase* widget) { (void)widget; }
    int32_t m_ResetCount = 0;
    // Clears every objective's progress and goes back to the first objective setting (before
    // a level file is saved). TODO: counted until the objectives keep progress.
    void ResetProgress() { ++m_ResetProgressCount; }
    int32_t m_ResetProgressCount = 0;

private:
    std::map<std::string, int32_t> m_BuiltCounts;
};

TAMBER_DECLARE_SYSTEM(GAMEOBJECTIVES, GameObjectivesImpl)
