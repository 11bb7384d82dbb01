/*
 * Lists the animals or plants that have both a definition file and a description in the player's
 * language, and shows a pressed entry's description, a turning preview and the help screen.
 * BuildEntries collects and sorts the labels, FillList puts a window of them into the cells, and
 * EntryPressed turns a cell back into its label. CurrentFolder carries the language folder of the
 * chosen list between these steps and into the comparison function. Init has to succeed before the
 * screen can open, and Shutdown releases the preview and the timer handler.
 */
#include "game/menus/GUILexiconImpl.h"

#include "game/audio/ScreenMusic.h"
#include "game/devtools/TestImpl.h"
#include "game/graphics/CursorSystemImpl.h"
#include "game/graphics/RenderTexture.h"
#include "game/gui/GraphicButton.h"
#include "game/gui/LanguageImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Picture.h"
#include "game/gui/ScrollBar.h"
#include "game/gui/Text.h"
#include "game/gui/TextButton.h"
#include "game/hud/GUIMainImpl.h"
#include "game/menus/GUIHelpImpl.h"
#include "game/shell/DefinitionFiles.h"
#include "game/shell/EventData.h"
#include "game/shell/EventSystemImpl.h"
#include "engine/main/NiRenderedTexture.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <algorithm>
#include <locale>
#include <set>
#include <stdexcept>

TAMBER_DEFINE_SYSTEM(GUILEXICON, GUILexiconImpl)

namespace
{
// The user's locale, or the "C" locale where the environment names none that exists.
const std::locale& UserLocale()
{
    // The static runs the lambda once, so later comparisons share one locale and therefore one
    // order. std::locale throws std::runtime_error for a name the system does not know, and the
    // catch keeps sorting possible then.
    static const std::locale locale = []
    {
        try
        {
            return std::locale("");
        }
        catch (const std::runtime_error&)
        {
            return std::locale::classic();
        }
    }();
    return locale;
}

// The collate facet used here works on wchar_t, so both texts are first copied unit by unit into
// wide strings. Equal texts give false, as std::sort requires of a strict order.
bool LocaleLess(const std::u16string& first, const std::u16string& second)
{
    const std::wstring a(first.begin(), first.end());
    const std::wstring b(second.begin(), second.end());
    const auto& collate = std::use_facet<std::collate<wchar_t>>(UserLocale());
    return collate.compare(a.data(), a.data() + a.size(), b.data(), b.data() + b.size()) < 0;
}

// A function-local static exists from its first use, whatever the order in which other globals are
// set up. While it is empty, CompareEntries falls back to LocaleLess.
GUILexiconImpl::Collation& ActiveCollation()
{
    static GUILexiconImpl::Collation collation;
    return collation;
}

void SetCursor(int32_t kind)
{
    CURSORSYSTEM().SetCursor(kind, 0);
}

// The file name up to its last '.', lower-cased (A-Z).
std::string Label(const std::string& fileName)
{
    // Without a dot rfind gives npos, which std::min turns into the full length: Lion.ini gives
    // lion, a.b.ini gives a.b and README gives readme. Accented code page characters stay as they
    // are, whatever the locale.
    std::string label = fileName.substr(0, std::min(fileName.rfind('.'), fileName.size()));
    for (char& c : label)
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    return label;
}

void UpdateAll(std::initializer_list<GUIBase*> widgets)
{
    for (GUIBase* widget : widgets)
        widget->Update();
}
} // namespace

GUILexiconImpl::GUILexiconImpl() : GUIScreen("lexicon.txt") {}

GUILexiconImpl::~GUILexiconImpl() = default;

// Static because CompareEntries is handed to std::sort as a plain function and has no object to
// ask. BuildEntries sets the folder, and Reset does not clear it.
std::u16string& GUILexiconImpl::CurrentFolder()
{
    static std::u16string folder;
    return folder;
}

// Takes effect at the next BuildEntries; a list already sorted keeps its order. An empty function
// brings the locale order back.
void GUILexiconImpl::SetCollation(Collation collation)
{
    ActiveCollation() = std::move(collation);
}

void GUILexiconImpl::Reset()
{
    // The preview is dropped without releasing its graphics (Shutdown releases it first).
    if (m_Preview)
        m_Preview->Clear();
    m_Preview.reset();
    m_ListBack = m_DescriptionBack = m_Picture = nullptr;
    m_AnimalList = m_PlantList = m_ExitDescription = m_ExitLexicon = nullptr;
    m_DescriptionScroll = m_ListScroll = nullptr;
    m_DescriptionText = m_CaptionDescription = m_CaptionLexicon = m_CaptionPicture = nullptr;
    m_PreviewShown = false;
    m_Cells.clear();
    m_Entries.clear();
}

