#include "game/data/ObjectDefinitionStore.h"

#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/data/LogFiles.h"
#include "game/data/SafeFile.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/ShellHelpers.h"
#include "game/world/GameObject.h"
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
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
    return log;
}

std::string Lower(std::string text)
{
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}

// directory + a backslash (unless it is empty or ends in one) + name opens for reading.
bool FileExistsIn(const std::string& name, const std::string& directory)
{
    std::string path = directory;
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
    stream.imbue(std::locale::classic());
    T value{};
    if (!(stream >> value))
        value = T{};
    return value;
}

int8_t ReadChar(const std::string& text)
{
    return static_cast<int8_t>(ReadAs<int16_t>(text)); // a number, cut to its low 8 bits
}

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

ObjectDefinitionStore::~ObjectDefinitionStore() = default;

void ObjectDefinitionStore::AddObjectDirectory(std::string_view directory)
{
    m_ObjectDirectories.emplace_back(directory);
}

void ObjectDefinitionStore::AddDataTypeDirectory(std::string_view directory)
{
    m_DataTypeDirectories.emplace_back(directory);
}

bool ObjectDefinitionStore::Init()
{
    if (m_ObjectDirectories.empty())
        LogAt(__LINE__).LogError(false, u"Kein Pfad angegeben");
    if (m_DataTypeDirectories.empty())
        LogAt(__LINE__).LogError(false, u"Kein Pfad angegeben");
    for (const std::string& directory : m_DataTypeDirectories)
        if (!LoadDataTypes(directory))
            return false;
    ClearItemLists();
    for (const std::string& directory : m_ObjectDirectories)
        ScanObjectDirectory(directory);
    return true;
}

bool ObjectDefinitionStore::LoadDataTypes(const std::string& directory)
{
    std::string path = directory + "\\" + kDataTypesName + kIniExtension;
    if (!FileExistsIn(path, m_BaseDirectory))
        return true;
    path = m_BaseDirectory + "\\" + path;
    IniDocument document(path, false, false);
    if (!document.IsLoaded())
    {
        LogAt(__LINE__).LogErrorArg(false, kCannotOpenText, NarrowToWide(path));
        return false;
    }
    for (const auto& entry : document.GetModel().noSection)
        if (!entry.value.empty())
            m_ParameterTypes[Lower(entry.key)] = Lower(entry.value.front());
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
    if (std::count(relativePath.begin(), relativePath.end(), '\\') >= kMaxFolderDepth)
        return;
    const std::string listed = m_BaseDirectory + "\\" + directory + relativePath;
    for (const platform::FoundFile& entry : platform::FindFiles(listed, "*.*"))
    {
        if (!entry.isDirectory || entry.name == "." || entry.name == "..")
            continue;
        const std::string child = relativePath + "\\" + Lower(entry.name);
        CollectFolders(directory, child);
        const std::string key = child.substr(1);
        m_Folders[key];
        LogAt(__LINE__).LogConsole(false, NarrowToWide(key));
    }
}

void ObjectDefinitionStore::ScanObjectDirectory(const std::string& directory)
{
    CollectFolders(directory, std::string());
    m_Folders[".."];
    m_Folders["."];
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
            if (time != -1 && time > m_NewestDefinitionTime)
                m_NewestDefinitionTime = time;
            name.erase(extension, 4);
            items.insert(name);
            LogAt(__LINE__).LogConsole(false, NarrowToWide(folder + "\\" + name));
        }
    }
}

bool ObjectDefinitionStore::LoadItemFile(const std::string& folderKey, const std::string& itemName,
                                         const std::string& directory)
{
    const std::string folder = Lower(folderKey);
    const std::string item = Lower(itemName);
    const std::string path =
        m_BaseDirectory + "\\" + directory + "\\" + folder + "\\" + item + kIniExtension;
    IniDocument document(path, false, false);
    if (!document.IsLoaded())
        return false;
    ParameterTable& parameters = m_Items[folder + item];
    for (const auto& entry : document.GetModel().noSection)
    {
        const std::string key = Lower(entry.key);
        if (!HasParameterType(key))
            LogAt(__LINE__).LogDebugArgs(false, kNoTypeText, NarrowToWide(key),
                                         NarrowToWide(item + kIniExtension));
        ValueList& values = parameters[key];
        for (const std::string& value : entry.value)
            values.push_back(Lower(value));
    }
    return true;
}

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
        for (const std::string& directory : m_ObjectDirectories)
            if (LoadItemFile(folderKey, itemName, directory))
                break;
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
    if (m_CurrentItem == &it->second)
        SetCurrentItem(nullptr);
    m_Items.erase(it);
}

