#pragma once
// Processor classification through CPUID, done once per process; it picks the point-transform
// routines of VectorBatch.h.
#include <cstdint>

// Processor kinds, 0..6.
enum : uint32_t
{
    PROCESSOR_UNSUPPORTED = 0,
    PROCESSOR_PENTIUM = 1,
    PROCESSOR_PENTIUM_MMX = 2,
    PROCESSOR_PENTIUM_PRO = 3,
    PROCESSOR_PENTIUM_II = 4,
    PROCESSOR_PENTIUM_III = 5,
    PROCESSOR_3DNOW = 6
};

// What the CPUID queries answered. A query that could not run leaves its flag false.
struct CpuidReadings
{
    bool bHighestExtendedRead = false;  // leaf 0x80000000
    uint32_t uiHighestExtended = 0;     // its EAX
    bool bExtendedFeaturesRead = false; // leaf 0x80000001
    uint32_t uiExtendedEdx = 0;
    bool bLeaf1Read = false; // leaf 1
    uint32_t uiLeaf1Edx = 0;
};

// 3DNow! (extended EDX bit 31, looked at only when the highest extended leaf has bit 31 set)
// gives kind 6; otherwise leaf 1's EDX: MMX (bit 23), CMOV (bit 15) and SSE (bit 25) give
// 1 (neither), 2 (MMX only), 3 (CMOV only), 4 (both) or 5 (both and SSE). A failed query of the
// highest extended leaf or of leaf 1 gives 0; a failed extended feature query means no 3DNow!.
uint32_t ClassifyProcessor(const CpuidReadings& kReadings);

// Queries this processor (all queries fail on a processor without CPUID).
CpuidReadings ReadCpuid();

// Detects and stores the kind (and the detected flag).
void DetectProcessor();
// The stored kind; detects on first use.
uint32_t GetProcessorKind();
// The name of the kind: "Unsupported processor", "Pentium", "Pentium with MMX", "Pentium Pro",
// "Pentium II", "Pentium III" or "3DNow-compatible". Detects on first use.
const char* GetProcessorName();
