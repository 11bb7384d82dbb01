#pragma once
// A colour palette for palettised pixel data: 4-byte entries and a has-alpha flag. Every
// palette is in the process-wide palette list from construction to destruction.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class NiPalette : public NiObject
{
    NiDeclareRTTI NiDeclareStream

        public :
        // One entry: red, green, blue, alpha bytes.
        struct Entry
    {
        uint8_t r = 0, g = 0, b = 0, a = 0;
    };

    NiPalette();
    NiPalette(bool bAlpha, uint32_t uiEntries);
    NiPalette(bool bAlpha, uint32_t uiEntries, const Entry* pkEntries);
    NiPalette(const NiPalette& kOther);
    NiPalette& operator=(const NiPalette& kOther);
    ~NiPalette() override;

    bool GetHasAlpha() const { return m_bAlpha; }
    void SetHasAlpha(bool bAlpha) { m_bAlpha = bAlpha; }
    uint32_t GetEntryCount() const { return m_uiEntries; }
    Entry* GetEntries() const { return m_pkEntries.get(); }
    uint32_t GetRevision() const { return m_uiRevision; }
    void RaiseRevision() { ++m_uiRevision; }

    // The number of palettes alive (the palette list's length).
    static uint32_t GetPaletteCount();

    NiObject* CreateClone(CloningProcess& kCloning) override;
    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    void JoinList();
    void LeaveList();
    void Resize(uint32_t uiEntries);

    bool m_bAlpha = false;
    uint32_t m_uiEntries = 0;
    uint32_t m_uiRevision = 1;
    std::unique_ptr<Entry[]> m_pkEntries;
    NiPalette* m_pkPrev = nullptr;
    NiPalette* m_pkNext = nullptr;
};

typedef NiPointer<NiPalette> NiPalettePtr;
