#pragma once
// One buffer of NUL-terminated strings stored back to back; a string is named by its byte
// offset (0xFFFFFFFF for none). Controller sequences keep the texts of their interpolator ID
// tags here, each text once.
#include "engine/main/ClassRegistry.h"
#include "engine/main/NiObject.h"

#include <cstdint>
#include <memory>

class NiStringPalette : public NiObject
{
    NiDeclareRTTI
    NiDeclareStream

public:
    static constexpr uint32_t INVALID_OFFSET = 0xFFFFFFFFu;

    explicit NiStringPalette(uint32_t uiCapacity = 0);
    ~NiStringPalette() override;

    // True with the offset when an equal string is present.
    bool Find(const char* pcString, uint32_t& ruiOffset) const;
    // The offset of an equal string, else of the string appended.
    uint32_t AddString(const char* pcString);
    // The string at the offset; null for INVALID_OFFSET and for an offset that names no string
    // of the palette.
    const char* GetString(uint32_t uiOffset) const;

    uint32_t GetCapacity() const { return m_uiCapacity; }
    uint32_t GetLength() const { return m_uiLength; }
    const char* GetBuffer() const { return m_pcBuffer.get(); }

    void GetViewerStrings(NiViewerStringsArray* pkStrings) override;

private:
    std::unique_ptr<char[]> m_pcBuffer;
    uint32_t m_uiCapacity = 0;
    uint32_t m_uiLength = 0;
};

typedef NiPointer<NiStringPalette> NiStringPalettePtr;
