/*
 * Lists the files of one folder, shows them a page at a time on a grid of buttons and holds the
 * name to load or save for an owner. Nothing can be shown until Build has succeeded.
 * RefreshFileList reads the folder into m_FileList and sets the scroll bar back to the top;
 * UpdateFileButtons then copies the names from the scroll position on into the buttons and
 * m_CellFiles, so the two are called in that order. Button handlers find their cell through the
 * row and column packed in the user data. Accepting and cancelling fire an event on the root layer
 * and leave the screen open.
 */
#include "game/hud/GUILoadSaveDialog.h"
#include "game/hud/GUIScreen.h"

#include "game/audio/ScreenMusic.h"
#include "game/data/FileNameIndex.h"
#include "game/devtools/TestImpl.h"
#include "game/gui/EditBox.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/LayoutSource.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/shell/EventData.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>

namespace
{
// The yes answer has the same value as its bit in kButtonsYesNo. OnDeleteFile treats every other
// answer as a refusal.
constexpr int32_t kAnswerYes = 8;
constexpr int32_t kButtonsYesNo = 8 | 16;

// Changes A to Z only; accented and other letters keep their case. Both sides of the extension
// comparison in RefreshFileList pass through here, so "SAV" matches "sav".
std::u16string LowerCase(std::u16string text)
{
    for (char16_t& c : text)
        if (c >= u'A' && c <= u'Z')
            c = static_cast<char16_t>(c - u'A' + u'a');
    return text;
}

// The name without its last "." and what follows.
std::u16string ShownName(const std::u16string& fileName)
{
    // Only the last dot counts: "a.b.sav" is shown as "a.b".
    const size_t dot = fileName.rfind(u'.');
    return dot == std::u16string::npos ? fileName : fileName.substr(0, dot);
}

std::u16string WithBackslash(std::u16string folder)
{
    // Either kind of slash at the end is accepted, so "saves" and "saves\" both give "saves\".
    if (folder.empty() || (folder.back() != u'\\' && folder.back() != u'/'))
        folder += u'\\';
    return folder;
}

// Widgets named prefix_row_column of one registry, by row; rows end at the first missing
// column 0, a row at its first missing column.
template <class T>
std::vector<std::vector<T*>> CollectGrid(const GUIAdmin<T>& registry, const std::u16string& prefix)
{
    std::vector<std::vector<T*>> rows;
    for (size_t row = 0;; ++row)
    {
        // Rows may differ in length. With _0_0, _0_1 and _0_3 present, row 0 gets two cells,
        // because the search stops at the missing _0_2.
        std::vector<T*> cells;
        for (size_t column = 0;; ++column)
        {
            const std::string name = "_" + std::to_string(row) + "_" + std::to_string(column);
            T* widget = registry.FindByName(prefix + platform::Utf8ToUtf16(name));
            if (!widget)
                break;
            cells.push_back(widget);
        }
        // A row without column 0 is the only way out of the outer loop.
        if (cells.empty())
            return rows;
        rows.push_back(std::move(cells));
    }
}

// Packs a cell into one number for the widget's user data; CellOf is the inverse and must change
// with it. Row 2, column 3 gives 131072 + 768 = 131840. A column has to stay below 256, or it
// would run into the row part.
uint32_t CellData(size_t row, size_t column)
{
    return static_cast<uint32_t>(row * 65536 + column * 256);
}
} // namespace

GUILoadSaveDialog::GUILoadSaveDialog()
{
    Reset();
}

GUILoadSaveDialog::~GUILoadSaveDialog() = default;

// Forgets the widgets without removing them from the GUI. The folders, the extensions, the entered
// name and the owner flag are kept.
void GUILoadSaveDialog::Reset()
{
    m_LoadMode = true;
    m_LevelFolderChosen = false;
    m_Layer = nullptr;
    m_Background = nullptr;
    m_ExitButton = nullptr;
    m_AcceptButton = nullptr;
    m_CancelButton = nullptr;
    m_AcceptLabel = nullptr;
    m_CancelLabel = nullptr;
    m_Caption = nullptr;
    m_LevelSwitch = nullptr;
    m_SaveSwitch = nullptr;
    m_LevelLabel = nullptr;
    m_SaveLabel = nullptr;
    m_NameBox = nullptr;
    m_Scroll = nullptr;
    m_FileList.clear();
    m_DeleteButtons.clear();
    m_FileButtons.clear();
    m_CellFiles.clear();
    m_PickedFile.clear();
}

