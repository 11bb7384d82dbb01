// The variables of a game object in the save game, and the running numbers of the default
// object names ("objectcounter").
#include "game/world/GameObject.h"

#include "game/data/ObjectDefinitionStore.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/world/LoadSaveImpl.h"
#include "game/world/PathEngineStringOutputStream.h"
#include "game/world/SymbolTable.h"

#include "platform/pathengine/PathEngine.h"

#include <algorithm>
#include <string>
#include <type_traits>

namespace
{
constexpr int64_t kMaxMissingListEntries = LoadSaveImpl::kMaxMissingListEntries;

const char* const kMatrixNames[3][3] = {
    {"0x0", "0x1", "0x2"}, {"1x0", "1x1", "1x2"}, {"2x0", "2x1", "2x2"}};

// A stored value as a value of the variable's element type (enumerations through their number).
template <class Element, class Stored>
Element FromStored(const Stored& stored)
{
    if constexpr (std::is_enum_v<Element>)
        return static_cast<Element>(static_cast<int32_t>(stored));
    else
        return static_cast<Element>(stored);
}

bool IsDeclared(const std::string& name)
{
    return DATA().HasParameterType(name);
}

template <VariableKind K, class Stored>
bool SaveScalars(const GameObject& object, LoadSaveImpl& document, bool writeDeclared)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, value] : object.GetTable<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || (!writeDeclared && IsDeclared(name)))
            continue;
        if (!document.WriteAny<Stored>(name, static_cast<Stored>(value)))
            return false;
    }
    return true;
}

template <VariableKind K, class Stored>
bool SaveVectors(const GameObject& object, LoadSaveImpl& document)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, values] : object.GetTable<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || IsDeclared(name))
            continue;
        if (!document.BeginSection(name))
            return false;
        if (!document.WriteLong("size", static_cast<int32_t>(values.size())))
            return false;
        if (document.SelectVector<Stored>("btag"))
            if (std::vector<Stored>* stored = document.GetCurrentVector()->GetVector<Stored>())
                for (const auto& value : values)
                    stored->push_back(static_cast<Stored>(value));
        document.EndSection();
    }
    return true;
}

template <VariableKind K, class Stored>
bool SaveStringVectors(const GameObject& object, LoadSaveImpl& document)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, values] : object.GetTable<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || IsDeclared(name))
            continue;
        if (!document.BeginSection(name))
            return false;
        if (!document.WriteLong("size", static_cast<int32_t>(values.size())))
            return false;
        for (size_t i = 0; i < values.size(); ++i)
            document.WriteAny<Stored>(std::to_string(i), values[i]);
        document.EndSection();
    }
    return true;
}

bool SaveVec3s(const GameObject& object, LoadSaveImpl& document)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, value] : object.GetTable<VariableKind::Vec3>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || IsDeclared(name))
            continue;
        if (!document.BeginSection(name) || !document.WriteFloat("x", value.x) ||
            !document.WriteFloat("y", value.y) || !document.WriteFloat("z", value.z))
            return false;
        document.EndSection();
    }
    return true;
}

bool SavePositions(const GameObject& object, LoadSaveImpl& document)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, value] : object.GetTable<VariableKind::Position>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || IsDeclared(name))
            continue;
        if (!document.BeginSection(name) || !document.WriteLong("x", value.x) ||
            !document.WriteLong("y", value.y) || !document.WriteLong("cell", value.cell))
            return false;
        document.EndSection();
    }
    return true;
}

bool SaveMatrices(const GameObject& object, LoadSaveImpl& document)
{
    SymbolTable& symbols = SYMBOLTABLE();
    for (const auto& [id, value] : object.GetTable<VariableKind::Matrix3>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || IsDeclared(name))
            continue;
        if (!document.BeginSection(name))
            return false;
        for (int row = 0; row < 3; ++row)
            for (int column = 0; column < 3; ++column)
                if (!document.WriteFloat(kMatrixNames[row][column], value.m[row][column]))
                    return false;
        document.EndSection();
    }
    return true;
}

bool SavePath(const GameObject& object, LoadSaveImpl& document)
{
    iPath* path = object.GetPath();
    const iMesh* mesh = COLLISIONSYSTEM().GetPathfindingMesh();
    if (!path || !mesh)
        return true;
    PathEngineStringOutputStream stream;
    mesh->savePath(path, &stream);
    std::string text;
    text.reserve(stream.GetString().size() * 2);
    for (char byte : stream.GetString())
        text += ByteToHex(static_cast<uint8_t>(byte));
    return document.WriteString("path", text);
}

// Reads the components of one composite variable; false when one is missing (the element has
// been left then).
template <class Value, class Read>
bool ReadComposite(LoadSaveImpl& document, const std::string& name, Value& value, Read read)
{
    if (!document.BeginSection(name))
        return true;
    const bool complete = read(value);
    document.EndSection();
    return complete;
}
} // namespace

