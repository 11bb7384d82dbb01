/*
 * Checks the pooled parts a shader pass is built from, and then the passes themselves. State
 * groups and stage state sets come from shared pools, collect values with a flag that says whether
 * to restore them, and go back to the pool empty. The first tests look only at this bookkeeping
 * and need no device. The later ones apply the groups, sets and passes, and compare what the
 * render state manager holds with what the recording device received. Pools exist only between
 * NiDX9Initialize and NiDX9Shutdown, and a pass taken from its pool arrives with one reference
 * that the taker must drop.
 */
#include "engine/dx9/NiD3DObjectPool.h"
#include "engine/dx9/NiD3DShaderPass.h"
#include "engine/dx9/NiD3DStageStateSet.h"
#include "engine/dx9/NiD3DStateGroup.h"
#include "engine/dx9/NiD3DTextureStageSetup.h"
#include "engine/dx9/NiD3DVertexShader.h"
#include "engine/dx9/NiDX9RenderStateManager.h"
#include "engine/main/BoundingSphere.h"
#include "engine/main/SpatialTransform.h"

#include "DrawTestSupport.h"

#include <algorithm>

using namespace platform;
using drawtest::DrawTest;

namespace
{
// Counts its live instances, which makes the pool's construction and destruction of objects
// visible.
struct Counted
{
    static int s_iLive;
    Counted() { ++s_iLive; }
    ~Counted() { --s_iLive; }
};
int Counted::s_iLive = 0;
} // namespace

TEST(ObjectPool, RefillsInDoublingChunksAndNeverHoldsAnObjectTwice)
{
    {
        // The inner scope ends the pool's life before the last check, so its destructor has
        // already run there.
        NiD3DObjectPool<Counted> kPool(8);
        std::vector<Counted*> kTaken;
        // The ninth request finds the first 8 objects used up and brings in a chunk of 16. That
        // gives 24 objects with 9 handed out, so 15 are free, and the next chunk would be 32.
        for (int i = 0; i < 9; ++i)
            kTaken.push_back(kPool.Acquire());
        EXPECT_EQ(kPool.GetChunkCount(), 2u); // 8, then 16
        EXPECT_EQ(kPool.GetAllocatedCount(), 24u);
        EXPECT_EQ(kPool.GetNextRefillSize(), 32u);
        EXPECT_EQ(kPool.GetFreeCount(), 15u);
        // std::unique only finds equal neighbours, so the pointers have to be sorted first.
        std::sort(kTaken.begin(), kTaken.end());
        EXPECT_EQ(std::unique(kTaken.begin(), kTaken.end()), kTaken.end()) << "handed out twice";

        kPool.Return(kTaken[0]);
        // The second return of the same object must be ignored: the free count goes from 15 to 16,
        // not 17. Otherwise two later callers could be given one object.
        kPool.Return(kTaken[0]);
        EXPECT_EQ(kPool.GetFreeCount(), 16u);
        // The returned object comes back before a refill is needed.
        EXPECT_EQ(Counted::s_iLive, 24);
    }
    // Eight objects were never returned, yet all 24 are destroyed, so the pool owns what it hands
    // out and no pointer from it may be used after the pool is gone.
    EXPECT_EQ(Counted::s_iLive, 0) << "the pool frees every chunk";
}

namespace
{
// The renderer library made the pools.
class ShaderPools : public ::testing::Test
{
protected:
    // The pools are made here and freed in TearDown, so whatever a test acquires must be given
    // back before it ends. No renderer is created.
    void SetUp() override { NiDX9Initialize(); }
    void TearDown() override { NiDX9Shutdown(); }
};
} // namespace

