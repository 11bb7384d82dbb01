#include "game/world/GameObject.h"
#include "game/world/ParameterKeys.h"
#include "game/world/PathEngineStringOutputStream.h"
#include "game/graphics/PathInterpolator.h"

#include <gtest/gtest.h>

TEST(GameObjectHelpers, HexTextOfBytes)
{
    const struct
    {
        uint8_t byte;
        const char* text;
    } cases[] = {{0, "00"}, {255, "ff"}, {10, "0a"}, {0xA5, "a5"}, {0x3C, "3c"}};
    // Each pair is checked in both directions, for example 165 to "a5" and back as 10 x 16 + 5.
    for (const auto& c : cases)
    {
        EXPECT_EQ(ByteToHex(c.byte), c.text);
        EXPECT_EQ(HexPairToByte(c.text[0], c.text[1]), c.byte);
    }
    // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would never
    // end.
    for (int byte = 0; byte < 256; ++byte)
    {
        const std::string text = ByteToHex(static_cast<uint8_t>(byte));
        ASSERT_EQ(HexPairToByte(text[0], text[1]), byte);
    }
    // Upper-case letters are not hexadecimal digits here: 'F' counts as 70 - 48 = 22.
    EXPECT_EQ(HexPairToByte('0', 'F'), 22);
}

TEST(GameObjectHelpers, TopPointSitsOnTheDimension)
{
    GameObject object;
    ASSERT_TRUE(object.AddVec3Variable("translation", NiPoint3{1, 2, 3}));
    ASSERT_TRUE(object.AddVec3Variable("dimension", NiPoint3{0, 0, 4}));
    const GameObject::TopPoint* top = object.UpdateTopPoint();
    ASSERT_NE(top, nullptr);
    EXPECT_FLOAT_EQ(top->x, 1);
    EXPECT_FLOAT_EQ(top->y, 2);
    // The height is the translation's z plus the dimension's z, 3 + 4 = 7.
    EXPECT_FLOAT_EQ(top->z, 7);
    EXPECT_FLOAT_EQ(top->radius, 4);

    // GetTopPoint follows the point but keeps the radius.
    *object.FindVec3Variable(DIMENSION) = NiPoint3{3, 0, 4};
    *object.FindVec3Variable(TRANSLATION) = NiPoint3{0, 0, 1};
    top = object.GetTopPoint();
    EXPECT_FLOAT_EQ(top->z, 5);
    EXPECT_FLOAT_EQ(top->radius, 4);
    // Only the update computes the radius again: the length of (3, 0, 4) is 5.
    EXPECT_FLOAT_EQ(object.UpdateTopPoint()->radius, 5);
}

// Without an "open" variable the call changes nothing: the render mode stays 3 and the variable is
// not created. With it, closing sets mode 6 and opening sets mode 0.
TEST(GameObjectHelpers, SetOpenNeedsTheOpenVariable)
{
    GameObject closedForGood;
    closedForGood.SetRenderMode(3);
    closedForGood.SetOpen(false, false);
    EXPECT_EQ(closedForGood.GetRenderMode(), 3);
    EXPECT_FALSE(closedForGood.HasBoolVariable(OPEN));

    GameObject shop;
    ASSERT_TRUE(shop.AddBoolVariable("open", true));
    shop.SetOpen(false, false);
    EXPECT_FALSE(shop.GetBoolVariable(OPEN));
    EXPECT_EQ(shop.GetRenderMode(), 6);
    shop.SetOpen(true, true);
    EXPECT_TRUE(shop.GetBoolVariable(OPEN));
    EXPECT_EQ(shop.GetRenderMode(), 0);
}

TEST(GameObjectHelpers, StringOutputStreamCollectsTheBytes)
{
    PathEngineStringOutputStream stream;
    iOutputStream& library = stream;
    library.put("ab\0c", 4);
    library.put("de", 2);
    // The length 6 is given because a string made from the bare literal would end at the zero byte
    // after "ab".
    EXPECT_EQ(stream.GetString(), std::string("ab\0cde", 6));
}

namespace
{
// Counts the calls of destroy and frees nothing, so the test can keep its paths on the stack.
class CountedPath final : public iPath
{
public:
    explicit CountedPath(int& destroyed) : m_Destroyed(destroyed) {}
    int32_t size() const override { return 0; }
    cPosition position(int32_t) const override { return cPosition{}; }
    uint32_t getLength() const override { return 0; }
    void destroy() override { ++m_Destroyed; }

private:
    int& m_Destroyed;
};

// Has to be created with new, since dropping the last reference deletes it.
class CountedInterpolator final : public PathInterpolator
{
public:
    explicit CountedInterpolator(bool& deleted) : m_Deleted(deleted) {}
    ~CountedInterpolator() override { m_Deleted = true; }

private:
    bool& m_Deleted;
};
} // namespace

TEST(GameObjectHelpers, OwnedHandlesAreReleased)
{
    int destroyed = 0;
    CountedPath first(destroyed), second(destroyed);
    bool interpolatorDeleted = false;
    auto* interpolator = new CountedInterpolator(interpolatorDeleted);
    {
        GameObject object;
        object.SetPath(&first);
        object.SetPath(&first); // the same handle again: nothing released
        EXPECT_EQ(destroyed, 0);
        object.SetPath(&second); // the replaced one is released
        EXPECT_EQ(destroyed, 1);
        object.SetPathInterpolator(interpolator);
        EXPECT_EQ(interpolator->GetRefCount(), 1u);
        // If the copy shared the path, the second path would be destroyed twice and the final
        // count would be 3.
        const GameObject copy(object); // a copy has neither
        EXPECT_EQ(copy.GetPath(), nullptr);
        EXPECT_EQ(copy.GetPathInterpolator(), nullptr);
    }
    EXPECT_EQ(destroyed, 2);
    EXPECT_TRUE(interpolatorDeleted);
}
