/*
 * Keeps the game objects in a main map by id, together with faster views of the same objects: an
 * array for low ids, an index per flag, an index per folder and a count per name. New objects
 * enter all of these through one filing routine, whether they are built here or handed in.
 * Destruction first runs a list of steps that make the other systems let go of the id, and only
 * then takes the object out of the map and its views, because a step may still look it up. The id
 * counter is static, so it does not belong to a single manager instance.
 */
#include "game/world/GameObjectManager.h"

#include "game/ai/AISystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/graphics/AdvertSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GAMEOBJECTMANAGER, GameObjectManager)

uint32_t GameObjectManager::s_MaxId = 0;

GameObjectManager::GameObjectManager()
{
    // Each system is created on first use by its accessor.
    m_RemovalSteps = {
        [](uint32_t id) {
            if (std::shared_ptr<WaterSimulation> water = WORLD().GetWaterSimulation())
                water->RemoveWaterSource(id);
        },
        [](uint32_t id) { AUDIOSYSTEM().RemoveObjectSounds(id); },
        [](uint32_t id) { ADVERTSYSTEM().RemoveObject(id); },
        [](uint32_t id) { GRAPHICSYSTEM().RemoveObject(id); },
        [](uint32_t id) { CAMERASYSTEM().RemoveCamera(id); },
        [](uint32_t id) { LIGHTSYSTEM().RemoveAt(id); },
        [](uint32_t id) { AISYSTEM().RemoveObject(id); },
        // Looks the object up through the manager: it must still be filed.
        [](uint32_t id) { COLLISIONSYSTEM().RemoveGameObject(id); },
    };
}

GameObjectManager::~GameObjectManager() = default;

bool GameObjectManager::Init()
{
    return true;
}

// Files under the id the object has at this moment, so the id must be set before the call. An
// object already in the map under that id is replaced.
void GameObjectManager::FileObject(const std::shared_ptr<GameObject>& object)
{
    const uint32_t id = object->GetId();
    std::shared_ptr<GameObject>& entry = m_Objects[id];
    entry = object;
    if (id < kDenseIds)
    {
        // Growth at least doubles the array but stops at kDenseIds: with 11 slots, id 11 gives
        // max(12, 22) = 22 slots. Ids from kDenseIds upwards live in the map only.
        if (id >= m_ById.size())
            m_ById.resize(std::min<size_t>(kDenseIds, std::max<size_t>(id + 1, m_ById.size() * 2)));
        m_ById[id] = object;
    }
    // The flag is read once, at filing. A later change of the variable does not move the object in
    // or out of the index here.
    for (int32_t flag : m_IndexedFlags)
        if (object->GetBoolVariable(flag))
            m_FlagIndex[flag][id] = object;
    m_FolderIndex[object->GetFolder()][id] = object;
    ++m_NameCounts[object->GetName()];
}

std::shared_ptr<GameObject> GameObjectManager::CreateObject(std::string_view name,
                                                           std::string_view folder,
                                                           bool loadItem, uint32_t id)
{
    // Id 0 asks for a fresh id. An id given by the caller is used as it stands and leaves s_MaxId
    // alone.
    if (id == 0)
        id = NewId();
    auto object = std::make_shared<GameObject>(name, folder, loadItem);
    object->SetId(id);
    FileObject(object);
    return object;
}

bool GameObjectManager::AddObject(const std::shared_ptr<GameObject>& object)
{
    if (!object)
        return false;
    FileObject(object);
    return true;
}

void GameObjectManager::RunRemovalSteps(uint32_t id)
{
    // By index: a step may destroy further objects, which run the steps again.
    for (size_t i = 0; i < m_RemovalSteps.size(); ++i)
        if (m_RemovalSteps[i])
            m_RemovalSteps[i](id);
}

// Does nothing while DestroyAllObjects holds the lock, so a removal step that destroys further
// objects cannot interfere with that walk. The steps run even when the id is not filed.
void GameObjectManager::DestroyObject(uint32_t id)
{
    if (m_Locked)
        return;
    RunRemovalSteps(id);

    // The steps may have changed the indexes (nested destroys): look the object up afresh.
    auto it = m_Objects.find(id);
    if (it == m_Objects.end())
        return;
    // A copy of the pointer, not a reference into the map, so the object outlives the erase of its
    // entry.
    const std::shared_ptr<GameObject> object = it->second;
    // Erases without asking for the flag's value, which may have changed since filing; erasing an
    // absent id is harmless.
    for (int32_t flag : m_IndexedFlags)
        m_FlagIndex[flag].erase(id);
    m_FolderIndex[object->GetFolder()].erase(id);
    --m_NameCounts[object->GetName()];
    Unfile(id);
    m_Objects.erase(it);
    // `object` holds the last manager-side reference until here.
}

