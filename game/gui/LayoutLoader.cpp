/*
 * Turns a text table into the widget tree of one layout, hung under a new root layer. Load finds
 * the columns and makes the hidden root, then passes the rows in file order to a Builder, which
 * creates, names and places the widgets. Several rows may describe one graphic button or scroll
 * bar; name suffixes tell which state or part a row adds. What depends on all those rows, such as
 * part positions relative to their bar and borrowed button textures, waits for Complete after the
 * last row. The Builder keeps the current row's texture and grid steps in members, so Row must
 * fill them before the widget functions run.
 */
#include "game/gui/LayoutLoader.h"

#include "game/data/WideTextTable.h"
#include "game/gui/EditBox.h"
#include "game/gui/EditField.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/ListBox.h"
#include "game/gui/Picture.h"
#include "game/gui/PieMenu.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"

#include <algorithm>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

namespace
{
// A damaged file must not make the loader build millions of widgets: a grid row of more cells
// is skipped, and a layout of more widgets in all is refused.
constexpr uint32_t kMaxGridCells = 4096;
constexpr uint32_t kMaxWidgets = 16384;

// Vertex colour factors of the button states up, up-touched, down, down-touched, disabled.
constexpr float kStateFactors[5] = {1.0f, 1.1f, 0.7f, 0.8f, 0.6f};

// State suffixes with their state; a longer suffix is tested before the one it contains.
struct Suffix
{
    std::u16string_view text;
    int32_t index;
};
constexpr Suffix kStateSuffixes[] = {
    {u"_upt", ButtonBase::UpTouched}, {u"_up", ButtonBase::Up},
    {u"_downt", ButtonBase::DownTouched}, {u"_down", ButtonBase::Down},
    {u"_dis", ButtonBase::Disabled},
};
// "_left" and "_top" mean the same part, as do "_right" and "_bottom"; Bar looks at the full name
// again to learn the direction.
constexpr Suffix kPartSuffixes[] = {
    {u"_left", ScrollBar::PartLeft},   {u"_top", ScrollBar::PartLeft},
    {u"_back", ScrollBar::PartBack},   {u"_right", ScrollBar::PartRight},
    {u"_bottom", ScrollBar::PartRight}, {u"_thumb", ScrollBar::PartThumb},
};

// Removes the first suffix of the list found in the name; its index, or -1 when none is.
template <size_t N> int32_t CutSuffix(std::u16string& name, const Suffix (&suffixes)[N])
{
    // The order of the list decides, not the position in the name. "Ok_upt" matches "_upt" and
    // leaves "Ok"; with "_up" tested first it would leave "Okt" and the wrong state.
    for (const Suffix& suffix : suffixes)
    {
        // The suffix is looked for anywhere, not just at the end, because Row has already added
        // the grid numbers: "Ok_down_2_0" becomes "Ok_2_0".
        const size_t at = name.find(suffix.text);
        if (at != std::u16string::npos)
        {
            name.erase(at, suffix.text.size());
            return suffix.index;
        }
    }
    return -1;
}

// The digits and signs of a cell as 8-bit text (blanks before it skipped, a leading "+"
// dropped); characters outside 8 bits end it.
std::string NumberText(std::u16string_view cell)
{
    // std::from_chars accepts neither leading blanks nor a "+", so both are passed over here.
    size_t i = 0;
    while (i < cell.size() && (cell[i] == u' ' || cell[i] == u'\t'))
        ++i;
    if (i < cell.size() && cell[i] == u'+')
        ++i;
    std::string text;
    // Letters are copied too; the parsers stop at the first character that does not fit, so "12px"
    // still gives 12.
    for (; i < cell.size() && cell[i] < 0x80; ++i)
        text.push_back(static_cast<char>(cell[i]));
    return text;
}

// Reads in 64 bits and clamps to the target type instead of wrapping: as uint16_t, "70000" gives
// 65535 and "-5" gives 0. An empty or non-numeric cell gives 0.
template <class Integer> Integer ParseInteger(std::u16string_view cell)
{
    const std::string text = NumberText(cell);
    int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // On overflow from_chars leaves the value untouched, so the sign of the text picks the limit,
    // which the clamp below then narrows.
    if (error == std::errc::result_out_of_range)
        value = !text.empty() && text[0] == '-' ? std::numeric_limits<int64_t>::min()
                                                : std::numeric_limits<int64_t>::max();
    else if (error != std::errc())
        return 0;
    return static_cast<Integer>(std::clamp<int64_t>(value, std::numeric_limits<Integer>::min(),
                                                     std::numeric_limits<Integer>::max()));
}

// One row's cells, read from the columns the file has (an absent column is an empty cell).
struct Columns
{
    // These four are plain indices because Load refuses a file that lacks one of them.
    uint16_t type, parent, name, texture;
    // From here on -1 marks a column the file does not have; Cell turns that into an empty cell.
    int pixelPos[2], uvPos[2], pixelSize[2], uvSize[2];
    int offset[2], scale[2];
    int vecNum[2], vecUV[2], vecPixel[2];
};

// Serves a single Load. It holds references to the table, the columns and the root, so it must not
// outlive them.
class Builder
{
public:
    Builder(GUIImpl& gui, const WideTextTable& table, const Columns& columns, Layer& root)
        : m_Gui(gui), m_Table(table), m_Columns(columns), m_Root(root)
    {
    }

