#include "game/world/GameObject.h"

#include "game/ai/NeedCodes.h"
#include "game/ai/NeedTables.h"
#include "game/ai/SyncAnimController.h"
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/graphics/PathInterpolator.h"
#include "game/gui/LanguageImpl.h"
#include "game/panels/ObjectInfoSubPanels.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/ParameterKeys.h"
#include "game/world/SymbolTable.h"
#include "platform/pathengine/PathEngine.h"

#include <cmath>
#include <optional>

namespace
{
constexpr char16_t kSourceFile[] = u"Engine/GameObject/Source/GameObject";
constexpr char16_t kDuplicateText[] = u"Variable # exisitert schon an Objekt #!";
constexpr uint32_t kAddLine = 283;
constexpr uint32_t kFloatListAddLine = 318;
constexpr uint32_t kCreateLine = 488;

std::unordered_map<std::string, int32_t> g_objectNameCounters;
} // namespace

// Variable family ---------------------------------------------------------------------------

template <VariableKind K>
const VariableValue<K>& GameObject::DefaultValue()
{
    // Value-initialised: zero numbers, false, empty texts and lists, cell -1 for positions.
    static const VariableValue<K> value{};
    return value;
}

// What differs from kind to kind, one small function each: everything else of the family is
// written once in the functions below, so that the 37 kinds do not each bring their own copy of
// the name, index and log handling.
struct GameObject::KindOps
{
    // A new value-initialised variable, or null when the table holds the id already.
    void* (*emplace)(GameObject& object, int32_t id);
    bool (*erase)(GameObject& object, int32_t id);
    void* (*find)(const GameObject& object, int32_t id);
    void (*assign)(void* to, const void* from);
    // Where a refused Create hands its caller a value to fill: a write goes nowhere that
    // anything reads, and the next refused Create starts from the default again.
    void* (*scratch)();
    // Every variable of the kind, in the table's order, until visit returns false.
    bool (*forEach)(GameObject& object, VariableVisit visit, void* context);

    template <VariableKind K>
    static void* Emplace(GameObject& object, int32_t id)
    {
        auto [it, inserted] = object.TableOf<K>().try_emplace(id);
        return inserted ? &it->second : nullptr;
    }
    template <VariableKind K>
    static bool Erase(GameObject& object, int32_t id)
    {
        return object.TableOf<K>().erase(id) != 0;
    }
    template <VariableKind K>
    static void* Find(const GameObject& object, int32_t id)
    {
        return const_cast<GameObject&>(object).Find<K>(id);
    }
    template <VariableKind K>
    static void Assign(void* to, const void* from)
    {
        *static_cast<VariableValue<K>*>(to) = *static_cast<const VariableValue<K>*>(from);
    }
    template <VariableKind K>
    static void* Scratch()
    {
        static VariableValue<K> value{};
        value = VariableValue<K>{};
        return &value;
    }
    template <VariableKind K>
    static bool ForEach(GameObject& object, VariableVisit visit, void* context)
    {
        for (auto& [id, value] : object.TableOf<K>())
            if (!visit(context, id, &value))
                return false;
        return true;
    }
    template <VariableKind K>
    static constexpr KindOps Of()
    {
        return {&Emplace<K>, &Erase<K>, &Find<K>, &Assign<K>, &Scratch<K>, &ForEach<K>};
    }
};

const GameObject::KindOps& GameObject::OpsOf(VariableKind kind)
{
    static constexpr KindOps kOps[] = {
#define TAMBER_GAMEOBJECT_KIND_OPS(Stem, Type, Name, Declarable) KindOps::Of<VariableKind::Stem>(),
        TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_OPS)
#undef TAMBER_GAMEOBJECT_KIND_OPS
    };
    return kOps[static_cast<size_t>(kind)];
}

int32_t GameObject::VariableId(std::string_view name)
{
    return SYMBOLTABLE().GetOrAddId(name);
}

void GameObject::LogDuplicate(int32_t id, uint32_t logLine) const
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = logLine;
    shell::WriteDebugFormatted(false, kDuplicateText, SYMBOLTABLE().GetName(id).c_str(), m_Name);
}

bool GameObject::AddValue(VariableKind kind, int32_t id, const void* value, uint32_t logLine)
{
    if (!m_Index.insert(id))
    {
        LogDuplicate(id, logLine);
        return false;
    }
    // The table can still hold the id after the index was cleared: the stored value stays.
    const KindOps& ops = OpsOf(kind);
    void* stored = ops.emplace(*this, id);
    if (!stored)
        return false;
    ops.assign(stored, value);
    return true;
}

bool GameObject::AddAny(VariableKind kind, int32_t id, const void* value)
{
    return AddValue(kind, id, value, kAddLine);
}

void* GameObject::CreateAny(VariableKind kind, int32_t id, bool& created)
{
    created = false;
    const KindOps& ops = OpsOf(kind);
    if (!m_Index.insert(id))
    {
        LogDuplicate(id, kCreateLine);
        return ops.scratch();
    }
    void* stored = ops.emplace(*this, id);
    if (!stored)
        return ops.scratch();
    created = true;
    return stored;
}

bool GameObject::RemoveAny(VariableKind kind, int32_t id)
{
    return OpsOf(kind).erase(*this, id);
}

void* GameObject::FindAny(VariableKind kind, int32_t id) const
{
    return OpsOf(kind).find(*this, id);
}

bool GameObject::ForEachVariable(VariableKind kind, VariableVisit visit, void* context)
{
    return OpsOf(kind).forEach(*this, visit, context);
}

bool GameObject::ForEachVariable(VariableKind kind, ConstVariableVisit visit, void* context) const
{
    struct Forward
    {
        ConstVariableVisit visit;
        void* context;
    } forward{visit, context};
    // The walk itself changes nothing; only the visit could, and it is handed const values.
    return OpsOf(kind).forEach(
        const_cast<GameObject&>(*this),
        [](void* c, int32_t id, void* value) {
            const Forward& f = *static_cast<const Forward*>(c);
            return f.visit(f.context, id, value);
        },
        &forward);
}

bool GameObject::HasVariableByName(std::string_view name) const
{
    return HasVariable(VariableId(name));
}

#define TAMBER_GAMEOBJECT_KIND_DEFINITIONS(Stem, Type, Name, Declarable)                       \
    template const Type& GameObject::DefaultValue<VariableKind::Stem>();                       \
    bool GameObject::Has##Stem##VariableByName(std::string_view name) const                    \
    {                                                                                          \
        return FindAny(VariableKind::Stem, VariableId(name)) != nullptr;                       \
    }                                                                                          \
    const Type& GameObject::Find##Stem##VariableByName(std::string_view name, bool& found)     \
        const                                                                                  \
    {                                                                                          \
        const void* value = FindAny(VariableKind::Stem, VariableId(name));                     \
        found = value != nullptr;                                                              \
        return found ? *static_cast<const Type*>(value) : DefaultValue<VariableKind::Stem>();  \
    }                                                                                          \
    Type* GameObject::Find##Stem##VariableByName(std::string_view name)                        \
    {                                                                                          \
        return static_cast<Type*>(FindAny(VariableKind::Stem, VariableId(name)));              \
    }
TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_DEFINITIONS)
#undef TAMBER_GAMEOBJECT_KIND_DEFINITIONS

bool GameObject::AddVec3Variable(std::string_view name, const std::vector<float>& components)
{
    if (components.size() != 3)
        return false;
    const NiPoint3 value{components[0], components[1], components[2]};
    return AddValue(VariableKind::Vec3, VariableId(name), &value, kFloatListAddLine);
}

bool GameObject::AddColorVariable(std::string_view name, const std::vector<float>& components)
{
    if (components.size() != 3)
        return false;
    const NiColor value{components[0], components[1], components[2]};
    return AddValue(VariableKind::Color, VariableId(name), &value, kFloatListAddLine);
}

bool GameObject::AddColorAVariable(std::string_view name, const std::vector<float>& components)
{
    if (components.size() != 4)
        return false;
    const NiColorA value{components[0], components[1], components[2], components[3]};
    return AddValue(VariableKind::ColorA, VariableId(name), &value, kFloatListAddLine);
}

// Construction, copy and destruction --------------------------------------------------------

GameObjectTables::GameObjectTables(FrequentValues& frequent)
    : GameObjectTablesBase()
#define TAMBER_GAMEOBJECT_KIND_TABLE_INIT(Stem, Type, Name, Declarable) , m_##Stem##Table(frequent)
          TAMBER_VARIABLE_KINDS(TAMBER_GAMEOBJECT_KIND_TABLE_INIT)
#undef TAMBER_GAMEOBJECT_KIND_TABLE_INIT
{
}
GameObjectTables::~GameObjectTables() = default;

GameObject::GameObject() : GameObjectTables(m_Frequent) {}

GameObject::GameObject(std::string_view name, std::string_view folder, bool loadItem)
    : GameObjectTables(m_Frequent), m_Name(name), m_Folder(folder)
{
    SetBuiltInVariables(false, loadItem);
}

GameObject::GameObject(const GameObject& other)
    : GameObjectTables(m_Frequent), m_Name(other.m_Name), m_Folder(other.m_Folder),
      m_NearFactor(other.m_NearFactor), m_FarFactor(other.m_FarFactor),
      m_HideFactor(other.m_HideFactor), m_ShadowCullFactor(other.m_ShadowCullFactor)
{
    m_Id = other.m_Id;
    m_TopPoint = other.m_TopPoint;
    const NodeRun run(&m_Frequent, m_Folder, m_Name);
    // Kind by kind in kind order; int64_vector variables are not copied.
    struct Copy
    {
        GameObject& to;
        SymbolTable& symbols;
        VariableKind kind;
    } copy{*this, SYMBOLTABLE(), VariableKind::Long};
    for (int32_t k = 0; k < kVariableKindCount; ++k)
    {
        copy.kind = static_cast<VariableKind>(k);
        if (copy.kind == VariableKind::Int64Vector)
            continue;
        other.ForEachVariable(
            copy.kind,
            [](void* context, int32_t id, const void* value) {
                Copy& c = *static_cast<Copy*>(context);
                c.to.AddAny(c.kind, c.symbols.GetOrAddId(c.symbols.GetName(id)), value);
                return true;
            },
            &copy);
    }
}

GameObject::~GameObject()
{
    m_Index.clear();
    SetPathInterpolator(nullptr);
    SetPath(nullptr);
    SetObstacleHandle(nullptr);
    SetAgentHandle(nullptr);
    SetContextHandle(nullptr);
}

namespace
{
// Releases the handle being replaced through its own destroy operation.
template <class Handle>
void ReplaceHandle(Handle*& slot, Handle* handle)
{
    if (slot && slot != handle)
        slot->destroy();
    slot = handle;
}
} // namespace

void GameObject::SetContextHandle(iCollisionContext* context)
{
    ReplaceHandle(m_Context, context);
}

void GameObject::SetAgentHandle(iAgent* agent)
{
    ReplaceHandle(m_Agent, agent);
}

void GameObject::SetObstacleHandle(iShape* obstacle)
{
    ReplaceHandle(m_Obstacle, obstacle);
}

void GameObject::SetPath(iPath* path)
{
    ReplaceHandle(m_Path, path);
}

void GameObject::SetPathInterpolator(PathInterpolator* interpolator)
{
    if (interpolator)
        interpolator->IncRefCount();
    if (m_PathInterpolator)
        m_PathInterpolator->DecRefCount();
    m_PathInterpolator = interpolator;
}

void GameObject::ClearObjectNameCounters()
{
    g_objectNameCounters.clear();
}

std::unordered_map<std::string, int32_t>& GameObject::GetObjectNameCounters()
{
    return g_objectNameCounters;
}

// Built-in variables --------------------------------------------------------------------------

namespace
{
// The name of a built-in variable. A string literal (which keeps its address for the whole run)
// or a need's name (keyed by its code) has its symbol ids looked up once per run, each when it
// is first asked for, so that new names get their ids in the order they always did; a composed
// text is looked up on every use.
class BuiltInName
{
public:
    // The list entries of a name: the name itself, its "value" list and its "pos" cursor.
    enum Entry : uint32_t
    {
        kSelf = 0,
        kValue = 1,
        kPos = 2
    };
    struct Literal
    {
    };

    template <size_t N>
    BuiltInName(const char (&literal)[N])
        : m_Text(literal, N - 1), m_Key(reinterpret_cast<uintptr_t>(literal))
    {
    }
    // A string literal of a table of built-ins.
    BuiltInName(const char* literal, Literal)
        : m_Text(literal), m_Key(reinterpret_cast<uintptr_t>(literal))
    {
    }
    BuiltInName(std::string_view text) : m_Text(text) {}
    BuiltInName(const std::string& text) : m_Text(text) {}
    // A name composed for a need code: `slot` tells the names of one code apart.
    BuiltInName(const std::string& text, int32_t code, uint32_t slot)
        : m_Text(text), m_Key(kNeedKey | (static_cast<uint64_t>(code) << 4) | slot)
    {
    }

    int32_t Id(Entry entry = kSelf) const;

private:
    static constexpr uint64_t kNeedKey = uint64_t(1) << 60;

