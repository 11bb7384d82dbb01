#pragma once
// The pin board beside the photo album: photos pinned as movable pictures inside the board's
// canvas, at most a number of them ("MaxPictures" of "init\pinboard.ini", else 5), each photo
// once; a board is saved to and loaded from an INI file of "Init\Pinboard" through the board's
// own load/save screen. The photo album builds, opens and fills it; the top bar stands still
// while it is open.
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

class GUIBase;
class GraphicButton;
class Layer;
class LoadSaveScreen;
class Picture;
class Text;

class GUIPinBoardImpl : public GUIScreen
{
public:
    static constexpr uint16_t kDefaultMaxPictures = 5;
    using DialogFactory = std::function<std::unique_ptr<LoadSaveScreen>()>;

    GUIPinBoardImpl();
    ~GUIPinBoardImpl() override;

    // Reads "MaxPictures" of the file (sections off); a missing file, key or number keeps the
    // limit it had.
    void ReadSettings(const std::string& iniPath);
    // Builds the board and its load/save screen; ends hidden. False on a missing layout,
    // widget or screen.
    bool Init();
    void Show();
    void Hide();
    void Exit();

    // Pins the album's photo `name` at the relative position and size; nothing when the board
    // is full, holds the photo already or the album does not list it. With followMouse the new
    // picture is picked up by the mouse at once.
    void AddPicture(const std::string& name, float x, float y, float w, float h,
                    bool followMouse);
    void RemovePicture(Picture* picture);
    void Clear();
    void SetPicturesMoveable(bool moveable);
    void UpdatePictureCount();

    // The board to and from an INI file (a section per photo, keys PosX, PosY, SizeX, SizeY).
    // Save: false when the file cannot be written. Load: the board is emptied first; a damaged
    // or missing file leaves it empty, a section without the four numbers is skipped.
    bool SaveBoard(const std::string& path) const;
    void LoadBoard(const std::string& path);

    // Handlers.
    void ExitPressed();
    void LoadPressed();
    void SavePressed();
    void BackgroundRightPressed();
    void PicturePressed(GUIBase* sender);
    void PictureReleased(GUIBase* sender);
    void FileChosen();
    void FileDialogClosed();

    // The board file's path for the name the player typed in the folder shown: refused (empty)
    // when a character has no Windows-1252 form, when the name is not a plain file name, or
    // when the folder is not the boards' folder.
    static std::string BoardPath(const std::u16string& folder, const std::u16string& name);

    // One picture of a board file.
    struct BoardEntry
    {
        std::string name;
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
    };
    // The pictures of a board file in the order the document yields its sections; a section
    // without all four finite numbers or with a size that is not positive is left out. False
    // when the file cannot be read.
    static bool ReadBoardFile(const std::string& path, std::vector<BoardEntry>& entries);
    // "MaxPictures" of a settings file; false (value untouched) when missing or unreadable.
    static bool ReadMaxPictures(const std::string& iniPath, uint16_t& value);

    static void SetDialogFactory(DialogFactory factory);
    LoadSaveScreen* GetDialog() const { return m_Dialog.get(); }
    // True while the load or save button opens the file dialog: its opening deselects the game,
    // which must not close the album and empty the board that is about to be saved or loaded.
    bool IsOpeningFileDialog() const { return m_OpeningDialog; }
    // Called after every update of the GUI: an open file dialog is raised again over the album,
    // whose scroll bar brings itself to the front with each of its updates.
    void KeepDialogInFront();
    uint16_t GetMaxPictures() const { return m_MaxPictures; }
    void SetMaxPictures(uint16_t maximum) { m_MaxPictures = maximum; }
    const std::map<std::string, Picture*>& GetPictures() const { return m_Pictures; }
    Layer* GetCanvas() const { return m_Canvas; }
    Text* GetCountText() const { return m_CountText; }
    GraphicButton* GetExitButton() const { return m_ExitButton; }

private:
    void ClearWidgets();
    // The file dialog opened with the album kept open (see IsOpeningFileDialog).
    void OpenDialog();

    Picture* m_Background = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    GraphicButton* m_LoadButton = nullptr;
    GraphicButton* m_SaveButton = nullptr;
    Text* m_CaptionText = nullptr;
    Text* m_CountText = nullptr;
    Layer* m_Canvas = nullptr;
    Picture* m_FullScreenPicture = nullptr;
    std::unique_ptr<LoadSaveScreen> m_Dialog;
    std::map<std::string, Picture*> m_Pictures;
    uint16_t m_MaxPictures = kDefaultMaxPictures;
    bool m_OpeningDialog = false;
};

TAMBER_DECLARE_SYSTEM(GUIPINBOARD, GUIPinBoardImpl)