// Starts with a full Shutdown, so that a second call leaves neither a second tick handler nor the
// old preview behind. Only the layout or its widgets can make it fail.
bool GUILexiconImpl::Init()
{
    Shutdown();
    if (!LoadLayout())
        return false;
    const bool found =
        Find(m_ListBack, u"lexiconlistback") && Find(m_DescriptionBack, u"descriptionback") &&
        Find(m_Picture, u"picture") && Find(m_AnimalList, u"animallist") &&
        Find(m_PlantList, u"plantlist") && Find(m_ExitDescription, u"exitdescription") &&
        Find(m_ExitLexicon, u"exitlexicon") && Find(m_DescriptionScroll, u"descriptionscroll") &&
        Find(m_ListScroll, u"listscroll") && Find(m_DescriptionText, u"descriptiontext") &&
        Find(m_CaptionDescription, u"captiondescription kopie") &&
        Find(m_CaptionLexicon, u"captionlexicon") && Find(m_CaptionPicture, u"captionpicture");
    if (found)
        GetLayer()->CollectCellTable(u"listtext", m_Cells);
    // BuildEntries reads the size of row 0, so a layout without a list cell counts as failed, just
    // like a missing widget.
    if (!found || m_Cells.empty() || m_Cells[0].empty())
    {
        SetInitialised(false);
        return false;
    }

    m_AnimalList->AddEventHandler(GUIBase::EventLeftClick, [this] { AnimalListPressed(); });
    m_PlantList->AddEventHandler(GUIBase::EventLeftClick, [this] { PlantListPressed(); });
    m_ExitDescription->AddEventHandler(GUIBase::EventLeftClick, [this] { HideDescription(); });
    m_ExitLexicon->AddEventHandler(GUIBase::EventLeftClick, [this] { Close(); });
    m_ListScroll->AddEventHandler(GUIBase::EventMoved, [this] { FillList(); });
    m_DescriptionScroll->AddEventHandler(GUIBase::EventMoved, [this] { DescriptionScrolled(); });
    for (const auto& row : m_Cells)
        for (TextButton* cell : row)
        {
            cell->AddEventHandlerWithSender(GUIBase::EventLeftPressed,
                                            [this](GUIBase* sender) { EntryPressed(sender); });
            cell->SetBackgroundColor(0, 0, 0, 0);
            cell->SetSelectColor(0, 255, 0, 255);
            cell->SetButtonType(2);
            cell->SetTextAlignment(13);
        }

    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(u"Global");
    m_CaptionLexicon->SetSourceText(language.GetText(u"Lexicon"));
    m_DescriptionText->SetSourceText(u"");
    for (Text* caption : {m_CaptionDescription, m_CaptionLexicon, m_CaptionPicture})
        caption->SetTextAlignment(13);
    m_ListScroll->SetThumbStep(1);
    m_ListScroll->SetArrowStep(1);
    m_ListScroll->SetPageStep(kListPageStep);
    m_DescriptionScroll->SetThumbStep(1);
    m_DescriptionScroll->SetArrowStep(1);
    m_DescriptionScroll->SetPageStep(1);
    m_AnimalList->SetButtonType(1);
    m_PlantList->SetButtonType(1);
    // The checked button and the built list have to agree: EntryPressed chooses its folder from
    // the buttons, while FillList and ShowDescription use the folder that BuildEntries has set.
    m_AnimalList->SetChecked(true);
    BuildEntries("animal");
    m_Picture->SetTextureOffset(0.0f, 0.0f);
    m_Picture->SetTextureScale(1.0f, 1.0f);

    m_Preview = std::make_unique<RenderTexture>();
    // A failed Create costs only the picture. m_Preview stays null, which the later code tests
    // for, and the list and the descriptions go on working.
    if (!m_Preview->Create(kPreviewWidth, kPreviewHeight))
    {
        m_Preview->Release();
        m_Preview.reset();
    }
    else
        m_Preview->m_Turntable = true;
    // Level 3: the preview goes on turning under a modal message box.
    EVENTSYSTEM().RegisterHandler(
        kTickHandler, [this](EventData) { return UpdateRenderTexture(); }, evtTimer, 0, 0, 1, 3);
    Close();
    return true;
}

// May run before Init and more than once, since both pointers are tested. The preview is released
// before Reset, which would only drop it, and the picture gives up its link before Exit, while its
// pointer is still held.
void GUILexiconImpl::Shutdown()
{
    if (m_Preview)
        m_Preview->Release();
    m_Preview.reset();
    EVENTSYSTEM().UnregisterHandler(kTickHandler, evtTimer);
    if (m_Picture)
        m_Picture->SetLinkedWidget(nullptr);
    GUIScreen::Exit();
    Reset();
}