TEST_F(ShaderPools, AStateGroupEntryMovesBetweenListsAndKeepsOneNode)
{
    NiD3DStateGroup* pkGroup = NiD3DStateGroup::AcquireStateGroup();
    ASSERT_TRUE(pkGroup->IsPooled());
    // The last argument chooses the list: true puts the entry among those to be restored, false
    // among the plain ones.
    pkGroup->SetState(19, 5, true);
    EXPECT_EQ(pkGroup->GetRestoredCount(), 1u);
    // Setting a state again with the other flag moves its entry, so one state is never in both
    // lists with two values.
    pkGroup->SetState(19, 6, false);
    EXPECT_EQ(pkGroup->GetPlainCount(), 1u);
    EXPECT_EQ(pkGroup->GetRestoredCount(), 0u);
    uint32_t uiValue = 0;
    bool bRestore = true;
    ASSERT_TRUE(pkGroup->GetState(19, uiValue, bRestore));
    EXPECT_EQ(uiValue, 6u);
    EXPECT_FALSE(bRestore);
    EXPECT_FALSE(pkGroup->GetState(20, uiValue, bRestore));

    // New entries go to the head of their list.
    pkGroup->SetState(7, 1, false);
    ASSERT_NE(pkGroup->GetPlainHead(), nullptr);
    EXPECT_EQ(pkGroup->GetPlainHead()->m_uiState, 7u);
    // State 19 now sits behind 7, so this removes an entry that is not the head and must leave 7
    // linked.
    pkGroup->RemoveState(19);
    EXPECT_EQ(pkGroup->GetPlainCount(), 1u);
    EXPECT_FALSE(pkGroup->GetState(19, uiValue, bRestore));

    // Only state 7 is left in the group, so releasing the group gives back exactly one node.
    const uint32_t uiFreeNodes = NiD3DStateGroup::GetNodePool()->GetFreeCount();
    NiD3DStateGroup::ReleaseStateGroup(pkGroup);
    EXPECT_EQ(NiD3DStateGroup::GetNodePool()->GetFreeCount(), uiFreeNodes + 1);
    // A released group comes back empty.
    NiD3DStateGroup* pkAgain = NiD3DStateGroup::AcquireStateGroup();
    EXPECT_EQ(pkAgain->GetPlainCount() + pkAgain->GetRestoredCount(), 0u);
    NiD3DStateGroup::ReleaseStateGroup(pkAgain);
    // Releasing null is allowed and does nothing.
    NiD3DStateGroup::ReleaseStateGroup(nullptr);
}

TEST_F(ShaderPools, StageStateTablesKeepOneEntryPerStateAndIgnoreOutOfRange)
{
    NiD3DStageStateSet* pkSet = NiD3DStageStateSet::AcquireStageStateSet();
    // Both numbers lie past the end of their tables. The calls are dropped without an error, so a
    // caller learns of it only from the counts. Sampler index 13, used below, is still accepted.
    pkSet->SetStageState(33, 1, false);
    pkSet->SetSamplerState(14, 1, true);
    EXPECT_EQ(pkSet->GetStageStateCount() + pkSet->GetSamplerStateCount(), 0u);

    pkSet->SetStageState(D3DTSS_COLOROP, 4, false);
    // The second call replaces the value and the flag in place: the total stays 1 and the entry
    // now counts as restored.
    pkSet->SetStageState(D3DTSS_COLOROP, 5, true); // kept -> restored
    EXPECT_EQ(pkSet->GetStageStateCount(), 1u);
    EXPECT_EQ(pkSet->GetRestoredStageStateCount(), 1u);
    uint32_t uiValue = 0;
    bool bRestore = false;
    ASSERT_TRUE(pkSet->GetStageState(D3DTSS_COLOROP, uiValue, bRestore));
    EXPECT_EQ(uiValue, 5u);
    EXPECT_TRUE(bRestore);
    EXPECT_FALSE(pkSet->GetStageState(40, uiValue, bRestore));

    pkSet->SetSamplerState(13, 9, false);
    pkSet->SetSamplerState(4, 2, false);
    uint32_t uiIndex = 0;
    std::vector<uint32_t> kSeen;
    // True starts the walk and false continues it. The entries come in index order, 4 and then 13,
    // although 13 was set first.
    for (bool bFirst = true; pkSet->NextKeptSamplerState(bFirst, uiIndex, uiValue); bFirst = false)
        kSeen.push_back(uiIndex);
    EXPECT_EQ(kSeen, (std::vector<uint32_t>{4, 13}));

    pkSet->RemoveSamplerState(4);
    EXPECT_FALSE(pkSet->GetSamplerState(4, uiValue, bRestore));
    pkSet->ClearStageStates();
    EXPECT_EQ(pkSet->GetStageStateCount(), 0u);
    NiD3DStageStateSet::ReleaseStageStateSet(pkSet);
}

namespace
{
// Adds nothing to DrawTest; it gives these tests a suite name of their own.
class ShaderStates : public DrawTest
{
};
} // namespace