bool GUILoadSaveDialog::Build()
{
    // This drops the pointer to an earlier layout, so DestroyLayout has to come before a second
    // Build if that layout is to leave the GUI.
    Reset();
    Layer* layer =
        gui::LoadLayout("loadsavemenu.txt", MenuFileIndex().FindDirectory("loadsavemenu.txt"));
    if (!layer)
        return false;
    if (FindWidgets(layer))
        return true;
    // The loaded layer stays in the GUI, kept for DestroyLayout; the screen is unusable.
    Reset();
    // Only the layer is put back. m_Scroll stays null, and that is how Open recognises a failed
    // build.
    m_Layer = layer;
    return false;
}

bool GUILoadSaveDialog::FindWidgets(Layer* layer)
{
    m_Layer = layer;
    // The widgets in the order they are looked up; the first one missing ends the build.
    if (!(m_Background = layer->FindPicture(u"loadsaveback")) ||
        !(m_ExitButton = layer->FindGraphicButton(u"exit")))
        return false;
    m_DeleteButtons = CollectGrid(layer->GetGraphicButtons(), u"filedeletebutton");
    if (m_DeleteButtons.empty() || !(m_AcceptButton = layer->FindGraphicButton(u"savebutton")) ||
        !(m_CancelButton = layer->FindGraphicButton(u"cancelbutton")) ||
        !(m_AcceptLabel = layer->FindText(u"savebuttontext")) ||
        !(m_CancelLabel = layer->FindText(u"cancelbuttontext")) ||
        !(m_Caption = layer->FindText(u"captiontext")) ||
        !(m_LevelSwitch = layer->FindGraphicButton(u"levcheckbotton")) ||
        !(m_SaveSwitch = layer->FindGraphicButton(u"savcheckbotton")) ||
        !(m_LevelLabel = layer->FindText(u"levchecktext")) ||
        !(m_SaveLabel = layer->FindText(u"savchecktext")))
        return false;
    m_FileButtons = CollectGrid(layer->GetTextButtons(), u"filebutton");
    if (m_FileButtons.empty() || !(m_NameBox = layer->FindEditBox(u"filename")) ||
        !(m_Scroll = layer->FindScrollBar(u"scroll")))
        return false;
    // Every file button needs its delete button in the same cell.
    for (size_t row = 0; row < m_FileButtons.size(); ++row)
        if (row >= m_DeleteButtons.size() ||
            m_DeleteButtons[row].size() < m_FileButtons[row].size())
            return false;

    m_LevelSwitch->SetButtonType(ButtonBase::TypeToggle);
    m_SaveSwitch->SetButtonType(ButtonBase::TypeToggle);
    // Selects the folder for the texts looked up next. OnDeleteFile leaves "Error" selected, so
    // Open selects "Global" again before its own texts.
    LANGUAGE().SelectFolder(u"Global");
    m_CancelLabel->SetSourceText(LANGUAGE().GetText(u"Cancel"));
    for (Text* label : {m_AcceptLabel, m_CancelLabel})
    {
        label->SetTextColor(0, 0, 0, 255);
        label->SetTextAlignment(15);
    }
    for (Text* label : {m_Caption, m_LevelLabel, m_SaveLabel})
        label->SetTextAlignment(13);

    // m_CellFiles gets exactly the shape of m_FileButtons, so a cell accepted by CellOf is valid
    // in both tables.
    m_CellFiles.clear();
    for (size_t row = 0; row < m_FileButtons.size(); ++row)
    {
        m_CellFiles.emplace_back(m_FileButtons[row].size());
        for (size_t column = 0; column < m_FileButtons[row].size(); ++column)
        {
            TextButton* button = m_FileButtons[row][column];
            button->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.0f);
            button->SetSelectColor(0, 255, 0, 255);
            button->SetButtonType(ButtonBase::TypeRadio);
            button->SetSourceText(u"File");
            // The handler holds the address of this dialog, so the widgets must not send events
            // after the dialog is gone.
            button->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                              [this](GUIBase* sender) { OnFileSelected(sender); });
            button->SetUserData(CellData(row, column));
            button->SetTextAlignment(13);
        }
    }
    // The delete grid may be larger than the file grid. Clicks on its surplus buttons are dropped,
    // since CellOf checks against the file buttons.
    for (size_t row = 0; row < m_DeleteButtons.size(); ++row)
        for (size_t column = 0; column < m_DeleteButtons[row].size(); ++column)
        {
            GraphicButton* button = m_DeleteButtons[row][column];
            button->SetUserData(CellData(row, column));
            button->AddEventHandlerWithSender(GUIBase::EventLeftClick,
                                              [this](GUIBase* sender) { OnDeleteFile(sender); });
        }
    m_Scroll->SetPageStep(static_cast<int32_t>(PageSize()));
    // Steps are counted in files, because UpdateFileButtons skips as many files as the thumb
    // position says.
    m_Scroll->SetThumbStep(1);
    m_Scroll->SetArrowStep(1);

    m_ExitButton->AddEventHandler(GUIBase::EventLeftClick, [this] { OnCancel(); });
    m_CancelButton->AddEventHandler(GUIBase::EventLeftClick, [this] { OnCancel(); });
    m_AcceptButton->AddEventHandler(GUIBase::EventLeftClick, [this] { OnAccept(); });
    // Confirming or cancelling in the name box takes the same path as the buttons, so OnAccept
    // cannot rely on the accept button being disabled.
    m_NameBox->AddEventHandler(GUIBase::EventMoved, [this] { OnNameChanged(); });
    m_NameBox->AddEventHandler(GUIBase::EventConfirm, [this] { OnAccept(); });
    m_NameBox->AddEventHandler(GUIBase::EventCancel, [this] { OnCancel(); });
    // Scrolling only shows another part of m_FileList; the folder is not read again.
    m_Scroll->AddEventHandler(GUIBase::EventMoved, [this] { UpdateFileButtons(); });
    for (GraphicButton* folderSwitch : {m_LevelSwitch, m_SaveSwitch})
        folderSwitch->AddEventHandlerWithSender(GUIBase::EventLeftClick, [this](GUIBase* sender)
                                                { OnFolderSwitch(sender); });

    m_Layer->SetIgnoreMouse(false);
    m_Layer->SetUseColorBackground(true);
    m_Layer->SetBackgroundColor(0.0f, 0.0f, 0.0f, 0.2f);
    m_NameBox->SetNoSpecialCharacters(true);
    // Ends the build hidden. Close also fades out the music, so building has that effect too.
    Close();
    return true;
}

