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
// Slack a list's declared size may have over the entries really found, used by ReadVector and
// ReadStringVector before they resize. Widened to int64_t so that the sum of entry count and slack
// is worked out in 64 bits.
constexpr int64_t kMaxMissingListEntries = LoadSaveImpl::kMaxMissingListEntries;

// Entry names of a matrix, indexed [row][column]: row 1, column 2 is "1x2". WriteMatrix and
// ReadMatrix share the table, so a changed name no longer matches the matrices in existing saves.
const char* const kMatrixNames[3][3] = {
    {"0x0", "0x1", "0x2"}, {"1x0", "1x1", "1x2"}, {"2x0", "2x1", "2x2"}};

// A stored value as a value of the variable's element type (enumerations through their number).
template <class Element, class Stored>
Element FromStored(const Stored& stored)
{
    // The detour through int32_t must be compiled for enumerations only: applied to a float
    // element it would cut 2.5 to 2.
    if constexpr (std::is_enum_v<Element>)
        return static_cast<Element>(static_cast<int32_t>(stored));
    else
        return static_cast<Element>(stored);
}

// True when the data store knows a parameter type for the name. The walks use this to tell
// declared variables from those that exist on the object alone.
bool IsDeclared(const std::string& name)
{
    return DATA().HasParameterType(name);
}

// Saving walks a kind's table once for all kinds (the names, the declared ones left out, the
// elements); only the writing of one value is a function per value type.
struct SaveWalk
{
    // Both references are borrowed for one ForEachVariable call. The walk itself lives on the
    // stack of the function that starts it and travels through the table walk as the untyped
    // context pointer.
    LoadSaveImpl& document;
    SymbolTable& symbols;
    // Read by SaveScalarVariable only; SaveElementVariable leaves declared variables out whatever
    // this says.
    bool writeDeclared;
    // A scalar under its name.
    bool (*write)(LoadSaveImpl& document, const std::string& name, const void* value);
    // The parts of a list or composite, in its element; false stops the save.
    bool (*writeParts)(LoadSaveImpl& document, const void* value);
};

// Callback for one scalar. True means "go on", so a variable without a name, or a declared one
// that is not wanted, is passed over without ending the save; false comes only from a failed
// write.
bool SaveScalarVariable(void* context, int32_t id, const void* value)
{
    const SaveWalk& walk = *static_cast<const SaveWalk*>(context);
    const std::string& name = walk.symbols.GetName(id);
    if (name.empty() || (!walk.writeDeclared && IsDeclared(name)))
        return true;
    return walk.write(walk.document, name, value);
}

// Callback for one list or composite. It opens an element under the variable's name, so the part
// names ("x", "size", "0") cannot collide with those of other variables.
bool SaveElementVariable(void* context, int32_t id, const void* value)
{
    const SaveWalk& walk = *static_cast<const SaveWalk*>(context);
    const std::string& name = walk.symbols.GetName(id);
    if (name.empty() || IsDeclared(name))
        return true;
    if (!walk.document.BeginSection(name) || !walk.writeParts(walk.document, value))
        return false;
    walk.document.EndSection();
    return true;
}

// Instantiated per value type to fit SaveWalk::write. The pointer is cast without a check, so
// Value must be the type held in the table being walked; SaveScalars ensures this by deriving it
// from the same kind it passes to ForEachVariable.
template <class Value, class Stored>
bool WriteStoredScalar(LoadSaveImpl& document, const std::string& name, const void* value)
{
    return document.WriteAny<Stored>(name, static_cast<Stored>(*static_cast<const Value*>(value)));
}

// Writes the element count as "size" and the elements as one typed vector under "btag". Stored
// must be the type ReadVector asks for with this kind, since a vector of another type is ignored
// on load.
template <class Value, class Stored>
bool WriteVector(LoadSaveImpl& document, const void* value)
{
    const Value& values = *static_cast<const Value*>(value);
    if (!document.WriteLong("size", static_cast<int32_t>(values.size())))
        return false;
    // The elements are converted one by one because Stored may differ from the variable's element
    // type, as with the kinds saved as XmlInt.
    if (document.SelectVector<Stored>("btag"))
        if (std::vector<Stored>* stored = document.GetCurrentVector()->GetVector<Stored>())
            for (const auto& entry : values)
                stored->push_back(static_cast<Stored>(entry));
    return true;
}

