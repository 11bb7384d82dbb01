// Moving triangle pairs: first-contact times on the normal axes, parallel planes, coplanar
// triangles, and the contact point chosen from the configuration of the contact axis.
#include "engine/collision/tests/CollisionTestSupport.h"

#include "engine/collision/TrianglePairIntersector.h"

#include <gtest/gtest.h>

namespace
{
struct Tri
{
    NiPoint3 p[3];
    NiPoint3 v;
};

struct Result
{
    bool bTest;
    bool bFind;
    float fTime = -1.0f;
    NiPoint3 kPoint, kN0, kN1;
};

Result RunPair(const Tri& a, const Tri& b, float fTMax)
{
    Result r;
    TrianglePairIntersector kTest(&a.p[0], &a.p[1], &a.p[2], &a.v, &b.p[0], &b.p[1], &b.p[2], &b.v);
    r.bTest = kTest.Test(fTMax);
    TrianglePairIntersector kFind(&a.p[0], &a.p[1], &a.p[2], &a.v, &b.p[0], &b.p[1], &b.p[2], &b.v);
    r.bFind = kFind.Find(fTMax, r.fTime, r.kPoint, true, r.kN0, r.kN1);
    return r;
}

const Tri kFloor{{NiPoint3(0, 0, 0), NiPoint3(4, 0, 0), NiPoint3(0, 4, 0)}, NiPoint3::ZERO};

TEST(TrianglePairTest, CrossingStaticTrianglesMeetAtTheSmallerCentroid)
{
    const Tri kWall{{NiPoint3(1, 1, -1), NiPoint3(1, 1, 1), NiPoint3(1.5f, 1.5f, 0)},
                    NiPoint3::ZERO};
    const Result r = RunPair(kFloor, kWall, 1.0f);
    EXPECT_TRUE(r.bTest);
    ASSERT_TRUE(r.bFind);
    EXPECT_EQ(r.fTime, 0.0f);
    EXPECT_POINT_NEAR(r.kPoint, (kWall.p[0] + kWall.p[1] + kWall.p[2]) * (1.0f / 3.0f), 1e-6f);
    EXPECT_POINT_NEAR(r.kN0, NiPoint3(0, 0, 1), 1e-6f);
}

TEST(TrianglePairTest, ParallelTrianglesClosingAlongTheirNormal)
{
    // One unit above the floor, closing at speed 2.
    const Tri kCeiling{{NiPoint3(0.2f, 0.2f, 1), NiPoint3(1.2f, 0.2f, 1), NiPoint3(0.2f, 1.2f, 1)},
                       NiPoint3(0, 0, -2)};
    const Result r = RunPair(kFloor, kCeiling, 1.0f);
    EXPECT_TRUE(r.bTest);
    ASSERT_TRUE(r.bFind);
    EXPECT_FLOAT_EQ(r.fTime, 0.5f);
    // Both level on the normal: triangle 1's first vertex inside triangle 0.
    EXPECT_POINT_NEAR(r.kPoint, NiPoint3(0.2f, 0.2f, 0), 1e-6f);

    const Result rShort = RunPair(kFloor, kCeiling, 0.4f);
    EXPECT_FALSE(rShort.bTest);
    EXPECT_FALSE(rShort.bFind);
}

TEST(TrianglePairTest, AVertexFallingOntoAFaceIsThePoint)
{
    const Tri kWedge{{NiPoint3(0.5f, 0.5f, 1), NiPoint3(0.5f, 1.5f, 2), NiPoint3(1.5f, 0.5f, 2)},
                     NiPoint3(0, 0, -2)};
    const Result r = RunPair(kFloor, kWedge, 1.0f);
    ASSERT_TRUE(r.bFind);
    EXPECT_FLOAT_EQ(r.fTime, 0.5f);
    EXPECT_POINT_NEAR(r.kPoint, NiPoint3(0.5f, 0.5f, 0), 1e-5f);
    // A wedge that falls short.
    EXPECT_FALSE(RunPair(kFloor, kWedge, 0.45f).bFind);
    // The same wedge beside the floor never meets it.
    Tri kBeside = kWedge;
    for (NiPoint3& p : kBeside.p)
        p.x += 10.0f;
    EXPECT_FALSE(RunPair(kFloor, kBeside, 1.0f).bTest);
}

TEST(TrianglePairTest, CoplanarTrianglesUseTheInPlaneAxes)
{
    const Tri kOverlap{{NiPoint3(1, 1, 0), NiPoint3(5, 1, 0), NiPoint3(1, 5, 0)}, NiPoint3::ZERO};
    const Result r = RunPair(kFloor, kOverlap, 1.0f);
    EXPECT_TRUE(r.bTest);
    ASSERT_TRUE(r.bFind);
    EXPECT_EQ(r.fTime, 0.0f);

    // Apart in the plane and sliding along it (no motion along the normal): the motion is
    // kept for the in-plane axes.
    const Tri kSliding{{NiPoint3(6, 0, 0), NiPoint3(8, 0, 0), NiPoint3(6, 2, 0)},
                       NiPoint3(-4, 0, 0)};
    const Result rSlide = RunPair(kFloor, kSliding, 1.0f);
    EXPECT_TRUE(rSlide.bTest);
    ASSERT_TRUE(rSlide.bFind);
    EXPECT_GT(rSlide.fTime, 0.0f);
    EXPECT_LE(rSlide.fTime, 1.0f);
    EXPECT_FALSE(RunPair(kFloor, kSliding, 0.25f).bTest);
}

TEST(TrianglePairTest, DegenerateTrianglesNeverSeparate)
{
    const Tri kPoint{{NiPoint3(1, 1, 0), NiPoint3(1, 1, 0), NiPoint3(1, 1, 0)}, NiPoint3::ZERO};
    const Result r = RunPair(kFloor, kPoint, 1.0f);
    EXPECT_TRUE(r.bFind);
    EXPECT_POINT_NEAR(r.kN1, NiPoint3::ZERO, 0.0f);
}
} // namespace
