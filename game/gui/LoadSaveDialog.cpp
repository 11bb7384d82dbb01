/*
 * Keeps the chosen file name in m_FileName, which a press on a list item or typing in the edit box
 * writes. Update copies the name back into the edit box, so the box is only a view of it. A new
 * folder or a switch of type sets m_Rescan, and the next Update reads the folder and refills the
 * list. Update also places the child widgets, so changes show only after it has run. Button clicks
 * and the edit box's own confirm and cancel are passed on as the dialog's events.
 */
#include "game/gui/LoadSaveDialog.h"

#include "game/gui/EditBox.h"
#include "game/gui/ListBox.h"
#include "game/gui/TextButton.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/Paths.h"

#include <cctype>

namespace
{
constexpr size_t kLongestName = 512;

std::string Lower(std::string text)
{
    // tolower is undefined for negative values other than EOF, which a signed char gives for
    // Windows-1252 letters above 127, hence the cast.
    for (char& c : text)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return text;
}
} // namespace

LoadSaveDialog::LoadSaveDialog(const std::u16string& name, GUIBase* parent)
    : GUIBase(parent), Layer(name, parent)
{
    SetName(name);
    SetIgnoreMouse(false);
    m_List = CreateListBox(name + u"ListBox");
    m_Confirm = CreateTextButton(name + u"LoadSaveButton");
    m_Cancel = CreateTextButton(name + u"CancelButton");
    m_NameEdit = CreateEditBox(name + u"EditBox");
    // A child widget may fail to be made; construction goes on without it, and Update then returns
    // false.
    if (m_Confirm)
        m_Confirm->AddEventHandler(EventLeftClick, [this] { FireEvent(EventConfirm); });
    if (m_Cancel)
        m_Cancel->AddEventHandler(EventLeftClick, [this] { FireEvent(EventCancel); });
    if (m_NameEdit)
    {
        m_NameEdit->AddEventHandler(EventMoved, [this] { OnNameEdited(); });
        m_NameEdit->AddEventHandler(EventConfirm, [this] { FireEvent(EventConfirm); });
        m_NameEdit->AddEventHandler(EventCancel, [this] { FireEvent(EventCancel); });
    }
}

LoadSaveDialog::~LoadSaveDialog() = default;

bool LoadSaveDialog::WideToNarrow(const std::u16string& text, std::string& narrow)
{
    std::string converted = platform::Utf16ToCp1252(text);
    // The conversion writes '?' for what has no form: only a true '?' may stay one.
    if (converted.size() != text.size() || platform::Cp1252ToUtf16(converted) != text)
        return false;
    narrow = std::move(converted);
    return true;
}

void LoadSaveDialog::SetFolder(const std::string& folder)
{
    m_Folder = folder;
    m_Rescan = true;
}

void LoadSaveDialog::SetExtension(const std::string& extension)
{
    m_Extension = Lower(extension);
}

std::string LoadSaveDialog::GetFileName() const
{
    if (!m_Extension.empty() && m_FileName.find("." + m_Extension) == std::string::npos)
        return m_FileName + "." + m_Extension;
    return m_FileName;
}

void LoadSaveDialog::OnNameEdited()
{
    // A name that cannot be written as Windows-1252 is refused; the next update shows the
    // previous name again.
    WideToNarrow(m_NameEdit->GetSourceText(), m_FileName);
}

void LoadSaveDialog::Scan()
{
    m_FileNames.clear();
    for (const platform::FoundFile& found : platform::FindFiles(m_Folder, "*"))
    {
        if (found.isDirectory || found.name.size() > kLongestName)
            continue;
        // Only the last dot counts: "a.b.sav" has the extension "sav", and a name without a dot is
        // left out. With no extension set, this filter is skipped.
        if (!m_Extension.empty())
        {
            const size_t dot = found.name.rfind('.');
            if (dot == std::string::npos)
                continue;
            const std::string extension = found.name.substr(dot + 1);
            if (extension.size() != m_Extension.size() || Lower(extension) != m_Extension)
                continue;
        }
        // The set sorts the names by byte value, which is also the order of the list.
        m_FileNames.insert(found.name);
    }
}

