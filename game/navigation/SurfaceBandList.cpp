/*
 * Builds a chain of irrigation bands one append at a time and finds the surface for a value by
 * walking the chain from its head. An append moves the limits of the bands already there, so
 * limits read before AddBand no longer hold after it.
 */
#include "game/navigation/SurfaceBandList.h"

SurfaceBandList::SurfaceBandList(uint8_t surface, bool ascending)
    : m_Surface(surface), m_Ascending(ascending)
{
}

SurfaceBandList::~SurfaceBandList()
{
    // Unlinked band by band, so that a long list cannot exhaust the stack.
    std::unique_ptr<SurfaceBandList> next = std::move(m_Next);
    while (next)
        next = std::move(next->m_Next);
}

void SurfaceBandList::AddBand(uint8_t surface)
{
    // The count is a single byte: one more would wrap it to 0, so a full list ignores the call.
    if (m_BandCount == 255)
        return;
    ++m_BandCount;
    // With two ascending bands the width is 0.5 / 3 = 0.167: the head covers 0.667 to 0.833, the
    // second 0.833 to 1.0, and 0.6 falls in neither.
    const float width = 0.5f / static_cast<float>(m_BandCount + 1);
    SurfaceBandList* last = this;
    int32_t k = 1;
    const auto place = [&](SurfaceBandList& band, int32_t number)
    {
        if (m_Ascending)
        {
            band.m_Low = 0.5f + static_cast<float>(number) * width;
            band.m_High = 0.5f + static_cast<float>(number + 1) * width;
        }
        else
        {
            band.m_Low = 1.0f - static_cast<float>(number + 1) * width;
            band.m_High = 1.0f - static_cast<float>(number) * width;
        }
    };
    // The head is band 1.
    for (SurfaceBandList* band = this; band; band = band->m_Next.get())
    {
        place(*band, k++);
        last = band;
    }
    last->m_Next = std::make_unique<SurfaceBandList>(surface, m_Ascending);
    SurfaceBandList& added = *last->m_Next;
    place(added, k);
    // Rounding may leave the outermost edge just short of 1.0, and Lookup(1.0) would then find no
    // band.
    if (m_Ascending && added.m_High > 0.99f)
        added.m_High = 1.0f;
    if (!m_Ascending && added.m_Low < 0.51f)
        added.m_Low = 0.5f;
}

uint8_t SurfaceBandList::Lookup(float value) const
{
    for (const SurfaceBandList* band = this; band; band = band->m_Next.get())
        if (band->m_Low <= value && value <= band->m_High)
            return band->m_Surface;
    return kNone;
}
