// The engine's timer tickers over scripted frames, and the worker-thread
// executor with its cooperative stop (run again under ThreadSanitizer).

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <thread>

#include "framework/tickers/thread_executor.h"
#include "framework/tickers/update_events.h"
#include "gameengine/core/api.h"
#include "support.h"

namespace {

using namespace PirnEngine;
using namespace fwtest;

// An engine whose frames last what each test says.
class Frames {
public:
    // The world is started here, so a case can register tickers as soon as it has a Frames. The
    // longest scripted frame is 10 s, so a maximum of 100 leaves the frame times as written.
    Frames() {
        w.Start();
        // Frames of several seconds are the point of some cases.
        w.world.runtime().time().maximumDeltaTime = 100;
    }
    // Runs one frame per entry, with that frame time.
    void Run(std::initializer_list<float> dts) {
        // Each Step is one frame. In a new Frames the first entry is frame 1, and later Run calls
        // go on counting, which is how the "@n" in the expected journals is read.
        for (float dt : dts)
            w.world.runtime().Step(dt);
    }
    // Compares addresses only, so the caller must still own the ticker when asking; otherwise the
    // pointer could match a newer object at the same address.
    static bool Registered(const ITicker* t) {
        const auto& all = Engine::tickers();
        return std::any_of(all.begin(), all.end(), [t](const auto& h) { return h.get() == t; });
    }
    // Reads the frame count when it is called, so an action must call it in its own body to record
    // the frame it ran in.
    static std::string At(const std::string& what) {
        return what + "@" + std::to_string(ge::Time::frameCount());
    }

