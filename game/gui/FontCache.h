#pragma once
// The GUI's fonts and text measurement: one memory drawing context with a transparent
// background and every font ever asked for, by face name (compared case-sensitively) and pixel
// height. Callers select a font and then measure in one go: the selection stays until the next.
// Without a drawing context every measurement answers 0 and no font is selected.
#include "game/gui/CharacterMeasure.h"

#include <cstdint>
#include <string>
#include <string_view>
#include <unordered_map>

namespace platform
{
class GdiFont;
class GdiDeviceContext;
} // namespace platform

class FontCache : public CharacterMeasure
{
public:
    using FontHandle = platform::GdiFont*;

    // The process-wide cache, made on first use; a use after its destruction at exit throws
    // "Dead Reference Detected".
    static FontCache& Instance();

    FontCache();
    ~FontCache() override;
    FontCache(const FontCache&) = delete;
    FontCache& operator=(const FontCache&) = delete;

    void SelectFont(const std::string& faceName, uint16_t height) override;
    // The cached font, made when absent (or when making it failed before); null when it cannot
    // be made.
    FontHandle GetFont(const std::string& faceName, uint16_t height);
    // Makes the font and stores it for the pair, replacing (and deleting) what was stored.
    FontHandle AddFont(const std::string& faceName, uint16_t height);
    // Lookup only.
    FontHandle FindFont(const std::string& faceName, uint16_t height) const;
    void ReleaseFont(const std::string& faceName, uint16_t height);
    void ReleaseAllFonts();

    // Measurements in the selected font with the DrawTextW format (DT_CALCRECT added).
    uint16_t GetCharWidth(const char16_t* character, uint32_t format) override;
    uint16_t GetTextWidth(std::u16string_view text, uint32_t format);
    uint16_t GetTextHeight(std::u16string_view text, uint32_t format);
    void GetTextExtent(std::u16string_view text, uint32_t format, uint16_t& width,
                       uint16_t& height);

    // The DrawTextW format of a widget's alignment byte: bit 0 left, bit 1 right (both:
    // centred), bit 2 top, bit 3 bottom (both: centred on a single line).
    static uint32_t AlignmentToFormat(uint8_t alignment);

    bool HasContext() const { return m_Context != nullptr; }
    size_t FaceCount() const { return m_Fonts.size(); }

private:
    void Measure(std::u16string_view text, uint32_t format);

    std::unordered_map<std::string, std::unordered_map<uint16_t, FontHandle>> m_Fonts;
    platform::GdiDeviceContext* m_Context = nullptr;
    int32_t m_Rect[4] = {0, 0, 0, 0}; // left, top, right, bottom of the last measurement
};
