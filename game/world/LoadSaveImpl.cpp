/*
 * Writes the game's state into one XML document and reads it back, either as a save game or as a
 * level file. Its parts share a position in that document: the current element plus a stack of the
 * elements around it. BeginSection goes down and EndSection comes back up, and the loading flag
 * decides whether a section is looked up or added. Saving puts header, world, objects and one step
 * per system into the document before any file is written. Loading first checks the document as
 * far as it can, then takes the same parts in the same order. A timer handler can repeat the save
 * at a set interval.
 */
#include "game/world/LoadSaveImpl.h"

#include "game/ai/AIGraphicSystemDataImpl.h"
#include "game/ai/AIMarketingSystemImpl.h"
#include "game/ai/AISystemImpl.h"
#include "game/ai/AnimalAgeController.h"
#include "game/ai/CAIWeatherSystemImpl.h"
#include "game/audio/CAudioSystemImpl.h"
#include "game/construction/BuildSystemImpl.h"
#include "game/construction/FenceBuildController.h"
#include "game/construction/TerraformSystemImpl.h"
#include "game/data/Conversions.h"
#include "game/data/LogFiles.h"
#include "game/data/ObjectDefinitionStore.h"
#include "game/devtools/TestImpl.h"
#include "game/economy/EcoSimImpl.h"
#include "game/economy/GameObjectivesImpl.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/economy/StatisticImpl.h"
#include "game/editor/LeveleditorImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/LightSystemImpl.h"
#include "game/gui/LanguageImpl.h"
#include "game/hud/FrontEndImpl.h"
#include "game/hud/GUILoadBar.h"
#include "game/hud/GUIMainImpl.h"
#include "game/navigation/CCellPartitionSystemImpl.h"
#include "game/navigation/CollisionSystemImpl.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "game/shell/FormattedLog.h"
#include "game/shell/Stopwatch.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"
#include "game/world/WaterSimulation.h"
#include "game/world/World.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>
#include <set>
#include <utility>

TAMBER_DEFINE_SYSTEM(XMLDOCUMENT, LoadSaveImpl)

namespace
{
constexpr char16_t kSourceFile[] = u"Source/LoadSave";
constexpr char kTimedSaveHandler[] = "LoadSaveImpl::UpdateTimed";
constexpr char kGame[] = "krv2";
constexpr uint32_t kTicksPerInterval = 1500;

// The number of values of a vector entry of any of the element types that lists are saved as.
template <class... Types>
size_t VectorSizeOf(XmlEntry& entry)
{
    // The fold asks the entry for a vector of each type in turn. A null answer leaves the size as
    // it was, so an entry with none of these types counts as 0.
    size_t size = 0;
    ((size = entry.GetVector<Types>() ? entry.GetVector<Types>()->size() : size), ...);
    return size;
}

size_t VectorSize(const XmlEntry& entry)
{
    // Only read: the entry's vector accessor has no const form.
    return VectorSizeOf<int32_t, int16_t, char, float, double, bool, uint32_t, uint16_t, uint8_t,
                        XmlInt>(const_cast<XmlEntry&>(entry));
}

// The log keeps this position until the next call, so it is set right before each message that
// should carry it.
void SetSource(uint32_t line)
{
    LogFiles& log = LOGFILES();
    log.m_File = kSourceFile;
    log.m_Line = line;
}

void Profile(std::u16string_view text, float seconds)
{
    SetSource(__LINE__);
    shell::WriteProfileFormatted(false, text, seconds);
}

void AdvanceLoadBar()
{
    GUILOADBAR().Update(std::u16string());
}

// "0", "1", ... without leading zeros; the value in `index`.
bool ParseIndex(std::string_view name, uint32_t& index)
{
    // Refusing leading zeros gives each number one spelling: "7" is an index, "07" is not. At most
    // ten digits are let through, which cannot overflow the 64-bit value.
    if (name.empty() || name.size() > 10 || (name.size() > 1 && name[0] == '0'))
        return false;
    uint64_t value = 0;
    for (char c : name)
    {
        if (c < '0' || c > '9')
            return false;
        value = value * 10 + static_cast<uint64_t>(c - '0');
    }
    // Ten digits can still be too many for 32 bits: 4294967295 passes, 4294967296 does not.
    if (value > 0xFFFFFFFFu)
        return false;
    index = static_cast<uint32_t>(value);
    return true;
}
} // namespace

void LoadSaveImpl::Log(std::u16string_view text)
{
    SetSource(__LINE__);
    LOGFILES().LogConsole(false, text);
}