// Strings get an entry each instead of a typed vector: {"a", "b"} becomes size 2, "0" = "a" and
// "1" = "b".
template <class Value, class Stored>
bool WriteStringVector(LoadSaveImpl& document, const void* value)
{
    const Value& values = *static_cast<const Value*>(value);
    if (!document.WriteLong("size", static_cast<int32_t>(values.size())))
        return false;
    for (size_t i = 0; i < values.size(); ++i)
        document.WriteAny<Stored>(std::to_string(i), values[i]);
    return true;
}

bool WriteVec3(LoadSaveImpl& document, const void* value)
{
    const NiPoint3& v = *static_cast<const NiPoint3*>(value);
    return document.WriteFloat("x", v.x) && document.WriteFloat("y", v.y) &&
           document.WriteFloat("z", v.z);
}

bool WritePosition(LoadSaveImpl& document, const void* value)
{
    const cPosition& v = *static_cast<const cPosition*>(value);
    return document.WriteLong("x", v.x) && document.WriteLong("y", v.y) &&
           document.WriteLong("cell", v.cell);
}

// Stops at the first entry that cannot be written; the false travels through SaveElementVariable
// and SaveElements up to SaveVariables.
bool WriteMatrix(LoadSaveImpl& document, const void* value)
{
    const NiMatrix3& v = *static_cast<const NiMatrix3*>(value);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!document.WriteFloat(kMatrixNames[row][column], v.m[row][column]))
                return false;
    return true;
}

// Saves all scalars of kind K, each converted to Stored. K picks both the table and the type its
// values are read as, so the two cannot drift apart.
template <VariableKind K, class Stored>
bool SaveScalars(const GameObject& object, LoadSaveImpl& document, bool writeDeclared)
{
    // The parts writer can be null, because SaveScalarVariable never calls it; SaveElements leaves
    // out the scalar writer for the same reason.
    SaveWalk walk{document, SYMBOLTABLE(), writeDeclared,
                  &WriteStoredScalar<VariableValue<K>, Stored>, nullptr};
    return object.ForEachVariable(K, &SaveScalarVariable, &walk);
}

bool SaveElements(const GameObject& object, LoadSaveImpl& document, VariableKind kind,
                  bool (*writeParts)(LoadSaveImpl&, const void*))
{
    SaveWalk walk{document, SYMBOLTABLE(), false, nullptr, writeParts};
    return object.ForEachVariable(kind, &SaveElementVariable, &walk);
}

template <VariableKind K, class Stored>
bool SaveVectors(const GameObject& object, LoadSaveImpl& document)
{
    return SaveElements(object, document, K, &WriteVector<VariableValue<K>, Stored>);
}

template <VariableKind K, class Stored>
bool SaveStringVectors(const GameObject& object, LoadSaveImpl& document)
{
    return SaveElements(object, document, K, &WriteStringVector<VariableValue<K>, Stored>);
}

// Stores the path as the path library's own serialized bytes, turned into hex digits so that
// binary data fits in a text entry. An object without a path, or a world without a pathfinding
// mesh, writes no entry and still counts as success.
bool SavePath(const GameObject& object, LoadSaveImpl& document)
{
    iPath* path = object.GetPath();
    const iMesh* mesh = COLLISIONSYSTEM().GetPathfindingMesh();
    if (!path || !mesh)
        return true;
    PathEngineStringOutputStream stream;
    mesh->savePath(path, &stream);
    std::string text;
    // Two digits per byte: 3 bytes become 6 characters.
    text.reserve(stream.GetString().size() * 2);
    // The cast keeps bytes from 0x80 up in the range 128 to 255 where char is signed.
    for (char byte : stream.GetString())
        text += ByteToHex(static_cast<uint8_t>(byte));
    return document.WriteString("path", text);
}

