/*
 * Keeps one flag list per item property and per build mode, indexed by objective setting, and
 * answers what can be built or researched at a setting. Growing, shrinking and copying walk the
 * item table and the mode lists together, so an index means the same setting in both. A backup of
 * both can be compared, restored or dropped. Save writes the flags as two sibling sections; Load
 * fills the items already present and branches on the version number.
 */
#include "game/hud/BuildOptions.h"

#include "game/data/LogFiles.h"
#include "game/world/LoadSaveImpl.h"

#include <algorithm>
#include <string>

namespace
{
void SetSource(uint32_t line)
{
    LOGFILES().m_File = u"FrontEnd";
    LOGFILES().m_Line = line;
}

// Keeps the low byte of each UTF-16 unit: u"animal" stays "animal", while 0x0141 becomes 0x41.
// Save and Load both name their sections through it, so they must go on sharing one conversion.
std::string Narrow(const std::u16string& text)
{
    std::string narrow;
    narrow.reserve(text.size());
    for (char16_t c : text)
        narrow.push_back(static_cast<char>(c));
    return narrow;
}

void SetBit(BuildBits& bits, size_t index, bool value)
{
    if (index < bits.size())
        bits[index] = value;
}

// Clamps the position, since an iterator beyond end() is undefined: index 7 on a list of 3 appends
// bit 3.
void InsertBit(BuildBits& bits, size_t index, bool value)
{
    bits.insert(bits.begin() + static_cast<std::ptrdiff_t>(std::min(index, bits.size())), value);
}

void EraseBit(BuildBits& bits, size_t index)
{
    if (index < bits.size())
        bits.erase(bits.begin() + static_cast<std::ptrdiff_t>(index));
}

// InsertSetting relies on the range test: after an insertion at the end, the source lies past the
// list and the new bit keeps its default.
void CopyBit(BuildBits& bits, size_t from, size_t to)
{
    if (from < bits.size() && to < bits.size())
        bits[to] = bits[from];
}

// The maps are unordered; sorting copies of the keys gives the saved sections an order that does
// not depend on hashing.
template <class Map> std::vector<typename Map::key_type> SortedKeys(const Map& map)
{
    std::vector<typename Map::key_type> keys;
    keys.reserve(map.size());
    for (const auto& entry : map)
        keys.push_back(entry.first);
    std::sort(keys.begin(), keys.end());
    return keys;
}

// Reads one bool into bit i; false when the value is missing or of another type.
bool ReadInto(std::string_view name, BuildBits& bits, size_t index)
{
    bool value = false;
    if (!XMLDOCUMENT().ReadBool(name, value))
        return false;
    SetBit(bits, index, value);
    return true;
}
} // namespace

bool ReadBuildBit(const BuildBits& bits, size_t index)
{
    return index < bits.size() && bits[index];
}

// A row's position is its build mode. Save uses it as an entry name and FrontEndImpl indexes its
// catalogue with 4, 9 and 10, so moving rows changes the meaning of both.
const std::array<std::vector<std::u16string>, kBuildModeCount>& BuildModeFolders()
{
    static const std::array<std::vector<std::u16string>, kBuildModeCount> folders = {{
        {u"terraform", u"special"},
        {u"fencetool"},
        {u"staffhome"},
        {u"ground"},
        {u"animal"},
        {u"service"},
        {u"plant"},
        {u"animaldevice"},
        {u"decoration"},
        {u"marketing"},
        {u"foodproduction"},
    }};
    return folders;
}

int BuildModeOfFolder(std::u16string_view folder)
{
    const auto& table = BuildModeFolders();
    for (int mode = 0; mode < kBuildModeCount; ++mode)
        for (const std::u16string& name : table[static_cast<size_t>(mode)])
            if (name == folder)
                return mode;
    return -1;
}

std::u16string LowerFolder(std::u16string_view folder)
{
    std::u16string lower(folder);
    for (char16_t& c : lower)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return lower;
}

// Both lookups insert on a miss, which can rehash a table, so this must not be called while
// iterating over items. References to existing entries survive a rehash.
BuildItemOptions& BuildOptions::Get(const std::u16string& folder, const std::u16string& name)
{
    return items[folder][name];
}

void BuildOptions::ClearItems()
{
    Folders().swap(items);
    Folders().swap(itemsBackup);
}

// Item and mode lists must be equally long on entry, because the new index is derived from the
// mode lists and then used for the items too. With 3 settings each list grows to 4, last becomes
// 3, and CopyFlags(current, 3) replaces the pushed defaults.
void BuildOptions::AppendSetting(uint16_t current)
{
    size_t last = 0;
    for (auto& [folder, folderItems] : items)
        for (auto& [name, options] : folderItems)
        {
            options.enabled.push_back(true);
            options.visible.push_back(true);
            options.researchable.push_back(false);
        }
    for (BuildBits& bits : modes)
    {
        bits.push_back(true);
        last = std::max(last, bits.size() - 1);
    }
    CopyFlags(current, static_cast<uint16_t>(last));
}

