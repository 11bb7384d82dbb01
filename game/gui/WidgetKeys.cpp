/*
 * Gives each fixed widget property key a symbol-table id and builds the names of the per-state and
 * per-part keys. Every id starts at -1; a static initialiser at the end runs Register, which walks
 * kFixedKeys and writes each id through the pointer in its row. The other functions only join
 * strings from the name tables and need no registration. A new fixed key needs its declaration,
 * its definition here, a row in the table and a higher kFixedKeyCount.
 */
#include "game/gui/WidgetKeys.h"

#include "game/world/SymbolTable.h"

// A constant initial value is set before any dynamic initialisation, so it cannot overwrite an id
// that Register has already stored. An id still at -1 has not been registered.
#define TAMBER_WIDGET_KEY(Name) int32_t WidgetKeys::Name = -1;
// The order of these definitions has no effect on the ids; Register follows the order of
// kFixedKeys.
TAMBER_WIDGET_KEY(Name)
TAMBER_WIDGET_KEY(PosX)
TAMBER_WIDGET_KEY(PosY)
TAMBER_WIDGET_KEY(SizeX)
TAMBER_WIDGET_KEY(SizeY)
TAMBER_WIDGET_KEY(TextureSizeX)
TAMBER_WIDGET_KEY(TextureSizeY)
TAMBER_WIDGET_KEY(Visible)
TAMBER_WIDGET_KEY(PixelPosX)
TAMBER_WIDGET_KEY(PixelPosY)
TAMBER_WIDGET_KEY(PixelSizeX)
TAMBER_WIDGET_KEY(PixelSizeY)
TAMBER_WIDGET_KEY(BackRed)
TAMBER_WIDGET_KEY(BackGreen)
TAMBER_WIDGET_KEY(BackBlue)
TAMBER_WIDGET_KEY(BackAlpha)
TAMBER_WIDGET_KEY(UseColorBackground)
TAMBER_WIDGET_KEY(Moveable)
TAMBER_WIDGET_KEY(HintText)
TAMBER_WIDGET_KEY(PictureFileName)
TAMBER_WIDGET_KEY(PictureFolder)
TAMBER_WIDGET_KEY(TextureOffsetX)
TAMBER_WIDGET_KEY(TextureOffsetY)
TAMBER_WIDGET_KEY(TextureScaleX)
TAMBER_WIDGET_KEY(TextureScaleY)
TAMBER_WIDGET_KEY(Checked)
TAMBER_WIDGET_KEY(ButtonType)
TAMBER_WIDGET_KEY(CurrentCondition)
TAMBER_WIDGET_KEY(ButtonDisabled)
TAMBER_WIDGET_KEY(ButtonUseVertexColor)
TAMBER_WIDGET_KEY(UseCaption)
TAMBER_WIDGET_KEY(CaptionText)
TAMBER_WIDGET_KEY(UseCaptionExit)
TAMBER_WIDGET_KEY(FontName)
TAMBER_WIDGET_KEY(FontFolder)
TAMBER_WIDGET_KEY(SourceText)
TAMBER_WIDGET_KEY(Red)
TAMBER_WIDGET_KEY(Green)
TAMBER_WIDGET_KEY(Blue)
TAMBER_WIDGET_KEY(Alpha)
TAMBER_WIDGET_KEY(HighlightRed)
TAMBER_WIDGET_KEY(HighlightGreen)
TAMBER_WIDGET_KEY(HighlightBlue)
TAMBER_WIDGET_KEY(HighlightAlpha)
TAMBER_WIDGET_KEY(AutoSize)
TAMBER_WIDGET_KEY(SelectRed)
TAMBER_WIDGET_KEY(SelectGreen)
TAMBER_WIDGET_KEY(SelectBlue)
TAMBER_WIDGET_KEY(SelectAlpha)
TAMBER_WIDGET_KEY(DisabledRed)
TAMBER_WIDGET_KEY(DisabledGreen)
TAMBER_WIDGET_KEY(DisabledBlue)
TAMBER_WIDGET_KEY(DisabledAlpha)
TAMBER_WIDGET_KEY(TextAlignment)
TAMBER_WIDGET_KEY(TextFormatting)
TAMBER_WIDGET_KEY(AutoPosition)
TAMBER_WIDGET_KEY(Arrows)
TAMBER_WIDGET_KEY(ThumbPos)
TAMBER_WIDGET_KEY(ThumbMin)
TAMBER_WIDGET_KEY(ThumbMax)
TAMBER_WIDGET_KEY(ThumbStep)
TAMBER_WIDGET_KEY(ArrowStep)
TAMBER_WIDGET_KEY(Adjustment)
TAMBER_WIDGET_KEY(PageStep)
TAMBER_WIDGET_KEY(ScrollUseVertexColor)
TAMBER_WIDGET_KEY(ScrollDisabled)
TAMBER_WIDGET_KEY(UseBorder)
TAMBER_WIDGET_KEY(Radius)
TAMBER_WIDGET_KEY(CenterPosX)
TAMBER_WIDGET_KEY(CenterPosY)
TAMBER_WIDGET_KEY(AngleBegin)
TAMBER_WIDGET_KEY(AngleEnd)
TAMBER_WIDGET_KEY(UvRadius)
TAMBER_WIDGET_KEY(UvCenterPosX)
TAMBER_WIDGET_KEY(UvCenterPosY)
TAMBER_WIDGET_KEY(ScrollBarWidth)
TAMBER_WIDGET_KEY(ScrollBarHeight)
TAMBER_WIDGET_KEY(ScrollBarHorz)
TAMBER_WIDGET_KEY(ScrollBarVert)
#undef TAMBER_WIDGET_KEY

