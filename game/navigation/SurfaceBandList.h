#pragma once
// Irrigation bands that select a surface type: a singly linked list whose first band is the
// head. The head keeps the number of bands and the direction; AddBand appends a band and
// re-divides the upper half of the range [0.5, 1] among all bands, the head being band 1, so
// that an ascending list's bands climb from 0.5 + b to 1.0 and a descending list's fall from 1 - b
// to 0.5 (b = 0.5 / (bands + 1)). Lookup answers the surface of the first band holding a value.
#include <cstdint>
#include <memory>

class SurfaceBandList
{
public:
    static constexpr uint8_t kNone = 255;

    // A head: no range (low = high = 0), one band, the surface and direction given.
    SurfaceBandList(uint8_t surface, bool ascending);
    ~SurfaceBandList();
    SurfaceBandList(const SurfaceBandList&) = delete;
    SurfaceBandList& operator=(const SurfaceBandList&) = delete;

    void AddBand(uint8_t surface);
    // The surface of the first band with low <= value <= high, in list order; kNone without.
    uint8_t Lookup(float value) const;

    float GetLow() const { return m_Low; }
    float GetHigh() const { return m_High; }
    uint8_t GetSurface() const { return m_Surface; }
    uint8_t GetBandCount() const { return m_BandCount; }
    const SurfaceBandList* GetNext() const { return m_Next.get(); }

private:
    float m_Low = 0.0f;
    float m_High = 0.0f;
    uint8_t m_Surface;
    uint8_t m_BandCount = 1;
    bool m_Ascending;
    std::unique_ptr<SurfaceBandList> m_Next;
};
