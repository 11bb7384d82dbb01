#pragma once
// The level editor's objectives: one row per objective of the current objective setting
// (stage), from the rows' scroll bar on. A row deletes its objective, switches it between
// enabled and disabled and between visible and invisible, steps its target value (held down,
// the step repeats), and picks its category and what the category refers to (an object with
// its folder) from two pop-up lists. Below the rows are the stage's tutorial arrow, picked
// from the icons of the special menu folder, the level's description with the stage's, and
// new objective, OK and cancel. Every change goes straight into the objectives system; the
// rows name their objectives by index within the current stage, never by a kept pointer.
// The layout "objectivesettings.txt" holds the families name_0_row; Init refuses a layout
// whose families have fewer rows than the delete buttons.
#include "game/editor/LEStageTables.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <memory>
#include <set>
#include <string>
#include <vector>

class GUIBase;
class GraphicButton;
class Layer;
class Picture;
class PopUpList;
class ScrollBar;
class Text;
struct Objective;

class LEObjectivesImpl
{
public:
    LEObjectivesImpl();
    virtual ~LEObjectivesImpl();
    LEObjectivesImpl(const LEObjectivesImpl&) = delete;
    LEObjectivesImpl& operator=(const LEObjectivesImpl&) = delete;

    bool Init();
    void Show();
    void Hide();
    // Rows, pop-up lists, arrow list and description from the objectives system.
    void Refresh();
    Layer* GetLayer() const { return m_Layer; }
    bool IsShown() const;
    // Destroys the pop-up lists and the layer.
    void Release();
    void Reset();

    void FillCategoryLists();
    void FillChoiceLists();
    void FillArrowList();
    void FillLevelText();
    // The arrow icons of a folder: file names lower-cased, without their last extension,
    // without names holding "nif", once each, in byte order; empty for a missing folder.
    static std::set<std::string> CollectArrowNames(const std::string& folder);
    // The icons' folder: "Cast\Menu\Special" below the program's folder.
    static std::string ArrowFolder();
    // Tests point the arrow list at a folder of their own (empty: the program's).
    void SetArrowFolder(const std::string& folder) { m_ArrowFolderOverride = folder; }

    // Handlers.
    void OkPressed();
    void CancelPressed();
    void NewObjectivePressed();
    void ObjectivesScrolled() { Refresh(); }
    void TextScrolled();
    void DeleteObjectivePressed(GUIBase* sender);
    void EnabledObjectivePressed(GUIBase* sender) { SetEnabled(sender, false); }
    void DisabledObjectivePressed(GUIBase* sender) { SetEnabled(sender, true); }
    void VisibleObjectivePressed(GUIBase* sender) { SetVisibleFlag(sender, false); }
    void UnvisibleObjectivePressed(GUIBase* sender) { SetVisibleFlag(sender, true); }
    void IncreasePressed(GUIBase* sender) { Step(sender, 1); }
    void DecreasePressed(GUIBase* sender) { Step(sender, -1); }
    void Popup1Pressed(GUIBase* sender) { PopupPressed(sender, true); }
    void Popup2Pressed(GUIBase* sender) { PopupPressed(sender, false); }
    void Popup1Selected(GUIBase* sender);
    void Popup2Selected(GUIBase* sender);
    void ArrowSelectionPressed();
    void ArrowSelected();

    // The widget families of block 0, by row.
    enum Family
    {
        Delete,
        Enabled,
        Disabled,
        Category,
        Choice,
        Visible,
        Invisible,
        Increase,
        Decrease,
        kFamilyCount
    };
    enum TextFamily
    {
        CategoryText,
        ChoiceText,
        ValueText,
        kTextFamilyCount
    };
    size_t GetRowCount() const;
    GraphicButton* GetButton(Family family, size_t row) const;
    Text* GetText(TextFamily family, size_t row) const;
    PopUpList* GetCategoryList(size_t row) const;
    PopUpList* GetChoiceList(size_t row) const;
    PopUpList* GetArrowList() const { return m_ArrowList.get(); }
    GraphicButton* GetArrowButton() const { return m_ArrowButton; }
    Text* GetArrowText() const { return m_ArrowText; }
    GraphicButton* GetNewObjectiveButton() const { return m_NewObjective; }
    GraphicButton* GetOkButton() const { return m_Ok; }
    GraphicButton* GetCancelButton() const { return m_Cancel; }
    Text* GetOkLabel() const { return m_OkText; }
    Text* GetLevelText() const { return m_LevelText; }
    ScrollBar* GetObjectivesScroll() const { return m_ObjectivesScroll; }
    ScrollBar* GetTextScroll() const { return m_TextScroll; }
    const std::set<std::string>& GetArrowNames() const { return m_ArrowNames; }
    // The objective index a row shows (-1: none), as of the last refresh.
    int32_t GetRowObjective(size_t row) const;

    // User word of the pop-up buttons and lists: block in bits 16 and up, row in bits 8 to 15.
    static uint32_t PopupCode(size_t block, size_t row)
    {
        return static_cast<uint32_t>(block * 65536 + row * 256);
    }

private:
    using Lists = std::vector<std::vector<std::unique_ptr<PopUpList>>>;

    bool FindWidgets();
    bool CreateLists(Lists& lists, editorpanel::Table<GraphicButton>& buttons, bool category);
    static bool PlaceList(PopUpList& list, GUIBase& button);
    // The objective of a row's sender in the current stage, or null.
    Objective* ObjectiveOf(GUIBase* sender);
    Objective* ObjectiveOfRow(size_t row);
    void RefreshAll();
    void SetEnabled(GUIBase* sender, bool enabled);
    void SetVisibleFlag(GUIBase* sender, bool visible);
    void Step(GUIBase* sender, int32_t step);
    void PopupPressed(GUIBase* sender, bool category);
    PopUpList* ListOfCode(const Lists& lists, uint32_t code) const;
    uint16_t FirstObjective() const;

    Layer* m_Layer = nullptr;
    Picture* m_Back = nullptr;
    GraphicButton* m_Ok = nullptr;
    GraphicButton* m_Cancel = nullptr;
    GraphicButton* m_Exit = nullptr;
    GraphicButton* m_NewObjective = nullptr;
    Text* m_OkText = nullptr;
    Text* m_CancelText = nullptr;
    ScrollBar* m_ObjectivesScroll = nullptr;
    ScrollBar* m_TextScroll = nullptr;
    Text* m_LevelText = nullptr;
    editorpanel::Table<GraphicButton> m_Buttons[kFamilyCount];
    editorpanel::Table<Text> m_Texts[kTextFamilyCount];
    Lists m_CategoryLists;
    Lists m_ChoiceLists;
    Picture* m_ArrowBack = nullptr;
    GraphicButton* m_ArrowButton = nullptr;
    Text* m_ArrowText = nullptr;
    std::unique_ptr<PopUpList> m_ArrowList;
    std::set<std::string> m_ArrowNames;
    std::string m_ArrowFolderOverride;
    std::vector<int32_t> m_RowObjectives;
};

TAMBER_DECLARE_SYSTEM(LEOBJECTIVES, LEObjectivesImpl)