    EngineWorld w;
};

// One row of a table. The journal holds both what the actions note and what the case itself notes
// between frames, so their relative order is checked too.
struct TickerCase {
    const char* name;
    // Makes and starts the ticker, returns it, and runs the frames.
    std::function<std::shared_ptr<ITicker>(Frames&)> run;
    Lines journal;
    bool registeredAfter;
};

// Takes a half-open range and gives each case a new Frames, so frame numbers and registrations
// start over. The returned pointer keeps the ticker alive until its registration has been checked.
void RunCases(const TickerCase* begin, const TickerCase* end) {
    for (const TickerCase* c = begin; c != end; ++c) {
        SCOPED_TRACE(c->name);
        Frames f;
        std::shared_ptr<ITicker> ticker = c->run(f);
        EXPECT_EQ(TakeJournal(), c->journal);
        EXPECT_EQ(Frames::Registered(ticker.get()), c->registeredAfter);
    }
}

// The pointer form of any_cast gives null instead of throwing when the sender is empty or not a
// string; that is noted as "-". A sender "S" in frame 4 gives "final S@4".
WaitEvent::Completed Final() {
    return [](const std::any& sender) {
        const auto* s = std::any_cast<std::string>(&sender);
        Note(Frames::At("final " + (s ? *s : std::string("-"))));
    };
}
// The argument is the number of periods completed so far, counted from 1: the second period ending
// in frame 3 gives "once 2@3".
WaitEvent::OnceCompleted Once() {
    return [](int done) { Note(Frames::At("once " + std::to_string(done))); };
}

TEST(Tickers, WaitEvent) {
    const TickerCase cases[] = {
        {"10 s, one period: the final action once, with the sender, and gone that frame",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Final(), 10.0f, std::string("S"));
             t->Start();
             // Three frames add up to 7.5 of the 10 s. The fourth reaches exactly 10, so the
             // deadline counts as met on equality.
             f.Run({2.5f, 2.5f, 2.5f});
             Note(Frames::Registered(t.get()) ? "waiting" : "gone");
             f.Run({2.5f});
             Note(Frames::Registered(t.get()) ? "waiting" : "gone");
             // One more frame after the end, to show that the action does not run again.
             f.Run({2.5f});
             return t;
         },
         {"waiting", "final S@4", "gone"},
         false},
        {"three periods with both actions: 1 and 2, then the final one",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>();
             // With both actions set, the last period runs the final action in place of the
             // per-period one, so there is no "once 3". No sender was given, hence the "-".
             t->SetOnceCompletedEvent(Once());
             t->SetLastCompletedEvent(Final());
             t->StartEvent(1.0f, 3);
             f.Run({1, 1, 1, 1});
             return t;
         },
         {"once 1@1", "once 2@2", "final -@3"},
         false},
        {"three periods without a final action: 1, 2 and 3",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Once());
             t->StartEvent(1.0f, 3);
             f.Run({1, 1, 1, 1});
             return t;
         },
         {"once 1@1", "once 2@2", "once 3@3"},
         false},
        {"the overshoot is dropped: each period starts from 0",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Once());
             t->StartEvent(1.0f, 2);
             // 1.5 s ends the first period and the extra 0.5 is lost. Frame 2 then stands at 0.75
             // and frame 3 at 1.0. Carrying the 0.5 over would have fired in frame 2 with 1.25.
             f.Run({1.5f, 0.75f, 0.25f});
             return t;
         },
         {"once 1@1", "once 2@3"},
         false},
        {"loopTime 0 never completes and stays until stopped",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Final());
             t->StartEvent(1.0f, 0);
             f.Run({5, 5, 5});
             Note(Frames::Registered(t.get()) ? "still there" : "gone");
             // Stop is followed by a frame before the registration is checked, since a ticker
             // leaves the list during an update.
             t->Stop();
             f.Run({1});
             return t;
         },
         {"still there"},
         false},
        {"Pause before the deadline ends it without any action",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Final(), 10.0f, std::string("S"));
             t->Start();
             f.Run({2.5f});
             // Paused at 2.5 of 10 s. The following 10 s frame would pass the deadline, so the
             // empty journal shows that the pause won.
             t->Pause();
             f.Run({10});
             return t;
         },
         {},
         false},
        {"started again it keeps its elapsed time",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Final(), 4.0f, std::string("S"));
             t->Start();
             // Frames 1 and 2 bring 2 of the 4 s, frame 3 brings none, and frames 4 and 5 bring
             // the rest. Had frame 3 counted, the action would run in frame 4; had the time been
             // cleared, it would not run at all here.
             f.Run({1, 1});
             t->Stop();
             f.Run({1});  // ends, without adding time
             t->Start();
             f.Run({1, 1});
             return t;
         },
         {"final S@5"},
         false},
        {"Reset, then a new period from 0",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Final(), 4.0f, std::string("S"));
             t->Start();
             f.Run({3});
             // Drops the 3 s already elapsed. The new 2 s period then ends in frame 3 (1.5 + 0.5);
             // with the old time kept it would have ended in frame 2. The action and the sender
             // from the constructor survive.
             t->Reset();
             t->StartEvent(2.0f, 1);
             f.Run({1.5f, 0.5f});
             return t;
         },
         {"final S@3"},
         false},
        {"Start twice: registered once, one action per period",
         [](Frames& f) {
             auto t = std::make_shared<WaitEvent>(Once());
             t->StartEvent(1.0f, 2);
             // StartEvent has already registered the ticker. A second entry would update it twice
             // a frame and make its periods run too fast.
             t->Start();
             Note(std::to_string(Engine::tickers().size()) + " registered");
             f.Run({1, 1});
             return t;
         },
         {"1 registered", "once 1@1", "once 2@2"},
         false},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(Tickers, LoopEvent) {
    // The cases capture this by reference, which is sound because RunCases finishes before the
    // test body ends.
    auto step = [] { Note(Frames::At("step")); };
    const TickerCase cases[] = {
        {"interval 0.5 with 2 s frames: one step a frame",
         [&](Frames& f) {
             auto t = std::make_shared<LoopEvent>(step, 0.5f);
             t->Start();
             // Each frame spans four intervals, yet missed steps are not made up for.
             f.Run({2, 2, 2});
             return t;
         },
         {"step@1", "step@2", "step@3"},
         true},
        {"a full interval after each step",
         [&](Frames& f) {
             auto t = std::make_shared<LoopEvent>(step, 1.0f);
             t->Start();
             // The running time reaches 1.0 in frame 2, restarts, reaches 1.0 again in frame 4
             // (0.75 + 0.25) and is left at 0.5.
             f.Run({0.5f, 0.5f, 0.75f, 0.25f, 0.5f});
             return t;
         },
         {"step@2", "step@4"},
         true},
        {"Stop: the next update may still step, then it is gone",
         [&](Frames& f) {
             auto t = std::make_shared<LoopEvent>(step, 0.5f);
             t->Start();
             f.Run({0.25f});
             // Stopped at 0.25 of 0.5 s. Frame 2 completes the interval and still steps; frame 3
             // shows that nothing follows.
             t->Stop();
             f.Run({0.25f, 0.25f});
             return t;
         },
         {"step@2"},
         false},
        {"Pause changes nothing",
         [&](Frames& f) {
             auto t = std::make_shared<LoopEvent>(step, 0.5f);
             t->Start();
             // Unlike WaitEvent, a LoopEvent goes on stepping and stays registered after Pause.
             t->Pause();
             f.Run({0.5f, 0.5f});
             return t;
         },
         {"step@1", "step@2"},
         true},
        {"started again after Stop: a full interval, running again",
         [&](Frames& f) {
             auto t = std::make_shared<LoopEvent>(step, 1.0f);
             t->Start();
             f.Run({0.75f});
             t->Stop();
             // A frame of zero length lets the stopped ticker leave the list without adding time.
             // After the restart, 0.75 s is not enough and frame 4 completes the interval; keeping
             // the earlier 0.75 would have stepped in frame 3.
             f.Run({0.0f});
             t->Start();
             f.Run({0.75f, 0.25f});
             return t;
         },
         {"step@4"},
         true},
    };
    RunCases(std::begin(cases), std::end(cases));
}

