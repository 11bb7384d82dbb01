#pragma once
// A configuration item: an item of the object-definition store (settings items live in the
// folder ".") loaded as a GameObject, whose variables are the settings. Settings are read by
// key with a default; a missing key yields the default, which is also entered into the store's
// copy of the item (so that a later save writes it) and into the held object.
#include "game/world/VariableTypes.h"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

class ConfigObject
{
public:
    ConfigObject();
    // Stores both names and loads the item.
    ConfigObject(std::string_view item, std::string_view folder);
    virtual ~ConfigObject();
    ConfigObject(const ConfigObject&) = delete;
    ConfigObject& operator=(const ConfigObject&) = delete;

    // Replaces the held object by a new one made from the item (its variables and built-ins);
    // true when the store knows the item.
    bool Load();
    // Replaces both names, then Load.
    bool Open(std::string_view item, std::string_view folder);

    // Whether the store knows the item in that folder; independent of the held object.
    static bool ItemExists(const std::string& item, const std::string& folder);
    // Whether an object is held and it was made from that item.
    bool IsObject(std::string_view item, std::string_view folder) const;

    // The setting of the key (compared exactly; callers pass lower case). A missing key gives
    // the default, enters it into the store's item and the held object, and sets ok to whether
    // that worked. Members for float, long (int32_t), unsigned long (uint32_t), unsigned char
    // (uint8_t), bool, narrow string and NiColorA. Without a held object: the default, ok false.
    template <class T>
    T GetValue(std::string_view key, bool& ok, const T& defaultValue);
    std::string GetValue(std::string_view key, bool& ok, const char* defaultValue)
    {
        return GetValue<std::string>(key, ok, std::string(defaultValue ? defaultValue : ""));
    }

    // A copy of the string-list setting (ok true), or an empty list (ok false); nothing is
    // entered anywhere.
    std::vector<std::string> GetList(std::string_view key, bool& ok) const;
    // The integer-list setting ("long_vector"); false, with the list emptied, when missing.
    bool GetIntegerList(std::string_view key, std::vector<int32_t>& values) const;

    // Writes the item into <directory>\<folder>\<item>.ini and the data types into
    // <dataTypeDirectory>\datatypes.ini; failures go to the debug log.
    void Save(const std::string& directory, const std::string& dataTypeDirectory);

    GameObject* GetObject() const { return m_Object.get(); }
    const std::string& GetItemName() const { return m_Item; }
    const std::string& GetFolder() const { return m_Folder; }

private:
    std::unique_ptr<GameObject> m_Object;
    std::string m_Item;
    std::string m_Folder;
};

extern template float ConfigObject::GetValue<float>(std::string_view, bool&, const float&);
extern template int32_t ConfigObject::GetValue<int32_t>(std::string_view, bool&, const int32_t&);
extern template uint32_t ConfigObject::GetValue<uint32_t>(std::string_view, bool&,
                                                          const uint32_t&);
extern template uint8_t ConfigObject::GetValue<uint8_t>(std::string_view, bool&, const uint8_t&);
extern template bool ConfigObject::GetValue<bool>(std::string_view, bool&, const bool&);
extern template std::string ConfigObject::GetValue<std::string>(std::string_view, bool&,
                                                                const std::string&);
extern template NiColorA ConfigObject::GetValue<NiColorA>(std::string_view, bool&,
                                                          const NiColorA&);

// The typed getters by the names other systems use; each is ConfigObject::GetValue.
namespace Config
{
float GetFloat(ConfigObject& config, std::string_view key, bool& found, float defaultValue);
int32_t GetInt(ConfigObject& config, std::string_view key, bool& found, int32_t defaultValue);
int32_t GetLong(ConfigObject& config, std::string_view key, bool& found, int32_t defaultValue);
uint32_t GetULong(ConfigObject& config, std::string_view key, bool& found,
                  uint32_t defaultValue);
uint8_t GetUChar(ConfigObject& config, std::string_view key, bool& found, uint8_t defaultValue);
bool GetBool(ConfigObject& config, std::string_view key, bool& found, bool defaultValue);
std::string GetString(ConfigObject& config, std::string_view key, bool& found,
                      const std::string& defaultValue);
NiColorA GetColorA(ConfigObject& config, std::string_view key, bool& found,
                   const NiColorA& defaultValue);
std::vector<std::string> GetList(const ConfigObject& config, std::string_view key, bool& found);
} // namespace Config
