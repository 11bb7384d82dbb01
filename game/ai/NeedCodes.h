#pragma once
// Need codes: the needs of actors and the services of objects, with their names, and the
// per-need properties that game objects are given at creation.
#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

// 0 is no need; the named codes are 1 to 53 (48, 49 and 50 have no name).
enum NeedCode : int32_t
{
    NEED_NONE = 0,
};

namespace need_codes
{
// A table of symbol-table ids, each -1 (no variable).
template <size_t N> constexpr std::array<int32_t, N> NoVariables()
{
    std::array<int32_t, N> ids{};
    ids.fill(-1);
    return ids;
}
} // namespace need_codes

class NeedCodes
{
public:
    static constexpr int32_t kCount = 54; // index = code, 0 to 53

    // Sizes the need tables and fills the name table.
    static void _Initialize();
    // Empties the name table (all entries cleared, count 0).
    static void Clear();
    // _Initialize, the property tables below, then the rest of the need property tables
    // (NeedTables::SetUp); always true.
    static bool SetUpTables();

    // Name of a need code, empty when the code has none (or lies outside 0 to 53, or the
    // table is not filled).
    static std::string GetName(int32_t code);
    // Number of entries of the name table: 54 after _Initialize, 0 after Clear.
    static int32_t GetCount();

    // Property tables, filled by SetUpTables; a code outside 0 to 53 reads as -1, 0 or false.
    // Symbol-table id of the float variable "need" + name whose presence on an object means
    // that the object has the need.
    static int32_t GetNeedVariable(int32_t code)
    {
        return InTable(code) ? s_NeedVariable[static_cast<size_t>(code)] : -1;
    }
    // The satisfaction a new object starts with.
    static float GetInitialSatisfaction(int32_t code)
    {
        return InTable(code) ? s_InitialSatisfaction[static_cast<size_t>(code)] : 0.0f;
    }
    // Whether the need is served by other objects (kept in an object list) rather than by a
    // place.
    static bool HasObjectList(int32_t code)
    {
        return InTable(code) && s_HasObjectList[static_cast<size_t>(code)];
    }

private:
    static bool InTable(int32_t code) { return static_cast<uint32_t>(code) < uint32_t{kCount}; }

    // The property tables, read for every need of every actor on each update: here, so that a
    // read is inlined. -1 (no name has it) until SetUpTables has run.
    static constinit inline std::array<int32_t, kCount> s_NeedVariable =
        need_codes::NoVariables<kCount>();
    static constinit inline std::array<float, kCount> s_InitialSatisfaction{};
    static constinit inline std::array<bool, kCount> s_HasObjectList{};
};