// Each step looks its system up when it runs, not here, so building this object does not touch the
// systems. The number of steps also counts towards the maximum that Load gives the load bar.
LoadSaveImpl::LoadSaveImpl()
{
    // The systems' turns, in the order of saving and loading.
    m_SystemSteps = {
        {u"Load: AIWEATHERSYSTEM().Load", [](int32_t) { return AIWEATHERSYSTEM().Save(); },
         [](int32_t v) { return AIWEATHERSYSTEM().Load(v); }},
        {u"Load: ECOSIM().Load", [](int32_t v) { return ECOSIM().Save(v); },
         [](int32_t v) { return ECOSIM().Load(v); }},
        {u"Load: EXTERIORAREA().Load", [](int32_t) { return AIGRAPHICSYSTEMDATA().Save(); },
         [](int32_t v) { return AIGRAPHICSYSTEMDATA().Load(v); }},
        {u"Load: GAMEOBJECTIVES().Load", [](int32_t v) { return GAMEOBJECTIVES().Save(v); },
         [](int32_t v) { return GAMEOBJECTIVES().Load(v, true); }},
        {u"Load: FRONTEND().Load", [](int32_t v) { return FRONTEND().SaveBuildOptions(v); },
         [](int32_t v) { return FRONTEND().LoadBuildOptions(v); }},
        {u"Load: STATISTIC().Load", [](int32_t v) { return STATISTIC().Save(v); },
         [](int32_t v) { return STATISTIC().Load(v); }},
        {u"Load: MESSAGESYSTEM().Load", [](int32_t v) { return MESSAGESYSTEM().Save(v); },
         [](int32_t v) { return MESSAGESYSTEM().Load(v); }},
        {u"Load: AUDIOSYSTEM().Load", [](int32_t v) { return AUDIOSYSTEM().Save(v); },
         [](int32_t v) { return AUDIOSYSTEM().Load(v); }},
        {u"Load: AIMARKETINGSYSTEM().Load", [](int32_t) { return AIMARKETINGSYSTEM().Save(); },
         [](int32_t v) { return AIMARKETINGSYSTEM().Load(v); }},
        {u"Load: LEVELEDITOR().Load", [](int32_t v) { return LEVELEDITOR().Save(v); },
         [](int32_t v) { return LEVELEDITOR().Load(v); }},
    };
}

LoadSaveImpl::~LoadSaveImpl() = default;

// File names ----------------------------------------------------------------------------------

std::u16string LoadSaveImpl::GetExtension(const std::u16string& fileName)
{
    // A dot counts only after the last backslash: "old.saves\game" has no extension, although its
    // folder name holds a dot.
    const size_t dot = fileName.rfind(u'.');
    const size_t slash = fileName.rfind(u'\\');
    if (dot == std::u16string::npos || (slash != std::u16string::npos && dot < slash))
        return std::u16string();
    return fileName.substr(dot + 1);
}

bool LoadSaveImpl::IsLevelFile(const std::u16string& fileName)
{
    // The comparison is exact, so "farm.krv" is a level file and "farm.KRV" is an ordinary save
    // game.
    return GetExtension(fileName) == u"krv";
}

std::u16string LoadSaveImpl::BuildPath(const std::u16string& folder,
                                       const std::u16string& fileName)
{
    // Adds the separator only where it is lacking: "saves" and "saves\" both give "saves\a.krv".
    std::u16string path = folder;
    if (path.empty() || path.back() != u'\\')
        path += u'\\';
    return path + fileName;
}

std::u16string RemoveExtension(const std::u16string& name)
{
    // Cuts at the last dot wherever it stands, without regard to backslashes, so it is meant for a
    // bare file name: "farm.2.krv" becomes "farm.2".
    const size_t dot = name.rfind(u'.');
    return dot == std::u16string::npos ? name : name.substr(0, dot);
}

void RemoveExtension(std::string& name)
{
    const size_t dot = name.rfind('.');
    if (dot != std::string::npos)
        name.erase(dot);
}

std::u16string LoadSaveImpl::GetLevelName() const
{
    return RemoveExtension(m_LevelName);
}

// Sections and values -------------------------------------------------------------------------

void LoadSaveImpl::ResetElements(bool loading)
{
    // Leaves no current element at all. IndexedChildren takes that as the root; code that needs
    // the root itself sets it afterwards, as StartSections does.
    m_Loading = loading;
    m_Current = nullptr;
    m_CurrentVector = nullptr;
    m_ElementStack.clear();
}

bool LoadSaveImpl::BeginSection(std::string_view name)
{
    XmlNode* child =
        m_Loading ? m_XML.FindChild(name, m_Current) : m_XML.AddChild(name, m_Current);
    // Nothing is pushed when the section is missing, so a caller that gets false must not call
    // EndSection, or it would leave the section around it.
    if (!child)
        return false;
    m_ElementStack.push_back(m_Current);
    m_Current = child;
    return true;
}

