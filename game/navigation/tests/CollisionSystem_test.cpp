/*
 * Checks on a default-constructed CollisionSystemImpl that the search radius is cut toward zero
 * and the centre is kept unchanged.
 */
#include "game/navigation/CollisionSystemImpl.h"

#include <gtest/gtest.h>

#include <limits>

TEST(CollisionSystemTest, SearchAreaKeepsTheRadiusTruncated)
{
    CollisionSystemImpl collision;
    EXPECT_EQ(collision.GetSearchRadius(), 0);
    EXPECT_EQ(collision.GetSearchCentre().cell, -1);
    const struct
    {
        float radius;
        int32_t kept;
    } cases[] = {
        {12.9f, 12},
        {-3.7f, -3},
        // Beyond the integer range, or not a number: no limit.
        {3.0e9f, 0},
        {std::numeric_limits<float>::quiet_NaN(), 0},
    };
    for (const auto& c : cases)
    {
        // One object takes the cases in turn, so the 0 expected for 3.0e9 must replace the -3 kept
        // before it.
        collision.SetUpdateParameters(c.radius, cPosition{4, 5, 6});
        EXPECT_EQ(collision.GetSearchRadius(), c.kept) << c.radius;
        EXPECT_EQ(collision.GetSearchCentre(), (cPosition{4, 5, 6}));
    }
}
