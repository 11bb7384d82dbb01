// Picking by colour: the graphic objects in the view's side planes, each in its own colour,
// drawn into the colour picker's small target around the pick position; the object under the
// centre pixel is reported as its outermost owner.
#include "engine/dx9/NiD3DShaderFactory.h"
#include "engine/dx9/NiD3DShaderInterface.h"
#include "engine/dx9/NiDX9Renderer.h"
#include "engine/main/NiCamera.h"
#include "engine/main/NiIntegerExtraData.h"
#include "engine/main/NiNode.h"
#include "game/environment/CWeatherSystemImpl.h"
#include "game/environment/GroundViewerImpl.h"
#include "game/graphics/CBillboardSystem.h"
#include "game/graphics/CShaderSystemImpl.h"
#include "game/graphics/CameraSystemImpl.h"
#include "game/graphics/GraphicObject.h"
#include "game/graphics/GraphicObjectTable.h"
#include "game/graphics/GraphicSystemCaptures.h"
#include "game/graphics/GraphicUtil.h"
#include "game/world/GameObject.h"
#include "game/world/GameObjectManager.h"
#include "game/world/ParameterKeys.h"

#include <memory>
#include <unordered_set>

namespace
{
// The shaders a pick draws with are only ever lent to geometry for one draw, so nothing binds
// them: they are made ready here (once; a ready shader stays so).
void PreparePickingShaders(NiRenderer* renderer)
{
    auto* dx9 = NiDynamicCast(NiDX9Renderer, renderer);
    if (!dx9)
        return;
    for (int32_t number : {SHADER_SKINNEDPICKING, SHADER_UNSKINNEDPICKING, SHADER_SKINNEDPICKINGNBT,
                           SHADER_UNSKINNEDPICKINGNBT, SHADER_BILLBOARDPICK, SHADER_PICKGROUNDTILE,
                           SHADER_PICKGROUNDTILEDEEPSEA, SHADER_BRANCHPICK, SHADER_FRONDPICK,
                           SHADER_LEAFPICK, SHADER_BRANCHNBTPICK})
        if (auto* shader = NiDynamicCast(NiD3DShaderInterface, SHADERSYSTEM().GetShader(number)))
            if (!shader->IsInitialized())
                shader->Initialize(dx9);
}
} // namespace

bool GraphicSystemImpl::CreateColorPicker()
{
    auto* renderer = NiDynamicCast(NiDX9Renderer, NiRenderer::GetRenderer());
    if (!renderer)
        return false;
    if (!m_Captures)
        m_Captures.reset(new Captures);
    if (!m_Captures->picker)
        m_Captures->picker = new ColorPicker(renderer);
    return true;
}

void GraphicSystemImpl::ReleaseColorPicker()
{
    if (m_Captures)
        m_Captures->picker = nullptr;
}

ColorPicker* GraphicSystemImpl::GetColorPicker() const
{
    return m_Captures ? static_cast<ColorPicker*>(m_Captures->picker) : nullptr;
}

void GraphicSystemImpl::OnCapturesDeviceReset(bool before)
{
    if (ColorPicker* picker = GetColorPicker())
        picker->OnDeviceReset(before);
}

uint32_t GraphicSystemImpl::PickObject(uint32_t x, uint32_t y)
{
    NiCamera* camera = CAMERASYSTEM().GetMasterCamera();
    ColorPicker* picker = GetColorPicker();
    NiRenderer* renderer = NiRenderer::GetRenderer();
    if (!camera || !picker || !picker->HasTargets() || !renderer)
        return 0;

    // No fog while the colours are drawn: each must come out exactly as assigned.
    CWeatherSystemImpl& weather = WEATHERSYSTEM();
    weather.SetFogEnabledState(false);
    PreparePickingShaders(renderer);
    picker->BeginPick(camera, x, y);
    if (picker->GetCamera())
    {
        m_Objects->ForEach(
            [&](uint32_t, GraphicObject* graphic)
            {
                std::shared_ptr<GameObject> object;
                if (!graphic || !GAMEOBJECTMANAGER().GetObjectPtr(graphic->GetObjectId(), object))
                    return;
                NiNode* root = graphic->GetRoot();
                if (!root)
                    return;
                const BoundingSphere& bound = root->GetWorldBound();
                if (!ObjectInViewSides(*camera, bound.GetCenter(), bound.GetRadius()))
                    return;
                const NiColorA color = picker->AssignColor(root);
                const float pickColor[4] = {color.r, color.g, color.b, color.a};
                NiD3DShaderFactory::UpdateGlobalShaderConstant("PickColor", sizeof(pickColor),
                                                               pickColor);
                // An object shown as a billboard is picked through the quad it was drawn as.
                if (graphic->IsBillboardShown())
                {
                    if (m_BillboardSystem)
                        m_BillboardSystem->RenderPick(graphic->GetObjectId(), picker->GetCamera());
                }
                else
                    graphic->RenderForPicking(renderer);
            });
        // The terrain in its own colour, so that it hides what lies behind it; it names no
        // object. Without its pick shader it is not drawn (its own shaders would draw colours
        // that could stand for an object).
        GroundViewerImpl& ground = GROUNDVIEWER();
        if (NiPointer<NiNode> terrain = ground.GetRoot())
        {
            const NiColorA color = picker->AssignColor(terrain);
            const float pickColor[4] = {color.r, color.g, color.b, color.a};
            NiD3DShaderFactory::UpdateGlobalShaderConstant("PickColor", sizeof(pickColor),
                                                           pickColor);
            if (NiShader* shader = SHADERSYSTEM().GetShader(ground.GetPickShader()))
                DrawWithShader(renderer, terrain, shader);
        }
    }
    NiAVObject* node = picker->EndPick();
    weather.SetFogEnabledState(true);
    if (!node)
        return 0;

    // The nearest node up the chain that names its game object.
    uint32_t id = 0;
    for (;;)
    {
        if (auto* datum = NiDynamicCast(NiIntegerExtraData, node->GetExtraData("ID")))
        {
            id = uint32_t(datum->GetValue());
            break;
        }
        node = node->GetParent();
        if (!node)
            return 0;
    }
    if (!m_Objects->Contains(id))
        return 0;

    // The outermost owner; a chain that comes back to an object it passed ends there.
    std::unordered_set<uint32_t> passed{id};
    for (;;)
    {
        std::shared_ptr<GameObject> object;
        if (!GAMEOBJECTMANAGER().GetObjectPtr(id, object))
            break;
        bool found = false;
        const uint32_t parent = object->FindObjectIdVariable(PARENTID, found);
        if (!found || parent == 0 || !passed.insert(parent).second)
            break;
        if (!GAMEOBJECTMANAGER().GetObjectPtr(parent, object))
            break;
        id = parent;
    }
    return id;
}
