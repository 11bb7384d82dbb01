#pragma once
// The catalogue of object definitions. An item is one file <item>.ini in a folder below an
// object directory (a subfolder at any depth, "." for the object directory itself, ".." for
// its parent); its keys are the item's parameters. "datatypes.ini" of each data-type directory
// gives every parameter name its data-type name. At Init the data types are read and every
// folder and item listed; an item's file is read when the item is first needed and then kept.
//
// Folder keys and item names are lower case: the folder's path relative to its object
// directory, components joined by a backslash. HasItem, CountObjectFiles, GetObjectFileName,
// HasParameterType and GetParameterTypeName compare the names they are given byte for byte;
// SelectItem, ReloadItem, ForgetItem and the file readers lower-case them. All paths are
// relative to the base directory (the executable's folder).
#include "game/shell/Singleton.h"
#include "game/world/VariableKinds.h"

#include <cstdint>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <string_view>
#include <vector>

class GameObject;

class ObjectDefinitionStore
{
public:
    using ValueList = std::vector<std::string>;
    // Parameter name -> its value texts, in ascending byte order of the names.
    using ParameterTable = std::map<std::string, ValueList>;

    // Base directory = the executable's folder.
    ObjectDefinitionStore();
    // Base directory given (tools and tests work on other trees).
    explicit ObjectDefinitionStore(std::string baseDirectory);
    ~ObjectDefinitionStore();
    ObjectDefinitionStore(const ObjectDefinitionStore&) = delete;
    ObjectDefinitionStore& operator=(const ObjectDefinitionStore&) = delete;
    // Moving keeps the current item (it lives in the item table, which moves along).
    ObjectDefinitionStore(ObjectDefinitionStore&&);
    ObjectDefinitionStore& operator=(ObjectDefinitionStore&&);

    void AddObjectDirectory(std::string_view directory);
    void AddDataTypeDirectory(std::string_view directory);
    // Reads the data types and lists the folders and items of every object directory; false
    // when a data-type file exists but cannot be read.
    bool Init();

    bool HasParameterType(const std::string& name) const;
    // The data-type name of the parameter, or an empty string.
    std::string GetParameterTypeName(const std::string& name) const;
    // Records the pair unchanged when the name has no type yet; otherwise a debug entry and
    // false, the old type staying.
    bool AddParameterType(const std::string& name, const std::string& type);

    bool HasItem(const std::string& item, const std::string& folder) const;
    // Whether the folder is listed (silent).
    bool HasFolder(const std::string& folder) const;
    // The number of items of the folder; 0 (after a debug entry) for an unknown folder.
    uint32_t CountObjectFiles(const std::string& folder) const;
    // The item at the index, in ascending order; "" after an entry for an unknown folder or an
    // index at or past the end.
    std::string GetObjectFileName(uint32_t index, const std::string& folder) const;

    // Makes the item current, reading its file first when needed; false (the current item
    // unchanged) when no object directory has it.
    bool SelectItem(const std::string& folder, const std::string& item);
    // Forgets the item and reads its file again; the current item is not changed (it is
    // cleared when it was the forgotten item).
    bool ReloadItem(const std::string& item, const std::string& folder);
    void ForgetItem(const std::string& item, const std::string& folder);

    // Turns the item's parameters into typed variables of the object (their data types decide
    // the kinds); false, adding nothing, when the item cannot be selected.
    bool LoadItemIntoObject(GameObject& object, const std::string& item,
                            const std::string& folder);
    // Writes the item from memory to <base>\<directory>\<folder>\<item>.ini, keeping the
    // former file as ".bak". The item is selected first and the file replaced only when the
    // new one is written whole, so a failure loses nothing.
    bool SaveObjectFile(const std::string& item, const std::string& folder,
                        const std::string& directory);
    // Writes the parameter-type table to <base>\<directory>\datatypes.ini the same way.
    bool SaveDataTypes(const std::string& directory);

