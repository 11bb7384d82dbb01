#pragma once
// A font of the GDI layer: one face of a font file, sized to a cell height, with the advances
// and antialiased bitmaps of its glyphs cached as they are asked for.
#include <cstdint>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

struct FT_FaceRec_;
struct FT_LibraryRec_;

namespace platform
{
class GdiDeviceContext;

class GdiFont
{
public:
    // The largest cell height made: a glyph bitmap is about as large as its square.
    static constexpr int MaxHeight = 4096;

    struct Glyph
    {
        int left = 0; // from the pen position to the bitmap's first column
        int top = 0;  // from the baseline up to the bitmap's first row
        int width = 0;
        int rows = 0;
        std::vector<uint8_t> coverage; // rows × width, 0 to 255
    };

    // Null when no font file of the face (or a substitute) can be opened, or the height is out
    // of range. Height as CreateFontW takes it (positive: the cell; negative: the em; 0: 16).
    static std::unique_ptr<GdiFont> Create(const std::u16string& faceName, int height);
    // A context's font before one is selected; null when no font is installed at all.
    static GdiFont* Default();
    ~GdiFont();

    GdiFont(const GdiFont&) = delete;
    GdiFont& operator=(const GdiFont&) = delete;

    int CellHeight() const { return m_cellHeight; }
    int Ascent() const { return m_ascent; }
    // The whole-pixel advance of a code point (0 for control characters).
    int Advance(char32_t codePoint);
    // The rendered glyph; null for a glyph without pixels (a blank, a control character).
    const Glyph* GetGlyph(char32_t codePoint);
    const std::string& FamilyName() const { return m_family; }

    // The contexts that have the font selected: a font deleted while selected leaves them with
    // their default font instead of a dangling one.
    void AddUser(GdiDeviceContext* context) { m_users.push_back(context); }
    void RemoveUser(GdiDeviceContext* context);

private:
    GdiFont() = default;
    bool Load(char32_t codePoint, bool render);

    std::shared_ptr<FT_LibraryRec_> m_library;
    FT_FaceRec_* m_face = nullptr;
    std::string m_family;
    int m_cellHeight = 0;
    int m_ascent = 0;
    std::vector<int16_t> m_basicAdvances; // code units below 0x10000; -1 until measured
    std::unordered_map<char32_t, int> m_otherAdvances;
    std::unordered_map<char32_t, std::unique_ptr<Glyph>> m_glyphs;
    std::vector<GdiDeviceContext*> m_users;
};
} // namespace platform
