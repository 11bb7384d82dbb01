#pragma once
// The save game: writes the whole state of a running game into one XML document file (".sav"
// save games, ".krv" level files) and rebuilds a game from such a file. It owns the document,
// a current element and the stack of elements entered, so that every system saves and loads
// its own element between BeginSection and EndSection:
//
//     bool EcoSimImpl::Save(int32_t version)
//     {
//         if (!XMLDOCUMENT().BeginSection("ecosim"))
//             return false;
//         XMLDOCUMENT().WriteInt("money", m_Money);
//         XMLDOCUMENT().EndSection();
//         return true;
//     }
//
// Save and Load call the systems in a fixed order (SystemSteps) after the header, the world
// and the game objects. Main thread only; one Save or Load at a time.
#include "game/data/XmlDocument.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

class GameObject;
struct EventData;

class LoadSaveImpl
{
public:
    static constexpr int32_t kVersion = 49;
    // The most entries a saved list of an object may declare beyond the values the file
    // really holds for it (the game writes none).
    static constexpr int64_t kMaxMissingListEntries = 1024;

    // One system's turn in the save and load orders: its element is written by save and read
    // by load (version passed); the results are not used. Tests wrap them to watch the order.
    struct SystemStep
    {
        std::u16string logText; // "Load: ECOSIM().Load"
        std::function<bool(int32_t version)> save;
        std::function<bool(int32_t version)> load;
    };

    LoadSaveImpl();
    virtual ~LoadSaveImpl();
    LoadSaveImpl(const LoadSaveImpl&) = delete;
    LoadSaveImpl& operator=(const LoadSaveImpl&) = delete;

    // File operations. A file is a level file when its extension is exactly "krv".
    bool Save(const std::u16string& fileName, const std::u16string& folder);
    bool Load(const std::u16string& fileName, const std::u16string& folder);
    // Reads the file into the document for reading (the map-selection screens).
    bool OpenFile(const std::u16string& path);
    void ClearFileBuffer();
    bool OpenDocument(const std::u16string& path) { return OpenFile(path); }
    void CloseDocument() { ClearFileBuffer(); }
    void SetCompression(bool compressed) { m_XML.SetCompression(compressed); }
    bool GetCompression() const { return m_XML.GetCompression(); }

    // The timed save: every interval x 1500 timer ticks while the in-game GUI is active.
    void SetTimedSave(bool on, uint16_t interval, const std::u16string& fileName,
                      const std::u16string& folder);
    void StopTimedSave();
    bool IsTimedSaveOn() const { return m_TimedSaveOn; }
    // The period in timer ticks, held in 32 bits.
    uint32_t GetTimedSavePeriod() const { return m_TimedSavePeriod; }
    // The timer handler "LoadSaveImpl::UpdateTimed"; always false. A failed save is shown to
    // the player as a save from the menu is.
    bool UpdateTimed(const EventData& event);
    static void ShowSaveError(std::u16string_view fileName);

    // Sections.
    bool BeginSection(std::string_view name);
    void EndSection();
    // Sets the direction of the section and value operations (loading: BeginSection enters an
    // existing element; saving: it creates one) and makes the document's root the current
    // element with no section entered. Save and Load do this before each system's turn; a
    // caller that drives one system's section on its own (tools, tests) does it first.
    void StartSections(bool loading);
    // Enters (loading) or creates (saving) the named section for the guard's lifetime and leaves
    // it again when the guard goes, also on an early return.
    class ScopedSection
    {
    public:
        explicit ScopedSection(std::string_view name);
        ~ScopedSection();
        ScopedSection(const ScopedSection&) = delete;
        ScopedSection& operator=(const ScopedSection&) = delete;
        bool IsOpen() const { return m_Open; }

    private:
        bool m_Open = false;
    };
    // Selects (loading) or adds (saving) the vector of element type T under the current
    // element; GetCurrentVector then gives it.
    template <class T>
    bool SelectVector(std::string_view name);
    XmlEntry* GetCurrentVector() const { return m_CurrentVector; }
    // The names of the child elements of the current element that are decimal indexes below
    // the limit ("0", "1", ... without leading zeros), in ascending numeric order.
    std::vector<std::string> IndexedChildren(uint32_t limit) const;
    // Appends a flag to the bool vector last selected; nothing without one.
    void AppendFlag(bool flag);