    // The data-type name under which a parameter of the variable kind is filed and checked:
    // the name "datatypes.ini" uses for the kinds object files declare ("long" ... "nicolora",
    // "long_vector" ... "uchar_vector"), a name of the kind's own for the others ("wstring",
    // "position", "int", "animcode", "needcode" and their "_vector" lists); null for the kinds
    // that are never filed (64-bit integers and their lists, morph states, matrices).
    template <VariableKind K>
    static constexpr const char* DataTypeName()
    {
        if constexpr (K == VariableKind::Int64 || K == VariableKind::Int64Vector ||
                      K == VariableKind::MorphState || K == VariableKind::Matrix3)
            return nullptr;
        else
            return VariableKindTraits<K>::kName;
    }
    // Registers the name with the kind's data-type name; false (with AddParameterType's entry)
    // when the name has a type already.
    template <VariableKind K>
    bool AddParameterTypeOf(const std::string& name)
    {
        static_assert(DataTypeName<K>() != nullptr, "this kind is never filed");
        return AddParameterType(name, DataTypeName<K>());
    }

    // Enters a value of the kind as the parameter's value texts in the in-memory copy of the
    // item: one text for a single value, one per element, in order, for a list (an empty list
    // empties a parameter that exists and adds none). The item is filed under the lower-cased
    // folder followed by the lower-cased item, as the readers and SaveObjectFile find it; an
    // item not read yet is read from its file first (so a save after the setter keeps the
    // file's other parameters), and one that has no file is created. A name without a data
    // type is registered with the kind's. False, changing nothing (the current item included),
    // when the name is registered with another data type; otherwise the item is current.
    template <VariableKind K>
    bool SetParameter(const std::string& key, const VariableValue<K>& value,
                      const std::string& item, const std::string& folder);

    // The same for the value types that name their kind unambiguously (the configuration
    // getters' types): int32_t is "long", int8_t "char", uint8_t "uchar" and so on.
    bool SetParameter(const std::string& key, float value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, double value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, int32_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, int16_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, int8_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, uint32_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, uint16_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, uint8_t value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, bool value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, const std::string& value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, const char* value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, const NiPoint3& value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, const NiColor& value, const std::string& item,
                      const std::string& folder);
    bool SetParameter(const std::string& key, const NiColorA& value, const std::string& item,
                      const std::string& folder);

    // The in-memory copy of an item (looked up lower-cased), or null when it has not been
    // read. Editors change value lists through it before saving (the item's values are then
    // read from its texts on every LoadItemIntoObject).
    ParameterTable* FindItem(const std::string& item, const std::string& folder);
    const ParameterTable* FindItem(const std::string& item, const std::string& folder) const;

    // Newest last-write time of an item file seen by the scan (seconds, every year counted as
    // 365 days); -1 when none.
    int64_t GetNewestDefinitionTime() const { return m_NewestDefinitionTime; }
    const std::string& GetBaseDirectory() const { return m_BaseDirectory; }

private:
    // The item's table for a setter (read from its file or created) and made current.
    ParameterTable& ItemToSet(const std::string& item, const std::string& folder);
    bool LoadDataTypes(const std::string& directory);
    void ClearItemLists();
    void CollectFolders(const std::string& directory, const std::string& relativePath);
    void ScanObjectDirectory(const std::string& directory);
    bool LoadItemFile(const std::string& folder, const std::string& item,
                      const std::string& directory);
    void SetCurrentItem(ParameterTable* item);
    class PreparedItem;
    // The item's values read from their texts, ready to be entered into objects the way
    // LoadItemIntoObject enters them.
    std::unique_ptr<const PreparedItem> Prepare(const ParameterTable& item) const;
    // Forgets what was read from the item's texts (they are about to change or go).
    void DropPrepared(const ParameterTable* item);
    // Forgets every item's read values (the data types changed).
    void DropAllPrepared();

    std::string m_BaseDirectory;
    std::vector<std::string> m_ObjectDirectories;
    std::vector<std::string> m_DataTypeDirectories;
    std::map<std::string, std::string> m_ParameterTypes;
    std::map<std::string, std::set<std::string>> m_Folders;
    std::map<std::string, ParameterTable> m_Items;
    ParameterTable* m_CurrentItem = nullptr;
    // Per item read: its values ready to enter into objects, made when it is first loaded into
    // one. A null entry marks an item handed out for changes: its texts are read on every load.
    std::map<const ParameterTable*, std::unique_ptr<const PreparedItem>> m_Prepared;
    int64_t m_NewestDefinitionTime = -1;
};

TAMBER_DECLARE_SYSTEM(DATA, ObjectDefinitionStore)
