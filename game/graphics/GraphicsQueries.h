#pragma once
// The questions the graphics code asks of the device, the world and the AI: supported texture
// filters and anisotropy (from one copy of the device's capabilities), water depths, cell
// positions and game time.
#include <cstdint>

class NiPoint3;

// Filter stages: 0 minification, 1 magnification, 2 mipmapping. Filters: 1 point, 2 linear,
// 3 anisotropic, 0 none.
bool QueryDeviceCaps();
// forget: marks the copy invalid (true); otherwise QueryDeviceCaps.
bool UpdateDeviceCaps(bool forget);
// The best filter not above the wanted one that the device supports for the stage, or 0.
int32_t GetSupportedFilter(int32_t stage, int32_t filter);
// 1 without valid capabilities, else the smaller of the wanted degree and the device's maximum.
uint32_t GetSupportedAnisotropy(uint32_t wanted);

// Depth of the point below the water surface of its cell (negative above it); 0 on a dry cell.
float GetPointWaterDepth(float x, float y, float z);
float GetCellWaterDepth(int32_t cell);
NiPoint3 GetCellPosition(int32_t cell);
bool IsValidCell(int32_t cell);
float GetCellSize();
// A random cell of the water simulation; its water amount, scaled, into `amount`.
int32_t GetRandomWaterCell(float& amount);
float GetGameTime();
bool IsCellLocked(int32_t cell);
