/*
 * Lists the image files of a folder as thumbnails whose click meaning depends on which tool button
 * is checked. Init builds the widgets, a separate full-screen layer and the pin board; Open then
 * reads the folder into m_Photos, sets up the scroll bar and lets ShowPage tie thumbnails to
 * photos. That tie is an index into m_Photos kept as the thumbnail's user word, so ShowPage has to
 * follow a change of the list before thumbnails are used again. Close empties the list and gives
 * the game back, while Exit also removes the layers and forgets the widgets.
 */
#include "game/panels/GUIPhotoalbumImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/hud/GUIMainImpl.h"
#include "game/panels/GUIPinBoardImpl.h"
#include "engine/main/NiTexture.h"
#include "platform/win32/Paths.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUIPHOTOALBUM, GUIPhotoalbumImpl)

namespace
{
constexpr int32_t kArrow = 2, kWait = 3, kZoom = 5, kZoomOut = 6, kDelete = 7, kDrag = 8;
// kYesNo is the button set handed to the message box and kYes the answer that lets a deletion go
// on. kYes and kDrag are both 8 but never meet, since kDrag is a cursor kind.
constexpr int32_t kYesNo = 24, kYes = 8;

void SetCursor(int32_t kind)
{
    CURSORSYSTEM().SetCursor(kind, 0);
}

void Redisplay(GUIBase* widget)
{
    // Widget pointers are null before Init and after ResetMembers.
    if (widget)
        widget->Update();
}
} // namespace

GUIPhotoalbumImpl::GUIPhotoalbumImpl() : GUIScreen("screenshotlist.txt") {}

GUIPhotoalbumImpl::~GUIPhotoalbumImpl() = default;

// Forgets the widgets without removing them, so layers that should go must be removed from the GUI
// first. The loader is dropped too, and ShowPage loads no textures until Init makes a new one. The
// photo folder is kept, so a folder set before Init survives it.
void GUIPhotoalbumImpl::ResetMembers()
{
    m_Background = nullptr;
    m_DeleteTool = m_ExitButton = m_FullScreenTool = m_PinTool = nullptr;
    m_Caption = nullptr;
    m_Scroll = nullptr;
    m_Spare = nullptr;
    m_Thumbnails.clear();
    m_Photos.clear();
    m_Loader.reset();
    m_FullScreenLayer = nullptr;
    m_FullScreenPicture = nullptr;
}

bool GUIPhotoalbumImpl::Init()
{
    // The full-screen layer is created apart from the layout, so a repeated Init has to remove it
    // here, while its pointer is still known.
    if (m_FullScreenLayer)
        GUI().RemoveLayer(m_FullScreenLayer);
    ResetMembers();
    if (!LoadLayout() || !Find(m_Background, u"screenshotlistback1"))
        return false;
    Layer* layer = GetLayer();
    CollectWidgetGrid(layer->GetPictures(), u"screenshot1+202", m_Thumbnails);
    if (m_Thumbnails.empty())
    {
        // Open refuses to run while this flag is false, so a layout without thumbnails cannot be
        // opened.
        SetInitialised(false);
        return false;
    }
    for (const std::vector<Picture*>& row : m_Thumbnails)
        for (Picture* thumbnail : row)
        {
            thumbnail->SetTextureOffset(0.0f, 0.0f);
            thumbnail->SetTextureScale(1.0f, 1.0f);
            thumbnail->SetUserData(kNoPhoto);
            thumbnail->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                                 [this](GUIBase* s) { ThumbnailPressed(s); });
            // The background gets the same handler below, so a right press drops the tool on a
            // thumbnail as well as beside it.
            thumbnail->AddEventHandler(GUIBase::EventRightPressed, [this] { EndTool(); });
        }
    if (!Find(m_DeleteTool, u"delete") || !Find(m_ExitButton, u"exit") ||
        !Find(m_FullScreenTool, u"fullscreen") || !Find(m_PinTool, u"pick2pinboard"))
        return false;
    m_Spare = layer->CreatePicture(u"picfullscreen");
    if (!m_Spare)
        return false;
    m_Spare->SetVisible(false);
    if (!Find(m_Caption, u"captiontext") || !Find(m_Scroll, u"scroll"))
        return false;
    m_Caption->SetTextAlignment(13);

    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    m_PinTool->AddEventHandler(GUIBase::EventLeftClick, [this] { PinToolPressed(); });
    m_FullScreenTool->AddEventHandler(GUIBase::EventLeftClick,
                                      [this] { FullScreenToolPressed(); });
    m_DeleteTool->AddEventHandler(GUIBase::EventLeftClick, [this] { DeleteToolPressed(); });
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { ScrollChanged(); });
    m_Background->AddEventHandler(GUIBase::EventRightPressed, [this] { EndTool(); });

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"screenshotlist");
    m_Caption->SetSourceText(language.GetText(u"captiontext"));

    // The scroll position is the index of the first photo shown. An arrow step therefore shifts
    // the page by one photo and a page step by the number of rows.
    m_Scroll->SetPageStep(static_cast<int32_t>(ThumbnailRows()));
    m_Scroll->SetThumbStep(1);
    m_Scroll->SetArrowStep(1);
    for (GraphicButton* tool : {m_FullScreenTool, m_PinTool, m_DeleteTool})
        tool->SetButtonType(2);

    m_FullScreenLayer = GUI().GetLayers().CreateWidget(u"FullScreenPicLayer", nullptr);
    if (!m_FullScreenLayer)
        return false;
    m_FullScreenPicture = m_FullScreenLayer->CreatePicture(u"FullScreenPic");
    if (!m_FullScreenPicture)
        return false;
    for (GUIBase* widget : {static_cast<GUIBase*>(m_FullScreenLayer),
                            static_cast<GUIBase*>(m_FullScreenPicture)})
    {
        widget->SetPosition(0.0f, 0.0f);
        widget->SetSize(1.0f, 1.0f);
    }
    m_FullScreenLayer->SetVisible(false);
    m_FullScreenPicture->AddEventHandler(GUIBase::EventLeftClick, [this] { CloseFullScreen(); });

    Close();
    m_Loader = std::make_unique<ImageTextureLoader>();

    GUIPinBoardImpl& board = GUIPINBOARD();
    const bool pinBoard = board.Init();
    // When the board is closed by itself, the album follows it. The handler is attached after
    // board.Init because it hangs on the layer which that call sets up.
    if (pinBoard)
        board.GetLayer()->AddEventHandler(GUIBase::EventCancel, [this] { PinBoardClosed(); });
    return pinBoard;
}

