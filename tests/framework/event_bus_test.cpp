// The event bus: frame timing, subscription identity, messages, threads.

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

#include "framework/events/event_dispatcher.h"
#include "framework/log/log_util.h"
#include "gameengine/core/api.h"
#include "gameengine/testing/testing.h"

namespace fwtest {

// A value-type event. PingRecorder reads the name back out, so a test can tell which of several
// Pings arrived.
struct Ping {
    std::string name;
};
// The virtual destructor makes the type polymorphic, so typeid on a Base reference can yield
// Derived. The identity cases about derived events depend on that difference.
struct Base {
    virtual ~Base() = default;
};
// It sits in a named namespace because one test expects the log to spell its full name,
// fwtest.Derived.
struct Derived : Base {};

}  // namespace fwtest

namespace {

using namespace PirnEngine;
using fwtest::Base;
using fwtest::Derived;
using fwtest::Ping;
using Lines = std::vector<std::string>;
using Tokens = std::vector<ge::Connection>;

// Runs a script in its Update; placed before or after the bus, it marks
// which part of the frame a delivery happens in.
class Stage : public ge::Behaviour {
public:
    bool beforeBus = true;
    // Update dereferences this without a check, so it must be set before the first frame. Rig does
    // so right after adding each component.
    std::string* stage = nullptr;
    // May stay empty. It receives the current frame number, which lets a test act in one chosen
    // frame.
    std::function<void(int frame)> script;

protected:
    // The label is written twice. While the script runs it reads "before" or "after", so a
    // synchronous delivery made by the script carries that word. On leaving, the first stage sets
    // "pass", which holds while the bus updates, and the second sets "loop", which holds for
    // whatever the bus delivers later in the same frame.
    void Update() override {
        *stage = beforeBus ? "before" : "after";
        if (script)
            script(ge::Time::frameCount());
        *stage = beforeBus ? "pass" : "loop";
    }
};

// A bus between two stages, on a runtime of its own.
struct Rig {
    // The order of the AddComponent calls matters: the recorded labels are right only if the
    // components update in the order they were added, with the bus between the two stages. The
    // first stage keeps the default beforeBus, which is true.
    Rig() {
        go = ge::GameObject::Create("bus");
        before = go->AddComponent<Stage>();
        before->stage = &stage;
        bus = go->AddComponent<EventDispatcher>();
        after = go->AddComponent<Stage>();
        after->beforeBus = false;
        after->stage = &stage;
    }
    // The bus serves as its own runner. Passing false performs a Load that leaves the bus not
    // running.
    void Start(bool run = true) { bus->Load(bus, {std::any(run)}); }
    // The second stage leaves the label at "loop", so it is put back here. Otherwise deliveries
    // made between steps would look like part of the last frame.
    void Step(int frames = 1) {
        world.Step(frames);
        stage = "outside";
    }
    // "<what>@<frame>:<part of the frame>"
    void Got(const std::string& what) {
        // For example, a Ping named "sync" delivered by the first stage's script in frame 1 is
        // stored as "sync@1:before".
        lines.push_back(what + "@" + std::to_string(ge::Time::frameCount()) + ":" + stage);
    }
    // Empties the list as it returns it, so the next expectation sees only lines recorded since
    // this call.
    Lines Take() { return std::exchange(lines, {}); }
    // Keeps a subscription for the rig's life.
    void Keep(ge::Connection c) { kept.push_back(std::move(c)); }
    // The returned action holds a pointer to this rig, so it must not be called after the rig is
    // gone. The same goes for PingRecorder.
    MessageAction Recorder() {
        return [this](const EventMessagePtr& m) { Got(m->eventType()); };
    }
    ObjectAction PingRecorder() {
        return [this](const EventObject& o) { Got(o.As<Ping>()->name); };
    }

