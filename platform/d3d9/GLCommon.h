#pragma once
// Inside of the OpenGL device: the OpenGL headers, the state its objects share (the context,
// the lock, names waiting to be deleted on the context's thread, counters) and the format
// table. Included only by the OpenGL device's own sources.
#define GL_GLEXT_PROTOTYPES 1
#include <GL/gl.h>
#include <GL/glext.h>

#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/GLFixedFunction.h"
#include "platform/d3d9/OpenGLDevice.h"
#include "platform/d3d9/ResourceTally.h"

#include <atomic>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace platform::gl
{
class GLContext;

// How a Direct3D format is kept in OpenGL. Formats without a direct upload are converted to
// `internalFormat` through `convert` (one row at a time).
struct FormatInfo
{
    D3DFORMAT format;
    GLenum internalFormat;
    GLenum pixelFormat; // 0: compressed
    GLenum pixelType;
    GLint swizzle[4];
    bool renderable;
    bool depth;
    // Rows of `width` pixels in the Direct3D layout to the upload layout (4 bytes a pixel).
    void (*convert)(const uint8_t* from, uint8_t* to, uint32_t width);
};

// Null for formats the device does not keep.
const FormatInfo* FindFormat(D3DFORMAT format);

// The state every object of one device shares. The device's context belongs to the thread
// that made the device; other threads only touch CPU copies and queue names for deletion.
struct SharedState
{
    std::recursive_mutex mutex;
    std::unique_ptr<GLContext> context;
    std::thread::id owner;
    bool alive = false;

    struct Deletion
    {
        enum Kind
        {
            Texture,
            Buffer,
            Renderbuffer,
            Query
        } kind;
        GLuint name;
    };
    std::vector<Deletion> deletions;

    OpenGLStatistics stats;
    // The live resources, for the resource-manager query.
    std::shared_ptr<ResourceTally> tally = std::make_shared<ResourceTally>();

    // True on the context's thread, with the context made current (several devices may share
    // a thread).
    bool OnOwnerThread();
    // Deletes now on the context's thread, else later.
    void Delete(Deletion::Kind kind, GLuint name);
    // Deletes what other threads queued (on the context's thread).
    void DrainDeletions();
};

using Lock = std::lock_guard<std::recursive_mutex>;

// Reference counting shared by the device's objects.
class RefCounted
{
public:
    RefCounted(const RefCounted&) = delete;
    RefCounted& operator=(const RefCounted&) = delete;

protected:
    RefCounted() = default;
    virtual ~RefCounted() = default;
    uint32_t AddRefImpl() { return ++m_refs; }
    uint32_t ReleaseImpl()
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }

private:
    std::atomic<uint32_t> m_refs{1};
};

// Bytes of one surface in the Direct3D layout (rows of blocks for compressed formats).
uint64_t SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height);
// Levels of a full chain for the extent.
uint32_t FullLevelCount(uint32_t width, uint32_t height = 1, uint32_t depth = 1);
} // namespace platform::gl
