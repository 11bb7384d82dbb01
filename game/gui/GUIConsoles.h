#pragma once
// The two text consoles drawn over the game: the console, a band across the top fifth of the
// screen that collects the console-log and profile-log lines, and the profile console, a
// 15-pixel line along the bottom edge with one line of profiling figures. Both are root layers
// of the GUI built by code, hidden at start; the developer commands toggle them and the GUI's
// update raises them above every other layer each frame, so a visible console takes the mouse
// presses over it.
//
// The console keeps only its most recent lines (kMaxLines): the text widget shows the last
// lines that fit anyway, and a long session must not grow the text without end.
#include <cstdint>
#include <string>
#include <string_view>

class GUIImpl;
class Layer;
class Text;

class GUIConsoles
{
public:
    static constexpr uint32_t kMaxLines = 200;

    explicit GUIConsoles(GUIImpl& gui) : m_Gui(gui) {}

    // Builds both consoles at the display size of now; a console that cannot be made is absent.
    void Create();
    // Removes both layers from the GUI and forgets the widgets.
    void Remove();

    // Appends the text and a line break; nothing without a console.
    void Print(std::u16string_view text);
    // Replaces the profile console's text; nothing without one.
    void SetProfileText(const std::u16string& text);
    void SetConsoleVisible(bool visible);
    void SetProfileConsoleVisible(bool visible);
    bool IsConsoleVisible() const;
    bool IsProfileConsoleVisible() const;

    // The per-frame part of the GUI's update: the texts' updates, then both layers to the front.
    void Update();

    Layer* GetConsoleLayer() const { return m_ConsoleLayer; }
    Text* GetConsoleText() const { return m_ConsoleText; }
    Layer* GetProfileLayer() const { return m_ProfileLayer; }
    Text* GetProfileText() const { return m_ProfileText; }

private:
    Layer* CreateLayer(const std::u16string& name, int16_t y, uint16_t width, uint16_t height);
    Text* CreateText(Layer& layer, const std::u16string& name, uint16_t width, uint16_t height);

    GUIImpl& m_Gui;
    Layer* m_ConsoleLayer = nullptr;
    Text* m_ConsoleText = nullptr;
    Layer* m_ProfileLayer = nullptr;
    Text* m_ProfileText = nullptr;
    uint32_t m_LineCount = 0;
};
