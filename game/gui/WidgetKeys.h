#pragma once
// The widgets' property keys: every widget keeps its properties as typed variables of its own
// property object, addressed by symbol-table ids. The fixed keys are entered in the symbol table
// before main runs, in one fixed order (79 entries, 76 distinct names: "folder", "disabled" and
// "usevertexcolor" are declared twice and share one id), and their ids are kept here, grouped by
// the widget class that declares them. The per-state and per-part keys are built from the state
// and part tables by the constructors that use them (StateKey, PartStateKey, PartHintKey).
#include <cstdint>
#include <string>

class WidgetKeys
{
public:
    // Widget base.
    static int32_t Name, PosX, PosY, SizeX, SizeY, TextureSizeX, TextureSizeY, Visible, PixelPosX,
        PixelPosY, PixelSizeX, PixelSizeY, BackRed, BackGreen, BackBlue, BackAlpha,
        UseColorBackground, Moveable, HintText;
    // Pictures.
    static int32_t PictureFileName, PictureFolder, TextureOffsetX, TextureOffsetY, TextureScaleX,
        TextureScaleY;
    // Buttons.
    static int32_t Checked, ButtonType, CurrentCondition, ButtonDisabled, ButtonUseVertexColor;
    // Layers.
    static int32_t UseCaption, CaptionText, UseCaptionExit;
    // Text widgets.
    static int32_t FontName, FontFolder, SourceText, Red, Green, Blue, Alpha, HighlightRed,
        HighlightGreen, HighlightBlue, HighlightAlpha, AutoSize, SelectRed, SelectGreen, SelectBlue,
        SelectAlpha, DisabledRed, DisabledGreen, DisabledBlue, DisabledAlpha;
    // Static texts.
    static int32_t TextAlignment, TextFormatting;
    // Scroll bars.
    static int32_t AutoPosition, Arrows, ThumbPos, ThumbMin, ThumbMax, ThumbStep, ArrowStep,
        Adjustment, PageStep, ScrollUseVertexColor, ScrollDisabled;
    // Text buttons.
    static int32_t UseBorder;
    // Pie menus.
    static int32_t Radius, CenterPosX, CenterPosY, AngleBegin, AngleEnd, UvRadius, UvCenterPosX,
        UvCenterPosY;
    // List boxes.
    static int32_t ScrollBarWidth, ScrollBarHeight, ScrollBarHorz, ScrollBarVert;

    // The fixed keys in the order they are entered, and where each id is kept.
    static constexpr int32_t kFixedKeyCount = 79;
    struct FixedKey
    {
        const char* text;
        int32_t* id;
    };
    static const FixedKey kFixedKeys[kFixedKeyCount];

    // Button states, index = "currentcondition": "up", "uptouched", "down", "downtouched",
    // "disabled".
    static constexpr int32_t kStateCount = 5;
    static const char* const kStateNames[kStateCount];
    // Scroll-bar parts: "left", "back", "right", "thumb", narrow for keys and wide for names.
    static constexpr int32_t kPartCount = 4;
    static const char* const kPartNames[kPartCount];
    static const char16_t* const kPartNamesWide[kPartCount];

    // prefix + state name ("vertex_red_" + "uptouched").
    static std::string StateKey(const char* prefix, int32_t state);
    // prefix + part + "_" + state ("filename_" + "thumb" + "_" + "uptouched").
    static std::string PartStateKey(const char* prefix, int32_t part, int32_t state);
    // "hinttext_" + part.
    static std::string PartHintKey(int32_t part);

    // Enters every fixed key (again: the ids stay the same). Runs before main.
    static void Register();
};
