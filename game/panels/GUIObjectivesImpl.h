#pragma once
// The objectives overview: the enabled and visible objectives of the current stage, each with
// a reached or not-reached picture, its text and its current state, paged by a scroll bar,
// beside the level's abstract and the stage's description with their own scroll bar. The
// build menu's objectives button opens it (the game pauses); the objectives system refreshes
// it after every evaluation while it is open.
#include "game/hud/GUIScreen.h"
#include "game/menus/MenuGrids.h"
#include "game/shell/Singleton.h"

#include <cstdint>

class GraphicButton;
class Picture;
class ScrollBar;
class Text;

class GUIObjectivesImpl : public GUIScreen
{
public:
    GUIObjectivesImpl();
    ~GUIObjectivesImpl() override;

    // Loads "objectives.txt", looks up its widgets and tables and binds the buttons; false
    // when the layout, a widget or a table is missing.
    bool Init();
    // Opens the overview: every other screen closes, the game pauses, the list is filled.
    void Open();
    // Redisplays the layer and its widgets.
    void Show();
    // Closes it when it is open (the game resumes).
    void Hide();
    // Refills the list and the description while the overview is open.
    void UpdateObjectives();
    void UpdateLevelDescription();
    void Reset();
    // Removes the layer and resets.
    void Release();
    void Exit() { Release(); }

    // Calls of UpdateObjectives so far (the objectives' tests count the refreshes).
    int32_t m_UpdateCount = 0;

    const WidgetGrid<Picture>& GetReachedPictures() const { return m_Reached; }
    const WidgetGrid<Picture>& GetUnreachedPictures() const { return m_Unreached; }
    const WidgetGrid<Text>& GetObjectiveTexts() const { return m_ObjectiveTexts; }
    const WidgetGrid<Text>& GetStateTexts() const { return m_StateTexts; }
    ScrollBar* GetListScroll() const { return m_ListScroll; }
    ScrollBar* GetTextScroll() const { return m_TextScroll; }
    Text* GetDescription() const { return m_Description; }
    GraphicButton* GetExitButton() const { return m_Exit; }

private:
    size_t Lines() const { return m_ObjectiveTexts.empty() ? 0 : m_ObjectiveTexts[0].size(); }

    Picture* m_Background = nullptr;
    GraphicButton* m_Exit = nullptr;
    ScrollBar* m_ListScroll = nullptr;
    ScrollBar* m_TextScroll = nullptr;
    Text* m_Caption = nullptr;
    Text* m_StateTitle = nullptr;
    Text* m_ObjectiveTitle = nullptr;
    Text* m_Description = nullptr;
    WidgetGrid<Picture> m_Reached, m_Unreached;
    WidgetGrid<Text> m_ObjectiveTexts, m_StateTexts;
};

TAMBER_DECLARE_SYSTEM(GUIOBJECTIVES, GUIObjectivesImpl)
