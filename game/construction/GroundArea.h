#pragma once
// Cells of the ground grid under a world rectangle.
#include <cstdint>
#include <vector>

class GroundArea
{
public:
    // Appends the indexes of the ground-grid cells of the rectangle around (x, y) with half
    // extents (hx, hy), row by row and left to right, leaving out cells outside the grid.
    // True when the vector is not empty afterwards (earlier entries count too).
    static bool CollectCellsInRect(std::vector<int32_t>& cells, float x, float y, float hx,
                                   float hy);
};
