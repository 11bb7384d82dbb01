// A loading thread precaches static geometry while the main thread draws frames; every
// precached geometry ends up packed and nothing is left pending. Run it under ThreadSanitizer
// (-DTAMBER_TSAN=ON) to check the locking.
#include "engine/dx9/NiGeometryBufferData.h"
#include "engine/main/NiTriShape.h"
#include "engine/main/RenderPropertyState.h"

#include "BufferTestSupport.h"
#include "DrawTestSupport.h"

#include <atomic>
#include <thread>

using drawtest::DrawTest;

namespace
{
// Runs PrecacheGeometry on a second thread against whole frames on the main thread, both using the
// renderer that the fixture inherits from DrawTest. The shapes are all built before the thread
// starts, so the renderer's own state is what the two threads contend for. Once the loader is
// joined, one more frame drains the pending work and the checks then run on a single thread.
class GeometryLoaderThread : public DrawTest
{
};
} // namespace

TEST_F(GeometryLoaderThread, PrecachingWhileDrawingPacksEverythingOnce)
{
    constexpr int kLoaded = 40;
    constexpr int kDrawn = 8;
    std::vector<NiPointer<NiTriShape>> kToLoad, kToDraw;
    for (int i = 0; i < kLoaded; ++i)
    {
        kToLoad.emplace_back(new NiTriShape(dx9test::MakeShapeData(6, true, false, 1)));
        kToLoad.back()->GetModelData()->SetConsistency(NiGeometryData::CONSISTENCY_STATIC);
    }
    for (int i = 0; i < kDrawn; ++i)
        kToDraw.emplace_back(new NiTriShape(dx9test::MakeShapeData(3, true, true, 1)));
    NiPointer<RenderPropertyState> spState = new RenderPropertyState;

    std::atomic<int> iPrecached{0};
    std::atomic<bool> bAllTrue{true};
    std::thread kLoader(
        [&]()
        {
            for (auto& spShape : kToLoad)
            {
                // A failure is only noted here and is asserted on the main thread after the join.
                if (!renderer->PrecacheGeometry(spShape, 0, nullptr, 0, 0))
                    bAllTrue = false;
                // Counted after the call returns, so a count of 40 means that every precache
                // request has been made.
                ++iPrecached;
            }
        });
    int iFrames = 0;
    // Frames continue for as long as the loader is working, and at least four run even if it
    // finishes first.
    while (iPrecached.load() < kLoaded || iFrames < 4)
    {
        ASSERT_TRUE(renderer->BeginFrame());
        renderer->SetCurrentPropertyState(spState);
        renderer->SetCurrentEffectState(nullptr);
        for (auto& spShape : kToDraw)
            renderer->DoRenderShape(spShape);
        renderer->EndFrame();
        ++iFrames;
    }
    kLoader.join();
    ASSERT_TRUE(renderer->BeginFrame()); // packs what the last frames left pending
    renderer->EndFrame();

    EXPECT_TRUE(bAllTrue.load());
    EXPECT_EQ(renderer->GetPendingPrecacheCount(), 0u);
    for (auto& spShape : kToLoad)
    {
        auto* pkBuff =
            static_cast<NiGeometryBufferData*>(spShape->GetModelData()->GetRendererData());
        ASSERT_NE(pkBuff, nullptr);
        EXPECT_TRUE(pkBuff->ContainsVertexData());
        EXPECT_NE(pkBuff->GetIB(), nullptr);
        // Cleared change flags show that packing took in the data, beyond merely creating the
        // buffers.
        EXPECT_EQ(spShape->GetModelData()->GetChangeFlags(), 0u);
    }
}