    // Declared before the world, so they outlive the bus.
    std::vector<ge::Connection> kept;
    ge::testing::World world;
    // Tests that publish before any Step see this label together with frame 0, as in
    // "a@0:outside".
    std::string stage = "outside";
    Lines lines;
    ge::GameObject* go;
    Stage* before;
    EventDispatcher* bus;
    Stage* after;
};

// Inheriting from Rig gives each test a fresh world and bus, and lets test bodies use bus, Got and
// Take directly. The bus is not started until the test calls Start.
class Bus : public ::testing::Test, public Rig {};

// Every case gets its own Rig, so frame numbers start again and the first step is frame 1. The
// expected lines fix both the order of deliveries and the part of the frame each falls in.
TEST(BusTiming, FrameTiming) {
    struct Case {
        const char* name;
        // Run in frame 1, before and after the bus's update pass.
        std::function<void(Rig&)> beforePass;
        std::function<void(Rig&)> afterPass;
        Lines expected;  // over two frames
    };
    auto ping = [](const char* n) { return EventObject(Ping{n}); };
    const Case cases[] = {
        {"Post then PostSync of one type: the sync one arrives first",
         [&](Rig& t) {
             // Post only queues, while PostSync calls the handlers before it returns. The later
             // call therefore shows up first, still labelled "before", and the queued Ping waits
             // for the bus's own update.
             t.bus->Post(ping("posted"));
             t.bus->PostSync(ping("sync"));
         },
         nullptr,
         {"sync@1:before", "posted@1:pass"}},
        {"an action that posts an action: both run in the pass",
         [](Rig& t) {
             // The inner action joins the queue while that queue is being drained. The drain has
             // to pick up new entries as it goes, or "second" would appear as "@1:loop".
             t.bus->Post([&t] {
                 t.Got("first");
                 t.bus->Post([&t] { t.Got("second"); });
             });
         },
         nullptr,
         {"first@1:pass", "second@1:pass"}},
        {"a handler that posts a message: published in the same step",
         [](Rig& t) {
             // The shared setup does not subscribe "first", so the case does it here, and keeps
             // the token because a dropped token removes its entry. The answer "second" goes to
             // the recorder from the shared setup.
             t.Keep(t.bus->Subscribe("first", MessageAction([&t](const EventMessagePtr& m) {
                                         t.Got(m->eventType());
                                         t.bus->Post(EventMessage::Get("second"));
                                     })));
             t.bus->Post(EventMessage::Get("first"));
         },
         nullptr,
         {"first@1:pass", "second@1:pass"}},
        {"two messages after the pass: one by the loop, one by the next pass",
         nullptr,
         [](Rig& t) {
             // The pass of frame 1 is already over. The later loop step takes a single message,
             // m1, and leaves m2 for the pass of frame 2. A pass, by contrast, drains the whole
             // queue.
             t.bus->Post(EventMessage::Get("m1"));
             t.bus->Post(EventMessage::Get("m2"));
         },
         {"m1@1:loop", "m2@2:pass"}},
        {"two typed events after the pass: one by the loop, one by the next pass",
         nullptr,
         [&](Rig& t) {
             // Typed events follow the same limit of one per loop step as messages do: e1 goes out
             // in frame 1 and e2 waits for frame 2.
             t.bus->Post(ping("e1"));
             t.bus->Post(ping("e2"));
         },
         {"e1@1:loop", "e2@2:pass"}},
        {"actions after the pass: all run by the loop",
         nullptr,
         [](Rig& t) {
             // Actions have no such limit, so both run in the loop step of the same frame.
             t.bus->Post([&t] { t.Got("a1"); });
             t.bus->Post([&t] { t.Got("a2"); });
         },
         {"a1@1:loop", "a2@1:loop"}},
        {"a pass runs actions, then typed events, then messages",
         [&](Rig& t) {
             // Posted in the reverse of the expected order, which shows that the order comes from
             // the kind of entry and not from the time of posting.
             t.bus->Post(EventMessage::Get("m1"));
             t.bus->Post(ping("e1"));
             t.bus->Post([&t] { t.Got("a1"); });
         },
         nullptr,
         {"a1@1:pass", "e1@1:pass", "m1@1:pass"}},
        {"updaters run first in every pass; one added in the pass runs in it",
         [](Rig& t) {
             // Posted before the updater is added, yet expected after it.
             t.bus->Post([&t] { t.Got("action"); });
             // The lambda is mutable so that its flag lasts between runs. std::exchange returns
             // false on the first run alone, so u2 is added once. Frame 1 gives u1, u2, action;
             // frame 2 gives u1, u2, since updaters stay while the action was used up.
             t.Keep(t.bus->EnqueueUpdate([&t, added = false]() mutable {
                 t.Got("u1");
                 if (!std::exchange(added, true))
                     t.Keep(t.bus->EnqueueUpdate([&t] { t.Got("u2"); }));
             }));
         },
         nullptr,
         {"u1@1:pass", "u2@1:pass", "action@1:pass", "u1@2:pass", "u2@2:pass"}},
        {"a queued message without a name ends the pass; the loop goes on",
         [](Rig& t) {
             // The pass publishes m1 and stops at the nameless message. m2 is not lost: it is
             // still queued, and the loop step of the same frame delivers it.
             t.bus->Post(EventMessage::Get("m1"));
             t.bus->Post(EventMessage::Get());
             t.bus->Post(EventMessage::Get("m2"));
         },
         nullptr,
         {"m1@1:pass", "m2@1:loop"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Rig t;
        t.Start();
        // Subscribed ahead of the first frame, so that nothing the scripts post can miss its
        // handler.
        t.Keep(t.bus->Subscribe(typeid(Ping), t.PingRecorder()));
        for (const char* name : {"m1", "m2", "second"})
            t.Keep(t.bus->Subscribe(name, t.Recorder()));
        // Acts in frame 1 alone; frame 2 shows what was left over. The check on the function is
        // needed because cases pass nullptr for a side they don't use, and calling an empty
        // std::function throws.
        t.before->script = [&](int frame) {
            if (frame == 1 && c.beforePass)
                c.beforePass(t);
        };
        t.after->script = [&](int frame) {
            if (frame == 1 && c.afterPass)
                c.afterPass(t);
        };
        t.Step(2);
        EXPECT_EQ(t.Take(), c.expected);
    }
}

// Three frames go by without any delivery, so the queues are not drained while the bus is stopped.
// PostSync bypasses them and reaches the handler at once, in frame 3 and outside any step.
TEST_F(Bus, NotStartedPublishesNothingQueuedButPostSyncDelivers) {
    Start(false);
    Keep(bus->Subscribe("m", Recorder()));
    bus->Post(EventMessage::Get("m"));
    bus->Post([this] { Got("action"); });
    Step(3);
    EXPECT_EQ(Take(), Lines{});
    bus->PostSync(EventMessage::Get("m"));
    EXPECT_EQ(Take(), (Lines{"m@3:outside"}));
}

// Its methods are subscribed through a bound pointer to the object, so the object has to stay
// alive as long as those entries do.
struct Listener {
    Lines* out;
    void OnMessage(const EventMessagePtr& m) { out->push_back("message " + m->eventType()); }
    void OnObject(const EventObject&) { out->push_back("object"); }
};

// Names its own event type through GetEventType, which must match the typeid it is subscribed
// under in these tests.
class PingHandler : public IEventHandler {
public:
    explicit PingHandler(Lines* out) : out_(out) {}
    void Handle(const EventObject&) override { out_->push_back("handler"); }
    std::type_index GetEventType() const override { return typeid(Ping); }

private:
    Lines* out_;
};
// Behaves exactly like its base and exists for its distinct class, which is what the bus compares
// when a second handler object is subscribed.
class OtherPingHandler : public PingHandler {
    using PingHandler::PingHandler;
};

// Each case subscribes, publishes once and counts deliveries and logged errors. Together they show
// what counts as the same handler: object and method for a bound method, a shared origin for
// copies of an action, and the class for handler objects.
TEST_F(Bus, SubscriptionIdentity) {
    struct Case {
        const char* name;
        // Keeps what it subscribes in `kept`; a refused duplicate must give an
        // empty token, so dropping it leaves the first entry alone.
        std::function<void(EventDispatcher&, Listener&, Tokens&)> setup;
        std::function<void(EventDispatcher&)> publish;
        size_t deliveries;
        const char* errorLine;  // "" for none
    };
    auto byName = [](EventDispatcher& b) { b.PostSync(EventMessage::Get("e")); };
    auto byType = [](EventDispatcher& b) { b.PostSync(EventObject(Ping{})); };
    const Case cases[] = {
        {"one method bound twice under one name",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // The second token is a temporary that dies at the end of its statement. Had it been
             // tied to the first entry, its death would remove that entry and the count would be 0
             // instead of 1.
             kept.push_back(b.Subscribe("e", GE_BIND(&l, Listener::OnMessage)));
             EXPECT_FALSE(b.Subscribe("e", GE_BIND(&l, Listener::OnMessage)).Connected());
         },
         byName, 1, "事件处理器-Type:D e Method: Listener::OnMessage已经加载！请勿重复注册！"},
        {"copies of one lambda action are one handler",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // Both calls copy the same action, and copies keep its identity. A lambda has no
             // method name to report, hence "(unnamed)" in the expected log line.
             MessageAction a = [&l](const EventMessagePtr& m) { l.OnMessage(m); };
             kept.push_back(b.Subscribe("e", a));
             EXPECT_FALSE(b.Subscribe("e", a).Connected());
         },
         byName, 1, "事件处理器-Type:D e Method: (unnamed)已经加载！请勿重复注册！"},
        {"two lambdas are two handlers",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // The bodies match word for word, but each MessageAction is built separately, so
             // neither is a copy of the other and both are called.
             kept.push_back(b.Subscribe(
                 "e", MessageAction([&l](const EventMessagePtr& m) { l.OnMessage(m); })));
             kept.push_back(b.Subscribe(
                 "e", MessageAction([&l](const EventMessagePtr& m) { l.OnMessage(m); })));
         },
         byName, 2, ""},
        {"a fresh bind of the same method unsubscribes it",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // The two binds are separate objects made in different ways, the macro here and the
             // plain function below. They still match, because object and method are the same. The
             // token notices that its entry has gone.
             kept.push_back(b.Subscribe("e", GE_BIND(&l, Listener::OnMessage)));
             b.UnSubscribe("e", ge::Bind(&l, &Listener::OnMessage));
             EXPECT_FALSE(kept.back().Connected());
         },
         byName, 0, ""},
        {"a typed action bound twice",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             kept.push_back(b.Subscribe(typeid(Ping), GE_BIND(&l, Listener::OnObject)));
             EXPECT_FALSE(b.Subscribe(typeid(Ping), GE_BIND(&l, Listener::OnObject)).Connected());
         },
         byType, 1, "事件处理器-Type:D Ping Method: Listener::OnObject已经加载！请勿重复注册！"},
        {"two handler objects of one class: the second is refused",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             kept.push_back(b.Subscribe(typeid(Ping), std::make_shared<PingHandler>(l.out)));
             EXPECT_FALSE(
                 b.Subscribe(typeid(Ping), std::make_shared<PingHandler>(l.out)).Connected());
         },
         byType, 1, "事件处理器Ping已经加载！请勿重复注册！"},
        {"handler objects of two classes",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             kept.push_back(b.Subscribe(typeid(Ping), std::make_shared<PingHandler>(l.out)));
             kept.push_back(b.Subscribe(typeid(Ping), std::make_shared<OtherPingHandler>(l.out)));
         },
         byType, 2, ""},
        {"unsubscribing another object of the handler's class removes nothing",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // Removal is stricter than the duplicate check. Subscribing compares classes, but
             // unsubscribing wants the very object, so the subscribed handler still gets its
             // event.
             kept.push_back(b.Subscribe(typeid(Ping), std::make_shared<PingHandler>(l.out)));
             b.UnSubscribe(std::make_shared<PingHandler>(l.out));
         },
         byType, 1, ""},
        {"unsubscribing the handler object itself",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             auto h = std::make_shared<PingHandler>(l.out);
             kept.push_back(b.Subscribe(typeid(Ping), h));
             b.UnSubscribe(h);
             EXPECT_FALSE(kept.back().Connected());
         },
         byType, 0, ""},
        {"an event of a derived class reaches no handler of its base",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             // The event below is held as a pointer to Base but points at a Derived. Handlers are
             // looked up by the type of the object itself, so this entry is passed over, and that
             // is not logged as an error.
             kept.push_back(b.Subscribe(typeid(Base), GE_BIND(&l, Listener::OnObject)));
         },
         [](EventDispatcher& b) {
             b.PostSync(EventObject(std::shared_ptr<Base>(std::make_shared<Derived>())));
         },
         0, ""},
        {"an explicit type reaches that type's handlers",
         [](EventDispatcher& b, Listener& l, Tokens& kept) {
             kept.push_back(b.Subscribe(typeid(Base), GE_BIND(&l, Listener::OnObject)));
         },
         [](EventDispatcher& b) {
             // Naming the type replaces the lookup by the object's own type, so the Derived object
             // reaches the Base handler.
             b.PostSync(typeid(Base), EventObject(std::make_shared<Derived>()));
         },
         1, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A new bus per case keeps entries apart. It is never loaded, which is enough here because
        // the cases publish with PostSync.
        auto* b = ge::GameObject::Create("case")->AddComponent<EventDispatcher>();
        Lines got;
        Listener l{&got};
        // The cases share the fixture's world and so its log; without clearing, an error from an
        // earlier case would be counted again.
        world.log().Clear();
        // Declared after the listener and its output, so it is destroyed before them, and the
        // entries go while the things they point at still exist.
        Tokens kept;
        c.setup(*b, l, kept);
        c.publish(*b);
        EXPECT_EQ(got.size(), c.deliveries);
        auto errors = world.log().Count(ge::LogLevel::Error);
        if (*c.errorLine) {
            EXPECT_EQ(errors, 1u);
            EXPECT_TRUE(world.log().Contains(c.errorLine)) << c.errorLine;
        } else {
            EXPECT_EQ(errors, 0u);
        }
    }
}