    std::string_view m_Text;
    uint64_t m_Key = 0;
};

int32_t BuiltInName::Id(Entry entry) const
{
    static constexpr const char* kSuffixes[] = {"", "value", "pos"};
    const auto lookUp = [&] {
        if (entry == kSelf)
            return SYMBOLTABLE().GetOrAddId(m_Text);
        return SYMBOLTABLE().GetOrAddId(std::string(m_Text) + kSuffixes[entry]);
    };
    if (m_Key == 0)
        return lookUp();
    static std::unordered_map<uint64_t, int32_t> ids;
    auto [it, inserted] = ids.try_emplace((m_Key << 2) | entry, 0);
    if (inserted)
        it->second = lookUp();
    return it->second;
}

// A built-in variable with a fixed initial value, an entry of the tables below.
struct BuiltIn
{
    enum Type : uint8_t
    {
        Long,
        Short,
        ULong,
        Float,
        Bool,
        String, // empty
        Int64,
        Int,
        Vec3,     // zero
        Position, // no cell
        Morph,    // state 0
        Anim,
        IdList,    // an empty ulong_vector with `value` entries reserved
        FloatList, // an empty float_vector
        Cells,     // an empty int_vector with `value` entries reserved
        ActorList, // ids, values and cursor (see BuiltInAdder::ActorList)
        CellList,  // cells, values and cursor (see BuiltInAdder::CellList)
    };
    Type type;
    const char* name;
    double value = 0.0; // the number (a bool is 0 or 1), or the room a list reserves
};

// Adds built-in variables to an object and collects whether every add succeeded.
class BuiltInAdder
{
public:
    explicit BuiltInAdder(GameObject& object) : m_Object(object) {}

    bool Ok() const { return m_Ok; }

    template <VariableKind K>
    void Add(const BuiltInName& name, const VariableValue<K>& value,
             BuiltInName::Entry entry = BuiltInName::kSelf);
    // Created empty, with room reserved when asked; null when the create was refused.
    template <VariableKind K>
    VariableValue<K>* Create(const BuiltInName& name, size_t room = 0,
                             BuiltInName::Entry entry = BuiltInName::kSelf);

    void Long(const BuiltInName& name, int32_t v) { Add<VariableKind::Long>(name, v); }
    void Short(const BuiltInName& name, int16_t v) { Add<VariableKind::Short>(name, v); }
    void ULong(const BuiltInName& name, uint32_t v) { Add<VariableKind::ULong>(name, v); }
    void Float(const BuiltInName& name, float v) { Add<VariableKind::Float>(name, v); }
    void Bool(const BuiltInName& name, bool v) { Add<VariableKind::Bool>(name, v); }
    void String(const BuiltInName& name) { Add<VariableKind::String>(name, std::string()); }
    void Int64(const BuiltInName& name, int64_t v) { Add<VariableKind::Int64>(name, v); }
    void Int(const BuiltInName& name, int32_t v) { Add<VariableKind::Int>(name, v); }
    void Vec3(const BuiltInName& name) { Add<VariableKind::Vec3>(name, NiPoint3{}); }
    void Position(const BuiltInName& name) { Add<VariableKind::Position>(name, cPosition{}); }
    void Morph(const BuiltInName& name) { Add<VariableKind::MorphState>(name, MorphState(0)); }

    // An actor list: the ids, one value per id and a cursor.
    void ActorList(const BuiltInName& name, size_t room = 0);
    // A cell list: the cell indexes, one value per cell and a cursor.
    void CellList(const BuiltInName& name, size_t room);