bool ObjectDefinitionStore::ReloadItem(const std::string& item, const std::string& folder)
{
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
    return true;
}

bool ObjectDefinitionStore::HasItem(const std::string& item, const std::string& folder) const
{
    auto it = m_Folders.find(folder);
    return it != m_Folders.end() && it->second.count(item) != 0;
}

bool ObjectDefinitionStore::HasFolder(const std::string& folder) const
{
    return m_Folders.count(folder) != 0;
}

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
    std::advance(item, index);
    return *item;
}

ObjectDefinitionStore::ParameterTable* ObjectDefinitionStore::FindItem(const std::string& item,
                                                                       const std::string& folder)
{
    auto it = m_Items.find(Lower(folder) + Lower(item));
    return it == m_Items.end() ? nullptr : &it->second;
}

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
    return *m_CurrentItem;
}

template <VariableKind K>
bool ObjectDefinitionStore::SetParameter(const std::string& key, const VariableValue<K>& value,
                                         const std::string& item, const std::string& folder)
{
    constexpr const char* typeName = DataTypeName<K>();
    static_assert(typeName != nullptr, "this kind is never filed");
    auto type = m_ParameterTypes.find(key);
    if (type != m_ParameterTypes.end() && type->second != typeName)
        return false;
    if (type == m_ParameterTypes.end())
        AddParameterTypeOf<K>(key);
    ParameterTable& parameters = ItemToSet(item, folder);
    if constexpr (requires { typename VariableValue<K>::value_type; } &&
                  !std::is_same_v<VariableValue<K>, std::string> &&
                  !std::is_same_v<VariableValue<K>, std::u16string>)
    {
        using Element = typename VariableValue<K>::value_type;
        auto it = parameters.find(key);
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
        values.push_back(ValueToNarrow(value));
    }
    return true;
}

// Every kind that is filed has its setter.
#define TAMBER_INSTANTIATE_SETTER(Stem)                                                        \
    template bool ObjectDefinitionStore::SetParameter<VariableKind::Stem>(                     \
        const std::string&, const VariableValue<VariableKind::Stem>&, const std::string&,      \
        const std::string&);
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
    return SetParameter(key, std::string(value ? value : ""), item, folder);
}

// Loading an item into a game object ----------------------------------------------------------

namespace
{
// One parameter of a single-value kind: the first value, read as the kind's value type.
template <VariableKind K>
void LoadSingle(GameObject& object, const std::string& name, const std::string& text,
                VariableValue<K> (*read)(const std::string&))
{
    const VariableValue<K> value = read(text);
    object.Remove<K>(name);
    object.Add<K>(name, value);
}

// One parameter of a vector kind: every value, in order, into a freshly created list.
template <VariableKind K>
void LoadVector(GameObject& object, const std::string& name,
                const ObjectDefinitionStore::ValueList& values,
                typename VariableValue<K>::value_type (*read)(const std::string&))
{
    object.Remove<K>(name);
    bool created = false;
    VariableValue<K>& list = object.Create<K>(name, created);
    for (const std::string& text : values)
    {
        const auto value = read(text);
        if (created)
            list.push_back(value);
    }
}

std::vector<float> ReadFloats(const ObjectDefinitionStore::ValueList& values)
{
    std::vector<float> floats;
    floats.reserve(values.size());
    for (const std::string& text : values)
        floats.push_back(ReadAs<float>(text));
    return floats;
}
} // namespace