    // False means the whole layout must be given up; a row that is merely skipped returns true.
    bool Row(uint16_t row);
    void Complete();

private:
    // Reads from the row in m_Row. The static empty string lets an absent column return a
    // reference that stays valid.
    const std::u16string& Cell(int column) const
    {
        static const std::u16string empty;
        return column < 0 ? empty : m_Table.GetCell(static_cast<uint16_t>(column), m_Row);
    }
    // Tests that the columns exist, not that the cells are filled; in a file with both columns an
    // empty cell is read as 0.
    bool HasPair(const int (&pair)[2]) const { return pair[0] >= 0 && pair[1] >= 0; }
    float CellFloat(int column) const { return LayoutLoader::ParseFloat(Cell(column)); }
    std::u16string Hint(const std::u16string& rowName) const;
    void Place(GUIBase& widget, uint16_t x, uint16_t y) const;
    void SetFont(TextBase& text) const
    {
        const uint16_t height = m_Gui.GetFontHeight();
        text.SetFont(height, height, m_Gui.GetDefaultFont(), ".");
    }
    bool Widget(const std::u16string& type, Layer& parent, const std::u16string& name,
                const std::u16string& rowName, uint16_t x, uint16_t y);
    bool Button(Layer& parent, std::u16string name, const std::u16string& rowName, uint16_t x,
                uint16_t y);
    bool Bar(Layer& parent, std::u16string name, const std::u16string& rowName, uint16_t x,
             uint16_t y);

