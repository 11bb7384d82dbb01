/*
 * Shows a hint box for a target widget after a delay, sized from the hint text and placed near the
 * pointer. SetTarget drops the old timer and arms a new one, whose callback sets m_DelayElapsed
 * and runs Update; that lays the box out, shows or hides it and brings it to the front. Pointer
 * moves reach Update only once the delay has run out. A layout is kept until the target or its
 * hint text changes, so further pointer moves do not shift the box.
 */
#include "game/gui/ToolTip.h"

#include "game/gui/CharacterMeasure.h"
#include "game/gui/FontCache.h"
#include "game/gui/GUIImpl.h"
#include "game/gui/Picture.h"
#include "game/gui/Text.h"
#include "game/shell/TimerImpl.h"

#include <algorithm>
#include <stdexcept>

// 0 means there is nothing to remove. The id stays set after the timer has run.
uint32_t ToolTip::ms_TimerId = 0;

ToolTip::ToolTip(const std::string& fontFace)
    : m_Text(std::make_unique<Text>(u"tooltip_text", nullptr)),
      m_Background(std::make_unique<Picture>(u"tooltip_background", nullptr))
{
    m_Background->SetUseColorBackground(true);
    m_Background->SetBackgroundColor(m_BackgroundColour[0], m_BackgroundColour[1],
                                     m_BackgroundColour[2], m_BackgroundColour[3]);
    m_Background->SetVisible(false);
    m_Text->SetAutoSize(false);
    m_Text->SetTextColor(m_TextColour[0], m_TextColour[1], m_TextColour[2], m_TextColour[3]);
    m_Text->SetVisible(false);
    uint16_t width, height;
    std::string face, folder;
    m_Text->GetFont(width, height, face, folder);
    // SetFont takes all four values, so size and folder are read back first and only the face
    // changes.
    m_Text->SetFont(width, height, fontFace, folder);
}

ToolTip::~ToolTip()
{
    // The timer's callback holds this and must not outlive the object.
    RemoveTimer();
}

void ToolTip::RemoveTimer()
{
    if (ms_TimerId == 0)
        return;
    try
    {
        TIMER().RemoveTimer(ms_TimerId);
    }
    catch (const std::logic_error&)
    {
        // The timer service has gone at process exit, and its timers with it.
    }
    // Also reached after the caught exception, so a second call returns at once.
    ms_TimerId = 0;
}

void ToolTip::SetTarget(GUIBase* target)
{
    // Repeated calls with the same widget must not restart the delay.
    if (target == m_Target)
        return;
    m_DelayElapsed = false;
    m_Target = target;
    // The old delay goes first, or it would run out too early for the new widget.
    RemoveTimer();
    if (!target)
    {
        Update();
        return;
    }
    // Forces a new layout even if the new widget's hint equals the last one, as the box has to
    // move to it.
    m_Relayout = true;
    ms_TimerId = TIMER().AddTimer(
        m_Delay, [this](float, float, float) { OnDelayElapsed(); }, true);
}

void ToolTip::OnDelayElapsed()
{
    m_DelayElapsed = true;
    Update();
}

void ToolTip::SetPointerPosition(int16_t x, int16_t y)
{
    m_Pointer[0] = x;
    m_Pointer[1] = y;
    if (m_DelayElapsed)
        Update();
}

void ToolTip::SetSuppressed(bool suppressed)
{
    m_Suppressed = suppressed;
    Update();
}

void ToolTip::SetOffset(int16_t x, int16_t y)
{
    m_Offset[0] = x;
    m_Offset[1] = y;
}

void ToolTip::SetTextColour(uint8_t r, uint8_t g, uint8_t b, uint8_t a)
{
    m_TextColour[0] = r;
    m_TextColour[1] = g;
    m_TextColour[2] = b;
    m_TextColour[3] = a;
}