void GUIPhotoalbumImpl::Open()
{
    Layer* layer = GetLayer();
    if (!layer || !IsInitialised())
        return;
    GUIMAIN().PauseGame();
    PlayScreenMusic(layer->GetName());
    GUIPinBoardImpl& board = GUIPINBOARD();
    // Read before board.Show below, so the pin tool starts checked only when the board was already
    // visible.
    m_PinTool->SetChecked(board.GetLayer() && board.GetLayer()->IsVisible());
    ReadPhotos();
    // The sizes are made signed before they are subtracted. With 2 photos and 3 rows the result is
    // -1, which is raised to 0, where an unsigned difference would wrap to a huge range.
    m_Scroll->SetThumbRange(
        0, std::max<int32_t>(static_cast<int32_t>(m_Photos.size()) -
                                 static_cast<int32_t>(ThumbnailRows()),
                             0));
    m_Scroll->SetThumbPos(0);
    m_Scroll->Update();
    layer->SetVisible(true);
    ShowPage();
    layer->Update();
    Show();
    // Over whatever the game shows (the object panel, the ring): the album takes the mouse and
    // draws its tools and thumbnails over its panel. The board raises itself below it.
    RaiseLayer(layer);
    board.Show();
    SetCursor(kArrow);
}

void GUIPhotoalbumImpl::Show()
{
    for (GUIBase* widget :
         {static_cast<GUIBase*>(m_Background), static_cast<GUIBase*>(m_DeleteTool),
          static_cast<GUIBase*>(m_ExitButton), static_cast<GUIBase*>(m_FullScreenTool),
          static_cast<GUIBase*>(m_PinTool), static_cast<GUIBase*>(m_Scroll),
          static_cast<GUIBase*>(m_Caption), static_cast<GUIBase*>(m_Spare)})
        Redisplay(widget);
    // ShowPage has already decided which thumbnails are visible, so it must run before Show;
    // places past the last photo are left out here.
    for (const std::vector<Picture*>& row : m_Thumbnails)
        for (Picture* thumbnail : row)
            if (thumbnail->IsVisible())
                Redisplay(thumbnail);
}

void GUIPhotoalbumImpl::Close()
{
    // The board's file dialog deselects the game as it opens: album and board stay open under
    // it, so that the board is still there to be saved or loaded into.
    if (GUIPINBOARD().IsOpeningFileDialog())
        return;
    FadeOutMusicForNextTrack();
    Layer* layer = GetLayer();
    if (!layer)
        return;
    GUIPINBOARD().Hide();
    // Read before the layer is hidden, so that closing an album that is already closed neither
    // resumes the game nor fires the event again.
    const bool wasOpen = layer->IsVisible();
    layer->SetVisible(false);
    layer->Update();
    // The thumbnails keep their old indexes until the next ShowPage; PhotoOf turns those away
    // because the list is now empty.
    m_Photos.clear();
    SetCursor(kArrow);
    // Only an open album gives the game back and tells the build menu; building it closes a
    // closed album.
    if (wasOpen)
    {
        GUIMAIN().ResumeGame();
        layer->FireEvent(GUIBase::EventCancel);
    }
}

