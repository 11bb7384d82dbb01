/*
 * Reads typed settings of one configuration item through a GameObject built from its item and
 * folder names. Loading comes first, by the two-argument constructor or Open; without an object,
 * reads fail and give the default or an empty list. A scalar setting that is missing is written
 * with its default to both the definition store and the loaded object, so reading can change data.
 * Save then writes the store, not the object, to disk. The Config functions are thin typed entries
 * to the same methods.
 */
#include "game/data/ConfigObject.h"

#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/shell/FormattedLog.h"
#include "game/world/GameObject.h"
#include "game/world/SymbolTable.h"

namespace
{
constexpr char16_t kSourceFile[] = u"Engine/Data/Source/Config";

// The position lives in the shared log, so it is set right before each message; otherwise the
// message would carry the position of an earlier one.
void SetLogPosition(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
}

// Left undefined on purpose of the lookup: a type without a specialization below fails to compile
// instead of reading the wrong kind of variable.
template <class T>
struct SettingKind;
template <>
struct SettingKind<float>
{
    static constexpr VariableKind kKind = VariableKind::Float;
};
template <>
struct SettingKind<int32_t>
{
    static constexpr VariableKind kKind = VariableKind::Long;
};
template <>
struct SettingKind<uint32_t>
{
    static constexpr VariableKind kKind = VariableKind::ULong;
};
template <>
struct SettingKind<uint8_t>
{
    static constexpr VariableKind kKind = VariableKind::UChar;
};
template <>
struct SettingKind<bool>
{
    static constexpr VariableKind kKind = VariableKind::Bool;
};
template <>
struct SettingKind<std::string>
{
    static constexpr VariableKind kKind = VariableKind::String;
};
template <>
struct SettingKind<NiColorA>
{
    static constexpr VariableKind kKind = VariableKind::ColorA;
};
} // namespace

ConfigObject::ConfigObject() = default;

// The result of Load is dropped here. Callers who must know whether the item exists use Open or
// ItemExists.
ConfigObject::ConfigObject(std::string_view item, std::string_view folder)
    : m_Item(item), m_Folder(folder)
{
    Load();
}

ConfigObject::~ConfigObject() = default;

// An object is created even when the store lacks the item, so false does not mean that there is no
// object: GetValue can still try to create settings in it.
bool ConfigObject::Load()
{
    // Frees the old object before the new one is constructed, so the two never exist together.
    m_Object.reset();
    m_Object = std::make_unique<GameObject>(m_Item, m_Folder, true);
    return DATA().HasItem(m_Item, m_Folder);
}

bool ConfigObject::Open(std::string_view item, std::string_view folder)
{
    m_Item = item;
    m_Folder = folder;
    return Load();
}

bool ConfigObject::ItemExists(const std::string& item, const std::string& folder)
{
    return DATA().HasItem(item, folder);
}

bool ConfigObject::IsObject(std::string_view item, std::string_view folder) const
{
    return m_Object && m_Object->GetName() == item && m_Object->GetFolder() == folder;
}

// On a miss ok takes the result of storing the default, so true does not prove that the key
// existed. If a missing key is read with default 5 and storing works, a later read with default 7
// gives 5.
template <class T>
T ConfigObject::GetValue(std::string_view key, bool& ok, const T& defaultValue)
{
    constexpr VariableKind kKind = SettingKind<T>::kKind;
    if (!m_Object)
    {
        ok = false;
        return defaultValue;
    }
    const VariableValue<kKind>& value =
        m_Object->Find<kKind>(SYMBOLTABLE().GetOrAddId(key), ok);
    if (ok)
        return value;

    // The store needs the value as well as the object, because Save writes from the store.
    ok = DATA().SetParameter(std::string(key), defaultValue, m_Item, m_Folder);
    SetLogPosition(150);
    shell::WriteDebugFormatted2(ok, u"Config-Datei \"#\" konnte nicht erzeugt werden!",
                                NarrowToWide(m_Item));
    // A refused create hands back a scratch value, so this write can never reach a default.
    m_Object->Create<kKind>(key, ok) = defaultValue;
    return defaultValue;
}

// The template body is visible only in this source, so other sources can link just these types. A
// new type needs a SettingKind specialization and a line here.
template float ConfigObject::GetValue<float>(std::string_view, bool&, const float&);
template int32_t ConfigObject::GetValue<int32_t>(std::string_view, bool&, const int32_t&);
template uint32_t ConfigObject::GetValue<uint32_t>(std::string_view, bool&, const uint32_t&);
template uint8_t ConfigObject::GetValue<uint8_t>(std::string_view, bool&, const uint8_t&);
template bool ConfigObject::GetValue<bool>(std::string_view, bool&, const bool&);
template std::string ConfigObject::GetValue<std::string>(std::string_view, bool&,
                                                         const std::string&);
template NiColorA ConfigObject::GetValue<NiColorA>(std::string_view, bool&, const NiColorA&);

// Unlike GetValue, a miss creates nothing. The list is returned as a copy, so it stays valid after
// another Open.
std::vector<std::string> ConfigObject::GetList(std::string_view key, bool& ok) const
{
    ok = false;
    if (!m_Object)
        return {};
    const std::vector<std::string>& list = m_Object->FindStringListVariableByName(key, ok);
    return ok ? list : std::vector<std::string>();
}

// The output is cleared first, so a failed call leaves no old values behind. A list that exists
// but is empty still returns true.
bool ConfigObject::GetIntegerList(std::string_view key, std::vector<int32_t>& values) const
{
    values.clear();
    if (!m_Object)
        return false;
    bool found = false;
    const std::vector<int32_t>& list = m_Object->FindLongVectorVariableByName(key, found);
    if (found)
        values = list;
    return found;
}

void ConfigObject::Save(const std::string& directory, const std::string& dataTypeDirectory)
{
    ObjectDefinitionStore& store = DATA();
    bool ok = store.SaveObjectFile(m_Item, m_Folder, directory);
    SetLogPosition(116);
    shell::WriteDebugFormatted2(ok, u"Config-Datei \"#\" konnte nicht gespeichert werden!",
                                NarrowToWide(m_Item));
    // Runs even if saving the item failed; neither result is returned, both go only to the log
    // calls.
    ok = store.SaveDataTypes(dataTypeDirectory);
    SetLogPosition(118);
    LOGFILES().LogDebug(ok, u"Datatypes.ini-Datei konnte nicht gespeichert werden!");
}

namespace Config
{
// The type of the default selects the variable kind, here Float, so changing that parameter type
// changes what is looked up.
float GetFloat(ConfigObject& config, std::string_view key, bool& found, float defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
int32_t GetInt(ConfigObject& config, std::string_view key, bool& found, int32_t defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
// Same as GetInt: both use int32_t and therefore read the Long kind.
int32_t GetLong(ConfigObject& config, std::string_view key, bool& found, int32_t defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
uint32_t GetULong(ConfigObject& config, std::string_view key, bool& found, uint32_t defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
uint8_t GetUChar(ConfigObject& config, std::string_view key, bool& found, uint8_t defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
bool GetBool(ConfigObject& config, std::string_view key, bool& found, bool defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
std::string GetString(ConfigObject& config, std::string_view key, bool& found,
                      const std::string& defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
NiColorA GetColorA(ConfigObject& config, std::string_view key, bool& found,
                   const NiColorA& defaultValue)
{
    return config.GetValue(key, found, defaultValue);
}
std::vector<std::string> GetList(const ConfigObject& config, std::string_view key, bool& found)
{
    return config.GetList(key, found);
}
} // namespace Config