    GUIImpl& m_Gui;
    const WideTextTable& m_Table;
    const Columns& m_Columns;
    Layer& m_Root;
    uint16_t m_Row = 0;
    // Texture file and folder of the current row, split once in Row and shared by all cells of its
    // grid.
    std::string m_File, m_Folder;
    // Distance between neighbouring grid cells, relative here and in pixels below; zero for a row
    // without "_Vector".
    float m_VecUV[2] = {0.0f, 0.0f};
    int16_t m_VecPixel[2] = {0, 0};
    // Widgets made so far, checked against kMaxWidgets in Widget. Rows that only add to an
    // existing button or bar do not count.
    uint32_t m_Created = 0;
    // Buttons this load created, kept so that Complete can fill their missing textures.
    std::vector<GraphicButton*> m_NewButtons;
    // Only bars begun by a part row; a bar from a row without part suffix needs no conversion in
    // Complete.
    std::vector<ScrollBar*> m_NewBars;
};

// A hint equal to the row name counts as no hint and is cleared, except in debug mode, where the
// name stays visible as the hint.
std::u16string Builder::Hint(const std::u16string& rowName) const
{
    std::u16string hint = LANGUAGE().GetHint(rowName);
    if (!m_Gui.GetDebugMode() && hint == rowName)
        hint.clear();
    return hint;
}

// Position and size each choose their unit separately. Relative values are used only when both
// cells of the pair are filled, otherwise both axes take the pixel columns. With UVPosX 0.1,
// VecUVOffsetX 0.05 and x = 3 the widget lands at 0.25.
void Builder::Place(GUIBase& widget, uint16_t x, uint16_t y) const
{
    const Columns& c = m_Columns;
    if (!Cell(c.uvPos[0]).empty() && !Cell(c.uvPos[1]).empty())
        widget.SetPosition(CellFloat(c.uvPos[0]) + float(x) * m_VecUV[0],
                           CellFloat(c.uvPos[1]) + float(y) * m_VecUV[1]);
    else
        widget.SetPixelPosition(
            static_cast<int16_t>(LayoutLoader::ParseShort(Cell(c.pixelPos[0])) + x * m_VecPixel[0]),
            static_cast<int16_t>(LayoutLoader::ParseShort(Cell(c.pixelPos[1])) + y * m_VecPixel[1]));
    // The grid indices play no part in the size, so all cells of a grid are equally large.
    if (!Cell(c.uvSize[0]).empty() && !Cell(c.uvSize[1]).empty())
        widget.SetSize(CellFloat(c.uvSize[0]), CellFloat(c.uvSize[1]));
    else
        widget.SetPixelSize(LayoutLoader::ParseUShort(Cell(c.pixelSize[0])),
                            LayoutLoader::ParseUShort(Cell(c.pixelSize[1])));
    widget.Update();
}

bool Builder::Row(uint16_t row)
{
    // Must come first, since each Cell call below reads this row.
    m_Row = row;
    const Columns& c = m_Columns;
    Layer* parent = &m_Root;
    const std::u16string& parentName = Cell(c.parent);
    // Only child layers of the root made by earlier rows can be found. An empty or unknown parent
    // name puts the widget directly under the root.
    if (!parentName.empty())
        if (Layer* child = m_Root.FindChildLayer(parentName))
            parent = child;
    LANGUAGE().SelectFolder(parent->GetName());

    const std::u16string& rowName = Cell(c.name);
    std::u16string type = Cell(c.type);
    LayoutLoader::SplitTexturePath(Cell(c.texture), m_File, m_Folder);
    // One cell unless the type asks for a grid. The steps are reset as well, so nothing carries
    // over from the previous row.
    uint16_t count[2] = {1, 1};
    m_VecUV[0] = m_VecUV[1] = 0.0f;
    m_VecPixel[0] = m_VecPixel[1] = 0;
    const size_t vector = type.find(u"_Vector");
    // "Picture_Vector" is a grid of "Picture". An absent count column leaves that axis at 1, but
    // an empty cell in an existing one is read as 0, and the row then makes no widget.
    if (vector != std::u16string::npos)
    {
        type.erase(vector);
        for (int axis = 0; axis < 2; ++axis)
        {
            if (c.vecNum[axis] >= 0)
                count[axis] = LayoutLoader::ParseUShort(Cell(c.vecNum[axis]));
            m_VecUV[axis] = CellFloat(c.vecUV[axis]);
            m_VecPixel[axis] = LayoutLoader::ParseShort(Cell(c.vecPixel[axis]));
        }
    }
    // Widened before multiplying: the largest product, 65535 * 65535, still fits in 32 unsigned
    // bits but not in a signed int.
    const uint32_t cells = uint32_t(count[0]) * count[1];
    if (cells > kMaxGridCells)
        return true; // skipped
    // A grid of a single cell keeps the plain row name; from two cells on, x and then y are
    // appended, so x = 2, y = 1 of "Slot" is "Slot_2_1".
    const bool suffixed = cells >= 2;
    for (uint16_t y = 0; y < count[1]; ++y)
        for (uint16_t x = 0; x < count[0]; ++x)
        {
            std::u16string name = rowName;
            if (suffixed)
            {
                name += u'_';
                for (char ch : std::to_string(x))
                    name += char16_t(ch);
                name += u'_';
                for (char ch : std::to_string(y))
                    name += char16_t(ch);
            }
            if (!Widget(type, *parent, name, rowName, x, y))
                return false;
        }
    return true;
}

// Makes one widget, or lets Button and Bar add to an existing one. Type names must match exactly,
// case included. False means that creation failed or the widget limit was passed.
bool Builder::Widget(const std::u16string& type, Layer& parent, const std::u16string& name,
                     const std::u16string& rowName, uint16_t x, uint16_t y)
{
    // Counted before anything is created, so the branches that make no new widget take the count
    // back.
    if (++m_Created > kMaxWidgets)
        return false;
    const Columns& c = m_Columns;
    if (type == u"Layer")
    {
        Layer* layer = parent.CreateChildLayer(name);
        if (!layer)
            return false;
        Place(*layer, x, y);
    }
    else if (type == u"Text")
    {
        Text* text = parent.CreateText(name);
        if (!text)
            return false;
        // In debug mode the widget's own name stands in as its text, which makes it easy to find
        // on screen.
        if (m_Gui.GetDebugMode())
            text->SetSourceText(name);
        SetFont(*text);
        Place(*text, x, y);
    }
    else if (type == u"Picture")
    {
        Picture* picture = parent.CreatePicture(name);
        if (!picture)
            return false;
        picture->SetTextureFile(m_File, m_Folder);
        picture->SetHintText(Hint(rowName));
        if (HasPair(c.offset))
            picture->SetTextureOffset(CellFloat(c.offset[0]), CellFloat(c.offset[1]));
        if (HasPair(c.scale))
            picture->SetTextureScale(CellFloat(c.scale[0]), CellFloat(c.scale[1]));
        Place(*picture, x, y);
    }
    else if (type == u"GraphicButton")
        return Button(parent, name, rowName, x, y);
    else if (type == u"TextButton")
    {
        TextButton* button = parent.CreateTextButton(name);
        if (!button)
            return false;
        if (m_Gui.GetDebugMode())
            button->SetSourceText(u"Button");
        SetFont(*button);
        Place(*button, x, y);
    }
    else if (type == u"ScrollBar")
        return Bar(parent, name, rowName, x, y);
    else if (type == u"ListBox")
    {
        ListBox* list = parent.CreateListBox(name);
        if (!list)
            return false;
        Place(*list, x, y);
    }
    else if (type == u"PieMenu")
    {
        PieMenu* menu = parent.CreatePieMenu(name);
        if (!menu)
            return false;
        Place(*menu, x, y);
    }
    else if (type == u"EditBox" || type == u"EditField")
    {
        // Both kinds are handled as EditBox from here on, since an EditField converts to one.
        EditBox* box = type == u"EditBox" ? parent.CreateEditBox(name) : parent.CreateEditField(name);
        if (!box)
            return false;
        SetFont(*box);
        Place(*box, x, y);
    }
    else
        --m_Created; // another type: the row is skipped
    return true;
}

// Collects the state rows of one button. "Ok_up" creates and places "Ok"; a later "Ok_down" finds
// it and adds only its state, so position, size and hint come from whichever row is first.
bool Builder::Button(Layer& parent, std::u16string name, const std::u16string& rowName,
                     uint16_t x, uint16_t y)
{
    const Columns& c = m_Columns;
    // A name without a state suffix describes the up state.
    int32_t state = CutSuffix(name, kStateSuffixes);
    if (state < 0)
        state = ButtonBase::Up;
    GraphicButton* button = parent.FindGraphicButton(name);
    if (!button)
    {
        button = parent.CreateGraphicButton(name);
        if (!button)
            return false;
        button->SetUseVertexColor(true);
        button->SetHintText(Hint(rowName));
        // Every state starts tinted, for the case that it has no row of its own and borrows a
        // texture in Complete. With just an "_up" row, the disabled state shows the up texture at
        // 0.6 brightness.
        for (int32_t s = 0; s < 5; ++s)
            button->SetStateVertexColor(s, kStateFactors[s], kStateFactors[s], kStateFactors[s],
                                        1.0f);
        m_NewButtons.push_back(button);
        Place(*button, x, y);
    }
    else
        --m_Created;
    button->SetStateTexture(state, m_File, m_Folder);
    // A state with its own row is drawn untinted, replacing the factor set at creation.
    button->SetStateVertexColor(state, 1.0f, 1.0f, 1.0f, 1.0f);
    if (HasPair(c.offset))
        button->SetStateTextureOffset(state, CellFloat(c.offset[0]), CellFloat(c.offset[1]));
    if (HasPair(c.scale))
        button->SetStateTextureScale(state, CellFloat(c.scale[0]), CellFloat(c.scale[1]));
    return true;
}

// Collects the part rows of one scroll bar: "Vol_left", "Vol_back" and "Vol_thumb" all end up in
// the bar "Vol". The "_back" row also gives the bar its own position and size.
bool Builder::Bar(Layer& parent, std::u16string name, const std::u16string& rowName, uint16_t x,
                  uint16_t y)
{
    const Columns& c = m_Columns;
    const int32_t part = CutSuffix(name, kPartSuffixes);
    ScrollBar* bar = parent.FindScrollBar(name);
    if (!bar)
    {
        bar = parent.CreateScrollBar(name);
        if (!bar)
            return false;
        if (part >= 0)
            m_NewBars.push_back(bar);
        // The row that creates the bar decides its look: without a texture it gets a colour
        // background, and Complete then leaves its parts alone. With one, the parts take their
        // places from the file instead of being positioned automatically.
        if (Cell(c.texture).empty())
            bar->SetUseColorBackground(true);
        else
        {
            bar->SetUseVertexColor(true);
            bar->SetAutoPosition(false);
        }
        bar->Update();
    }
    else
        --m_Created;
    // No part suffix: the row describes the bar as a whole, and no part is touched.
    if (part < 0)
    {
        Place(*bar, x, y);
        return true;
    }
    bar->SetPartHintText(part, Hint(rowName));
    // The row has one texture for its part, so all five states share it; the tints set further
    // down tell them apart.
    for (int32_t state = 0; state < 5; ++state)
    {
        bar->SetPartTexture(part, state, m_File, m_Folder);
        if (HasPair(c.offset))
            bar->SetPartStateTextureOffset(part, state, CellFloat(c.offset[0]),
                                           CellFloat(c.offset[1]));
        if (HasPair(c.scale))
            bar->SetPartStateTextureScale(part, state, CellFloat(c.scale[0]),
                                          CellFloat(c.scale[1]));
    }
    // Stored for now in the coordinates of the file, because the "_back" row that fixes the bar's
    // extent may still follow. Only the relative columns are read for parts, not the pixel ones.
    bar->SetPartPosition(part, CellFloat(c.uvPos[0]) + float(x) * m_VecUV[0],
                         CellFloat(c.uvPos[1]) + float(y) * m_VecUV[1]);
    bar->SetPartSize(part, CellFloat(c.uvSize[0]), CellFloat(c.uvSize[1]));
    for (int32_t state = 0; state < 5; ++state)
        bar->SetPartStateVertexColor(part, state, kStateFactors[state], kStateFactors[state],
                                     kStateFactors[state], 1.0f);
    // Left and top share a part number and the suffix is already cut from the name, so the
    // direction has to be read from the untouched cell.
    if (part == ScrollBar::PartLeft || part == ScrollBar::PartRight)
    {
        // "_left" and "_right" make the bar horizontal; "_top" and "_bottom" leave it.
        const std::u16string& full = Cell(c.name);
        if (full.find(u"_left") != std::u16string::npos ||
            full.find(u"_right") != std::u16string::npos)
            bar->SetAdjustment(0);
    }
    else if (part == ScrollBar::PartBack)
        Place(*bar, x, y);
    return true;
}

// Must run once, after the last row: a second pass would rescale the bar parts again.
void Builder::Complete()
{
    for (ScrollBar* bar : m_NewBars)
    {
        if (bar->UsesColorBackground())
            continue;
        float bx, by, bw, bh;
        bar->GetPosition(bx, by);
        bar->GetSize(bw, bh);
        // Converts each part from file coordinates to fractions of the bar. For a bar at x 0.2
        // with width 0.4, a part at 0.5 with width 0.1 becomes 0.75 with width 0.25.
        for (int32_t part = 0; part < 4; ++part)
        {
            float px, py, pw, ph;
            bar->GetPartPosition(part, px, py);
            bar->GetPartSize(part, pw, ph);
            // A bar without extent keeps its parts where the file put them.
            if (bw != 0.0f)
            {
                px = (px - bx) / bw;
                pw = pw / bw;
            }
            if (bh != 0.0f)
            {
                py = (py - by) / bh;
                ph = ph / bh;
            }
            bar->SetPartPosition(part, px, py);
            bar->SetPartSize(part, pw, ph);
        }
        bar->Update();
        bar->BringToFront();
    }
    // A state without a texture borrows that of another state, in this order.
    static constexpr int32_t kBorrow[5][2] = {
        {ButtonBase::Up, ButtonBase::Down},
        {ButtonBase::UpTouched, ButtonBase::Up},
        {ButtonBase::Down, ButtonBase::Up},
        {ButtonBase::DownTouched, ButtonBase::Down},
        {ButtonBase::Disabled, ButtonBase::Up},
    };
    // The order of the table matters, as borrowed textures are passed on. A button with only a
    // down texture first gives it to up, and touched and disabled then take it from up.
    for (GraphicButton* button : m_NewButtons)
        for (const auto& [to, from] : kBorrow)
        {
            // A state's own texture is never replaced, and an empty source leaves the state empty.
            if (!button->GetStateFileName(to).empty() || button->GetStateFileName(from).empty())
                continue;
            std::string file, folder;
            button->GetStateTexture(from, file, folder);
            float ox, oy, sx, sy;
            button->GetStateTextureOffset(from, ox, oy);
            button->GetStateTextureScale(from, sx, sy);
            // Texture, offset and scale are copied but not the vertex colour, so the borrowed
            // picture keeps the tint of the state it now serves.
            button->SetStateTexture(to, file, folder);
            button->SetStateTextureOffset(to, ox, oy);
            button->SetStateTextureScale(to, sx, sy);
        }
}

// Widens the 16-bit column index to int so that -1 can stand for an absent column.
int Optional(const WideTextTable& table, std::u16string_view name)
{
    uint16_t column;
    return table.FindColumn(name, column) ? column : -1;
}

// The pixel column, else the relative one; false when the file has neither.
bool Pair(const WideTextTable& table, std::u16string_view pixel, std::u16string_view relative,
          int& pixelColumn, int& relativeColumn)
{
    pixelColumn = Optional(table, pixel);
    relativeColumn = Optional(table, relative);
    return pixelColumn >= 0 || relativeColumn >= 0;
}
} // namespace

