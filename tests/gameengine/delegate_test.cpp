/*
 * Checks when two actions count as equal, what an event calls while its own handlers change its
 * list, and which entry a connection removes and when. Most event tests share a fixture with one
 * event and one log: handlers append strings to the log, and firing clears it, invokes the event
 * and returns the result, so an expectation spells out the exact call order. Actions are equal by
 * object and method, by function, or by being copies of one another, and removal with -= relies on
 * that. A connection instead stands for one particular entry and removes it when it is destroyed,
 * reassigned or disconnected.
 */
#include "gameengine/core/delegate.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace {

using ge::Action;
using ge::Event;

// The log starts null and OnPing and OnOther dereference it, so a default Listener may be bound
// and compared but those two must not be invoked on it.
struct Listener {
    std::vector<std::string>* log = nullptr;
    std::string tag;
    void OnPing() { log->push_back(tag); }
    void OnOther() { log->push_back(tag + "-other"); }
    int Twice(int v) const { return 2 * v; }
    void Quiet() noexcept {}
};

struct Hooked {
    virtual ~Hooked() = default;
    virtual void Hook() { log->push_back("base"); }
    std::vector<std::string>* log = nullptr;
};

struct Derived : Hooked {
    void Hook() override { log->push_back("derived"); }
};

// Global because a plain function has no captures to count through; a test that reads it must zero
// it first.
int g_freeCalls = 0;
void FreeHandler() {
    ++g_freeCalls;
}
void OtherFreeHandler() {}

// ---- identity ----