void LoadSaveImpl::EndSection()
{
    // One EndSection too many ends at the root rather than reading an empty stack.
    if (m_ElementStack.empty())
    {
        m_Current = &m_XML.GetRoot();
        return;
    }
    m_Current = m_ElementStack.back();
    m_ElementStack.pop_back();
}

void LoadSaveImpl::StartSections(bool loading)
{
    // Throws away sections that the previous user left open, so that each system begins at the
    // root whatever the one before it did.
    ResetElements(loading);
    m_Current = &m_XML.GetRoot();
}

// Remembers whether the section was opened, so that the destructor closes only what this object
// opened. Scoped sections must therefore end in reverse order, as local variables do.
LoadSaveImpl::ScopedSection::ScopedSection(std::string_view name)
    : m_Open(XMLDOCUMENT().BeginSection(name))
{
}

LoadSaveImpl::ScopedSection::~ScopedSection()
{
    if (m_Open)
        XMLDOCUMENT().EndSection();
}

std::vector<std::string> LoadSaveImpl::IndexedChildren(uint32_t limit) const
{
    const XmlNode& element = m_Current ? *m_Current : m_XML.GetRoot();
    std::vector<std::pair<uint32_t, std::string>> found;
    // Picks out child elements whose names are plain numbers below the limit. Other entries, such
    // as "size" or the name counters, fall out here.
    for (const auto& [name, entry] : element.GetEntries())
    {
        uint32_t index = 0;
        if (entry.GetTypeCode() == XML_ELEMENT && ParseIndex(name, index) && index < limit)
            found.emplace_back(index, std::string(name));
    }
    // Sorts by number, not by text, so that "2" comes before "10".
    std::sort(found.begin(), found.end());
    std::vector<std::string> names;
    names.reserve(found.size());
    for (auto& [index, name] : found)
        names.push_back(std::move(name));
    return names;
}

void LoadSaveImpl::AppendFlag(bool flag)
{
    // Without a current vector, or with one of another element type, the flag is dropped silently.
    if (!m_CurrentVector)
        return;
    if (std::vector<bool>* flags = m_CurrentVector->GetVector<bool>())
        flags->push_back(flag);
}

// The typed readers and writers from here on all lead to ReadAny and WriteAny; the type of the
// value argument selects the variant.
bool LoadSaveImpl::ReadBool(std::string_view name, bool& value) { return ReadAny(name, value); }
bool LoadSaveImpl::WriteBool(std::string_view name, bool value) { return WriteAny(name, value); }
bool LoadSaveImpl::ReadInt(std::string_view name, uint32_t& value) { return ReadAny(name, value); }
bool LoadSaveImpl::WriteInt(std::string_view name, uint32_t value) { return WriteAny(name, value); }
bool LoadSaveImpl::ReadValue(std::string_view name, int32_t& value) { return ReadAny(name, value); }
bool LoadSaveImpl::WriteLong(std::string_view name, int32_t value) { return WriteAny(name, value); }
bool LoadSaveImpl::ReadUShort(std::string_view name, uint16_t& value)
{
    return ReadAny(name, value);
}
bool LoadSaveImpl::WriteUShort(std::string_view name, uint16_t value)
{
    return WriteAny(name, value);
}
bool LoadSaveImpl::ReadValue(std::string_view name, float& value) { return ReadAny(name, value); }
bool LoadSaveImpl::WriteFloat(std::string_view name, float value) { return WriteAny(name, value); }
bool LoadSaveImpl::ReadDouble(std::string_view name, double& value)
{
    return ReadAny(name, value);
}
bool LoadSaveImpl::WriteDouble(std::string_view name, double value)
{
    return WriteAny(name, value);
}
bool LoadSaveImpl::ReadValue(std::string_view name, int64_t& value) { return ReadAny(name, value); }
bool LoadSaveImpl::WriteInt64(std::string_view name, int64_t value)
{
    return WriteAny(name, value);
}
bool LoadSaveImpl::ReadValue(std::string_view name, std::string& value)
{
    return ReadAny(name, value);
}
bool LoadSaveImpl::WriteString(std::string_view name, const std::string& value)
{
    return WriteAny(name, value);
}
bool LoadSaveImpl::ReadWString(std::string_view name, std::u16string& value)
{
    return ReadAny(name, value);
}
bool LoadSaveImpl::WriteWString(std::string_view name, const std::u16string& value)
{
    return WriteAny(name, value);
}

// Files ---------------------------------------------------------------------------------------

bool LoadSaveImpl::OpenFile(const std::u16string& path)
{
    m_XML.ClearFileBuffer();
    // The current element is set only after the file has loaded, so a failed open leaves it null.
    ResetElements(true);
    if (!m_XML.LoadXMLFile(path))
        return false;
    m_Current = &m_XML.GetRoot();
    return true;
}