TEST_F(ShaderStates, GroupsAndSetsGoThroughTheManagerAndRestoreWhatTheySaved)
{
    // The test sets the opposite of the current value, so there is a real change to send to the
    // device and a known value to come back to.
    const uint32_t uiBefore = state->GetRenderState(D3DRS_ALPHABLENDENABLE);
    NiD3DStateGroup* pkGroup = NiD3DStateGroup::AcquireStateGroup();
    pkGroup->SetState(D3DRS_ALPHABLENDENABLE, !uiBefore, true);
    pkGroup->SetState(D3DRS_SRCBLEND, D3DBLEND_DESTCOLOR, false);
    pkGroup->Apply();
    EXPECT_EQ(Rec()->RenderState(D3DRS_ALPHABLENDENABLE), std::optional<uint32_t>(!uiBefore));
    EXPECT_EQ(Rec()->RenderState(D3DRS_SRCBLEND), std::optional<uint32_t>(D3DBLEND_DESTCOLOR));
    // Only entries set with true are put back. Blending returns to its old value, while the source
    // blend keeps what the group gave it.
    pkGroup->Restore();
    EXPECT_EQ(Rec()->RenderState(D3DRS_ALPHABLENDENABLE), std::optional<uint32_t>(uiBefore));
    EXPECT_EQ(Rec()->RenderState(D3DRS_SRCBLEND), std::optional<uint32_t>(D3DBLEND_DESTCOLOR))
        << "plain entries stay";
    NiD3DStateGroup::ReleaseStateGroup(pkGroup);

    NiD3DStageStateSet* pkSet = NiD3DStageStateSet::AcquireStageStateSet();
    pkSet->SetStageState(D3DTSS_COLOROP, D3DTOP_ADD, false);
    // The set numbers sampler states in its own way: index 4 reaches the device as
    // D3DSAMP_MAGFILTER, whose Direct3D value is 5. A D3DSAMP constant passed here would therefore
    // name another state.
    pkSet->SetSamplerState(4, D3DTEXF_POINT, false); // MAGFILTER
    // The argument is the device stage the set is applied to, and 0 means success. The set itself
    // is not tied to a stage.
    EXPECT_EQ(pkSet->Apply(1), 0u);
    EXPECT_EQ(Rec()->TextureStageState(1, D3DTSS_COLOROP), std::optional<uint32_t>(D3DTOP_ADD));
    EXPECT_EQ(Rec()->SamplerState(1, D3DSAMP_MAGFILTER), std::optional<uint32_t>(D3DTEXF_POINT));
    NiD3DStageStateSet::ReleaseStageStateSet(pkSet);
}

TEST_F(ShaderStates, PassCountsStagesAndTexturesAndChecksRoom)
{
    NiD3DShaderPassPtr spPass = NiD3DShaderPass::AcquirePass();
    // AcquirePass returns the pass with one reference and the smart pointer adds a second.
    // Dropping the first leaves the pointer as sole holder, so the pass goes back to the pool with
    // it. Dropping it before the pointer has taken hold would return the pass too early.
    spPass->DecRefCount(); // the pointer holds it
    const uint32_t uiTextures = NiD3DShaderPass::GetMaxSimultaneousTextures();

    NiD3DTextureStageSetupPtr spTextured = NiD3DTextureStageSetup::AcquireTextureStage();
    spTextured->SetTexture(Texture());
    NiD3DTextureStageSetupPtr spPlain = NiD3DTextureStageSetup::AcquireTextureStage();
    EXPECT_EQ(spPass->SetStage(0, spTextured), 0u);
    EXPECT_EQ(spPass->GetStageCount(), 1u);
    EXPECT_EQ(spPass->GetTextureCount(), 1u);
    // Replacing a stage takes the old one out of the counts first: the stage count stays 1, and
    // the texture count falls from 1 to 0.
    EXPECT_EQ(spPass->SetStage(0, spPlain), 0u);
    EXPECT_EQ(spPass->GetStageCount(), 1u);
    EXPECT_EQ(spPass->GetTextureCount(), 0u);
    // Indices start at 0, so the maximum itself is one past the last stage and is refused with 1.
    EXPECT_EQ(spPass->SetStage(NiD3DShaderPass::GetMaxSamplerStages(), spPlain), 1u);

    // Stage 0 is already set, so this fills every stage up to the texture limit and leaves the
    // next index equal to that limit.
    for (uint32_t i = 1; i < uiTextures; ++i)
        spPass->SetStage(i, NiD3DTextureStageSetup::AcquireTextureStage());
    EXPECT_EQ(spPass->GetNextStageIndex(), uiTextures);
    EXPECT_FALSE(spPass->CanAddStages(1, 1)) << "next stage index at the texture limit";
    // Asking for no stages and no textures fits even in a full pass.
    EXPECT_TRUE(spPass->CanAddStages(0, 0));
}

TEST_F(ShaderStates, APooledPassReturnsOnceAndComesBackEmpty)
{
    NiD3DShaderPass* pkPass = NiD3DShaderPass::AcquirePass();
    ASSERT_TRUE(pkPass->IsPooled());
    pkPass->SetStage(0, NiD3DTextureStageSetup::AcquireTextureStage());
    pkPass->SetPixelShaderProgramFile("ps.hlsl");
    // Read after the acquire, so the count must rise by exactly one when the pass comes back.
    const uint32_t uiFree = NiD3DShaderPass::GetPool()->GetFreeCount();
    // This was the only reference, so dropping it returns the pass to the pool.
    pkPass->DecRefCount();
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetFreeCount(), uiFree + 1);
    // An explicit release of a pass that is already back must not enter it a second time.
    NiD3DShaderPass::ReleasePass(pkPass);
    EXPECT_EQ(NiD3DShaderPass::GetPool()->GetFreeCount(), uiFree + 1);
    // The pool keeps its objects constructed, so the returned pass can still be read here. It was
    // emptied on return, not at the next acquire.
    EXPECT_EQ(pkPass->GetStageCount(), 0u);
    EXPECT_EQ(pkPass->GetPixelShaderProgramFile(), nullptr);
}

