#pragma once
// The entity of the game: an id, the item (name and folder) it was made from and a bag of
// typed variables addressed by symbol-table ids, one table per variable kind
// (VariableKinds.h), plus an index of every id present.
//
// Variable access, per kind (Stem = Float, Long, Vec3, NeedList ...):
//   Has<Stem>Variable(id)                 whether the kind's table holds the id
//   Find<Stem>Variable(id, found)         read-only reference to the value, or to the kind's
//                                         shared default with found false
//   Find<Stem>Variable(id)                writable pointer to the value, null when absent:
//                                         the way to change a variable
//   ...ByName forms of the three          the id from SymbolTable::GetOrAddId (a new name is
//                                         entered even by a read)
//   Add<Stem>Variable(name, value)        adds with a copy of value; refused (false) when the
//                                         index already holds the id
//   Create<Stem>Variable(name, created)   adds with the default value and returns it to fill;
//                                         when refused, created is false and the reference is a
//                                         scratch value that nothing reads
//   Remove<Stem>Variable(name)            erases from the kind's table; the index keeps the id
// The shared defaults are only ever handed out read-only, so a write meant for an absent
// variable can never change what other reads of absent variables return.
#include "game/world/VariableIdSet.h"
#include "game/world/VariableKinds.h"
#include "game/world/VariableTable.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <unordered_set>
#include <vector>

class PathInterpolator;
// Handles of the path-finding library, owned by the object and released through their
// destroy operation.
class iCollisionContext;
class iAgent;
class iPath;
class iShape;

// The family of a kind's tables: each kind numbers its frequently read ids on its own.
template <VariableKind K>
struct VariableKindFamily
{
};

// The point above an object at the height of its dimension, and the length of that dimension
// (GameObject::UpdateTopPoint).
struct GameObjectTopPoint
{
    float x = 0.0f, y = 0.0f, z = 0.0f, radius = 0.0f;
};

// What a game object's updates read first, at the start of the object: the id, the
// path-finding state and the top point next to each other, then the values of the frequently
// read ids of all its tables, by number (VariableTable.h).
struct GameObjectHead
{
    uint32_t m_Id = 0;
    float m_AgentRadius = 0.0f;
    iCollisionContext* m_Context = nullptr;
    iAgent* m_Agent = nullptr;
    iShape* m_Obstacle = nullptr;
    iPath* m_Path = nullptr;
    PathInterpolator* m_PathInterpolator = nullptr;
    GameObjectTopPoint m_TopPoint;
    FrequentValues m_Frequent;
};

// The variable tables of a game object, one per kind in kind order, sharing the head's array.
// Constructed and destroyed out of line, so that the object's constructors and destructor each
// call one function for all of them instead of holding the 37 tables' code (with its clean-up
// paths) each.
// Empty: lets the tables' constructor name every table after a leading comma.
struct GameObjectTablesBase
{
};
struct GameObjectTables : GameObjectTablesBase
{
    explicit GameObjectTables(FrequentValues& frequent);
    ~GameObjectTables();
    GameObjectTables(const GameObjectTables&) = delete;
    GameObjectTables& operator=(const GameObjectTables&) = delete;

#define TAMBER_GAMEOBJECT_KIND_TABLE(Stem, Type, Name, Declarable)                             \
    VariableTable<Type, VariableKindFamily<VariableKind::Stem>> m_##Stem##Table;
    TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_TABLE)
#undef TAMBER_GAMEOBJECT_KIND_TABLE
};

class GameObject : private GameObjectHead, private GameObjectTables
{
public:
    using TopPoint = GameObjectTopPoint;

    template <VariableKind K>
    using Table = VariableTable<VariableValue<K>, VariableKindFamily<K>>;

