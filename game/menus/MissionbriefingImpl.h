#pragma once
// The mission briefing: opens when a level begins at its first objective stage whose message is
// not a tutorial's, shows the level's description followed by that stage's message, reads the
// description aloud and keeps the game paused until "play". Built when the in-game GUI starts
// and removed when it ends.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <string>

class GraphicButton;
class Picture;
class ScrollBar;
class Text;

class MissionbriefingImpl : public GUIScreen
{
public:
    MissionbriefingImpl();
    ~MissionbriefingImpl() override;

    // Loads "missionbriefing.txt" and looks up its widgets; false at the first one missing.
    // Ends hidden.
    bool Init();
    // Opens the briefing when the level has objective stages, the first is the current one,
    // asks for its message and is no tutorial stage, and the level editor is off; otherwise
    // nothing happens (the game is not paused).
    void Show();
    // "play": the spoken text stops, the briefing closes and the game resumes at its speed.
    void Hide();
    // The scroll bar moved: the text follows it.
    void DescriptionScrolled();
    void Close() { Exit(); }

    // The audio path's folder (up to its last "\") and file name.
    static std::string FolderPart(const std::string& path);
    static std::string FileNamePart(const std::string& path);

    Text* GetDescription() const { return m_Description; }
    ScrollBar* GetScroll() const { return m_Scroll; }

private:
    Picture* m_Background = nullptr;
    GraphicButton* m_Play = nullptr;
    ScrollBar* m_Scroll = nullptr;
    Text* m_PlayText = nullptr;
    Text* m_Description = nullptr;
};

TAMBER_DECLARE_SYSTEM(MISSIONBRIEFING, MissionbriefingImpl)
