// Batch point transforms against the scalar formulas, and processor classification.
#include "engine/main/Matrix33.h"
#include "engine/main/ProcessorDetection.h"
#include "engine/main/SpatialTransform.h"
#include "engine/main/VectorBatch.h"
#include "engine/main/tests/MathTestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
// Gives points that differ from each other: x grows evenly, y falls with the square of i and z
// runs through three values. Point 4, for instance, is about (0.48, 0.24, 1.8).
std::vector<NiPoint3> SamplePoints(uint32_t uiCount)
{
    std::vector<NiPoint3> akPoints;
    for (uint32_t i = 0; i < uiCount; i++)
        akPoints.emplace_back(0.37f * i - 1.0f, 2.0f - 0.11f * i * i, 0.5f + 1.3f * (i % 3));
    return akPoints;
}

// The scale of 1.7 is not a power of two, so multiplying by it rounds, and scaling before or after
// the rotation can give different last bits.
SpatialTransform SampleTransform()
{
    SpatialTransform kT;
    kT.m_Rotate.FromEulerAnglesXYZ(0.3f, -1.1f, 2.4f);
    kT.m_Translate = NiPoint3(100.0f, -0.25f, 7.5f);
    kT.m_fScale = 1.7f;
    return kT;
}

// Fills the output arrays before a call. The slot after the last result must still hold it
// afterwards, or the routine wrote beyond the count.
const NiPoint3 kSentinel(-123.0f, 456.0f, -789.0f);

// Restores the installed routines after a test changes them.
class VectorBatchTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        m_pfnRotate = BatchRotatePoints;
        m_pfnTransform = BatchTransformPoints;
    }
    void TearDown() override
    {
        BatchRotatePoints = m_pfnRotate;
        BatchTransformPoints = m_pfnTransform;
    }
    BatchRotatePointsFunction m_pfnRotate = nullptr;
    BatchTransformPointsFunction m_pfnTransform = nullptr;
};
} // namespace

TEST_F(VectorBatchTest, RotateMatchesTheMatrixProductForEveryTailLength)
{
    const Matrix33 kM = SampleTransform().m_Rotate;
    for (BatchRotatePointsFunction pfn : {BatchRotatePointsPlain, BatchRotatePointsSpecialised})
    {
        // Counts from 0 to 9 cover the empty batch and, for a routine that works in groups of up
        // to ten points, each possible remainder.
        for (uint16_t usCount = 0; usCount <= 9; usCount++)
        {
            const std::vector<NiPoint3> akIn = SamplePoints(usCount);
            // The slot beyond the count also keeps the array non-empty for a count of 0.
            std::vector<NiPoint3> akOut(usCount + 1, kSentinel);
            pfn(usCount, akIn.data(), akOut.data(), kM);
            for (uint16_t i = 0; i < usCount; i++)
                ExpectSameBits(akOut[i], kM * akIn[i]);
            EXPECT_EQ(akOut[usCount], kSentinel) << "wrote past the count " << usCount;
        }
    }
}

TEST_F(VectorBatchTest, PlainTransformScalesAfterRotating)
{
    const SpatialTransform kT = SampleTransform();
    const std::vector<NiPoint3> akIn = SamplePoints(7);
    std::vector<NiPoint3> akOut(8, kSentinel);
    BatchTransformPointsPlain(7, akIn.data(), akOut.data(), kT);
    for (int i = 0; i < 7; i++)
    {
        // The point is rotated first, then each component is multiplied by the scale and the
        // translation is added. Scaling the matrix beforehand is equal on paper but may round
        // differently, which the bit comparison would reject.
        const NiPoint3 kR = kT.m_Rotate * akIn[i];
        ExpectSameBits(akOut[i], NiPoint3(kR.x * kT.m_fScale + kT.m_Translate.x,
                                          kR.y * kT.m_fScale + kT.m_Translate.y,
                                          kR.z * kT.m_fScale + kT.m_Translate.z));
    }
    EXPECT_EQ(akOut[7], kSentinel);
}

// The specialised routine must act as if the scale were multiplied into the matrix first, and it
// has to match that formula bit for bit. It is compared with the plain routine and with the
// operator of SpatialTransform only within 1e-4, because there the rounding steps can come in
// another order.
TEST_F(VectorBatchTest, SpecialisedTransformUsesTheScaledMatrix)
{
    const SpatialTransform kT = SampleTransform();
    const Matrix33 kScaled = kT.m_Rotate * kT.m_fScale;
    for (uint16_t usCount = 0; usCount <= 9; usCount++)
    {
        const std::vector<NiPoint3> akIn = SamplePoints(usCount);
        std::vector<NiPoint3> akOut(usCount + 1, kSentinel), akPlain(usCount + 1, kSentinel);
        BatchTransformPointsSpecialised(usCount, akIn.data(), akOut.data(), kT);
        BatchTransformPointsPlain(usCount, akIn.data(), akPlain.data(), kT);
        for (uint16_t i = 0; i < usCount; i++)
        {
            ExpectSameBits(akOut[i], kScaled * akIn[i] + kT.m_Translate);
            ExpectNear(akOut[i], akPlain[i], 1e-4f);
            ExpectNear(akOut[i], kT * akIn[i], 1e-4f);
        }
        EXPECT_EQ(akOut[usCount], kSentinel);
    }
}

