/*
 * Runs the pin board screen, where photos from the album are pinned, moved, removed and stored as
 * board files. Init has to succeed before Show or AddPicture do anything. Each pinned photo is a
 * Picture in the board's layer, and m_Pictures finds it by its album name; adding and removing
 * change both. A press on a photo goes to PicturePressed, which acts on the album's checked tool,
 * and the following click event goes to PictureReleased, which keeps the photo on the canvas. A
 * file picked in the dialog reaches FileChosen, which builds the path and then writes m_Pictures
 * out or refills it through AddPicture.
 */
#include "game/panels/GUIPinBoardImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/Conversions.h"
#include "game/data/IniDocument.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LoadSaveDialog.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/hud/GUILoadSaveDialog.h"
#include "game/panels/GUIPhotoalbumImpl.h"

#include <cmath>
#include <sstream>

TAMBER_DEFINE_SYSTEM(GUIPINBOARD, GUIPinBoardImpl)

namespace
{
constexpr char kSettingsFile[] = "init\\pinboard.ini";
constexpr char16_t kBoardFolder[] = u"Init\\Pinboard";
// The order is shared by SaveBoard and ReadBoardFile: index k here is index k in their value
// arrays, position first, then size.
constexpr const char* kKeys[4] = {"PosX", "PosY", "SizeX", "SizeY"};

// A function's static is built on first use, so a factory can be set before any board exists.
// While it is empty, Init makes a GUILoadSaveDialog.
GUIPinBoardImpl::DialogFactory& Factory()
{
    static GUIPinBoardImpl::DialogFactory factory;
    return factory;
}

// A stream's default precision keeps six significant digits, so 123.4567 is stored as "123.457".
std::string Format(float value)
{
    std::ostringstream stream;
    stream << value;
    return stream.str();
}

// Compares folder names with both slashes taken as equal and ASCII case ignored: "init/pinboard"
// matches "Init\Pinboard". Other letters must match exactly, and a trailing slash makes the
// lengths, and so the folders, differ.
bool SameFolder(std::u16string_view a, std::u16string_view b)
{
    if (a.size() != b.size())
        return false;
    for (size_t i = 0; i < a.size(); ++i)
    {
        char16_t x = a[i] == u'/' ? u'\\' : a[i], y = b[i] == u'/' ? u'\\' : b[i];
        if (x >= u'A' && x <= u'Z')
            x = static_cast<char16_t>(x - u'A' + u'a');
        if (y >= u'A' && y <= u'Z')
            y = static_cast<char16_t>(y - u'A' + u'a');
        if (x != y)
            return false;
    }
    return true;
}
} // namespace

GUIPinBoardImpl::GUIPinBoardImpl() : GUIScreen("pinboard.txt")
{
    ReadSettings(kSettingsFile);
}

GUIPinBoardImpl::~GUIPinBoardImpl() = default;

void GUIPinBoardImpl::SetDialogFactory(DialogFactory factory)
{
    Factory() = std::move(factory);
}

// Leaves value untouched on every refusal, so ReadSettings keeps the limit it already had when the
// file or the key is missing or bad.
bool GUIPinBoardImpl::ReadMaxPictures(const std::string& iniPath, uint16_t& value)
{
    IniDocument ini(false, false);
    if (!ini.Load(iniPath, false, false) || !ini.FindKey("MaxPictures"))
        return false;
    const std::string& text = ini.GetValue(0);
    // Digits only: a sign, a fraction or a number past 65535 is refused.
    if (text.empty() || text.size() > 5 ||
        text.find_first_not_of("0123456789") != std::string::npos)
        return false;
    // Five digits at most got this far, so the conversion cannot overflow. A text such as "70000"
    // passes the test above and is refused by the next one.
    const unsigned long number = std::stoul(text);
    if (number > 0xFFFFu)
        return false;
    value = static_cast<uint16_t>(number);
    return true;
}

void GUIPinBoardImpl::ReadSettings(const std::string& iniPath)
{
    ReadMaxPictures(iniPath, m_MaxPictures);
}

