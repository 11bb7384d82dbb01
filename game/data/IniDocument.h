#pragma once
// One INI-style text file in memory: optional sections ("[name]" lines, recognised only with
// the sections flag), and key lines "key=value,value,..." whose values are appended to the
// key's list (a key on several lines collects all of them). Each line is cleaned first: a
// comment from "//" on is cut off, blanks outside double quotes and all tabs are removed, and
// the quotes themselves are dropped. Keys and section names compare exactly, case included.
//
// A document is read once, queried through a cursor (select a section, find a key, read
// values by index) and, for the option files, changed and written back (narrow text only).
// Keys and sections are walked in the order in which they were first met.
#include <cstddef>
#include <deque>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

// A table from name to value that keeps its entries where they are and in the order they were
// added.
template <class Key, class Value>
class IniTable
{
public:
    struct Entry
    {
        Key key;
        Value value;
    };

    IniTable() = default;
    IniTable(const IniTable&) = delete; // the index points into the entries
    IniTable& operator=(const IniTable&) = delete;
    IniTable(IniTable&&) = default;
    IniTable& operator=(IniTable&&) = default;

    Value* Find(const Key& key)
    {
        const auto it = m_Index.find(key);
        return it == m_Index.end() ? nullptr : &it->second->value;
    }
    const Value* Find(const Key& key) const
    {
        const auto it = m_Index.find(key);
        return it == m_Index.end() ? nullptr : &it->second->value;
    }
    Value& FindOrAdd(const Key& key)
    {
        if (Value* found = Find(key))
            return *found;
        m_Entries.push_back(Entry{key, Value{}});
        m_Index.emplace(key, &m_Entries.back());
        return m_Entries.back().value;
    }
    void Clear()
    {
        m_Index.clear();
        m_Entries.clear();
    }
    size_t Size() const { return m_Entries.size(); }
    Entry& At(size_t index) { return m_Entries[index]; }
    const Entry& At(size_t index) const { return m_Entries[index]; }
    auto begin() const { return m_Entries.begin(); }
    auto end() const { return m_Entries.end(); }

private:
    std::deque<Entry> m_Entries;
    std::unordered_map<Key, Entry*> m_Index;
};

// The keys and sections of one encoding.
template <class String>
struct IniModel
{
    using ValueList = std::vector<String>;
    using KeyTable = IniTable<String, ValueList>;

    KeyTable noSection;                      // keys, when sections are off
    IniTable<String, KeyTable> sections;     // sections, when they are on
    KeyTable* currentTable = nullptr;        // the table searches use
    ValueList* currentValues = nullptr;      // the values of the key found last
    size_t keyCursor = 0;                    // the next key for NextKey

    void Clear()
    {
        noSection.Clear();
        sections.Clear();
        currentTable = nullptr;
        currentValues = nullptr;
        keyCursor = 0;
    }
};

class IniDocument
{
public:
    using Model = IniModel<std::string>;
    using WideModel = IniModel<std::u16string>;

    IniDocument(bool unicode, bool sections);
    // Loads the file at once; IsLoaded tells whether it was read.
    IniDocument(std::string_view fileName, bool unicode, bool sections);
    virtual ~IniDocument();
    IniDocument(const IniDocument&) = delete;
    IniDocument& operator=(const IniDocument&) = delete;

    // Reads the file (ANSI or "Unicode" reader by the flag). Loading the name loaded last
    // returns true at once, without reading the file again.
    bool Load(std::string_view fileName, bool unicode, bool sections);
    // Writes the narrow model back, replacing the file only when it was written whole. False
    // when the file cannot be written, and for a Unicode document, which is not written.
    bool Save(std::string_view fileName);

    bool IsLoaded() const { return m_Loaded; }
    bool IsUnicode() const { return m_Unicode; }
    bool HasSections() const { return m_Sections; }
    const std::string& GetFileName() const { return m_FileName; }

    // Cursor, on the narrow model.
    // Sections on: makes the section current (false, with no current table, when it is
    // absent). Sections off: false and no change.
    bool SelectSection(const std::string& name);
    // Sections on: makes the section current, adding it empty when absent. Sections off: false.
    bool SelectOrAddSection(const std::string& name);
    // Makes the key's values current (sections off: in the keys outside any section).
    bool FindKey(const std::string& key);
    // The same, adding a missing key with no values; false only when no table is current.
    bool FindOrAddKey(const std::string& key);
    // Appends a value to a key of the keys outside any section, adding the key when missing.
    void AddValue(const std::string& key, const std::string& value);
    // The value at the index of the current key; an empty text past the end or without one.
    const std::string& GetValue(size_t index) const;
    // Sets the value at the index of the current key; the key keeps exactly index + 1 values
    // (a longer list is cut, a shorter one grows with empty values).
    void SetValue(const std::string& value, size_t index);
    // The number of values of the key (made current), 0 when it is absent.
    size_t CountValues(const std::string& key);
    // Puts the key cursor on the first key of the section (sections on; false when absent) or
    // of the keys outside any section (sections off).
    bool BeginKeys(const std::string& section = std::string());
    // The key under the cursor, whose values become current; false at the end.
    bool NextKey(std::string& key);

    // The read models, for walking every section and key.
    const Model& GetModel() const { return m_Narrow; }
    const WideModel& GetWideModel() const { return m_Wide; }

private:
    bool ReadAnsi(std::string_view fileName);
    bool ReadUnicode(std::string_view fileName);

    Model m_Narrow;
    WideModel m_Wide;
    std::string m_FileName;
    bool m_Unicode = false;
    bool m_Sections = false;
    bool m_Loaded = false;
};