TEST_F(Bus, TypedEventWithoutHandlersWritesItsFullName) {
    Start();
    // Posting succeeds even though nobody listens. The absence is noticed when the queue is
    // drained, so a step is needed before the log is read.
    bus->Post(EventObject(std::make_shared<Derived>()));
    world.Step();
    EXPECT_TRUE(world.log().Contains("No event handle for EventType: fwtest.Derived !"));
    // The standard library's full name for std::string differs between implementations, so only
    // the leading "std." is compared.
    bus->PostSync(EventObject(std::string("x")));
    EXPECT_TRUE(world.log().Contains("No event handle for EventType: std."));
    // A null event is refused by the call itself, not later in the pass. The next line shows that
    // an EventObject wrapping a null pointer counts as null too.
    EXPECT_THROW(bus->Post(EventObject()), ge::NullReferenceException);
    EXPECT_THROW(bus->PostSync(EventObject(std::shared_ptr<Base>())), ge::NullReferenceException);
}

// Removal by identity takes effect from the next publication. The one under way still reaches
// every handler it began with, so c is called once more after a has removed it.
TEST_F(Bus, HandlersMayUnsubscribeThemselvesAndOthersWhilePublished) {
    // Declared ahead of their lambdas because a's body refers to both by reference, and it runs
    // only after all three have been assigned.
    MessageAction a, c;
    MessageAction b = [this](const EventMessagePtr&) { Got("b"); };
    a = [&](const EventMessagePtr&) {
        Got("a");
        bus->UnSubscribe("e", a);
        bus->UnSubscribe("e", c);
    };
    c = [this](const EventMessagePtr&) { Got("c"); };
    // Subscribes copies in the order a, b, c, which is also the expected order of calls. Since
    // copies share an identity, a can later pass the originals to UnSubscribe.
    for (auto* h : {&a, &b, &c})
        Keep(bus->Subscribe("e", *h));
    bus->PostSync(EventMessage::Get("e"));
    EXPECT_EQ(Take(), (Lines{"a@0:outside", "b@0:outside", "c@0:outside"}));
    bus->PostSync(EventMessage::Get("e"));
    EXPECT_EQ(Take(), (Lines{"b@0:outside"}));
}

