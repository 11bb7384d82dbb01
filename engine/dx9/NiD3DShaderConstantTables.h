#pragma once
// The fixed data of the Taylor-series entries of both constant maps (four floats each).
#include <cstdint>

namespace NiD3DShaderConstantTables
{
extern const float kTaylorSin[4];
extern const float kTaylorCos[4];
} // namespace NiD3DShaderConstantTables