bool GameObject::SaveVariables(int32_t) const
{
    LoadSaveImpl& d = XMLDOCUMENT();
    using K = VariableKind;
    return SaveScalars<K::Long, int32_t>(*this, d, false) &&
           SaveScalars<K::Short, int16_t>(*this, d, false) &&
           SaveScalars<K::Char, char>(*this, d, false) &&
           SaveScalars<K::Float, float>(*this, d, false) &&
           SaveScalars<K::Double, double>(*this, d, false) &&
           SaveScalars<K::String, std::string>(*this, d, false) &&
           SaveScalars<K::WString, std::u16string>(*this, d, false) &&
           SaveScalars<K::Bool, bool>(*this, d, false) &&
           SaveScalars<K::ULong, uint32_t>(*this, d, false) &&
           SaveScalars<K::UShort, uint16_t>(*this, d, false) &&
           SaveScalars<K::UChar, uint8_t>(*this, d, false) &&
           SaveScalars<K::Int64, int64_t>(*this, d, false) &&
           SaveScalars<K::Int, int32_t>(*this, d, true) && SavePath(*this, d) &&
           SaveVec3s(*this, d) && SavePositions(*this, d) &&
           SaveScalars<K::AnimCode, int32_t>(*this, d, true) &&
           SaveScalars<K::NeedCode, int32_t>(*this, d, true) &&
           SaveScalars<K::MorphState, int32_t>(*this, d, true) && SaveMatrices(*this, d) &&
           SaveVectors<K::LongVector, int32_t>(*this, d) &&
           SaveVectors<K::ShortVector, int16_t>(*this, d) &&
           SaveVectors<K::CharVector, char>(*this, d) &&
           SaveVectors<K::FloatVector, float>(*this, d) &&
           SaveVectors<K::DoubleVector, double>(*this, d) &&
           SaveStringVectors<K::StringList, std::string>(*this, d) &&
           SaveStringVectors<K::WStringVector, std::u16string>(*this, d) &&
           SaveVectors<K::BoolVector, bool>(*this, d) &&
           SaveVectors<K::ULongVector, uint32_t>(*this, d) &&
           SaveVectors<K::UShortVector, uint16_t>(*this, d) &&
           SaveVectors<K::UCharVector, uint8_t>(*this, d) &&
           SaveVectors<K::CellList, XmlInt>(*this, d) &&
           SaveVectors<K::AnimCodeVector, XmlInt>(*this, d) &&
           SaveVectors<K::NeedList, XmlInt>(*this, d);
}

template <VariableKind K, class Stored>
void GameObject::LoadScalars(bool skipDeclared)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    SymbolTable& symbols = SYMBOLTABLE();
    for (auto& [id, value] : TableOf<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || (skipDeclared && IsDeclared(name)))
            continue;
        Stored stored{};
        if (document.ReadAny<Stored>(name, stored))
            value = static_cast<VariableValue<K>>(stored);
    }
}

template <VariableKind K, class Stored>
void GameObject::LoadVectors()
{
    using Element = typename VariableValue<K>::value_type;
    LoadSaveImpl& document = XMLDOCUMENT();
    SymbolTable& symbols = SYMBOLTABLE();
    for (auto& [id, values] : TableOf<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || !document.BeginSection(name))
            continue;
        int32_t size = 0;
        const bool hasSize = document.ReadValue("size", size);
        std::vector<Stored>* stored = nullptr;
        if (document.SelectVector<Stored>("btag"))
        {
            // A stored vector of another element type is not this variable's: it keeps its
            // values.
            stored = document.GetCurrentVector()->GetVector<Stored>();
            if (!stored)
            {
                document.EndSection();
                continue;
            }
        }
        const int64_t limit =
            (stored ? static_cast<int64_t>(stored->size()) : 0) + kMaxMissingListEntries;
        if (!hasSize || size < 0 || size > limit)
        {
            document.EndSection();
            return;
        }
        values.resize(static_cast<size_t>(size));
        if (stored)
        {
            for (size_t position = values.size(); position-- > 0 && !stored->empty();)
            {
                values[position] = FromStored<Element>(static_cast<Stored>(stored->back()));
                stored->pop_back();
            }
        }
        document.EndSection();
    }
}

template <VariableKind K>
void GameObject::LoadStringVectors()
{
    using Element = typename VariableValue<K>::value_type;
    LoadSaveImpl& document = XMLDOCUMENT();
    SymbolTable& symbols = SYMBOLTABLE();
    for (auto& [id, values] : TableOf<K>())
    {
        const std::string& name = symbols.GetName(id);
        if (name.empty() || !document.BeginSection(name))
            continue;
        int32_t size = 0;
        const bool hasSize = document.ReadValue("size", size);
        const XmlNode* element = document.GetCurrent();
        const int64_t limit =
            (element ? static_cast<int64_t>(element->GetEntries().size()) : 0) +
            kMaxMissingListEntries;
        if (!hasSize || size < 0 || size > limit)
        {
            document.EndSection();
            return;
        }
        values.resize(static_cast<size_t>(size));
        for (size_t i = values.size(); i-- > 0;)
        {
            Element entry;
            if (document.ReadAny<Element>(std::to_string(i), entry))
                values[i] = std::move(entry);
        }
        document.EndSection();
    }
}

