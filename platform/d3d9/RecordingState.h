#pragma once
// Inside of the recording runtime: the state its objects share (description, log, counters,
// failures, the registry of live objects) and the helpers that write log lines.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3d9/ResourceTally.h"

#include <deque>
#include <functional>
#include <map>
#include <mutex>
#include <string>
#include <string_view>
#include <vector>

namespace platform
{
struct RecordingState
{
    mutable std::recursive_mutex mutex;
    // The live resources, for the resource-manager query.
    std::shared_ptr<ResourceTally> tally = std::make_shared<ResourceTally>();
    RecordingSystemDesc desc;
    std::map<HWND, std::pair<uint32_t, uint32_t>> windows;

    std::deque<std::string> log;
    bool logging = false;
    std::map<std::string, uint32_t, std::less<>> counts;
    struct Failure
    {
        std::string call;
        HRESULT result;
        int times; // -1: always
        int skip;
    };
    std::vector<Failure> failures;
    bool logReferenceCounting = false;

    uint32_t nextId = 1;
    std::vector<RecordingObject*> live;
    std::vector<RecordingDevice*> devices;
    // Cooperative level per device id (absent: D3D_OK).
    std::map<uint32_t, HRESULT> cooperativeLevels;
    bool loaded = false;

    // Counts a call and answers the failure injected for it (D3D_OK when none).
    HRESULT Enter(std::string_view call);
    void Write(std::string line);

    const RecordingAdapterDesc* Adapter(uint32_t adapter) const
    {
        return adapter < desc.adapters.size() ? &desc.adapters[adapter] : nullptr;
    }
    // The description of a device type on an adapter; null for unknown adapters or types.
    const RecordingDeviceTypeDesc* DeviceType(uint32_t adapter, D3DDEVTYPE type) const;
    std::pair<uint32_t, uint32_t> WindowSize(HWND window) const;
};

using StateLock = std::lock_guard<std::recursive_mutex>;

// One log line in the making: "<prefix>Method(arg, arg)". The constructor counts the call;
// Injected() answers a failure injected for it; Return() writes the line and passes the
// result through.
class RecordingCall
{
public:
    // object null: a device or Direct3D call ("SetRenderState"); else "<Kind>.<Method>".
    RecordingCall(RecordingState& state, const RecordingObject* object, std::string_view method);

    RecordingCall& Arg(std::string_view text);
    RecordingCall& Arg(const char* text) { return Arg(std::string_view(text)); }
    RecordingCall& Arg(const std::string& text) { return Arg(std::string_view(text)); }
    RecordingCall& Arg(uint32_t value);
    RecordingCall& Arg(int32_t value);
    RecordingCall& Arg(float value);
    RecordingCall& Arg(bool value);

    HRESULT Injected() const { return m_injected; }
    HRESULT Return(HRESULT result);

private:
    RecordingState& m_state;
    std::string m_line;
    bool m_first = true;
    HRESULT m_injected;
};

// Argument texts.
std::string FormatText(D3DFORMAT format);
std::string RenderStateText(D3DRENDERSTATETYPE state);
std::string StageStateText(D3DTEXTURESTAGESTATETYPE type);
std::string SamplerStateText(D3DSAMPLERSTATETYPE type);
std::string TransformText(D3DTRANSFORMSTATETYPE state);
std::string PoolText(D3DPOOL pool);
std::string UsageText(uint32_t usage);
std::string LockText(uint32_t flags);
std::string PrimitiveText(D3DPRIMITIVETYPE type);
std::string DevTypeText(D3DDEVTYPE type);
std::string BehaviorText(uint32_t flags);
std::string ResourceTypeText(D3DRESOURCETYPE type);
std::string ClearText(uint32_t flags);
std::string HexText(uint32_t value);
std::string PointerText(const void* pointer); // "null" or 0x...
std::string ObjectText(IUnknown* object);     // "Texture#3", "null" or "foreign"
std::string RectText(const RECT* rect);
std::string PointText(const POINT* point);
std::string MatrixText(const D3DMATRIX* matrix);
std::string ViewportText(const D3DVIEWPORT9* viewport);
std::string LightText(const D3DLIGHT9* light);
std::string MaterialText(const D3DMATERIAL9* material);
std::string ParametersText(const D3DPRESENT_PARAMETERS* parameters);
std::string ElementsText(const std::vector<D3DVERTEXELEMENT9>& elements);
std::string ResultText(HRESULT result);

// Format support per the description.
bool FormatSupported(const RecordingDeviceTypeDesc& type, D3DFORMAT adapterFormat, uint32_t usage,
                     D3DRESOURCETYPE resourceType, D3DFORMAT format);
bool DeviceTypeSupported(const RecordingDeviceTypeDesc& type, D3DFORMAT displayFormat,
                         D3DFORMAT backBufferFormat, bool windowed);
// Quality levels of a multisample type for a format; 0 when not supported.
uint32_t MultiSampleLevels(const RecordingDeviceTypeDesc& type, D3DFORMAT format,
                           D3DMULTISAMPLE_TYPE multiSample);

// Checks and completes present parameters for CreateDevice, Reset and additional swap chains:
// fills a windowed 0 x 0 size from the window, an unknown windowed format from the desktop, a
// back-buffer count of 0 as 1 and (failing) one above the maximum as the maximum.
HRESULT CompletePresentParameters(RecordingState& state, uint32_t adapter, D3DDEVTYPE type,
                                  HWND focusWindow, D3DPRESENT_PARAMETERS& parameters,
                                  bool additionalSwapChain);

// Bytes a resource of the description would take, to refuse absurd sizes.
uint64_t SurfaceBytes(D3DFORMAT format, uint32_t width, uint32_t height, uint32_t pitchPadding);
} // namespace platform