// Unlike Close, this does not itself resume the game or fire the cancel event. ResetMembers comes
// last because it forgets the full-screen layer that is removed first.
void GUIPhotoalbumImpl::Exit()
{
    if (m_FullScreenLayer)
        GUI().RemoveLayer(m_FullScreenLayer);
    GUIPINBOARD().Exit();
    m_Photos.clear();
    GUIScreen::Exit();
    ResetMembers();
}

// False while there is no button, that is before Init and after Exit; the two queries below work
// the same way.
bool GUIPhotoalbumImpl::IsDeleteToolChecked() const
{
    return m_DeleteTool && m_DeleteTool->IsChecked();
}

bool GUIPhotoalbumImpl::IsFullScreenToolChecked() const
{
    return m_FullScreenTool && m_FullScreenTool->IsChecked();
}

bool GUIPhotoalbumImpl::IsPinToolChecked() const
{
    return m_PinTool && m_PinTool->IsChecked();
}

void GUIPhotoalbumImpl::ReadPhotos()
{
    m_Photos.clear();
    for (const platform::FoundFile& file : platform::FindFiles(m_PhotoFolder, "*.*"))
    {
        // The caption below cuts four characters off the path, so a name needs at least one more
        // than that: a.bmp passes this test and .bmp does not.
        if (file.isDirectory || file.name.size() <= 4)
            continue;
        const std::string path = m_PhotoFolder + "/" + file.name;
        if (!ImageTextureLoader::IsImageFile(path))
            continue;
        auto photo = std::make_unique<AlbumPhoto>();
        photo->path = path;
        photo->caption = NarrowToWide(std::string_view(path).substr(0, path.size() - 4));
        m_Photos.push_back(std::move(photo));
    }
}

void GUIPhotoalbumImpl::ShowPage()
{
    if (!m_Scroll)
        return;
    SetCursor(kWait);
    // The list may have shrunk since the thumb was placed. With 10 photos and 3 rows the thumb can
    // stand at 7; after one deletion the maximum is 6 and the thumb is pulled back to it.
    int32_t t = m_Scroll->GetThumbPos();
    const int32_t n = static_cast<int32_t>(m_Photos.size());
    const int32_t maximum = std::max<int32_t>(n - static_cast<int32_t>(ThumbnailRows()), 0);
    m_Scroll->SetThumbRange(0, maximum);
    if (maximum < t)
    {
        m_Scroll->SetThumbPos(maximum);
        t = maximum;
    }
    // A negative position would become a huge index in the cast below.
    int32_t i = std::max(t, 0);
    for (const std::vector<Picture*>& row : m_Thumbnails)
        for (Picture* thumbnail : row)
        {
            const bool visible = i < n;
            thumbnail->SetVisible(visible);
            // A thumbnail is tied to its photo only while it shows that photo's picture; one
            // whose picture did not load shows nothing and answers no tool.
            thumbnail->SetUserData(kNoPhoto);
            thumbnail->SetLinkedWidget(nullptr);
            if (visible)
            {
                AlbumPhoto& photo = *m_Photos[static_cast<size_t>(i)];
                // A texture is loaded when its photo first comes onto a page and is then kept with
                // the photo. One that failed to load is tried again the next time its photo is
                // shown.
                if (!photo.texture && m_Loader)
                    photo.texture = m_Loader->LoadTexture(photo.path, false, true);
                if (photo.texture)
                {
                    thumbnail->SetLinkedWidget(photo.texture);
                    thumbnail->SetUserData(static_cast<uint32_t>(i));
                }
                // Counts on even when the picture did not load, so that photo keeps its place and
                // the later ones stay in order.
                ++i;
            }
            thumbnail->Update();
        }
    SetCursor(kArrow);
}

// The range test catches indexes left over from a longer list. The result belongs to m_Photos and
// dies when the photo is erased or the list is cleared.
AlbumPhoto* GUIPhotoalbumImpl::PhotoOf(const GUIBase* thumbnail) const
{
    const uint32_t index = thumbnail->GetUserData();
    if (index == kNoPhoto || index >= m_Photos.size())
        return nullptr;
    return m_Photos[index].get();
}