void LoadSaveImpl::ClearFileBuffer()
{
    m_XML.ClearFileBuffer();
    // These pointers lead into the document just emptied and must not outlive its nodes. The
    // loading flag stays as it was.
    m_Current = nullptr;
    m_CurrentVector = nullptr;
    m_ElementStack.clear();
}

// The shared way out of a failed Save or Load; it returns false so that callers can write "return
// Abort()". It puts mode, cursor and load bar back, but does not undo what has already changed in
// the game, which is why Load checks the document before it touches anything.
bool LoadSaveImpl::Abort()
{
    // LoadObjects runs with this mode on, and a failure there skips the line in Load that turns it
    // off.
    TERRAFORMSYSTEM().SetLEMode(false);
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    GUILOADBAR().Hide();
    // Nothing of the aborted file stays behind for the next operation.
    ClearFileBuffer();
    m_LoadingLevelFile = false;
    return false;
}

bool LoadSaveImpl::SaveObjects()
{
    if (!BeginSection("objects"))
        return true;
    SaveObjectNameCounters(kVersion);
    int32_t index = 0;
    uint32_t geneAmount = 0;
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        // Skipped objects use up no index, so the element names run from 0 without gaps: if the
        // second of three objects is not saved, the others become "0" and "1".
        if (!object || object->GetBoolVariable(NOSAVE))
            continue;
        if (BeginSection(std::to_string(index)))
        {
            // Returning here leaves sections open. That does no harm, because Save answers with
            // Abort, which empties the stack.
            if (!WriteInt("id", id) || !WriteString("name", object->GetName()) ||
                !WriteString("folder", object->GetFolder()) || !object->SaveVariables(kVersion))
                return false;
            EndSection();
        }
        ++index;
        bool hasGene = false, hasAmount = false;
        // Only the presence of OFFERGENE matters, not its value. With amounts 2 and 5 on objects
        // that have it and 4 on one that does not, the sum is 7.
        object->FindFloatVariable(OFFERGENE, hasGene);
        const uint32_t amount = object->FindULongVariable(AMOUNT, hasAmount);
        if (hasGene && hasAmount)
            geneAmount += amount;
    }
    // The size can be written only now, when the number of saved objects is known. Loading uses it
    // as the upper limit of the element names.
    if (!WriteLong("size", index) || !WriteInt("geneamount", geneAmount))
        return false;
    EndSection();
    return true;
}

bool LoadSaveImpl::Save(const std::u16string& fileName, const std::u16string& folder)
{
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    // A level file starts with fresh figures, so they are reset before anything is written. The
    // reset acts on the running game too, not just on the file.
    if (IsLevelFile(fileName))
    {
        m_LevelName = fileName;
        STATISTIC().Reset();
        AISYSTEM().SetTickCount(0);
        ECOSIM().ResetMonthlyAccounts();
    }
    m_Folder = folder;
    const std::u16string path = BuildPath(folder, fileName);
    m_XML.ClearFileBuffer();
    // From here on BeginSection adds elements instead of searching for them.
    ResetElements(false);

    // These values lie directly under the root. Load reads "game" and "version" first and refuses
    // a file without them.
    if (!WriteString("game", kGame) || !WriteLong("version", kVersion) ||
        !WriteWString("levelname", m_LevelName) ||
        !WriteInt("timercount", EVENTSYSTEM().GetTimerCount()) ||
        !WriteInt("mastercamera", CAMERASYSTEM().GetMaster()))
        return Abort();
    if (!WORLD().Save(kVersion))
        return Abort();
    if (!SaveObjects())
        return Abort();
    for (const SystemStep& step : m_SystemSteps)
    {
        StartSections(false);
        if (step.save)
            step.save(kVersion);
    }
    ResetElements(false);
    // The file is written in one go from the finished document, so a failure in the parts before
    // this leaves an existing file of that name untouched.
    const bool saved = m_XML.SaveXMLFile(path);
    // The document is emptied and the cursor restored whether or not the write worked; only the
    // result tells the caller.
    ClearFileBuffer();
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    return saved;
}

