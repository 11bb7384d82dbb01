/*
 * Stresses a multithreaded device: three threads create, lock and release managed textures while
 * the main thread switches a render state. The threads only count their failures; once they are
 * joined, the main thread checks that count against the recording driver's call counts and live
 * objects.
 */
#include "RecordingFixture.h"

#include <atomic>
#include <thread>
#include <vector>

using namespace platform;
using namespace platform::test;

using Threads = RecordingTest;

// Loading threads make and fill textures while the main thread sets states; the device, its
// log and its registry of objects must stay whole.
TEST_F(Threads, LoadingThreadsMakeTexturesWhileTheMainThreadDraws)
{
    ASSERT_NE(Device(D3DCREATE_HARDWARE_VERTEXPROCESSING | D3DCREATE_MULTITHREADED), nullptr);
    constexpr int kLoaders = 3;
    constexpr int kTextures = 100;
    std::atomic<int> failures{0};
    std::vector<std::thread> loaders;
    for (int t = 0; t < kLoaders; ++t)
        loaders.emplace_back(
            [&]
            {
                for (int i = 0; i < kTextures; ++i)
                {
                    IDirect3DTexture9* texture = nullptr;
                    // Zero levels asks for the full chain (16, 8, 4, 2, 1), so level 1 below
                    // exists and is 8 x 8.
                    if (device->CreateTexture(16, 16, 0, 0, D3DFMT_A8R8G8B8, D3DPOOL_MANAGED,
                                              &texture) != D3D_OK)
                    {
                        ++failures;
                        continue;
                    }
                    IDirect3DSurface9* level = nullptr;
                    D3DLOCKED_RECT locked{};
                    if (texture->GetSurfaceLevel(1, &level) != D3D_OK ||
                        level->LockRect(&locked, nullptr, 0) != D3D_OK)
                        ++failures;
                    else
                    {
                        static_cast<uint8_t*>(locked.pBits)[0] = 1;
                        level->UnlockRect();
                    }
                    // The level may have been fetched even when its lock failed, so it is released
                    // on both paths.
                    if (level)
                        level->Release();
                    texture->Release();
                }
            });
    for (int i = 0; i < 2000; ++i)
        device->SetRenderState(D3DRS_ZENABLE, i & 1);
    // The threads use this function's locals by reference, so they must end before it returns and
    // before the counts are read.
    for (std::thread& t : loaders)
        t.join();
    EXPECT_EQ(failures.load(), 0);
    EXPECT_EQ(driver.CallCount("CreateTexture"), uint32_t(kLoaders * kTextures));
    EXPECT_EQ(driver.CallCount("SetRenderState"), 2000u);
    EXPECT_EQ(driver.LiveObjectCount("Texture"), 0u);
}