void GUIPinBoardImpl::ClearWidgets()
{
    m_Background = nullptr;
    m_ExitButton = m_LoadButton = m_SaveButton = nullptr;
    m_CaptionText = m_CountText = nullptr;
    m_Canvas = nullptr;
    m_FullScreenPicture = nullptr;
}

// Can be called again: the old photos and dialog go before the layout is loaded anew. Clear comes
// first because it takes the photos out of the layer they were made in.
bool GUIPinBoardImpl::Init()
{
    Clear();
    ClearWidgets();
    if (auto* dialog = dynamic_cast<GUILoadSaveDialog*>(m_Dialog.get()))
        dialog->DestroyLayout();
    m_Dialog.reset();
    if (!LoadLayout() || !Find(m_Background, u"pinboardback1") || !Find(m_ExitButton, u"exit") ||
        !Find(m_LoadButton, u"loadpinboard") || !Find(m_SaveButton, u"savepinboard") ||
        !Find(m_CaptionText, u"captiontext") || !Find(m_CountText, u"piccount") ||
        !Find(m_Canvas, u"canvas"))
        return false;
    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { ExitPressed(); });
    m_LoadButton->AddEventHandler(GUIBase::EventLeftClick, [this] { LoadPressed(); });
    m_SaveButton->AddEventHandler(GUIBase::EventLeftClick, [this] { SavePressed(); });
    m_Background->AddEventHandler(GUIBase::EventRightPressed,
                                  [this] { BackgroundRightPressed(); });
    m_CaptionText->SetTextAlignment(13);
    m_CountText->SetTextAlignment(14);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"pinboard");
    m_CaptionText->SetSourceText(language.GetText(u"captiontext"));

    m_FullScreenPicture = GetLayer()->CreatePicture(u"picfullscreen");
    if (!m_FullScreenPicture)
        return false;
    m_FullScreenPicture->SetVisible(false);

    if (Factory())
        m_Dialog = Factory()();
    else
    {
        auto dialog = std::make_unique<GUILoadSaveDialog>();
        // Both of the dialog's folders are the boards' folder, and both hold ".ini" files (the
        // dialog takes its extension from the folder on every opening).
        dialog->SetExtensions(u"ini", u"ini");
        m_Dialog = std::move(dialog);
    }
    if (!m_Dialog || !m_Dialog->Build() || !m_Dialog->GetLayer())
    {
        m_Dialog.reset();
        // The layout is already loaded here, so the screen is marked unusable by hand; Show and
        // AddPicture then return at once.
        SetInitialised(false);
        return false;
    }
    m_Dialog->SetFolders(kBoardFolder, kBoardFolder);
    m_Dialog->GetLayer()->AddEventHandler(GUIBase::EventConfirm, [this] { FileChosen(); });
    m_Dialog->GetLayer()->AddEventHandler(GUIBase::EventCancel, [this] { FileDialogClosed(); });
    Hide();
    return true;
}

void GUIPinBoardImpl::Show()
{
    Layer* layer = GetLayer();
    if (!layer || !IsInitialised())
        return;
    // The layer's name picks the music.
    PlayScreenMusic(layer->GetName());
    UpdatePictureCount();
    layer->SetVisible(true);
    layer->Update();
    for (GUIBase* widget : {static_cast<GUIBase*>(m_Background),
                            static_cast<GUIBase*>(m_ExitButton),
                            static_cast<GUIBase*>(m_LoadButton),
                            static_cast<GUIBase*>(m_SaveButton),
                            static_cast<GUIBase*>(m_CaptionText),
                            static_cast<GUIBase*>(m_CountText),
                            static_cast<GUIBase*>(m_FullScreenPicture)})
        widget->Update();
    for (const auto& [name, picture] : m_Pictures)
        picture->Update();
    // In front of the game's panels, its buttons and pinned photos over its own panel.
    RaiseLayer(layer);
}