    // An object for the item `name` of the folder `folder`: with loadItem the item's
    // parameters become variables, then the built-in variables are added
    // (SetBuiltInVariables(false, loadItem)).
    GameObject(std::string_view name, std::string_view folder, bool loadItem);
    // An empty object: no name, no folder, no variables at all.
    GameObject();
    // Same id, name, folder, distance factors, top point and variables (int64_vector ones
    // excepted); no path-finding handles, no path interpolator, render mode 0.
    GameObject(const GameObject& other);
    GameObject& operator=(const GameObject&) = delete;
    virtual ~GameObject();

    // Identity.
    uint32_t GetId() const { return m_Id; }
    void SetId(uint32_t id) { m_Id = id; }
    const std::string& GetName() const { return m_Name; }
    const std::string& GetFolder() const { return m_Folder; }
    const std::string& GetFolderName() const { return m_Folder; }

    // Clears the variable index, loads the item when asked (re-reading its file first with
    // reloadItem), adds the built-in variables and ends with ReadDistanceSettings. True when
    // the item loading and every add succeeded.
    bool SetBuiltInVariables(bool reloadItem, bool loadItem);
    // Graphic variant for the morph state, cast, dimension, view-distance factors, scale and
    // time scale; true when the cast or the dimension changed.
    bool ReadDistanceSettings();
    // Sets OBJECTNAME from the language texts, numbered for animals, staff and visitors.
    void InitObjectName();
    // Empties the running numbers of the display names (item name -> last number used).
    static void ClearObjectNameCounters();
    static std::unordered_map<std::string, int32_t>& GetObjectNameCounters();

    // The object's variables in the save game, under its element (the save game's current
    // element). Save: false when an entry cannot be added (its name exists already there).
    // Load: reads the entries over the variables the object has; always true.
    bool SaveVariables(int32_t version) const;
    bool LoadVariables(int32_t version);

    // Helpers.
    TopPoint* UpdateTopPoint(); // recomputes the point and the radius
    TopPoint* GetTopPoint();    // recomputes the point only
    // Switches an object with an OPEN variable open (shown, its effect started) or closed
    // (hidden, its effect stopped); nothing for an object without OPEN.
    void SetOpen(bool open, bool playArgument);

    int32_t GetRenderMode() const { return m_RenderMode; }
    void SetRenderMode(int32_t mode) { m_RenderMode = mode; }
    // The warning level that the information panels and the graphic system show (0 fine);
    // set anew by the condition checks on every update, so it is not saved.
    int32_t GetConditionCode() const { return m_ConditionCode; }
    void SetConditionCode(int32_t code) { m_ConditionCode = code; }
    float GetAgentRadius() const { return m_AgentRadius; }
    void SetAgentRadius(float radius) { m_AgentRadius = radius; }

    // View-distance factors for the graphics system.
    float GetNearFactor() const { return m_NearFactor; }
    float GetFarFactor() const { return m_FarFactor; }
    float GetHideFactor() const { return m_HideFactor; }
    float GetShadowCullFactor() const { return m_ShadowCullFactor; }

    // Path-finding handles, set by the collision system. The object owns them: a setter
    // releases the handle it replaces (through its destroy operation), and so does the
    // destructor.
    iCollisionContext* GetContextHandle() const { return m_Context; }
    iAgent* GetAgentHandle() const { return m_Agent; }
    iShape* GetObstacleHandle() const { return m_Obstacle; }
    iPath* GetPath() const { return m_Path; }
    void SetContextHandle(iCollisionContext* context);
    void SetAgentHandle(iAgent* agent);
    void SetObstacleHandle(iShape* obstacle);
    void SetPath(iPath* path);
    PathInterpolator* GetPathInterpolator() const { return m_PathInterpolator; }
    // Takes a reference to the new interpolator (may be null) and releases the old one.
    void SetPathInterpolator(PathInterpolator* interpolator);

    // Whether the variable index holds the id, whatever the kind.
    bool HasVariable(int32_t id) const { return m_Index.count(id) != 0; }
    bool HasVariableByName(std::string_view name) const;
    bool HasVariable(std::string_view name) const { return HasVariableByName(name); }
    const VariableIdSet& GetVariableIndex() const { return m_Index; }
    // True when the object has the bool variable and it is true.
    bool GetBoolVariable(int32_t id) const
    {
        bool found;
        return FindBoolVariable(id, found);
    }