bool LoadSaveImpl::CheckObjects(int32_t version)
{
    (void)version;
    // Looks at the document without creating objects or moving the current element for the caller.
    // The current element must be the root. A file without an "objects" section is accepted, just
    // as LoadObjects accepts it.
    XmlNode* objects = m_XML.FindChild("objects", m_Current);
    if (!objects)
        return true;
    int32_t size = 0;
    if (!m_XML.ReadValue("size", size, objects) || size < 0)
        return false;
    // IndexedChildren works on the current element, so that is switched to the objects section for
    // this one call and then put back.
    XmlNode* saved = m_Current;
    m_Current = objects;
    const std::vector<std::string> elements = IndexedChildren(static_cast<uint32_t>(size));
    m_Current = saved;
    // Collects the ids met so far; an insert that finds its id already there exposes a duplicate.
    std::set<uint32_t> ids;
    for (const std::string& element : elements)
    {
        XmlNode* object = m_XML.FindChild(element, objects);
        uint32_t id = 0;
        std::string name, folder;
        if (!object || !m_XML.ReadValue("id", id, object) ||
            !m_XML.ReadValue("name", name, object) || !m_XML.ReadValue("folder", folder, object))
            return false;
        // Object ids are never 0 and name one object each.
        if (id == 0 || !ids.insert(id).second || !CheckSavedLists(*object))
            return false;
    }
    return true;
}

bool LoadSaveImpl::CheckSavedLists(const XmlNode& object)
{
    // Entries without children are plain values and need no check.
    for (const auto& [name, entry] : object.GetEntries())
    {
        const XmlNode* list = entry.GetChild();
        if (!list)
            continue;
        // A list of an object holds its "size" and either a vector "btag" or one value per
        // entry; it may declare more entries than it holds, but not many more.
        const XmlNode::Entries& entries = list->GetEntries();
        const auto sizeEntry = entries.find("size");
        const int32_t* size =
            sizeEntry == entries.end() ? nullptr : sizeEntry->second.GetScalar<int32_t>();
        // Without a 32-bit integer "size" the child is not taken for a list and goes unchecked.
        if (!size)
            continue;
        // The count includes the "size" entry itself, so a list of three separate values holds 4.
        // A "btag" vector of 500 values raises the count to 500. Being 64 bits wide, the sum with
        // the allowance below cannot overflow.
        int64_t held = static_cast<int64_t>(entries.size());
        const auto btag = entries.find("btag");
        if (btag != entries.end())
            held = std::max(held, static_cast<int64_t>(VectorSize(btag->second)));
        if (*size < 0 || *size > held + kMaxMissingListEntries)
            return false;
    }
    return true;
}

// True means that loading may go on, even when this object was skipped; false gives up the whole
// load. Load has already run CheckObjects over the same elements.
bool LoadSaveImpl::LoadObject(std::string_view element, int32_t version, bool& marketing)
{
    if (!BeginSection(element))
        return true;
    uint32_t id = 0;
    std::string name, folder;
    if (!ReadInt("id", id) || !ReadValue("name", name) || !ReadValue("folder", folder))
        return false;
    if (version < 45)
    {
        static const std::pair<const char*, const char*> kRenames[] = {
            {"wfish_j", "wfishend_j"},
            {"wflesh_j", "wfleshend_j"},
            {"wfishstart_j", "wfish_j"},
            {"wfleshstart_j", "wflesh_j"},
        };
        // The order of the table matters, since a name can match more than one row in turn.
        // "wfish_j" becomes "wfishend_j" in the first row; "wfishstart_j" becomes "wfish_j" in the
        // third, when the first row is already past. With the start rows first, it would end up as
        // "wfishend_j".
        for (const auto& [from, to] : kRenames)
            if (name == from)
                name = to;
    }
    // An object whose item is not in the data is left out, and the rest of the game still loads.
    if (!DATA().HasItem(name, folder))
    {
        EndSection();
        return true;
    }
    GameObjectManager& manager = GAMEOBJECTMANAGER();
    // The object gets its saved id, so that references by id, such as the master camera, still
    // fit.
    const std::shared_ptr<GameObject> object = manager.CreateObject(name, folder, true, id);
    if (!object)
    {
        EndSection();
        return true;
    }
    if (version <= 1)
        GameObjectManager::RaiseMaxId(id);
    // Must come before the rest of this function: the tests below and the systems the object is
    // handed to work with the loaded variables.
    object->LoadVariables(version);
    // Older visitors get a texture index worked out from their id, so the same file gives the same
    // result each time. The values run from -1 to the last list position: with 3 textures, id 10
    // gives 10 mod 4 - 1 = 1, and id 8 gives -1.
    if (version < 44 && object->GetBoolVariable(VISITOR))
    {
        bool found = false;
        const std::vector<std::string>& textures = object->FindStringListVariable(TEXTURELIST, found);
        if (found && !textures.empty())
            if (int32_t* textureIndex = object->FindLongVariable(TEXTUREINDEX))
                *textureIndex =
                    static_cast<int32_t>(id % static_cast<uint32_t>(textures.size() + 1)) - 1;
    }
    // A loaded animal's appearance follows its life stage (hatching and mutation included).
    if (object->GetBoolVariable(ANIMAL))
        AnimalAgeController::UpdateMorphState(object);
    object->ReadDistanceSettings();
    if (object->GetBoolVariable(FENCE))
    {
        bool found = false;
        const NiPoint3 front = object->FindVec3Variable(FRONTTRANSLATION, found);
        const NiPoint3 back = object->FindVec3Variable(BACKTRANSLATION, found);
        FenceBuildController::SnapToGround(object, front, back, 0, 1);
    }
    // The object is handed to the systems only now, when its variables, its appearance and a
    // fence's position are settled.
    COLLISIONSYSTEM().AddGameObject(object);
    AISYSTEM().AttachControllers(object);
    LIGHTSYSTEM().CreateLight(object);
    CAMERASYSTEM().AddCamera(object);
    GRAPHICSYSTEM().AddObject(object);
    AUDIOSYSTEM().LoadObjectSounds(object);
    // Cameras are kept out of the cell partition; every other loaded object goes in.
    if (!object->GetBoolVariable(CAMERA))
        CELLPARTITIONSYSTEM().AddObject(object);
    if (object->GetBoolVariable(OBSTACLE))
        BUILDSYSTEM().AddGroundObject(object);
    // The world was loaded before the objects, so this asks the new world. Without a water
    // simulation the source is simply not registered.
    if (object->GetBoolVariable(WATERSOURCE))
        if (std::shared_ptr<WaterSimulation> water = WORLD().GetWaterSimulation())
            water->AddWaterSource(object);
    // The flag is only ever raised: one marketing object is enough, and later objects leave it
    // alone.
    if (object->GetBoolVariable(MARKETING))
        marketing = true;
    // The open state is already among the loaded variables, but SetOpen is still called with it,
    // after the object has been handed to the systems.
    object->SetOpen(object->GetBoolVariable(OPEN), true);
    EndSection();
    return true;
}