// Loading walks the tables the same way: the values the object has are read over from the
// entries of their names.
struct LoadWalk
{
    // As in SaveWalk, the references are borrowed for a single walk, and only the callback that
    // belongs to the running walk is set.
    LoadSaveImpl& document;
    SymbolTable& symbols;
    // Looked at by LoadScalarVariable alone. The list and composite walks read whatever element is
    // found under the name.
    bool skipDeclared;
    // A scalar from the entry of its name; a read that fails leaves the value as it was.
    void (*read)(LoadSaveImpl& document, const std::string& name, void* value);
    // The parts of a list or composite, in its element; false stops the kind's walk.
    bool (*readParts)(LoadSaveImpl& document, void* value);
    // The entries of a list, in its element, given the size the element declares (when it
    // has one); false stops the kind's walk.
    bool (*readList)(LoadSaveImpl& document, bool hasSize, int32_t size, void* value);
};

// Returns true even when the entry is missing, so one absent scalar never keeps the others of its
// kind from loading.
bool LoadScalarVariable(void* context, int32_t id, void* value)
{
    const LoadWalk& walk = *static_cast<const LoadWalk*>(context);
    const std::string& name = walk.symbols.GetName(id);
    if (name.empty() || (walk.skipDeclared && IsDeclared(name)))
        return true;
    walk.read(walk.document, name, value);
    return true;
}

// A composite whose part is missing stops its kind (the element has been left then); one
// without an element is skipped.
bool LoadCompositeVariable(void* context, int32_t id, void* value)
{
    const LoadWalk& walk = *static_cast<const LoadWalk*>(context);
    if (!walk.document.BeginSection(walk.symbols.GetName(id)))
        return true;
    // The result is kept until the element has been left; returning straight from a failed read
    // would leave the document inside it, and the following variables would be looked up in the
    // wrong place.
    const bool complete = walk.readParts(walk.document, value);
    walk.document.EndSection();
    return complete;
}

// Callback for one list: opens its element, reads "size" and hands both facts to the reader of the
// value type. A list without a name or an element keeps its contents and the walk goes on.
bool LoadListVariable(void* context, int32_t id, void* value)
{
    const LoadWalk& walk = *static_cast<const LoadWalk*>(context);
    const std::string& name = walk.symbols.GetName(id);
    if (name.empty() || !walk.document.BeginSection(name))
        return true;
    // Whether "size" was found is passed on separately, as a size of 0 is a valid empty list and
    // must not be confused with a missing entry.
    int32_t size = 0;
    const bool hasSize = walk.document.ReadValue("size", size);
    const bool goOn = walk.readList(walk.document, hasSize, size, value);
    walk.document.EndSection();
    return goOn;
}

template <class Value, class Stored>
void ReadStoredScalar(LoadSaveImpl& document, const std::string& name, void* value)
{
    // Reads into a temporary and converts only on success, so the variable is never overwritten
    // with the default made here.
    Stored stored{};
    if (document.ReadAny<Stored>(name, stored))
        *static_cast<Value*>(value) = static_cast<Value>(stored);
}