void GUILoadSaveDialog::DestroyLayout()
{
    // The layer must be removed first, as Reset clears the pointer to it.
    if (m_Layer)
        GUI().RemoveLayer(m_Layer);
    Reset();
}

size_t GUILoadSaveDialog::PageSize() const
{
    // Counts the buttons of row 0 only. The page step and the scroll range both rest on this
    // number.
    return m_FileButtons.empty() ? 0 : m_FileButtons.front().size();
}

bool GUILoadSaveDialog::IsOpen() const
{
    return m_Layer && m_Layer->IsVisible();
}

void GUILoadSaveDialog::Open()
{
    TEST().Deselect(EventData());
    // FindWidgets looks up the scroll bar last, so when it is set all the other widgets used below
    // are set too.
    if (!m_Layer || !m_Scroll)
        return;
    PlayScreenMusic(m_Layer->GetName());
    m_LevelLabel->SetSourceText(m_LevelExtension);
    m_SaveLabel->SetSourceText(m_SaveExtension);
    // Replaces whatever SetExtension stored before. The extension and the switches must be settled
    // before RefreshFileList, which filters by the one and finds its folder through the other.
    m_CurrentExtension = m_LevelFolderChosen ? m_LevelExtension : m_SaveExtension;
    UpdateFolderSwitches();
    RefreshFileList();
    UpdateFileButtons();
    UpdateAcceptButton();
    LANGUAGE().SelectFolder(u"Global");
    const std::u16string& title = LANGUAGE().GetText(m_LoadMode ? u"Load" : u"Save");
    m_AcceptLabel->SetSourceText(title);
    m_Caption->SetSourceText(title);

    m_Layer->SetVisible(true);
    m_Layer->Update();
    for (GUIBase* widget : std::initializer_list<GUIBase*>{
             m_Background, m_ExitButton, m_AcceptButton, m_CancelButton, m_AcceptLabel,
             m_CancelLabel, m_Caption, m_LevelSwitch, m_SaveSwitch, m_LevelLabel, m_SaveLabel,
             m_NameBox, m_Scroll})
        widget->Update();
    for (const auto& row : m_FileButtons)
        for (TextButton* button : row)
            button->Update();
    for (const auto& row : m_DeleteButtons)
        for (GraphicButton* button : row)
            button->Update();
    // Over the screen it was opened from (the main menu's full-screen layer included): the
    // dialog draws on top and takes the mouse, its faces over its background.
    GUIScreen::RaiseLayer(m_Layer);
    m_NameBox->SetFocus(true);
}