bool LoadSaveImpl::LoadObjects(int32_t version, bool& marketing)
{
    if (!BeginSection("objects"))
        return true;
    // The counters lie in the "objects" section itself, next to the numbered elements, where
    // SaveObjects put them.
    LoadObjectNameCounters(version);
    int32_t size = 0;
    // A negative size must stop here, because the cast below would make it a huge limit.
    if (!ReadValue("size", size) || size < 0)
        return false;
    // The object elements that are there, in index order: a missing index is skipped.
    for (const std::string& element : IndexedChildren(static_cast<uint32_t>(size)))
        if (!LoadObject(element, version, marketing))
            return false;
    EndSection();
    return true;
}

std::u16string LoadSaveImpl::TranslateLevelObjectName(const std::u16string& name)
{
    LanguageImpl& language = LANGUAGE();
    const std::string languageName = language.GetLanguageName();
    const std::vector<std::string> directories = language.GetTextDirectories();
    // Builds the name of the level's own text file: level "farm.krv" and language "english" give
    // "farm_english", searched for in the "level" folder below each text directory.
    std::string key = WideToNarrow(m_LevelName);
    RemoveExtension(key);
    key += "_" + languageName;
    std::vector<std::string> levelDirectories;
    for (const std::string& directory : directories)
        levelDirectories.push_back(directory + "\\level");
    std::u16string result = name;
    if (language.LoadFromDirectories(key, levelDirectories))
    {
        language.SelectFolder(u"Objectname");
        const std::u16string text = language.GetText(name);
        // An answer equal to the key is taken as "no translation", and the name stays as it was
        // saved.
        if (text != name)
            result = text;
    }
    // Puts the language's ordinary texts back, whether or not the level had any of its own. Both
    // loads happen for every name translated, so this function is costly to call often.
    language.LoadFromDirectories(languageName, directories);
    return result;
}

void LoadSaveImpl::FinishLevelLoad()
{
    Log(u"Load: STATISTIC-ECOSIM Update");
    StatisticImpl& statistics = STATISTIC();
    // The totals are cleared first, because the loop adds every object again.
    statistics.ClearTotals();
    ECOSIM().ResetMonthlyAccounts();
    // Drops the counters that LoadObjects has just read, before InitObjectName gives the objects
    // new names.
    GameObject::ClearObjectNameCounters();
    for (const auto& [id, object] : GAMEOBJECTMANAGER().GetObjects())
    {
        if (!object)
            continue;
        statistics.AddToTotals(object);
        // Automatic names are made afresh. Names set by a user are kept, but go through the
        // level's translations.
        if (!object->GetBoolVariable(OBJECTNAMEUSERDEFINED))
            object->InitObjectName();
        else if (std::u16string* objectName = object->FindWStringVariable(OBJECTNAME))
            *objectName = TranslateLevelObjectName(*objectName);
    }
}