TEST(Tickers, WaitUntilAndUpdateEvents) {
    const TickerCase cases[] = {
        {"WaitUntilEvent: its action in the first update the predicate holds",
         [](Frames& f) {
             // The predicate holds in frame 3 only, and frame 4 shows that the action is not
             // repeated.
             auto t = std::make_shared<WaitUntilEvent>([] { return ge::Time::frameCount() == 3; },
                                                       [] { Note(Frames::At("done")); });
             t->Start();
             f.Run({1, 1, 1, 1});
             return t;
         },
         {"done@3"},
         false},
        {"WaitUntilEvent: Pause ends it without its action; Resume does not bring it back",
         [](Frames& f) {
             // The predicate uses >= so that it would hold in both frames after Resume; a revived
             // ticker could not go unnoticed.
             auto t = std::make_shared<WaitUntilEvent>([] { return ge::Time::frameCount() >= 2; },
                                                       [] { Note(Frames::At("done")); });
             t->Start();
             t->Pause();
             f.Run({1});
             t->Resume();
             f.Run({1, 1});
             return t;
         },
         {},
         false},
        {"UpdateEvent: every frame until paused, with its replaced updater",
         [](Frames& f) {
             auto t = std::make_shared<UpdateEvent>([] { Note(Frames::At("a")); });
             Note(t->running() ? "running" : "not running");
             t->Start();
             f.Run({1});
             // Replaced while the ticker is registered: the next frame runs the new updater
             // without another Start.
             t->SetUpdater([] { Note(Frames::At("b")); });
             f.Run({1});
             t->Pause();
             f.Run({1, 1});
             return t;
         },
         {"not running", "a@1", "b@2"},
         false},
    };
    RunCases(std::begin(cases), std::end(cases));
}

// A due action that is not set ends the pass for that frame; the ticker stays.
TEST(Tickers, AMissingActionEndsThePassAndStays) {
    Frames f;
    auto loop = std::make_shared<LoopEvent>(nullptr, 1.0f);
    auto until = std::make_shared<WaitUntilEvent>(nullptr, nullptr);
    auto after = std::make_shared<UpdateEvent>([] { Note(Frames::At("after")); });
    // The start order matters: the loop comes first, so its failure can cut off the ticker behind
    // it.
    loop->Start();
    after->Start();
    // The loop is due in frame 2 (0.5 + 0.5) with no action to run, so "after" misses that frame.
    // It runs again in frame 3, which shows that the loop's elapsed time was cleared despite the
    // failure.
    f.Run({0.5f, 0.5f, 0.5f});
    EXPECT_EQ(TakeJournal(), (Lines{"after@1", "after@3"}));
    EXPECT_TRUE(Frames::Registered(loop.get()));
    until->Start();
    // A short frame keeps the loop at 0.75 of 1 s, so this time the failure comes from the missing
    // predicate.
    f.Run({0.25f});
    EXPECT_TRUE(Frames::Registered(until.get()));
    EXPECT_GE(f.w.world.log().Count(ge::LogLevel::Error), 2u);
}

// Start needs a shared_ptr that already owns the ticker, and a stack object has none. The throw
// has to come before registration, or the list would keep an entry for a dead object.
TEST(Tickers, StartNeedsASharedOwner) {
    Frames f;
    WaitEvent onStack;
    UpdateEvent alsoOnStack(nullptr);
    EXPECT_THROW(onStack.Start(), ge::InvalidOperationException);
    EXPECT_THROW(alsoOnStack.Start(), ge::InvalidOperationException);
    EXPECT_TRUE(Engine::tickers().empty());
}

// ---- the worker-thread executor

class CountingExecutor final : public BaseThreadExecutor {
public:
    // Must be done in this class: the worker runs this class's Execute and uses its members, so it
    // has to be finished before they are destroyed.
    ~CountingExecutor() override { Dispose(); }

