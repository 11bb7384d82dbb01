/*
 * Keeps GDI fonts in a map of face names, each holding a map of heights, and measures text with
 * whichever font was selected last. SelectFont goes through GetFont, which tries FindFont and
 * falls back to AddFont. The measuring methods take no font, so SelectFont has to come first; they
 * all run through Measure, which leaves its result in m_Rect for the caller to turn into a width
 * or height. One instance therefore shares both the selection and the last rectangle among its
 * users.
 */
#include "game/gui/FontCache.h"

#include "game/data/Conversions.h"
#include "game/shell/Singleton.h"
#include "platform/gdi/Gdi.h"

FontCache& FontCache::Instance()
{
    return shell::SystemHolder<FontCache>::Instance();
}

FontCache::FontCache() : m_Context(platform::CreateCompatibleDC(nullptr))
{
    if (m_Context)
        platform::SetBkMode(m_Context, platform::TRANSPARENT);
}

FontCache::~FontCache()
{
    ReleaseAllFonts();
    if (m_Context)
        platform::DeleteDC(m_Context);
}

void FontCache::SelectFont(const std::string& faceName, uint16_t height)
{
    if (m_Context)
        platform::SelectObject(m_Context, GetFont(faceName, height));
}

FontCache::FontHandle FontCache::GetFont(const std::string& faceName, uint16_t height)
{
    if (const FontHandle font = FindFont(faceName, height))
        return font;
    return AddFont(faceName, height);
}

FontCache::FontHandle FontCache::AddFont(const std::string& faceName, uint16_t height)
{
    const std::u16string face = NarrowToWide(faceName);
    // A positive height asks GDI for the height of the whole character cell, and a width of 0 lets
    // it choose the matching width.
    const FontHandle font = platform::CreateFontW(
        height, 0, 0, 0, platform::FW_NORMAL, 0, 0, 0, platform::DEFAULT_CHARSET,
        platform::OUT_DEFAULT_PRECIS, platform::CLIP_DEFAULT_PRECIS, platform::ANTIALIASED_QUALITY,
        platform::DEFAULT_PITCH | platform::FF_DONTCARE, face.c_str());
    // Creates the entry if it is absent, even when the font could not be made; the null then
    // stored makes GetFont try again.
    FontHandle& stored = m_Fonts[faceName][height];
    if (stored && stored != font)
        platform::DeleteObject(stored); // replaced: it must not be lost
    stored = font;
    return font;
}

// Uses find rather than the index operator, so a lookup adds no empty entries.
FontCache::FontHandle FontCache::FindFont(const std::string& faceName, uint16_t height) const
{
    const auto face = m_Fonts.find(faceName);
    if (face == m_Fonts.end())
        return nullptr;
    const auto font = face->second.find(height);
    return font == face->second.end() ? nullptr : font->second;
}

void FontCache::ReleaseFont(const std::string& faceName, uint16_t height)
{
    const auto face = m_Fonts.find(faceName);
    if (face == m_Fonts.end())
        return;
    const auto font = face->second.find(height);
    if (font == face->second.end())
        return;
    if (font->second)
        platform::DeleteObject(font->second);
    face->second.erase(font);
    // Drops the face with its last height, so FaceCount does not count faces without entries.
    if (face->second.empty())
        m_Fonts.erase(face);
}

void FontCache::ReleaseAllFonts()
{
    for (auto& face : m_Fonts)
        for (auto& font : face.second)
            if (font.second)
                platform::DeleteObject(font.second);
    m_Fonts.clear();
}

// DT_CALCRECT makes DrawTextW compute the rectangle without drawing. The length is passed along,
// so the text needs no terminating zero.
void FontCache::Measure(std::u16string_view text, uint32_t format)
{
    platform::RECT rect{0, 0, 0, 0};
    platform::DrawTextW(m_Context, text.data(), static_cast<int>(text.size()), &rect,
                        format | platform::DT_CALCRECT);
    m_Rect[0] = rect.left;
    m_Rect[1] = rect.top;
    m_Rect[2] = rect.right;
    m_Rect[3] = rect.bottom;
}

// Reads exactly one UTF-16 unit, so the pointer may point into the middle of a text.
uint16_t FontCache::GetCharWidth(const char16_t* character, uint32_t format)
{
    if (!m_Context || !character)
        return 0;
    Measure(std::u16string_view(character, 1), format);
    return static_cast<uint16_t>(m_Rect[2] - m_Rect[0]);
}

uint16_t FontCache::GetTextWidth(std::u16string_view text, uint32_t format)
{
    if (!m_Context)
        return 0;
    Measure(text, format);
    return static_cast<uint16_t>(m_Rect[2] - m_Rect[0]);
}

uint16_t FontCache::GetTextHeight(std::u16string_view text, uint32_t format)
{
    if (!m_Context)
        return 0;
    Measure(text, format);
    return static_cast<uint16_t>(m_Rect[3] - m_Rect[1]);
}

void FontCache::GetTextExtent(std::u16string_view text, uint32_t format, uint16_t& width,
                              uint16_t& height)
{
    // Gives the caller defined values even without a context. One measurement then serves both
    // results.
    width = height = 0;
    if (!m_Context)
        return;
    Measure(text, format);
    width = static_cast<uint16_t>(m_Rect[2] - m_Rect[0]);
    height = static_cast<uint16_t>(m_Rect[3] - m_Rect[1]);
}

// Left and top need no flag, being the DrawTextW defaults. The test for both bits comes first, as
// bit 1 alone would match a centred value as right. For example, 6 gives right and top, and 15
// gives centred both ways; DT_VCENTER works only together with DT_SINGLELINE.
uint32_t FontCache::AlignmentToFormat(uint8_t alignment)
{
    uint32_t format = platform::DT_NOCLIP;
    if ((alignment & 3) == 3)
        format |= platform::DT_CENTER;
    else if (alignment & 2)
        format |= platform::DT_RIGHT;
    if ((alignment & 12) == 12)
        format |= platform::DT_VCENTER | platform::DT_SINGLELINE;
    else if (alignment & 8)
        format |= platform::DT_BOTTOM;
    return format;
}
