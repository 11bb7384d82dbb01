#pragma once
// The constant table object behind ID3DXConstantTable.
#include "platform/d3dx9/D3DXShader.h"

#include <cstddef>

namespace platform::d3dx
{
// The table of code of sizeInBytes bytes (assembled with a constant-table comment, or compiled
// HLSL). D3DXERR_INVALIDDATA for damaged code, D3DERR_NOTFOUND when the code has no table.
HRESULT CreateConstantTable(const uint32_t* code, size_t sizeInBytes,
                            ID3DXConstantTable** table);
} // namespace platform::d3dx
