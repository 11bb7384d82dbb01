/*
 * Builds and feeds two text widgets on root layers: a scrolling console and a single profile line.
 * Create makes each layer first and its text second, using the font settings held by GUIImpl, so
 * those settings must be read beforehand. Print appends to the console and trims it by a running
 * line count, while SetProfileText replaces its text outright. A layer or text that could not be
 * made stays null, and the methods that use it test for that. Sizes are taken once, in Create.
 */
#include "game/gui/GUIConsoles.h"

#include "game/gui/GUIImpl.h"
#include "game/gui/Layer.h"
#include "game/gui/Text.h"

namespace
{
constexpr float kGrey = 192.0f / 255.0f;
constexpr float kAlpha = 96.0f / 255.0f;
// Wrap, cut to the height, keep the last lines.
constexpr uint8_t kConsoleFormatting = 14;
constexpr uint16_t kProfileHeight = 15;
} // namespace

Layer* GUIConsoles::CreateLayer(const std::u16string& name, int16_t y, uint16_t width,
                                uint16_t height)
{
    Layer* layer = m_Gui.GetLayers().CreateWidget(name, nullptr);
    if (!layer)
        return nullptr;
    // The layer starts at the left edge, so with the full screen width passed by Create it forms a
    // horizontal band.
    layer->SetPixelPosition(0, y);
    layer->SetPixelSize(width, height);
    layer->SetBackgroundColor(kGrey, kGrey, kGrey, kAlpha);
    layer->SetUseColorBackground(true);
    layer->SetVisible(false);
    return layer;
}

Text* GUIConsoles::CreateText(Layer& layer, const std::u16string& name, uint16_t width,
                              uint16_t height)
{
    Text* text = layer.CreateText(name);
    // A failure here leaves the layer in place without a text; Create stores the null and Print or
    // SetProfileText then do nothing.
    if (!text)
        return nullptr;
    text->SetPixelPosition(0, 0);
    text->SetIgnoreMouse(true);
    text->SetPixelSize(width, height);
    const uint16_t font = m_Gui.GetFontHeight();
    text->SetFont(font, font, m_Gui.GetDefaultFont(), ".");
    return text;
}

// Call Remove before calling this again: the stored pointers are overwritten here without removing
// the layers they name.
void GUIConsoles::Create()
{
    uint16_t width, height;
    m_Gui.GetScreenSize(width, height);
    // Integer division rounds down: a height of 768 gives a band of 153 pixels.
    m_ConsoleLayer = CreateLayer(u"layer_console", 0, width, static_cast<uint16_t>(height / 5));
    if (m_ConsoleLayer)
    {
        m_ConsoleText = CreateText(*m_ConsoleLayer, u"text_console", width,
                                   static_cast<uint16_t>(height / 5));
        if (m_ConsoleText)
        {
            m_ConsoleText->SetTextFormatting(kConsoleFormatting);
            m_ConsoleText->SetTextColor(255, 255, 255, 255);
        }
        m_ConsoleLayer->Update();
        // This goes through Print so that the heading is counted as a line, and it is trimmed away
        // like any other.
        Print(u"Console:");
    }
    m_ProfileLayer = CreateLayer(u"layer_profileconsole",
                                 static_cast<int16_t>(height - kProfileHeight), width,
                                 kProfileHeight);
    if (m_ProfileLayer)
    {
        m_ProfileText = CreateText(*m_ProfileLayer, u"text_profileconsole", width, kProfileHeight);
        m_ProfileLayer->Update();
        SetProfileText(u"Profile:");
    }
}

void GUIConsoles::Remove()
{
    m_Gui.RemoveLayer(m_ConsoleLayer);
    m_Gui.RemoveLayer(m_ProfileLayer);
    m_ConsoleLayer = m_ProfileLayer = nullptr;
    m_ConsoleText = m_ProfileText = nullptr;
    // The count must restart with the text, or the next console would be trimmed too early.
    m_LineCount = 0;
}

void GUIConsoles::Print(std::u16string_view line)
{
    if (!m_ConsoleText)
        return;
    std::u16string text(line);
    text += u'\n';
    // Line breaks inside the argument count as well: "a\nb" adds two lines, one for its own break
    // and one for the break appended above.
    for (char16_t c : line)
        if (c == u'\n')
            ++m_LineCount;
    ++m_LineCount;
    m_ConsoleText->AppendSourceText(text);
    if (m_LineCount <= kMaxLines)
        return;
    // Drop the oldest lines.
    const std::u16string& all = m_ConsoleText->GetSourceText();
    // Finds the start of the first line to keep by stepping past one break for each surplus line.
    // With 203 lines counted, three breaks are skipped and the newest 200 lines remain.
    size_t cut = 0;
    for (uint32_t drop = m_LineCount - kMaxLines; drop > 0; --drop)
    {
        const size_t end = all.find(u'\n', cut);
        if (end == std::u16string::npos)
            break;
        cut = end + 1;
    }
    // The substring is a separate copy, so the source text can be replaced although "all" refers
    // to it.
    m_ConsoleText->SetSourceText(all.substr(cut));
    m_LineCount = kMaxLines;
}

void GUIConsoles::SetProfileText(const std::u16string& text)
{
    if (m_ProfileText)
        m_ProfileText->SetSourceText(text);
}

void GUIConsoles::SetConsoleVisible(bool visible)
{
    if (!m_ConsoleLayer)
        return;
    m_ConsoleLayer->SetVisible(visible);
    m_ConsoleLayer->Update();
}

void GUIConsoles::SetProfileConsoleVisible(bool visible)
{
    if (!m_ProfileLayer)
        return;
    m_ProfileLayer->SetVisible(visible);
    m_ProfileLayer->Update();
}

bool GUIConsoles::IsConsoleVisible() const
{
    return m_ConsoleLayer && m_ConsoleLayer->IsVisible();
}

bool GUIConsoles::IsProfileConsoleVisible() const
{
    return m_ProfileLayer && m_ProfileLayer->IsVisible();
}

void GUIConsoles::Update()
{
    // Raising the layers is not done here; GUIImpl::Update does that after this call.
    if (m_ConsoleText)
        m_ConsoleText->Update();
    if (m_ProfileText)
        m_ProfileText->Update();
}