void GameObject::LoadPath()
{
    iMesh* mesh = COLLISIONSYSTEM().GetPathfindingMesh();
    if (!mesh)
        return;
    std::string text;
    if (!XMLDOCUMENT().ReadValue("path", text))
        return;
    std::string bytes;
    bytes.reserve(text.size() / 2);
    // An odd last digit has no partner and is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(HexPairToByte(text[i], text[i + 1]));
    iPath* path = mesh->loadPath(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Bytes the library does not take as a path leave the current path as it is.
    if (path && path != m_Path)
        SetPath(path);
}

bool GameObject::LoadVariables(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    using K = VariableKind;
    LoadScalars<K::Long, int32_t>(false);
    LoadScalars<K::Short, int16_t>(false);
    LoadScalars<K::Char, char>(false);
    LoadScalars<K::Float, float>(false);
    LoadScalars<K::Double, double>(false);
    LoadScalars<K::String, std::string>(false);
    LoadScalars<K::WString, std::u16string>(false);
    LoadScalars<K::Bool, bool>(false);
    LoadScalars<K::ULong, uint32_t>(false);
    LoadScalars<K::UShort, uint16_t>(false);
    LoadScalars<K::UChar, uint8_t>(false);
    LoadScalars<K::Int64, int64_t>(false);
    LoadScalars<K::Int, int32_t>(true);
    LoadPath();
    SymbolTable& symbols = SYMBOLTABLE();
    for (auto& [id, value] : m_Vec3Table)
    {
        if (!ReadComposite(document, symbols.GetName(id), value, [&](NiPoint3& v) {
                return document.ReadValue("x", v.x) && document.ReadValue("y", v.y) &&
                       document.ReadValue("z", v.z);
            }))
            break;
    }
    for (auto& [id, value] : m_PositionTable)
    {
        if (!ReadComposite(document, symbols.GetName(id), value, [&](cPosition& v) {
                return document.ReadValue("x", v.x) && document.ReadValue("y", v.y) &&
                       document.ReadValue("cell", v.cell);
            }))
            break;
    }
    LoadScalars<K::AnimCode, int32_t>(true);
    LoadScalars<K::NeedCode, int32_t>(true);
    LoadScalars<K::MorphState, int32_t>(true);
    for (auto& [id, value] : m_Matrix3Table)
    {
        if (!ReadComposite(document, symbols.GetName(id), value, [&](NiMatrix3& v) {
                for (int row = 0; row < 3; ++row)
                    for (int column = 0; column < 3; ++column)
                        if (!document.ReadValue(kMatrixNames[row][column], v.m[row][column]))
                            return false;
                return true;
            }))
            break;
    }
    LoadVectors<K::LongVector, int32_t>();
    LoadVectors<K::ShortVector, int16_t>();
    LoadVectors<K::CharVector, char>();
    LoadVectors<K::FloatVector, float>();
    LoadVectors<K::DoubleVector, double>();
    LoadStringVectors<K::StringList>();
    LoadStringVectors<K::WStringVector>();
    LoadVectors<K::BoolVector, bool>();
    LoadVectors<K::ULongVector, uint32_t>();
    LoadVectors<K::UShortVector, uint16_t>();
    LoadVectors<K::UCharVector, uint8_t>();
    LoadVectors<K::CellList, XmlInt>();
    LoadVectors<K::AnimCodeVector, XmlInt>();
    LoadVectors<K::NeedList, XmlInt>();
    return true;
}

bool SaveObjectNameCounters(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    if (!document.BeginSection("objectcounter"))
        return false;
    const auto& counters = GameObject::GetObjectNameCounters();
    if (!document.WriteInt("numobjectcounters", static_cast<uint32_t>(counters.size())))
        return false;
    uint32_t k = 0;
    for (const auto& [name, number] : counters)
    {
        if (document.BeginSection(std::to_string(k++)))
        {
            if (!document.WriteString("n", name) ||
                !document.WriteInt("c", static_cast<uint32_t>(number)))
                return false;
            document.EndSection();
        }
    }
    document.EndSection();
    return true;
}

bool LoadObjectNameCounters(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    if (!document.BeginSection("objectcounter"))
        return false;
    uint32_t count = 0;
    if (!document.ReadInt("numobjectcounters", count))
    {
        document.EndSection();
        return false;
    }
    auto& counters = GameObject::GetObjectNameCounters();
    // Only the entries that are there are visited, whatever the count claims.
    for (const std::string& element : document.IndexedChildren(count))
    {
        if (!document.BeginSection(element))
            continue;
        std::string name;
        uint32_t number = 0;
        // An entry without a name counts for no item.
        if (document.ReadValue("n", name))
        {
            document.ReadInt("c", number);
            counters[name] = static_cast<int32_t>(number);
        }
        document.EndSection();
    }
    document.EndSection();
    return true;
}
