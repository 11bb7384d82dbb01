/*
 * Answers Direct3D 9 adapter and capability queries from the adapter and device type descriptions
 * held in a shared RecordingState, and creates recording devices on that same state. Each query
 * takes the state's mutex, opens a RecordingCall with its name, adds arguments as text where it
 * has them, and passes its result through Return. Methods that return an HRESULT also ask the call
 * for an injected result, and a nonzero one ends the method before any description is looked up.
 * CreateDevice validates its input in several steps and then hands the state and a copy of the
 * presentation parameters to a new RecordingDevice.
 */
#include "platform/d3d9/D3D9Info.h"
#include "platform/d3d9/RecordingState.h"

#include <cstring>

namespace platform
{
namespace
{
// Copies at most size - 1 characters and then terminates, so long text is cut instead of
// overrunning the field. With size 32 and a 40-character text, n is 31 and the terminator lands at
// index 31. The size must be at least 1, because size - 1 is unsigned and would wrap at 0.
void CopyText(char* destination, size_t size, const std::string& text)
{
    const size_t n = std::min(size - 1, text.size());
    std::memcpy(destination, text.data(), n);
    destination[n] = 0;
}

// Maps creation flags to a RecordingVertexProcessing value, or -1 when the combination is invalid.
// CreateDevice uses the result as an array index, so it has to reject negatives first.
int VertexProcessingKind(uint32_t flags)
{
    // Keeping all three bits lets the equality tests below demand exactly one kind. Software plus
    // hardware leaves two bits set, equals none of the single flags and ends at -1.
    const uint32_t vp =
        flags & (D3DCREATE_SOFTWARE_VERTEXPROCESSING | D3DCREATE_HARDWARE_VERTEXPROCESSING |
                 D3DCREATE_MIXED_VERTEXPROCESSING);
    if (vp == D3DCREATE_HARDWARE_VERTEXPROCESSING)
        return (flags & D3DCREATE_PUREDEVICE)
                   ? static_cast<int>(RecordingVertexProcessing::Pure)
                   : static_cast<int>(RecordingVertexProcessing::Hardware);
    if (flags & D3DCREATE_PUREDEVICE)
        return -1; // a pure device needs hardware processing
    if (vp == D3DCREATE_MIXED_VERTEXPROCESSING)
        return static_cast<int>(RecordingVertexProcessing::Mixed);
    if (vp == D3DCREATE_SOFTWARE_VERTEXPROCESSING)
        return static_cast<int>(RecordingVertexProcessing::Software);
    return -1; // none or more than one kind
}
} // namespace

RecordingDirect3D::RecordingDirect3D(std::shared_ptr<RecordingState> state)
    : RecordingObject(std::move(state), "Direct3D")
{
}

uint32_t RecordingDirect3D::GetAdapterCount()
{
    // The lock is declared before the call record, so it is destroyed after it and the mutex stays
    // held until the record is finished. Keep this order in every method here.
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetAdapterCount");
    // The return value is a count, not an HRESULT, so success is recorded and no injected result
    // is consulted.
    call.Return(D3D_OK);
    return static_cast<uint32_t>(m_state->desc.adapters.size());
}

HRESULT RecordingDirect3D::GetAdapterIdentifier(uint32_t adapter, uint32_t flags,
                                                D3DADAPTER_IDENTIFIER9* identifier)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetAdapterIdentifier");
    call.Arg(adapter).Arg(HexText(flags));
    // D3D_OK is zero, so any nonzero injected value is returned here, ahead of the argument
    // checks, and the output structure stays untouched.
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingAdapterDesc* a = m_state->Adapter(adapter);
    if (!a || !identifier)
        return call.Return(D3DERR_INVALIDCALL);
    *identifier = {};
    // The structure was zeroed just above, so fields not assigned here, such as the driver
    // version, read as zero.
    CopyText(identifier->Driver, sizeof identifier->Driver, a->driver);
    CopyText(identifier->Description, sizeof identifier->Description, a->description);
    CopyText(identifier->DeviceName, sizeof identifier->DeviceName, a->deviceName);
    identifier->VendorId = a->vendorId;
    identifier->DeviceId = a->deviceId;
    return call.Return(D3D_OK);
}

uint32_t RecordingDirect3D::GetAdapterModeCount(uint32_t adapter, D3DFORMAT format)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetAdapterModeCount");
    call.Arg(adapter).Arg(FormatText(format));
    // Success is recorded before the lookup, so an unknown adapter also shows as D3D_OK in the
    // record while the caller gets 0.
    call.Return(D3D_OK);
    const RecordingAdapterDesc* a = m_state->Adapter(adapter);
    if (!a)
        return 0;
    uint32_t count = 0;
    for (const D3DDISPLAYMODE& m : a->modes)
        if (m.Format == format)
            ++count;
    return count;
}