    // Every entry of a table, in its order.
    template <size_t N>
    void Table(const BuiltIn (&table)[N])
    {
        Table(table, N);
    }
    void Table(const BuiltIn* table, size_t count);

private:
    GameObject& m_Object;
    bool m_Ok = true;
};

template <VariableKind K>
void BuiltInAdder::Add(const BuiltInName& name, const VariableValue<K>& value,
                       BuiltInName::Entry entry)
{
    if (!m_Object.AddById<K>(name.Id(entry), value))
        m_Ok = false;
}

template <VariableKind K>
VariableValue<K>* BuiltInAdder::Create(const BuiltInName& name, size_t room,
                                       BuiltInName::Entry entry)
{
    bool created = false;
    VariableValue<K>& list = m_Object.CreateById<K>(name.Id(entry), created);
    if (!created)
    {
        m_Ok = false;
        return nullptr;
    }
    if (room)
        list.reserve(room);
    return &list;
}

void BuiltInAdder::ActorList(const BuiltInName& name, size_t room)
{
    Create<VariableKind::ULongVector>(name, room);
    Create<VariableKind::FloatVector>(name, room, BuiltInName::kValue);
    Add<VariableKind::ULong>(name, 0, BuiltInName::kPos);
}

void BuiltInAdder::CellList(const BuiltInName& name, size_t room)
{
    Create<VariableKind::CellList>(name, room);
    Create<VariableKind::FloatVector>(name, room, BuiltInName::kValue);
    Add<VariableKind::ULong>(name, 0, BuiltInName::kPos);
}

void BuiltInAdder::Table(const BuiltIn* table, size_t count)
{
    for (const BuiltIn* entryEnd = table + count; table != entryEnd; ++table)
    {
        const BuiltIn& entry = *table;
        const BuiltInName name(entry.name, BuiltInName::Literal{});
        const double v = entry.value;
        // Only the list kinds read a room, and theirs is never negative.
        const size_t room = v > 0.0 ? static_cast<size_t>(v) : 0;
        switch (entry.type)
        {
        case BuiltIn::Long: Long(name, static_cast<int32_t>(v)); break;
        case BuiltIn::Short: Short(name, static_cast<int16_t>(v)); break;
        case BuiltIn::ULong: ULong(name, static_cast<uint32_t>(v)); break;
        case BuiltIn::Float: Float(name, static_cast<float>(v)); break;
        case BuiltIn::Bool: Bool(name, v != 0.0); break;
        case BuiltIn::String: String(name); break;
        case BuiltIn::Int64: Int64(name, static_cast<int64_t>(v)); break;
        case BuiltIn::Int: Int(name, static_cast<int32_t>(v)); break;
        case BuiltIn::Vec3: Vec3(name); break;
        case BuiltIn::Position: Position(name); break;
        case BuiltIn::Morph: Morph(name); break;
        case BuiltIn::Anim:
            Add<VariableKind::AnimCode>(name, AnimCode(static_cast<int32_t>(v)));
            break;
        case BuiltIn::IdList: Create<VariableKind::ULongVector>(name, room); break;
        case BuiltIn::FloatList: Create<VariableKind::FloatVector>(name, room); break;
        case BuiltIn::Cells: Create<VariableKind::CellList>(name, room); break;
        case BuiltIn::ActorList: ActorList(name, room); break;
        case BuiltIn::CellList: CellList(name, room); break;
        }
    }
}

// The built-ins of every object.
constexpr BuiltIn kBuiltInsEveryObject[] = {
    {BuiltIn::Position, "position"},
    {BuiltIn::Vec3, "translation"},
    {BuiltIn::Vec3, "rotation"},
    {BuiltIn::Float, "scale", 1.0},
    {BuiltIn::Float, "timescale", 1.0},
    {BuiltIn::Vec3, "offset"},
    {BuiltIn::Vec3, "heading"},
    {BuiltIn::Vec3, "dimension"},
    {BuiltIn::Float, "fineposx", 0.0},
    {BuiltIn::Float, "fineposy", 0.0},
    {BuiltIn::Int, "cell", -1},
    {BuiltIn::Anim, "animation", 110},
    {BuiltIn::Float, "animweight", 1.0},
    {BuiltIn::Int64, "creationtime", 0},
    {BuiltIn::Float, "time", -1.0},
    {BuiltIn::Bool, "stop", 0},
    {BuiltIn::Bool, "groundfixed", 0},
    {BuiltIn::String, "cast"},
    {BuiltIn::ULong, "parentid", 0},
    {BuiltIn::ULong, "childid", 0},
    {BuiltIn::IdList, "linkedobjects"},
};

constexpr BuiltIn kBuiltInsCamera[] = {
    {BuiltIn::Bool, "movemode", 0},       {BuiltIn::Vec3, "movestart"},
    {BuiltIn::Bool, "rotatemode", 0},     {BuiltIn::Vec3, "rotatecenter"},
    {BuiltIn::Long, "rotateposx", 0},     {BuiltIn::Float, "rotatestart", 0.0},
    {BuiltIn::Long, "lastmousex", 0},     {BuiltIn::Float, "minheight", 0.0},
    {BuiltIn::Float, "maxheight", 0.0},   {BuiltIn::Bool, "zoomlock", 0},
    {BuiltIn::Bool, "directmode", 0},
};

// Fences, doors and trains; trains then add their interactors.
constexpr BuiltIn kBuiltInsEnds[] = {
    {BuiltIn::Vec3, "fronttranslation"},
    {BuiltIn::Vec3, "backtranslation"},
};
constexpr BuiltIn kBuiltInsTrain[] = {
    {BuiltIn::ULong, "frontinteractor", 0},
    {BuiltIn::ULong, "backinteractor", 0},
    {BuiltIn::Bool, "frontinteractorfrontoriented", 1},
    {BuiltIn::Bool, "backinteractorfrontoriented", 1},
};

constexpr BuiltIn kBuiltInsActor[] = {
    {BuiltIn::Vec3, "lastmovetranslation"},
    {BuiltIn::Vec3, "lastmoverotation"},
    {BuiltIn::Vec3, "movetranslation"},
    {BuiltIn::Vec3, "moverotation"},
    {BuiltIn::Float, "movetime", 0.0},
    {BuiltIn::Float, "blendtime", 0.0},
    {BuiltIn::Short, "moveinterpolation", 0},
    {BuiltIn::Vec3, "basetranslation"},
    {BuiltIn::Vec3, "baserotation"},
    {BuiltIn::Vec3, "pivotrotation"},
    {BuiltIn::Bool, "indoor", 0},
    {BuiltIn::Bool, "colliding", 0},
    {BuiltIn::Int, "objectscancenter", -1},
    {BuiltIn::Int, "colliderscancenter", -1},
    {BuiltIn::Bool, "runmode", 0},
    {BuiltIn::Bool, "flymode", 0},
    {BuiltIn::Bool, "avoidmode", 0},
    {BuiltIn::Bool, "smoothmode", 0},
    {BuiltIn::Bool, "slidemode", 0},
    {BuiltIn::Bool, "waymode", 0},
    {BuiltIn::Bool, "watermode", 0},
    {BuiltIn::Bool, "gravitymode", 0},
    {BuiltIn::Bool, "divemode", 0},
    {BuiltIn::Position, "targetpos"},
    {BuiltIn::Vec3, "targetrotation"},
    {BuiltIn::Vec3, "targettranslation"},
    {BuiltIn::Float, "targetdir", -1.0},
    {BuiltIn::Anim, "targetanim", 0},
    {BuiltIn::Float, "animtime", 0.0},
    {BuiltIn::ULong, "interactorid", 0},
    {BuiltIn::Position, "interactorpos"},
    {BuiltIn::Float, "interactordir", 0.0},
    {BuiltIn::Long, "interactordiff", 0},
    {BuiltIn::Bool, "animcontrolled", 0},
    {BuiltIn::Bool, "mounted", 0},
    {BuiltIn::IdList, "colliderlist"},
    {BuiltIn::Long, "aistate", 1},
    {BuiltIn::Bool, "aistatechange", 0},
    {BuiltIn::Long, "aistatetarget", 0},
};

// After the needs of an actor or vehicle.
constexpr BuiltIn kBuiltInsAfterNeeds[] = {
    {BuiltIn::IdList, "newinteractorlist", 128},
    {BuiltIn::ActorList, "listescape"},
    {BuiltIn::Cells, "newcelllist", 121},
    {BuiltIn::Float, "health", 1.0},
    {BuiltIn::Float, "injury", 0.0},
};

// Animals: these, then the ground ones unless the animal navigates water, then the climate.
constexpr BuiltIn kBuiltInsAnimal[] = {
    {BuiltIn::Morph, "morphstate"},
    {BuiltIn::Float, "morphscale", 1.0},
    {BuiltIn::Float, "morphtimescale", 1.0},
    {BuiltIn::Int64, "lifecount", 0},
    {BuiltIn::Short, "sex", 0},
    {BuiltIn::Short, "mutation", 0},
    {BuiltIn::Int64, "gestationcount", -1},
    {BuiltIn::Bool, "sterile", 0},
    {BuiltIn::ActorList, "listherd"},
    {BuiltIn::ActorList, "listdoor"},
    {BuiltIn::ActorList, "listfence"},
    {BuiltIn::Float, "satherdsize", 1.0},
    {BuiltIn::Float, "heat", 0.0},
    {BuiltIn::Float, "cleanness", 1.0},
};
constexpr BuiltIn kBuiltInsAnimalGround[] = {
    {BuiltIn::Float, "satground", 1.0},
    {BuiltIn::Bool, "softground", 0},
    {BuiltIn::Float, "sathillyness", 1.0},
    {BuiltIn::Bool, "lowhillyness", 0},
};
constexpr BuiltIn kBuiltInsAnimalClimate[] = {
    {BuiltIn::Float, "sattemperature", 1.0},
    {BuiltIn::Bool, "lowtemperature", 0},
    {BuiltIn::Float, "trainlevel", 0.0},
};

// Visitors: these, the lists of the needs they have, then the rest.
constexpr BuiltIn kBuiltInsVisitor[] = {
    {BuiltIn::Morph, "morphstate"},
    {BuiltIn::CellList, "listwayside", 8},
    {BuiltIn::ActorList, "listdoor"},
};
constexpr BuiltIn kBuiltInsVisitorRest[] = {
    {BuiltIn::Float, "animalworld", 1.0},
    {BuiltIn::Float, "satdecoration", 1.0},
    {BuiltIn::Float, "satplants", 1.0},
    {BuiltIn::Float, "cleanness", 1.0},
    {BuiltIn::Int64, "money", 0},
    {BuiltIn::Int64, "maxmoney", 1000},
    {BuiltIn::ULong, "bracket", 1},
    {BuiltIn::Float, "preferreddirection", -1.0},
    {BuiltIn::Int, "lastwaycell", -1},
    {BuiltIn::FloatList, "listsatisfaction"},
};

constexpr BuiltIn kBuiltInsStaff[] = {
    {BuiltIn::ActorList, "listworkactor"},
    {BuiltIn::Float, "cleanness", 1.0},
};

constexpr BuiltIn kBuiltInsPlant[] = {
    {BuiltIn::Morph, "morphstate"},
    {BuiltIn::Float, "satisfaction", 0.5},
    {BuiltIn::Float, "sathumidity", 1.0},
    {BuiltIn::Bool, "lowhumidity", 0},
    {BuiltIn::Float, "satground", 1.0},
    {BuiltIn::Bool, "softground", 0},
    {BuiltIn::Float, "sattemperature", 1.0},
    {BuiltIn::Bool, "lowtemperature", 0},
    {BuiltIn::Float, "satirrigation", 1.0},
};

constexpr BuiltIn kBuiltInsGround[] = {
    {BuiltIn::Float, "irrigation", 0.0},
    {BuiltIn::Float, "decay", 0.0},
};

constexpr BuiltIn kBuiltInsVehicle[] = {
    {BuiltIn::Float, "velocity", 0.0},
    {BuiltIn::Long, "movestate", 0},
    {BuiltIn::Long, "nextmovestate", 0},
    {BuiltIn::Float, "covereddistance", 0.0},
    {BuiltIn::Float, "arclength", 0.0},
    {BuiltIn::Vec3, "rotatecenter"},
};

constexpr BuiltIn kBuiltInsDisplayName[] = {
    {BuiltIn::Bool, "objectnameuserdefined", 0},
    {BuiltIn::ULong, "objecticon", 0},
};

constexpr BuiltIn kBuiltInsMaintained[] = {
    {BuiltIn::Bool, "open", 1},
    {BuiltIn::Int64, "maintenancetotal", 0},
};

constexpr BuiltIn kBuiltInsFee[] = {
    {BuiltIn::Long, "income", 0},
    {BuiltIn::Int64, "incometotal", 0},
};

constexpr BuiltIn kBuiltInsResearch[] = {
    {BuiltIn::String, "researchname"},
    {BuiltIn::String, "researchfolder"},
    {BuiltIn::Float, "researchprogress", 0.0},
    {BuiltIn::Bool, "researchactivate", 0},
    {BuiltIn::Bool, "researchstop", 1},
    {BuiltIn::Bool, "researchmale", 0},
};

constexpr BuiltIn kBuiltInsJamblessRail[] = {
    {BuiltIn::Float, "frontrotation", 0.0},
    {BuiltIn::Float, "backrotation", 0.0},
};

// Whether the object is of the family (its bool variable of that id is true), and whether it
// has a float variable of the id: out of line, so that each of the many tests below compiles to
// a call instead of a copy of the look-up.
bool BuiltInFamily(const GameObject& o, int32_t flag)
{
    return o.GetBoolVariable(flag);
}

bool BuiltInHasFloat(const GameObject& o, int32_t id)
{
    return o.HasFloatVariable(id);
}

void AddNeeds(GameObject& o, BuiltInAdder& add)
{
    // The codes go into the need list only when this call created it.
    std::vector<NeedCode>* needList = add.Create<VariableKind::NeedList>("needlist");
    add.ULong("needlistpos", 0);

    for (int32_t code = 1; code < NeedCodes::kCount; ++code)
    {
        if (!BuiltInHasFloat(o, NeedCodes::GetNeedVariable(code)))
            continue;
        if (needList)
            needList->push_back(NeedCode(code));
        const std::string name = NeedCodes::GetName(code);
        add.Float(BuiltInName("sat" + name, code, 0), NeedCodes::GetInitialSatisfaction(code));
        if (NeedCodes::HasObjectList(code))
            add.ActorList(BuiltInName("list" + name, code, 1), 16);
        else
            add.Position(BuiltInName("pos" + name, code, 2));

        switch (code)
        {
        case 2: add.CellList("listrockside", 16); break;
        case 6: add.CellList("listswimwater", 32); break;
        case 14: add.CellList("listmud", 32); break;
        case 16: add.CellList("listwaterside", 32); break;
        case 17: add.CellList("listlawn", 32); break;
        case 21:
        case 22:
        case 25:
        {
            const char* list = code == 21 ? "listfleshactor"
                               : code == 22 ? "listfishactor"
                                            : "listinsectactor";
            if (!o.HasULongVectorVariableByName(list))
                add.ActorList(std::string_view(list));
            break;
        }
        default: break;
        }
    }

    add.Table(kBuiltInsAfterNeeds);

    if (BuiltInFamily(o, ANIMAL))
        add.Float("satisfaction", 0.5f);
    else if (BuiltInFamily(o, VISITOR) || BuiltInFamily(o, STAFF))
        add.Float("satisfaction", 1.0f);

    add.Float("climbheight", 0.0f);
    if (BuiltInHasFloat(o, MINFREESPACE))
        add.Float("satfreespace", 1.0f);
}
} // namespace

