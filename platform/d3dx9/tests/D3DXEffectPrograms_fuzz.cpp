// libFuzzer target: effect text with shader programs ("compile" or "asm" somewhere in it) made
// into an effect on the recording device, reflected, and run through every pass of every
// technique: the programs are assembled or compiled and translated as the game's effects are.
// Texts without programs are the effect layer's own target. The preprocessor and the compilers
// run in child processes; their sanitizer findings are reported as the target's.
#include "platform/d3d9/RecordingDevice.h"
#include "platform/d3dx9/D3DXEffect.h"
#include "platform/shadercode/IsolatedCall.h"

#include <algorithm>
#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <string_view>

using namespace platform;

namespace
{
// Built on the first call and shared by all later inputs of the process; it is never released. A
// set-up that fails aborts, so it cannot pass for an input that was merely refused.
IDirect3DDevice9* Device()
{
    static IDirect3DDevice9* s_device = []
    {
        // Static because the device returned below outlives this lambda and goes on using the
        // driver.
        static RecordingDriver driver;
        driver.Install();
        Direct3DCreate9Function create = LoadDirect3D9();
        IDirect3D9* d3d = create ? create(D3D_SDK_VERSION) : nullptr;
        if (!d3d)
            std::abort();
        D3DPRESENT_PARAMETERS pp{};
        pp.BackBufferFormat = D3DFMT_UNKNOWN;
        pp.BackBufferCount = 1;
        pp.SwapEffect = D3DSWAPEFFECT_DISCARD;
        pp.hDeviceWindow = reinterpret_cast<HWND>(0x100);
        pp.Windowed = true;
        IDirect3DDevice9* device = nullptr;
        if (d3d->CreateDevice(0, D3DDEVTYPE_HAL, pp.hDeviceWindow,
                              D3DCREATE_HARDWARE_VERTEXPROCESSING, &pp, &device) != D3D_OK)
            std::abort();
        return device;
    }();
    return s_device;
}

// Walks the annotations of a parameter or a technique by index until a null handle ends the loop,
// so no count is needed. Each annotation is read both as a string and as a float whatever its
// type, and the results are dropped: only the calls matter.
void Reflect(ID3DXEffect* fx, D3DXHANDLE object)
{
    D3DXPARAMETER_DESC pd{};
    for (uint32_t a = 0; D3DXHANDLE h = fx->GetAnnotation(object, a); ++a)
    {
        fx->GetParameterDesc(h, &pd);
        const char* text = nullptr;
        float f[16];
        fx->GetString(h, &text);
        fx->GetFloatArray(h, f, 1);
    }
}
} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Inputs above 1 MiB (1,048,576 bytes) are skipped, which also keeps the later cast of the
    // size to 32 bits exact.
    if (size > (1u << 20))
        return 0;
    std::string_view text(reinterpret_cast<const char*>(data), size);
    bool programs = false;
    for (std::string_view word : {"compile", "asm"})
    {
        // Only the text's side is lowered, so the words in the list must be lower case. It is a
        // plain substring match: "COMPILE" counts, and so does "plasma" through its "asm". The
        // cast to uint8_t keeps bytes from 0x80 up from reaching tolower as negative values.
        auto it = std::search(text.begin(), text.end(), word.begin(), word.end(),
                              [](char a, char b) { return std::tolower(uint8_t(a)) == b; });
        programs = programs || it != text.end();
    }
    if (!programs)
        return 0;
    // The initialiser runs once, for the first input that holds a program, and must stay ahead of
    // D3DXCreateEffect so that the setting is in force when the first effect is made.
    static const bool s_reporting = []
    {
        shadercode::SetReportChildSanitizerFindings(true);
        return true;
    }();
    (void)s_reporting;
    ID3DXEffect* fx = nullptr;
    ID3DXBuffer* errors = nullptr;
    HRESULT hr = D3DXCreateEffect(Device(), data, static_cast<uint32_t>(size), nullptr, nullptr, 0,
                                  nullptr, &fx, &errors);
    // Released before the result is looked at, so neither the early return nor a success that came
    // with messages leaks the buffer.
    if (errors)
        errors->Release();
    if (FAILED(hr) || !fx)
        return 0;
    D3DXEFFECT_DESC desc{};
    fx->GetDesc(&desc);
    for (uint32_t i = 0; i < desc.Parameters; ++i)
    {
        D3DXHANDLE h = fx->GetParameter(nullptr, i);
        D3DXPARAMETER_DESC pd{};
        fx->GetParameterDesc(h, &pd);
        Reflect(fx, h);
        D3DXVECTOR4 v{1, 2, 3, 4};
        D3DMATRIX m{};
        // Every parameter gets a vector and then a zero matrix regardless of its type, so
        // mismatched types are exercised as well; the results are ignored on purpose.
        fx->SetVector(h, &v);
        fx->SetMatrix(h, &m);
        fx->GetMatrixTranspose(h, &m);
        // Without the guard a count of 0 would wrap to index 0xFFFFFFFF; with 4 elements the last
        // one, 3, is fetched.
        if (pd.Elements)
            fx->GetParameterElement(h, pd.Elements - 1);
    }
    for (uint32_t t = 0; t < desc.Techniques; ++t)
    {
        D3DXHANDLE technique = fx->GetTechnique(t);
        Reflect(fx, technique);
        fx->ValidateTechnique(technique);
        // The result of ValidateTechnique is not consulted, so a technique that fails validation
        // is still tried here.
        if (FAILED(fx->SetTechnique(technique)))
            continue;
        uint32_t passes = 0;
        // A Begin that fails is not paired with End; the continue skips both the passes and the
        // End below.
        if (FAILED(fx->Begin(&passes, 0)))
            continue;
        for (uint32_t p = 0; p < passes; ++p)
        {
            D3DXPASS_DESC pass{};
            fx->GetPassDesc(fx->GetPass(technique, p), &pass);
            fx->BeginPass(p);
            fx->CommitChanges();
            fx->EndPass();
        }
        fx->End();
    }
    fx->Release();
    return 0;
}
