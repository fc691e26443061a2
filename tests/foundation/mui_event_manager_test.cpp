/*
 * Exercises the UI event bus: when two handlers count as the same listener, in what order a
 * dispatch calls them, and how its pool of event records grows and is reused. A test subscribes
 * Listener objects to one id, dispatches it, and compares the call log they share with the
 * expected order of names. Throwing, dispatching again or changing subscriptions in the middle of
 * a dispatch is done through a listener's onCall. The bus is a singleton, so the fixture destroys
 * it around each test, and pool sizes and indexes count from an empty bus.
 */
#include "foundation/mui_event_manager.hpp"

#include <gtest/gtest.h>

#include <climits>
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using namespace Tarnvale::Sdk::Event;
using Calls = std::vector<std::string>;

constexpr auto kReward = enMUIEventID::Reward_Status_Change;

// A subscriber that writes its name into a shared call log.
struct Listener {
    std::string name;
    // Not owned: the fixture's listeners all point at its one log, which is what makes the order
    // between them visible.
    Calls* calls;
    std::function<void(Listener&, MUIEvent&)> onCall; // extra work done while being called

    // The name is logged before onCall runs, so a listener that throws or dispatches again still
    // appears in the log at the moment it was called.
    void OnUIEvent(MUIEvent& event) {
        calls->push_back(name);
        if (onCall) onCall(*this, event);
    }
    void OnOther(MUIEvent&) { calls->push_back(name + ".other"); }

    // Builds a new handler on every call. Removal with such a copy works because handlers compare
    // by owner and operation, not by instance.
    OnUIEventHandler Handler() { return {this, &Listener::OnUIEvent}; }
};

class EventBusTest : public ::testing::Test {
protected:
    void SetUp() override { MUIEventManager::Destroy(); }
    // The subscribed handlers refer to a, b and c, which die with the fixture, so the bus is
    // emptied while they still exist.
    void TearDown() override { MUIEventManager::Destroy(); }

    MUIEventManager& bus() { return MUIEventManager::Instance(); }
    // Clears the log first, so the result holds the calls of this one dispatch, nested ones
    // included.
    Calls DispatchAndCollect() {
        calls.clear();
        bus().DispatchUIEvent(kReward);
        return calls;
    }

    Calls calls;
    Listener a{"a", &calls, {}};
    Listener b{"b", &calls, {}};
    Listener c{"c", &calls, {}};
};

TEST_F(EventBusTest, ListenerIdentityIsTheOwnerAndTheOperation) {
    // Only the address matters: it serves as the owner of handlers keyed by a name instead of a
    // method.
    const int token = 0;
    struct Case {
        const char* what;
        OnUIEventHandler left;
        OnUIEventHandler right;
        bool equal;
    };
    // For named handlers the callable is not compared: a lambda and a null one under the same
    // owner and name are equal. A name spelled like the method still differs from the method
    // itself.
    const Case cases[] = {
        {"same object, same method", {&a, &Listener::OnUIEvent}, {&a, &Listener::OnUIEvent}, true},
        {"other object, same method", {&a, &Listener::OnUIEvent}, {&b, &Listener::OnUIEvent}, false},
        {"same object, other method", {&a, &Listener::OnUIEvent}, {&a, &Listener::OnOther}, false},
        {"same owner and name", {&token, "k", [](MUIEvent&) {}}, {&token, "k", nullptr}, true},
        {"same owner, other name", {&token, "k", nullptr}, {&token, "j", nullptr}, false},
        {"named key against a method", {&a, "OnUIEvent", nullptr}, {&a, &Listener::OnUIEvent}, false},
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        EXPECT_EQ(test.left == test.right, test.equal);
        EXPECT_EQ(test.right == test.left, test.equal);
    }
}

TEST_F(EventBusTest, AddingTheSameListenerTwiceCallsItOnceAndMovesItToTheEnd) {
    bus().AddUIEventListener(kReward, a.Handler());
    bus().AddUIEventListener(kReward, b.Handler());
    bus().AddUIEventListener(kReward, OnUIEventHandler(&a, &Listener::OnUIEvent));

    // Adding a again turns the chain a, b into b, a: the old entry goes and the new one joins at
    // the end.
    EXPECT_EQ(DispatchAndCollect(), (Calls{"b", "a"}));
}