// Returns null when the table cannot be read, a required column is missing, the root cannot be
// made or a row fails. On success the root belongs to the GUI's layer registry and is still
// hidden.
Layer* LayoutLoader::Load(const std::string& fileName, const std::string& folder)
{
    const WideTextTable table(folder + "\\" + fileName, u"|");
    if (!table.IsLoaded())
        return nullptr;
    Columns c{};
    if (!table.FindColumn(u"Type", c.type) || !table.FindColumn(u"Parent", c.parent) ||
        !table.FindColumn(u"Name", c.name) || !table.FindColumn(u"Texture", c.texture))
        return nullptr;
    // Each axis needs its pixel or its relative column; having both is fine, and Place then
    // chooses row by row.
    if (!Pair(table, u"PixelPosX", u"UVPosX", c.pixelPos[0], c.uvPos[0]) ||
        !Pair(table, u"PixelPosY", u"UVPosY", c.pixelPos[1], c.uvPos[1]) ||
        !Pair(table, u"PixelSizeX", u"UVSizeX", c.pixelSize[0], c.uvSize[0]) ||
        !Pair(table, u"PixelSizeY", u"UVSizeY", c.pixelSize[1], c.uvSize[1]))
        return nullptr;
    c.offset[0] = Optional(table, u"TextureOffsetX");
    c.offset[1] = Optional(table, u"TextureOffsetY");
    c.scale[0] = Optional(table, u"TextureScaleX");
    c.scale[1] = Optional(table, u"TextureScaleY");
    c.vecNum[0] = Optional(table, u"VecNumX");
    c.vecNum[1] = Optional(table, u"VecNumY");
    c.vecUV[0] = Optional(table, u"VecUVOffsetX");
    c.vecUV[1] = Optional(table, u"VecUVOffsetY");
    c.vecPixel[0] = Optional(table, u"VecPixelOffsetX");
    c.vecPixel[1] = Optional(table, u"VecPixelOffsetY");

    // The root is named after the file without its last extension: "main.txt" gives "main".
    std::string rootName = fileName;
    const size_t dot = rootName.rfind('.');
    if (dot != std::string::npos)
        rootName.erase(dot);
    Layer* root = m_Gui.GetLayers().CreateWidget(WidenString(rootName), nullptr);
    if (!root)
        return nullptr;
    // The root spans its whole area and stays hidden, so the layout does not appear while it is
    // being built.
    root->SetPosition(0.0f, 0.0f);
    root->SetSize(1.0f, 1.0f);
    root->SetVisible(false);
    root->Update();

    Builder builder(m_Gui, table, c, *root);
    // Row numbers are 16 bits wide in the Builder, so rows past the first 65535 are not read.
    const uint32_t rows = std::min<uint32_t>(table.RowCount(), 0xFFFF);
    for (uint32_t row = 0; row < rows; ++row)
        if (!builder.Row(static_cast<uint16_t>(row)))
        {
            // Nothing half-built stays on screen.
            m_Gui.RemoveLayer(root);
            return nullptr;
        }
    builder.Complete();
    return root;
}