    std::atomic<int> steps{0};
    std::atomic<bool> exited{false};
    // Plain flags like this one must be set before StartExecutor; starting the thread makes the
    // write visible to the worker.
    bool takeLocker = false;
    bool throwAtStart = false;
    // Set when a Dispose call from the worker itself is refused, not when it succeeds.
    std::atomic<bool> disposedItself{false};
    bool disposeItself = false;

protected:
    // Runs on the worker thread. It counts until WaitWhileRunning returns false, which is the
    // cooperative stop: nothing interrupts the loop from outside.
    void Execute(const std::any& sender) override {
        if (sender.has_value())
            return;  // the start argument is empty
        if (throwAtStart)
            throw ge::SystemException("worker failed");
        if (disposeItself) {
            try {
                // The worker cannot wait for its own end, so this throws. Execute catches it and
                // goes on looping, which leaves a running executor for the test thread to dispose.
                Dispose();
            } catch (const ge::InvalidOperationException&) {
                disposedItself = true;
            }
        }
        while (WaitWhileRunning(std::chrono::milliseconds(1))) {
            if (takeLocker) {
                // If Dispose held this mutex while waiting for the worker, the two would block
                // each other for good.
                std::lock_guard<std::mutex> lock(locker);
                ++steps;
            } else {
                ++steps;
            }
        }
        // Reached only by leaving the loop normally; an exception at the start leaves it false.
        exited = true;
    }
};

// Polls up to 5000 times with 1 ms sleeps, so a failure takes at least 5 s. The last call to the
// predicate counts a success during the final sleep.
bool Eventually(const std::function<bool()>& pred) {
    for (int i = 0; i < 5000 && !pred(); ++i)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    return pred();
}

bool InRegistry(const IBaseTaskExecutor* e) {
    const auto& all = Engine::taskExecutors();
    return std::find(all.begin(), all.end(), e) != all.end();
}

TEST(ThreadExecutor, CooperativeStop) {
    struct Case {
        const char* name;
        bool takeLocker;
        // Stop with StopExecutor first (else Dispose alone stops it).
        bool stopFirst;
    };
    const Case cases[] = {
        {"StopExecutor, then Dispose", false, true},
        {"Dispose of a running executor", false, false},
        {"Dispose while Execute takes the locker", true, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EngineWorld w;
        w.Start();
        // Declared after the world, so it is destroyed first and can still unregister from a live
        // engine.
        CountingExecutor e;
        e.takeLocker = c.takeLocker;
        EXPECT_FALSE(e.hasThread());
        e.StartExecutor();
        EXPECT_TRUE(e.hasThread());
        EXPECT_TRUE(e.isBackground());
        EXPECT_TRUE(e.Running);
        EXPECT_TRUE(InRegistry(&e));
        // Waits for several steps, so that the stop meets a worker that is really looping.
        ASSERT_TRUE(Eventually([&] { return e.steps > 3; }));
        if (c.stopFirst) {
            e.StopExecutor();
            EXPECT_FALSE(e.Running);
            EXPECT_TRUE(e.exited);  // StopExecutor waits for Execute to return
            EXPECT_TRUE(InRegistry(&e));
            EXPECT_THROW(e.StartExecutor(), ge::InvalidOperationException);
        }
        e.Dispose();
        EXPECT_TRUE(e.exited);
        EXPECT_FALSE(e.hasThread());
        EXPECT_FALSE(InRegistry(&e));
        // The worker counts about once per millisecond, so one still alive would change the number
        // within the 5 ms.
        const int steps = e.steps;
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
        EXPECT_EQ(e.steps, steps);
        EXPECT_TRUE(w.world.log().Contains("Dispose a TaskExecutor : "));
        EXPECT_NO_THROW(e.Dispose());
    }
}

TEST(ThreadExecutor, MisuseIsReportedNotFatal) {
    EngineWorld w;
    w.Start();
    {
        // The inner scope runs the destructor before the registry is checked below.
        CountingExecutor never;
        try {
            never.StopExecutor();
            ADD_FAILURE() << "no thread, no error";
        } catch (const ge::ArgumentException& e) {
            EXPECT_STREQ(e.what(), "value is null or empty!");
        }
        // Init registers the executor without starting a thread, and here turns off the background
        // setting that StartExecutor alone leaves on.
        never.Init(false);
        EXPECT_FALSE(never.isBackground());
        EXPECT_TRUE(InRegistry(&never));
    }
    EXPECT_TRUE(Engine::taskExecutors().empty());  // the destructor leaves no pointer behind

    CountingExecutor failing;
    failing.throwAtStart = true;
    failing.StartExecutor();
    // Waits for the log entry before disposing, so the worker has thrown by then and the process
    // has survived it.
    ASSERT_TRUE(Eventually([&] { return w.world.log().Contains("worker failed"); }));
    failing.Dispose();

    CountingExecutor self;
    self.disposeItself = true;
    self.StartExecutor();
    ASSERT_TRUE(Eventually([&] { return self.disposedItself.load(); }));
    EXPECT_TRUE(InRegistry(&self));  // a failed stop leaves it registered
    // The same call succeeds from the test thread, because the worker is still looping and can be
    // waited for.
    self.Dispose();
    EXPECT_FALSE(InRegistry(&self));
}

}  // namespace
