#pragma once
// Constant writes of the HLSL programs: by variable name (else the entry's key) through the
// program's constant table.
#include <cstdint>

class NiD3DShaderConstantMapEntry;
class NiD3DShaderProgram;
namespace platform
{
class ID3DXConstantTable;
}

namespace NiD3DHLSLConstantSetter
{
// pcTraceName names the method in the not-found trace. uiRegisters is the register count the
// caller's data fills (0: one value); past four, a vector or matrix constant takes the data as a
// table of that many registers.
bool SetConstant(NiD3DShaderProgram* pkProgram, platform::ID3DXConstantTable* pkTable,
                 NiD3DShaderConstantMapEntry* pkEntry, const void* pvData, uint32_t uiRegisters,
                 const char* pcTraceName);
bool SetConstantArray(NiD3DShaderProgram* pkProgram, platform::ID3DXConstantTable* pkTable,
                      NiD3DShaderConstantMapEntry* pkEntry, const void* pvData, uint32_t uiElements,
                      uint32_t uiRegistersPerElement, const uint16_t* puiIndices,
                      bool bTransposeBones, const char* pcTraceName);
} // namespace NiD3DHLSLConstantSetter