void GUILoadSaveDialog::Close()
{
    // Comes before the layer check, so the music fades even when no layout is loaded.
    FadeOutMusicForNextTrack();
    if (!m_Layer)
        return;
    m_Layer->SetVisible(false);
    m_Layer->ResetInputState();
    m_Layer->Update();
}

void GUILoadSaveDialog::SetFolders(const std::u16string& saveFolder,
                                   const std::u16string& levelFolder)
{
    m_SaveFolder = saveFolder;
    m_LevelFolder = levelFolder;
}

void GUILoadSaveDialog::SetExtension(const std::u16string& extension)
{
    // Holds until the next Open or folder switch, which choose between the save and level
    // extensions again.
    m_CurrentExtension = LowerCase(extension);
}

void GUILoadSaveDialog::SetExtensions(const std::u16string& saveExtension,
                                      const std::u16string& levelExtension)
{
    // Given without the dot, since RefreshFileList compares the text after it. The current
    // extension changes only at the next Open or folder switch.
    m_SaveExtension = LowerCase(saveExtension);
    m_LevelExtension = LowerCase(levelExtension);
}

void GUILoadSaveDialog::SetFileName(const std::u16string& name)
{
    // The name is kept even without a name box. The accept button is not refreshed here; Open does
    // that.
    m_EnteredName = name;
    if (m_NameBox)
    {
        m_NameBox->SetSourceText(name);
        m_NameBox->Update();
    }
}

std::u16string GUILoadSaveDialog::GetCurrentFolder() const
{
    // Both conditions are needed, so the switch must be checked before the level folder is listed.
    // UpdateFolderSwitches sees to that in Open.
    if (m_LevelFolderChosen && m_LevelSwitch && m_LevelSwitch->IsChecked())
        return m_LevelFolder;
    return m_SaveFolder;
}

std::u16string GUILoadSaveDialog::GetFileNameWithExtension() const
{
    // With "Quest.SAV" picked, the entered name "Quest" gives back "Quest.SAV", while "Quest2"
    // goes on to become "Quest2.sav". A picked file that is no longer listed, after a deletion or
    // a folder switch, does not count.
    if (!m_PickedFile.empty() && m_EnteredName == ShownName(m_PickedFile) &&
        m_FileList.count(m_PickedFile))
        return m_PickedFile;
    if (m_CurrentExtension.empty() ||
        m_EnteredName.find(u"." + m_CurrentExtension) != std::u16string::npos)
        return m_EnteredName;
    return m_EnteredName + u"." + m_CurrentExtension;
}

bool GUILoadSaveDialog::IsPlainFileName(const std::u16string& name)
{
    if (name.empty() || name == u"." || name == u"..")
        return false;
    // An embedded null is refused as well, because it would end the name early wherever a
    // null-terminated path is expected.
    return name.find_first_of(u"\\/:") == std::u16string::npos &&
           name.find(u'\0') == std::u16string::npos;
}

