#pragma once
// Owns every game object of the running game: hands out object ids, creates objects and files
// them in its indexes (by id, by indexed flag, by folder, counts by name), finds the object of
// an id and destroys objects, telling the other systems first so that each drops what it keeps
// for the id. Other systems keep ids and fetch the object with GetObjectById when needed.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class GameObject;

class GameObjectManager
{
public:
    using ObjectMap = std::unordered_map<uint32_t, std::shared_ptr<GameObject>>;
    // One removal step: tells a system that the object of the id goes.
    using RemovalStep = std::function<void(uint32_t id)>;

    GameObjectManager();
    ~GameObjectManager();
    GameObjectManager(const GameObjectManager&) = delete;
    GameObjectManager& operator=(const GameObjectManager&) = delete;

    // Always true.
    bool Init();

    // Makes an object of the item (name, folder) and files it; id 0 takes the next id from
    // the max-id counter, a given id leaves the counter alone (and must be free).
    std::shared_ptr<GameObject> CreateObject(std::string_view name, std::string_view folder,
                                             bool loadItem, uint32_t id);
    // Files an existing object under its own id; false for an empty pointer.
    bool AddObject(const std::shared_ptr<GameObject>& object);
    // Runs the removal steps for the id (whether or not the manager knows it), then takes the
    // object out of every index. Nothing at all while DestroyAllObjects runs.
    void DestroyObject(uint32_t id);
    // Runs the removal steps for every object and empties the id, flag and folder indexes;
    // the indexed flags, the name counts and the max-id counter stay.
    void DestroyAllObjects();
    // DestroyAllObjects, then forgets the indexed flags.
    void Reset();

    bool ObjectExists(uint32_t id) const { return Lookup(id) != nullptr; }
    // On success copies the object's pointer into `object`; otherwise leaves it untouched.
    bool GetObjectById(uint32_t id, std::shared_ptr<GameObject>& object) const
    {
        const std::shared_ptr<GameObject>* entry = Lookup(id);
        if (!entry)
            return false;
        object = *entry;
        return true;
    }
    // The object of the id; null for 0 or an unknown id.
    std::shared_ptr<GameObject> FindObject(uint32_t id) const
    {
        const std::shared_ptr<GameObject>* entry = id != 0 ? Lookup(id) : nullptr;
        return entry ? *entry : std::shared_ptr<GameObject>();
    }
    // The object of the id without taking a reference to it; null for 0 or an unknown id.
    // For loops that only look at objects (the perception scans ask for thousands a tick):
    // the pointer holds until the object is destroyed, so nothing that can destroy objects
    // may run while it is kept.
    GameObject* PeekObject(uint32_t id) const
    {
        if (id < kDenseIds)
            return id < m_ById.size() ? m_ById[id].get() : nullptr;
        const std::shared_ptr<GameObject>* entry = LookupHashed(id);
        return entry ? entry->get() : nullptr;
    }
    uint32_t GetObjectCount() const { return static_cast<uint32_t>(m_Objects.size()); }
    const ObjectMap& GetObjects() const { return m_Objects; }
    // Objects whose name and folder equal the given ones byte for byte.
    int32_t CountObjects(std::string_view name, std::string_view folder) const;

    // Other names the callers use.
    bool GetObjectPtr(uint32_t id, std::shared_ptr<GameObject>& object) const
    {
        return GetObjectById(id, object);
    }
    bool HasObject(uint32_t id) const { return ObjectExists(id); }
    const ObjectMap& GetObjectList() const { return m_Objects; }

    // The bool variables whose objects the flag index follows.
    void AddIndexedFlag(int32_t variableId);
    size_t RemoveIndexedFlag(int32_t variableId);
    void ClearIndexedFlags();
    // The objects filed under a flag or a folder (an empty entry is created when missing).
    ObjectMap& GetObjectsWithFlag(int32_t variableId);
    ObjectMap& GetObjectsInFolder(const std::string& folder);
    // How many objects have entered under a name, less those destroyed one by one.
    int32_t GetNameCount(const std::string& name) const;

    // The max-id counter: the highest id handed out so far (the world saves and restores it).
    static uint32_t NewId();
    static void RaiseMaxId(uint32_t id);
    static uint32_t GetMaxId();
    static void SetMaxId(uint32_t id);

    // Bytes of the stored payload of the indexes plus the manager itself.
    int32_t EstimateMemory() const;

    // The removal steps in call order: water source, sounds, advert, graphic object, camera,
    // light, AI controllers, collision and path finding. Tests wrap them to watch the calls.
    std::vector<RemovalStep>& RemovalSteps() { return m_RemovalSteps; }

private:
    void RunRemovalSteps(uint32_t id);
    void FileObject(const std::shared_ptr<GameObject>& object);
    // The object filed under the id (the dense table's entry for the ids it covers, else the
    // entry of m_Objects); null when there is none. The table's part is written here, so that
    // the look-ups of a tick are not calls.
    const std::shared_ptr<GameObject>* Lookup(uint32_t id) const
    {
        if (id < kDenseIds)
            return id < m_ById.size() && m_ById[id] ? &m_ById[id] : nullptr;
        return LookupHashed(id);
    }
    const std::shared_ptr<GameObject>* LookupHashed(uint32_t id) const;
    void Unfile(uint32_t id);

    // Ids are handed out one after another, so the objects are found by position in a table
    // beside the map: the map keeps their walk order; the table holds a second reference to
    // every object with an id below kDenseIds, so that the many look-ups of a tick need neither
    // hashing nor a visit to the map's entry. The table's reference is always dropped before
    // the map's, so that an object still goes when its map entry does.
    static constexpr uint32_t kDenseIds = 1u << 20;
    ObjectMap m_Objects;
    std::vector<std::shared_ptr<GameObject>> m_ById;
    std::unordered_map<int32_t, ObjectMap> m_FlagIndex;
    std::unordered_map<std::string, ObjectMap> m_FolderIndex;
    std::unordered_set<int32_t> m_IndexedFlags;
    std::unordered_map<std::string, int32_t> m_NameCounts;
    bool m_Locked = false;
    std::vector<RemovalStep> m_RemovalSteps;

    static uint32_t s_MaxId;
};

TAMBER_DECLARE_SYSTEM(GAMEOBJECTMANAGER, GameObjectManager)