void ToolTip::SetBackgroundColour(float r, float g, float b, float a)
{
    m_BackgroundColour[0] = r;
    m_BackgroundColour[1] = g;
    m_BackgroundColour[2] = b;
    m_BackgroundColour[3] = a;
}

// A 100 x 20 text at pointer (950, 100) with offsets of 16 on a 1024 x 768 screen gives x 965, y
// 115, w 102, h 22. As 965 + 102 passes 1024, x becomes 965 - 32 - 102 = 831. A box that ends
// exactly at the edge is not flipped.
void ToolTip::Place(int32_t w0, int32_t h0, int32_t px, int32_t py, int32_t offsetX,
                    int32_t offsetY, int32_t sw, int32_t sh, int32_t& x, int32_t& y, int32_t& w,
                    int32_t& h)
{
    x = px + offsetX - 1;
    y = py + offsetY - 1;
    w = w0 + 2;
    h = h0 + 2;
    if (x + w > sw)
        x = x - 2 * offsetX - w;
    if (y + h > sh)
        y = y - 2 * offsetY - h;
    x = std::max(x, 0);
    y = std::max(y, 0);
}

bool ToolTip::Update()
{
    if (!m_Suppressed && m_Target && !m_Target->GetHintText().empty())
    {
        const std::u16string& hint = m_Target->GetHintText();
        if (m_Relayout || hint != m_ShownText)
        {
            m_Relayout = false;
            m_ShownText = hint;
            uint16_t cellWidth, fontSize;
            m_Text->GetTextureSize(cellWidth, fontSize);
            const std::string& face = m_Text->GetFontName();
            CharacterMeasure& measure = TextBase::GetCharacterMeasure();
            measure.SelectFont(face, fontSize);
            const uint32_t format = FontCache::AlignmentToFormat(m_Text->GetTextAlignment());
            // The count starts at 1 because a text without a line break is still one line; width
            // keeps the widest line.
            int32_t lineWidth = 0, width = 0, lines = 1;
            for (const char16_t& c : m_ShownText)
            {
                if (c == u'\n')
                {
                    ++lines;
                    lineWidth = 0;
                    continue;
                }
                lineWidth += measure.GetCharWidth(&c, format);
                width = std::max(width, lineWidth);
            }
            uint16_t sw, sh;
            GUI().GetScreenSize(sw, sh);
            int32_t x, y, w, h;
            Place(width, lines * fontSize, m_Pointer[0], m_Pointer[1], m_Offset[0], m_Offset[1], sw,
                  sh, x, y, w, h);
            // Only the upper end needs a limit, since Place returns no negative coordinate.
            const auto clampPixel = [](int32_t v)
            { return static_cast<int16_t>(std::min(v, 0x7FFF)); };
            const auto clampSize = [](int32_t v)
            { return static_cast<uint16_t>(std::min(v, 0xFFFF)); };
            m_Text->SetPixelPosition(clampPixel(x + 1), clampPixel(y + 1));
            m_Text->SetPixelSize(clampSize(w), clampSize(h));
            const uint16_t lineLimit = fontSize ? static_cast<uint16_t>(sh / fontSize) : 0;
            m_Text->SetSourceText(
                TextBase::FormatText(m_ShownText, 18, sw, lineLimit, 0, face, fontSize));
            m_Text->SetVisible(true);
            m_Background->SetPixelPosition(clampPixel(x), clampPixel(y));
            m_Background->SetPixelSize(clampSize(w), clampSize(h));
            m_Background->SetVisible(true);
        }
    }
    else
    {
        m_Text->SetVisible(false);
        m_Background->SetVisible(false);
    }
    // Two statements, so the text is updated even when the background's update fails.
    const bool background = m_Background->Update();
    const bool text = m_Text->Update();
    Draw();
    return background && text;
}

void ToolTip::Draw()
{
    // The text goes last, or the background would cover it.
    m_Background->BringToFront();
    m_Text->BringToFront();
}
