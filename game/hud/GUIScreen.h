#pragma once
// What every screen shares: its root layer loaded from a layout file of the menu folders,
// widget look-ups by exact name in the registry of their type, opening as a modal screen (one
// at a time, game paused, the screen's music) and closing again, and the release of the
// layer, the timers and the named event handlers the screen took.
//
// A screen class holds one GUIScreen (or derives from it). Its Init calls LoadLayout, then
// Find for every named widget, chained with && so that the first missing one ends Init with
// false (the loaded layer stays, so that Exit removes it).
//
// The screen is initialised once its layout has loaded and no look-up has failed since; a
// screen whose Init fails in a step of its own says so with SetInitialised(false). While it is
// not initialised, opening, closing and showing do nothing, and the screen's own toggles and
// refreshes ask IsInitialised first, so that nothing reaches a widget that was never found.
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

struct EventData;
class EditBox;
class GUIBase;
class GraphicButton;
class Layer;
class ListBox;
class Picture;
class ScrollBar;
class Text;
class TextButton;
template <class T>
class GUIAdmin;

class GUIScreen
{
public:
    // The layout file's name ("ingameoptions.txt"); its folder comes from MenuFileIndex.
    explicit GUIScreen(std::string layoutFile);
    virtual ~GUIScreen();
    GUIScreen(const GUIScreen&) = delete;
    GUIScreen& operator=(const GUIScreen&) = delete;

    // Loads the layout (hidden) and reads the screen-music table; false when it does not load.
    // A layer loaded before is removed first. The screen is initialised exactly when it loads.
    bool LoadLayout();
    // For screens whose layout is not part of the data yet: true without the file in the menu
    // folders, else LoadLayout's result.
    bool LoadLayoutIfPresent();
    bool IsInitialised() const { return m_Initialised; }
    // Marks a failed (false) or a completed (true, only with a layer) Init.
    void SetInitialised(bool initialised);
    Layer* GetLayer() const { return m_Layer; }
    const std::string& GetLayoutFile() const { return m_LayoutFile; }
    // The root layer exists and is visible.
    bool IsOpen() const;

    // Look-ups by exact name in the root layer's registry of the widget's type: true and the
    // widget stored, or false with null stored (also without a layer); a failed look-up leaves
    // the screen uninitialised.
    bool Find(Picture*& widget, const std::u16string& name);
    bool Find(GraphicButton*& widget, const std::u16string& name);
    bool Find(TextButton*& widget, const std::u16string& name);
    bool Find(Text*& widget, const std::u16string& name);
    bool Find(ScrollBar*& widget, const std::u16string& name);
    bool Find(EditBox*& widget, const std::u16string& name);
    bool Find(ListBox*& widget, const std::u16string& name);
    bool Find(Layer*& widget, const std::u16string& name);

    // Opens the screen modally: the selection and placement are cancelled, every other screen
    // closes, the game pauses, the music for the screen's root-layer name plays and the layer
    // shows. Nothing while the screen is not initialised.
    void OpenModal();
    // Closes it: the music fades for its next track, the layer hides, event 15 fires on it and
    // the game resumes. Nothing while the screen is not initialised.
    void CloseModal();
    // Shows or hides the root layer (and redisplays it) without the modal steps; nothing while
    // the screen is not initialised.
    void SetShown(bool shown);
    // A screen that opens over the game without pausing it: its music plays and the layer
    // shows; closing fades the music and hides the layer. Nothing while not initialised.
    void OpenWithMusic();
    void CloseWithMusic();

    // A repeating or one-shot timer, kept for Exit.
    uint32_t AddTimer(float interval, const std::function<void()>& callback, bool repeat);
    void RemoveTimer(uint32_t id);
    // An event handler registered under the screen's name ("Class::Method"), kept for Exit;
    // modifier is a key that must be held.
    bool RegisterHandler(const std::string& name,
                         const std::function<bool(const EventData&)>& callback, int32_t kind,
                         int32_t key = 0, int32_t modifier = 0);
    bool UnregisterHandler(const std::string& name, int32_t kind);
    size_t GetTimerCount() const { return m_Timers.size(); }
    size_t GetHandlerCount() const { return m_Handlers.size(); }

    // Decimal digits of the value.
    static std::u16string Decimal(size_t value);

    // Puts a shown root layer in front of every other layer (it takes the mouse first) and its
    // widgets in drawing order: pictures at the back, then buttons, scroll bars, boxes and lists,
    // texts on top. Nothing for a missing or hidden layer.
    static void RaiseLayer(Layer* layer);

    // Removes the root layer from the GUI, its timers and its named handlers; the screen is no
    // longer initialised.
    void Exit();

private:
    std::string m_LayoutFile;
    Layer* m_Layer = nullptr;
    bool m_Initialised = false;
    std::vector<uint32_t> m_Timers;
    std::vector<std::pair<std::string, int32_t>> m_Handlers;
};

// Collects the widgets of one of a layer's typed lists named prefix + "_" + row + "_" + column
// (decimal, from 0) into a table of rows, column by column: a column ends at its first missing
// row; a column without row 0 ends the collection, except column 0, after which column 1 is
// still tried. Cell [r][c] of a grid whose columns are all complete holds prefix_r_c.
template <class T>
void CollectWidgetGrid(const GUIAdmin<T>& list, const std::u16string& prefix,
                       std::vector<std::vector<T*>>& grid)
{
    for (size_t column = 0;; ++column)
    {
        bool found = false;
        for (size_t row = 0;; ++row)
        {
            T* widget = list.FindByName(prefix + u"_" + GUIScreen::Decimal(row) + u"_" +
                                        GUIScreen::Decimal(column));
            if (!widget)
                break;
            found = true;
            if (grid.size() < row + 1)
                grid.resize(row + 1);
            grid[row].push_back(widget);
        }
        if (!found && column != 0)
            break;
    }
}
