#pragma once
// What every editor panel built from a layout file does alike: the layout loaded from the
// folder in which the menu file index finds it, the panel's own layer (the layout's root or an
// inner layer of it) shown and hidden together with the root, the removal at the end, and the
// rows' scroll bars (set up, thumb range clamped).
#include <cstdint>
#include <functional>
#include <set>
#include <string>

class GUIBase;
class Layer;
class PopUpList;
class ScrollBar;

class LEPanelLayers
{
public:
    // Loads the layout; `inner` names the panel's layer inside it (null: the root itself).
    // False, with nothing kept, when the file does not load or the inner layer is missing.
    bool Load(const char* file, const char16_t* inner = nullptr);
    // Both layers visible or invisible, updated. Nothing before a successful Load.
    void SetShown(bool shown);
    bool IsShown() const;
    // Takes the layout out of the GUI and forgets both layers.
    void Remove();
    // Forgets both layers without touching the GUI.
    void Forget() { m_Root = m_Panel = nullptr; }

    Layer* GetRoot() const { return m_Root; }
    Layer* GetPanel() const { return m_Panel; }

private:
    Layer* m_Root = nullptr;
    Layer* m_Panel = nullptr;
};

namespace editorpanel
{
// The widget's visible flag, then an update.
void ShowWidget(GUIBase* widget, bool visible);

// A scroll bar of rows: flat colour background, fixed place, arrow step 1, the given thumb
// step, `moved` on every position change.
void SetUpRowScrollBar(ScrollBar& bar, int32_t thumbStep, std::function<void()> moved);

// The thumb range 0 .. maximum (never below 0), the position clamped into it; updated. Answers
// the position.
int32_t ClampThumb(ScrollBar& bar, int32_t maximum);

// Builds the pop-up list from its layout and places it with its right edge on the button's
// right edge, its top at the button's bottom, closed. False when the layout does not load.
bool PlacePopUpList(PopUpList& list, GUIBase& button, const std::string& layout,
                    const std::string& folder);

// The names of the files (never folders) of a folder: lower-cased, cut before the last ".",
// those holding "nif" left out; sorted, each once. A missing folder gives none.
std::set<std::string> ScanFolder(const std::string& folder);
} // namespace editorpanel
