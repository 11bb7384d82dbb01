#include "game/environment/ShadowGeometry.h"

#include "engine/main/NiNode.h"
#include "engine/main/NiShader.h"
#include "engine/main/NiTexture.h"

namespace
{
const ShadowGeometry::Script* g_script = nullptr;
} // namespace

void ShadowGeometry::SetScript(const Script* script)
{
    g_script = script;
}

ShadowGeometry::ShadowGeometry() : m_Node(new NiNode) {}

ShadowGeometry::~ShadowGeometry() = default;

bool ShadowGeometry::Initialize(uint32_t sizeExponent, uint32_t, NiShader* shader,
                                NiTexture* texture)
{
    m_SizeExponent = sizeExponent;
    m_InitShader = shader;
    m_Texture = texture;
    if (g_script && g_script->initialize)
        return g_script->initialize(*this);
    return true;
}

void ShadowGeometry::SetCaster(NiAVObject* caster)
{
    m_Caster = caster;
    m_Update = true;
}

void ShadowGeometry::SetReceiver(NiAVObject* ground)
{
    m_Receiver = ground;
}

bool ShadowGeometry::Render(NiRenderer*, NiShader* shader, bool dirty, bool stale)
{
    ++m_Renders;
    m_LastRenderShader = shader;
    m_LastDirty = dirty;
    m_LastStale = stale;
    const bool drawn = g_script && g_script->render ? g_script->render(*this) : true;
    if (drawn)
        m_Update = false;
    return drawn;
}

NiNode* ShadowGeometry::GetNode() const
{
    return m_Node;
}
