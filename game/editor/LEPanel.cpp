/*
 * Loads a panel's layout into the GUI, shows, hides and removes it, and offers helpers for scroll
 * bars, pop-up lists and file names. Load comes first, SetShown switches the layers, and Remove
 * ends their use. The two layer pointers are borrowed: the layers belong to the GUI until
 * RemoveLayer.
 */
#include "game/editor/LEPanel.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/PopUpList.h"
#include "game/gui/ScrollBar.h"
#include "game/data/FileNameIndex.h"

#include "platform/win32/Paths.h"

#include <algorithm>
#include <cctype>

bool LEPanelLayers::Load(const char* file, const char16_t* inner)
{
    // Drops the pointers alone: a layout loaded earlier stays in the GUI unless Remove ran first.
    Forget();
    Layer* root = GUI().LoadLayer(file, MenuFileIndex().FindDirectory(file));
    if (!root)
        return false;
    Layer* panel = inner ? root->FindChildLayer(inner) : root;
    if (!panel)
    {
        // Neither member is set yet, so the layout has to leave the GUI here or nothing could
        // remove it later.
        GUI().RemoveLayer(root);
        return false;
    }
    m_Root = root;
    m_Panel = panel;
    return true;
}

void LEPanelLayers::SetShown(bool shown)
{
    for (Layer* layer : {m_Root, m_Panel})
        if (layer)
            editorpanel::ShowWidget(layer, shown);
}

bool LEPanelLayers::IsShown() const
{
    return m_Panel && m_Panel->IsVisibleInHierarchy();
}

void LEPanelLayers::Remove()
{
    if (m_Root)
        GUI().RemoveLayer(m_Root);
    Forget();
}

namespace editorpanel
{
void ShowWidget(GUIBase* widget, bool visible)
{
    widget->SetVisible(visible);
    widget->Update();
}

void SetUpRowScrollBar(ScrollBar& bar, int32_t thumbStep, std::function<void()> moved)
{
    bar.SetAdjustment(0);
    bar.SetUseColorBackground(true);
    bar.SetAutoPosition(true);
    bar.AddEventHandler(GUIBase::EventMoved, std::move(moved));
    bar.SetArrowStep(1);
    bar.SetThumbStep(thumbStep);
    bar.Update();
}

int32_t ClampThumb(ScrollBar& bar, int32_t maximum)
{
    // With 3 entries on 10 rows a caller's 3 - 10 = -7 becomes 0. The range is set before the
    // position is pulled into it.
    maximum = std::max(maximum, 0);
    bar.SetThumbRange(0, maximum);
    if (bar.GetThumbPos() > maximum)
        bar.SetThumbPos(maximum);
    if (bar.GetThumbPos() < 0)
        bar.SetThumbPos(0);
    bar.Update();
    return bar.GetThumbPos();
}

bool PlacePopUpList(PopUpList& list, GUIBase& button, const std::string& layout,
                    const std::string& folder)
{
    if (!list.Init(layout, folder))
        return false;
    float x, y, width, height, listWidth, listHeight;
    button.GetPosition(x, y);
    button.GetSize(width, height);
    list.GetSize(listWidth, listHeight);
    // A button at x 0.5, 0.2 wide, and a list 0.3 wide give x 0.4, so both end at 0.7.
    list.SetPosition(x + width - listWidth, y + height);
    list.Close();
    return true;
}

std::set<std::string> ScanFolder(const std::string& folder)
{
    std::set<std::string> names;
    for (const platform::FoundFile& file : platform::FindFiles(folder, "*"))
    {
        if (file.isDirectory)
            continue;
        std::string name = file.name;
        for (char& ch : name)
            ch = static_cast<char>(std::tolower(static_cast<unsigned char>(ch)));
        // Searches the whole lower-cased name, so "manifest.txt" is left out as well.
        if (name.find("nif") != std::string::npos)
            continue;
        const size_t dot = name.rfind('.');
        if (dot != std::string::npos)
            name.erase(dot);
        // "Tree.big.txt" arrives here as "tree.big"; "a.txt" and "a.dds" end up as one entry.
        names.insert(name);
    }
    return names;
}
} // namespace editorpanel