namespace
{
// The variables that the updates of the tick read from objects every time (the need, place,
// navigation, interactor-list, scan, state, decay and door updates): their look-ups skip the
// tables' index (VariableTable.h). Numbered or declared before an object gains its first
// variables, so that the first tables to hold them already number them. The ones numbered
// here get their numbers in this order, the order the updates read them in: the actor's kind
// and the scans' cells, the place, the needs and the interactor lists, what the lists read of
// the objects they look at, then what the need updates and the navigation read. An object's
// values lie in number order too (NodeRun), so that an update's reads share a few cache
// lines. Every id here is a parameter key or comes from the need tables: no name is looked up
// or entered (entering a name would change the ids of the names entered after it).
template <VariableKind K>
void Number(std::initializer_list<int32_t> ids)
{
    for (const int32_t id : ids)
        GameObject::Table<K>::Number(id);
}

void DeclareFrequentVariables()
{
    Number<VariableKind::Bool>({ANIMAL, VISITOR, STAFF, BOAT, COLLIDING});
    Number<VariableKind::Int>({CELL, OBJECTSCANCENTER, COLLIDERSCANCENTER});
    Number<VariableKind::ULongVector>({COLLIDERLIST});
    Number<VariableKind::Position>({POSITION});
    Number<VariableKind::NeedList>({NEEDLIST});
    Number<VariableKind::Bool>({ACTOR});
    Number<VariableKind::Long>({AISTATE});
    Number<VariableKind::Bool>({GRAVITYMODE});
    Number<VariableKind::Float>({INFLUENCERADIUS, SATISFACTION});
    Number<VariableKind::ULongVector>({NEWINTERACTORLIST});
    // The candidate lists whose emptiness the interactor update checks one after another.
    Number<VariableKind::ULongVector>({LISTESCAPE, LISTHERD, LISTDOOR, LISTFENCE, LISTFEEDFORAGEACTOR,
                                       LISTFISHACTOR, LISTFLESHACTOR, LISTINSECTACTOR,
                                       LISTRIDEACTOR, LISTSTROKEACTOR, LISTWORKACTOR});
    for (int32_t code = 1; code < NeedCodes::kCount; ++code)
        if (NeedCodes::HasObjectList(code))
            GameObject::Table<VariableKind::ULongVector>::Number(
                NeedTables::GetObjectListVariable(code));
    Number<VariableKind::Bool>({BUILDING, FENCE});
    Number<VariableKind::Float>({STABILITY, STRENGTH});
    Number<VariableKind::Bool>({DOOR, FEEDER, CATWALK});
    Number<VariableKind::AnimCode>({ANIMATION});
    Number<VariableKind::ULong>({INTERACTORID});
    Number<VariableKind::Bool>({INDOOR});
    Number<VariableKind::Int64>({MONEY});
    Number<VariableKind::Float>({HEALTH, INJURY});
    Number<VariableKind::Bool>({WATERNAVIGATOR});
    Number<VariableKind::Bool>({ANIMCONTROLLED, MOUNTED});
    Number<VariableKind::AnimCode>({TARGETANIM});
    Number<VariableKind::Bool>({CAMERA, RUNMODE});
    Number<VariableKind::Float>({MOVETIME, BLENDTIME});
    Number<VariableKind::Short>({MOVEINTERPOLATION});
    Number<VariableKind::Vec3>({
        MOVETRANSLATION, MOVEROTATION, LASTMOVETRANSLATION, LASTMOVEROTATION});
    Number<VariableKind::Long>({INTERACTORDIFF});
    Number<VariableKind::Float>({TARGETDIR});
    Number<VariableKind::Position>({TARGETPOS});
    Number<VariableKind::Vec3>({TRANSLATION, ROTATION, DIMENSION, STANDSPACE});
    Number<VariableKind::Float>({DIVEDEPTH, TERRAINSNAPDISTANCE, SWIMDEPTH, MORPHSCALE});
    Number<VariableKind::Bool>({FLYMODE, DIVEMODE});
    Number<VariableKind::Float>({ANIMTIME, TIMESTAND2, TIME2STAND});
    Number<VariableKind::Position>({INTERACTORPOS});
    Number<VariableKind::Float>({INTERACTORDIR, FINEPOSX, FINEPOSY});
    Number<VariableKind::Bool>({SMOOTHMODE, WAYMODE, WATERMODE, AVOIDMODE});
    Number<VariableKind::Float>({CLIMBHEIGHT});
    Number<VariableKind::Vec3>({FRONTTRANSLATION, BACKTRANSLATION});
    Number<VariableKind::Float>({STAIRHEIGHT, ENTRANCEHEIGHT});
    Number<VariableKind::Bool>({CELLWATER});
    Number<VariableKind::Vec3>({BASETRANSLATION, BASEROTATION});
    Number<VariableKind::Bool>({
        PLANT, VEHICLE, ENVIRONMENTANIMAL, OBSTACLE, OPEN, INTERACTORFRONT, INTERACTORBACK,
        INTERACTORLEFT, INTERACTORRIGHT});
    Number<VariableKind::String>({COLLISIONTYPE});
    Number<VariableKind::Long>({AISTATETARGET});
    Number<VariableKind::Bool>({AISTATECHANGE});
    Number<VariableKind::Int64>({CREATIONTIME});
    Number<VariableKind::Long>({DURATIONVISIT});
    Number<VariableKind::Float>({TIME, DECAY});
    for (const int32_t id :
         {AGEABILITY, AGEDEAD, BRIDGE, CELLLAWN, CELLMUD, CELLROCKSIDE, CELLWATERSIDE,
          CELLWAYSIDE, CONNECTIONDISTANCE, CURRENTSPEED, DECAYSPEED, FEAT, FEE, GESTATIONCOUNT,
          GRAPHIC, HEAT, INTERACTCOUNT, INTERACTDISTANCE, LIFECOUNT, LINKEDOBJECTS, LOOP,
          MAINTENANCE, MAXDECAY, MAXTIME, MAXTRAINLEVEL, MORPHSTATE, MORPHTIMESCALE, MUTATION,
          NEWCELLLIST, OFFERFLESH, SEX, STOP, TRAINLEVEL, TRAINSPEED, TUNNEL})
        VariableSlotIds::Declare(id);
    for (int32_t code = 1; code < NeedCodes::kCount; ++code)
        for (const int32_t id :
             {NeedCodes::GetNeedVariable(code), NeedTables::GetSatisfactionVariable(code),
              NeedTables::GetUseVariable(code), NeedTables::GetSpeedVariable(code),
              NeedTables::GetOfferVariable(code), NeedTables::GetObjectListVariable(code),
              NeedTables::GetObjectListValueVariable(code),
              NeedTables::GetObjectListPositionVariable(code),
              NeedTables::GetPositionVariable(code)})
            VariableSlotIds::Declare(id);
    // The object lists, their values and their places (parameter keys: no name look-ups, so
    // that building an object in the tick allocates nothing here).
    for (const int32_t id :
         {LISTDOOR, LISTDOORPOS, LISTDOORVALUE, LISTESCAPE, LISTESCAPEPOS, LISTESCAPEVALUE,
          LISTFEEDFORAGEACTOR, LISTFEEDFORAGEACTORPOS, LISTFEEDFORAGEACTORVALUE, LISTFENCE,
          LISTFENCEPOS, LISTFENCEVALUE, LISTFISHACTOR, LISTFISHACTORPOS, LISTFISHACTORVALUE,
          LISTFLESHACTOR, LISTFLESHACTORPOS, LISTFLESHACTORVALUE, LISTHERD, LISTHERDPOS,
          LISTHERDVALUE, LISTINSECTACTOR, LISTINSECTACTORPOS, LISTINSECTACTORVALUE, LISTRIDEACTOR,
          LISTRIDEACTORPOS, LISTRIDEACTORVALUE, LISTSTROKEACTOR, LISTSTROKEACTORPOS,
          LISTSTROKEACTORVALUE, LISTWORKACTOR, LISTWORKACTORPOS, LISTWORKACTORVALUE})
        VariableSlotIds::Declare(id);
}
} // namespace

