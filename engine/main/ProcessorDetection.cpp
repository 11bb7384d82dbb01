/*
 * Reads CPUID feature bits, turns them into one processor kind and keeps that kind for the
 * process. Reading and classifying are separate steps, so the choice of kind depends only on the
 * readings passed in. The kind and name queries run the detection themselves when no result is
 * stored yet.
 */
#include "engine/main/ProcessorDetection.h"

#include <atomic>

#if defined(__x86_64__) || defined(__i386__)
#include <cpuid.h>
#define TAMBER_HAVE_CPUID 1
#endif

namespace
{
std::atomic<bool> s_bDetected{false};
std::atomic<uint32_t> s_uiKind{PROCESSOR_UNSUPPORTED};

const char* const s_apcNames[] = {"Unsupported processor", "Pentium",    "Pentium with MMX",
                                  "Pentium Pro",           "Pentium II", "Pentium III",
                                  "3DNow-compatible"};

constexpr uint32_t BIT_CMOV = 1u << 15;
constexpr uint32_t BIT_MMX = 1u << 23;
constexpr uint32_t BIT_SSE = 1u << 25;
constexpr uint32_t BIT_3DNOW = 1u << 31;
} // namespace

uint32_t ClassifyProcessor(const CpuidReadings& kReadings)
{
    if (!kReadings.bHighestExtendedRead)
        return PROCESSOR_UNSUPPORTED;
    // This test comes before leaf 1, so a processor with both 3DNow! and SSE gives kind 6, not 5.
    if ((kReadings.uiHighestExtended & 0x80000000u) && kReadings.bExtendedFeaturesRead &&
        (kReadings.uiExtendedEdx & BIT_3DNOW))
    {
        return PROCESSOR_3DNOW;
    }

    if (!kReadings.bLeaf1Read)
        return PROCESSOR_UNSUPPORTED;
    const uint32_t uiEdx = kReadings.uiLeaf1Edx;
    const bool bMmx = (uiEdx & BIT_MMX) != 0;
    const bool bCmov = (uiEdx & BIT_CMOV) != 0;
    if (!bMmx)
        return bCmov ? PROCESSOR_PENTIUM_PRO : PROCESSOR_PENTIUM;
    if (!bCmov)
        return PROCESSOR_PENTIUM_MMX;
    // MMX and CMOV are both set here. EDX 0x02808000 adds SSE and gives 5; 0x00808000 gives 4.
    return (uiEdx & BIT_SSE) ? PROCESSOR_PENTIUM_III : PROCESSOR_PENTIUM_II;
}

CpuidReadings ReadCpuid()
{
    // All flags start false, so a build without CPUID support classifies as unsupported.
    CpuidReadings kReadings;
#ifdef TAMBER_HAVE_CPUID
    if (__get_cpuid_max(0, nullptr) == 0)
        return kReadings; // no CPUID at all

    unsigned int uiEax = 0, uiEbx = 0, uiEcx = 0, uiEdx = 0;
    __cpuid(0x80000000u, uiEax, uiEbx, uiEcx, uiEdx);
    kReadings.bHighestExtendedRead = true;
    kReadings.uiHighestExtended = uiEax;
    if ((uiEax & 0x80000000u) && uiEax >= 0x80000001u)
    {
        __cpuid(0x80000001u, uiEax, uiEbx, uiEcx, uiEdx);
        kReadings.bExtendedFeaturesRead = true;
        kReadings.uiExtendedEdx = uiEdx;
    }

    if (__get_cpuid(1, &uiEax, &uiEbx, &uiEcx, &uiEdx))
    {
        kReadings.bLeaf1Read = true;
        kReadings.uiLeaf1Edx = uiEdx;
    }
#endif
    return kReadings;
}

void DetectProcessor()
{
    // The kind is stored before the flag, so a thread that sees the flag set also reads a detected
    // kind. Threads that race on first use may each run the detection.
    s_uiKind.store(ClassifyProcessor(ReadCpuid()));
    s_bDetected.store(true);
}

uint32_t GetProcessorKind()
{
    if (!s_bDetected.load())
        DetectProcessor();
    return s_uiKind.load();
}

const char* GetProcessorName()
{
    const uint32_t uiKind = GetProcessorKind();
    return uiKind < sizeof(s_apcNames) / sizeof(s_apcNames[0]) ? s_apcNames[uiKind] : s_apcNames[0];
}