TEST_F(EventBusTest, RemovingWithAFreshlyMadeListenerUnsubscribesTheEarlierOne) {
    bus().AddUIEventListener(kReward, a.Handler());
    bus().AddUIEventListener(kReward, b.Handler());
    bus().AddUIEventListener(kReward, {&a, &Listener::OnOther});

    bus().RemoveUIEventListener(kReward, OnUIEventHandler(&a, &Listener::OnUIEvent));
    EXPECT_EQ(DispatchAndCollect(), (Calls{"b", "a.other"}));

    // Not subscribed: nothing changes.
    bus().RemoveUIEventListener(kReward, c.Handler());
    EXPECT_EQ(DispatchAndCollect(), (Calls{"b", "a.other"}));
}

TEST_F(EventBusTest, RemovingFromAnIdThatNeverHadListenersDoesNothing) {
    EXPECT_NO_THROW(bus().RemoveUIEventListener(kReward, a.Handler()));
    EXPECT_FALSE(bus().HasUIEventListener(kReward));
    EXPECT_EQ(DispatchAndCollect(), Calls{});
}

TEST_F(EventBusTest, AnIdKeepsItsChainAfterItsLastListenerIsRemoved) {
    EXPECT_FALSE(bus().HasUIEventListener(kReward));
    EXPECT_FALSE(bus().HasUIEventListener(enMUIEventID::None));

    bus().AddUIEventListener(kReward, a.Handler());
    bus().RemoveUIEventListener(kReward, a.Handler());

    // The answer means that the id has been given a chain at some time, not that anyone is
    // listening now; the dispatch below reaches nobody.
    EXPECT_TRUE(bus().HasUIEventListener(kReward));
    EXPECT_FALSE(bus().HasUIEventListener(enMUIEventID::None));
    EXPECT_EQ(DispatchAndCollect(), Calls{});
}

TEST_F(EventBusTest, AFailingListenerStopsTheRestOfThatDispatchOnly) {
    // Anything thrown counts as a failure, not only std::exception.
    const std::vector<std::pair<const char*, std::function<void()>>> failures = {
        {"std::exception", [] { throw std::runtime_error("view gone"); }},
        {"non-standard", [] { throw 42; }},
    };
    for (const auto& [kind, fail] : failures) {
        SCOPED_TRACE(kind);
        MUIEventManager::Destroy();
        int failuresLeft = 1;
        b.onCall = [&](Listener&, MUIEvent&) {
            // The first call sees 1 and throws; the second sees 0 and returns normally, so the
            // same listener recovers on the next dispatch.
            if (failuresLeft-- > 0) fail();
        };
        bus().AddUIEventListener(kReward, a.Handler());
        bus().AddUIEventListener(kReward, b.Handler());
        bus().AddUIEventListener(kReward, c.Handler());

        // The exception does not leave the dispatch. c is skipped, and the event must still be
        // released, or the next dispatch would need a second record.
        EXPECT_EQ(DispatchAndCollect(), (Calls{"a", "b"}));
        const MUIEvent* event = bus().PooledUIEvent(0);
        ASSERT_NE(event, nullptr);
        EXPECT_FALSE(event->m_inUse);
        EXPECT_EQ(event->m_eventID, enMUIEventID::None);

        EXPECT_EQ(DispatchAndCollect(), (Calls{"a", "b", "c"}));
        EXPECT_EQ(bus().UIEventPoolSize(), 1u);
    }
}