    // The family over a kind, for code that works on every kind (copying, saving).
    template <VariableKind K>
    const Table<K>& GetTable() const
    {
        return const_cast<GameObject*>(this)->TableOf<K>();
    }
    // Walks the kind's variables in the table's order, handing visit each id and its value (of
    // the kind's value type) until visit returns false; false then. For code that treats every
    // kind alike (copying, saving, loading), with only the value's handling per kind.
    using VariableVisit = bool (*)(void* context, int32_t id, void* value);
    using ConstVariableVisit = bool (*)(void* context, int32_t id, const void* value);
    bool ForEachVariable(VariableKind kind, VariableVisit visit, void* context);
    bool ForEachVariable(VariableKind kind, ConstVariableVisit visit, void* context) const;
    // A frequently read id is found in the head's array without reading the kind's table.
    template <VariableKind K>
    bool Has(int32_t id) const
    {
        return const_cast<GameObject*>(this)->Find<K>(id) != nullptr;
    }
    template <VariableKind K>
    const VariableValue<K>& Find(int32_t id, bool& found) const
    {
        const VariableValue<K>* value = const_cast<GameObject*>(this)->Find<K>(id);
        found = value != nullptr;
        return found ? *value : DefaultValue<K>();
    }
    template <VariableKind K>
    VariableValue<K>* Find(int32_t id)
    {
        return TableOf<K>().Lookup(m_Frequent, id);
    }
    template <VariableKind K>
    bool Add(std::string_view name, const VariableValue<K>& value)
    {
        return AddAny(K, VariableId(name), &value);
    }
    template <VariableKind K>
    VariableValue<K>& Create(std::string_view name, bool& created)
    {
        return CreateById<K>(VariableId(name), created);
    }
    template <VariableKind K>
    bool Remove(std::string_view name)
    {
        return RemoveAny(K, VariableId(name));
    }
    // Add, Create and Remove by symbol id, for callers that resolved the name once.
    template <VariableKind K>
    bool AddById(int32_t id, const VariableValue<K>& value)
    {
        return AddAny(K, id, &value);
    }
    template <VariableKind K>
    VariableValue<K>& CreateById(int32_t id, bool& created)
    {
        return *static_cast<VariableValue<K>*>(CreateAny(K, id, created));
    }
    template <VariableKind K>
    bool RemoveById(int32_t id)
    {
        return RemoveAny(K, id);
    }
    // The value that reads of an absent variable of the kind return.
    template <VariableKind K>
    static const VariableValue<K>& DefaultValue();

#define TAMBER_GAMEOBJECT_KIND_MEMBERS(Stem, Type, Name, Declarable)                           \
    bool Has##Stem##Variable(int32_t id) const { return Has<VariableKind::Stem>(id); }         \
    const Type& Find##Stem##Variable(int32_t id, bool& found) const                            \
    {                                                                                          \
        return Find<VariableKind::Stem>(id, found);                                            \
    }                                                                                          \
    Type* Find##Stem##Variable(int32_t id) { return Find<VariableKind::Stem>(id); }            \
    bool Has##Stem##VariableByName(std::string_view name) const;                               \
    const Type& Find##Stem##VariableByName(std::string_view name, bool& found) const;          \
    Type* Find##Stem##VariableByName(std::string_view name);                                   \
    bool Add##Stem##Variable(std::string_view name, const Type& value)                         \
    {                                                                                          \
        return Add<VariableKind::Stem>(name, value);                                           \
    }                                                                                          \
    Type& Create##Stem##Variable(std::string_view name, bool& created)                         \
    {                                                                                          \
        return Create<VariableKind::Stem>(name, created);                                      \
    }                                                                                          \
    bool Remove##Stem##Variable(std::string_view name) { return Remove<VariableKind::Stem>(name); }
    TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_MEMBERS)