HRESULT RecordingDirect3D::EnumAdapterModes(uint32_t adapter, D3DFORMAT format, uint32_t mode,
                                            D3DDISPLAYMODE* displayMode)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "EnumAdapterModes");
    call.Arg(adapter).Arg(FormatText(format)).Arg(mode);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingAdapterDesc* a = m_state->Adapter(adapter);
    if (!a || !displayMode)
        return call.Return(D3DERR_INVALIDCALL);
    // Counts only modes of the requested format, so valid values of mode run from 0 to
    // GetAdapterModeCount - 1 for that format. If the list holds formats A, B, A, then asking for
    // A with mode 1 returns the third entry.
    uint32_t index = 0;
    for (const D3DDISPLAYMODE& m : a->modes)
    {
        if (m.Format != format)
            continue;
        if (index++ == mode)
        {
            *displayMode = m;
            return call.Return(D3D_OK);
        }
    }
    // Reached when mode is past the last match, which is how a caller looping until failure finds
    // the end.
    return call.Return(D3DERR_INVALIDCALL);
}

HRESULT RecordingDirect3D::GetAdapterDisplayMode(uint32_t adapter, D3DDISPLAYMODE* displayMode)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetAdapterDisplayMode");
    call.Arg(adapter);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingAdapterDesc* a = m_state->Adapter(adapter);
    if (!a || !displayMode)
        return call.Return(D3DERR_INVALIDCALL);
    *displayMode = a->desktop;
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::CheckDeviceType(uint32_t adapter, D3DDEVTYPE deviceType,
                                           D3DFORMAT displayFormat, D3DFORMAT backBufferFormat,
                                           bool windowed)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CheckDeviceType");
    call.Arg(adapter)
        .Arg(DevTypeText(deviceType))
        .Arg(FormatText(displayFormat))
        .Arg(FormatText(backBufferFormat))
        .Arg(windowed);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    if (!t)
        return call.Return(D3DERR_INVALIDCALL);
    // An unknown adapter or type is an invalid call, whereas a known type that is unavailable or
    // lacks the combination is reported as not available.
    if (!t->available || !DeviceTypeSupported(*t, displayFormat, backBufferFormat, windowed))
        return call.Return(D3DERR_NOTAVAILABLE);
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::CheckDeviceFormat(uint32_t adapter, D3DDEVTYPE deviceType,
                                             D3DFORMAT adapterFormat, uint32_t usage,
                                             D3DRESOURCETYPE resourceType, D3DFORMAT checkFormat)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CheckDeviceFormat");
    call.Arg(adapter)
        .Arg(DevTypeText(deviceType))
        .Arg(FormatText(adapterFormat))
        .Arg(UsageText(usage))
        .Arg(ResourceTypeText(resourceType))
        .Arg(FormatText(checkFormat));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    if (!t)
        return call.Return(D3DERR_INVALIDCALL);
    if (!t->available || !FormatSupported(*t, adapterFormat, usage, resourceType, checkFormat))
        return call.Return(D3DERR_NOTAVAILABLE);
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::CheckDeviceMultiSampleType(uint32_t adapter, D3DDEVTYPE deviceType,
                                                      D3DFORMAT surfaceFormat, bool windowed,
                                                      D3DMULTISAMPLE_TYPE multiSample,
                                                      uint32_t* qualityLevels)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CheckDeviceMultiSampleType");
    call.Arg(adapter)
        .Arg(DevTypeText(deviceType))
        .Arg(FormatText(surfaceFormat))
        .Arg(windowed)
        .Arg(static_cast<uint32_t>(multiSample));
    // Cleared before any early return, so a caller never reads a stale level count after a
    // failure. The pointer is optional.
    if (qualityLevels)
        *qualityLevels = 0;
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    if (!t || multiSample > D3DMULTISAMPLE_16_SAMPLES)
        return call.Return(D3DERR_INVALIDCALL);
    // Zero levels stands for unsupported, which lets an unavailable device type share the same
    // failure path.
    const uint32_t levels = t->available ? MultiSampleLevels(*t, surfaceFormat, multiSample) : 0;
    if (levels == 0)
        return call.Return(D3DERR_NOTAVAILABLE);
    if (qualityLevels)
        *qualityLevels = levels;
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::CheckDepthStencilMatch(uint32_t adapter, D3DDEVTYPE deviceType,
                                                  D3DFORMAT adapterFormat,
                                                  D3DFORMAT renderTargetFormat,
                                                  D3DFORMAT depthStencilFormat)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CheckDepthStencilMatch");
    call.Arg(adapter)
        .Arg(DevTypeText(deviceType))
        .Arg(FormatText(adapterFormat))
        .Arg(FormatText(renderTargetFormat))
        .Arg(FormatText(depthStencilFormat));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    if (!t)
        return call.Return(D3DERR_INVALIDCALL);
    // The depth format must first be usable as a depth-stencil surface under this adapter format;
    // only then are pairings considered.
    if (!t->available || !FormatSupported(*t, adapterFormat, D3DUSAGE_DEPTHSTENCIL,
                                          D3DRTYPE_SURFACE, depthStencilFormat))
        return call.Return(D3DERR_NOTAVAILABLE);
    // Pairs match unless listed, so the description names just the exceptions, each as render
    // target format first and depth format second.
    for (const auto& [rt, ds] : t->depthStencilMismatches)
        if (rt == renderTargetFormat && ds == depthStencilFormat)
            return call.Return(D3DERR_NOTAVAILABLE);
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::GetDeviceCaps(uint32_t adapter, D3DDEVTYPE deviceType, D3DCAPS9* caps)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "GetDeviceCaps");
    call.Arg(adapter).Arg(DevTypeText(deviceType));
    if (HRESULT hr = call.Injected())
        return call.Return(hr);
    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    // A missing device type on an existing adapter is not an invalid call here; it falls through
    // to the not available result below.
    if (!caps || (!t && !m_state->Adapter(adapter)))
        return call.Return(D3DERR_INVALIDCALL);
    if (!t || !t->available)
        return call.Return(D3DERR_NOTAVAILABLE);
    *caps = t->caps;
    // Overwrites whatever the described caps hold, so these two fields agree with the caller's
    // request.
    caps->DeviceType = deviceType;
    caps->AdapterOrdinal = adapter;
    return call.Return(D3D_OK);
}