TEST_F(Bus, NullAndUnnamedMessages) {
    // The queued form reports a null message in the log and returns, while PostSync below throws
    // for the same input.
    bus->Post(EventMessagePtr());
    EXPECT_TRUE(world.log().Contains("unexpected null sender"));
    try {
        bus->PostSync(EventMessagePtr());
        // Reached only if the call above did not throw, which would otherwise let the test pass
        // unnoticed.
        ADD_FAILURE();
    } catch (const ge::NullReferenceException& e) {
        EXPECT_STREQ(e.what(), "EventObject");
    }
    try {
        // Here the message exists but has no name, so the exception names eventType instead of
        // EventObject.
        bus->PostSync(EventMessage::Get());
        ADD_FAILURE();
    } catch (const ge::NullReferenceException& e) {
        EXPECT_STREQ(e.what(), "eventType");
    }
}

// Covers what Load accepts: a runner and exactly one bool. Whenever it throws, the bus must be
// left not running.
TEST_F(Bus, LoadNeedsARunnerAndOneBoolean) {
    struct Case {
        const char* name;
        Senders senders;
        bool withRunner;
        const char* error;  // "" for none
        bool running;
    };
    const Case cases[] = {
        {"no senders", {}, true, "EventDispatcher needs a component and a boolean value", false},
        {"no runner", {std::any(true)}, false, "EventDispatcher's iteratorRunner is null!", false},
        {"a sender that is not a bool",
         {std::any(std::string("true"))},
         true,
         "Specified cast is not valid.",
         false},
        {"two senders", {std::any(true), std::any(true)}, true, "", false},
        {"false", {std::any(false)}, true, "", false},
        {"true", {std::any(true)}, true, "", true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto* b = ge::GameObject::Create("case")->AddComponent<EventDispatcher>();
        std::string error;
        try {
            b->Load(c.withRunner ? b : nullptr, c.senders);
        } catch (const ge::Exception& e) {
            error = e.what();
        }
        if (*c.error) {
            // Position 0 means the message must begin with the expected text; anything may follow
            // it.
            EXPECT_EQ(error.find(c.error), 0u) << error;
        } else {
            EXPECT_EQ(error, "");
        }
        EXPECT_EQ(b->running(), c.running);
    }
}

// UnLoad treats the two families differently. Typed events lose both their queue and their
// handlers, while queued messages and named handlers survive until the next start.
TEST_F(Bus, UnLoadStopsAndDropsTypedHandlersOnly) {
    Start();
    // Held in a local instead of going through Keep, so that the end of the test can ask whether
    // the entry is still there.
    ge::Connection typed = bus->Subscribe(typeid(Ping), PingRecorder());
    Keep(bus->Subscribe("m", Recorder()));
    bus->Post(EventObject(Ping{"queued"}));
    bus->Post(EventMessage::Get("m"));
    bus->UnLoad();
    EXPECT_FALSE(bus->running());
    // Runs frames 1 and 2 with the bus stopped. The step after the restart is therefore frame 3,
    // which is where "m@3:pass" comes from.
    Step(2);
    EXPECT_EQ(Take(), Lines{});
    // Restarted: the queued message is still there, the typed event is gone.
    Start();
    Step();
    EXPECT_EQ(Take(), (Lines{"m@3:pass"}));
    // The typed handler did not come back with the restart, so even a direct delivery records
    // nothing.
    bus->PostSync(EventObject(Ping{"sync"}));
    EXPECT_TRUE(Take().empty());
    EXPECT_FALSE(typed.Connected());
}

// Each request runs the oldest waiting action, and an empty queue is no error. The bus is never
// started here, so this queue works independently of Load and of frames.
TEST_F(Bus, BubbleQueueRunsOneActionPerRequest) {
    bus->DequeueBubbleEvent();  // empty: nothing
    // n is captured by value because the loop variable is gone by the time the action runs. It
    // points to a string literal, which lives as long as the program.
    for (const char* n : {"b1", "b2", "b3"})
        bus->EnqueueBubbleEvent([this, n] { Got(n); });
    bus->EnqueueBubbleEvent(nullptr);
    for (int i = 0; i < 3; ++i)
        bus->DequeueBubbleEvent();
    EXPECT_EQ(Take(), (Lines{"b1@0:outside", "b2@0:outside", "b3@0:outside"}));
    bus->DequeueBubbleEvent();  // the empty action is dropped
    bus->DequeueBubbleEvent();
    EXPECT_TRUE(Take().empty());
}

// An updater is identified by its action, so passing a copy again is a duplicate, and
// DequeueUpdate finds the entry from the action without needing the token.
TEST_F(Bus, UpdatersAreUniqueAndCleared) {
    Start();
    ge::Action<> u = [this] { Got("u"); };
    ge::Connection first = bus->EnqueueUpdate(u);
    EXPECT_FALSE(bus->EnqueueUpdate(u).Connected());  // the duplicate's token is empty
    Step();
    EXPECT_EQ(Take(), (Lines{"u@1:pass"}));
    bus->DequeueUpdate(u);
    EXPECT_FALSE(first.Connected());
    Step();
    EXPECT_TRUE(Take().empty());
    // Once removed, the same action may be added again. CleanUpdate then removes it without being
    // told which, and the token reports that as well.
    ge::Connection again = bus->EnqueueUpdate(u);
    bus->CleanUpdate();
    EXPECT_FALSE(again.Connected());
    Step();
    EXPECT_TRUE(Take().empty());
}

// Worker threads post while the main loop drains: every action runs once,
// on the main thread. Run under ThreadSanitizer too.
TEST_F(Bus, PostsFromWorkerThreadsRunOnceOnTheMainThread) {
    Start();
    constexpr int kThreads = 4;
    constexpr int kEach = 400;
    const std::thread::id mainThread = std::this_thread::get_id();
    // One slot per posted action. Plain ints are enough as long as the actions run on the main
    // thread; a run on a worker would also show up as a data race.
    std::vector<int> runs(kThreads * kEach, 0);
    int offMain = 0;
    int messages = 0;
    Keep(bus->Subscribe("worker", MessageAction([&](const EventMessagePtr& m) {
                            messages += m->intValue;
                            offMain += std::this_thread::get_id() != mainThread;
                        })));
    std::atomic<int> finished{0};
    std::vector<std::thread> workers;
    for (int t = 0; t < kThreads; ++t) {
        workers.emplace_back([&, t] {
            for (int i = 0; i < kEach; ++i) {
                // Unique across threads: thread 0 uses 0 to 399 and thread 3 uses 1200 to 1599, so
                // each slot belongs to one action.
                const int index = t * kEach + i;
                bus->Post([&, index] {
                    ++runs[index];
                    offMain += std::this_thread::get_id() != mainThread;
                });
                // True for i = 0, 50, ..., 350, which is 8 messages per thread and 32 in all. Each
                // carries intValue 1, so their sum is the number delivered.
                if (i % 50 == 0) {
                    auto m = EventMessage::Get("worker");
                    m->intValue = 1;
                    bus->Post(m);
                }
            }
            finished.fetch_add(1);
        });
    }
    // Stepping while the workers are still posting makes posts and drains overlap, which is the
    // situation under test.
    while (finished.load() < kThreads)
        world.Step();
    for (auto& w : workers)
        w.join();
    // Delivers what was posted after the last step of the loop above; the workers have been
    // joined, so nothing more can arrive.
    world.Step(2);
    EXPECT_EQ(offMain, 0);
    // Counts slots equal to 1, so an action that was lost (0) and one that ran twice (2) both make
    // the total fall short of 1600.
    EXPECT_EQ(std::count(runs.begin(), runs.end(), 1), kThreads * kEach);
    EXPECT_EQ(messages, kThreads * (kEach / 50));
}

// ---- connections

using Hit = std::function<void()>;

// A handler object that calls what it is given; two classes, since the bus
// refuses a second handler object of one class.
template <int N>
class CallingHandler : public IEventHandler {
public:
    explicit CallingHandler(Hit hit) : hit_(std::move(hit)) {}
    void Handle(const EventObject&) override { hit_(); }
    std::type_index GetEventType() const override { return typeid(Ping); }

private:
    Hit hit_;
};

// One way to subscribe, and the publication that reaches it.
struct Kind {
    const char* name;
    std::function<ge::Connection(EventDispatcher&, Hit)> subscribe;
    // Subscribes into the same list, ahead of `subscribe`.
    std::function<ge::Connection(EventDispatcher&, Hit)> subscribeFirst;
    // Takes the whole rig because some kinds need a frame to run, not just a call on the bus.
    std::function<void(Rig&)> fire;
};

// The order of the returned list is part of its contract: AnEntryWhoseHandlerOwnsTheTokenOfAnother
// picks kinds by index, with 0 a named action, 1 a typed action, 2 a handler object and 3 an
// updater.
std::vector<Kind> Kinds() {
    // Wraps the hit in a new action on every call, so the same function can make both the first
    // and the second entry without being refused as a duplicate.
    auto named = [](EventDispatcher& b, Hit hit) {
        return b.Subscribe("e", MessageAction([hit](const EventMessagePtr&) { hit(); }));
    };
    auto typedAction = [](EventDispatcher& b, Hit hit) {
        return b.Subscribe(typeid(Ping), ObjectAction([hit](const EventObject&) { hit(); }));
    };
    auto handlerObject = [](EventDispatcher& b, Hit hit) {
        return b.Subscribe(typeid(Ping), std::make_shared<CallingHandler<1>>(std::move(hit)));
    };
    // Uses a different template argument from handlerObject, which makes a different class and
    // lets both objects sit in one list.
    auto firstHandlerObject = [](EventDispatcher& b, Hit hit) {
        return b.Subscribe(typeid(Ping), std::make_shared<CallingHandler<0>>(std::move(hit)));
    };
    auto updater = [](EventDispatcher& b, Hit hit) { return b.EnqueueUpdate(std::move(hit)); };
    auto byName = [](Rig& t) { t.bus->PostSync(EventMessage::Get("e")); };
    // Goes through the queue and a frame, so the rig's bus must have been started. The named kind
    // above is published directly instead.
    auto byType = [](Rig& t) {
        t.bus->Post(EventObject(Ping{}));
        t.Step();
    };
    auto frame = [](Rig& t) { t.Step(); };
    return {
        {"a named action", named, named, byName},
        {"a typed action", typedAction, typedAction, byType},
        {"a handler object", handlerObject, firstHandlerObject, byType},
        {"an updater", updater, updater, frame},
    };
}

// A view or module that keeps its subscription as a member. Its handler
// reads the subscriber, so a call after its death is a use after free.
struct Subscriber {
    std::string name;
    Lines* out;
    // Declared last and so destroyed first: the entry is removed before the name that the handler
    // reads goes away.
    ge::Connection connection;
    void Hit() { out->push_back(name); }
};

// Runs the same story for each kind of subscription: one publication with both alive, one in which
// the victim dies before its turn, and one afterwards.
TEST(BusConnections, ASubscriberThatDiesLeavesNoHandler) {
    for (const Kind& k : Kinds()) {
        SCOPED_TRACE(k.name);
        Rig t;
        t.Start();
        Lines got;
        bool kill = false;
        // Held by a unique_ptr so that the killer's handler can destroy it in the middle of a
        // publication.
        auto victim = std::make_unique<Subscriber>(Subscriber{"victim", &got, {}});
        // Subscribed ahead of the victim because handlers are called in subscription order, and
        // the death has to come before the victim's turn.
        t.Keep(k.subscribeFirst(*t.bus, [&] {
            got.push_back("killer");
            if (kill)
                victim.reset();
        }));
        // Captures the bare pointer, which keeps nothing alive. The connection alone stands
        // between the dead object and a call to it.
        victim->connection = k.subscribe(*t.bus, [v = victim.get()] { v->Hit(); });
        k.fire(t);
        EXPECT_EQ(std::exchange(got, {}), (Lines{"killer", "victim"}));
        // Dies during the publication, before its turn: not called in it...
        kill = true;
        k.fire(t);
        EXPECT_EQ(victim, nullptr);
        EXPECT_EQ(std::exchange(got, {}), Lines{"killer"});
        // ...nor after it.
        k.fire(t);
        EXPECT_EQ(got, Lines{"killer"});
    }
}

TEST_F(Bus, DisconnectedDuringAPublicationMissesTheRestOfIt) {
    // Unlike UnSubscribe by identity, whose entry still gets the
    // publication under way.
    ge::Connection a, b, c;
    // The tokens are captured by reference because they are assigned only after Subscribe returns,
    // and the handler runs later still.
    a = bus->Subscribe("e", MessageAction([&](const EventMessagePtr&) {
                           Got("a");
                           // The handler disconnects itself while it is running and then goes on
                           // to read its captured c, so it has to stay alive until the call ends.
                           a.Disconnect();
                           c.Disconnect();
                       }));
    b = bus->Subscribe("e", MessageAction([this](const EventMessagePtr&) { Got("b"); }));
    c = bus->Subscribe("e", MessageAction([this](const EventMessagePtr&) { Got("c"); }));
    bus->PostSync(EventMessage::Get("e"));
    EXPECT_EQ(Take(), (Lines{"a@0:outside", "b@0:outside"}));
    EXPECT_FALSE(a.Connected());
    EXPECT_TRUE(b.Connected());
    EXPECT_FALSE(c.Connected());
    bus->PostSync(EventMessage::Get("e"));
    EXPECT_EQ(Take(), (Lines{"b@0:outside"}));
}

// A token may be used after its bus is gone: it then reports no connection, and disconnecting it
// does nothing. Release is the opposite case, where the entry lives on without its token.
TEST_F(Bus, TokensOutliveTheirBusAndAReleasedEntryStays) {
    auto* other = ge::GameObject::Create("other")->AddComponent<EventDispatcher>();
    Lines got;
    std::vector<ge::Connection> tokens;
    for (const Kind& k : Kinds())
        tokens.push_back(k.subscribe(*other, [] {}));
    {
        ge::Connection kept = other->Subscribe(
            "kept", MessageAction([&got](const EventMessagePtr&) { got.push_back("kept"); }));
        // After this the end of the block no longer removes the entry, which the publication just
        // below confirms.
        kept.Release();
        EXPECT_FALSE(kept.Connected());  // the token is empty, the entry is not
    }
    other->PostSync(EventMessage::Get("kept"));
    EXPECT_EQ(got, Lines{"kept"});
    // Makes the later check meaningful: the tokens are live here, so it is the death of the bus
    // that disconnects them.
    for (const ge::Connection& token : tokens)
        EXPECT_TRUE(token.Connected());

    ge::DestroyImmediate(other->gameObject());
    world.Step();  // the bus's memory goes at the end of the frame
    for (ge::Connection& token : tokens) {
        EXPECT_FALSE(token.Connected());
        token.Disconnect();
    }
}

TEST_F(Bus, AnEntryWhoseHandlerOwnsTheTokenOfAnother) {
    // Only the first entry's handler keeps the holder, so letting that entry
    // go drops the holder's token to the last entry while the bus is taking
    // the first out of its table.
    struct Holder {
        ge::Connection last;
    };
    struct Case {
        const char* name;
        // An index into the list, so reordering Kinds() would silently change which kind a case
        // tests.
        size_t kind;  // in Kinds()
        std::function<void(EventDispatcher&, ge::Connection& first)> drop;
        Lines expected;  // from the fire after the drop
    };
    const Case cases[] = {
        {"a named entry, by its token",
         0,
         [](EventDispatcher&, ge::Connection& f) { f.Disconnect(); },
         {"middle"}},
        {"a typed entry, by its token",
         1,
         [](EventDispatcher&, ge::Connection& f) { f.Disconnect(); },
         {"middle"}},
        {"the typed entries, by UnLoad",
         1,
         [](EventDispatcher& b, ge::Connection&) {
             // UnLoad also stops the bus, so it is loaded again. Without that, the later
             // publication would deliver nothing for the wrong reason.
             b.UnLoad();
             b.Load(&b, {std::any(true)});
         },
         {}},
        {"an updater, by its token",
         3,
         [](EventDispatcher&, ge::Connection& f) { f.Disconnect(); },
         {"middle"}},
        {"the updaters, by CleanUpdate",
         3,
         [](EventDispatcher& b, ge::Connection&) { b.CleanUpdate(); },
         {}},
    };
    const std::vector<Kind> kinds = Kinds();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Kind& k = kinds[c.kind];
        Rig t;
        t.Start();
        Lines got;
        auto holder = std::make_shared<Holder>();
        // The body is empty; what counts is the captured copy of the holder, which lives exactly
        // as long as the bus keeps this handler.
        ge::Connection first = k.subscribe(*t.bus, [holder] {});
        // Sits between the two entries that vanish, and its own token stays with the rig. Hearing
        // from it shows that removing its neighbours left the list intact.
        t.Keep(k.subscribe(*t.bus, [&got] { got.push_back("middle"); }));
        holder->last = k.subscribe(*t.bus, [&got] { got.push_back("last"); });
        // Gives up the test's own share, so the first entry's handler becomes the sole owner.
        // Dropping that entry destroys the holder, then its token, then the last entry.
        holder.reset();
        c.drop(*t.bus, first);
        k.fire(t);
        EXPECT_EQ(got, c.expected);
    }
}