bool GameObject::SetBuiltInVariables(bool reloadItem, bool loadItem)
{
    // The ids and their order are constant: declared once, before the first object is built.
    static const bool declared = (DeclareFrequentVariables(), true);
    (void)declared;
    // The frequently read values that the item and the built-ins give lie by number.
    const NodeRun run(&m_Frequent, m_Folder, m_Name);
    m_Index.clear();
    bool loaded = true;
    if (loadItem)
    {
        ObjectDefinitionStore& store = DATA();
        if (reloadItem)
            store.ReloadItem(m_Name, m_Folder);
        loaded = store.LoadItemIntoObject(*this, m_Name, m_Folder);
    }

    GameObject& o = *this;
    BuiltInAdder add(o);
    auto family = [&o](int32_t flag) { return BuiltInFamily(o, flag); };

    // 1. Every object.
    add.Table(kBuiltInsEveryObject);

    // 2. Cameras.
    if (family(CAMERA))
        add.Table(kBuiltInsCamera);

    // 3. Decaying objects.
    if (BuiltInHasFloat(o, DECAYSPEED))
        add.Float("decay", family(WASTECONTAINER) ? 1.0f : 0.0f);

    // 4, 5. Fences, doors and trains.
    if (family(FENCE) || family(DOOR))
        add.Table(kBuiltInsEnds);
    if (family(TRAIN))
    {
        add.Table(kBuiltInsEnds);
        add.Table(kBuiltInsTrain);
    }

    // 6. Actors.
    if (family(ACTOR))
        add.Table(kBuiltInsActor);

    // 7. Textured objects.
    if (HasStringListVariable(TEXTURELIST))
        add.Long("textureindex", -1);

    // 8. Needs.
    if (family(ANIMAL) || family(VISITOR) || family(STAFF) || family(VEHICLE))
        AddNeeds(o, add);

    // 9. Animals.
    if (family(ANIMAL))
    {
        add.Table(kBuiltInsAnimal);
        if (!family(WATERNAVIGATOR))
            add.Table(kBuiltInsAnimalGround);
        add.Table(kBuiltInsAnimalClimate);
    }

    // 10. Visitors.
    if (family(VISITOR))
    {
        add.Table(kBuiltInsVisitor);
        if (BuiltInHasFloat(o, NEEDSTROKE))
            add.ActorList("liststrokeactor");
        if (BuiltInHasFloat(o, NEEDRIDE))
            add.ActorList("listrideactor");
        if (BuiltInHasFloat(o, NEEDFEEDFORAGE))
            add.ActorList("listfeedforageactor");
        add.Table(kBuiltInsVisitorRest);
        if (family(RIOTER))
            add.ActorList("listfence");
    }

    // 11. Staff.
    if (family(STAFF))
        add.Table(kBuiltInsStaff);

    // 12. Plants.
    if (family(PLANT))
    {
        add.Table(kBuiltInsPlant);
        const bool minDepth = BuiltInHasFloat(o, MINWATERDEPTH);
        const bool maxDepth = BuiltInHasFloat(o, MAXWATERDEPTH);
        if (minDepth || maxDepth)
        {
            add.Float("satwaterdepth", 1.0f);
            if (maxDepth)
                add.Bool("highwaterdepth", false);
            if (minDepth)
                add.Bool("lowwaterdepth", false);
        }
    }

    // 13. Stocks.
    bool found = false;
    const uint32_t maxAmount = FindULongVariable(MAXAMOUNT, found);
    if (found)
        add.ULong("amount", maxAmount);

    // 14 to 17.
    if (family(GROUND))
        add.Table(kBuiltInsGround);
    if (family(BUILDING) || family(BRIDGE) || family(CATWALK))
        add.Float("entranceheight", 0.0f);
    if (family(BUILDING) || family(VEHICLE) || family(MOUNTABLE))
        add.Long("interactcount", 0);
    if (family(VEHICLE))
        add.Table(kBuiltInsVehicle);

    // 18. Influence.
    const float maxInfluence = FindFloatVariable(MAXINFLUENCERADIUS, found);
    if (found)
    {
        add.Float("influenceradius", maxInfluence);
        if (family(ANIMAL) || family(VISITOR) || (family(BUILDING) && m_Folder == "staffhome"))
        {
            if (float* radius = FindFloatVariable(INFLUENCERADIUS))
                *radius = maxInfluence;
        }
    }
    if (HasVec3Variable(MAXINFLUENCEOFFSET))
        add.Vec3("influenceoffset");

    // 19. Display name.
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(NarrowToWide(m_Folder));
    add.Add<VariableKind::WString>("objectname", language.GetText(NarrowToWide(m_Name)));
    add.Table(kBuiltInsDisplayName);

    // 20 to 22.
    if (HasLongVariable(MAINTENANCE))
        add.Table(kBuiltInsMaintained);
    if (HasLongVariable(MAXFEE))
    {
        add.Table(kBuiltInsFee);
        const int32_t defaultFee = FindLongVariable(DEFAULTFEE, found);
        if (found)
            add.Long("fee", defaultFee);
    }
    if (BuiltInHasFloat(o, GENE) && family(BUILDING))
        add.Table(kBuiltInsResearch);

    // 23. Food production; the water entries do not count towards the result.
    if (family(FOODPRODUCTION))
    {
        static const char* const kFoods[] = {"fish",  "forage", "fruit",      "grain", "vegetable",
                                             "flesh", "bamboo", "eucalyptus", "water"};
        for (const char* food : kFoods)
        {
            const std::string prod = std::string("prod") + food;
            const float size = FindFloatVariableByName(prod, found);
            if (!found)
                continue;
            BuiltInAdder foodAdd(o);
            BuiltInAdder& target = std::string_view(food) == "water" ? foodAdd : add;
            target.Float(prod + "permonth", 0.2f * size);
            target.Float(prod + "size", size);
            target.Bool(prod + "start", false);
            target.Bool(prod + "pause", false);
            target.Int64(std::string("fee") + food + "total", 0);
        }
    }

    // 24, 25.
    if (family(CELLWATER))
        add.Float("waterdepth", 0.0f);
    if (family(JAMBLESSRAIL))
        add.Table(kBuiltInsJamblessRail);

    // 26.
    ReadDistanceSettings();
    return loaded && add.Ok();
}

