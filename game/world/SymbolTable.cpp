#include "game/world/SymbolTable.h"

#include "game/world/ParameterKeys.h"

#include <cctype>
#include <functional>
#include <unordered_map>
#include <vector>

TAMBER_DEFINE_SYSTEM(SYMBOLTABLE, SymbolTable)

namespace
{
struct NameHash
{
    using is_transparent = void;
    size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
};

// Never destroyed, so that names can be asked for during the final teardown of other statics.
const std::string& NoName()
{
    static const std::string* const empty = new std::string();
    return *empty;
}
} // namespace

struct SymbolTable::Table
{
    std::unordered_map<std::string, int32_t, NameHash, std::equal_to<>> ids;
    // id -> the key stored in `ids` (node-based, so the keys never move).
    std::vector<const std::string*> names;
};

SymbolTable::Table* SymbolTable::s_Table = nullptr;

SymbolTable::SymbolTable()
{
    if (s_Table)
        return;
    s_Table = new Table;
    s_Table->ids.reserve(1024);
    s_Table->names.reserve(1024);
    // The parameter keys take the ids 0 to 505, in list order, before any other name.
    for (const char* key : kParameterKeyNames)
    {
        std::string lower(key);
        for (char& c : lower)
            c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        GetOrAddId(lower);
    }
}

SymbolTable::~SymbolTable()
{
    delete s_Table;
    s_Table = nullptr;
}

int32_t SymbolTable::GetOrAddId(std::string_view name)
{
    auto it = s_Table->ids.find(name);
    if (it != s_Table->ids.end())
        return it->second;
    const int32_t id = static_cast<int32_t>(s_Table->names.size());
    auto inserted = s_Table->ids.emplace(std::string(name), id).first;
    s_Table->names.push_back(&inserted->first);
    return id;
}

int32_t SymbolTable::FindId(std::string_view name) const
{
    auto it = s_Table->ids.find(name);
    return it == s_Table->ids.end() ? -1 : it->second;
}

const std::string& SymbolTable::GetName(int32_t id) const
{
    if (id < 0 || static_cast<size_t>(id) >= s_Table->names.size())
        return NoName();
    return *s_Table->names[id];
}

int32_t SymbolTable::GetCount() const
{
    return static_cast<int32_t>(s_Table->names.size());
}