    // Typed values under the current element; a read that fails leaves the variable as it was,
    // a write fails when the name exists.
    bool ReadBool(std::string_view name, bool& value);
    bool WriteBool(std::string_view name, bool value);
    bool ReadInt(std::string_view name, uint32_t& value);
    bool WriteInt(std::string_view name, uint32_t value);
    bool ReadValue(std::string_view name, int32_t& value);
    bool WriteLong(std::string_view name, int32_t value);
    bool ReadUShort(std::string_view name, uint16_t& value);
    bool WriteUShort(std::string_view name, uint16_t value);
    bool ReadValue(std::string_view name, float& value);
    bool ReadFloat(std::string_view name, float& value) { return ReadValue(name, value); }
    bool WriteFloat(std::string_view name, float value);
    bool ReadDouble(std::string_view name, double& value);
    bool WriteDouble(std::string_view name, double value);
    bool ReadValue(std::string_view name, int64_t& value);
    bool WriteInt64(std::string_view name, int64_t value);
    bool ReadValue(std::string_view name, std::string& value);
    bool WriteString(std::string_view name, const std::string& value);
    bool ReadWString(std::string_view name, std::u16string& value);
    bool WriteWString(std::string_view name, const std::u16string& value);
    // Any other value type of the document, read and written through the current element.
    template <class T>
    bool ReadAny(std::string_view name, T& value);
    template <class T>
    bool WriteAny(std::string_view name, const T& value);

    XmlDocument& GetDocument() { return m_XML; }
    XmlNode* GetCurrent() const { return m_Current; }
    bool IsLoading() const { return m_Loading; }
    size_t GetStackDepth() const { return m_ElementStack.size(); }
    int32_t GetVersion() const { return m_Version; }
    // True while Load reads a level file (a level that begins), false while it reads a save
    // game (a game that goes on) and outside a load.
    bool IsLoadingLevelFile() const { return m_LoadingLevelFile; }
    void SetLoadingLevelFile(bool levelFile) { m_LoadingLevelFile = levelFile; }

    // The level the running game comes from (file name with extension); GetLevelName gives it
    // without the extension.
    const std::u16string& GetLevelFileName() const { return m_LevelName; }
    std::u16string GetLevelName() const;
    void SetLevelName(const std::u16string& name) { m_LevelName = name; }
    const std::u16string& GetFolder() const { return m_Folder; }

    // The level's translation of a level object's name (the name itself when none).
    std::u16string TranslateLevelObjectName(const std::u16string& name);

    static std::u16string GetExtension(const std::u16string& fileName);
    static bool IsLevelFile(const std::u16string& fileName);
    // folder + "\" (unless it ends in one) + file name.
    static std::u16string BuildPath(const std::u16string& folder, const std::u16string& fileName);

    std::vector<SystemStep>& SystemSteps() { return m_SystemSteps; }

private:
    bool Abort();
    void ResetElements(bool loading);
    bool SaveObjects();
    bool CheckObjects(int32_t version);
    // False when a list variable of the object's element declares a negative size or many more
    // entries than the file holds for it.
    static bool CheckSavedLists(const XmlNode& object);
    bool LoadObjects(int32_t version, bool& marketing);
    bool LoadObject(std::string_view element, int32_t version, bool& marketing);
    void FinishLevelLoad();
    static void Log(std::u16string_view text);

    std::u16string m_LevelName;
    std::u16string m_Folder;
    XmlDocument m_XML;
    XmlNode* m_Current = nullptr;
    XmlEntry* m_CurrentVector = nullptr;
    int32_t m_Version = kVersion;
    bool m_Loading = false;
    bool m_LoadingLevelFile = false;
    std::u16string m_TimedSaveName;
    std::u16string m_TimedSaveFolder;
    uint16_t m_TimedSaveInterval = 0;
    bool m_TimedSaveOn = false;
    uint32_t m_TimedSavePeriod = 0;
    std::deque<XmlNode*> m_ElementStack;
    std::vector<SystemStep> m_SystemSteps;
};

TAMBER_DECLARE_SYSTEM(XMLDOCUMENT, LoadSaveImpl)

// A copy with everything from the last "." on removed (unchanged without a ".").
std::u16string RemoveExtension(const std::u16string& name);
// The same on a narrow string, in place.
void RemoveExtension(std::string& name);

template <class T>
bool LoadSaveImpl::SelectVector(std::string_view name)
{
    m_CurrentVector =
        m_Loading ? m_XML.FindVector(name, m_Current) : m_XML.AddVector<T>(name, m_Current);
    return m_CurrentVector != nullptr;
}

template <class T>
bool LoadSaveImpl::ReadAny(std::string_view name, T& value)
{
    XmlNode* element = m_XML.ReadValue(name, value, m_Current);
    if (!element)
        return false;
    m_Current = element;
    return true;
}

template <class T>
bool LoadSaveImpl::WriteAny(std::string_view name, const T& value)
{
    XmlNode* element = m_XML.AddValue(name, value, m_Current);
    if (!element)
        return false;
    m_Current = element;
    return true;
}
