/*
 * Opens a font file with FreeType, sizes it, and serves advances and glyph bitmaps from caches.
 * Create does the lookup, the opening and the size arithmetic, and gives null if a step fails.
 * Advance and GetGlyph fill their caches through Load, which leaves its result in the face's one
 * glyph slot, so they must copy it out before the next Load. The destructor detaches the contexts
 * in m_users before closing the face.
 */
#include "platform/gdi/GdiFont.h"

#include "platform/gdi/FontLocator.h"
#include "platform/gdi/GdiDeviceContext.h"
#include "platform/win32/CodePage.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>

namespace platform
{
namespace
{
constexpr int kDefaultHeight = 16;
constexpr char16_t kDefaultFace[] = u"DejaVu Sans";

// One FreeType library for every font, freed with the last font that uses it (fonts may outlive
// any static of this file: caches keep them until the process ends).
std::shared_ptr<FT_LibraryRec_> SharedLibrary()
{
    static auto* const current = new std::weak_ptr<FT_LibraryRec_>; // never freed on purpose
    // The weak pointer does not keep the library alive: once the last font is gone, lock gives
    // null and the next font starts a new one.
    std::shared_ptr<FT_LibraryRec_> library = current->lock();
    if (!library)
    {
        FT_Library raw = nullptr;
        if (FT_Init_FreeType(&raw) != 0)
            return nullptr;
        library = std::shared_ptr<FT_LibraryRec_>(raw, [](FT_Library l) { FT_Done_FreeType(l); });
        *current = library;
    }
    return library;
}
} // namespace

std::unique_ptr<GdiFont> GdiFont::Create(const std::u16string& faceName, int height)
{
    if (height == 0)
        height = kDefaultHeight;
    if (std::abs(height) > MaxHeight)
        return nullptr;
    const FontLocator::Location location = FontLocator::Find(Utf16ToUtf8(faceName));
    if (location.path.empty())
        return nullptr;
    std::unique_ptr<GdiFont> font(new GdiFont);
    font->m_library = SharedLibrary();
    if (!font->m_library || FT_New_Face(font->m_library.get(), location.path.c_str(),
                                        location.index, &font->m_face) != 0)
        return nullptr;
    FT_Face face = font->m_face;
    // units_per_EM is a divisor below, so 0 must be refused. Returning early destroys font, whose
    // destructor closes the face.
    if (!FT_IS_SCALABLE(face) || face->units_per_EM == 0)
        return nullptr;
    font->m_family = location.family;

    // The cell is the font's Windows ascent plus descent; the em is the part of it the glyphs
    // are designed in.
    double ascent = face->ascender, descent = -face->descender;
    if (const auto* os2 = static_cast<const TT_OS2*>(FT_Get_Sfnt_Table(face, FT_SFNT_OS2));
        os2 && os2->version != 0xFFFF && os2->usWinAscent + os2->usWinDescent > 0)
    {
        ascent = os2->usWinAscent;
        // Already positive below the baseline, unlike FreeType's descender, which is negated
        // above.
        descent = os2->usWinDescent;
    }
    if (ascent + descent <= 0)
        return nullptr;
    int cell, ppem;
    // With 1000 units per em, ascent 900 and descent 300, height 24 gives ppem 24 * 1000 / 1200 =
    // 20. Height -20 gives ppem 20 and a cell of 24. The ascent comes to 18 in both cases.
    if (height > 0)
    {
        cell = height;
        ppem = static_cast<int>(std::lround(height * face->units_per_EM / (ascent + descent)));
    }
    else
    {
        ppem = -height;
        cell = static_cast<int>(std::lround(ppem * (ascent + descent) / face->units_per_EM));
    }
    // A small height can round to 0, so both sizes are held at 1 or more.
    if (ppem < 1)
        ppem = 1;
    if (cell < 1)
        cell = 1;
    if (FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(ppem)) != 0)
        return nullptr;
    font->m_cellHeight = cell;
    font->m_ascent = static_cast<int>(std::lround(cell * ascent / (ascent + descent)));
    return font;
}

