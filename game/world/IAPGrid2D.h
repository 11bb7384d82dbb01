#pragma once
// The descriptor of a 2D grid of cells (width x height, index = column + row x width) shared by
// the world, the ground grid, the water simulation and the viewers. It holds no cell data: the
// cells live in arrays elsewhere. Besides the sizes it keeps the derived scale factors used to
// turn normalised positions (0 to 1 across the grid) into cells and back.
#include <cmath>
#include <cstdint>
#include <vector>

template <class T>
class IAPGrid2D
{
public:
    T width = 0;
    T height = 0;
    float widthMinusOne = 0.0f;
    float heightMinusOne = 0.0f;
    float invWidthMinusOne = 0.0f;  // 1 / (width - 1)
    float invHeightMinusOne = 0.0f; // 1 / (height - 1)
    float halfInvWidth = 0.0f;      // 1 / (2 width)
    float halfInvHeight = 0.0f;     // 1 / (2 height)
    T cellCount = 0;
    bool flag = false; // wrap: neighbour lookups wrap around the edges

    // The single-precision number just below 1 (1 - 2^-23).
    static constexpr float kBelowOne = 1.0f - 1.0f / 8388608.0f;

    IAPGrid2D() { SetDimensions(1, 1); }
    explicit IAPGrid2D(T n) { SetDimensions(n, n); }
    IAPGrid2D(T w, T h) { SetDimensions(w, h); }
    IAPGrid2D(const IAPGrid2D&) = default;
    IAPGrid2D& operator=(const IAPGrid2D&) = default;
    virtual ~IAPGrid2D() = default;

    // Stores both sizes and recomputes every derived field; the wrap flag stays. Returns the
    // cell count. Sizes of 1 make the matching reciprocal infinite.
    T SetDimensions(T w, T h)
    {
        width = w;
        height = h;
        widthMinusOne = static_cast<float>(w - 1);
        heightMinusOne = static_cast<float>(h - 1);
        invWidthMinusOne = 1.0f / widthMinusOne;
        invHeightMinusOne = 1.0f / heightMinusOne;
        halfInvWidth = 1.0f / (2.0f * static_cast<float>(w));
        halfInvHeight = 1.0f / (2.0f * static_cast<float>(h));
        // (Sizes whose product leaves the index type are refused by the callers.)
        cellCount = static_cast<T>(static_cast<int64_t>(w) * static_cast<int64_t>(h));
        return cellCount;
    }
    T Setup(T w, T h) { return SetDimensions(w, h); }

    bool IsValidIndex(T index) const { return index >= 0 && index < cellCount; }

    // column + row x width inside the grid, else -1.
    T GetIndex(T column, T row) const
    {
        if (column < 0 || column >= width || row < 0 || row >= height)
            return -1;
        return column + row * width;
    }
    // The nearest lattice point of a normalised position (ToCell), as an index; -1 outside.
    [[gnu::always_inline]] T GetIndex(float u, float v) const
    {
        T column, row;
        ToCell(u, v, column, row);
        return GetIndex(column, row);
    }

    // (index mod width, index div width), or (-1, -1) outside the grid.
    void GetCell(T index, T& column, T& row) const
    {
        if (!IsValidIndex(index))
        {
            column = row = -1;
            return;
        }
        column = index % width;
        row = index / width;
    }

    // Rounds a normalised position to the nearest lattice point: floor(u k (width - 1) + 0.5)
    // with k just below 1, each product rounded to single precision. No range check; a
    // position that is not a finite number, or lies far outside, gives (-1, -1).
    [[gnu::always_inline]] void ToCell(float u, float v, T& column, T& row) const
    {
        const float cu = static_cast<float>(u * kBelowOne) * widthMinusOne;
        const float cv = static_cast<float>(v * kBelowOne) * heightMinusOne;
        column = FloorToIndex(cu + 0.5f);
        row = FloorToIndex(cv + 0.5f);
    }

    // The cell that holds a normalised position: floor(width x (u k)); u = 1 lands in the last
    // column. No clamping.
    void GetCellOfNormalizedPosition(float u, float v, T& column, T& row) const
    {
        column = FloorToIndex(static_cast<float>(width) * static_cast<float>(u * kBelowOne));
        row = FloorToIndex(static_cast<float>(height) * static_cast<float>(v * kBelowOne));
    }