// Counterpart of WriteVector. False, for a missing or implausible size, ends the walk for this
// kind: the lists after it keep their values, while LoadVariables carries on with the next kind.
template <class Value, class Stored>
bool ReadVector(LoadSaveImpl& document, bool hasSize, int32_t size, void* value)
{
    using Element = typename Value::value_type;
    Value& values = *static_cast<Value*>(value);
    std::vector<Stored>* stored = nullptr;
    if (document.SelectVector<Stored>("btag"))
    {
        // A stored vector of another element type is not this variable's: it keeps its values.
        stored = document.GetCurrentVector()->GetVector<Stored>();
        // Checked before the size, so a mismatched type skips just this variable and does not end
        // the walk of the kind.
        if (!stored)
            return true;
    }
    // Ties the size to what was really stored: with 10 stored elements at most 10 plus the slack
    // is accepted. Without this bound a damaged size of two billion would go straight into resize.
    const int64_t limit =
        (stored ? static_cast<int64_t>(stored->size()) : 0) + kMaxMissingListEntries;
    if (!hasSize || size < 0 || size > limit)
        return false;
    // Happens only after the checks, so a refused size leaves the list untouched. Stored size 0
    // empties the list.
    values.resize(static_cast<size_t>(size));
    if (stored)
    {
        // Fills from the back because elements are taken off the end of the stored vector: with
        // size 3 and {7, 8, 9}, position 2 gets 9, then 1 gets 8 and 0 gets 7. This uses the
        // stored vector up, so the same element cannot supply the values twice. The loop ends when
        // either side runs out.
        for (size_t position = values.size(); position-- > 0 && !stored->empty();)
        {
            // For a vector of bool, back() yields a proxy object and not a bool; the cast to
            // Stored turns it into a plain value before FromStored deduces its type.
            values[position] = FromStored<Element>(static_cast<Stored>(stored->back()));
            stored->pop_back();
        }
    }
    return true;
}

// Counterpart of WriteStringVector, with the same size rules as ReadVector. No separate stored
// type is needed, because strings are read back as the element type itself.
template <class Value>
bool ReadStringVector(LoadSaveImpl& document, bool hasSize, int32_t size, void* value)
{
    using Element = typename Value::value_type;
    Value& values = *static_cast<Value*>(value);
    const XmlNode* element = document.GetCurrent();
    // The entries of the open element stand in for the stored vector's length here, since each
    // string has its own entry.
    const int64_t limit =
        (element ? static_cast<int64_t>(element->GetEntries().size()) : 0) +
        kMaxMissingListEntries;
    if (!hasSize || size < 0 || size > limit)
        return false;
    values.resize(static_cast<size_t>(size));
    // Tests i and then lowers it, so the body sees size - 1 down to 0 and the unsigned counter
    // never wraps inside it; an empty list skips the loop.
    for (size_t i = values.size(); i-- > 0;)
    {
        // A fresh string for each position, as the previous one may have been moved from. A
        // position without an entry keeps its old string, or the empty one that resize added.
        Element entry;
        if (document.ReadAny<Element>(std::to_string(i), entry))
            values[i] = std::move(entry);
    }
    return true;
}

// Parts go directly into the variable and reading stops at the first missing one. If "y" is
// absent, x already has the loaded value while z still has the old one.
bool ReadVec3(LoadSaveImpl& document, void* value)
{
    NiPoint3& v = *static_cast<NiPoint3*>(value);
    return document.ReadValue("x", v.x) && document.ReadValue("y", v.y) &&
           document.ReadValue("z", v.z);
}

bool ReadPosition(LoadSaveImpl& document, void* value)
{
    cPosition& v = *static_cast<cPosition*>(value);
    return document.ReadValue("x", v.x) && document.ReadValue("y", v.y) &&
           document.ReadValue("cell", v.cell);
}

// Reads in the order WriteMatrix writes. A missing entry ends the read with the entries before it
// already replaced.
bool ReadMatrix(LoadSaveImpl& document, void* value)
{
    NiMatrix3& v = *static_cast<NiMatrix3*>(value);
    for (int row = 0; row < 3; ++row)
        for (int column = 0; column < 3; ++column)
            if (!document.ReadValue(kMatrixNames[row][column], v.m[row][column]))
                return false;
    return true;
}

// Runs over the variables the object already has of kind K; an entry in the save game without such
// a variable creates nothing. Stored should match the type SaveScalars uses for the kind.
template <VariableKind K, class Stored>
void LoadScalars(GameObject& object, LoadSaveImpl& document, bool skipDeclared)
{
    LoadWalk walk{document, SYMBOLTABLE(), skipDeclared,
                  &ReadStoredScalar<VariableValue<K>, Stored>, nullptr, nullptr};
    object.ForEachVariable(K, &LoadScalarVariable, &walk);
}

