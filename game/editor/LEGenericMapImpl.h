#pragma once
// The level editor's new-map panel: a captioned layer "NewMapLayer" built in code with seven
// parameter rows (label, value, "+" and "-") and "OK" and "Cancel". Only the map size (tiles
// per side, 1 to 6) can be changed; the other rows show their values with disabled buttons,
// and the map is made flat from the size alone. "OK" closes the panel (accept event), asks
// "Warning" / "NewMap" of the texts' folder "Error" and, on Yes, has the world make an empty
// map of that size with the cell layout of the settings item "world" ("CellSize", default 200;
// "NumCellsPerTileSide", default 32). "Cancel" and the caption's exit button only close it.
#include "game/shell/Singleton.h"

#include <array>
#include <cstdint>

class Layer;
class Text;
class TextButton;

class LEGenericMapImpl
{
public:
    static constexpr int kRows = 7;
    static constexpr int32_t kMinMapSize = 1;
    static constexpr int32_t kMaxMapSize = 6;

    LEGenericMapImpl();
    virtual ~LEGenericMapImpl();
    LEGenericMapImpl(const LEGenericMapImpl&) = delete;
    LEGenericMapImpl& operator=(const LEGenericMapImpl&) = delete;

    // Builds the panel, hidden; false as soon as a widget cannot be made.
    bool Init();
    void Show();
    // Hides a visible panel; nothing otherwise.
    void Hide();
    Layer* GetLayer() const { return m_Layer; }
    // Removes the layer from the GUI and resets.
    void Shutdown();
    // Forgets every widget and sets the parameters to their defaults.
    void Reset();

    // Writes the parameters into the value column.
    void RefreshValues();
    // The map size one up (at most 6) / one down (at least 1).
    void OnSizeUp();
    void OnSizeDown();
    // The question, then the new map (only on Yes).
    void OnCreate();

    int32_t GetMapSize() const { return m_MapSize; }
    Text* GetLabel(int row) const { return m_Labels[row]; }
    // Column 0 is the first value column, column 1 the second.
    Text* GetValue(int column, int row) const { return m_Values[column][row]; }
    TextButton* GetUpButton(int column, int row) const { return m_Up[column][row]; }
    TextButton* GetDownButton(int column, int row) const { return m_Down[column][row]; }
    TextButton* GetOkButton() const { return m_Ok; }
    TextButton* GetCancelButton() const { return m_Cancel; }

private:
    using TextColumn = std::array<Text*, kRows>;
    using ButtonColumn = std::array<TextButton*, kRows>;

    bool CreateTexts(TextColumn& column, const char16_t* name, float x, float width,
                     uint8_t alignment);
    bool CreateButtons(ButtonColumn& column, const char16_t* name, float x, const char16_t* text);

    Layer* m_Layer = nullptr;
    TextColumn m_Labels{};
    std::array<TextColumn, 2> m_Values{};
    std::array<ButtonColumn, 2> m_Up{};
    std::array<ButtonColumn, 2> m_Down{};
    TextButton* m_Ok = nullptr;
    TextButton* m_Cancel = nullptr;
    float m_CaptionHeight = 0.0f;
    int32_t m_MapSize = 1;
    int32_t m_MinHeight = 0;
    int32_t m_MaxHeight = 100;
    uint8_t m_Plants = 50;
    uint8_t m_Snow = 50;
};

TAMBER_DECLARE_SYSTEM(LEGENERICMAP, LEGenericMapImpl)
