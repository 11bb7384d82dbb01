#pragma once
// The build options of a level: for every buildable item and every objective setting (stage)
// whether the item is enabled, visible and still to be researched, and for every build mode
// whether it is open. Bit i of every list belongs to objective setting i; a bit beyond the end
// of a list reads as false. The objectives system keeps every list as long as its list of
// settings through Append, Insert and Erase; the save game carries the options in the sections
// "buildoptions" and "buildmodeoptions".
//
// Item entries are keyed by the lower-cased folder and the item's name; looking up an item
// that has no entry creates one with three empty lists.
#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

using BuildBits = std::vector<bool>;

// Bit i of the list, false beyond its end.
bool ReadBuildBit(const BuildBits& bits, size_t index);

struct BuildItemOptions
{
    BuildBits enabled;
    BuildBits visible;
    BuildBits researchable;
    bool operator==(const BuildItemOptions&) const = default;
};

// The build modes: index 0 to 10, each with its object folders.
constexpr int kBuildModeCount = 11;
const std::array<std::vector<std::u16string>, kBuildModeCount>& BuildModeFolders();
// The build mode whose folders hold the folder (exact comparison), or -1.
int BuildModeOfFolder(std::u16string_view folder);
// Character by character lower case (ASCII letters).
std::u16string LowerFolder(std::u16string_view folder);

class BuildOptions
{
public:
    using Items = std::unordered_map<std::u16string, BuildItemOptions>;
    using Folders = std::unordered_map<std::u16string, Items>;
    using ModeBits = std::array<BuildBits, kBuildModeCount>;

    // The entry of an item, created with three empty lists when missing.
    BuildItemOptions& Get(const std::u16string& folder, const std::u16string& name);
    // Empties both item tables; the build-mode lists stay.
    void ClearItems();

    // Every list grows by one bit (enabled and visible on, researchable off, build modes on)
    // and the new last setting takes the flags of the current one.
    void AppendSetting(uint16_t current);
    // A bit at the index (as above); the new setting takes the flags of the one it pushed back.
    // An index beyond a list appends to that list.
    void InsertSetting(uint16_t index);
    // Removes bit index from every list that has it.
    void EraseSetting(uint16_t index);
    // Destination bit = source bit in every list that holds both.
    void CopyFlags(uint16_t from, uint16_t to);
    // Every item bit to the three values; every build-mode bit on, whatever the arguments.
    void SetAll(bool enabled, bool visible, bool researchable);

    // The item may be built at the setting: its build mode is open and it is enabled and
    // visible. False for a folder of no build mode.
    bool IsAvailable(const std::u16string& name, const std::u16string& folder, uint16_t setting);
    bool IsResearchable(const std::u16string& name, const std::u16string& folder, uint16_t setting);

    void MakeBackup();
    void DiscardBackup();
    void RestoreBackup();
    // Whether the options differ from the backup; false without one.
    bool Changed();

    // The two save-game sections under the document's current element. Every section opened is
    // closed again on every path; false when a section or value cannot be written.
    bool Save(uint16_t settingCount) const;
    // Reads what the save game of that version holds into the items present and the build
    // modes, each list resized to the setting count. What is sound is read; damaged parts
    // (missing or mistyped values) are skipped and make the result false. Versions below 5
    // hold no options and change nothing.
    bool Load(int32_t version, uint16_t settingCount);

    Folders items;
    Folders itemsBackup;
    ModeBits modes;
    ModeBits modesBackup;
};
