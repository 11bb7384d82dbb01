#pragma once
// The OpenGL state the device last sent, so that a draw sends only what changed. Counts the
// calls it makes and the calls it finds redundant. Context thread only.
#include "platform/d3d9/GLCommon.h"

#include <array>
#include <cstring>

namespace platform::gl
{
class GLStateCache
{
public:
    explicit GLStateCache(OpenGLStatistics& stats) : m_stats(stats) {}

    // Forgets everything (after a context change or calls made around the cache).
    void Invalidate()
    {
        m_enables.fill(kUnknown);
        m_values.fill(~0ull);
        m_textures.fill(~0u);
        m_samplers.fill(~0u);
        m_activeUnit = ~0u;
        m_program = ~0u;
        m_arrayBuffer = ~0u;
    }

    void Enable(GLenum cap, bool on, uint32_t slot)
    {
        const uint8_t want = on ? 1 : 0;
        if (m_enables[slot] == want)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        m_enables[slot] = want;
        ++m_stats.stateCallsMade;
        if (on)
            glEnable(cap);
        else
            glDisable(cap);
    }

    // A state of up to 64 bits, set through `apply` when it differs from the kept one.
    template <class F> void Set(uint32_t slot, uint64_t value, F&& apply)
    {
        if (m_values[slot] == value)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        m_values[slot] = value;
        ++m_stats.stateCallsMade;
        apply();
    }

    void ActiveUnit(uint32_t unit)
    {
        if (m_activeUnit == unit)
            return;
        m_activeUnit = unit;
        glActiveTexture(GL_TEXTURE0 + unit);
    }

    void BindTexture(uint32_t unit, GLenum target, GLuint name)
    {
        const uint32_t key = name ^ (uint32_t(target) << 20);
        if (m_textures[unit] == key)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        ActiveUnit(unit);
        m_textures[unit] = key;
        ++m_stats.stateCallsMade;
        glBindTexture(target, name);
    }
    // The unit's binding was changed outside the cache (it is now `name` on `target`).
    void NoteTexture(uint32_t unit, GLenum target, GLuint name)
    {
        m_textures[unit] = name ^ (uint32_t(target) << 20);
    }
    void ForgetTexture(uint32_t unit) { m_textures[unit] = ~0u; }

    void BindSampler(uint32_t unit, GLuint sampler)
    {
        if (m_samplers[unit] == sampler)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        m_samplers[unit] = sampler;
        ++m_stats.stateCallsMade;
        glBindSampler(unit, sampler);
    }

    void UseProgram(GLuint program)
    {
        if (m_program == program)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        m_program = program;
        ++m_stats.stateCallsMade;
        glUseProgram(program);
    }

    void BindArrayBuffer(GLuint buffer)
    {
        if (m_arrayBuffer == buffer)
        {
            ++m_stats.stateCallsSaved;
            return;
        }
        m_arrayBuffer = buffer;
        ++m_stats.stateCallsMade;
        glBindBuffer(GL_ARRAY_BUFFER, buffer);
    }

    static constexpr uint32_t kSlots = 64;

private:
    static constexpr uint8_t kUnknown = 2;
    OpenGLStatistics& m_stats;
    std::array<uint8_t, kSlots> m_enables{};
    std::array<uint64_t, kSlots> m_values{};
    std::array<uint32_t, 32> m_textures{};
    std::array<uint32_t, 32> m_samplers{};
    uint32_t m_activeUnit = ~0u;
    GLuint m_program = ~0u;
    GLuint m_arrayBuffer = ~0u;
};
} // namespace platform::gl