void GUILexiconImpl::Toggle()
{
    if (!IsInitialised())
        return;
    if (IsOpen())
        Close();
    else
        Open();
}

void GUILexiconImpl::Open()
{
    if (!IsInitialised())
        return;
    OpenModal();
    // The cells get their texts before the refresh below. The description widgets are left out of
    // it, because they stay hidden until an entry is pressed.
    FillList();
    GetLayer()->Update();
    UpdateAll({m_ListBack, m_AnimalList, m_PlantList, m_ExitLexicon, m_ListScroll,
               m_CaptionLexicon});
    for (const auto& row : m_Cells)
        for (TextButton* cell : row)
            cell->Update();
}

// Stops the preview even when the screen was not built. HideDescription also runs for a lexicon
// that is not open, so that Init can use this call to hide the description panel.
void GUILexiconImpl::Close()
{
    m_PreviewShown = false;
    if (!IsInitialised())
        return;
    // Only an open lexicon paused the game: closing a closed one resumes nothing.
    if (IsOpen())
        CloseModal();
    HideDescription();
}

// Runs on the timer registered in Init. Clearing m_PreviewShown, as EntryPressed and Close do,
// stops the drawing without removing the handler.
bool GUILexiconImpl::UpdateRenderTexture()
{
    if (m_PreviewShown && m_Preview)
        m_Preview->Render();
    return false;
}

// ---- the list --------------------------------------------------------------------------------

bool GUILexiconImpl::CompareEntries(const std::u16string& first, const std::u16string& second)
{
    // Entries are ordered by their displayed names, not by their labels, so the order follows the
    // player's language. The folder is selected here because GetText depends on the one chosen
    // last.
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(CurrentFolder());
    const std::u16string a = language.GetText(first);
    const std::u16string b = language.GetText(second);
    const Collation& collation = ActiveCollation();
    return collation ? collation(a, b) : LocaleLess(a, b);
}

// An entry needs an ini file in the folder of this kind below one of the init folders, and a
// description under its label. The set keeps one label when several init folders hold the same
// file name. The cells are not refilled here: ListPressed does it next, and after Init it is left
// to Open.
void GUILexiconImpl::BuildEntries(const std::string& kind)
{
    if (!IsInitialised())
        return;
    CurrentFolder() = platform::Cp1252ToUtf16(kind);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(CurrentFolder());
    m_Entries.clear();
    std::set<std::u16string> labels;
    const std::string executable = GUIMainImpl::GetExecutableFolder();
    for (const std::string& initFolder : shell::GetDefinitionValues().initFolders)
        for (const platform::FoundFile& file :
             platform::FindFiles(executable + "\\" + initFolder + "\\" + kind, "*.ini"))
        {
            if (file.isDirectory)
                continue;
            const std::u16string label = platform::Cp1252ToUtf16(Label(file.name));
            if (language.HasDescription(label))
                labels.insert(label);
        }
    m_Entries.assign(labels.begin(), labels.end());
    const size_t columns = m_Cells[0].size();
    // Comparing before subtracting keeps the unsigned difference from wrapping: 50 entries with 12
    // cells in the first row give 38, and 5 entries give 0.
    const int32_t maximum =
        static_cast<int32_t>(m_Entries.size() > columns ? m_Entries.size() - columns : 0);
    m_ListScroll->SetThumbRange(0, maximum);
    m_ListScroll->SetThumbPos(0);
    m_ListScroll->Update();
    // The set delivered the labels in code unit order; this replaces it with the order of the
    // displayed names.
    std::sort(m_Entries.begin(), m_Entries.end(), CompareEntries);
}

// Entries run on from cell to cell and row to row, beginning at the thumb position: with the thumb
// at 4, the first cell shows entry 4. The user data is the index in m_Entries itself, so
// EntryPressed needs no scroll position.
void GUILexiconImpl::FillList()
{
    if (!IsInitialised())
        return;
    size_t entry = static_cast<size_t>(std::max(m_ListScroll->GetThumbPos(), 0));
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(CurrentFolder());
    for (const auto& row : m_Cells)
        for (TextButton* cell : row)
        {
            const bool shown = entry < m_Entries.size();
            cell->SetVisible(shown);
            if (shown)
            {
                cell->SetSourceText(language.GetText(m_Entries[entry]));
                cell->SetUserData(static_cast<uint32_t>(entry));
                ++entry;
            }
            cell->Update();
        }
    // Cells shown again come back behind the panel: the layer puts its widgets in order.
    RaiseLayer(GetLayer());
}

