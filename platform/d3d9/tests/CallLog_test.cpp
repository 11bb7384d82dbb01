/*
 * Makes calls on a recording device and compares the text lines and call counts the driver keeps
 * for them. The log and the counts are separate: counts go on while logging is off, and reference
 * counting is counted but logged only on request. Failures can be injected by call name, so
 * callers' error paths can be driven without a real device. Tests that compare the whole log clear
 * it after making the device, so it holds only their own calls.
 */
#include "RecordingFixture.h"

#include <string>

using namespace platform;
using namespace platform::test;

using CallLog = RecordingTest;

TEST_F(CallLog, EveryCallIsALineWithItsArguments)
{
    ASSERT_NE(Device(), nullptr);
    driver.ClearLog();

    IDirect3DVertexBuffer9* vb = nullptr;
    IDirect3DTexture9* texture = nullptr;
    void* data = nullptr;
    D3DMATRIX scale{};
    // Different diagonal values show which row each number is printed in, and 0.5 shows that
    // fractions come out without trailing zeros.
    scale.m[0][0] = 2;
    scale.m[1][1] = 1;
    scale.m[2][2] = 0.5f;
    scale.m[3][3] = 1;
    device->SetRenderState(D3DRS_ZENABLE, 1);
    device->SetTextureStageState(0, D3DTSS_COLOROP, D3DTOP_MODULATE);
    device->SetSamplerState(1, D3DSAMP_MAGFILTER, D3DTEXF_LINEAR);
    device->SetTransform(D3DTS_WORLDMATRIX(2), &scale);
    device->CreateVertexBuffer(72, D3DUSAGE_DYNAMIC | D3DUSAGE_WRITEONLY,
                               D3DFVF_XYZ | D3DFVF_NORMAL | D3DFVF_DIFFUSE | D3DFVF_TEX1,
                               D3DPOOL_DEFAULT, &vb);
    vb->Lock(0, 0, &data, D3DLOCK_DISCARD);
    vb->Unlock();
    device->CreateTexture(64, 32, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED, &texture);
    device->SetTexture(0, texture);
    device->SetTexture(1, nullptr);
    device->SetRenderState(static_cast<D3DRENDERSTATETYPE>(250), 0);
    device->SetFVF(0x152);

    // Object names carry a number given at run time, so the expected lines are built from them
    // instead of being spelled out.
    const std::string vbName = AsRecordingObject(vb)->Name();
    const std::string textureName = AsRecordingObject(texture)->Name();
    // Usage flags are printed in the log's own order, not the order of the source:
    // DYNAMIC|WRITEONLY comes out as WRITEONLY|DYNAMIC. State values stay plain numbers, so
    // D3DTOP_MODULATE is 4. A result is added after an arrow only when the call fails.
    const std::vector<std::string> expected = {
        "SetRenderState(D3DRS_ZENABLE, 1)",
        "SetTextureStageState(0, D3DTSS_COLOROP, 4)",
        "SetSamplerState(1, D3DSAMP_MAGFILTER, 2)",
        "SetTransform(D3DTS_WORLDMATRIX(2), [2 0 0 0; 0 1 0 0; 0 0 0.5 0; 0 0 0 1])",
        "CreateVertexBuffer(72, D3DUSAGE_WRITEONLY|D3DUSAGE_DYNAMIC, 0x152, D3DPOOL_DEFAULT)",
        vbName + ".Lock(0, 0, D3DLOCK_DISCARD)",
        vbName + ".Unlock()",
        "CreateTexture(64, 32, 1, 0, D3DFMT_DXT5, D3DPOOL_MANAGED)",
        "SetTexture(0, " + textureName + ")",
        "SetTexture(1, null)",
        "SetRenderState(250, 0) -> D3DERR_INVALIDCALL",
        "SetFVF(0x152)",
    };
    EXPECT_EQ(driver.Log(), expected);
    // rfind with position 0 can match only at the start, which makes this a prefix check.
    EXPECT_EQ(vbName.rfind("VertexBuffer#", 0), 0u);
    EXPECT_EQ(driver.LogLines("SetTexture(").size(), 2u);
    // Refused calls count too: the one for ZENABLE and the one for state 250 make 2.
    EXPECT_EQ(driver.CallCount("SetRenderState"), 2u);
    EXPECT_EQ(driver.CallCount("VertexBuffer.Lock"), 1u);
    EXPECT_EQ(driver.CallCount("DrawPrimitive"), 0u);

    // Clearing the log also sets the call counts back to zero.
    driver.ClearLog();
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(driver.CallCount("SetRenderState"), 0u);
    texture->Release();
    vb->Release();
}

