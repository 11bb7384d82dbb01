#pragma once
// The photo album: the picture files of the folder "screenshots" as a scrolling grid of
// thumbnails over the paused game, with three tools that decide what a click on a thumbnail
// does (show it over the whole screen, delete the file after a Yes, pin it to the pin board,
// which opens beside the album). The build menu builds, opens and releases it.
#include "game/graphics/ImageTextureLoader.h"
#include "game/hud/GUIScreen.h"
#include "game/shell/Singleton.h"
#include "engine/main/NiPointer.h"
#include "engine/main/NiTexture.h"

#include <memory>
#include <string>
#include <vector>

class GUIBase;
class GraphicButton;
class Layer;
class NiTexture;
class Picture;
class ScrollBar;
class Text;

struct AlbumPhoto
{
    std::string path;        // folder + "/" + file name
    std::u16string caption;  // the path without its extension
    NiPointer<NiTexture> texture;
};

class GUIPhotoalbumImpl : public GUIScreen
{
public:
    // The user word of a thumbnail that shows no photo.
    static constexpr uint32_t kNoPhoto = 0xFFFFFFFFu;

    GUIPhotoalbumImpl();
    ~GUIPhotoalbumImpl() override;

    // Builds the album, its full-screen view and the pin board; false on a missing layout or
    // widget, or when the pin board cannot be built.
    bool Init();
    // The opening sequence (the build menu's album button): the game pauses, the photos are
    // read, the first page and the pin board show.
    void Open();
    // Closes album and pin board; the game resumes.
    void Close();
    void Hide() { Close(); }
    void Exit();

    bool IsDeleteToolChecked() const;
    bool IsFullScreenToolChecked() const;
    bool IsPinToolChecked() const;

    void ReadPhotos();
    void ShowPage();
    // Redisplays the album's widgets.
    void Show();
    void EndTool();
    void ShowFullScreen(NiTexture* texture);
    void CloseFullScreen();
    // Copies the listed photo whose path equals path exactly; false when none.
    bool FindPhoto(const std::string& path, AlbumPhoto& photo) const;

    // Handlers.
    void ExitPressed() { Close(); }
    void PinToolPressed();
    void FullScreenToolPressed();
    void DeleteToolPressed();
    void ScrollChanged() { ShowPage(); }
    void ThumbnailPressed(GUIBase* sender);
    void PinBoardClosed();

    // The loader Init made, replaced (tests).
    void SetTextureLoader(std::unique_ptr<ImageTextureLoader> loader) { m_Loader = std::move(loader); }
    // The folder the photos are read from ("screenshots").
    void SetPhotoFolder(const std::string& folder) { m_PhotoFolder = folder; }
    const std::string& GetPhotoFolder() const { return m_PhotoFolder; }
    const std::vector<std::unique_ptr<AlbumPhoto>>& GetPhotos() const { return m_Photos; }
    const std::vector<std::vector<Picture*>>& GetThumbnails() const { return m_Thumbnails; }
    GraphicButton* GetDeleteTool() const { return m_DeleteTool; }
    GraphicButton* GetFullScreenTool() const { return m_FullScreenTool; }
    GraphicButton* GetPinTool() const { return m_PinTool; }
    GraphicButton* GetExitButton() const { return m_ExitButton; }
    ScrollBar* GetScrollBar() const { return m_Scroll; }
    Layer* GetFullScreenLayer() const { return m_FullScreenLayer; }
    Picture* GetFullScreenPicture() const { return m_FullScreenPicture; }
    Picture* GetBackground() const { return m_Background; }

private:
    void ResetMembers();
    size_t ThumbnailRows() const { return m_Thumbnails.size(); }
    AlbumPhoto* PhotoOf(const GUIBase* thumbnail) const;

    Picture* m_Background = nullptr;
    GraphicButton* m_DeleteTool = nullptr;
    GraphicButton* m_ExitButton = nullptr;
    GraphicButton* m_FullScreenTool = nullptr;
    GraphicButton* m_PinTool = nullptr;
    Text* m_Caption = nullptr;
    ScrollBar* m_Scroll = nullptr;
    Picture* m_Spare = nullptr;
    std::vector<std::vector<Picture*>> m_Thumbnails;
    std::vector<std::unique_ptr<AlbumPhoto>> m_Photos;
    std::string m_PhotoFolder = "screenshots";
    std::unique_ptr<ImageTextureLoader> m_Loader;
    Layer* m_FullScreenLayer = nullptr;
    Picture* m_FullScreenPicture = nullptr;
};

TAMBER_DECLARE_SYSTEM(GUIPHOTOALBUM, GUIPhotoalbumImpl)
inline GUIPhotoalbumImpl& PHOTOALBUM()
{
    return GUIPHOTOALBUM();
}
