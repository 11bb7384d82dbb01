#pragma once
// Builds a root layer from a layout file: a UTF-16 table separated by "|" whose first line
// names the columns (in any order) and whose rows each create one widget, or a grid of like
// widgets ("_Vector" types), by type, parent, name, texture, position and size.
//
// - Required columns: "Type", "Parent", "Name", "Texture", and of each pair PixelPosX/UVPosX,
//   PixelPosY/UVPosY, PixelSizeX/UVSizeX, PixelSizeY/UVSizeY at least one. Optional: the texture
//   offset and scale pairs (each used only when both columns exist) and the six grid columns.
// - The root layer is named after the file without its extension, covers the screen, is put in
//   front of the GUI's layers and stays hidden. Parents are the root's direct child layers by
//   name; any other parent name means the root.
// - Types: "Layer", "Text", "Picture", "GraphicButton", "TextButton", "ScrollBar", "ListBox",
//   "EditBox", "PieMenu", "EditField"; a row of another type is skipped. Several rows build one
//   graphic button (state suffixes "_up", "_upt", "_down", "_downt", "_disabled") or one scroll
//   bar (part suffixes "_left"/"_top", "_back", "_right"/"_bottom", "_thumb"); buttons missing
//   a state texture borrow one, scroll-bar parts are made relative to their bar.
// - A number cell that does not parse reads as 0 (a float as 0.0).
// - A widget that cannot be made fails the load; the half-built root layer is then removed.
#include <cstdint>
#include <string>
#include <string_view>

class GUIImpl;
class Layer;

class LayoutLoader
{
public:
    explicit LayoutLoader(GUIImpl& gui) : m_Gui(gui) {}

    // The root layer, or null (nothing left behind) when the file cannot be read, lacks a
    // required column or a widget cannot be made.
    Layer* Load(const std::string& fileName, const std::string& folder);

    // The texture cell split into the file (no folder, no extension) and the folder (quality
    // folder "high", "low" or "medium" dropped, "/" separators, "menu" when empty).
    static void SplitTexturePath(std::u16string_view cell, std::string& file, std::string& folder);
    // The cell as a number: a signed / unsigned 16-bit integer or a float; 0 when it does not
    // parse (leading blanks skipped, trailing text ignored, out-of-range integers clamped).
    static int16_t ParseShort(std::u16string_view cell);
    static uint16_t ParseUShort(std::u16string_view cell);
    static float ParseFloat(std::u16string_view cell);

private:
    GUIImpl& m_Gui;
};