#undef TAMBER_GAMEOBJECT_KIND_MEMBERS

    // The composite kinds also take their components as a list of floats (x, y, z / r, g, b
    // / r, g, b, a); a list of another length is refused at once, without a log entry.
    bool AddVec3Variable(std::string_view name, const std::vector<float>& components);
    bool AddColorVariable(std::string_view name, const std::vector<float>& components);
    bool AddColorAVariable(std::string_view name, const std::vector<float>& components);

    // Other names the callers use.
    bool GetBoolVariableByName(std::string_view name) const
    {
        bool found;
        return FindBoolVariableByName(name, found);
    }
    TopPoint* GetHelperRecord() { return GetTopPoint(); }
    void SetVisibleFlag(bool open, bool playArgument) { SetOpen(open, playArgument); }
    bool HasObjectIdVariable(int32_t id) const { return HasULongVariable(id); }
    const uint32_t& FindObjectIdVariable(int32_t id, bool& found) const
    {
        return FindULongVariable(id, found);
    }
    uint32_t* FindObjectIdVariable(int32_t id) { return FindULongVariable(id); }
    const std::vector<uint32_t>& FindIdListVariable(int32_t id, bool& found) const
    {
        return FindULongVectorVariable(id, found);
    }
    std::vector<uint32_t>* FindIdListVariable(int32_t id) { return FindULongVectorVariable(id); }
    const cPosition& FindCellVariable(int32_t id, bool& found) const
    {
        return FindPositionVariable(id, found);
    }
    cPosition* FindCellVariable(int32_t id) { return FindPositionVariable(id); }
    const std::vector<int32_t>& FindIntVectorVariable(int32_t id, bool& found) const
    {
        return FindCellListVariable(id, found);
    }
    std::vector<int32_t>* FindIntVectorVariable(int32_t id) { return FindCellListVariable(id); }

private:
    template <VariableKind K>
    Table<K>& TableOf();
    // The family's bodies, written once for every kind: `kind` says which table, and the
    // value behind a pointer is of the kind's value type. The operations that differ by kind
    // (construct, copy, erase, look up, walk) are reached through KindOps.
    struct KindOps;
    static const KindOps& OpsOf(VariableKind kind);
    // The symbol id of a name, entering a new name.
    static int32_t VariableId(std::string_view name);
    bool AddAny(VariableKind kind, int32_t id, const void* value);
    bool AddValue(VariableKind kind, int32_t id, const void* value, uint32_t logLine);
    void* CreateAny(VariableKind kind, int32_t id, bool& created);
    bool RemoveAny(VariableKind kind, int32_t id);
    void* FindAny(VariableKind kind, int32_t id) const;
    void LogDuplicate(int32_t id, uint32_t logLine) const;
    void LoadPath();

    std::string m_Name;
    std::string m_Folder;
    int32_t m_RenderMode = 0;
    int32_t m_ConditionCode = 0;
    float m_NearFactor = 0.0f;
    float m_FarFactor = 0.0f;
    float m_HideFactor = 0.0f;
    float m_ShadowCullFactor = 0.0f;
    VariableIdSet m_Index;
};

template <VariableKind K>
GameObject::Table<K>& GameObject::TableOf()
{
#define TAMBER_GAMEOBJECT_KIND_SELECT(Stem, Type, Name, Declarable)                            \
    if constexpr (K == VariableKind::Stem)                                                     \
        return m_##Stem##Table;                                                                \
    else
    TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_SELECT)
#undef TAMBER_GAMEOBJECT_KIND_SELECT
    static_assert(K != VariableKind::Count, "not a variable kind");
}

// The element "objectcounter" of the save game: the running numbers of the default object
// names. Load sets the counters the element names and keeps the others.
bool SaveObjectNameCounters(int32_t version);
bool LoadObjectNameCounters(int32_t version);

// Two lower-case hexadecimal digits of a byte, high nibble first.
std::string ByteToHex(uint8_t byte);
// The byte of two lower-case hexadecimal digits (a code below 87 counts as a decimal digit).
uint8_t HexPairToByte(char high, char low);