TEST_F(EventBusTest, ADispatchFromInsideAListenerGrowsThePoolByOne) {
    const MUIEvent* outerSeenInside = nullptr;
    bool outerBusyInside = false;
    std::size_t poolInside = 0;
    int depth = 0;
    a.onCall = [&](Listener&, MUIEvent& event) {
        // Depth is 0 in the outer call and 1 in the nested one, which returns here and so ends the
        // recursion.
        if (depth++ > 0) {
            // The outer dispatch took record 0 and still holds it, so the nested one has to get
            // another.
            outerBusyInside = bus().PooledUIEvent(0)->m_inUse;
            poolInside = bus().UIEventPoolSize();
            EXPECT_NE(&event, outerSeenInside);
            return;
        }
        outerSeenInside = &event;
        bus().DispatchUIEvent(kReward);
        calls.push_back("outer done");
    };
    bus().AddUIEventListener(kReward, a.Handler());
    bus().AddUIEventListener(kReward, b.Handler());

    // The inner dispatch runs its whole chain before the outer one carries on.
    EXPECT_EQ(DispatchAndCollect(), (Calls{"a", "a", "b", "outer done", "b"}));
    EXPECT_TRUE(outerBusyInside);
    EXPECT_EQ(poolInside, 2u);

    ASSERT_EQ(bus().UIEventPoolSize(), 2u);
    for (std::size_t i = 0; i < 2; ++i) {
        SCOPED_TRACE(i);
        EXPECT_FALSE(bus().PooledUIEvent(i)->m_inUse);
        EXPECT_EQ(bus().PooledUIEvent(i)->m_eventID, enMUIEventID::None);
    }

    // The pool keeps its high-water mark and reuses from the front.
    a.onCall = nullptr;
    EXPECT_EQ(DispatchAndCollect(), (Calls{"a", "b"}));
    EXPECT_EQ(bus().UIEventPoolSize(), 2u);
    EXPECT_EQ(bus().PooledUIEvent(2), nullptr);
}

TEST_F(EventBusTest, AfterADispatchTheEventIsIdleButKeepsItsParameters) {
    struct Seen {
        enMUIEventID id;
        bool inUse;
        const MUIEventParams* params;
    };
    std::vector<Seen> seen;
    a.onCall = [&](Listener&, MUIEvent& event) {
        seen.push_back({event.m_eventID, event.m_inUse, event.m_eventParams.get()});
    };
    bus().AddUIEventListener(kReward, a.Handler());

    auto params = std::make_shared<MUIEventParams>();
    params->bool_param1 = true;
    bus().DispatchUIEvent(kReward, params);

    ASSERT_EQ(seen.size(), 1u);
    EXPECT_EQ(seen[0].id, kReward);
    EXPECT_TRUE(seen[0].inUse);
    EXPECT_EQ(seen[0].params, params.get());

    const MUIEvent& pooled = *bus().PooledUIEvent(0);
    EXPECT_EQ(pooled.m_eventID, enMUIEventID::None);
    EXPECT_FALSE(pooled.m_inUse);
    // The record shares ownership of the parameters, so they stay alive in the pool until a later
    // dispatch replaces them.
    EXPECT_EQ(pooled.m_eventParams, params);
    EXPECT_TRUE(pooled.m_eventParams->bool_param1);

    // The parameterless form leaves the record as the event last had it; an explicit null clears it.
    bus().DispatchUIEvent(kReward);
    bus().DispatchUIEvent(kReward, nullptr);
    ASSERT_EQ(seen.size(), 3u);
    EXPECT_EQ(seen[1].params, params.get());
    EXPECT_EQ(seen[2].params, nullptr);
}

TEST_F(EventBusTest, ChangesMadeDuringADispatchTakeEffectFromTheNextOne) {
    a.onCall = [&](Listener& self, MUIEvent&) {
        bus().RemoveUIEventListener(kReward, self.Handler());
        bus().RemoveUIEventListener(kReward, b.Handler());
        bus().AddUIEventListener(kReward, c.Handler());
    };
    bus().AddUIEventListener(kReward, a.Handler());
    bus().AddUIEventListener(kReward, b.Handler());

    // b is removed before its turn yet still called, and c is added but not called: a dispatch
    // works through the chain as it stood at the start.
    EXPECT_EQ(DispatchAndCollect(), (Calls{"a", "b"}));
    EXPECT_EQ(DispatchAndCollect(), (Calls{"c"}));
}

