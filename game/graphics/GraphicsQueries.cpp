/*
 * Answers small questions for rendering code: which texture filters the device offers, how deep
 * the water is, how far game time has run. The filter and anisotropy answers read a copy of the
 * device capabilities kept in two globals here, so QueryDeviceCaps has to succeed first; until
 * then they give their fallbacks, 0 and 1. The water, cell and time queries keep no state and ask
 * the world or the AI system again on each call.
 */
#include "game/graphics/GraphicsQueries.h"

#include "game/ai/AISystemImpl.h"
#include "game/world/World.h"

#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiPoint3.h"
#include "platform/d3d9/D3D9.h"

namespace
{
// Meaningful only while g_capsValid is true: forgetting clears the flag and leaves these old
// values in place.
platform::D3DCAPS9 g_caps{};
bool g_capsValid = false;

bool Supports(int32_t stage, int32_t filter)
{
    using namespace platform;
    // Rows are stages and columns are filter minus 1, with no range check, so callers pass stage 0
    // to 2 and filter 1 to 3. The 0 entry stands for anisotropic mipmapping, which has no
    // capability bit and therefore counts as unsupported.
    static const uint32_t kBits[3][3] = {
        {D3DPTFILTERCAPS_MINFPOINT, D3DPTFILTERCAPS_MINFLINEAR, D3DPTFILTERCAPS_MINFANISOTROPIC},
        {D3DPTFILTERCAPS_MAGFPOINT, D3DPTFILTERCAPS_MAGFLINEAR, D3DPTFILTERCAPS_MAGFANISOTROPIC},
        {D3DPTFILTERCAPS_MIPFPOINT, D3DPTFILTERCAPS_MIPFLINEAR, 0}};
    const uint32_t bit = kBits[stage][filter - 1];
    return bit != 0 && (g_caps.TextureFilterCaps & bit) != 0;
}
} // namespace

bool QueryDeviceCaps()
{
    NiDX9Renderer* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    if (!renderer || !renderer->GetD3DDevice())
        return false;
    // Filled as a local first, so a failing device call leaves the previous copy and its flag
    // untouched.
    platform::D3DCAPS9 caps{};
    if (platform::FAILED(renderer->GetD3DDevice()->GetDeviceCaps(&caps)))
        return false;
    g_caps = caps;
    g_capsValid = true;
    return true;
}

bool UpdateDeviceCaps(bool forget)
{
    if (forget)
    {
        g_capsValid = false;
        return true;
    }
    return QueryDeviceCaps();
}

int32_t GetSupportedFilter(int32_t stage, int32_t filter)
{
    if (!g_capsValid || stage < 0 || stage > 2)
        return 0;
    // Steps down one filter at a time until the device has it. Stage 2 with filter 3 skips the
    // anisotropic test, tries linear, then point, and ends at 0 if neither is there. A filter
    // outside 1 to 3 comes back unchanged.
    for (;;)
    {
        switch (filter)
        {
        case 3:
            if (stage != 2 && Supports(stage, 3))
                return 3;
            filter = 2;
            break;
        case 2:
            if (Supports(stage, 2))
                return 2;
            filter = 1;
            break;
        case 1:
            return Supports(stage, 1) ? 1 : 0;
        default:
            return filter;
        }
    }
}

uint32_t GetSupportedAnisotropy(uint32_t wanted)
{
    if (!g_capsValid)
        return 1;
    return wanted < g_caps.MaxAnisotropy ? wanted : g_caps.MaxAnisotropy;
}

float GetPointWaterDepth(float x, float y, float z)
{
    const World& world = WORLD();
    const int32_t cell = world.GetCellIndexAt(x, y);
    if (world.IsCellDry(cell))
        return 0.0f;
    return world.GetWaterSurfaceHeight(cell) - z;
}

float GetCellWaterDepth(int32_t cell)
{
    const World& world = WORLD();
    if (world.IsCellDry(cell))
        return 0.0f;
    // Measured from the cell's ground, where GetPointWaterDepth measures from the height the
    // caller gives.
    return world.GetWaterSurfaceHeight(cell) - world.GetGroundHeight(cell);
}

NiPoint3 GetCellPosition(int32_t cell)
{
    return WORLD().GetGridPointPosition(cell);
}

bool IsValidCell(int32_t cell)
{
    return cell >= 0 && cell < WORLD().GetCellCount();
}

float GetCellSize()
{
    return WORLD().GetCellSize();
}

int32_t GetRandomWaterCell(float& amount)
{
    return WORLD().GetRandomWaterCell(amount);
}

float GetGameTime()
{
    const AISystemImpl& ai = AISYSTEM();
    // Multiplied in double and narrowed once at the end, so a large tick count is not rounded to
    // float before the multiplication.
    return static_cast<float>(static_cast<double>(ai.GetTickCount()) * ai.GetSecondsPerTick());
}

bool IsCellLocked(int32_t cell)
{
    return WORLD().IsCellLocked(cell);
}