void BuildOptions::InsertSetting(uint16_t index)
{
    for (auto& [folder, folderItems] : items)
        for (auto& [name, options] : folderItems)
        {
            InsertBit(options.enabled, index, true);
            InsertBit(options.visible, index, true);
            InsertBit(options.researchable, index, false);
        }
    for (BuildBits& bits : modes)
        InsertBit(bits, index, true);
    // The setting formerly at index now sits one higher: inserting at 1 moves old bit 1 to 2, and
    // bit 2 is then copied back to 1.
    CopyFlags(static_cast<uint16_t>(index + 1), index);
}

void BuildOptions::EraseSetting(uint16_t index)
{
    for (auto& [folder, folderItems] : items)
        for (auto& [name, options] : folderItems)
        {
            EraseBit(options.enabled, index);
            EraseBit(options.visible, index);
            EraseBit(options.researchable, index);
        }
    for (BuildBits& bits : modes)
        EraseBit(bits, index);
}

void BuildOptions::CopyFlags(uint16_t from, uint16_t to)
{
    for (auto& [folder, folderItems] : items)
        for (auto& [name, options] : folderItems)
        {
            CopyBit(options.enabled, from, to);
            CopyBit(options.visible, from, to);
            CopyBit(options.researchable, from, to);
        }
    for (BuildBits& bits : modes)
        CopyBit(bits, from, to);
}

void BuildOptions::SetAll(bool enabled, bool visible, bool researchable)
{
    for (auto& [folder, folderItems] : items)
        for (auto& [name, options] : folderItems)
        {
            std::fill(options.enabled.begin(), options.enabled.end(), enabled);
            std::fill(options.visible.begin(), options.visible.end(), visible);
            std::fill(options.researchable.begin(), options.researchable.end(), researchable);
        }
    for (BuildBits& bits : modes)
        std::fill(bits.begin(), bits.end(), true);
}

bool BuildOptions::IsAvailable(const std::u16string& name, const std::u16string& folder,
                               uint16_t setting)
{
    const int mode = BuildModeOfFolder(folder);
    // Testing the mode first means that a closed mode or unknown folder adds no entry. An unknown
    // item in an open mode gets one, whose empty lists read as false.
    if (mode < 0 || !ReadBuildBit(modes[static_cast<size_t>(mode)], setting))
        return false;
    const BuildItemOptions& options = Get(folder, name);
    return ReadBuildBit(options.enabled, setting) && ReadBuildBit(options.visible, setting);
}

bool BuildOptions::IsResearchable(const std::u16string& name, const std::u16string& folder,
                                  uint16_t setting)
{
    return ReadBuildBit(Get(folder, name).researchable, setting);
}

// A copy of an empty item table counts as no backup, because RestoreBackup and Changed test
// itemsBackup alone.
void BuildOptions::MakeBackup()
{
    itemsBackup = items;
    modesBackup = modes;
}

void BuildOptions::DiscardBackup()
{
    Folders().swap(itemsBackup);
    for (BuildBits& bits : modesBackup)
        bits.clear();
}

void BuildOptions::RestoreBackup()
{
    if (itemsBackup.empty())
        return;
    items = std::move(itemsBackup);
    // A moved-from map has unspecified contents; the swap makes it certainly empty, which is how
    // later calls recognise that no backup is left.
    Folders().swap(itemsBackup);
    for (int mode = 0; mode < kBuildModeCount; ++mode)
    {
        BuildBits& backup = modesBackup[static_cast<size_t>(mode)];
        if (!backup.empty())
            modes[static_cast<size_t>(mode)] = std::move(backup);
        backup.clear();
    }
}

bool BuildOptions::Changed()
{
    if (itemsBackup.empty())
        return false;
    if (items.size() != itemsBackup.size())
        return true;
    // Get may add an empty entry for an item that has vanished from items; the loop walks the
    // backup map, so its iterators stay valid.
    for (const auto& [folder, folderItems] : itemsBackup)
        for (const auto& [name, options] : folderItems)
            if (!(Get(folder, name) == options))
                return true;
    return modes != modesBackup;
}

