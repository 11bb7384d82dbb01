#pragma once
// The constant-table comment of shader code ("CTAB"): its records, read with every offset
// checked, and written for compiled HLSL.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace platform::d3dx
{
struct ConstantRecord
{
    std::string name;
    uint32_t registerSet = 2; // D3DXREGISTER_SET
    uint32_t registerIndex = 0;
    uint32_t registerCount = 0;
    uint32_t parameterClass = 0; // D3DXPARAMETER_CLASS
    uint32_t parameterType = 3;  // D3DXPARAMETER_TYPE
    uint32_t rows = 1;
    uint32_t columns = 1;
    uint32_t elements = 1;
    std::vector<uint8_t> defaultValue; // empty: none
    std::vector<ConstantRecord> members;
};

struct ConstantTableData
{
    std::string creator;
    std::string target;
    uint32_t version = 0;
    std::vector<ConstantRecord> constants;
};

// The comment's bytes (after the "CTAB" tag); false with a reason when damaged.
bool ReadConstantTable(const uint8_t* data, size_t size, ConstantTableData& table,
                       std::string& error);
// The comment's words, the "CTAB" tag first.
std::vector<uint32_t> WriteConstantTable(const ConstantTableData& table);
} // namespace platform::d3dx