void GameObjectManager::DestroyAllObjects()
{
    // Unlocks in its destructor, so the lock is also lifted when a step throws.
    struct LockGuard
    {
        bool& locked;
        explicit LockGuard(bool& l) : locked(l) { locked = true; }
        ~LockGuard() { locked = false; }
    } guard(m_Locked);

    // One entry at a time, so that whatever the steps do to the map cannot upset the walk.
    while (!m_Objects.empty())
    {
        const uint32_t id = m_Objects.begin()->first;
        RunRemovalSteps(id);
        Unfile(id);
        m_Objects.erase(id);
    }
    // The loop leaves these two indexes untouched, so they are emptied in one go at the end.
    m_FlagIndex.clear();
    m_FolderIndex.clear();
}

void GameObjectManager::Reset()
{
    DestroyAllObjects();
    // A fresh table: the walk order of the objects (and so the order of a save game's objects)
    // then depends only on what happens after the reset, as after the program's start.
    m_Objects = ObjectMap();
    m_ById = {};
    // Flags to index must be registered again after a reset, before objects are filed. s_MaxId
    // keeps its value.
    m_IndexedFlags.clear();
}

void GameObjectManager::Unfile(uint32_t id)
{
    if (id < m_ById.size())
        m_ById[id].reset();
}

// The result points at the map's own entry, so it must not be used once that entry is erased; null
// when the id is unknown.
const std::shared_ptr<GameObject>* GameObjectManager::LookupHashed(uint32_t id) const
{
    auto it = m_Objects.find(id);
    return it == m_Objects.end() ? nullptr : &it->second;
}

int32_t GameObjectManager::CountObjects(std::string_view name, std::string_view folder) const
{
    int32_t count = 0;
    for (const auto& [id, object] : m_Objects)
        if (object->GetName() == name && object->GetFolder() == folder)
            ++count;
    return count;
}

// Affects objects filed from now on; those already filed are not searched for the flag.
void GameObjectManager::AddIndexedFlag(int32_t variableId)
{
    m_IndexedFlags.insert(variableId);
}

size_t GameObjectManager::RemoveIndexedFlag(int32_t variableId)
{
    return m_IndexedFlags.erase(variableId);
}

void GameObjectManager::ClearIndexedFlags()
{
    m_IndexedFlags.clear();
}

// Hands out the live index, not a copy, and creates an empty one for a flag not seen before.
GameObjectManager::ObjectMap& GameObjectManager::GetObjectsWithFlag(int32_t variableId)
{
    return m_FlagIndex[variableId];
}

GameObjectManager::ObjectMap& GameObjectManager::GetObjectsInFolder(const std::string& folder)
{
    return m_FolderIndex[folder];
}

int32_t GameObjectManager::GetNameCount(const std::string& name) const
{
    auto it = m_NameCounts.find(name);
    return it == m_NameCounts.end() ? 0 : it->second;
}

// Increments before returning, so counting from 0 the first id is 1 and 0 stays free as the
// request for a new id in CreateObject.
uint32_t GameObjectManager::NewId()
{
    return ++s_MaxId;
}

// Never lowers the counter: at 40, id 57 raises it to 57 and the next new id is 58, while id 12
// changes nothing.
void GameObjectManager::RaiseMaxId(uint32_t id)
{
    if (id > s_MaxId)
        s_MaxId = id;
}

uint32_t GameObjectManager::GetMaxId()
{
    return s_MaxId;
}

void GameObjectManager::SetMaxId(uint32_t id)
{
    s_MaxId = id;
}

// A rough figure: an object with two indexed flags counts its own size once and kEntry four times
// (map, two flags, folder). Memory that the objects allocate themselves is not included.
int32_t GameObjectManager::EstimateMemory() const
{
    constexpr size_t kEntry = sizeof(uint32_t) + sizeof(std::shared_ptr<GameObject>);
    size_t bytes = sizeof(GameObjectManager);
    bytes += m_Objects.size() * (sizeof(GameObject) + kEntry);
    for (const auto& [flag, objects] : m_FlagIndex)
        bytes += sizeof(int32_t) + sizeof(ObjectMap) + objects.size() * kEntry;
    for (const auto& [folder, objects] : m_FolderIndex)
        bytes += sizeof(std::string) + sizeof(ObjectMap) + objects.size() * kEntry;
    bytes += m_IndexedFlags.size() * sizeof(int32_t);
    bytes += m_NameCounts.size() * (sizeof(std::string) + sizeof(int32_t));
    return static_cast<int32_t>(bytes);
}