const WidgetKeys::FixedKey WidgetKeys::kFixedKeys[kFixedKeyCount] = {
    {"name", &Name},
    {"posx", &PosX},
    {"posy", &PosY},
    {"sizex", &SizeX},
    {"sizey", &SizeY},
    {"texturesizex", &TextureSizeX},
    {"texturesizey", &TextureSizeY},
    {"visible", &Visible},
    {"pixelposx", &PixelPosX},
    {"pixelposy", &PixelPosY},
    {"pixelsizex", &PixelSizeX},
    {"pixelsizey", &PixelSizeY},
    {"back_red", &BackRed},
    {"back_green", &BackGreen},
    {"back_blue", &BackBlue},
    {"back_alpha", &BackAlpha},
    {"usecolorbackground", &UseColorBackground},
    {"moveable", &Moveable},
    {"hinttext", &HintText},
    {"filename", &PictureFileName},
    {"folder", &PictureFolder},
    {"textureoffsetx", &TextureOffsetX},
    {"textureoffsety", &TextureOffsetY},
    {"texturescalex", &TextureScaleX},
    {"texturescaley", &TextureScaleY},
    {"checked", &Checked},
    {"buttontype", &ButtonType},
    {"currentcondition", &CurrentCondition},
    {"disabled", &ButtonDisabled},
    {"usevertexcolor", &ButtonUseVertexColor},
    {"usecaption", &UseCaption},
    {"captiontext", &CaptionText},
    {"usecaptionexit", &UseCaptionExit},
    {"fontname", &FontName},
    {"folder", &FontFolder},
    {"sourcetext", &SourceText},
    {"red", &Red},
    {"green", &Green},
    {"blue", &Blue},
    {"alpha", &Alpha},
    {"highlight_red", &HighlightRed},
    {"highlight_green", &HighlightGreen},
    {"highlight_blue", &HighlightBlue},
    {"highlight_alpha", &HighlightAlpha},
    {"autosize", &AutoSize},
    {"select_red", &SelectRed},
    {"select_green", &SelectGreen},
    {"select_blue", &SelectBlue},
    {"select_alpha", &SelectAlpha},
    {"disabled_red", &DisabledRed},
    {"disabled_green", &DisabledGreen},
    {"disabled_blue", &DisabledBlue},
    {"disabled_alpha", &DisabledAlpha},
    {"textalignment", &TextAlignment},
    {"textformatting", &TextFormatting},
    {"autoposition", &AutoPosition},
    {"arrows", &Arrows},
    {"thumbpos", &ThumbPos},
    {"thumbmin", &ThumbMin},
    {"thumbmax", &ThumbMax},
    {"thumbstep", &ThumbStep},
    {"arrowstep", &ArrowStep},
    {"adjustment", &Adjustment},
    {"pagestep", &PageStep},
    {"usevertexcolor", &ScrollUseVertexColor},
    {"disabled", &ScrollDisabled},
    {"useborder", &UseBorder},
    {"radius", &Radius},
    {"centerposx", &CenterPosX},
    {"centerposy", &CenterPosY},
    {"anglebegin", &AngleBegin},
    {"angleend", &AngleEnd},
    {"uvradius", &UvRadius},
    {"uvcenterposx", &UvCenterPosX},
    {"uvcenterposy", &UvCenterPosY},
    {"scrollbarwidth", &ScrollBarWidth},
    {"scrollbarheight", &ScrollBarHeight},
    {"scrollbarhorz", &ScrollBarHorz},
    {"scrollbarvert", &ScrollBarVert},
};

// The index is the state number and the text becomes part of the property keys, so reordering or
// renaming an entry changes which property a state uses.
const char* const WidgetKeys::kStateNames[kStateCount] = {"up", "uptouched", "down", "downtouched",
                                                          "disabled"};
// These texts also become part of property keys, in the filenames and hints of the parts.
const char* const WidgetKeys::kPartNames[kPartCount] = {"left", "back", "right", "thumb"};
// Must keep the same order as kPartNames, as one part number indexes both tables.
const char16_t* const WidgetKeys::kPartNamesWide[kPartCount] = {u"left", u"back", u"right",
                                                                u"thumb"};

// The state is not checked here: it must be 0 to 4, or the read goes past the table. The prefix
// must not be null and brings its own trailing underscore.
std::string WidgetKeys::StateKey(const char* prefix, int32_t state)
{
    // The prefix is made a std::string first because two char pointers cannot be added with +.
    return std::string(prefix) + kStateNames[state];
}

// Both indices are used unchecked: part must be 0 to 3 and state 0 to 4. PartStateKey("filename_",
// 0, 2) gives "filename_left_down"; only the underscore between part and state is added here.
std::string WidgetKeys::PartStateKey(const char* prefix, int32_t part, int32_t state)
{
    return std::string(prefix) + kPartNames[part] + "_" + kStateNames[state];
}

// Part 3 gives "hinttext_thumb"; the part must be 0 to 3, as it is not checked.
std::string WidgetKeys::PartHintKey(int32_t part)
{
    return std::string("hinttext_") + kPartNames[part];
}

// Rows that share a text, such as the two "folder" rows, each store the same id in their own
// variable. Every row of kFixedKeys has to be filled: a count larger than the number of rows would
// leave null pointers at the end, and the loop writes through them.
void WidgetKeys::Register()
{
    // Runs during static initialisation, so the symbol table has to be usable before main starts.
    SymbolTable& symbols = SYMBOLTABLE();
    for (const FixedKey& key : kFixedKeys)
        *key.id = symbols.GetOrAddId(key.text);
}

namespace
{
// The keys are known before any widget can be made.
const bool g_registered = (WidgetKeys::Register(), true);
} // namespace