// Drops the pinned photos too, so a board that was not saved is gone once hidden. Unlike
// ExitPressed, it fires no event.
void GUIPinBoardImpl::Hide()
{
    FadeOutMusicForNextTrack();
    Clear();
    if (Layer* layer = GetLayer())
    {
        layer->SetVisible(false);
        layer->Update();
    }
}

// The photos are unlinked while the layer still exists, and the widget pointers are cleared last,
// once the layout they came from is closed.
void GUIPinBoardImpl::Exit()
{
    if (auto* dialog = dynamic_cast<GUILoadSaveDialog*>(m_Dialog.get()))
        dialog->DestroyLayout();
    else if (m_Dialog && m_Dialog->GetLayer())
        GUI().RemoveLayer(m_Dialog->GetLayer());
    m_Dialog.reset();
    Clear();
    GUIScreen::Exit();
    ClearWidgets();
}

// Does nothing when the board is full, the name is already pinned or the album has no such photo.
// The name is the key in m_Pictures and later the section name in the board file.
void GUIPinBoardImpl::AddPicture(const std::string& name, float x, float y, float w, float h,
                                 bool followMouse)
{
    Layer* layer = GetLayer();
    if (!layer || !IsInitialised() || m_Pictures.size() >= m_MaxPictures ||
        m_Pictures.count(name) != 0)
        return;
    AlbumPhoto photo;
    if (!GUIPHOTOALBUM().FindPhoto(name, photo))
        return;
    Picture* picture = layer->CreatePicture(NarrowToWide(name));
    if (!picture)
        return;
    m_Pictures[name] = picture;
    picture->SetLinkedWidget(photo.texture);
    picture->SetPosition(x, y);
    picture->SetSize(w, h);
    picture->SetMoveable(true);
    picture->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                       [this](GUIBase* s) { PicturePressed(s); });
    picture->AddEventHandler(GUIBase::EventRightPressed, [this] { BackgroundRightPressed(); });
    picture->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                       [this](GUIBase* s) { PictureReleased(s); });
    picture->Update();
    // Over the board's panel and the photos pinned before it.
    picture->BringToFront();
    UpdatePictureCount();
    if (followMouse)
    {
        // Hands the new photo a left press at the mouse, as if the user had just taken hold of it.
        // It comes last, when the handlers are set and the photo is in m_Pictures.
        int16_t mx = 0, my = 0;
        GUI().GetMousePosition(mx, my);
        picture->OnLeftPressed(mx, my);
    }
}

// A picture that is not in m_Pictures is ignored.
void GUIPinBoardImpl::RemovePicture(Picture* picture)
{
    for (auto at = m_Pictures.begin(); at != m_Pictures.end(); ++at)
        if (at->second == picture)
        {
            GetLayer()->GetPictures().Unlink(picture);
            // The call can come from the picture's own press or click handler, so its deletion is
            // put off until that handler is done with it.
            GUI().DeleteLater(picture);
            // Erasing makes the iterator invalid, hence the return below instead of going on with
            // the loop.
            m_Pictures.erase(at);
            UpdatePictureCount();
            return;
        }
}

// Does not refresh the count text; LoadBoard and Show do that themselves.
void GUIPinBoardImpl::Clear()
{
    Layer* layer = GetLayer();
    for (const auto& [name, picture] : m_Pictures)
        if (layer)
        {
            layer->GetPictures().Unlink(picture);
            GUI().DeleteLater(picture);
        }
    m_Pictures.clear();
}

// Reaches the photos pinned now; one added later starts out moveable.
void GUIPinBoardImpl::SetPicturesMoveable(bool moveable)
{
    for (const auto& [name, picture] : m_Pictures)
        picture->SetMoveable(moveable);
}

// Shows pinned photos against the limit, such as "3/20".
void GUIPinBoardImpl::UpdatePictureCount()
{
    if (!m_CountText)
        return;
    m_CountText->SetSourceText(GUIScreen::Decimal(m_Pictures.size()) + u"/" +
                               GUIScreen::Decimal(m_MaxPictures));
    m_CountText->Update();
}