bool BuildOptions::Save(uint16_t settingCount) const
{
    LoadSaveImpl& document = XMLDOCUMENT();
    {
        // The enclosing block closes this section before "buildmodeoptions" opens; without it the
        // second would be nested in the first.
        LoadSaveImpl::ScopedSection section("buildoptions");
        if (!section.IsOpen())
            return false;
        for (const std::u16string& folder : SortedKeys(items))
        {
            LoadSaveImpl::ScopedSection folderSection(Narrow(folder));
            if (!folderSection.IsOpen())
                return false;
            const Items& folderItems = items.at(folder);
            for (const std::u16string& name : SortedKeys(folderItems))
            {
                LoadSaveImpl::ScopedSection itemSection(Narrow(name));
                if (!itemSection.IsOpen())
                    return false;
                const BuildItemOptions& options = folderItems.at(name);
                const size_t size = options.enabled.size();
                if (!document.WriteInt("size", static_cast<uint32_t>(size)))
                    return false;
                for (size_t i = 0; i < size; ++i)
                {
                    LoadSaveImpl::ScopedSection index(std::to_string(i));
                    if (!index.IsOpen() ||
                        !document.WriteBool("enabled", ReadBuildBit(options.enabled, i)) ||
                        !document.WriteBool("visible", ReadBuildBit(options.visible, i)) ||
                        !document.WriteBool("researchable", ReadBuildBit(options.researchable, i)))
                        return false;
                }
            }
        }
    }
    LoadSaveImpl::ScopedSection section("buildmodeoptions");
    if (!section.IsOpen())
        return false;
    for (int mode = 0; mode < kBuildModeCount; ++mode)
    {
        // A mode whose list cannot be added is skipped; the others are still written.
        if (!document.SelectVector<bool>(std::to_string(mode)))
            continue;
        const BuildBits& bits = modes[static_cast<size_t>(mode)];
        for (size_t i = 0; i < settingCount; ++i)
            document.AppendFlag(ReadBuildBit(bits, i));
    }
    return true;
}

// The version selects the layout. Items hold one flag pair in 5 and 6, one per setting from 7, and
// researchable from 14; build modes are absent in 5, a single bool in 6 to 14 and a list from 15.
bool BuildOptions::Load(int32_t version, uint16_t settingCount)
{
    if (version < 5)
        return true;
    LoadSaveImpl& document = XMLDOCUMENT();
    bool sound = true;
    {
        LoadSaveImpl::ScopedSection section("buildoptions");
        if (!section.IsOpen())
            return false;
        // Walks the items present, so saved items without an entry here are ignored, and an entry
        // whose section does not open keeps its flags and list lengths.
        for (const std::u16string& folder : SortedKeys(items))
        {
            LoadSaveImpl::ScopedSection folderSection(Narrow(folder));
            if (!folderSection.IsOpen())
                continue;
            Items& folderItems = items.at(folder);
            for (const std::u16string& name : SortedKeys(folderItems))
            {
                LoadSaveImpl::ScopedSection itemSection(Narrow(name));
                if (!itemSection.IsOpen())
                    continue;
                BuildItemOptions& options = folderItems.at(name);
                // resize keeps existing bits and adds false ones, so a value that cannot be read
                // falls back to what the caller had set.
                for (BuildBits* bits : {&options.enabled, &options.visible, &options.researchable})
                    bits->resize(settingCount, false);
                if (version <= 6)
                {
                    // One bool each, for the first setting.
                    sound &= ReadInto("enabled", options.enabled, 0);
                    sound &= ReadInto("visible", options.visible, 0);
                    continue;
                }
                uint32_t size = 0;
                if (!document.ReadInt("size", size))
                {
                    sound = false;
                    continue;
                }
                // A differing count is logged and not treated as damage; the loop follows
                // settingCount and passes over each index whose section does not open.
                if (size != settingCount)
                {
                    SetSource(__LINE__);
                    LOGFILES().WriteConsoleEntry(u"Correct size in buildoptions.");
                }
                for (size_t i = 0; i < settingCount; ++i)
                {
                    LoadSaveImpl::ScopedSection index(std::to_string(i));
                    if (!index.IsOpen())
                        continue;
                    // The && chain stops at the first missing value, and the version test in front
                    // keeps researchable from being demanded of saves before 14.
                    const bool read =
                        ReadInto("enabled", options.enabled, i) &&
                        ReadInto("visible", options.visible, i) &&
                        (version < 14 || ReadInto("researchable", options.researchable, i));
                    if (version < 14)
                        SetBit(options.researchable, i, false);
                    sound &= read;
                }
            }
        }
    }
    if (version < 6)
        return sound;

    LoadSaveImpl::ScopedSection section("buildmodeoptions");
    if (!section.IsOpen())
        return false;
    for (int mode = 0; mode < kBuildModeCount; ++mode)
    {
        BuildBits& bits = modes[static_cast<size_t>(mode)];
        // Unlike in the item lists, old bits are dropped first, so a mode that cannot be read ends
        // up closed at every setting.
        bits.assign(settingCount, false);
        const std::string name = std::to_string(mode);
        if (version >= 15)
        {
            // Flag i of the stored list belongs to setting i; settings beyond the stored flags
            // stay closed.
            if (!document.SelectVector<bool>(name))
                continue;
            const std::vector<bool>* stored = document.GetCurrentVector()->GetVector<bool>();
            if (!stored)
            {
                sound = false;
                continue;
            }
            for (size_t i = 0; i < settingCount && i < stored->size(); ++i)
                bits[i] = (*stored)[i];
            continue;
        }
        bool open = false;
        if (!document.ReadBool(name, open))
        {
            sound = false;
            continue;
        }
        // The single stored flag is spread over the settings: true with 3 settings gives three
        // open bits.
        bits.assign(settingCount, open);
    }
    return sound;
}