TEST_F(ShaderStates, PassStatesApplyStagesAndSwitchOffTheRest)
{
    NiD3DShaderPassPtr spPass = NiD3DShaderPass::AcquirePass();
    spPass->DecRefCount();
    NiD3DTextureStageSetupPtr spStage = NiD3DTextureStageSetup::AcquireTextureStage();
    NiTexture* pkTexture = Texture();
    spStage->SetTexture(pkTexture);
    spStage->SetStageState(D3DTSS_COLOROP, D3DTOP_SELECTARG1);
    spPass->SetStage(0, spStage);
    NiD3DStateGroup* pkGroup = NiD3DStateGroup::AcquireStateGroup();
    const uint32_t uiZWrite = state->GetRenderState(D3DRS_ZWRITEENABLE);
    // Marked for restoring, so PostProcessPass has something to put back at the end.
    pkGroup->SetState(D3DRS_ZWRITEENABLE, !uiZWrite, true);
    spPass->SetRenderStateGroup(pkGroup);

    EXPECT_TRUE(spPass->SetupPassStates(nullptr, nullptr, nullptr, nullptr, nullptr,
                                        SpatialTransform(), BoundingSphere(), false));
    EXPECT_EQ(Rec()->Texture(0), preparer->DeviceTexture(pkTexture));
    EXPECT_EQ(Rec()->TextureStageState(0, D3DTSS_COLOROP),
              std::optional<uint32_t>(D3DTOP_SELECTARG1));
    // The pass uses stage 0 alone. Stages above it must be disabled and lose their textures, or
    // settings from an earlier draw would still take part.
    for (uint32_t i = 1; i < NiDX9Renderer::GetMaxTextureStages(); ++i)
    {
        EXPECT_EQ(state->GetTextureStageState(i, D3DTSS_COLOROP), D3DTOP_DISABLE) << i;
        EXPECT_EQ(Rec()->Texture(i), nullptr) << i;
    }
    EXPECT_EQ(Rec()->RenderState(D3DRS_ZWRITEENABLE), std::optional<uint32_t>(!uiZWrite));
    // The pass's end is what undoes the restored states; until it runs, the changed depth write
    // setting stays in force.
    spPass->PostProcessPass(0);
    EXPECT_EQ(Rec()->RenderState(D3DRS_ZWRITEENABLE), std::optional<uint32_t>(uiZWrite));
}

TEST_F(ShaderStates, AProgrammablePassGivesEveryStageItsOwnSetAndAtMostTheProjectiveDivide)
{
    NiD3DShaderPassPtr spPass = NiD3DShaderPass::AcquirePass();
    spPass->DecRefCount();
    NiD3DTextureStageSetupPtr spStage = NiD3DTextureStageSetup::AcquireTextureStage();
    // With a vertex shader the program supplies the coordinates itself, so the count is dropped
    // and only the projected flag may reach the device.
    spStage->SetStageState(D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT3 | D3DTTFF_PROJECTED);
    spPass->SetStage(0, spStage);
    // An empty program object is enough: its presence on the pass makes the pass count as
    // programmable.
    NiPointer<NiD3DVertexShader> spProgram = new NiD3DVertexShader;
    spPass->SetVertexShader(spProgram);
    // A fixed-function pass left generation and transforms behind.
    state->SetTextureStageState(1, D3DTSS_TEXCOORDINDEX, D3DTSS_TCI_CAMERASPACENORMAL, false);
    state->SetTextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS, D3DTTFF_COUNT2, false);

    spPass->SetupShaderPrograms(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr,
                                SpatialTransform(), BoundingSphere(), 0);
    EXPECT_EQ(Rec()->TextureStageState(0, D3DTSS_TEXTURETRANSFORMFLAGS),
              std::optional<uint32_t>(D3DTTFF_PROJECTED));
    // Stage 1 must lose the generated camera-space normals set above and read set 1 again; every
    // other stage likewise reads the set with its own number.
    for (uint32_t i = 0; i < NiD3DShaderPass::GetMaxTextureStages(); ++i)
        EXPECT_EQ(state->GetTextureStageState(i, D3DTSS_TEXCOORDINDEX), i) << i;
    // Stage 1 has no setup in this pass, so its old COUNT2 has to be cleared to 0, which disables
    // the transform.
    EXPECT_EQ(Rec()->TextureStageState(1, D3DTSS_TEXTURETRANSFORMFLAGS),
              std::optional<uint32_t>(0));
}
