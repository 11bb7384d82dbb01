// A loading thread makes textures and their device data while the main thread draws frames with
// the textures it has been handed (run it under ThreadSanitizer: -DTAMBER_TSAN=ON).
#include "DX9TestSupport.h"
#include "TextureTestSupport.h"

#include "engine/dx9/NiDX9SourceTextureData.h"
#include "engine/main/NiSourceTexture.h"

#include <atomic>
#include <mutex>
#include <thread>
#include <vector>

namespace
{
class TextureLoaderThread : public dx9test::DX9Test
{
};

TEST_F(TextureLoaderThread, MakesTexturesWhileTheMainThreadDraws)
{
    textest::ScopedConverter kConverter(new textest::TestConverter);
    // The setting is static and outlives this test, so its value is saved here and put back at the
    // end.
    const bool bPrepare = NiSourceTexture::GetPrepareAtOnce();
    NiSourceTexture::SetPrepareAtOnce(false);
    ASSERT_NE(Create(Windowed()), nullptr);

    constexpr uint32_t kTextures = 40;
    std::mutex kLock;
    std::vector<NiSourceTexturePtr> kReady;
    std::atomic<bool> bDone{false};
    std::atomic<uint32_t> uiFailures{0};
    NiDX9Renderer* pkRenderer = renderer;

    std::thread kLoader(
        [&]
        {
            TextureFormatPrefs kPrefs;
            kPrefs.m_uiPixelLayout = 2;
            kPrefs.m_uiMipMapped = TextureFormatPrefs::NO;
            for (uint32_t ui = 0; ui < kTextures; ++ui)
            {
                // The widths cycle through 16, 32 and 64 as ui % 3 goes from 0 to 2.
                NiSourceTexturePtr spTexture = NiSourceTexture::CreateFromPixelData(
                    textest::MakeRgba(16 << (ui % 3), 16), kPrefs);
                if (!pkRenderer->PrecacheTexture(spTexture))
                    ++uiFailures;
                // The lock is taken only after the precache call, so the main thread never waits
                // for texture creation and sees a texture only once that call has returned.
                std::lock_guard<std::mutex> kGuard(kLock);
                kReady.push_back(spTexture);
            }
            bDone = true;
        });

    uint32_t uiFrames = 0;
    size_t uiSeen = 0;
    // Checking bDone alone could miss the last textures: if a frame copied 39 and the loader then
    // added the fortieth and set bDone, 39 < 40 still forces another frame.
    while (!bDone || uiSeen < kTextures)
    {
        std::vector<NiSourceTexturePtr> kFrame;
        {
            std::lock_guard<std::mutex> kGuard(kLock);
            // The copy lets the frame be drawn without holding the lock, so the loader can go on
            // adding textures meanwhile.
            kFrame = kReady;
        }
        uiSeen = kFrame.size();
        EXPECT_TRUE(renderer->BeginFrame());
        renderer->ClearBuffer(nullptr, NiRenderer::CLEAR_BACKBUFFER);
        for (const NiSourceTexturePtr& spTexture : kFrame)
        {
            EXPECT_TRUE(renderer->PrepareTexture(spTexture, 0, 0));
            auto* pkData = static_cast<NiDX9TextureData*>(spTexture->GetRendererData());
            renderer->GetRenderStateManager()->SetTexture(0, pkData->GetD3DTexture());
        }
        EXPECT_TRUE(renderer->EndFrame());
        renderer->DisplayFrame();
        ++uiFrames;
    }
    kLoader.join();
    EXPECT_EQ(uiFailures.load(), 0u);
    EXPECT_GT(uiFrames, 0u);
    // Every texture reached the device once.
    EXPECT_EQ(driver.LiveObjectCount("Texture"), kTextures + 0u);
    // Stage 0 still has the last texture drawn, so it is unbound before the list gives up its
    // references.
    renderer->GetRenderStateManager()->SetTexture(0, nullptr);
    kReady.clear();
    NiSourceTexture::SetPrepareAtOnce(bPrepare);
}
} // namespace
