#include "foundation/singleton.hpp"

#include <gtest/gtest.h>

#include <type_traits>

namespace {

class Counted : public Singleton<Counted> {
    friend class Singleton<Counted>;
    Counted() : serial(++made) {}

public:
    ~Counted() { ++destroyed; }
    static inline int made = 0;
    static inline int destroyed = 0;
    int serial;
};

// The whole point of the friend: nobody but the base can make one.
static_assert(!std::is_default_constructible_v<Counted>);

class SingletonTest : public ::testing::Test {
protected:
    void SetUp() override {
        Counted::Destroy();
        Counted::made = 0;
        Counted::destroyed = 0;
    }
    void TearDown() override { Counted::Destroy(); }
};

TEST_F(SingletonTest, InstanceIsMadeOnFirstUseAndThenReused) {
    EXPECT_FALSE(Counted::HasInstance());
    Counted& first = Counted::Instance();
    Counted& second = Counted::Instance();
    EXPECT_EQ(&first, &second);
    EXPECT_EQ(Counted::made, 1);
    EXPECT_TRUE(Counted::HasInstance());
}

TEST_F(SingletonTest, CreateDoesNothingWhileAnInstanceExists) {
    Counted::Create();
    EXPECT_EQ(Counted::made, 1);
    Counted::Create();
    EXPECT_EQ(Counted::made, 1);
    EXPECT_EQ(Counted::Instance().serial, 1);
}

TEST_F(SingletonTest, DestroyForgetsTheInstanceAndTheNextUseMakesANewOne) {
    EXPECT_EQ(Counted::Instance().serial, 1);
    Counted::Destroy();
    EXPECT_EQ(Counted::destroyed, 1);
    EXPECT_FALSE(Counted::HasInstance());
    // Compare serials, not addresses: the allocator may well hand back the same block.
    EXPECT_EQ(Counted::Instance().serial, 2);
    EXPECT_EQ(Counted::made, 2);

    Counted::Destroy();
    Counted::Destroy(); // nothing left to forget
    EXPECT_EQ(Counted::destroyed, 2);
}

} // namespace
