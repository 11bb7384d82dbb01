// The graphic system's side of the bloom pass: making and deleting it, the device reset and
// its application in the frame.
#include "game/graphics/GraphicSystemImpl.h"
#include "game/graphics/PostProcess.h"

bool GraphicSystemImpl::CreatePostProcess()
{
    m_PostProcessPass = std::make_unique<PostProcess>();
    if (m_PostProcessPass->Initialize())
        return true;
    m_PostProcessPass.reset();
    return false;
}

void GraphicSystemImpl::DeletePostProcess()
{
    m_PostProcessPass.reset();
}

void GraphicSystemImpl::OnPostProcessDeviceReset(bool before)
{
    if (!m_PostProcessPass)
        return;
    if (before)
        m_PostProcessPass->Release();
    else
        m_PostProcessPass->Initialize();
}

void GraphicSystemImpl::ApplyPostProcess(NiCamera* camera)
{
    if (m_PostProcessPass && m_PostProcessPass->IsInitialized())
        m_PostProcessPass->Apply(camera);
}

PostProcessValues& GraphicSystemImpl::GetPostProcessValues()
{
    return ::GetPostProcessValues();
}