void LoadSaveDialog::Fill()
{
    if (!m_List)
        return;
    // m_Items points to the list's cells, so both are emptied together; OnItemPressed would
    // otherwise read pointers to removed widgets.
    m_List->Clear();
    m_Items.clear();
    m_List->SetTableSize(1, static_cast<uint16_t>(std::min<size_t>(m_FileNames.size(), 0xFFFF)));
    uint16_t row = 0;
    for (const std::string& name : m_FileNames)
    {
        // Row numbers are 16-bit: stopping at 65535 keeps row++ from wrapping to 0 and replacing
        // the first item.
        if (row == 0xFFFF)
            break;
        const std::u16string wide = platform::Cp1252ToUtf16(name);
        TextButton* item = m_List->CreateTextButtonCell(0, row++, wide);
        // A failed item leaves its row empty and the others in their places.
        if (!item)
            continue;
        item->SetSourceText(wide);
        item->AddEventHandler(EventLeftPressed, [this] { OnItemPressed(); });
        item->SetAutoSize(true);
        item->SetTextColor(0, 0, 0, 255);
        item->SetBackgroundColor(1.0f, 1.0f, 1.0f, 0.0f);
        item->SetSelectColor(0, 255, 0, 255);
        item->SetUseBorder(false);
        item->SetButtonType(ButtonBase::TypeRadio);
        item->Update();
        m_Items.push_back(item);
    }
}

void LoadSaveDialog::OnItemPressed()
{
    // The handler is not told which item fired, so the pressed one is searched for; Update then
    // puts its name in the edit box.
    for (TextButton* item : m_Items)
        if (item->IsLeftPressed())
        {
            WideToNarrow(item->GetSourceText(), m_FileName);
            break;
        }
    Update();
}

void LoadSaveDialog::OnTypeSwitch()
{
    // Without a level button the type falls back to save games.
    m_Extension = m_LevelType && m_LevelType->IsChecked() ? "krv" : "sav";
    m_Rescan = true;
    Update();
}

bool LoadSaveDialog::Update()
{
    bool all = GUIBase::Update();
    const std::u16string& name = GetName();
    if (m_ShowTypeChoice)
    {
        auto Make = [&](const std::u16string& suffix, bool on, const char16_t* text, float y)
        {
            TextButton* button = CreateTextButton(name + suffix);
            if (!button)
                return button;
            button->SetButtonType(ButtonBase::TypeRadio);
            button->SetSelectColor(0, 0, 0, 255);
            button->AddEventHandler(EventLeftClick, [this] { OnTypeSwitch(); });
            button->SetChecked(on);
            button->SetSourceText(text);
            button->SetPosition(0.7f, y);
            button->SetSize(0.2f, 0.05f);
            return button;
        };
        if (!m_LevelType)
            m_LevelType = Make(u"_LevelGame", false, u".krv", 0.875f);
        if (!m_SaveType)
            m_SaveType = Make(u"_SaveGame", true, u".sav", 0.925f);
    }
    else
    {
        // Clearing the pointers lets a later Update make the buttons afresh when the choice is
        // turned on again.
        RemoveWidget(m_LevelType);
        RemoveWidget(m_SaveType);
        m_LevelType = m_SaveType = nullptr;
    }
    if (!m_List || !m_NameEdit || !m_Confirm || !m_Cancel)
        return false;

    m_List->SetPosition(0.05f, 0.05f);
    m_List->SetSize(0.9f, 0.75f);
    m_List->SetUseColorBackground(true);
    m_List->SetBackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
    // The flag starts true, so the first Update that gets here fills the list; clearing it keeps
    // later ones from reading the folder again.
    if (m_Rescan)
    {
        m_Rescan = false;
        Scan();
        Fill();
    }
    all = m_List->Update() && all;

    m_NameEdit->SetPosition(0.05f, 0.8f);
    m_NameEdit->SetSize(0.9f, 0.05f);
    m_NameEdit->SetUseColorBackground(true);
    m_NameEdit->SetBackgroundColor(1.0f, 1.0f, 1.0f, 1.0f);
    m_NameEdit->SetSourceText(platform::Cp1252ToUtf16(m_FileName));
    m_NameEdit->SetTextColor(0, 0, 0, 255);
    m_NameEdit->SetSpecialCharacterFilter(true);
    all = m_NameEdit->Update() && all;

    m_Confirm->SetPosition(0.1f, 0.875f);
    m_Confirm->SetSize(0.3f, 0.1f);
    m_Confirm->SetSourceText(m_LoadMode ? u"Load" : u"Save");
    all = m_Confirm->Update() && all;
    // With the type buttons at 0.7 to 0.9, Cancel spans 0.4 to 0.7, right against the confirm
    // button; without them it moves to 0.6 to 0.9.
    m_Cancel->SetPosition(m_ShowTypeChoice ? 0.4f : 0.6f, 0.875f);
    m_Cancel->SetSize(0.3f, 0.1f);
    m_Cancel->SetSourceText(u"Cancel");
    all = m_Cancel->Update() && all;

    all = Layer::Update() && all;
    // Focus is taken back on each update while the dialog is visible, so typing goes to the name.
    if (IsVisibleInHierarchy() && !m_NameEdit->HasFocus())
        m_NameEdit->SetFocus(true);
    return all;
}

void LoadSaveDialog::BringToFront()
{
    Layer::BringToFront();
    if (auto* layer = dynamic_cast<Layer*>(GetParent()))
        layer->GetLoadSaveDialogs().MoveToBack(this);
}