std::u16string GUILoadSaveDialog::GetListedFile(const GUIBase* fileButton) const
{
    size_t row, column;
    // The comparison is needed because a delete button carries the same user data as the file
    // button of its cell.
    if (!CellOf(fileButton, row, column) || m_FileButtons[row][column] != fileButton)
        return {};
    return m_CellFiles[row][column];
}

bool GUILoadSaveDialog::CellOf(const GUIBase* sender, size_t& row, size_t& column) const
{
    if (!sender)
        return false;
    // Undoes CellData: 131840 / 65536 is row 2, and 131840 / 256 = 515, modulo 256, is column 3.
    // Row and column are written even when the cell is outside the table, so callers use them only
    // after true.
    const uint32_t data = sender->GetUserData();
    row = data / 65536;
    column = (data / 256) % 256;
    return row < m_FileButtons.size() && column < m_FileButtons[row].size();
}

void GUILoadSaveDialog::UpdateFolderSwitches()
{
    // Otherwise the switches keep their state and are only hidden; GetCurrentFolder ignores them
    // while the level folder is not chosen.
    if (m_LevelFolderChosen)
    {
        m_LevelSwitch->SetChecked(true);
        m_SaveSwitch->SetChecked(false);
    }
    for (GUIBase* widget :
         std::initializer_list<GUIBase*>{m_LevelSwitch, m_SaveSwitch, m_LevelLabel, m_SaveLabel})
    {
        widget->SetVisible(m_LevelFolderChosen);
        widget->Update();
    }
}

void GUILoadSaveDialog::RefreshFileList()
{
    m_FileList.clear();
    // A folder that cannot be searched lists nothing.
    const std::string folder = platform::Utf16ToUtf8(GetCurrentFolder());
    for (const platform::FoundFile& found : platform::FindFiles(folder, "*"))
    {
        if (found.isDirectory)
            continue;
        const std::u16string name = platform::Utf8ToUtf16(found.name);
        if (!m_CurrentExtension.empty())
        {
            // Only the part after the last dot is compared: "a.b.SAV" passes for "sav", a name
            // without a dot does not. An empty extension lets every file through.
            const size_t dot = name.rfind(u'.');
            if (dot == std::u16string::npos ||
                LowerCase(name.substr(dot + 1)) != m_CurrentExtension)
                continue;
        }
        // The set orders names by character code, so capital letters come before small ones
        // whatever order the search returns.
        m_FileList.insert(name);
    }
    if (!m_Scroll)
        return;
    // With one row of 10 buttons, 25 files give a maximum of 15, where the buttons show files 15
    // to 24 counted from 0. With 10 files or fewer the range is 0 to 0.
    const size_t page = PageSize();
    const int32_t maximum =
        m_FileList.size() > page ? static_cast<int32_t>(m_FileList.size() - page) : 0;
    m_Scroll->SetThumbRange(0, maximum);
    // The buttons still show the old listing at this point, so callers follow up with
    // UpdateFileButtons.
    m_Scroll->SetThumbPos(0);
    m_Scroll->Update();
}

void GUILoadSaveDialog::UpdateFileButtons()
{
    if (!m_Scroll)
        return;
    auto file = m_FileList.begin();
    const int32_t skip = std::max<int32_t>(m_Scroll->GetThumbPos(), 0);
    // Set iterators cannot jump ahead, so the skipped files are walked one by one. Stopping at the
    // end covers a position beyond the list.
    for (int32_t i = 0; i < skip && file != m_FileList.end(); ++i)
        ++file;
    for (size_t row = 0; row < m_FileButtons.size(); ++row)
        for (size_t column = 0; column < m_FileButtons[row].size(); ++column)
        {
            TextButton* button = m_FileButtons[row][column];
            GraphicButton* remove = m_DeleteButtons[row][column];
            const bool used = file != m_FileList.end();
            // An empty name marks a cell without a file; OnDeleteFile relies on it to do nothing.
            m_CellFiles[row][column] = used ? *file : std::u16string();
            if (used)
                button->SetSourceText(ShownName(*file));
            button->SetVisible(used);
            remove->SetVisible(used);
            button->ResetInputState();
            remove->ResetInputState();
            button->Update();
            remove->Update();
            if (used)
                ++file;
        }
}