// The walk's result is dropped on purpose of the flow above it: a false from the reader ends this
// kind only, and LoadVariables goes on.
void LoadComposites(GameObject& object, LoadSaveImpl& document, VariableKind kind,
                    bool (*readParts)(LoadSaveImpl&, void*))
{
    LoadWalk walk{document, SYMBOLTABLE(), false, nullptr, readParts, nullptr};
    object.ForEachVariable(kind, &LoadCompositeVariable, &walk);
}

void LoadLists(GameObject& object, LoadSaveImpl& document, VariableKind kind,
               bool (*readList)(LoadSaveImpl&, bool, int32_t, void*))
{
    LoadWalk walk{document, SYMBOLTABLE(), false, nullptr, nullptr, readList};
    object.ForEachVariable(kind, &LoadListVariable, &walk);
}

// K selects the table and, through VariableValue, the container type the reader casts to, so both
// always agree.
template <VariableKind K, class Stored>
void LoadVectors(GameObject& object, LoadSaveImpl& document)
{
    LoadLists(object, document, K, &ReadVector<VariableValue<K>, Stored>);
}

template <VariableKind K>
void LoadStringVectors(GameObject& object, LoadSaveImpl& document)
{
    LoadLists(object, document, K, &ReadStringVector<VariableValue<K>>);
}
} // namespace