TEST_F(CallLog, InjectedFailuresSkipAndCount)
{
    ASSERT_NE(Device(), nullptr);
    driver.ClearLog();
    // Lets 1 call through, then fails 2, which gives the pattern of the table below: OK, E_FAIL,
    // E_FAIL, OK, OK.
    driver.FailCall("SetRenderState", E_FAIL, 2, 1);
    const HRESULT expected[] = {D3D_OK, E_FAIL, E_FAIL, D3D_OK, D3D_OK};
    for (HRESULT e : expected)
        EXPECT_EQ(device->SetRenderState(D3DRS_LIGHTING, 0), e);
    const std::vector<std::string> lines = driver.Log();
    ASSERT_EQ(lines.size(), 5u);
    EXPECT_EQ(lines[1], "SetRenderState(D3DRS_LIGHTING, 0) -> E_FAIL");
    EXPECT_EQ(lines[3], "SetRenderState(D3DRS_LIGHTING, 0)");
    // An injected failure changes nothing.
    EXPECT_EQ(AsRecordingDevice(device)->RenderState(D3DRS_LIGHTING), 0u);

    // Calls on objects are named by their kind; output pointers are cleared.
    IDirect3DVertexBuffer9* vb = nullptr;
    ASSERT_EQ(device->CreateVertexBuffer(16, 0, 0, D3DPOOL_MANAGED, &vb), D3D_OK);
    // Without a count the failure stays in force until ClearFailures.
    driver.FailCall("VertexBuffer.Lock", D3DERR_INVALIDCALL);
    // Starts as a non-null pointer so that the null seen afterwards must have been written by the
    // failing call.
    void* data = vb;
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3DERR_INVALIDCALL);
    EXPECT_EQ(data, nullptr);
    EXPECT_FALSE(static_cast<RecordingVertexBuffer*>(vb)->IsLocked());
    driver.ClearFailures();
    EXPECT_EQ(vb->Lock(0, 0, &data, 0), D3D_OK);
    vb->Unlock();

    driver.FailCall("CreateTexture", D3DERR_OUTOFVIDEOMEMORY);
    IDirect3DTexture9* texture = reinterpret_cast<IDirect3DTexture9*>(vb);
    for (int i = 0; i < 3; ++i)
    {
        EXPECT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
                  D3DERR_OUTOFVIDEOMEMORY);
        EXPECT_EQ(texture, nullptr);
    }
    vb->Release();
}

TEST_F(CallLog, ReferenceCountingIsCountedAndLoggedOnRequest)
{
    ASSERT_NE(Device(), nullptr);
    IDirect3DTexture9* texture = nullptr;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED, &texture),
              D3D_OK);
    const std::string name = AsRecordingObject(texture)->Name();
    driver.ClearLog();

    EXPECT_EQ(texture->AddRef(), 2u);
    EXPECT_EQ(texture->Release(), 1u);
    // Both calls are counted below although neither left a line.
    EXPECT_TRUE(driver.Log().empty());
    EXPECT_EQ(driver.CallCount("Texture.AddRef"), 1u);
    EXPECT_EQ(driver.CallCount("Texture.Release"), 1u);

    driver.SetLogReferenceCounting(true);
    texture->AddRef();
    texture->Release();
    const std::vector<std::string> expected = {name + ".AddRef()", name + ".Release()"};
    EXPECT_EQ(driver.Log(), expected);
    // Gives back the reference from CreateTexture, the last one, so no texture is left alive.
    texture->Release();
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
}

TEST_F(CallLog, ShaderConstantCallsShowEveryValueOfTheirRegisters)
{
    ASSERT_NE(Device(), nullptr);
    driver.ClearLog();
    const float floats[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    const int32_t ints[8] = {1, 2, 3, 4, 5, 6, 7, 8};
    device->SetVertexShaderConstantF(0, floats, 2);
    device->SetPixelShaderConstantI(1, ints, 1);
    device->SetVertexShaderConstantB(2, ints, 3);
    device->SetPixelShaderConstantF(0, nullptr, 1);
    const std::vector<std::string> expected = {
        "SetVertexShaderConstantF(0, [1 2 3 4 5 6 7 8], 2)",
        "SetPixelShaderConstantI(1, [1 2 3 4], 1)",
        "SetVertexShaderConstantB(2, [1 2 3], 3)",
        "SetPixelShaderConstantF(0, null, 1) -> D3DERR_INVALIDCALL",
    };
    EXPECT_EQ(driver.Log(), expected);
}

TEST_F(CallLog, TheLogIsOffUntilTurnedOnAndKeepsOnlyItsLastLines)
{
    // A second driver, because the fixture's own already has logging turned on.
    RecordingDriver quiet;
    quiet.Install();
    IDirect3D9* d3d = LoadDirect3D9()(D3D_SDK_VERSION);
    ASSERT_NE(d3d, nullptr);
    EXPECT_EQ(d3d->GetAdapterCount(), 1u);
    EXPECT_TRUE(quiet.Log().empty());
    EXPECT_EQ(quiet.CallCount("GetAdapterCount"), 1u);

    quiet.SetLogging(true);
    for (size_t i = 0; i < RecordingDriver::kLogLimit + 10; ++i)
        d3d->GetAdapterCount();
    const std::vector<std::string> log = quiet.Log();
    EXPECT_EQ(log.size(), RecordingDriver::kLogLimit);
    // The 10 calls beyond the limit push out old lines but still count, and so does the one made
    // before logging began: limit + 10 + 1.
    EXPECT_EQ(quiet.CallCount("GetAdapterCount"), RecordingDriver::kLogLimit + 11);
    d3d->Release();
    FreeDirect3D9();
    // Puts the fixture's driver back in place before quiet goes out of scope.
    driver.Install();
}
