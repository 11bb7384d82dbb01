#pragma once
// The process-wide table from variable name to integer id. Names compare byte for byte (the
// system keeps them in lower case); ids are dense from 0 in the order names are first added,
// never reused and valid for one run only. The parameter keys (ParameterKeys.h) are entered
// first, when the table is created.
#include "game/shell/Singleton.h"

#include <cstdint>
#include <string>
#include <string_view>

class SymbolTable
{
public:
    // Creates the shared name table when none exists yet (and enters the parameter keys).
    SymbolTable();
    // Destroys the shared name table.
    virtual ~SymbolTable();
    SymbolTable(const SymbolTable&) = delete;
    SymbolTable& operator=(const SymbolTable&) = delete;

    // The id of the name, adding the name with the next id when it is missing.
    int32_t GetOrAddId(std::string_view name);
    // The id of the name, or -1 when it is not in the table; adds nothing.
    int32_t FindId(std::string_view name) const;
    // The name of the id, or a process-wide empty string when no name has it. The reference
    // stays valid for the life of the table.
    const std::string& GetName(int32_t id) const;
    // Number of names in the table.
    int32_t GetCount() const;

private:
    struct Table;
    static Table* s_Table;
};

TAMBER_DECLARE_SYSTEM(SYMBOLTABLE, SymbolTable)
