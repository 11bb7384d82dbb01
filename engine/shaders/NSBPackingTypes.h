#pragma once
// The platform-neutral packing data types and inputs of vertex packing definitions: their
// names and the Direct3D 9 declaration type of each data type.
#include <cstdint>

namespace NSBPackingTypes
{
// Data type codes 0..26.
constexpr uint32_t kDataTypeCount = 27;
constexpr uint32_t kNoD3DType = 0xFFFFFFFF;

// "Float1" .. "Float2H" for 0..19, "UNKNOWN" for every other code.
const char* GetPackingDataTypeName(uint32_t uiCode);
// "NiPosition" .. "NiBinormal", "ExtraData" for a value with the top bit set, else "UNKNOWN".
const char* GetPackingInputName(uint32_t uiInput);
// The D3DDECLTYPE of a data type, or kNoD3DType for types without a Direct3D form.
uint32_t GetD3DDeclType(uint32_t uiCode);
} // namespace NSBPackingTypes