TEST_F(EventBusTest, IdsOutsideTheTableAreRejectedAndChangeNothing) {
    bus().AddUIEventListener(kReward, a.Handler());

    // MAX_Tag is itself outside the table, while None is a valid id, as the check after the loop
    // shows.
    const int badIds[] = {-1, static_cast<int>(enMUIEventID::MAX_Tag), 1000, INT_MIN};
    for (int raw : badIds) {
        SCOPED_TRACE(raw);
        const auto id = static_cast<enMUIEventID>(raw);
        EXPECT_THROW(bus().HasUIEventListener(id), std::out_of_range);
        EXPECT_THROW(bus().AddUIEventListener(id, b.Handler()), std::out_of_range);
        EXPECT_THROW(bus().RemoveUIEventListener(id, a.Handler()), std::out_of_range);
    }

    EXPECT_FALSE(bus().HasUIEventListener(enMUIEventID::None));
    EXPECT_EQ(DispatchAndCollect(), Calls{"a"});
}

// Unlike the subscription calls, dispatching accepts ids outside the table. Each round borrows and
// releases the same pooled event, so the pool ends at one.
TEST_F(EventBusTest, DispatchingWithoutListenersIsHarmless) {
    bus().AddUIEventListener(kReward, a.Handler());
    const enMUIEventID ids[] = {enMUIEventID::None, enMUIEventID::MAX_Tag, static_cast<enMUIEventID>(-3)};
    for (enMUIEventID id : ids) {
        SCOPED_TRACE(static_cast<int>(id));
        calls.clear();
        EXPECT_NO_THROW(bus().DispatchUIEvent(id));
        EXPECT_EQ(calls, Calls{});
        EXPECT_FALSE(bus().PooledUIEvent(0)->m_inUse);
        EXPECT_EQ(bus().PooledUIEvent(0)->m_eventID, enMUIEventID::None);
    }
    EXPECT_EQ(bus().UIEventPoolSize(), 1u);
}

TEST_F(EventBusTest, AGivenEventIsDispatchedAsItIsWithoutThePool) {
    MUIEvent* seen = nullptr;
    a.onCall = [&](Listener&, MUIEvent& event) { seen = &event; };
    bus().AddUIEventListener(kReward, a.Handler());

    MUIEvent own;
    own.m_eventID = kReward;
    own.m_eventParams = std::make_shared<MUIEventParams>();
    bus().DispatchUIEvent(own);

    EXPECT_EQ(seen, &own);
    // The caller's event is reset like a pooled one, so its id must be set again before it can be
    // dispatched once more; its parameters stay.
    EXPECT_EQ(own.m_eventID, enMUIEventID::None);
    EXPECT_FALSE(own.m_inUse);
    EXPECT_NE(own.m_eventParams, nullptr);
    EXPECT_EQ(bus().UIEventPoolSize(), 0u);
}

// The caller has to set m_inUse itself to reserve an event, and Clear makes it available again.
TEST_F(EventBusTest, GetUIEventHandsOutTheFirstIdleEvent) {
    MUIEvent& first = bus().GetUIEvent();
    EXPECT_EQ(&bus().GetUIEvent(), &first); // handing out does not mark it busy
    EXPECT_EQ(bus().UIEventPoolSize(), 1u);

    first.m_inUse = true;
    MUIEvent& second = bus().GetUIEvent();
    EXPECT_NE(&second, &first);
    second.m_inUse = true;
    MUIEvent& third = bus().GetUIEvent();
    EXPECT_EQ(bus().UIEventPoolSize(), 3u);
    EXPECT_EQ(&first, bus().PooledUIEvent(0)); // growth never moves an event handed out

    second.Clear();
    // The second and third are both idle now; the search runs from the front, so the second wins,
    // and the first does once it is cleared too.
    EXPECT_EQ(&bus().GetUIEvent(), &second);
    first.Clear();
    EXPECT_EQ(&bus().GetUIEvent(), &first);
    EXPECT_NE(&third, &first);
}

TEST_F(EventBusTest, DestroyingTheBusStartsAFreshTable) {
    bus().AddUIEventListener(kReward, a.Handler());
    bus().DispatchUIEvent(kReward);
    MUIEventManager::Destroy();

    // The next access after Destroy builds a new bus, with neither the old chains nor the old
    // pool.
    EXPECT_FALSE(bus().HasUIEventListener(kReward));
    EXPECT_EQ(bus().UIEventPoolSize(), 0u);
    EXPECT_EQ(DispatchAndCollect(), Calls{});
}

} // namespace