// Keeps the two list buttons exclusive by hand: the other one is unchecked, and a click that left
// the pressed one unchecked is reverted, so that one list stays chosen. The wait cursor covers the
// file search and the sort.
void GUILexiconImpl::ListPressed(GraphicButton* own, GraphicButton* other, const std::string& kind)
{
    if (!IsInitialised())
        return;
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    other->SetChecked(false);
    other->Update();
    if (!own->IsChecked())
    {
        own->SetChecked(true);
        own->Update();
    }
    BuildEntries(kind);
    FillList();
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
}

void GUILexiconImpl::AnimalListPressed()
{
    ListPressed(m_AnimalList, m_PlantList, "animal");
}

void GUILexiconImpl::PlantListPressed()
{
    ListPressed(m_PlantList, m_AnimalList, "plant");
}

// ---- the description -------------------------------------------------------------------------

std::vector<GUIBase*> GUILexiconImpl::DescriptionPanel() const
{
    // One list serves both showing and hiding, so a new widget of the panel has to be added only
    // here.
    return {m_DescriptionBack, m_ExitDescription, m_CaptionDescription, m_DescriptionText,
            m_CaptionPicture,  m_Picture,         m_DescriptionScroll};
}

void GUILexiconImpl::EntryPressed(GUIBase* sender)
{
    // Cleared first, so that the tick handler does not draw while the object is being replaced,
    // and so that the preview stays off when SetObject fails.
    m_PreviewShown = false;
    if (!sender || !IsInitialised())
        return;
    const size_t index = sender->GetUserData();
    // FillList leaves the old user data in a cell it hides, so the index is checked against the
    // current list.
    if (index >= m_Entries.size())
        return;
    SetCursor(CursorSystemImpl::CURSOR_WAIT);
    const std::u16string label = m_Entries[index];
    ShowDescription(label);
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(m_PlantList->IsChecked() ? u"plant" : u"animal");
    const std::u16string name = language.GetText(label);
    m_CaptionDescription->SetSourceText(name);
    m_CaptionDescription->Update();
    m_CaptionPicture->SetSourceText(name);
    m_CaptionPicture->Update();
    language.SelectFolder(u"Global");
    const char* folder = m_AnimalList->IsChecked()  ? "animal"
                         : m_PlantList->IsChecked() ? "plant"
                                                    : nullptr;
    // The wait cursor is already set, so this early return has to put the arrow back as the normal
    // end does.
    if (!folder)
    {
        SetCursor(CursorSystemImpl::CURSOR_ARROW);
        return;
    }
    const std::string object = platform::Utf16ToCp1252(label);
    if (m_Preview && m_Preview->SetObject(object, folder, 2))
    {
        m_PreviewShown = true;
        // The first frame is drawn before the target is linked, so the picture does not have to
        // wait for the next tick to show the new object.
        m_Preview->Render();
        m_Picture->SetLinkedWidget(m_Preview->GetTarget());
        m_Picture->Update();
    }
    GUIHELP().ShowTemplateHelp(object, folder);
    SetCursor(CursorSystemImpl::CURSOR_ARROW);
}

// The range comes from the line count of the new text, so the text is set first: 30 lines give 0
// to 29, an empty text 0 to 0. The thumb is moved only when it lies past the new end.
void GUILexiconImpl::ShowDescription(const std::u16string& label)
{
    if (!IsInitialised())
        return;
    LanguageImpl& language = LANGUAGE();
    language.SelectFolder(CurrentFolder());
    m_DescriptionText->SetSourceText(language.GetDescription(label));
    ShowDescriptionPanel();
    const int32_t maximum = std::max(0, m_DescriptionText->GetLineCount() - 1);
    m_DescriptionScroll->SetThumbRange(0, maximum);
    m_DescriptionScroll->SetThumbPos(std::min(maximum, m_DescriptionScroll->GetThumbPos()));
    m_DescriptionScroll->Update();
}

void GUILexiconImpl::ShowDescriptionPanel()
{
    if (!IsInitialised())
        return;
    for (GUIBase* widget : DescriptionPanel())
    {
        widget->SetVisible(true);
        widget->Update();
    }
    RaiseLayer(GetLayer());
}

void GUILexiconImpl::DescriptionScrolled()
{
    if (!IsInitialised())
        return;
    m_DescriptionText->SetFirstLine(m_DescriptionScroll->GetThumbPos());
    m_DescriptionText->Update();
}

// Also handles the exit button of the description, so the help screen that EntryPressed opened
// closes together with the panel while the list stays open.
void GUILexiconImpl::HideDescription()
{
    if (!IsInitialised())
        return;
    for (GUIBase* widget : DescriptionPanel())
    {
        widget->SetVisible(false);
        widget->Update();
    }
    GUIHELP().Hide();
}
