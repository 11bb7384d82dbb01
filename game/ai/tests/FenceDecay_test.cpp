// Fence segments wear at their own speed, report once when worn out and sag between their posts.
#include "game/ai/tests/EnvironmentTestWorld.h"

#include "game/ai/FenceDecayController.h"
#include "game/economy/MessageSystemImpl.h"
#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using ObjectPtr = std::shared_ptr<GameObject>;

// Steps the decay controller by hand, one UpdateObject call at a time, and reads the outcome back
// from the segment's variables and the message system. Fence builds a segment linked to two posts,
// and a test sets its wear, heading, speed, limit or links before the update. The message count
// covers every segment of a test, so a later segment is judged against the count an earlier one
// left.
class FenceDecayTest : public aitest::EnvironmentWorldTest
{
protected:
    static float Float(const GameObject& object, int32_t id)
    {
        // The flag is required by the lookup but dropped here, so this helper does not tell a
        // missing variable from a stored value.
        bool found = false;
        return object.FindFloatVariable(id, found);
    }
    static NiPoint3 Vec3(const GameObject& object, int32_t id)
    {
        bool found = false;
        return object.FindVec3Variable(id, found);
    }
    // Two posts 50 units high at x 300 and 500 (y 400) and a segment 20 high between them,
    // facing +x (heading 0) or -x.
    ObjectPtr Fence(uint32_t id, float decay, float heading)
    {
        // One call takes the ids id, id + 1 and id + 2, so callers must space their ids by at
        // least three. The lookups below are dereferenced unchecked and rely on Place supplying
        // the position and rotation.
        auto west = Place(id + 1, {"fence"}, 300.0f, 400.0f);
        *west->FindVec3Variable(TRANSLATION) = NiPoint3(300.0f, 400.0f, 50.0f);
        auto east = Place(id + 2, {"fence"}, 500.0f, 400.0f);
        *east->FindVec3Variable(TRANSLATION) = NiPoint3(500.0f, 400.0f, 50.0f);
        auto segment = Place(id, {"fence"}, 400.0f, 400.0f);
        *segment->FindVec3Variable(ROTATION) = NiPoint3(0.0f, 0.0f, heading);
        segment->AddVec3Variable("dimension", NiPoint3(200.0f, 10.0f, 20.0f));
        segment->AddVec3Variable("fronttranslation", NiPoint3());
        segment->AddVec3Variable("backtranslation", NiPoint3());
        // The west post comes first and the east post second; the test with broken links changes
        // the second entry.
        segment->AddULongVectorVariable("linkedobjects", {id + 1, id + 2});
        segment->AddFloatVariable("decay", decay);
        // With no speed the wear stays at the value passed in, which lets the sag test expect
        // exact heights.
        segment->AddFloatVariable("decayspeed", 0.0f);
        segment->AddWStringVariable("objectname", u"Fence 1");
        return segment;
    }
    static size_t DecayedNews()
    {
        size_t count = 0;
        for (const NewsMessage& message : MESSAGESYSTEM().GetMessages())
            count += message.label == u"decayed" ? 1 : 0;
        return count;
    }
};

TEST_F(FenceDecayTest, WearReachesTheLimitAndIsReportedOnce)
{
    FenceDecayController controller; // interval 1 = one day per update here
    auto segment = Fence(10, 0.0f, 0.0f);
    *segment->FindFloatVariable(DECAYSPEED) = 0.25f;
    // Quarters are exact in binary, so the fourth update lands on 1.0 and the later ones must
    // neither pass it nor report again.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.0f, 1.0f};
    const size_t news[] = {0, 0, 0, 1, 1, 1};
    for (size_t update = 0; update < 6; ++update)
    {
        controller.UpdateObject(segment);
        EXPECT_FLOAT_EQ(Float(*segment, DECAY), expected[update]) << update;
        EXPECT_EQ(DecayedNews(), news[update]) << update;
    }
    const NewsMessage& message = MESSAGESYSTEM().GetMessages().front();
    EXPECT_EQ(message.objectId, 10u);
    EXPECT_FALSE(message.cameraJump);
    EXPECT_EQ(message.parameters, std::vector<std::u16string>{u"Fence 1"});

    // A maximum below the wear stops it without a message.
    auto old = Fence(20, 0.8f, 0.0f);
    *old->FindFloatVariable(DECAYSPEED) = 1.0f;
    // The wear of 0.8 is already past this limit: it must be neither raised by the speed of 1.0
    // nor pulled down to 0.5.
    old->AddFloatVariable("maxdecay", 0.5f);
    controller.UpdateObject(old);
    EXPECT_EQ(Float(*old, DECAY), 0.8f);
    EXPECT_EQ(DecayedNews(), 1u);
}