void GUILoadSaveDialog::UpdateAcceptButton()
{
    if (!m_AcceptButton || !m_NameBox)
        return;
    m_AcceptButton->SetDisabled(m_NameBox->GetSourceText().empty());
    m_AcceptButton->ResetInputState();
    m_AcceptButton->Update();
}

void GUILoadSaveDialog::OnFileSelected(GUIBase* sender)
{
    size_t row, column;
    if (!m_NameBox || !CellOf(sender, row, column))
        return;
    TextButton* button = m_FileButtons[row][column];
    // Keeps the full name beside the shown one, because the name box receives the name without its
    // extension.
    m_PickedFile = m_CellFiles[row][column];
    m_EnteredName = button->GetSourceText();
    m_NameBox->SetSourceText(m_EnteredName);
    m_NameBox->SetFocus(true);
    m_NameBox->Update();
    UpdateAcceptButton();
}

void GUILoadSaveDialog::OnNameChanged()
{
    if (!m_NameBox)
        return;
    // m_PickedFile stays as it is, so typing the shown name again leads back to the picked file.
    m_EnteredName = m_NameBox->GetSourceText();
    UpdateAcceptButton();
}

void GUILoadSaveDialog::OnAccept()
{
    if (!m_Layer || !m_NameBox || m_NameBox->GetSourceText().empty())
        return;
    // Checks the complete name, extension included. A refused name such as "..\x" fires no event
    // and the screen stays as it was.
    if (!IsPlainFileName(GetFileNameWithExtension()))
        return;
    m_Layer->FireEvent(GUIBase::EventConfirm);
}

void GUILoadSaveDialog::OnCancel()
{
    if (m_Layer)
        m_Layer->FireEvent(GUIBase::EventCancel);
}

void GUILoadSaveDialog::OnDeleteFile(GUIBase* sender)
{
    size_t row, column;
    if (!CellOf(sender, row, column))
        return;
    // A copy taken before the question, so the answer applies to the file that was asked about.
    const std::u16string file = m_CellFiles[row][column];
    if (file.empty())
        return;
    const std::u16string shown = m_FileButtons[row][column]->GetSourceText();
    LANGUAGE().SelectFolder(u"Error");
    const std::u16string caption = LANGUAGE().GetText(u"Warning");
    const std::u16string question = LANGUAGE().GetTextWithArgument(u"FileDelete", shown);
    if (GUI().ShowMessageBox(caption, question, kButtonsYesNo, false, 1) != kAnswerYes)
        return;
    // The result of the removal is not used. The folder is read again instead, so a file that
    // could not be removed stays in the list.
    platform::RemoveFile(platform::Utf16ToUtf8(WithBackslash(GetCurrentFolder()) + file));
    RefreshFileList();
    UpdateFileButtons();
}

void GUILoadSaveDialog::OnFolderSwitch(GUIBase* sender)
{
    if (!m_LevelSwitch || !m_SaveSwitch)
        return;
    // The two toggles are kept exclusive by hand: switching one clears the other. The level switch
    // alone then decides, so with both off the save folder is used.
    GraphicButton* other = nullptr;
    if (sender == m_SaveSwitch)
        other = m_LevelSwitch;
    else if (sender == m_LevelSwitch)
        other = m_SaveSwitch;
    if (other)
    {
        other->SetChecked(false);
        other->ResetInputState();
        other->Update();
    }
    m_LevelFolderChosen = m_LevelSwitch->IsChecked();
    m_CurrentExtension = m_LevelFolderChosen ? m_LevelExtension : m_SaveExtension;
    // Comes after the new folder choice and extension, since the listing depends on both. The
    // entered name is kept across the switch.
    RefreshFileList();
    UpdateFileButtons();
}