HRESULT RecordingDirect3D::CreateDevice(uint32_t adapter, D3DDEVTYPE deviceType, HWND focusWindow,
                                        uint32_t behaviorFlags, D3DPRESENT_PARAMETERS* parameters,
                                        IDirect3DDevice9** device)
{
    StateLock lock(m_state->mutex);
    RecordingCall call(*m_state, nullptr, "CreateDevice");
    call.Arg(adapter)
        .Arg(DevTypeText(deviceType))
        .Arg(PointerText(focusWindow))
        .Arg(BehaviorText(behaviorFlags))
        .Arg(ParametersText(parameters));
    // Cleared first so that every failure below leaves the caller with a null device.
    if (device)
        *device = nullptr;
    // Unlike in the other methods, null pointers are rejected before the injected result is asked
    // for.
    if (!device || !parameters)
        return call.Return(D3DERR_INVALIDCALL);
    if (HRESULT hr = call.Injected())
        return call.Return(hr);

    const RecordingDeviceTypeDesc* t = m_state->DeviceType(adapter, deviceType);
    if (!m_state->Adapter(adapter) ||
        (deviceType != D3DDEVTYPE_HAL && deviceType != D3DDEVTYPE_REF))
        return call.Return(D3DERR_INVALIDCALL);
    if (!t->available)
        return call.Return(D3DERR_NOTAVAILABLE);
    // The kind must be known to be non-negative before it indexes createResult below.
    const int kind = VertexProcessingKind(behaviorFlags);
    if (kind < 0)
        return call.Return(D3DERR_INVALIDCALL);
    if (HRESULT hr = CompletePresentParameters(*m_state, adapter, deviceType, focusWindow,
                                               *parameters, false))
        return call.Return(hr);
    // A result configured for this vertex processing kind can fail creation, for example refusing
    // hardware while software succeeds. It is consulted only after the parameters have been
    // accepted.
    if (HRESULT hr = t->createResult[kind])
        return call.Return(hr);

    // Copied after CompletePresentParameters has run, so changes it makes to the parameters reach
    // the device. The focus window fallback goes into the copy alone, and the caller's structure
    // keeps its null window.
    D3DPRESENT_PARAMETERS pp = *parameters;
    if (!pp.hDeviceWindow)
        pp.hDeviceWindow = focusWindow;
    *device = new RecordingDevice(m_state, adapter, deviceType, focusWindow, behaviorFlags, pp);
    return call.Return(D3D_OK);
}
} // namespace platform