TEST(DelegateTest, BindIdentityIsObjectAndMethod) {
    Listener a, b;
    const Action<> ab = ge::Bind(&a, &Listener::OnPing);
    struct Case {
        const char* what;
        Action<> other;
        bool equal;
    };
    Derived d;
    // The lambda row does the same work as the bound method yet must compare unequal, because what
    // a closure calls cannot be inspected.
    const Case cases[] = {
        {"same object and method, bound again", ge::Bind(&a, &Listener::OnPing), true},
        {"a copy", ab, true},
        {"another object", ge::Bind(&b, &Listener::OnPing), false},
        {"another method", ge::Bind(&a, &Listener::OnOther), false},
        {"a lambda calling the same method", [&a] { a.OnPing(); }, false},
        {"empty", Action<>(), false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(ab == c.other, c.equal);
        // Equality is checked with the operands swapped too, so it has to be symmetric.
        EXPECT_EQ(c.other == ab, c.equal);
    }
    // Through a derived pointer the bind is the same as through the base.
    Hooked* asBase = &d;
    EXPECT_EQ(ge::Bind(&d, &Hooked::Hook), ge::Bind(asBase, &Hooked::Hook));
    const Listener& constA = a;
    // A const object pointer and a non-const one to the same object must give one identity.
    EXPECT_EQ(ge::Bind(&constA, &Listener::Twice), ge::Bind(&a, &Listener::Twice));
    // Since C++17 noexcept is part of a method's type, so Bind has to accept such methods as well.
    EXPECT_EQ(ge::Bind(&a, &Listener::Quiet), ge::Bind(&a, &Listener::Quiet));
}

TEST(DelegateTest, LambdaIdentityIsSharedByCopiesOnly) {
    auto body = [] {};
    // Identity arises when the closure becomes an Action, so converting the same body twice gives
    // two identities, while copying and moving carry the first one along.
    const Action<> first = body;
    const Action<> second = body;  // same closure, made again
    Action<> copy = first;
    Action<> moved = std::move(copy);
    EXPECT_EQ(first, moved);
    EXPECT_NE(first, second);

    // Function pointers are identified by the function, like static methods.
    EXPECT_EQ(Action<>(&FreeHandler), Action<>(FreeHandler));
    EXPECT_NE(Action<>(&FreeHandler), Action<>(&OtherFreeHandler));
}

TEST(DelegateTest, EmptyActionsEqualNullAndThrowWhenCalled) {
    const Action<int> empty;
    const Action<int> fromNull = nullptr;
    // A null function pointer and an empty std::function must both become an empty action, equal
    // to nullptr, rather than a non-empty wrapper around nothing.
    void (*nullFunction)(int) = nullptr;
    const Action<int> fromNullFunction = nullFunction;
    EXPECT_EQ(empty, nullptr);
    EXPECT_EQ(nullptr, fromNull);
    EXPECT_EQ(empty, fromNull);
    EXPECT_EQ(empty, fromNullFunction);
    EXPECT_EQ(Action<int>(std::function<void(int)>()), nullptr);
    EXPECT_FALSE(empty);
    EXPECT_THROW(empty(1), ge::NullReferenceException);
    const ge::Func<int> noValue;
    EXPECT_THROW(noValue(), ge::NullReferenceException);
    // A null object is rejected when binding, not at the later call. The cast supplies the object
    // type, which a bare nullptr lacks.
    EXPECT_THROW(ge::Bind(static_cast<Listener*>(nullptr), &Listener::OnPing),
                 ge::ArgumentException);
}

TEST(DelegateTest, CallsForwardArgumentsAndReturnValues) {
    Listener a;
    const ge::Func<int, int> twice = ge::Bind(&a, &Listener::Twice);
    EXPECT_EQ(twice(21), 42);
    int counter = 0;
    // The closure owns a copy of counter, so calls give 1 and then 2 although the action is const
    // and the local stays 0.
    const ge::Func<int> next = [counter]() mutable {
        return ++counter;
    };  // state kept in the action
    EXPECT_EQ(next(), 1);
    EXPECT_EQ(next(), 2);
    std::string seen;
    const Action<const std::string&, std::string&> append = [](const std::string& in,
                                                               std::string& out) { out += in; };
    append("x", seen);
    append("y", seen);
    EXPECT_EQ(seen, "xy");
    // A method through a derived object dispatches virtually.
    std::vector<std::string> log;
    Derived d;
    d.log = &log;
    ge::Bind(static_cast<Hooked*>(&d), &Hooked::Hook)();
    EXPECT_EQ(log, std::vector<std::string>{"derived"});
}

TEST(DelegateTest, NamesAreForLogsOnly) {
    Listener a;
    const Action<> named = GE_BIND(&a, Listener::OnPing);
    EXPECT_EQ(named.name(), "Listener::OnPing");
    // The name takes no part in equality: a named bind still matches an unnamed one.
    EXPECT_EQ(named, ge::Bind(&a, &Listener::OnPing));
    EXPECT_EQ(Action<>([] {}, "tick").name(), "tick");
    EXPECT_EQ(Action<>().name(), "");
}

// ---- events ----

class DelegateEventTest : public testing::Test {
protected:
    Listener Make(const std::string& tag) { return Listener{&log, tag}; }
    // Clears first, so the result covers this one invocation. It returns a copy, which later
    // handler calls cannot alter.
    std::vector<std::string> Fire() {
        log.clear();
        ping();
        return log;
    }
    using Log = std::vector<std::string>;
    Log log;
    // Declared after log and so destroyed before it: stored handlers that point at the log go
    // first.
    Event<> ping;
};

TEST_F(DelegateEventTest, CallsInOrderAndRemovesTheLastDuplicate) {
    Listener a = Make("a"), b = Make("b");
    ping += ge::Bind(&a, &Listener::OnPing);
    ping += ge::Bind(&b, &Listener::OnPing);
    ping += ge::Bind(&a, &Listener::OnPing);
    ping += ge::Bind(&b, &Listener::OnOther);
    EXPECT_EQ(Fire(), (Log{"a", "b", "a", "b-other"}));

    // Which duplicate goes shows in the order: dropping the last "a" leaves a, b, b-other, while
    // dropping the first would leave b, a, b-other.
    EXPECT_TRUE(ping.Remove(ge::Bind(&a, &Listener::OnPing)));
    EXPECT_EQ(Fire(), (Log{"a", "b", "b-other"}));
    ping -= ge::Bind(&a, &Listener::OnPing);
    EXPECT_EQ(Fire(), (Log{"b", "b-other"}));
    EXPECT_FALSE(ping.Remove(ge::Bind(&a, &Listener::OnPing)));
    EXPECT_EQ(ping.size(), 2u);

    ping.Clear();
    EXPECT_TRUE(ping.empty());
    EXPECT_EQ(Fire(), Log{});
}

TEST_F(DelegateEventTest, LambdasAreRemovedByTheKeptAction) {
    const Action<> kept = [this] { log.push_back("kept"); };
    ping += kept;
    ping += [this] { log.push_back("kept"); };  // equal text, other identity
    ping -= [this] { log.push_back("kept"); };  // removes nothing
    EXPECT_EQ(ping.size(), 2u);
    ping -= kept;
    EXPECT_EQ(ping.size(), 1u);
    ping += Action<>();  // adding an empty action does nothing
    ping -= Action<>();
    EXPECT_EQ(ping.size(), 1u);
}

TEST_F(DelegateEventTest, HandlerRemovingItselfRunsOnceThisTime) {
    // Declared before it is assigned so that the lambda can capture it by reference. The event
    // stores a copy, which still equals self when the handler removes it.
    Action<> self;
    self = [this, &self] {
        log.push_back("self");
        ping -= self;
    };
    ping += self;
    ping += [this] { log.push_back("after"); };
    EXPECT_EQ(Fire(), (Log{"self", "after"}));
    EXPECT_EQ(Fire(), (Log{"after"}));
}

TEST_F(DelegateEventTest, HandlerRemovedByAnotherIsStillCalledInThatInvocation) {
    Listener victim = Make("victim");
    const Action<> victimAction = ge::Bind(&victim, &Listener::OnPing);
    ping += [&] {
        log.push_back("remover");
        ping -= victimAction;
    };
    ping += victimAction;
    EXPECT_EQ(Fire(), (Log{"remover", "victim"}));  // the running snapshot keeps it
    EXPECT_EQ(Fire(), (Log{"remover"}));
}

TEST_F(DelegateEventTest, HandlerAddedDuringInvocationWaitsForTheNext) {
    int added = 0;
    ping += [&] {
        log.push_back("adder");
        // The counter limits the adding to the first call; otherwise the second Fire would append
        // another handler.
        if (added++ == 0)
            ping += [this] { log.push_back("new"); };
    };
    EXPECT_EQ(Fire(), (Log{"adder"}));
    EXPECT_EQ(Fire(), (Log{"adder", "new"}));
}

TEST_F(DelegateEventTest, ClearOrNestedInvokeDuringInvocation) {
    int depth = 0;
    ping += [&] {
        log.push_back("outer" + std::to_string(depth));
        if (depth++ == 0)
            ping();  // re-entrant invoke sees the same list
    };
    ping += [&] {
        log.push_back("clear");
        ping.Clear();
    };
    ping += [this] { log.push_back("last"); };
    // outer0 invokes the event again, giving outer1, clear, last. The list is now empty, but the
    // outer invocation finishes its own snapshot with clear and last.
    EXPECT_EQ(Fire(), (Log{"outer0", "outer1", "clear", "last", "clear", "last"}));
    EXPECT_TRUE(ping.empty());
}

TEST(DelegateEventOwnershipTest, HandlerMayDestroyTheEvent) {
    auto owned = std::make_unique<Event<int>>();
    int sum = 0;
    *owned += [&](int v) {
        sum += v;
        owned.reset();
    };
    *owned += [&](int v) { sum += 10 * v; };
    (*owned)(2);
    EXPECT_EQ(owned, nullptr);
    // The first handler adds 2 and destroys the event; the second must still run and adds 10 * 2,
    // giving 22.
    EXPECT_EQ(sum, 22);
}

TEST_F(DelegateEventTest, ThrowingHandlerStopsTheInvocationOnly) {
    bool fail = true;
    ping += [this] { log.push_back("first"); };
    ping += [&] {
        if (fail)
            throw std::runtime_error("boom");
    };
    ping += [this] { log.push_back("third"); };
    // Cleared by hand because the invocation throws, and the log must then show that the third
    // handler was not reached.
    log.clear();
    EXPECT_THROW(ping(), std::runtime_error);
    EXPECT_EQ(log, Log{"first"});
    // Still intact and changeable afterwards.
    fail = false;
    ping += [this] { log.push_back("fourth"); };
    EXPECT_EQ(Fire(), (Log{"first", "third", "fourth"}));
}

TEST_F(DelegateEventTest, CopiesShareHandlersButChangeApart) {
    Listener a = Make("a"), b = Make("b");
    ping += ge::Bind(&a, &Listener::OnPing);
    // The copy starts with a's entry; adding b to it and removing a from the source leaves each
    // list unaffected by the other.
    Event<> copy = ping;
    copy += ge::Bind(&b, &Listener::OnPing);
    ping -= ge::Bind(&a, &Listener::OnPing);
    EXPECT_EQ(Fire(), Log{});
    log.clear();
    copy();
    EXPECT_EQ(log, (Log{"a", "b"}));
}

// ---- connections ----

TEST_F(DelegateEventTest, ConnectionRemovesItsOwnEntry) {
    Listener a = Make("a");
    const Action<> action = ge::Bind(&a, &Listener::OnPing);
    ping += action;
    {
        ge::Connection c = ping.Connect(action);
        EXPECT_TRUE(c.Connected());
        EXPECT_EQ(Fire(), (Log{"a", "a"}));
    }
    EXPECT_EQ(Fire(), Log{"a"});

    // An equal entry added later stays when the older connection goes.
    ping.Clear();
    ge::Connection first = ping.Connect(action);
    ping += action;
    first.Disconnect();
    EXPECT_FALSE(first.Connected());
    EXPECT_EQ(Fire(), Log{"a"});
}

TEST_F(DelegateEventTest, ConnectionMovesReleasesAndOutlivesTheEvent) {
    Listener a = Make("a");
    ge::Connection moved;
    {
        ge::Connection c = ping.Connect(ge::Bind(&a, &Listener::OnPing));
        moved = std::move(c);
    }  // the moved-from connection does nothing
    EXPECT_EQ(Fire(), Log{"a"});
    moved = ge::Connection();  // assignment disconnects the old entry
    EXPECT_TRUE(ping.empty());

    // The temporary connection would remove its entry at the end of this statement; Release gives
    // up that duty, so the entry stays.
    ping.Connect(ge::Bind(&a, &Listener::OnOther)).Release();
    EXPECT_EQ(Fire(), Log{"a-other"});

    ge::Connection late;
    {
        Event<int> shortLived;
        // late outlives the event it came from, so it has to notice the event's end and not reach
        // into it.
        late = shortLived.Connect([](int) {});
        EXPECT_TRUE(late.Connected());
    }
    EXPECT_FALSE(late.Connected());
    late.Disconnect();  // the event is gone: nothing to do, nothing touched
}

TEST_F(DelegateEventTest, ConnectionDisconnectingDuringInvocation) {
    ge::Connection c;
    c = ping.Connect([&] {
        log.push_back("once");
        c.Disconnect();
    });
    ping += [this] { log.push_back("other"); };
    EXPECT_EQ(Fire(), (Log{"once", "other"}));
    EXPECT_EQ(Fire(), Log{"other"});
}

// A subscriber that keeps its connection as a member and is destroyed by an
// earlier handler of the same invocation.
struct Subscriber {
    // The handler captures this, so a Subscriber must stay at one address. Because connection is
    // declared after name, it is destroyed first and disconnects while name is still alive.
    Subscriber(Event<>& ev, std::vector<std::string>& log)
        : name("subscriber"), connection(ev.Connect([this, &log] { log.push_back(name); })) {}
    std::string name;
    ge::Connection connection;
};

TEST_F(DelegateEventTest, SubscriberDestroyedDuringInvocationIsNotCalled) {
    std::unique_ptr<Subscriber> subscriber;
    ping += [&] {
        log.push_back("killer");
        subscriber.reset();
    };
    // Connected after the killer, so its entry is still pending when the killer destroys it.
    // Unlike an entry removed with -=, a disconnected one is skipped even in the running snapshot;
    // calling it would read a destroyed name.
    subscriber = std::make_unique<Subscriber>(ping, log);
    ping += [this] { log.push_back("after"); };
    EXPECT_EQ(Fire(), (Log{"killer", "after"}));
    EXPECT_EQ(ping.size(), 2u);
}

TEST_F(DelegateEventTest, CopyKeepsEntriesItsSourceDisconnects) {
    ge::Connection c = ping.Connect([this] { log.push_back("connected"); });
    Event<> copy = ping;
    // Disconnecting affects only the entry in ping. The copy's own entry logs again on the second
    // call, where the repeated Disconnect has nothing left to do.
    copy += [&] { c.Disconnect(); };
    log.clear();
    copy();
    copy();
    EXPECT_EQ(log, (Log{"connected", "connected"}));
    EXPECT_FALSE(c.Connected());
    EXPECT_EQ(Fire(), Log{});
}

TEST_F(DelegateEventTest, EntryWhoseActionOwnsAConnectionToALaterEntry) {
    // Only the first entry's action keeps the holder; letting that action go
    // disconnects the last entry while the list is being changed.
    struct Holder {
        ge::Connection last;
    };
    auto holder = std::make_shared<Holder>();
    ge::Connection first = ping.Connect([holder] {});
    ping += [this] { log.push_back("middle"); };
    holder->last = ping.Connect([this] { log.push_back("last"); });
    // Drops the test's own reference, so the first entry's action now keeps the holder alive.
    // Disconnecting that entry destroys the holder, whose connection then removes the last entry,
    // leaving "middle".
    holder.reset();
    first.Disconnect();
    EXPECT_EQ(Fire(), Log{"middle"});
    EXPECT_EQ(ping.size(), 1u);
}

TEST(DelegateFreeFunctionTest, FunctionPointersAreRemovable) {
    Event<> ev;
    g_freeCalls = 0;
    ev += FreeHandler;
    ev += &FreeHandler;
    ev();
    ev -= FreeHandler;
    ev();
    // Both spellings give equal actions: two calls from the first invocation, one after a single
    // removal, three in total.
    EXPECT_EQ(g_freeCalls, 3);
}

}  // namespace