bool ObjectDefinitionStore::LoadItemIntoObject(GameObject& object, const std::string& item,
                                               const std::string& folder)
{
    if (!SelectItem(folder, item))
        return false;
    using K = VariableKind;
    // The walk reads the current item only; nothing below selects another item.
    for (const auto& [name, storedValues] : *m_CurrentItem)
    {
        ValueList values(storedValues.begin(),
                         storedValues.begin() + std::min(storedValues.size(), kMaxValues));
        if (values.empty())
            values.push_back("0");
        const std::string& first = values.front();
        const std::string type = GetParameterTypeName(name);
        if (type.empty())
        {
            LogAt(__LINE__).LogDebugArgs(false, kNoTypeText, NarrowToWide(name),
                                         NarrowToWide(item + kIniExtension));
            continue;
        }
        if (type == "long")
            LoadSingle<K::Long>(object, name, first, ReadAs<int32_t>);
        else if (type == "short")
            LoadSingle<K::Short>(object, name, first, ReadAs<int16_t>);
        else if (type == "char")
            LoadSingle<K::Char>(object, name, first, ReadChar);
        else if (type == "float")
            LoadSingle<K::Float>(object, name, first, ReadAs<float>);
        else if (type == "double")
            LoadSingle<K::Double>(object, name, first, ReadAs<double>);
        else if (type == "string")
            LoadSingle<K::String>(object, name, first, ReadAs<std::string>);
        else if (type == "bool")
            LoadSingle<K::Bool>(object, name, first, ReadAs<bool>);
        else if (type == "ulong")
            LoadSingle<K::ULong>(object, name, first, ReadAs<uint32_t>);
        else if (type == "ushort")
            LoadSingle<K::UShort>(object, name, first, ReadAs<uint16_t>);
        else if (type == "uchar")
            LoadSingle<K::UChar>(object, name, first, ReadUChar);
        else if (type == "nicolor")
        {
            const std::vector<float> floats = ReadFloats(values);
            object.RemoveColorVariable(name);
            object.AddColorVariable(name, floats);
        }
        else if (type == "vec3float")
        {
            const std::vector<float> floats = ReadFloats(values);
            object.RemoveVec3Variable(name);
            object.AddVec3Variable(name, floats);
        }
        else if (type == "nicolora")
        {
            const std::vector<float> floats = ReadFloats(values);
            object.RemoveColorAVariable(name);
            object.AddColorAVariable(name, floats);
        }
        else if (type == "long_vector")
            LoadVector<K::LongVector>(object, name, values, ReadAs<int32_t>);
        else if (type == "short_vector")
            LoadVector<K::ShortVector>(object, name, values, ReadAs<int16_t>);
        else if (type == "char_vector")
            LoadVector<K::CharVector>(object, name, values, ReadChar);
        else if (type == "float_vector")
            LoadVector<K::FloatVector>(object, name, values, ReadAs<float>);
        else if (type == "double_vector")
            LoadVector<K::DoubleVector>(object, name, values, ReadAs<double>);
        else if (type == "string_vector")
            LoadVector<K::StringList>(object, name, values, ReadAs<std::string>);
        else if (type == "bool_vector")
            LoadVector<K::BoolVector>(object, name, values, ReadAs<bool>);
        else if (type == "ulong_vector")
            LoadVector<K::ULongVector>(object, name, values, ReadAs<uint32_t>);
        else if (type == "ushort_vector")
            LoadVector<K::UShortVector>(object, name, values, ReadAs<uint16_t>);
        else if (type == "uchar_vector")
            LoadVector<K::UCharVector>(object, name, values, ReadUChar);
        // Any other data-type name: the parameter is skipped.
    }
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
    std::string text;
    for (const auto& [name, values] : *m_CurrentItem)
    {
        text += name;
        for (size_t i = 0; i < values.size(); ++i)
        {
            text += i == 0 ? " = " : ",";
            text += values[i];
        }
        text += "\r\n";
    }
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
    if (m_ParameterTypes.empty())
    {
        LogAt(__LINE__).LogErrorArg(false, kNoDataText, NarrowToWide(path));
        return false;
    }
    std::string text;
    for (const auto& [name, type] : m_ParameterTypes)
    {
        text += name;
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