// Source and destination are the same array here, so a routine has to read what it needs of a
// point before writing it: storing the new x early would spoil the y and z computed from the old
// one. The expected values come from the same routine with separate arrays.
TEST_F(VectorBatchTest, TransformsWorkInPlace)
{
    const SpatialTransform kT = SampleTransform();
    const std::vector<NiPoint3> akIn = SamplePoints(6);
    for (BatchTransformPointsFunction pfn :
         {BatchTransformPointsPlain, BatchTransformPointsSpecialised})
    {
        std::vector<NiPoint3> akExpected(6), akInPlace = akIn;
        pfn(6, akIn.data(), akExpected.data(), kT);
        pfn(6, akInPlace.data(), akInPlace.data(), kT);
        for (int i = 0; i < 6; i++)
            ExpectSameBits(akInPlace[i], akExpected[i]);
    }
    std::vector<NiPoint3> akRotated = akIn;
    BatchRotatePointsSpecialised(6, akRotated.data(), akRotated.data(), kT.m_Rotate);
    for (int i = 0; i < 6; i++)
        ExpectSameBits(akRotated[i], kT.m_Rotate * akIn[i]);
}

TEST_F(VectorBatchTest, SelectionInstallsTheSpecialisedRoutinesOnKnownProcessors)
{
    // With the pointers nulled, a routine installed earlier cannot pass for a fresh selection;
    // TearDown puts the saved ones back.
    BatchRotatePoints = nullptr;
    BatchTransformPoints = nullptr;
    SelectPointTransforms();
    const uint32_t uiKind = GetProcessorKind();
    // Kind 0 stands for an unsupported processor and gets the plain routines.
    const bool bSpecialised = uiKind >= 1 && uiKind <= 6;
    EXPECT_EQ(BatchRotatePoints,
              bSpecialised ? BatchRotatePointsSpecialised : BatchRotatePointsPlain);
    EXPECT_EQ(BatchTransformPoints,
              bSpecialised ? BatchTransformPointsSpecialised : BatchTransformPointsPlain);
}

TEST(ProcessorDetection, ClassificationTable)
{
    // These are feature bits that CPUID reports in EDX: MMX, CMOV and SSE from leaf 1, and 3DNow!
    // from extended leaf 0x80000001.
    const uint32_t MMX = 1u << 23, CMOV = 1u << 15, SSE = 1u << 25, NOW = 1u << 31;
    struct Case
    {
        const char* pcName;
        CpuidReadings kReadings;
        uint32_t uiKind;
    };
    // The extended readings come first in each row and those of leaf 1 last. The 3DNow! bit needs
    // a highest extended leaf that reaches its feature leaf: with 0x00000010 it is ignored, and
    // MMX with CMOV gives 4. If the first query or leaf 1 fails, the kind is 0 whatever the other
    // bits say. SSE without CMOV adds nothing, so MMX alone decides and gives 2.
    const Case aCases[] = {
        {"no extended leaf answer", {false, 0, false, 0, true, MMX | CMOV | SSE}, 0},
        {"3DNow!", {true, 0x80000008u, true, NOW, true, MMX | CMOV | SSE}, 6},
        {"3DNow! bit without extended leaves", {true, 0x00000010u, true, NOW, true, MMX | CMOV}, 4},
        {"extended feature query failed",
         {true, 0x80000008u, false, NOW, true, MMX | CMOV | SSE},
         5},
        {"leaf 1 failed", {true, 0x80000008u, true, 0, false, 0}, 0},
        {"plain", {true, 0x80000000u, false, 0, true, 0}, 1},
        {"MMX", {true, 0, false, 0, true, MMX}, 2},
        {"CMOV", {true, 0, false, 0, true, CMOV}, 3},
        {"MMX and CMOV", {true, 0, false, 0, true, MMX | CMOV}, 4},
        {"MMX, CMOV and SSE", {true, 0x80000001u, true, 0, true, MMX | CMOV | SSE}, 5},
        {"SSE without CMOV", {true, 0, false, 0, true, MMX | SSE}, 2},
    };
    for (const Case& c : aCases)
        EXPECT_EQ(ClassifyProcessor(c.kReadings), c.uiKind) << c.pcName;
}

TEST(ProcessorDetection, DetectionIsConsistentWithThisProcessor)
{
    DetectProcessor();
    const uint32_t uiKind = GetProcessorKind();
    EXPECT_EQ(uiKind, ClassifyProcessor(ReadCpuid()));
    EXPECT_EQ(GetProcessorKind(), uiKind); // stable

    const char* const apcNames[] = {"Unsupported processor", "Pentium",    "Pentium with MMX",
                                    "Pentium Pro",           "Pentium II", "Pentium III",
                                    "3DNow-compatible"};
    // The ASSERT guards the index into the seven names.
    ASSERT_LE(uiKind, 6u);
    EXPECT_STREQ(GetProcessorName(), apcNames[uiKind]);

#if defined(__x86_64__)
    // Every x86-64 processor has MMX, CMOV and SSE: Pentium III class, or 3DNow-compatible.
    const CpuidReadings kReadings = ReadCpuid();
    EXPECT_TRUE(kReadings.bLeaf1Read);
    EXPECT_TRUE(kReadings.uiLeaf1Edx & (1u << 23));
    EXPECT_TRUE(kReadings.uiLeaf1Edx & (1u << 15));
    EXPECT_TRUE(kReadings.uiLeaf1Edx & (1u << 25));
    // Prepares the data behind __builtin_cpu_supports, which then serves as a second source for
    // the same feature bits.
    __builtin_cpu_init();
    EXPECT_EQ((kReadings.uiLeaf1Edx & (1u << 25)) != 0, __builtin_cpu_supports("sse") != 0);
    EXPECT_EQ((kReadings.uiLeaf1Edx & (1u << 23)) != 0, __builtin_cpu_supports("mmx") != 0);
    EXPECT_TRUE(uiKind == 5 || uiKind == 6) << uiKind;
#endif
}