void GUIPinBoardImpl::ExitPressed()
{
    FadeOutMusicForNextTrack();
    Clear();
    if (Layer* layer = GetLayer())
    {
        layer->SetVisible(false);
        layer->Update();
        // Fired last, so whoever listens for the cancel finds the board already emptied and
        // hidden.
        layer->FireEvent(GUIBase::EventCancel);
    }
}

// The flag is true just for the length of the Open call. Callers check m_Dialog first.
void GUIPinBoardImpl::OpenDialog()
{
    m_OpeningDialog = true;
    m_Dialog->Open();
    m_OpeningDialog = false;
}

// Show raises the board's own layer, which can cover an open dialog; this puts a visible dialog
// back on top.
void GUIPinBoardImpl::KeepDialogInFront()
{
    if (!m_Dialog)
        return;
    Layer* layer = m_Dialog->GetLayer();
    if (layer && layer->IsVisible())
        GUIScreen::RaiseLayer(layer);
}

void GUIPinBoardImpl::LoadPressed()
{
    if (!m_Dialog)
        return;
    // The mode is set before opening and read again in FileChosen, where it decides between
    // loading and saving.
    m_Dialog->SetLoadMode(true);
    OpenDialog();
    BackgroundRightPressed();
}

void GUIPinBoardImpl::SavePressed()
{
    if (!m_Dialog)
        return;
    m_Dialog->SetLoadMode(false);
    OpenDialog();
    BackgroundRightPressed();
}

// Ends the album's current tool. Besides right presses on the panel or a photo, opening the file
// dialog does this too.
void GUIPinBoardImpl::BackgroundRightPressed()
{
    GUIPHOTOALBUM().EndTool();
}

void GUIPinBoardImpl::PicturePressed(GUIBase* sender)
{
    auto* picture = dynamic_cast<Picture*>(sender);
    if (!picture)
        return;
    picture->Update();
    GUIPhotoalbumImpl& album = GUIPHOTOALBUM();
    // Deleting wins if both tools are checked. The picture must not be used after RemovePicture.
    if (album.IsDeleteToolChecked())
        RemovePicture(picture);
    else if (album.IsFullScreenToolChecked())
        album.ShowFullScreen(picture->GetLinkedTexture());
}

// Settles a photo where it was let go: dropped wholly below the canvas it is unpinned, and past
// any other edge it is pulled back inside.
void GUIPinBoardImpl::PictureReleased(GUIBase* sender)
{
    auto* picture = dynamic_cast<Picture*>(sender);
    if (!picture || !m_Canvas)
        return;
    float x = 0.0f, y = 0.0f, w = 0.0f, h = 0.0f, cx = 0.0f, cy = 0.0f, cw = 0.0f, ch = 0.0f;
    picture->GetPosition(x, y);
    picture->GetSize(w, h);
    m_Canvas->GetPosition(cx, cy);
    m_Canvas->GetSize(cw, ch);
    const float canvasRight = cx + cw, canvasBottom = cy + ch;
    // With a canvas from y 100 to 600, a photo 100 high let go at 600 is removed, while one let go
    // at 550 is moved up to 500.
    if (y >= canvasBottom)
    {
        RemovePicture(picture);
        return;
    }
    const float x0 = x, y0 = y;
    if (y + h > canvasBottom)
        y = canvasBottom - h;
    if (x + w > canvasRight)
        x = canvasRight - w;
    // Left and top are checked after right and bottom, so a photo larger than the canvas ends at
    // its top left corner. On a canvas from x 100 to 500, a photo 600 wide first gets x -100, then
    // 100.
    if (x < cx)
        x = cx;
    if (y < cy)
        y = cy;
    if (x != x0 || y != y0)
    {
        picture->SetPosition(x, y);
        picture->Update();
    }
}