// Workers subscribe and drop tokens while the main thread publishes, then
// drop the rest while the main thread destroys the bus. Run under
// ThreadSanitizer too.
TEST_F(Bus, TokensMadeAndDroppedOnWorkersWhileTheBusPublishesAndDies) {
    Start();
    auto* other = ge::GameObject::Create("other")->AddComponent<EventDispatcher>();
    other->Load(other, {std::any(true)});
    constexpr int kThreads = 4;
    constexpr int kEach = 200;
    // Atomic because the workers create and destroy handlers that refer to it while the main
    // thread is publishing.
    std::atomic<int> calls{0};
    std::atomic<int> subscribed{0};
    std::atomic<bool> dropRest{false};
    std::vector<std::thread> workers;
    for (int w = 0; w < kThreads; ++w) {
        workers.emplace_back([&] {
            std::vector<ge::Connection> rest;
            for (int i = 0; i < kEach; ++i) {
                // Fresh lambdas: never duplicates of one another.
                ge::Connection brief = other->Subscribe(
                    "e", MessageAction([&calls](const EventMessagePtr&) { ++calls; }));
                // Outlives the iteration, while brief is dropped at the end of each one. Every
                // worker so ends with 200 live entries, having also removed 200 during the
                // publications.
                rest.push_back(other->Subscribe(
                    "e", MessageAction([&calls](const EventMessagePtr&) { ++calls; })));
            }
            subscribed.fetch_add(1);
            // Holds the workers here with their tokens intact, so that the main thread can count
            // the entries at a moment when nobody is changing them.
            while (!dropRest.load())
                std::this_thread::yield();
            for (ge::Connection& token : rest)
                token.Disconnect();
        });
    }
    // Publishes both directly and through the queue while entries come and go, until every worker
    // has finished subscribing.
    while (subscribed.load() < kThreads) {
        other->PostSync(EventMessage::Get("e"));
        other->Post(EventMessage::Get("e"));
        world.Step();
    }
    // Discards the calls counted during the race, whose number depends on timing. The next
    // publication then gives an exact figure, 4 * 200 = 800.
    calls = 0;
    other->PostSync(EventMessage::Get("e"));
    EXPECT_EQ(calls.load(), kThreads * kEach);  // the kept ones, and only those
    // Set just before the bus is destroyed, so the workers' disconnects can overlap with its
    // destruction.
    dropRest = true;
    ge::DestroyImmediate(other->gameObject());
    world.Step();
    for (auto& w : workers)
        w.join();
}

