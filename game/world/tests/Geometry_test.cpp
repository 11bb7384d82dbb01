// The grid descriptor, the angle helpers and the line-surface intersection.
#include "game/world/IAPGrid2D.h"
#include "game/world/IntersectLineSurface.h"
#include "game/world/World.h"

#include "engine/main/NiMath.h"
#include "engine/main/Plane.h"

#include <gtest/gtest.h>

#include <bit>
#include <cmath>
#include <cstdint>
#include <limits>
#include <random>

namespace
{
// The grid's rounding is the floor of every float inside (-1e9, 1e9) and -1 outside it and for
// what is not a number: whole numbers and their neighbours, halves, the sign of zero, the
// edges of the range and of exact whole floats, and random floats of every magnitude.
TEST(IAPGrid2D, FloorToIndexIsTheFloorInsideTheRange)
{
    // Comparisons with NaN are false, so it takes the -1 branch. The range test also has to come
    // before the cast, since converting a float that does not fit an int32_t is undefined.
    const auto expected = [](float v)
    {
        return v > -1.0e9f && v < 1.0e9f ? static_cast<int32_t>(std::floor(v)) : -1;
    };
    // Tests both signs, because floor and truncation agree above zero but differ below: -0.5 must
    // give -1, not 0.
    const auto check = [&](float v)
    {
        EXPECT_EQ(IAPGrid2D<int32_t>::FloorToIndex(v), expected(v)) << v;
        EXPECT_EQ(IAPGrid2D<int32_t>::FloorToIndex(-v), expected(-v)) << -v;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // From 8388608, which is 2^23, floats have no fractional part, and 8388607.5 is the last half
    // before it. The limit 1.0e9 itself is outside the range while the float just below it is
    // inside.
    for (float v : {0.0f, 0.5f, 1.0f, 1.5f, 2.0f, 8388607.5f, 8388608.0f, 16777216.0f, 1.0e9f,
                    std::nextafter(1.0e9f, 0.0f), std::nextafter(1.0e9f, inf), inf,
                    std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::denorm_min(),
                    std::numeric_limits<float>::epsilon()})
        check(v);
    for (int32_t whole = 0; whole < 2000; ++whole)
    {
        const float w = static_cast<float>(whole);
        check(w);
        // The float just below 5 must give 4, which fails if the rounding adds an offset that is
        // lost in float precision.
        check(std::nextafter(w, -inf));
        check(std::nextafter(w, inf));
    }
    // The fixed seed repeats the same sequence on each run. Reinterpreting raw 32 bits spreads the
    // values over all exponents and can also produce NaN and infinity.
    std::mt19937 draw(7);
    for (int i = 0; i < 200000; ++i)
        check(std::bit_cast<float>(static_cast<uint32_t>(draw())));
}

TEST(IAPGrid2D, DimensionsAndDerivedFields)
{
    IAPGrid2D<int32_t> grid(5, 3);
    EXPECT_EQ(grid.cellCount, 15);
    // The steps between lattice points number one fewer than the points: 1 / (5 - 1) = 0.25 and 1
    // / (3 - 1) = 0.5. The half inverse uses the full width, 0.5 / 5 = 0.1.
    EXPECT_FLOAT_EQ(grid.invWidthMinusOne, 0.25f);
    EXPECT_FLOAT_EQ(grid.invHeightMinusOne, 0.5f);
    EXPECT_FLOAT_EQ(grid.halfInvWidth, 0.1f);
    // Cells are numbered row by row: 2 * 5 + 4 = 14. Column 5 is refused, since the same formula
    // would give 5, the first cell of row 1.
    EXPECT_EQ(grid.GetIndex(4, 2), 14);
    EXPECT_EQ(grid.GetIndex(5, 0), -1);
    EXPECT_EQ(grid.GetIndex(0, -1), -1);
    int32_t column = 0, row = 0;
    grid.GetCell(15, column, row);
    EXPECT_EQ(column, -1);
    EXPECT_EQ(row, -1);
    float x = 0.0f, y = 0.0f;
    // Index 7 is column 2, row 1, so the position is 2 * 0.25 and 1 * 0.5.
    grid.GetPosition(7, x, y);
    EXPECT_FLOAT_EQ(x, 0.5f);
    EXPECT_FLOAT_EQ(y, 0.5f);
    // An invalid index is not refused here: it becomes column -1, row -1, and so one step outside
    // the grid on both axes.
    grid.GetPosition(-1, x, y);
    EXPECT_FLOAT_EQ(x, -0.25f);
    EXPECT_FLOAT_EQ(y, -0.5f);
}

TEST(IAPGrid2D, RoundsNormalisedPositionsToLatticePoints)
{
    // 129 points span 128 steps, so half a cell is 0.5 / 128 in normalised units.
    IAPGrid2D<int32_t> grid(129, 129);
    EXPECT_EQ(grid.GetIndex(0.0f, 0.0f), 0);
    EXPECT_EQ(grid.GetIndex(1.0f, 1.0f), 129 * 129 - 1);
    // Less than half a cell outside still rounds onto the border, further out is outside.
    EXPECT_EQ(grid.GetIndex(-0.4f / 128.0f, 0.0f), 0);
    EXPECT_EQ(grid.GetIndex(-0.6f / 128.0f, 0.0f), -1);
    EXPECT_EQ(grid.GetIndex(1.0f + 0.6f / 128.0f, 0.0f), -1);
    // Not a number, or far away, is no cell.
    EXPECT_EQ(grid.GetIndex(std::numeric_limits<float>::quiet_NaN(), 0.5f), -1);
    EXPECT_EQ(grid.GetIndex(1.0e30f, 0.5f), -1);

    IAPGrid2D<int32_t> four(4);
    int32_t column = 0, row = 0;
    four.GetCellOfNormalizedPosition(1.0f, 1.0f, column, row);
    EXPECT_EQ(column, 3);
    EXPECT_EQ(row, 3);
    // Halfway along three steps is 1.5, which gives cell 1, so this call drops the fraction where
    // GetIndex would round.
    four.GetCellOfNormalizedPosition(0.5f, 0.5f, column, row);
    EXPECT_EQ(column, 1);
    EXPECT_EQ(row, 1);
}

TEST(IAPGrid2D, NeighboursAndStrips)
{
    IAPGrid2D<int32_t> grid(3, 3);
    std::vector<int32_t> neighbours;
    EXPECT_EQ(grid.GetNeighbourIndices(0, neighbours), 3);
    EXPECT_EQ(neighbours, (std::vector<int32_t>{1, 3, 4}));
    EXPECT_EQ(grid.GetNeighbourIndices(4, neighbours), 8);
    // The four side neighbours come first and the four diagonals after them. The output holds just
    // these eight, so the three from the previous call were cleared.
    EXPECT_EQ(neighbours, (std::vector<int32_t>{5, 7, 3, 1, 8, 6, 0, 2}));
    EXPECT_EQ(grid.GetNeighbourIndexOf(0, 2), -1);
    // A direction past the eight neighbours gives back the cell itself.
    EXPECT_EQ(grid.GetNeighbourIndexOf(0, 9), 0);
    // With the flag set the grid wraps around: going left from column 0 arrives at column 2 of the
    // same row, index 2, instead of -1.
    grid.flag = true;
    EXPECT_EQ(grid.GetNeighbourIndexOf(0, 2), 2);

    IAPGrid2D<int32_t> two(2, 2);
    std::vector<uint16_t> lengths;
    std::vector<uint32_t> indices;
    two.BuildTriangleStrips(lengths, indices);
    EXPECT_EQ(lengths, (std::vector<uint16_t>{4}));
    // The strip alternates between the second and the first row, column by column, so four indices
    // cover the cell with two triangles.
    EXPECT_EQ(indices, (std::vector<uint32_t>{2, 0, 3, 1}));
}

TEST(Angles, PseudoAngleHeadingAndWrap)
{
    const float q = PI / 4.0f;
    EXPECT_FLOAT_EQ(PseudoAngle(0.0f, 1.0f), 0.0f);
    EXPECT_FLOAT_EQ(PseudoAngle(1.0f, 1.0f), q);      // 2 - x/y = 1
    EXPECT_FLOAT_EQ(PseudoAngle(1.0f, 0.0f), 2.0f * q);
    EXPECT_FLOAT_EQ(PseudoAngle(0.0f, -1.0f), 4.0f * q);
    EXPECT_FLOAT_EQ(PseudoAngle(-1.0f, 0.0f), 6.0f * q);
    // The value follows x / y linearly, here -0.5 times q, without trigonometry. Directions left
    // of +y start out negative, yet (-1, 0) gives 6q and not -2q, so the result is good for
    // ordering, not as a true angle.
    EXPECT_FLOAT_EQ(PseudoAngle(-0.5f, 1.0f), -0.5f * q);
    EXPECT_FLOAT_EQ(PseudoAngle(0.0f, 0.0f), 0.0f);

    EXPECT_FLOAT_EQ(HeadingAngle(0.0f, 0.00005f), 0.0f);
    // HeadingAngle turns the other way from PseudoAngle: +x gives a negative angle.
    EXPECT_FLOAT_EQ(HeadingAngle(2.0f, 0.0f), -HALF_PI);
    EXPECT_FLOAT_EQ(HeadingAngle(-2.0f, 0.0f), HALF_PI);
    EXPECT_FLOAT_EQ(HeadingAngle(1.0f, 1.0f), -q);

    EXPECT_FLOAT_EQ(WrapAngle(PI), PI);
    // The range includes PI but not -PI, so both ends map to PI; 1.5 PI becomes -0.5 PI by taking
    // off a full turn.
    EXPECT_FLOAT_EQ(WrapAngle(-PI), PI);
    EXPECT_FLOAT_EQ(WrapAngle(1.5f * PI), -0.5f * PI);
    // Infinity comes back unchanged, since no number of full turns would bring it into range.
    EXPECT_TRUE(std::isinf(WrapAngle(std::numeric_limits<float>::infinity())));

    const NiPoint3 p = PointAtDistance(NiPoint3(1.0f, 2.0f, 3.0f), 2.0f, HALF_PI);
    EXPECT_NEAR(p.x, 1.0f, 1e-6f);
    // A heading of half PI leads towards -y here: 2 - 2 = 0, with x and z kept.
    EXPECT_FLOAT_EQ(p.y, 0.0f);
    EXPECT_FLOAT_EQ(p.z, 3.0f);
}

TEST(IntersectLineSurface, VerticalLinesAndParallelLines)
{
    // A plane with an upward normal and constant 5, the height z = 5.
    const Plane surface(NiPoint3(0.0f, 0.0f, 1.0f), 5.0f);
    NiPoint3 point;
    float t = 0.0f;
    ASSERT_TRUE(IntersectLineSurface(NiPoint3(3.0f, 4.0f, 0.0f), NiPoint3(0.0f, 0.0f, 1.0f),
                                     surface, point, &t));
    EXPECT_EQ(point, NiPoint3(3.0f, 4.0f, 5.0f));
    EXPECT_FLOAT_EQ(t, 5.0f);
    ASSERT_TRUE(IntersectLineSurface(NiPoint3(3.0f, 4.0f, 0.0f), NiPoint3(0.0f, 0.0f, -1.0f),
                                     surface, point, &t));
    EXPECT_EQ(point, NiPoint3(3.0f, 4.0f, 5.0f));
    // The input is a line and not a ray: a hit behind the origin counts and has a negative t.
    EXPECT_FLOAT_EQ(t, -5.0f);

    // Parallel, even with the origin on the surface: nothing is written.
    point = NiPoint3(9.0f, 9.0f, 9.0f);
    // Recognisable values, so that a write on the failing path would be noticed.
    t = 7.0f;
    EXPECT_FALSE(IntersectLineSurface(NiPoint3(0.0f, 0.0f, 5.0f), NiPoint3(1.0f, 0.0f, 0.0f),
                                      surface, point, &t));
    EXPECT_EQ(point, NiPoint3(9.0f, 9.0f, 9.0f));
    EXPECT_FLOAT_EQ(t, 7.0f);
}
} // namespace