// Distance settings and display names --------------------------------------------------------

namespace
{
// "init\distance.ini", read once per process (a load that failed is tried again next time).
IniDocument& DistanceSettings()
{
    static IniDocument document(false, false);
    document.Load("init\\distance.ini", false, false);
    return document;
}

float DistanceSetting(IniDocument& document, const char* key)
{
    // A key that the file lacks reads as an empty text.
    const std::string text = document.FindKey(key) ? document.GetValue(0) : std::string();
    return WideToValue<float>(NarrowToWide(text));
}

// The factors of the distance settings, read from their texts when the file is first read;
// null while it cannot be read.
struct DistanceFactors
{
    float scale, nearDistance, farDistance, hide, shadowCull;
};

const DistanceFactors* ReadDistanceFactors()
{
    static std::optional<DistanceFactors> factors;
    if (!factors)
    {
        IniDocument& document = DistanceSettings();
        if (document.IsLoaded())
            factors = DistanceFactors{DistanceSetting(document, "distancescalefactor"),
                                      DistanceSetting(document, "neardistancefactor"),
                                      DistanceSetting(document, "fardistancefactor"),
                                      DistanceSetting(document, "hidedistancefactor"),
                                      DistanceSetting(document, "shadowculldistfactor")};
    }
    return factors ? &*factors : nullptr;
}

int32_t SizeId()
{
    static const int32_t id = SYMBOLTABLE().GetOrAddId("size");
    return id;
}

// The entry at index of a list, when the list exists and has one.
template <class List>
const typename List::value_type* EntryAt(const List& list, bool found, size_t index)
{
    return found && index < list.size() ? &list[index] : nullptr;
}
} // namespace