// Gives an empty string for a folder other than the boards' own, or a name that cannot be narrowed
// or is not a plain file name.
std::string GUIPinBoardImpl::BoardPath(const std::u16string& folder, const std::u16string& name)
{
    std::string narrowName;
    if (!SameFolder(folder, kBoardFolder) || !LoadSaveDialog::WideToNarrow(name, narrowName) ||
        !GUILoadSaveDialog::IsPlainFileName(NarrowToWide(narrowName)))
        return {};
    // Refuses control characters and those Windows does not allow in file names. The unsigned type
    // matters: as signed chars, bytes from 0x80 up would be negative and count as control
    // characters.
    for (const unsigned char c : narrowName)
        if (c < 0x20 || c == '*' || c == '?' || c == '"' || c == '<' || c == '>' || c == '|')
            return {};
    // Built from the constant, not from the folder passed in, so "init/pinboard" and "Zoo.ini"
    // give "Init\Pinboard\Zoo.ini".
    return WideToNarrow(kBoardFolder) + "\\" + narrowName;
}

void GUIPinBoardImpl::FileChosen()
{
    if (!m_Dialog)
        return;
    // Folder, name and mode are read after closing, so a dialog from the factory has to keep them
    // when it closes.
    m_Dialog->Close();
    const std::string path =
        BoardPath(m_Dialog->GetCurrentFolder(), m_Dialog->GetFileNameWithExtension());
    if (path.empty())
        return;
    if (m_Dialog->IsLoadMode())
        LoadBoard(path);
    else
        SaveBoard(path);
}

void GUIPinBoardImpl::FileDialogClosed()
{
    if (m_Dialog)
        m_Dialog->Close();
}

// Writes one section per photo, named after it, with the four keys in it. An empty board gives a
// document without sections.
bool GUIPinBoardImpl::SaveBoard(const std::string& path) const
{
    IniDocument ini(false, true);
    for (const auto& [name, picture] : m_Pictures)
    {
        float values[4] = {};
        picture->GetPosition(values[0], values[1]);
        picture->GetSize(values[2], values[3]);
        ini.SelectOrAddSection(name);
        for (size_t k = 0; k < 4; ++k)
        {
            ini.FindOrAddKey(kKeys[k]);
            ini.SetValue(Format(values[k]), 0);
        }
    }
    return ini.Save(path);
}

// False means the file could not be loaded, and entries is then empty. True can also come with no
// entries, when no section was usable.
bool GUIPinBoardImpl::ReadBoardFile(const std::string& path, std::vector<BoardEntry>& entries)
{
    entries.clear();
    IniDocument ini(false, true);
    if (!ini.Load(path, false, true))
        return false;
    // The names are copied first, so the loop below does not walk the document's own list while
    // keys are being read from it.
    std::vector<std::string> sections;
    for (const auto& entry : ini.GetModel().sections)
        sections.push_back(entry.key);
    for (const std::string& section : sections)
    {
        float values[4] = {};
        bool present[4] = {};
        if (!ini.BeginKeys(section))
            continue;
        std::string key;
        while (ini.NextKey(key))
            for (size_t k = 0; k < 4; ++k)
                if (key == kKeys[k] && !ini.GetValue(0).empty())
                {
                    values[k] = NarrowToValue(ini.GetValue(0));
                    // A value that is not finite counts as missing, which drops the whole section.
                    present[k] = std::isfinite(values[k]);
                }
        // All four keys are needed and both sizes must be above zero, so a section with SizeX=0 is
        // skipped while the others still load.
        if (!present[0] || !present[1] || !present[2] || !present[3] || !(values[2] > 0.0f) ||
            !(values[3] > 0.0f))
            continue;
        entries.push_back({section, values[0], values[1], values[2], values[3]});
    }
    return true;
}

// The old board is cleared before the file is read, so a file that fails to load leaves an empty
// board. The result can be ignored because entries is then empty.
void GUIPinBoardImpl::LoadBoard(const std::string& path)
{
    Clear();
    UpdatePictureCount();
    std::vector<BoardEntry> entries;
    ReadBoardFile(path, entries);
    // AddPicture applies its usual limits, so photos the album no longer has, or those past the
    // maximum, are left out. Passing false keeps them off the mouse.
    for (const BoardEntry& entry : entries)
        AddPicture(entry.name, entry.x, entry.y, entry.w, entry.h, false);
}