// Gives the bare texture name and a folder with forward slashes. The folder "gui\icons\high"
// becomes "gui/icons"; "high" alone becomes empty and falls back to "menu".
void LayoutLoader::SplitTexturePath(std::u16string_view cell, std::string& file,
                                    std::string& folder)
{
    const std::string path = NarrowString(cell);
    file = GetFileNamePart(path);
    const size_t dot = file.rfind('.');
    if (dot != std::string::npos)
        file.erase(dot);
    folder = GetFolderPart(path);
    const size_t last = folder.rfind('\\');
    // A view into the folder string, valid only until the erase below changes it.
    const std::string_view tail =
        std::string_view(folder).substr(last == std::string::npos ? 0 : last + 1);
    // Only the last folder is compared, and in lower case only; the same word further up the path
    // is kept.
    if (tail == "high" || tail == "low" || tail == "medium")
        folder.erase(last == std::string::npos ? 0 : last);
    // Done after the search above, which looks for backslashes.
    std::replace(folder.begin(), folder.end(), '\\', '/');
    if (folder.empty())
        folder = "menu";
}

int16_t LayoutLoader::ParseShort(std::u16string_view cell)
{
    return ParseInteger<int16_t>(cell);
}

uint16_t LayoutLoader::ParseUShort(std::u16string_view cell)
{
    return ParseInteger<uint16_t>(cell);
}

// Always takes a point as the decimal sign, whatever the locale, so "0,5" is read as 0. Unlike the
// integer parsers, a value out of range gives 0 and not the nearest limit.
float LayoutLoader::ParseFloat(std::u16string_view cell)
{
    const std::string text = NumberText(cell);
    float value = 0.0f;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    (void)end;
    // from_chars also accepts "inf" and "nan"; they are turned into 0 so that they cannot spread
    // through positions and sizes.
    if (error != std::errc() || !std::isfinite(value))
        return 0.0f;
    return value;
}