bool GameObject::ReadDistanceSettings()
{
    bool changed = false;
    bool found = false;

    // 1. Morph name and scales.
    std::string morphName;
    const MorphState morph = FindMorphStateVariable(MORPHSTATE, found);
    if (found && morph >= 0)
        morphName = shell::GetVariantName(static_cast<uint32_t>(morph));
    const float morphScale = HasFloatVariable(MORPHSCALE) ? FindFloatVariable(MORPHSCALE, found) : 1.0f;
    const float morphTimeScale =
        HasFloatVariable(MORPHTIMESCALE) ? FindFloatVariable(MORPHTIMESCALE, found) : 1.0f;

    // 2. Graphic variant: the last entry of GRAPHICARRAY that names the morph state.
    size_t variant = 0;
    const std::vector<std::string>& variants = FindStringListVariable(GRAPHICARRAY, found);
    if (found)
    {
        for (size_t i = 0; i < variants.size(); ++i)
            if (variants[i] == morphName)
                variant = i;
    }

    // 3. Cast of the variant.
    const std::vector<std::string>& casts = FindStringListVariable(GRAPHICCAST, found);
    if (const std::string* cast = EntryAt(casts, found, variant))
    {
        std::string* current = FindStringVariable(CAST);
        if (current && *current != *cast)
        {
            *current = *cast;
            changed = true;
        }
    }

    // 4. Half extents: half the "size", then the variant's graphic sizes.
    NiPoint3 half;
    bool extentsKnown = false;
    const NiPoint3& size = FindVec3Variable(SizeId(), found);
    if (found)
    {
        half = NiPoint3{size.x * 0.5f, size.y * 0.5f, size.z * 0.5f};
        extentsKnown = true;
    }
    const int32_t sizeLists[3] = {GRAPHICSIZEX, GRAPHICSIZEY, GRAPHICSIZEZ};
    float* components[3] = {&half.x, &half.y, &half.z};
    for (int axis = 0; axis < 3; ++axis)
    {
        const std::vector<float>& list = FindFloatVectorVariable(sizeLists[axis], found);
        if (const float* entry = EntryAt(list, found, variant))
        {
            *components[axis] = morphScale * *entry * 0.5f;
            extentsKnown = true;
        }
    }

    // 5. A new dimension and the view-distance factors derived from its volume. Without a
    // "size" or a graphic size the extent is unknown and the dimension stays as it is.
    NiPoint3* dimension = FindVec3Variable(DIMENSION);
    if (extentsKnown && dimension && !(*dimension == half))
    {
        *dimension = half;
        changed = true;
        if (const DistanceFactors* factors = ReadDistanceFactors())
        {
            const float volume = half.x * half.y * half.z;
            const float root = std::pow(volume, 1.0f / factors->scale);
            const float sizeFactor = volume / (root * root);
            if (!HasFloatVariable(NEARDISTANCE))
                m_NearFactor = factors->nearDistance * sizeFactor;
            if (!HasFloatVariable(FARDISTANCE))
                m_FarFactor = factors->farDistance * sizeFactor;
            if (!HasFloatVariable(HIDEDISTANCE))
                m_HideFactor = factors->hide * sizeFactor;
            if (!HasFloatVariable(SHADOWCULLDISTANCE))
                m_ShadowCullFactor = factors->shadowCull * sizeFactor;
        }
    }

    // 6. The object's own distances win.
    if (const float* v = Find<VariableKind::Float>(NEARDISTANCE))
        m_NearFactor = *v;
    if (const float* v = Find<VariableKind::Float>(FARDISTANCE))
        m_FarFactor = *v;
    if (const float* v = Find<VariableKind::Float>(HIDEDISTANCE))
        m_HideFactor = *v;
    if (const float* v = Find<VariableKind::Float>(SHADOWCULLDISTANCE))
        m_ShadowCullFactor = *v;

    // 7. Scale and time scale of the variant.
    if (float* scale = FindFloatVariable(SCALE))
    {
        const std::vector<float>& list = FindFloatVectorVariable(GRAPHICSCALE, found);
        const float* entry = EntryAt(list, found, variant);
        *scale = entry ? morphScale * *entry : morphScale;
    }
    if (float* timeScale = FindFloatVariable(TIMESCALE))
    {
        const std::vector<float>& list = FindFloatVectorVariable(GRAPHICTIMESCALE, found);
        const float* entry = EntryAt(list, found, variant);
        *timeScale = entry ? morphTimeScale * *entry : morphTimeScale;
    }

    // 8.
    UpdateTopPoint();
    return changed;
}

void GameObject::InitObjectName()
{
    std::u16string* objectName = FindWStringVariable(OBJECTNAME);
    if (!objectName)
        return;
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(NarrowToWide(m_Folder));
    *objectName = language.GetText(NarrowToWide(m_Name));
    if (GetBoolVariable(ANIMAL) || GetBoolVariable(STAFF) || GetBoolVariable(VISITOR))
    {
        const int32_t number = ++g_objectNameCounters[m_Name];
        *objectName += u' ';
        *objectName += NarrowToWide(std::to_string(number));
    }
}

// Helpers -------------------------------------------------------------------------------------

GameObject::TopPoint* GameObject::UpdateTopPoint()
{
    bool found = false;
    const NiPoint3& t = FindVec3Variable(TRANSLATION, found);
    const NiPoint3& d = FindVec3Variable(DIMENSION, found);
    m_TopPoint.radius = d.Length();
    m_TopPoint.x = t.x;
    m_TopPoint.y = t.y;
    m_TopPoint.z = t.z + d.z;
    return &m_TopPoint;
}

GameObject::TopPoint* GameObject::GetTopPoint()
{
    bool found = false;
    const NiPoint3& t = FindVec3Variable(TRANSLATION, found);
    const NiPoint3& d = FindVec3Variable(DIMENSION, found);
    m_TopPoint.x = t.x;
    m_TopPoint.y = t.y;
    m_TopPoint.z = t.z + d.z;
    return &m_TopPoint;
}

void GameObject::SetOpen(bool open, bool playArgument)
{
    bool* openFlag = FindBoolVariable(OPEN);
    if (!openFlag)
        return;
    *openFlag = open;
    if (open)
    {
        StartObjectEffectById(m_Id, playArgument);
        m_RenderMode = 0;
    }
    else
    {
        StopObjectEffectById(m_Id);
        m_RenderMode = 6;
    }
    // A food producer's production controls follow its open state; the build-object panel
    // cancels production only when it shows this producer in food-production mode.
    if (GetBoolVariable(FOODPRODUCTION))
        OBJECTINFOBUILD().ProducerOpenChanged(m_Id);
}

std::string ByteToHex(uint8_t byte)
{
    static const char kDigits[] = "0123456789abcdef";
    return std::string{kDigits[byte >> 4], kDigits[byte & 0x0F]};
}

uint8_t HexPairToByte(char high, char low)
{
    auto value = [](char c) {
        const int code = static_cast<unsigned char>(c);
        return code < 87 ? code - 48 : code - 87;
    };
    return static_cast<uint8_t>((value(high) * 16 + value(low)) & 0xFF);
}