TEST(EventMessageTest, FactoriesAndChecks) {
    // These arguments end up in the internal values; the public stringValue and intValue keep
    // their defaults. A null sender is stored as no value. None of this counts as content for
    // empty().
    auto m = EventMessage::Get("modules.moduleevent", "Hall", 4, nullptr);
    EXPECT_EQ(m->eventType(), "modules.moduleevent");
    EXPECT_EQ(m->stringValueInternal(), "Hall");
    EXPECT_EQ(m->intValueInternal(), 4);
    EXPECT_EQ(m->stringValue, "");
    EXPECT_EQ(m->intValue, 0);
    EXPECT_FALSE(m->sender.has_value());
    EXPECT_TRUE(m->empty());

    (*m)["level"] = 12;
    // A successful Check also makes the found value current, which is why asInt below can read 12
    // without naming the key.
    EXPECT_TRUE(m->Check("level"));
    EXPECT_FALSE(m->Check("missing"));
    EXPECT_EQ(m->asInt(), 12);  // a failed Check keeps current
}

// Reads do no conversion, not even a widening one. With no value at all, numbers and bool throw a
// null error, while a string reads as empty.
TEST(EventMessageTest, TypedReadsWantTheExactType) {
    enum class Outcome { Value, Cast, Null };
    struct Case {
        const char* name;
        std::any value;
        std::function<std::string(const EventMessage&)> read;
        Outcome outcome;
        std::string expected;
    };
    auto asInt = [](const EventMessage& m) { return std::to_string(m.asInt()); };
    auto asLong = [](const EventMessage& m) { return std::to_string(m.asLong()); };
    auto asFloat = [](const EventMessage& m) { return ge::Format("{0}", m.asFloat()); };
    auto asBool = [](const EventMessage& m) { return m.asBool() ? "true" : "false"; };
    auto asString = [](const EventMessage& m) { return "'" + m.asString() + "'"; };
    const Case cases[] = {
        {"int", 7, asInt, Outcome::Value, "7"},
        {"long", int64_t{1} << 40, asLong, Outcome::Value, "1099511627776"},
        {"float", 1.5f, asFloat, Outcome::Value, "1.5"},
        {"bool", true, asBool, Outcome::Value, "true"},
        {"string", std::string("s"), asString, Outcome::Value, "'s'"},
        {"an int read as long", 7, asLong, Outcome::Cast, ""},
        {"a double read as float", 1.5, asFloat, Outcome::Cast, ""},
        {"a C string read as string", "s", asString, Outcome::Cast, ""},
        {"nothing read as int", std::any(), asInt, Outcome::Null, ""},
        {"nothing read as bool", std::any(), asBool, Outcome::Null, ""},
        {"nothing read as string", std::any(), asString, Outcome::Value, "''"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EventMessage m;
        // Sets the current value directly, so the read is tested without a key or a Check.
        m.SetCurrent(c.value);
        switch (c.outcome) {
            case Outcome::Value:
                EXPECT_EQ(c.read(m), c.expected);
                break;
            case Outcome::Cast:
                EXPECT_THROW(c.read(m), ge::SystemException);
                break;
            case Outcome::Null:
                EXPECT_THROW(c.read(m), ge::NullReferenceException);
                break;
        }
    }
}

}  // namespace