    // The normalised position of a lattice point: (column / (width - 1), row / (height - 1));
    // an index outside the grid takes column and row -1.
    void GetPosition(T index, float& x, float& y) const
    {
        T column, row;
        GetCell(index, column, row);
        x = static_cast<float>(column) * invWidthMinusOne;
        y = static_cast<float>(row) * invHeightMinusOne;
    }

    // Neighbour directions as (column, row) offsets: 0 (+1, 0), 1 (0, +1), 2 (-1, 0),
    // 3 (0, -1), 4 (+1, +1), 5 (-1, +1), 6 (-1, -1), 7 (+1, -1); any other gives the cell.
    static void DirectionOffset(int32_t direction, T& dc, T& dr)
    {
        static const int8_t kOffsets[8][2] = {{1, 0},  {0, 1},   {-1, 0}, {0, -1},
                                              {1, 1},  {-1, 1},  {-1, -1}, {1, -1}};
        if (direction < 0 || direction > 7)
        {
            dc = dr = 0;
            return;
        }
        dc = kOffsets[direction][0];
        dr = kOffsets[direction][1];
    }

    // The neighbour's index, or -1 outside the grid (taken modulo the sizes when wrapping).
    T GetNeighbourIndex(T column, T row, int32_t direction) const
    {
        T dc, dr;
        DirectionOffset(direction, dc, dr);
        T c = column + dc;
        T r = row + dr;
        if (flag && width > 0 && height > 0)
        {
            c = ((c % width) + width) % width;
            r = ((r % height) + height) % height;
        }
        return GetIndex(c, r);
    }
    T GetNeighbourIndexOf(T index, int32_t direction) const
    {
        if (!IsValidIndex(index))
            return -1;
        return GetNeighbourIndex(index % width, index / width, direction);
    }
    // The existing neighbours of directions 0 to 7 in direction order; returns their number.
    int32_t GetNeighbourIndices(T index, std::vector<T>& neighbours) const
    {
        neighbours.clear();
        for (int32_t d = 0; d < 8; ++d)
        {
            const T n = GetNeighbourIndexOf(index, d);
            if (n >= 0)
                neighbours.push_back(n);
        }
        return static_cast<int32_t>(neighbours.size());
    }

    // Triangle strips over the grid's vertices: one strip per row pair, 2 x width indices that
    // zig-zag from row r + 1 to row r.
    void BuildTriangleStrips(std::vector<uint16_t>& lengths, std::vector<uint32_t>& indices) const
    {
        lengths.assign(height > 1 ? static_cast<size_t>(height - 1) : 0, 0);
        indices.clear();
        if (height > 1)
            indices.reserve(static_cast<size_t>(width) * static_cast<size_t>(height - 1));
        for (T r = 0; r + 1 < height; ++r)
        {
            lengths[static_cast<size_t>(r)] = static_cast<uint16_t>(2 * width);
            for (T c = 0; c < width; ++c)
            {
                indices.push_back(static_cast<uint32_t>((r + 1) * width + c));
                indices.push_back(static_cast<uint32_t>(r * width + c));
            }
        }
    }

    // floor(value) inside (-1e9, 1e9); -1 outside the range of the index type and for a value
    // that is not a number. Truncation corrected by one below zero gives the floor of every
    // float in that range (a float of magnitude 2^23 or more is a whole number, so its
    // truncation converts back exactly) without the library's long floor sequence: every
    // look-up of a position's cell rounds two coordinates.
    [[gnu::always_inline]] static T FloorToIndex(float value)
    {
        if (!(value > -1.0e9f && value < 1.0e9f))
            return -1;
        const T whole = static_cast<T>(value);
        return static_cast<float>(whole) > value ? static_cast<T>(whole - 1) : whole;
    }
};

// The side neighbour of a cell: direction 0 column + 1, 1 row + 1, 2 column - 1, 3 row - 1; -1
// off the grid.
inline int32_t GridCellToIndex(const IAPGrid2D<int32_t>& grid, int32_t index, int32_t direction)
{
    if (direction < 0 || direction > 3)
        return -1;
    return grid.GetNeighbourIndexOf(index, direction);
}
