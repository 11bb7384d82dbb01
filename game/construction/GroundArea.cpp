/*
 * Scales two opposite corners of the rectangle by the inverse world size, converts them to cells,
 * clamps these to the grid and appends row-major indexes: with a width of 100, column 3 of row 2
 * is 203.
 */
#include "game/construction/GroundArea.h"

#include "game/world/GroundGrid.h"
#include "game/world/World.h"

bool GroundArea::CollectCellsInRect(std::vector<int32_t>& cells, float x, float y, float hx,
                                    float hy)
{
    const IAPGrid2D<int32_t> grid = GROUNDGRID().GetGrid();
    const float s = WORLD().m_InvWorldSize;
    int32_t c0 = 0, r0 = 0, c1 = 0, r1 = 0;
    grid.ToCell((x - hx) * s, (y - hy) * s, c0, r0);
    grid.ToCell((x + hx) * s, (y + hy) * s, c1, r1);
    // Only the part of the rectangle inside the grid can give cells.
    const int32_t cBegin = c0 > 0 ? c0 : 0;
    const int32_t rBegin = r0 > 0 ? r0 : 0;
    const int32_t cEnd = c1 < grid.width - 1 ? c1 : grid.width - 1;
    const int32_t rEnd = r1 < grid.height - 1 ? r1 : grid.height - 1;
    // Without this test a rectangle beside the grid could give a negative row or column count,
    // which the cast to size_t would turn into a huge reserve.
    if (cEnd >= cBegin && rEnd >= rBegin)
        cells.reserve(cells.size() + static_cast<size_t>(rEnd - rBegin + 1) *
                                         static_cast<size_t>(cEnd - cBegin + 1));
    for (int32_t r = rBegin; r <= rEnd; ++r)
    {
        for (int32_t c = cBegin; c <= cEnd; ++c)
        {
            const int32_t index = c + r * grid.width;
            if (index >= 0 && index < grid.cellCount)
                cells.push_back(index);
        }
    }
    return !cells.empty();
}
