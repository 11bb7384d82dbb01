#include "game/gui/GUIImpl.h"

#include "game/gui/GUIBase.h"
#include "game/gui/Layer.h"

#include "engine/main/NiRenderer.h"
#include "game/data/LogFiles.h"
#include "game/shell/Application.h"
#include "platform/win32/CodePage.h"
#include "platform/win32/MessageBox.h"

#include <algorithm>

TAMBER_DEFINE_SYSTEM(GUI, GUIImpl)

GUIImpl::GUIImpl() = default;

GUIImpl::~GUIImpl()
{
    Shutdown();
}

void GUIImpl::Update()
{
    DeleteQueuedWidgets();
    m_Layers.UpdateAll();
}

void GUIImpl::Shutdown()
{
    DeleteQueuedWidgets();
    m_Layers.DeleteAll();
    DeleteQueuedWidgets();
}

void GUIImpl::SetReferenceResolution(uint16_t width, uint16_t height)
{
    m_Reference[0] = width;
    m_Reference[1] = height;
}

void GUIImpl::GetReferenceResolution(uint16_t& width, uint16_t& height) const
{
    width = m_Reference[0];
    height = m_Reference[1];
}

bool GUIImpl::NeedsScaling() const
{
    uint16_t width, height;
    GetScreenSize(width, height);
    return m_AutoScale && (width != m_Reference[0] || height != m_Reference[1]);
}

void GUIImpl::RemoveLayer(Layer* layer)
{
    m_Layers.Remove(layer);
}

void GUIImpl::BringLayerToFront(Layer* layer)
{
    m_Layers.MoveToFront(layer);
}

void GUIImpl::DeleteLater(GUIBase* widget)
{
    if (widget &&
        std::find(m_DeleteQueue.begin(), m_DeleteQueue.end(), widget) == m_DeleteQueue.end())
        m_DeleteQueue.push_back(widget);
}

void GUIImpl::DeleteQueuedWidgets()
{
    // A destructor may queue more widgets; they are deleted in the same pass.
    while (!m_DeleteQueue.empty())
    {
        GUIBase* widget = m_DeleteQueue.front();
        m_DeleteQueue.erase(m_DeleteQueue.begin());
        delete widget;
    }
}

void GUIImpl::GetScreenSize(uint16_t& width, uint16_t& height) const
{
    width = height = 0;
    if (const NiRenderer* renderer = NiRenderer::GetRenderer())
    {
        width = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferWidth(), 0xFFFF));
        height = static_cast<uint16_t>(std::min<uint32_t>(renderer->GetBufferHeight(), 0xFFFF));
    }
}

namespace
{
// The operating system's button set for an answer-flag set; anything unknown is OK alone.
unsigned StyleOf(int32_t buttons)
{
    switch (buttons)
    {
    case 5:
        return platform::MB_OKCANCEL;
    case 24:
        return platform::MB_YESNO;
    case 28:
        return platform::MB_YESNOCANCEL;
    case 98:
        return platform::MB_ABORTRETRYIGNORE;
    case 36:
        return platform::MB_RETRYCANCEL;
    default:
        return platform::MB_OK;
    }
}

int32_t AnswerOf(int result)
{
    switch (result)
    {
    case platform::IDOK:
        return 1;
    case platform::IDCANCEL:
        return 4;
    case platform::IDABORT:
        return 64;
    case platform::IDRETRY:
        return 32;
    case platform::IDIGNORE:
        return 2;
    case platform::IDYES:
        return 8;
    case platform::IDNO:
        return 16;
    default:
        return 0;
    }
}

// The first button of each operating-system set.
int FirstButton(unsigned style)
{
    switch (style)
    {
    case platform::MB_ABORTRETRYIGNORE:
        return platform::IDABORT;
    case platform::MB_YESNO:
    case platform::MB_YESNOCANCEL:
        return platform::IDYES;
    case platform::MB_RETRYCANCEL:
        return platform::IDRETRY;
    default:
        return platform::IDOK;
    }
}
} // namespace

int32_t GUIImpl::ShowMessageBox(const std::u16string& caption, const std::u16string& text,
                                int32_t buttons, bool big, int32_t modal)
{
    (void)big;
    (void)modal;
    const unsigned style = StyleOf(buttons);
    if (!shell::StartupFinished())
        return AnswerOf(platform::MessageBox(platform::Utf16ToCp1252(text),
                                             platform::Utf16ToCp1252(caption), style));
    LogFiles& log = LOGFILES();
    log.m_File = u".\\Source\\GUI";
    log.m_Line = __LINE__;
    log.WriteConsoleEntry(caption + u": " + text);
    return AnswerOf(FirstButton(style));
}