// Writes every kind into the element currently open on the shared document, so the caller has to
// have opened the object's own element first. The integer argument is not used.
bool GameObject::SaveVariables(int32_t) const
{
    LoadSaveImpl& d = XMLDOCUMENT();
    using K = VariableKind;
    // The && chain ends the save at the first kind that fails, leaving later kinds unwritten. Int,
    // AnimCode, NeedCode and MorphState pass true and so include declared variables; the other
    // scalars leave them out. A new kind needs a line here and one in LoadVariables with the same
    // stored type.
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
           SaveElements(*this, d, K::Vec3, &WriteVec3) &&
           SaveElements(*this, d, K::Position, &WritePosition) &&
           SaveScalars<K::AnimCode, int32_t>(*this, d, true) &&
           SaveScalars<K::NeedCode, int32_t>(*this, d, true) &&
           SaveScalars<K::MorphState, int32_t>(*this, d, true) &&
           SaveElements(*this, d, K::Matrix3, &WriteMatrix) &&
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

// Reverses SavePath: hex digits back to bytes, then bytes to a path on the current mesh. Without a
// mesh or a "path" entry the object keeps its path, so the mesh has to be loaded before this runs.
void GameObject::LoadPath()
{
    iMesh* mesh = COLLISIONSYSTEM().GetPathfindingMesh();
    if (!mesh)
        return;
    std::string text;
    if (!XMLDOCUMENT().ReadValue("path", text))
        return;
    std::string bytes;
    // Half the text length, as each pair of digits gives one byte: "0A1F" becomes the two bytes
    // 0x0A and 0x1F.
    bytes.reserve(text.size() / 2);
    // An odd last digit has no partner and is dropped.
    for (size_t i = 0; i + 1 < text.size(); i += 2)
        bytes += static_cast<char>(HexPairToByte(text[i], text[i + 1]));
    // The length is passed along because the bytes are binary and may contain zeros, which would
    // end a C string early.
    iPath* path = mesh->loadPath(bytes.data(), static_cast<uint32_t>(bytes.size()));
    // Bytes the library does not take as a path leave the current path as it is.
    if (path && path != m_Path)
        SetPath(path);
}

// Restores values into variables that already exist, so the object must have been given its
// variables beforehand. Whatever is missing or refused keeps its present value, and the result is
// true in any case.
bool GameObject::LoadVariables(int32_t)
{
    LoadSaveImpl& d = XMLDOCUMENT();
    using K = VariableKind;
    LoadScalars<K::Long, int32_t>(*this, d, false);
    LoadScalars<K::Short, int16_t>(*this, d, false);
    LoadScalars<K::Char, char>(*this, d, false);
    LoadScalars<K::Float, float>(*this, d, false);
    LoadScalars<K::Double, double>(*this, d, false);
    LoadScalars<K::String, std::string>(*this, d, false);
    LoadScalars<K::WString, std::u16string>(*this, d, false);
    LoadScalars<K::Bool, bool>(*this, d, false);
    LoadScalars<K::ULong, uint32_t>(*this, d, false);
    LoadScalars<K::UShort, uint16_t>(*this, d, false);
    LoadScalars<K::UChar, uint8_t>(*this, d, false);
    LoadScalars<K::Int64, int64_t>(*this, d, false);
    // Int and the three code kinds below are saved with declared variables included but loaded
    // with them skipped: a declared one keeps the value the object already has, even though the
    // save game holds an entry for it.
    LoadScalars<K::Int, int32_t>(*this, d, true);
    LoadPath();
    LoadComposites(*this, d, K::Vec3, &ReadVec3);
    LoadComposites(*this, d, K::Position, &ReadPosition);
    LoadScalars<K::AnimCode, int32_t>(*this, d, true);
    LoadScalars<K::NeedCode, int32_t>(*this, d, true);
    LoadScalars<K::MorphState, int32_t>(*this, d, true);
    LoadComposites(*this, d, K::Matrix3, &ReadMatrix);
    LoadVectors<K::LongVector, int32_t>(*this, d);
    LoadVectors<K::ShortVector, int16_t>(*this, d);
    LoadVectors<K::CharVector, char>(*this, d);
    LoadVectors<K::FloatVector, float>(*this, d);
    LoadVectors<K::DoubleVector, double>(*this, d);
    LoadStringVectors<K::StringList>(*this, d);
    LoadStringVectors<K::WStringVector>(*this, d);
    LoadVectors<K::BoolVector, bool>(*this, d);
    LoadVectors<K::ULongVector, uint32_t>(*this, d);
    LoadVectors<K::UShortVector, uint16_t>(*this, d);
    LoadVectors<K::UCharVector, uint8_t>(*this, d);
    LoadVectors<K::CellList, XmlInt>(*this, d);
    LoadVectors<K::AnimCodeVector, XmlInt>(*this, d);
    LoadVectors<K::NeedList, XmlInt>(*this, d);
    return true;
}

// Writes the running number of each default name into "objectcounter": the count first, then one
// numbered element per name holding "n" (the name) and "c" (its number).
bool SaveObjectNameCounters(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    if (!document.BeginSection("objectcounter"))
        return false;
    const auto& counters = GameObject::GetObjectNameCounters();
    if (!document.WriteInt("numobjectcounters", static_cast<uint32_t>(counters.size())))
        return false;
    // Elements are numbered by walk position, not by name, so names never have to serve as element
    // names. Two counters give elements "0" and "1".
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

// Merges the saved numbers into the live table: a saved name replaces its number, while names
// absent from the save game keep theirs, as the table is not cleared first.
bool LoadObjectNameCounters(int32_t)
{
    LoadSaveImpl& document = XMLDOCUMENT();
    if (!document.BeginSection("objectcounter"))
        return false;
    uint32_t count = 0;
    if (!document.ReadInt("numobjectcounters", count))
    {
        // The section was opened above, so it has to be closed on this way out too; otherwise the
        // caller would go on reading inside "objectcounter".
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
        // Declared inside the loop so that an entry cannot inherit the number of the one before
        // it.
        uint32_t number = 0;
        // An entry without a name counts for no item.
        if (document.ReadValue("n", name))
        {
            document.ReadInt("c", number);
            // Undoes the unsigned cast made when saving: -1 is written as 4294967295 and comes
            // back as -1.
            counters[name] = static_cast<int32_t>(number);
        }
        document.EndSection();
    }
    document.EndSection();
    return true;
}