GdiFont* GdiFont::Default()
{
    // Tried once: a failure is kept as null, and DrawText then returns 0 while no font is
    // selected.
    static const std::unique_ptr<GdiFont> font = Create(kDefaultFace, kDefaultHeight);
    return font.get();
}

GdiFont::~GdiFont()
{
    // The loop walks a copy, so it stays valid whatever ForgetFont does to m_users.
    for (GdiDeviceContext* context : std::vector<GdiDeviceContext*>(m_users))
        context->ForgetFont(this);
    // The face has to be closed before its library; m_library is released only after this body
    // ends.
    if (m_face)
        FT_Done_Face(m_face);
}

void GdiFont::RemoveUser(GdiDeviceContext* context)
{
    const auto it = std::find(m_users.begin(), m_users.end(), context);
    if (it != m_users.end())
        m_users.erase(it);
}

bool GdiFont::Load(char32_t codePoint, bool render)
{
    const FT_UInt index = FT_Get_Char_Index(m_face, codePoint); // 0: the missing-glyph box
    if (FT_Load_Glyph(m_face, index, FT_LOAD_DEFAULT) != 0)
        return false;
    return !render || FT_Render_Glyph(m_face->glyph, FT_RENDER_MODE_NORMAL) == 0;
}

int GdiFont::Advance(char32_t codePoint)
{
    if (codePoint < 0x20 || codePoint == 0x7F)
        return 0;
    if (codePoint < 0x10000)
    {
        if (m_basicAdvances.empty())
            m_basicAdvances.assign(0x10000, -1);
        int16_t& cached = m_basicAdvances[codePoint];
        // The cap at 0x7FFF keeps a large advance from wrapping to a negative value, which would
        // read as unmeasured. A failed load is stored as 0 and not tried again. FreeType counts in
        // 1/64 pixel: 672 is 10.5 pixels, and (672 + 32) >> 6 gives 11.
        if (cached < 0)
            cached = static_cast<int16_t>(
                Load(codePoint, false)
                    ? std::min<FT_Pos>((m_face->glyph->advance.x + 32) >> 6, 0x7FFF)
                    : 0);
        return cached;
    }
    const auto it = m_otherAdvances.find(codePoint);
    if (it != m_otherAdvances.end())
        return it->second;
    const int advance =
        Load(codePoint, false) ? static_cast<int>((m_face->glyph->advance.x + 32) >> 6) : 0;
    m_otherAdvances.emplace(codePoint, advance);
    return advance;
}

const GdiFont::Glyph* GdiFont::GetGlyph(char32_t codePoint)
{
    if (codePoint < 0x20 || codePoint == 0x7F)
        return nullptr;
    auto it = m_glyphs.find(codePoint);
    if (it == m_glyphs.end())
    {
        std::unique_ptr<Glyph> glyph;
        if (Load(codePoint, true))
        {
            const FT_GlyphSlot slot = m_face->glyph;
            const FT_Bitmap& bitmap = slot->bitmap;
            // The copy below needs one byte per pixel and rows running downwards; a glyph in
            // another layout stays null, like a blank.
            if (bitmap.pixel_mode == FT_PIXEL_MODE_GRAY && bitmap.width > 0 && bitmap.rows > 0 &&
                bitmap.pitch > 0)
            {
                glyph = std::make_unique<Glyph>();
                glyph->left = slot->bitmap_left;
                glyph->top = slot->bitmap_top;
                glyph->width = static_cast<int>(bitmap.width);
                glyph->rows = static_cast<int>(bitmap.rows);
                glyph->coverage.resize(size_t(glyph->width) * size_t(glyph->rows));
                // Copied row by row because pitch can exceed width, while DrawLine indexes rows
                // packed to width.
                for (int y = 0; y < glyph->rows; ++y)
                    std::memcpy(&glyph->coverage[size_t(y) * size_t(glyph->width)],
                                bitmap.buffer + size_t(y) * size_t(bitmap.pitch),
                                size_t(glyph->width));
            }
        }
        // Null is cached too, so a blank is loaded once. The map holds pointers, so a returned
        // glyph keeps its address when the map grows.
        it = m_glyphs.emplace(codePoint, std::move(glyph)).first;
    }
    return it->second.get();
}
} // namespace platform
