/*
 * Supplies the process-wide random generator, the replaceable clock behind the Windows-style
 * timing calls, and text conversion between Windows-1252, UTF-16 and UTF-8. The timing calls fetch
 * the current source through one atomic pointer, so a call to SetClockSource redirects them for
 * every thread. Sleep either blocks or, when the source is a manual clock moved by the calling
 * thread, advances that clock instead. The conversions meet at UTF-16, and input they cannot
 * express becomes a replacement character, not an error.
 */
#include "platform/win32/Clock.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Random.h"

#include <atomic>
#include <chrono>
#include <thread>

namespace platform
{
// Built on the first call with the default seed 1, so draws made before any CrtSrand still follow
// a fixed sequence.
CrtRandom& GlobalRandom()
{
    static CrtRandom random;
    return random;
}

namespace
{
class SystemClock : public ClockSource
{
public:
    int64_t Counter() override
    {
        return std::chrono::duration_cast<std::chrono::nanoseconds>(
                   std::chrono::steady_clock::now().time_since_epoch())
            .count();
    }
    // Must match the nanosecond unit of Counter: a difference of 16,000,000 counts divided by this
    // is 0.016 s.
    int64_t Frequency() override { return 1000000000; }
    uint32_t Milliseconds() override
    {
        // The cast keeps the low 32 bits, so the value starts again at 0 after about 49.7 days.
        // Differences have to be taken in uint32_t to stay right across that wrap.
        return static_cast<uint32_t>(std::chrono::duration_cast<std::chrono::milliseconds>(
                                         std::chrono::steady_clock::now().time_since_epoch())
                                         .count());
    }
};

SystemClock g_systemClock;
// Never null, because SetClockSource puts the system clock in the place of a null argument;
// readers dereference it without a check.
std::atomic<ClockSource*> g_clock{&g_systemClock};

// Never destroyed: threads may read the time while the process ends.
ManualClock& FrameClock()
{
    static ManualClock* const clock = new ManualClock;
    return *clock;
}

// 0x80..0x9F of Windows-1252; 0 marks the five unassigned codes (kept as the C1 control).
const char16_t kCp1252High[32] = {
    0x20AC, 0,      0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0,      0x017D, 0,      0,      0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0,      0x017E, 0x0178};
} // namespace

// Only the pointer is kept, so the caller's clock must outlive its time as the source.
void SetClockSource(ClockSource* clock)
{
    // The moving thread is recorded before the pointer is stored, so a thread that sees the new
    // manual clock finds it already bound.
    if (auto* manual = dynamic_cast<ManualClock*>(clock))
        manual->SetMovingThread(std::this_thread::get_id());
    g_clock.store(clock ? clock : &g_systemClock);
}
ClockSource& GetClockSource() { return *g_clock.load(); }

void InstallFrameClock() { SetClockSource(&FrameClock()); }

// Swaps the frame clock for the system clock, so that measured durations do not depend on frame
// time. Any other source, even another ManualClock, is returned unchanged.
ClockSource& GetMeasuringClock()
{
    ClockSource* clock = g_clock.load();
    return clock == &FrameClock() ? g_systemClock : *clock;
}

bool QueryPerformanceCounter(int64_t* count)
{
    *count = GetClockSource().Counter();
    return true;
}
bool QueryPerformanceFrequency(int64_t* frequency)
{
    *frequency = GetClockSource().Frequency();
    return true;
}
uint32_t TimeGetTime() { return GetClockSource().Milliseconds(); }

void Sleep(uint32_t milliseconds)
{
    auto* manual = dynamic_cast<ManualClock*>(&GetClockSource());
    // Only the thread that moves the manual clock skips the real wait; another thread under the
    // same clock blocks in real time.
    if (manual && manual->IsMovedByThisThread())
    {
        manual->AdvanceMilliseconds(milliseconds);
        return;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(milliseconds));
}

std::u16string Cp1252ToUtf16(std::string_view text)
{
    std::u16string out;
    out.reserve(text.size());
    for (char ch : text)
    {
        // Goes through unsigned char because char may be signed: byte 0x80 would then be negative
        // and miss the range test.
        const auto c = static_cast<unsigned char>(ch);
        // 0x80 becomes U+20AC from the table, 0x81 has a zero entry and stays U+0081, and 0xE9
        // lies outside the range and keeps its number as U+00E9.
        if (c >= 0x80 && c < 0xA0 && kCp1252High[c - 0x80])
            out.push_back(kCp1252High[c - 0x80]);
        else
            out.push_back(static_cast<char16_t>(c));
    }
    return out;
}

std::string Utf16ToCp1252(std::u16string_view text)
{
    std::string out;
    out.reserve(text.size());
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char16_t c = text[i];
        if (c < 0x80 || (c >= 0xA0 && c <= 0xFF))
        {
            out.push_back(static_cast<char>(c));
            continue;
        }
        if (c >= 0x80 && c < 0xA0)
        {
            // An unassigned code comes back as itself; the others have no 1252 form.
            const bool unassigned = kCp1252High[c - 0x80] == 0;
            out.push_back(unassigned ? static_cast<char>(c) : '?');
            continue;
        }
        char mapped = '?';
        // c is at least 0x100 here, so the zero entries cannot match. U+2122 is found at k = 25
        // and gives byte 0x99.
        for (int k = 0; k < 32; ++k)
        {
            if (kCp1252High[k] == c)
            {
                mapped = static_cast<char>(0x80 + k);
                break;
            }
        }
        if (c >= 0xD800 && c <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
            ++i; // one '?' for a surrogate pair
        out.push_back(mapped);
    }
    return out;
}

std::string Utf16ToUtf8(std::u16string_view text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
    {
        uint32_t cp = text[i];
        if (cp >= 0xD800 && cp <= 0xDBFF && i + 1 < text.size() && text[i + 1] >= 0xDC00 &&
            text[i + 1] <= 0xDFFF)
        {
            // Each half carries ten bits: 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200 = U+1F600.
            // A half without its partner takes the next branch and becomes U+FFFD, since UTF-8 has
            // no form for surrogates.
            cp = 0x10000 + ((cp - 0xD800) << 10) + (text[i + 1] - 0xDC00);
            ++i;
        }
        else if (cp >= 0xD800 && cp <= 0xDFFF)
            cp = 0xFFFD;
        if (cp < 0x80)
            out.push_back(static_cast<char>(cp));
        else if (cp < 0x800)
        {
            out.push_back(static_cast<char>(0xC0 | (cp >> 6)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else if (cp < 0x10000)
        {
            // The lead byte holds the top four bits and the two others six each: U+20AC becomes E2
            // 82 AC.
            out.push_back(static_cast<char>(0xE0 | (cp >> 12)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
        else
        {
            out.push_back(static_cast<char>(0xF0 | (cp >> 18)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3F)));
            out.push_back(static_cast<char>(0x80 | (cp & 0x3F)));
        }
    }
    return out;
}

// Reads the length from the lead byte and uses len = 0 as the mark of a bad sequence. Such a
// sequence costs one byte and yields one U+FFFD, after which decoding tries again at the next
// byte, so a text cut off after E2 82 ends in two U+FFFD.
std::u16string Utf8ToUtf16(std::string_view text)
{
    std::u16string out;
    size_t i = 0;
    while (i < text.size())
    {
        const auto c = static_cast<unsigned char>(text[i]);
        uint32_t cp = 0xFFFD;
        size_t len = 1;
        if (c < 0x80)
            cp = c;
        else if ((c >> 5) == 6)
            len = 2, cp = c & 0x1F;
        else if ((c >> 4) == 14)
            len = 3, cp = c & 0x0F;
        else if ((c >> 3) == 30)
            len = 4, cp = c & 0x07;
        else
            len = 0;
        if (len > 1)
        {
            if (i + len > text.size())
                len = 0;
            else
                for (size_t k = 1; k < len; ++k)
                {
                    const auto cc = static_cast<unsigned char>(text[i + k]);
                    // A continuation byte must have the form 10xxxxxx; its low six bits are
                    // appended to cp.
                    if ((cc >> 6) != 2)
                    {
                        len = 0;
                        break;
                    }
                    cp = (cp << 6) | (cc & 0x3F);
                }
        }
        if (len == 0)
        {
            cp = 0xFFFD;
            len = 1;
        }
        if (cp >= 0x10000)
        {
            // The reverse of the pairing in Utf16ToUtf8: U+1F600 leaves 0xF600, whose upper bits
            // 0x3D give 0xD83D and whose lower bits 0x200 give 0xDE00.
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        }
        else
            out.push_back(static_cast<char16_t>(cp));
        i += len;
    }
    return out;
}

std::string Cp1252ToUtf8(std::string_view text) { return Utf16ToUtf8(Cp1252ToUtf16(text)); }
} // namespace platform