// The tools are asked in a fixed order, full screen, delete, pin, and the first one that is
// checked takes the press. Without a checked tool a press does nothing.
void GUIPhotoalbumImpl::ThumbnailPressed(GUIBase* sender)
{
    auto* thumbnail = dynamic_cast<Picture*>(sender);
    if (!thumbnail)
        return;
    if (IsFullScreenToolChecked())
    {
        ShowFullScreen(thumbnail->GetLinkedTexture());
        return;
    }
    AlbumPhoto* photo = PhotoOf(thumbnail);
    if (IsDeleteToolChecked())
    {
        if (!photo)
            return;
        LanguageImpl& language = LANGUAGE();
        language.SelectFolder(u"Error");
        SetCursor(kArrow);
        std::u16string text = language.GetText(u"FileDelete");
        // The message holds a '#' where the caption belongs; a text without one is shown as it
        // stands.
        if (const size_t mark = text.find(u'#'); mark != std::u16string::npos)
            text.replace(mark, 1, photo->caption);
        const std::u16string title = language.GetText(u"Warning");
        const int32_t answer = GUI().ShowMessageBox(title, text, kYesNo, false, 1);
        CURSORSYSTEM().SetCursor(CURSORSYSTEM().GetCursor(), 1);
        if (answer != kYes)
            return;
        if (!platform::RemoveFile(photo->path))
        {
            // The file stays, and so does its photo: say so.
            language.SelectFolder(u"Error");
            std::u16string failed = language.GetText(u"FileDeleteFailed");
            if (const size_t mark = failed.find(u'#'); mark != std::u16string::npos)
                failed.replace(mark, 1, photo->caption);
            GUI().ShowMessageBox(title, failed, 1, false, 1);
            return;
        }
        const auto at = std::find_if(m_Photos.begin(), m_Photos.end(),
                                     [&](const auto& p) { return p.get() == photo; });
        // This destroys the photo, so the local pointer is dead from here on. The indexes behind
        // the gap are now one too high, which ShowPage puts right.
        m_Photos.erase(at);
        ShowPage();
        return;
    }
    GUIPinBoardImpl& board = GUIPINBOARD();
    if (IsPinToolChecked() && board.GetLayer() && board.GetLayer()->IsVisible() && photo)
    {
        // The pinned picture is given the thumbnail's own position and size to start with.
        float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f;
        thumbnail->GetPosition(x, y);
        thumbnail->GetSize(w, h);
        board.AddPicture(photo->path, x, y, w, h, true);
    }
}

void GUIPhotoalbumImpl::FullScreenToolPressed()
{
    SetCursor(kZoom);
}

void GUIPhotoalbumImpl::DeleteToolPressed()
{
    SetCursor(kDelete);
}

// Pinned pictures can be moved from here on, until EndTool switches that off again.
void GUIPhotoalbumImpl::PinToolPressed()
{
    SetCursor(kDrag);
    GUIPINBOARD().SetPicturesMoveable(true);
}

void GUIPhotoalbumImpl::ShowFullScreen(NiTexture* texture)
{
    if (!IsFullScreenToolChecked() || !m_FullScreenLayer)
        return;
    m_FullScreenPicture->SetLinkedWidget(texture);
    m_FullScreenLayer->SetVisible(true);
    m_FullScreenLayer->Update();
    // Open raised the album's own layer, so this one has to be raised in turn to lie above it.
    RaiseLayer(m_FullScreenLayer);
    Redisplay(m_FullScreenPicture);
    SetCursor(kZoomOut);
}

// The full-screen tool stays checked, hence the zoom cursor: the next thumbnail can be enlarged at
// once.
void GUIPhotoalbumImpl::CloseFullScreen()
{
    if (!m_FullScreenLayer)
        return;
    m_FullScreenLayer->SetVisible(false);
    m_FullScreenLayer->Update();
    SetCursor(kZoom);
}

void GUIPhotoalbumImpl::EndTool()
{
    // Has to come before the last SetCursor, because it leaves the zoom cursor even when no
    // full-screen view was open.
    CloseFullScreen();
    for (GraphicButton* tool : {m_DeleteTool, m_FullScreenTool, m_PinTool})
        if (tool)
        {
            tool->SetChecked(false);
            Redisplay(tool);
        }
    GUIPINBOARD().SetPicturesMoveable(false);
    SetCursor(kArrow);
}

// The tools are dropped before the album closes, so the next Open does not find one still checked
// from this session.
void GUIPhotoalbumImpl::PinBoardClosed()
{
    if (m_PinTool)
    {
        m_PinTool->SetChecked(false);
        Redisplay(m_PinTool);
    }
    EndTool();
    Close();
}

// The copy holds the texture through its own NiPointer, so it stays usable after Close clears the
// list. The texture is null if the photo has not been on a page yet, and photo is left untouched
// when the result is false.
bool GUIPhotoalbumImpl::FindPhoto(const std::string& path, AlbumPhoto& photo) const
{
    for (const std::unique_ptr<AlbumPhoto>& listed : m_Photos)
        if (listed->path == path)
        {
            photo = *listed;
            return true;
        }
    return false;
}
