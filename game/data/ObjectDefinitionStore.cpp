/*
 * Turns a tree of .ini files into typed variables on game objects and writes item tables back as
 * text. Init reads the data-type names, then lists folders and file names without opening the item
 * files. SelectItem reads an item into m_Items on first use and points m_CurrentItem at its table;
 * LoadItemIntoObject converts the texts into entries, normally kept in m_Prepared, and applies
 * them to the object. Both m_CurrentItem and the keys of m_Prepared are addresses inside m_Items,
 * so code that changes texts, data types or the life of an item must keep all three in step.
 * Directories have to be added before Init.
 */
#include "game/data/ObjectDefinitionStore.h"

#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/data/SafeFile.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"
#include "platform/win32/FileTime.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <locale>
#include <sstream>
#include <type_traits>

TAMBER_DEFINE_SYSTEM(DATA, ObjectDefinitionStore)

namespace
{
constexpr char16_t kSourceFile[] = u"Engine/Data/Source/Data";
constexpr char kDataTypesName[] = "datatypes";
constexpr char kIniExtension[] = ".ini";
constexpr char16_t kNoTypeText[] =
    u"Parameter \"#\" in \"#\" hat keinen definierten Datentyp in \"datatypes.ini\".";
constexpr char16_t kNoFolderText[] = u"Verzeichnis \"#\" existiert nicht";
constexpr char16_t kCannotOpenText[] = u"Datei \"#\" kann nicht geöffnet werden";
constexpr char16_t kCannotWriteText[] = u"Datei \"#\" kann nicht zum Schreiben geöffnet werden";
constexpr char16_t kNoDataText[] =
    u"Datei \"#\" kann nicht gespeichert werden, da keine Daten existieren";
// A parameter has at most this many values (they are walked with a 16-bit index).
constexpr size_t kMaxValues = 65535;
// Folders nested deeper than this are not listed (a link back to a parent folder would
// otherwise be followed without end).
constexpr int kMaxFolderDepth = 32;

// The log with this file's name and the line of the entry set.
LogFiles& LogAt(uint32_t line)
{
    // The position is stored in the object LOGFILES() returns, so callers set it directly before
    // the entry it belongs to. Some of them then log through shell::WriteDebugFormatted2 instead
    // of the returned reference.
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
    return log;
}

std::string Lower(std::string text)
{
    // The cast to unsigned char is needed because std::tolower is undefined for negative values,
    // which a plain char above 127 can have.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// directory + a backslash (unless it is empty or ends in one) + name opens for reading.
bool FileExistsIn(const std::string& name, const std::string& directory)
{
    std::string path = directory;
    // The empty test comes first because back() must not be called on an empty string. An empty
    // directory gives a path that starts with a backslash.
    if (path.empty() || path.back() != '\\')
        path += '\\';
    path += name;
    FILE* file = platform::OpenFile(path, "rb");
    if (!file)
        return false;
    std::fclose(file);
    return true;
}

// One value text read as T the way a standard input stream reads it; the value-initialised T
// when the text holds no such value (or one out of T's range).
template <class T>
T ReadAs(const std::string& text)
{
    std::istringstream stream(text);
    // The classic locale keeps the decimal point a "." whatever the global locale is, so "1.5"
    // reads the same on every machine.
    stream.imbue(std::locale::classic());
    T value{};
    // Reading stops at the first character that does not fit: "12abc" gives 12, "3.7" as an
    // integer gives 3, and a string ends at the first blank. On overflow the stream stores the
    // nearest limit and fails, so "70000" as int16_t would be 32767 without the reset below; it
    // becomes 0. A bool accepts only "0" and "1"; "true" gives false.
    if (!(stream >> value))
        value = T{};
    return value;
}

// Goes through int16_t because a stream reads int8_t as a character: "7" would become 55. With the
// detour "200" gives -56 and "300" gives 44, while "70000" does not fit int16_t and gives 0.
int8_t ReadChar(const std::string& text)
{
    return static_cast<int8_t>(ReadAs<int16_t>(text)); // a number, cut to its low 8 bits
}

// Same detour as ReadChar: "255" stays 255, and "300" is cut to 300 - 256 = 44.
uint8_t ReadUChar(const std::string& text)
{
    return static_cast<uint8_t>(ReadAs<uint16_t>(text));
}
} // namespace

ObjectDefinitionStore::ObjectDefinitionStore() : ObjectDefinitionStore(shell::ExecutableFolder())
{
}

ObjectDefinitionStore::ObjectDefinitionStore(std::string baseDirectory)
    : m_BaseDirectory(std::move(baseDirectory))
{
}

// Defined here rather than in the header because m_Prepared owns PreparedItem objects, and the
// header only declares that class; deleting them needs its full definition.
ObjectDefinitionStore::~ObjectDefinitionStore() = default;
// A moved std::map keeps its nodes at their addresses, so the table pointers used as keys in
// m_Prepared still match the tables in the moved m_Items.
ObjectDefinitionStore::ObjectDefinitionStore(ObjectDefinitionStore&&) = default;
ObjectDefinitionStore& ObjectDefinitionStore::operator=(ObjectDefinitionStore&&) = default;

// The order of the calls matters: SelectItem and ReloadItem try the directories in this order and
// take the first that has the item's file. The text is copied, so the caller's buffer may go away.
void ObjectDefinitionStore::AddObjectDirectory(std::string_view directory)
{
    m_ObjectDirectories.emplace_back(directory);
}

// Here a later directory wins: LoadDataTypes overwrites the type of a name that an earlier
// directory already gave.
void ObjectDefinitionStore::AddDataTypeDirectory(std::string_view directory)
{
    m_DataTypeDirectories.emplace_back(directory);
}

bool ObjectDefinitionStore::Init()
{
    // An empty directory list is logged but does not stop Init; the loops below then have nothing
    // to do and the result can still be true.
    if (m_ObjectDirectories.empty())
        LogAt(__LINE__).LogError(false, u"Kein Pfad angegeben");
    if (m_DataTypeDirectories.empty())
        LogAt(__LINE__).LogError(false, u"Kein Pfad angegeben");
    // Data types come first, and a failure returns before the item lists are touched, so the
    // former listing survives.
    for (const std::string& directory : m_DataTypeDirectories)
        if (!LoadDataTypes(directory))
            return false;
    // Empties the name sets so that a repeated Init does not keep files that are gone. The folder
    // keys stay, and so do the item tables already read into m_Items.
    ClearItemLists();
    for (const std::string& directory : m_ObjectDirectories)
        ScanObjectDirectory(directory);
    return true;
}

bool ObjectDefinitionStore::LoadDataTypes(const std::string& directory)
{
    std::string path = directory + "\\" + kDataTypesName + kIniExtension;
    // A missing datatypes.ini counts as success; only a file that exists but does not load is an
    // error. The check takes the path relative to the base directory, which is put in front only
    // afterwards.
    if (!FileExistsIn(path, m_BaseDirectory))
        return true;
    path = m_BaseDirectory + "\\" + path;
    IniDocument document(path, false, false);
    if (!document.IsLoaded())
    {
        LogAt(__LINE__).LogErrorArg(false, kCannotOpenText, NarrowToWide(path));
        return false;
    }
    // Only the first value of an entry is its type, and an entry without values is skipped. Both
    // texts are lower-cased because PrepareEntry compares type names exactly and item files are
    // looked up with lower-case keys.
    for (const auto& entry : document.GetModel().noSection)
        if (!entry.value.empty())
            m_ParameterTypes[Lower(entry.key)] = Lower(entry.value.front());
    // Prepared entries were built for the kinds the old types named, so they must be built again.
    DropAllPrepared();
    return true;
}

void ObjectDefinitionStore::ClearItemLists()
{
    for (auto& [folder, items] : m_Folders)
        items.clear();
}

void ObjectDefinitionStore::CollectFolders(const std::string& directory,
                                           const std::string& relativePath)
{
    // The path starts with a backslash for each level, so their count is the depth. A folder at
    // depth 32 is still entered in m_Folders by its caller, but its subfolders are not looked at.
    if (std::count(relativePath.begin(), relativePath.end(), '\\') >= kMaxFolderDepth)
        return;
    const std::string listed = m_BaseDirectory + "\\" + directory + relativePath;
    for (const platform::FoundFile& entry : platform::FindFiles(listed, "*.*"))
    {
        // "." and ".." would lead the recursion back to the same folder or its parent;
        // ScanObjectDirectory enters these two keys itself.
        if (!entry.isDirectory || entry.name == "." || entry.name == "..")
            continue;
        const std::string child = relativePath + "\\" + Lower(entry.name);
        CollectFolders(directory, child);
        // Cuts the leading backslash: the child "\trees\oak" is filed under the key "trees\oak".
        const std::string key = child.substr(1);
        // operator[] adds an empty item set for a new folder and leaves a set alone that an
        // earlier object directory has already filled.
        m_Folders[key];
        LogAt(__LINE__).LogConsole(false, NarrowToWide(key));
    }
}

void ObjectDefinitionStore::ScanObjectDirectory(const std::string& directory)
{
    CollectFolders(directory, std::string());
    // These two keys make the loop below also list the files lying directly in the object
    // directory and in its parent. They are added after CollectFolders, so nothing is searched
    // recursively from them.
    m_Folders[".."];
    m_Folders["."];
    // Runs over every folder known so far, including those found under earlier object directories.
    // Names from several directories merge in one set, so an item present in two of them is listed
    // once.
    for (auto& [folder, items] : m_Folders)
    {
        const std::string listed = m_BaseDirectory + "\\" + directory + "\\" + folder;
        for (const platform::FoundFile& entry : platform::FindFiles(listed, "*.ini"))
        {
            if (entry.isDirectory)
                continue;
            std::string name = Lower(entry.name);
            const size_t extension = name.find(kIniExtension);
            if (extension == std::string::npos)
                continue;
            // The time of the listed file itself.
            const int64_t time = platform::GetLocalFileTime(listed + "\\" + entry.name);
            // The maximum runs over all folders and directories scanned, and ClearItemLists does
            // not reset it.
            if (time != -1 && time > m_NewestDefinitionTime)
                m_NewestDefinitionTime = time;
            // 4 is the length of ".ini": "Oak.INI" becomes "oak.ini", the extension is found at 3,
            // and "oak" remains.
            name.erase(extension, 4);
            items.insert(name);
            LogAt(__LINE__).LogConsole(false, NarrowToWide(folder + "\\" + name));
        }
    }
}

// Takes the folder before the item, as SelectItem does, while most public methods take the item
// first. Both are strings, so swapped arguments compile without complaint.
bool ObjectDefinitionStore::LoadItemFile(const std::string& folderKey, const std::string& itemName,
                                         const std::string& directory)
{
    const std::string folder = Lower(folderKey);
    const std::string item = Lower(itemName);
    const std::string path =
        m_BaseDirectory + "\\" + directory + "\\" + folder + "\\" + item + kIniExtension;
    IniDocument document(path, false, false);
    // Leaves before m_Items is touched, so a missing file creates no empty item and the caller can
    // try the next directory.
    if (!document.IsLoaded())
        return false;
    // Values are appended to whatever the table holds, so this may only run for an item that is
    // not in m_Items: SelectItem checks that and ReloadItem forgets the item first. Otherwise
    // every value would appear twice.
    ParameterTable& parameters = m_Items[folder + item];
    DropPrepared(&parameters);
    for (const auto& entry : document.GetModel().noSection)
    {
        const std::string key = Lower(entry.key);
        // A missing data type is only reported. The parameter stays in the table, so
        // SaveObjectFile writes it out again.
        if (!HasParameterType(key))
            LogAt(__LINE__).LogDebugArgs(false, kNoTypeText, NarrowToWide(key),
                                         NarrowToWide(item + kIniExtension));
        // Creates the parameter even when the entry has no values. Keys that differ only in case
        // share one list.
        ValueList& values = parameters[key];
        for (const std::string& value : entry.value)
            values.push_back(Lower(value));
    }
    return true;
}

// The pointer stays valid while other items are added, because std::map does not move its nodes;
// it ends only when this item is erased.
void ObjectDefinitionStore::SetCurrentItem(ParameterTable* item)
{
    m_CurrentItem = item;
}

bool ObjectDefinitionStore::SelectItem(const std::string& folderKey, const std::string& itemName)
{
    const std::string key = Lower(folderKey) + Lower(itemName);
    auto it = m_Items.find(key);
    if (it == m_Items.end())
    {
        // The first directory that has the file wins. A miss is not remembered, so asking again
        // for an item without a file searches all directories again.
        for (const std::string& directory : m_ObjectDirectories)
            if (LoadItemFile(folderKey, itemName, directory))
                break;
        // A second lookup is enough to tell success, since LoadItemFile creates the table even for
        // a file without entries.
        it = m_Items.find(key);
        if (it == m_Items.end())
            return false;
    }
    SetCurrentItem(&it->second);
    return true;
}

void ObjectDefinitionStore::ForgetItem(const std::string& item, const std::string& folder)
{
    auto it = m_Items.find(Lower(folder) + Lower(item));
    if (it == m_Items.end())
        return;
    // Both references to the table go before the table itself. A leftover key in m_Prepared could
    // match a new table that happens to get the same address and give it the old values.
    if (m_CurrentItem == &it->second)
        SetCurrentItem(nullptr);
    // Unlike DropPrepared this also removes a null marker, so an item read again later can be
    // prepared and kept once more.
    m_Prepared.erase(&it->second);
    m_Items.erase(it);
}

bool ObjectDefinitionStore::ReloadItem(const std::string& item, const std::string& folder)
{
    // The old table is gone even if no file is found below. Unsaved changes are lost and pointers
    // obtained from FindItem no longer point to a table.
    ForgetItem(item, folder);
    for (const std::string& directory : m_ObjectDirectories)
        if (LoadItemFile(folder, item, directory))
            return true;
    return false;
}

bool ObjectDefinitionStore::HasParameterType(const std::string& name) const
{
    return m_ParameterTypes.count(name) != 0;
}

std::string ObjectDefinitionStore::GetParameterTypeName(const std::string& name) const
{
    auto it = m_ParameterTypes.find(name);
    return it == m_ParameterTypes.end() ? std::string() : it->second;
}

// Name and type are stored as given, while LoadDataTypes lower-cases both; PrepareEntry knows only
// lower-case type names.
bool ObjectDefinitionStore::AddParameterType(const std::string& name, const std::string& type)
{
    if (HasParameterType(name))
    {
        LogAt(775);
        shell::WriteDebugFormatted2(false, u"Parameter \"#\" existiert schon.",
                                    NarrowToWide(name));
        return false;
    }
    m_ParameterTypes.emplace(name, type);
    // Items prepared earlier may hold an untyped entry for this name, which would go on being
    // skipped.
    DropAllPrepared();
    return true;
}

// Answers from the listing made by Init, not from m_Items: an item created in memory by
// SetParameter is not found here until its file exists and a scan has run.
bool ObjectDefinitionStore::HasItem(const std::string& item, const std::string& folder) const
{
    auto it = m_Folders.find(folder);
    return it != m_Folders.end() && it->second.count(item) != 0;
}

bool ObjectDefinitionStore::HasFolder(const std::string& folder) const
{
    return m_Folders.count(folder) != 0;
}

// Valid indexes for GetObjectFileName run from 0 to this count minus 1. An unknown folder and an
// empty one both give 0; HasFolder tells them apart.
uint32_t ObjectDefinitionStore::CountObjectFiles(const std::string& folder) const
{
    auto it = m_Folders.find(folder);
    if (it == m_Folders.end())
    {
        LogAt(__LINE__);
        shell::WriteDebugFormatted2(false, kNoFolderText, NarrowToWide(folder));
        return 0;
    }
    return static_cast<uint32_t>(it->second.size());
}

std::string ObjectDefinitionStore::GetObjectFileName(uint32_t index,
                                                     const std::string& folder) const
{
    auto it = m_Folders.find(folder);
    if (it == m_Folders.end())
    {
        LogAt(__LINE__);
        shell::WriteDebugFormatted2(false, kNoFolderText, NarrowToWide(folder));
        return std::string();
    }
    const std::set<std::string>& items = it->second;
    if (index >= items.size())
    {
        LogAt(__LINE__).LogError(false, u"Index ist außerhalb des Bereichs!");
        return std::string();
    }
    auto item = items.begin();
    // A set has no random access, so this walks index steps from the start. The order is fixed
    // until the next scan.
    std::advance(item, index);
    return *item;
}

ObjectDefinitionStore::ParameterTable* ObjectDefinitionStore::FindItem(const std::string& item,
                                                                       const std::string& folder)
{
    auto it = m_Items.find(Lower(folder) + Lower(item));
    if (it == m_Items.end())
        return nullptr;
    // The texts may change at any time from now on: never keep values read from them.
    m_Prepared.insert_or_assign(&it->second, nullptr);
    // The null marker set above outlives later setters and data-type changes, because DropPrepared
    // and DropAllPrepared remove only non-null entries. Only ForgetItem, and with it ReloadItem,
    // takes it away.
    return &it->second;
}

// Leaves m_Prepared alone, since the caller cannot change the texts through a const table.
const ObjectDefinitionStore::ParameterTable*
ObjectDefinitionStore::FindItem(const std::string& item, const std::string& folder) const
{
    auto it = m_Items.find(Lower(folder) + Lower(item));
    return it == m_Items.end() ? nullptr : &it->second;
}

// Setting parameters --------------------------------------------------------------------------

ObjectDefinitionStore::ParameterTable& ObjectDefinitionStore::ItemToSet(const std::string& item,
                                                                        const std::string& folder)
{
    // SelectItem reads the file when the item has not been read; without a file the item
    // starts empty.
    if (!SelectItem(folder, item))
        SetCurrentItem(&m_Items[Lower(folder) + Lower(item)]);
    // The caller is about to change the texts, so values read from them earlier must not be
    // applied again.
    DropPrepared(m_CurrentItem);
    return *m_CurrentItem;
}

template <VariableKind K>
bool ObjectDefinitionStore::SetParameter(const std::string& key, const VariableValue<K>& value,
                                         const std::string& item, const std::string& folder)
{
    constexpr const char* typeName = DataTypeName<K>();
    static_assert(typeName != nullptr, "this kind is never filed");
    auto type = m_ParameterTypes.find(key);
    // Checked before anything is changed: a name registered as "long" refuses a float here, before
    // an item is read, created or selected.
    if (type != m_ParameterTypes.end() && type->second != typeName)
        return false;
    // Registering comes before ItemToSet, so that reading the item's file there does not report
    // this name as lacking a type.
    if (type == m_ParameterTypes.end())
        AddParameterTypeOf<K>(key);
    ParameterTable& parameters = ItemToSet(item, folder);
    // Strings have a value_type too and are excluded by name; otherwise each character would
    // become a value of its own.
    if constexpr (requires { typename VariableValue<K>::value_type; } &&
                  !std::is_same_v<VariableValue<K>, std::string> &&
                  !std::is_same_v<VariableValue<K>, std::u16string>)
    {
        using Element = typename VariableValue<K>::value_type;
        auto it = parameters.find(key);
        // Uses the iterator from find because parameters[key] would add the name. Even then the
        // call succeeds, with the type registered and the item current.
        if (value.empty())
        {
            if (it != parameters.end())
                it->second.clear();
            return true;
        }
        ValueList& values = it != parameters.end() ? it->second : parameters[key];
        values.clear();
        for (const auto& element : value)
            values.push_back(ValueToNarrow(static_cast<Element>(element)));
    }
    else
    {
        ValueList& values = parameters[key];
        values.clear();
        // Nothing is lower-cased here, but LoadItemFile lower-cases what it reads, so capitals in
        // a stored text are lost once the item is saved and read again.
        values.push_back(ValueToNarrow(value));
    }
    return true;
}

// Every kind that is filed has its setter.
#define TAMBER_INSTANTIATE_SETTER(Stem)                                                        \
    template bool ObjectDefinitionStore::SetParameter<VariableKind::Stem>(                     \
        const std::string&, const VariableValue<VariableKind::Stem>&, const std::string&,      \
        const std::string&);
// The template's body is in this file only, so code elsewhere can use a kind only if it is
// instantiated here; a missing one shows up as a link error.
TAMBER_INSTANTIATE_SETTER(Long)
TAMBER_INSTANTIATE_SETTER(Short)
TAMBER_INSTANTIATE_SETTER(Char)
TAMBER_INSTANTIATE_SETTER(ULong)
TAMBER_INSTANTIATE_SETTER(UShort)
TAMBER_INSTANTIATE_SETTER(UChar)
TAMBER_INSTANTIATE_SETTER(Float)
TAMBER_INSTANTIATE_SETTER(Double)
TAMBER_INSTANTIATE_SETTER(String)
TAMBER_INSTANTIATE_SETTER(WString)
TAMBER_INSTANTIATE_SETTER(Bool)
TAMBER_INSTANTIATE_SETTER(Position)
TAMBER_INSTANTIATE_SETTER(Vec3)
TAMBER_INSTANTIATE_SETTER(Color)
TAMBER_INSTANTIATE_SETTER(Int)
TAMBER_INSTANTIATE_SETTER(AnimCode)
TAMBER_INSTANTIATE_SETTER(NeedCode)
TAMBER_INSTANTIATE_SETTER(ColorA)
TAMBER_INSTANTIATE_SETTER(LongVector)
TAMBER_INSTANTIATE_SETTER(ShortVector)
TAMBER_INSTANTIATE_SETTER(CharVector)
TAMBER_INSTANTIATE_SETTER(ULongVector)
TAMBER_INSTANTIATE_SETTER(UShortVector)
TAMBER_INSTANTIATE_SETTER(UCharVector)
TAMBER_INSTANTIATE_SETTER(FloatVector)
TAMBER_INSTANTIATE_SETTER(DoubleVector)
TAMBER_INSTANTIATE_SETTER(StringList)
TAMBER_INSTANTIATE_SETTER(WStringVector)
TAMBER_INSTANTIATE_SETTER(BoolVector)
TAMBER_INSTANTIATE_SETTER(PositionVector)
TAMBER_INSTANTIATE_SETTER(CellList)
TAMBER_INSTANTIATE_SETTER(AnimCodeVector)
TAMBER_INSTANTIATE_SETTER(NeedList)
#undef TAMBER_INSTANTIATE_SETTER

#define TAMBER_SET_PARAMETER(Type, Kind)                                                       \
    bool ObjectDefinitionStore::SetParameter(const std::string& key, Type value,              \
                                             const std::string& item, const std::string& folder) \
    {                                                                                          \
        return SetParameter<VariableKind::Kind>(key, value, item, folder);                     \
    }
TAMBER_SET_PARAMETER(float, Float)
TAMBER_SET_PARAMETER(double, Double)
TAMBER_SET_PARAMETER(int32_t, Long)
TAMBER_SET_PARAMETER(int16_t, Short)
TAMBER_SET_PARAMETER(int8_t, Char)
TAMBER_SET_PARAMETER(uint32_t, ULong)
TAMBER_SET_PARAMETER(uint16_t, UShort)
TAMBER_SET_PARAMETER(uint8_t, UChar)
TAMBER_SET_PARAMETER(bool, Bool)
TAMBER_SET_PARAMETER(const std::string&, String)
TAMBER_SET_PARAMETER(const NiPoint3&, Vec3)
TAMBER_SET_PARAMETER(const NiColor&, Color)
TAMBER_SET_PARAMETER(const NiColorA&, ColorA)
#undef TAMBER_SET_PARAMETER

bool ObjectDefinitionStore::SetParameter(const std::string& key, const char* value,
                                         const std::string& item, const std::string& folder)
{
    // Without this overload a string literal would pick the bool setter, because pointer to bool
    // is a built-in conversion and beats the one to std::string. A null pointer is stored as an
    // empty text.
    return SetParameter(key, std::string(value ? value : ""), item, folder);
}

// Loading an item into a game object ----------------------------------------------------------

namespace
{
// One parameter of an item, read from its texts once: what entering it into an object does.
class ItemValueEntry
{
public:
    // Entries are deleted through pointers to this base class, so the destructor has to be
    // virtual.
    virtual ~ItemValueEntry() = default;
    // Const because one prepared entry serves many objects: it must copy its values out, not move
    // them. The item name is there for log entries only.
    virtual void Apply(GameObject& object, const std::string& item) const = 0;
};

// A parameter without a data type: skipped, with a debug entry on every load.
class ItemUntypedEntry final : public ItemValueEntry
{
public:
    explicit ItemUntypedEntry(const std::string& name) : m_Name(name) {}
    void Apply(GameObject&, const std::string& item) const override
    {
        LogAt(__LINE__).LogDebugArgs(false, kNoTypeText, NarrowToWide(m_Name),
                                     NarrowToWide(item + kIniExtension));
    }

private:
    std::string m_Name;
};

// A single-value kind: the first value, read as the kind's value type, replaces the variable.
template <VariableKind K>
class ItemSingleEntry final : public ItemValueEntry
{
public:
    ItemSingleEntry(int32_t id, VariableValue<K> value) : m_Id(id), m_Value(std::move(value)) {}
    void Apply(GameObject& object, const std::string&) const override
    {
        object.RemoveById<K>(m_Id);
        object.AddById<K>(m_Id, m_Value);
    }

private:
    int32_t m_Id;
    VariableValue<K> m_Value;
};

// A vector kind: every value, in order, into a freshly created list.
template <VariableKind K>
class ItemListEntry final : public ItemValueEntry
{
public:
    ItemListEntry(int32_t id, VariableValue<K> values) : m_Id(id), m_Values(std::move(values)) {}
    void Apply(GameObject& object, const std::string&) const override
    {
        object.RemoveById<K>(m_Id);
        bool created = false;
        // The values are filled in only when the call reports a new list; a list that was already
        // there is left as it is.
        VariableValue<K>& list = object.CreateById<K>(m_Id, created);
        if (created)
            list = m_Values;
    }

private:
    int32_t m_Id;
    VariableValue<K> m_Values;
};

// A composite kind (vec3float, nicolor, nicolora): its components as floats; a list of another
// length removes the variable and adds none.
class ItemComponentsEntry final : public ItemValueEntry
{
public:
    using Remove = bool (GameObject::*)(std::string_view);
    using Add = bool (GameObject::*)(std::string_view, const std::vector<float>&);
    // Member function pointers let one class serve three kinds. They work with the parameter's
    // name, so no symbol id is stored.
    ItemComponentsEntry(const std::string& name, std::vector<float> components, Remove remove,
                        Add add)
        : m_Name(name), m_Components(std::move(components)), m_Remove(remove), m_Add(add)
    {
    }
    void Apply(GameObject& object, const std::string&) const override
    {
        (object.*m_Remove)(m_Name);
        (object.*m_Add)(m_Name, m_Components);
    }

private:
    std::string m_Name;
    std::vector<float> m_Components;
    Remove m_Remove;
    Add m_Add;
};

// The reader must return exactly the kind's value type, so pairing a kind with the wrong reader
// does not compile.
template <VariableKind K>
std::unique_ptr<ItemValueEntry> PrepareSingle(int32_t id, const std::string& text,
                                       VariableValue<K> (*read)(const std::string&))
{
    return std::make_unique<ItemSingleEntry<K>>(id, read(text));
}

template <VariableKind K>
std::unique_ptr<ItemValueEntry>
PrepareList(int32_t id, const ObjectDefinitionStore::ValueList& values,
            typename VariableValue<K>::value_type (*read)(const std::string&))
{
    VariableValue<K> list;
    list.reserve(values.size());
    // A text that cannot be read still adds an element, which keeps the positions: "1", "x", "3"
    // as long_vector gives 1, 0, 3.
    for (const std::string& text : values)
        list.push_back(read(text));
    return std::make_unique<ItemListEntry<K>>(id, std::move(list));
}

// Yields one float per text, with 0 for an unreadable one, so the length handed to the object is
// the number of texts in the item.
std::vector<float> ReadFloats(const ObjectDefinitionStore::ValueList& values)
{
    std::vector<float> floats;
    floats.reserve(values.size());
    for (const std::string& text : values)
        floats.push_back(ReadAs<float>(text));
    return floats;
}

// The entry of a parameter with the data-type name; null for a name no kind has (the
// parameter is skipped). The name is entered into the symbol table only for a known kind.
std::unique_ptr<ItemValueEntry> PrepareEntry(const std::string& type, const std::string& name,
                                          const ObjectDefinitionStore::ValueList& values)
{
    using K = VariableKind;
    // Needs at least one value; Prepare guarantees that by putting in "0" for an empty list.
    const std::string& first = values.front();
    const auto id = [&name] { return SYMBOLTABLE().GetOrAddId(name); };
    if (type == "long")
        return PrepareSingle<K::Long>(id(), first, ReadAs<int32_t>);
    if (type == "short")
        return PrepareSingle<K::Short>(id(), first, ReadAs<int16_t>);
    if (type == "char")
        return PrepareSingle<K::Char>(id(), first, ReadChar);
    if (type == "float")
        return PrepareSingle<K::Float>(id(), first, ReadAs<float>);
    if (type == "double")
        return PrepareSingle<K::Double>(id(), first, ReadAs<double>);
    if (type == "string")
        return PrepareSingle<K::String>(id(), first, ReadAs<std::string>);
    if (type == "bool")
        return PrepareSingle<K::Bool>(id(), first, ReadAs<bool>);
    if (type == "ulong")
        return PrepareSingle<K::ULong>(id(), first, ReadAs<uint32_t>);
    if (type == "ushort")
        return PrepareSingle<K::UShort>(id(), first, ReadAs<uint16_t>);
    if (type == "uchar")
        return PrepareSingle<K::UChar>(id(), first, ReadUChar);
    if (type == "nicolor" || type == "vec3float" || type == "nicolora")
    {
        using Add = ItemComponentsEntry::Add;
        // Called only for its effect of entering the name in the symbol table, as for the other
        // kinds; the entry itself goes by name.
        id();
        if (type == "nicolor")
            return std::make_unique<ItemComponentsEntry>(
                name, ReadFloats(values), &GameObject::RemoveColorVariable,
                static_cast<Add>(&GameObject::AddColorVariable));
        if (type == "vec3float")
            return std::make_unique<ItemComponentsEntry>(
                name, ReadFloats(values), &GameObject::RemoveVec3Variable,
                static_cast<Add>(&GameObject::AddVec3Variable));
        return std::make_unique<ItemComponentsEntry>(
            name, ReadFloats(values), &GameObject::RemoveColorAVariable,
            static_cast<Add>(&GameObject::AddColorAVariable));
    }
    if (type == "long_vector")
        return PrepareList<K::LongVector>(id(), values, ReadAs<int32_t>);
    if (type == "short_vector")
        return PrepareList<K::ShortVector>(id(), values, ReadAs<int16_t>);
    if (type == "char_vector")
        return PrepareList<K::CharVector>(id(), values, ReadChar);
    if (type == "float_vector")
        return PrepareList<K::FloatVector>(id(), values, ReadAs<float>);
    if (type == "double_vector")
        return PrepareList<K::DoubleVector>(id(), values, ReadAs<double>);
    if (type == "string_vector")
        return PrepareList<K::StringList>(id(), values, ReadAs<std::string>);
    if (type == "bool_vector")
        return PrepareList<K::BoolVector>(id(), values, ReadAs<bool>);
    if (type == "ulong_vector")
        return PrepareList<K::ULongVector>(id(), values, ReadAs<uint32_t>);
    if (type == "ushort_vector")
        return PrepareList<K::UShortVector>(id(), values, ReadAs<uint16_t>);
    if (type == "uchar_vector")
        return PrepareList<K::UCharVector>(id(), values, ReadUChar);
    // Type names that SetParameter can register but that are not compared above, such as "wstring"
    // or "position", end here: such a value can be saved to a file but does not reach an object.
    return nullptr;
}
} // namespace

// Immutable once Prepare has returned it. It depends on the item's texts and on the data types,
// which is why a change to either drops it.
class ObjectDefinitionStore::PreparedItem
{
public:
    // In the item's parameter order, which is the order they enter an object in.
    std::vector<std::unique_ptr<const ItemValueEntry>> entries;

