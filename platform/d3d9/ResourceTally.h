#pragma once
// The live resources of a device by type (surfaces of their own, volumes, textures, volume and
// cube textures, vertex and index buffers), with their bytes, and the resource-manager query
// that reports them: every live resource counts as in the working set.
#include "platform/d3d9/D3D9.h"
#include "platform/d3d9/D3D9ResourceStats.h"

#include <array>
#include <atomic>
#include <cstdint>
#include <cstring>
#include <memory>

namespace platform
{
class ResourceTally
{
public:
    void Add(D3DRESOURCETYPE type, uint64_t bytes)
    {
        if (type >= D3DRTYPECOUNT)
            return;
        m_count[type].fetch_add(1);
        m_bytes[type].fetch_add(bytes);
    }
    void Remove(D3DRESOURCETYPE type, uint64_t bytes)
    {
        if (type >= D3DRTYPECOUNT)
            return;
        m_count[type].fetch_sub(1);
        m_bytes[type].fetch_sub(bytes);
    }
    uint64_t Count(D3DRESOURCETYPE type) const { return type < D3DRTYPECOUNT ? m_count[type].load() : 0; }
    uint64_t Bytes(D3DRESOURCETYPE type) const { return type < D3DRTYPECOUNT ? m_bytes[type].load() : 0; }
    // Counts into WorkingSet and TotalManaged, bytes into WorkingSetBytes and TotalBytes (held
    // at the 32-bit limit); every other field 0.
    void Fill(D3DDEVINFO_RESOURCEMANAGER& info) const
    {
        info = D3DDEVINFO_RESOURCEMANAGER{};
        for (uint32_t type = 1; type < D3DRTYPECOUNT; ++type)
        {
            D3DRESOURCESTATS& s = info.stats[type];
            s.WorkingSet = s.TotalManaged = Clamp(m_count[type].load());
            s.WorkingSetBytes = s.TotalBytes = Clamp(m_bytes[type].load());
        }
    }

private:
    static uint32_t Clamp(uint64_t value) { return value > 0xFFFFFFFFu ? 0xFFFFFFFFu : uint32_t(value); }
    std::array<std::atomic<uint64_t>, D3DRTYPECOUNT> m_count{};
    std::array<std::atomic<uint64_t>, D3DRTYPECOUNT> m_bytes{};
};

// One resource's entry: added when set, removed when the owner goes.
class TallyEntry
{
public:
    TallyEntry() = default;
    TallyEntry(const TallyEntry&) = delete;
    TallyEntry& operator=(const TallyEntry&) = delete;
    ~TallyEntry() { Clear(); }
    void Set(std::shared_ptr<ResourceTally> tally, D3DRESOURCETYPE type, uint64_t bytes)
    {
        Clear();
        m_tally = std::move(tally);
        m_type = type;
        m_bytes = bytes;
        if (m_tally)
            m_tally->Add(type, bytes);
    }
    void Clear()
    {
        if (m_tally)
            m_tally->Remove(m_type, m_bytes);
        m_tally.reset();
    }

private:
    std::shared_ptr<ResourceTally> m_tally;
    D3DRESOURCETYPE m_type = D3DRTYPE_SURFACE;
    uint64_t m_bytes = 0;
};

// The resource-manager query: its end is always issued at once, GetData answers the tally as
// it is at that moment.
class ResourceManagerQuery final : public IDirect3DQuery9
{
public:
    explicit ResourceManagerQuery(std::shared_ptr<ResourceTally> tally) : m_tally(std::move(tally)) {}
    uint32_t AddRef() override { return ++m_refs; }
    uint32_t Release() override
    {
        const uint32_t left = --m_refs;
        if (left == 0)
            delete this;
        return left;
    }
    D3DQUERYTYPE GetType() override { return D3DQUERYTYPE_RESOURCEMANAGER; }
    uint32_t GetDataSize() override { return sizeof(D3DDEVINFO_RESOURCEMANAGER); }
    HRESULT Issue(uint32_t flags) override
    {
        if (flags != D3DISSUE_END)
            return D3DERR_INVALIDCALL;
        m_issued = true;
        return D3D_OK;
    }
    HRESULT GetData(void* data, uint32_t size, uint32_t) override
    {
        if (!m_issued)
            return D3DERR_INVALIDCALL;
        if (!data && size == 0)
            return D3D_OK;
        if (!data || size != sizeof(D3DDEVINFO_RESOURCEMANAGER))
            return D3DERR_INVALIDCALL;
        D3DDEVINFO_RESOURCEMANAGER info;
        m_tally->Fill(info);
        std::memcpy(data, &info, sizeof info);
        return D3D_OK;
    }

private:
    ~ResourceManagerQuery() override = default;
    std::shared_ptr<ResourceTally> m_tally;
    std::atomic<uint32_t> m_refs{1};
    bool m_issued = false;
};
} // namespace platform
