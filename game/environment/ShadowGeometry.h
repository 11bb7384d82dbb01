#pragma once
// The shadow of one caster: a texture into which the caster is drawn from the master light,
// laid over the ground node that receives it.
// TODO: the shadow texture, its projection onto the receiver and its drawing come with the
// environment rendering; until then this keeps what it is given (size, shader, texture,
// caster, receiver), answers its set-up and drawing through a script that tests set (true
// without one) and counts its draws.
#include "engine/main/NiPointer.h"

#include <cstdint>
#include <functional>

class NiAVObject;
class NiNode;
class NiRenderer;
class NiShader;
class NiTexture;

class ShadowGeometry
{
public:
    struct Script
    {
        std::function<bool(const ShadowGeometry&)> initialize;
        std::function<bool(const ShadowGeometry&)> render;
    };
    static void SetScript(const Script* script); // null restores the stand-in

    ShadowGeometry();
    ~ShadowGeometry();
    ShadowGeometry(const ShadowGeometry&) = delete;
    ShadowGeometry& operator=(const ShadowGeometry&) = delete;

    // The shadow texture is 2 to the size exponent texels wide.
    bool Initialize(uint32_t sizeExponent, uint32_t maxCasters, NiShader* shader,
                    NiTexture* texture);
    void SetCaster(NiAVObject* caster);
    void SetReceiver(NiAVObject* ground);
    bool Render(NiRenderer* context, NiShader* shader, bool dirty, bool stale);
    // The node that draws the shadow.
    NiNode* GetNode() const;

    // Raised when the caster moved; cleared by a successful draw.
    bool m_Update = false;

    uint32_t GetSizeExponent() const { return m_SizeExponent; }
    NiShader* GetInitShader() const { return m_InitShader; }
    NiTexture* GetTexture() const { return m_Texture; }
    NiAVObject* GetCaster() const { return m_Caster; }
    NiAVObject* GetReceiver() const { return m_Receiver; }
    NiShader* GetLastRenderShader() const { return m_LastRenderShader; }
    bool GetLastDirty() const { return m_LastDirty; }
    bool GetLastStale() const { return m_LastStale; }
    uint32_t GetRenderCount() const { return m_Renders; }

private:
    NiPointer<NiNode> m_Node;
    uint32_t m_SizeExponent = 0;
    NiPointer<NiShader> m_InitShader;
    NiPointer<NiTexture> m_Texture;
    NiPointer<NiAVObject> m_Caster;
    NiPointer<NiAVObject> m_Receiver;
    NiPointer<NiShader> m_LastRenderShader;
    bool m_LastDirty = false;
    bool m_LastStale = false;
    uint32_t m_Renders = 0;
};