TEST_F(FenceDecayTest, TheSegmentSagsBetweenItsPostsKeepingItsSide)
{
    FenceDecayController controller;
    struct Case
    {
        // The expected z is the posts' height less twice the segment's height times the wear: 50 -
        // 2 x 20 x 0.5 = 30, and 10 at full wear.
        float decay, heading, frontX, z;
    };
    // Heading 0 faces away from the west post: the east post's end becomes the front.
    const Case cases[] = {{0.0f, 0.0f, 500.0f, 50.0f},
                          {0.5f, 0.0f, 500.0f, 30.0f},
                          {1.0f, 0.0f, 500.0f, 10.0f},
                          {0.5f, 3.1415927f, 300.0f, 30.0f}};
    uint32_t id = 30;
    for (const Case& c : cases)
    {
        auto segment = Fence(id, c.decay, c.heading);
        controller.UpdateObject(segment);
        const NiPoint3 front = Vec3(*segment, FRONTTRANSLATION);
        const NiPoint3 back = Vec3(*segment, BACKTRANSLATION);
        EXPECT_FLOAT_EQ(front.x, c.frontX) << c.decay;
        // The posts' x values add up to 800, so the back must lie at whichever post the front did
        // not take.
        EXPECT_FLOAT_EQ(back.x, 800.0f - c.frontX) << c.decay;
        EXPECT_FLOAT_EQ(front.z, c.z) << c.decay;
        EXPECT_FLOAT_EQ(back.z, c.z) << c.decay;
        id += 10;
    }
}

TEST_F(FenceDecayTest, WithoutBothPostsTheSegmentWearsButStays)
{
    FenceDecayController controller;
    auto lonely = Fence(80, 0.0f, 0.0f);
    *lonely->FindFloatVariable(DECAYSPEED) = 0.5f;
    // Leaves a single link, to the west post 81.
    lonely->FindULongVectorVariable(LINKEDOBJECTS)->pop_back();
    auto orphan = Fence(90, 0.0f, 0.0f);
    *orphan->FindFloatVariable(DECAYSPEED) = 0.5f;
    orphan->FindULongVectorVariable(LINKEDOBJECTS)->at(1) = 999; // no such post
    for (const ObjectPtr& segment : {lonely, orphan})
    {
        controller.UpdateObject(segment);
        EXPECT_EQ(Float(*segment, DECAY), 0.5f);
        // The ends start at the origin and the posts stand at x 300 and 500, so an x of 0 shows
        // that no end was placed.
        EXPECT_EQ(Vec3(*segment, FRONTTRANSLATION).x, 0.0f);
    }
    // Without DECAY nothing is written at all.
    auto bare = Place(100, {"fence"}, 400.0f, 400.0f);
    // A speed alone must not make the controller create the wear variable.
    bare->AddFloatVariable("decayspeed", 1.0f);
    controller.UpdateObject(bare);
    EXPECT_FALSE(bare->HasFloatVariable(DECAY));
    // The two segments above stopped at 0.5, short of the limit, so they must not have reported
    // either.
    EXPECT_TRUE(MESSAGESYSTEM().GetMessages().empty());
}
} // namespace