bool LoadSaveImpl::Load(const std::u16string& fileName, const std::u16string& folder)
{
    Log(u"Load: StartLoading");
    TEST().Deselect(EventData{});
    Log(u"Load: Deselection");
    GUILoadBar& loadBar = GUILOADBAR();
    // A load bar that the caller already shows keeps its own settings.
    if (!loadBar.IsShown())
    {
        loadBar.Reset();
        // Matches the calls of AdvanceLoadBar in a complete run of this function: one each after
        // the file, the world, the objects and the cameras, ten for the system steps and one at
        // the end. A new system step needs a higher maximum.
        loadBar.SetMaximum(15.0f);
        loadBar.SetLoadScreen(true);
    }
    Log(u"Load: LoadBar Update");
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_WAIT, 0);
    Log(u"Load: SetCursor");
    const bool levelFile = IsLevelFile(fileName);
    // Stays set while the parts are loading. It is cleared after the system steps, or by Abort.
    m_LoadingLevelFile = levelFile;
    m_Folder = folder;
    const std::u16string path = BuildPath(folder, fileName);
    SetSource(__LINE__);
    shell::WriteConsoleFormatted(false, u"Lade Spielstand: #", path);
    Stopwatch watch;
    watch.Restart();

    Log(u"Load: LoadXMLFile");
    // The document starts empty, so that nothing of an earlier file mixes with this one.
    m_XML.ClearFileBuffer();
    ResetElements(true);
    if (!m_XML.LoadXMLFile(path))
        return Abort();
    Log(u"Load: XML loaded");
    AdvanceLoadBar();
    m_Current = &m_XML.GetRoot();
    Profile(u"XML-Datei laden: # s", watch.Lap());

    std::string game;
    int32_t version = 0;
    // Tested before anything else is read, since the meaning of the other entries depends on the
    // version.
    if (!ReadValue("game", game) || game != kGame || !ReadValue("version", version))
    {
        Log(u"Load: not a save game");
        return Abort();
    }
    m_Version = version;
    // Held in a local variable until the checks have passed, so that a refused file does not
    // rename the current level. A level file is its own level. Saves from version 42 on hold the
    // name as wide text, versions 19 to 41 as narrow text, and older ones leave the present name
    // in place.
    std::u16string levelName = levelFile ? fileName : m_LevelName;
    if (version >= 19 && !levelFile)
    {
        if (version >= 42)
        {
            if (!ReadWString("levelname", levelName))
                return Abort();
        }
        else
        {
            std::string narrow;
            if (!ReadValue("levelname", narrow))
                return Abort();
            levelName = NarrowToWide(narrow);
        }
    }
    // Everything that could make the load fail is checked before the running game changes.
    if (!WORLD().CheckSave(version) || !CheckObjects(version))
    {
        Log(u"Load: damaged save game");
        return Abort();
    }
    m_LevelName = levelName;

    uint32_t timerCount = 0;
    // Missing header values are no error here; the running counter and the master camera then stay
    // as they are.
    if (ReadInt("timercount", timerCount))
    {
        Log(u"Load: EVENTSYSTEM.SetTimerCount");
        EVENTSYSTEM().SetTimerCount(timerCount);
    }
    uint32_t masterCamera = 0;
    if (ReadInt("mastercamera", masterCamera))
    {
        Log(u"Load: CAMERASYSTEM().SetMaster");
        // Only the id is known at this point. The camera object arrives with the other objects, so
        // whether it exists is tested after they are loaded.
        CAMERASYSTEM().SetMaster(masterCamera);
    }

    watch.Restart();
    Log(u"Load: WORLD().Load");
    // From here on the running game is being replaced, and a failure leaves it partly loaded.
    if (!WORLD().Load(version))
        return Abort();
    Profile(u"WORLD().Load: # s", watch.Lap());
    AdvanceLoadBar();

    Log(u"Load: TERRAFORMSYSTEM().SetLEMode");
    TERRAFORMSYSTEM().SetLEMode(true);
    watch.Restart();
    Log(u"Load: GameObjects loading");
    // The world has moved through the document, so the position goes back to the root before the
    // "objects" section is looked for.
    ResetElements(true);
    m_Current = &m_XML.GetRoot();
    bool marketing = false;
    if (!LoadObjects(version, marketing))
        return Abort();
    Profile(u"GameObjects einfügen: # s", watch.Lap());
    Log(u"Load: TERRAFORMSYSTEM().SetLEMode");
    TERRAFORMSYSTEM().SetLEMode(false);
    AdvanceLoadBar();

    CameraSystemImpl& cameras = CAMERASYSTEM();
    // Makes up for a file whose master camera did not come with the objects. If there is still
    // none after Initialize, that is logged and loading continues.
    if (!cameras.GetMasterCamera())
    {
        Log(u"Load: CAMERASYSTEM().Initialize");
        cameras.Initialize();
        if (!cameras.GetMasterCamera())
        {
            SetSource(__LINE__);
            LOGFILES().WriteConsoleEntry(u"no master camera available!");
        }
    }
    AdvanceLoadBar();

    for (const SystemStep& step : m_SystemSteps)
    {
        Log(step.logText);
        StartSections(true);
        // The steps get the version of the file, not the current one, so that each system can read
        // older layouts.
        if (step.load)
            step.load(version);
        AdvanceLoadBar();
    }

    m_LoadingLevelFile = false;
    // Needs the objects, the statistics and the new level name in place, so it follows the system
    // steps.
    if (levelFile)
        FinishLevelLoad();
    // Waits until the marketing system's own load step has run, though the flag was raised while
    // the objects were loading.
    if (marketing)
    {
        Log(u"Load: AIMARKETINGSYSTEM().StartMarketing");
        AIMARKETINGSYSTEM().StartMarketing("default");
    }
    Log(u"Load: m_XML.ClearFileBuffer");
    // The document is needed up to the last system step and is released only here.
    ClearFileBuffer();
    AdvanceLoadBar();
    SetSource(__LINE__);
    LOGFILES().WriteConsoleEntry(u"Spielstand geladen");
    CURSORSYSTEM().SetCursor(CursorSystemImpl::CURSOR_ARROW, 0);
    Log(u"Load: GUILOADBAR().Hide");
    loadBar.Hide();
    Log(u"Load: finish");
    return true;
}

