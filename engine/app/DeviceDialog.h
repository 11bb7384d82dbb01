#pragma once
// The device selection dialog's lists and choices: mode (windowed or full screen), adapter,
// resolution (full screen only), multisample value and the 24/32-bit depth option, filled from
// the renderer library's description and refilled as the choices change. RunDeviceDialog
// (NiRendererCreation.h) puts it in front of the user.
#include <cstdint>
#include <string>
#include <vector>

class NiDX9SystemInfo;
class NiDX9AdapterInfo;
class NiDX9DeviceInfo;
class NiDX9DisplayModeInfo;

struct DeviceDialogChoice
{
    uint32_t adapter = 0;
    bool referenceDevice = false; // the chosen device is the reference device
    bool fullscreen = false;
    bool modeChosen = false; // adapter, device and display mode were all chosen (full screen)
    uint32_t width = 640;
    uint32_t height = 480;
    uint32_t d3dFormat = 0; // of the chosen display mode
    uint32_t multisample = 0;
    bool depth24 = true; // the 24/32-bit depth option
};

class DeviceDialog
{
public:
    struct Entry
    {
        std::string text;
        uint32_t value = 0; // adapter ordinal, mode index or multisample value
    };
    static constexpr int kNone = -1;

    explicit DeviceDialog(const NiDX9SystemInfo* info);

    // Initialisation: mode list "Windowed" (selected) and "Fullscreen", every other list
    // filled, depth option checked, ready.
    void Initialize();
    // Changes of the lists while the dialog is ready.
    void SelectMode(bool fullscreen);     // refills all three lists when the mode changed
    void SelectAdapter(int index);        // refills resolutions and multisample values
    void SelectResolution(int index);     // refills multisample values
    void SelectMultisample(int index);
    void SetDepthOption(bool on) { m_depthOption = on; }
    // OK: the choice as the lists stand; CANCEL. Both empty the lists and end the readiness.
    DeviceDialogChoice Accept();
    void Cancel();

    const std::string& GetTitle() const { return m_title; }
    bool IsReady() const { return m_ready; }
    bool IsFullscreen() const { return m_fullscreen; }
    bool GetDepthOption() const { return m_depthOption; }
    const std::vector<Entry>& GetModes() const { return m_modes; }
    const std::vector<Entry>& GetAdapters() const { return m_adapters; }
    const std::vector<Entry>& GetResolutions() const { return m_resolutions; }
    const std::vector<Entry>& GetMultisamples() const { return m_multisamples; }
    int GetSelectedAdapter() const { return m_adapterSelection; }
    int GetSelectedResolution() const { return m_resolutionSelection; }
    int GetSelectedMultisample() const { return m_multisampleSelection; }

private:
    void FillAdapters();
    void FillResolutions();
    void FillMultisamples();
    void ClearLists();

    const NiDX9SystemInfo* m_info;
    std::string m_title = "Select Desired DirectX9 Device";
    bool m_ready = false;
    bool m_fullscreen = false;
    bool m_depthOption = true;
    std::vector<Entry> m_modes;
    std::vector<Entry> m_adapters;
    std::vector<Entry> m_resolutions;
    std::vector<Entry> m_multisamples;
    int m_adapterSelection = kNone;
    int m_resolutionSelection = kNone;
    int m_multisampleSelection = kNone;
    const NiDX9AdapterInfo* m_adapter = nullptr;
    const NiDX9DeviceInfo* m_device = nullptr;
    const NiDX9DisplayModeInfo* m_mode = nullptr;
    uint32_t m_multisample = 0;
};
