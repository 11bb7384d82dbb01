#pragma once
// The platform-neutral numbers that binary shader descriptions store for render states,
// texture-stage states, sampler states and their values: names (any letter case) to numbers for
// the text-shader compiler, and numbers to Direct3D 9 states and values for building a shader.
// A false answer means the state or value has no Direct3D 9 form; the caller skips the entry.
#include <cstdint>
#include <string_view>

namespace NSBStateNames
{
constexpr uint32_t kUnknown = 0x7FFFFFFF;
constexpr uint32_t kRenderStateCount = 199;
constexpr uint32_t kTextureStageStateCount = 18;
constexpr uint32_t kSamplerStateCount = 17;

// Index of a render-state name, or kUnknown (also for an empty name).
uint32_t LookupRenderState(std::string_view kName);
// The number of a value name of a render state (only indices 0..141 have value names); the
// value is set to 0 first.
bool LookupRenderStateValue(uint32_t uiState, std::string_view kName, uint32_t& ruiValue);
uint32_t LookupTextureStageState(std::string_view kName);
uint32_t LookupSamplerState(std::string_view kName);
// The name of an index, or "UNKNOWN".
const char* GetRenderStateName(uint32_t uiState);
const char* GetTextureStageStateName(uint32_t uiState);
const char* GetSamplerStateName(uint32_t uiState);

bool GetD3DRenderState(uint32_t uiState, uint32_t& ruiD3DState);
bool GetD3DRenderStateValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue);
bool GetD3DTextureStageState(uint32_t uiState, uint32_t& ruiD3DState);
bool GetD3DTextureStageValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue);
// Sampler states keep their index; only the value is converted.
bool GetD3DSamplerStateValue(uint32_t uiState, uint32_t uiValue, uint32_t& ruiD3DValue);
} // namespace NSBStateNames