// Timed save ----------------------------------------------------------------------------------

void LoadSaveImpl::SetTimedSave(bool on, uint16_t interval, const std::u16string& fileName,
                                const std::u16string& folder)
{
    m_TimedSaveInterval = interval;
    m_TimedSaveName = fileName;
    m_TimedSaveFolder = folder;
    EventSystemImpl& events = EVENTSYSTEM();
    // The old handler goes first, so a second call replaces the timed save instead of adding
    // another. With "on" false this is also what ends it.
    events.UnregisterHandler(kTimedSaveHandler, evtTimer);
    m_TimedSaveOn = on;
    // An interval of 43 gives 64500 ticks, which still fits 16 bits and goes to the event system
    // as it is. An interval of 44 gives 66000, so the handler is registered with period 1 and
    // UpdateTimed does the counting.
    m_TimedSavePeriod =
        static_cast<uint32_t>(static_cast<float>(interval) * static_cast<float>(kTicksPerInterval));
    if (!on)
        return;
    // The event system counts periods in 16 bits; a longer period is counted here.
    const uint16_t period =
        m_TimedSavePeriod <= 0xFFFFu ? static_cast<uint16_t>(m_TimedSavePeriod) : 1;
    // The handler holds a plain pointer to this object, so it must be unregistered before the
    // object goes away.
    events.RegisterHandler(
        kTimedSaveHandler, [this](EventData event) { return UpdateTimed(event); }, evtTimer, 0, 0,
        period, 1);
}

bool LoadSaveImpl::UpdateTimed(const EventData&)
{
    // Matters only for the long periods: with 66000 ticks the handler is called far more often,
    // but saves only at counts such as 66000 and 132000.
    if (m_TimedSavePeriod > 0xFFFFu && EVENTSYSTEM().GetTimerCount() % m_TimedSavePeriod != 0)
        return false;
    // While the game's interface is not active the turn is skipped and not made up later. The
    // error box appears only when a save was tried and failed.
    if (GUIMAIN().IsGameGUIActive() && !Save(m_TimedSaveName, m_TimedSaveFolder))
        ShowSaveError(m_TimedSaveName);
    return false;
}

void LoadSaveImpl::ShowSaveError(std::u16string_view fileName)
{
    // The player's box of a failed save: "SaveError" of the folder "Error" with the file name,
    // under the caption "Warning", OK only. (The writer has logged the file and the reason.)
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Error");
    std::u16string text = language.GetText(u"SaveError");
    // Only the first "#" is replaced by the file name; a text without one is shown as it stands.
    const size_t sign = text.find(u'#');
    if (sign != std::u16string::npos)
        text.replace(sign, 1, fileName);
    platform::MessageBox(platform::Utf16ToCp1252(text),
                         platform::Utf16ToCp1252(language.GetText(u"Warning")), platform::MB_OK);
}

void LoadSaveImpl::StopTimedSave()
{
    // Makes repeated calls harmless. The interval, name and folder stay stored.
    if (!m_TimedSaveOn)
        return;
    EVENTSYSTEM().UnregisterHandler(kTimedSaveHandler, evtTimer);
    m_TimedSaveOn = false;
}