    void Apply(GameObject& object, const std::string& item) const
    {
        for (const auto& entry : entries)
            entry->Apply(object, item);
    }
};

std::unique_ptr<const ObjectDefinitionStore::PreparedItem>
ObjectDefinitionStore::Prepare(const ParameterTable& item) const
{
    auto prepared = std::make_unique<PreparedItem>();
    for (const auto& [name, storedValues] : item)
    {
        // Copies at most the first 65535 values: of 70000 the last 4465 are left out. The stored
        // table itself stays complete.
        ValueList values(storedValues.begin(),
                         storedValues.begin() + std::min(storedValues.size(), kMaxValues));
        // A parameter without values is read as "0": a long becomes 0, a bool false, a string "0"
        // and a list gets one element. A vec3float gets a single component, so the variable is
        // removed and none added.
        if (values.empty())
            values.push_back("0");
        auto type = m_ParameterTypes.find(name);
        // No type or an empty one gives an entry that logs on every load, while a type name
        // PrepareEntry does not know is passed over silently.
        if (type == m_ParameterTypes.end() || type->second.empty())
            prepared->entries.push_back(std::make_unique<ItemUntypedEntry>(name));
        else if (std::unique_ptr<ItemValueEntry> entry = PrepareEntry(type->second, name, values))
            prepared->entries.push_back(std::move(entry));
    }
    return prepared;
}

// Keeps a null marker, because someone may still hold the table from FindItem and change it later.
// The pointer serves only as a key and is not followed.
void ObjectDefinitionStore::DropPrepared(const ParameterTable* item)
{
    auto it = m_Prepared.find(item);
    if (it != m_Prepared.end() && it->second)
        m_Prepared.erase(it);
}

void ObjectDefinitionStore::DropAllPrepared()
{
    // Null markers can stay: those items are converted from their texts on each load and so see
    // the new types anyway.
    std::erase_if(m_Prepared, [](const auto& entry) { return entry.second != nullptr; });
}

bool ObjectDefinitionStore::LoadItemIntoObject(GameObject& object, const std::string& item,
                                               const std::string& folder)
{
    // Also makes the item current, as a side effect that remains after the call.
    if (!SelectItem(folder, item))
        return false;
    // Entering the values selects no other item and changes no item or data type.
    const ParameterTable& parameters = *m_CurrentItem;
    // Three cases follow: no entry means the item is prepared now and kept, a filled entry is
    // reused, and a null entry means the texts are converted for this call only.
    auto it = m_Prepared.find(&parameters);
    if (it == m_Prepared.end())
        it = m_Prepared.emplace(&parameters, Prepare(parameters)).first;
    if (it->second)
        it->second->Apply(object, item);
    else
        Prepare(parameters)->Apply(object, item); // texts open to changes: read afresh
    return true;
}

// Writing object files ------------------------------------------------------------------------

bool ObjectDefinitionStore::SaveObjectFile(const std::string& item, const std::string& folder,
                                           const std::string& directory)
{
    const std::string path =
        m_BaseDirectory + "\\" + directory + "\\" + folder + "\\" + item + kIniExtension;
    // Select first: the item may still have to be read from the very file being replaced.
    if (!SelectItem(folder, item))
    {
        LogAt(__LINE__).LogErrorArg(false, kNoDataText, NarrowToWide(path));
        return false;
    }
    // The file is built from the table alone, names in ascending order; whatever the old file held
    // that LoadItemFile did not put in the table is not carried over.
    std::string text;
    for (const auto& [name, values] : *m_CurrentItem)
    {
        text += name;
        // A parameter with the values "1", "0" and "0.5" becomes "name = 1,0,0.5"; one without
        // values is written as its name alone.
        for (size_t i = 0; i < values.size(); ++i)
        {
            text += i == 0 ? " = " : ",";
            text += values[i];
        }
        text += "\r\n";
    }
    // The backup name is appended to the full name: oak.ini is kept as oak.ini.bak.
    if (SaveFileSafely(path, text, path + ".bak") != SafeSaveResult::Saved)
    {
        LogAt(__LINE__).LogErrorArg(false, kCannotWriteText, NarrowToWide(path));
        return false;
    }
    return true;
}

bool ObjectDefinitionStore::SaveDataTypes(const std::string& directory)
{
    const std::string path =
        m_BaseDirectory + "\\" + directory + "\\" + kDataTypesName + kIniExtension;
    // Refusing an empty table keeps an existing datatypes.ini from being replaced by an empty
    // file.
    if (m_ParameterTypes.empty())
    {
        LogAt(__LINE__).LogErrorArg(false, kNoDataText, NarrowToWide(path));
        return false;
    }
    std::string text;
    // The table holds the types of all data-type directories plus those registered at run time, so
    // the one file written here contains them all.
    for (const auto& [name, type] : m_ParameterTypes)
    {
        text += name;
        // A name with an empty type is written without a value; LoadDataTypes skips entries that
        // have none.
        if (!type.empty())
            text += " = " + type;
        text += "\r\n";
    }
    if (SaveFileSafely(path, text, path + ".bak") != SafeSaveResult::Saved)
    {
        LogAt(__LINE__).LogErrorArg(false, kCannotWriteText, NarrowToWide(path));
        return false;
    }
    return true;
}
