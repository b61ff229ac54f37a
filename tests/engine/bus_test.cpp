/*
 * Publishes messages through a bus and checks who receives them, in what order, and what survives
 * errors, cancellation and teardown. Handlers append to one shared list of strings, which the
 * tests compare with the exact expected sequence after each publish. A subscription lives as long
 * as its handle, so the tests move, drop or dispose handles to change who is listening. The async
 * cases hold handlers at a gate or a delay to see when the publish task completes, and the last
 * one ties the global pipe to a container scope.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/bus/global_message_pipe.h"
#include "engine/di/lifetime_scope.h"
#include "engine/time/frame_loop.h"

using namespace tidewind::engine;

namespace {
struct Ping {
    int value = 0;
};
struct Other {};

// The frame loop and the global pipe are process-wide, so both are cleared after each test;
// otherwise a provider or a waiting task could leak into the next one.
struct BusTest : ::testing::Test {
    void SetUp() override { FrameLoop::Main().Reset(); }
    void TearDown() override {
        FrameLoop::Main().Reset();
        GlobalMessagePipe::Reset();
    }
    MessageBus bus;
    std::vector<std::string> seen;
    // Makes a handler that writes its name and the message's value, so "a" receiving Ping{1}
    // records "a1". The name is captured by value because the handler outlives this call.
    auto Record(std::string name) {
        return [this, name](const Ping& p) { seen.push_back(name + std::to_string(p.value)); };
    }
};
}  // namespace

TEST_F(BusTest, SyncDeliveryInSubscriptionOrderWhileSubscribed) {
    auto a = bus.Subscribe<Ping>(Record("a"));
    DisposableBag bag;
    bag.Add(bus.Subscribe<Ping>(Record("b")));
    bag += bus.GetSubscriber<Ping>().Subscribe(Record("c"));
    auto other = bus.Subscribe<Other>([this](const Other&) { seen.push_back("other"); });
    auto publisher = bus.GetPublisher<Ping>();

    bus.Publish(Ping{1});
    publisher.Publish(Ping{2});
    EXPECT_EQ(seen, (std::vector<std::string>{"a1", "b1", "c1", "a2", "b2", "c2"}));

    seen.clear();
    // Moving hands the live subscription over: the old handle turns inactive while the handler
    // stays subscribed, which is why Ping{3} still arrives as "a3".
    Subscription moved = std::move(a);
    EXPECT_FALSE(a.IsActive());
    // Ends b and c together, whether they were added with Add or with +=.
    bag.Dispose();
    bus.Publish(Ping{3});
    EXPECT_EQ(seen, (std::vector<std::string>{"a3"}));

    seen.clear();
    { auto gone = std::move(moved); }
    bus.Publish(Ping{4});
    bus.Publish(Other{});
    EXPECT_EQ(seen, (std::vector<std::string>{"other"}));
    EXPECT_EQ(bus.SubscriberCount<Ping>(), 0u);
}

TEST_F(BusTest, SubscribingAndUnsubscribingInsideAHandler) {
    // Declared ahead of the handlers, which capture these handles by reference and change them
    // during a publish.
    Subscription late, self, third;
    auto first = bus.Subscribe<Ping>([&](const Ping& p) {
        seen.push_back("first" + std::to_string(p.value));
        if (p.value == 1) {
            late = bus.Subscribe<Ping>(Record("late"));
            third.Dispose();  // its owner may be gone: never called again
        }
    });
    self = bus.Subscribe<Ping>([&](const Ping& p) {
        seen.push_back("self" + std::to_string(p.value));
        // A handler may end its own subscription while it is running; it has recorded its line by
        // then and misses the next publish.
        self.Dispose();
    });
    third = bus.Subscribe<Ping>(Record("third"));
    // A nested publish of the same type sees the list as it is then.
    auto nested = bus.Subscribe<Other>([&](const Other&) { bus.Publish(Ping{9}); });

    // During this publish "first" adds late and drops third. The newcomer waits for the next
    // publish, while the dropped one is skipped at once although its turn had not come.
    bus.Publish(Ping{1});
    EXPECT_EQ(seen, (std::vector<std::string>{"first1", "self1"}));
    seen.clear();
    bus.Publish(Ping{2});
    EXPECT_EQ(seen, (std::vector<std::string>{"first2", "late2"}));
    seen.clear();
    // The publish inside the handler for Other reaches the two Ping handlers left, first and late.
    bus.Publish(Other{});
    EXPECT_EQ(seen, (std::vector<std::string>{"first9", "late9"}));
    EXPECT_EQ(bus.SubscriberCount<Ping>(), 2u);
}

TEST_F(BusTest, HandlerErrorReachesThePublisherAndTheBusStaysUsable) {
    Subscription dropped;
    auto thrower = bus.Subscribe<Ping>([&](const Ping& p) {
        // Runs on both publishes, so the second call disposes a handle that has already ended and
        // must do nothing.
        dropped.Dispose();
        if (p.value == 1) throw std::runtime_error("boom");
    });
    dropped = bus.Subscribe<Ping>(Record("dropped"));
    auto after = bus.Subscribe<Ping>(Record("after"));
    // The error leaves Publish at the handler that threw, so "after" is not reached this time;
    // Ping{2} then reaches it as usual.
    EXPECT_THROW(bus.Publish(Ping{1}), std::runtime_error);
    EXPECT_TRUE(seen.empty());
    bus.Publish(Ping{2});
    EXPECT_EQ(seen, (std::vector<std::string>{"after2"}));
    EXPECT_EQ(bus.SubscriberCount<Ping>(), 2u);
}

// The handle must notice that its bus is gone: it reports inactive, and disposing it must not
// touch the destroyed bus.
TEST_F(BusTest, SubscriptionsMayOutliveTheBus) {
    auto bus2 = std::make_unique<MessageBus>();
    auto s = bus2->Subscribe<Ping>(Record("x"));
    bus2.reset();
    EXPECT_FALSE(s.IsActive());
    s.Dispose();
}

TEST_F(BusTest, AsyncPublishStartsEveryHandlerInOrderAndAwaitsAll) {
    TaskCompletionSource<> first, second;
    auto a = bus.SubscribeAsync<Ping>([&](const Ping& p, CancellationToken) -> Task<> {
        seen.push_back("a start" + std::to_string(p.value));
        co_await first.GetTask();
        seen.push_back("a end" + std::to_string(p.value));
    });
    auto b = bus.GetAsyncSubscriber<Ping>().Subscribe([&](const Ping& p, CancellationToken) -> Task<> {
        seen.push_back("b start" + std::to_string(p.value));
        co_await second.GetTask();
        seen.push_back("b end" + std::to_string(p.value));
    });
    auto sync = bus.Subscribe<Ping>(Record("sync"));  // the async publisher leaves sync handlers alone

    Task<> publish;
    {
        Ping temporary{5};  // the message is kept for as long as the handlers run
        publish = bus.GetAsyncPublisher<Ping>().PublishAsync(temporary);
    }
    EXPECT_EQ(seen, (std::vector<std::string>{"a start5", "b start5"}));
    // The second handler is released first, so "b end5" precedes "a end5" and the publish stays
    // open until the first has finished too.
    second.TrySetResult();
    EXPECT_FALSE(publish.IsCompleted());
    first.TrySetResult();
    EXPECT_TRUE(publish.IsCompleted());
    EXPECT_FALSE(publish.IsFaulted());
    EXPECT_EQ(seen, (std::vector<std::string>{"a start5", "b start5", "b end5", "a end5"}));
    // No async handlers: completes at once.
    EXPECT_TRUE(bus.PublishAsync(Other{}).IsCompleted());
}

TEST_F(BusTest, AsyncErrorSurfacesAfterEveryHandlerCompletes) {
    TaskCompletionSource<> gate;
    bool lastDone = false;
    auto a = bus.SubscribeAsync<Ping>([](const Ping&, CancellationToken) -> Task<> {
        throw std::runtime_error("first failed");  // before any await: still awaited with the rest
        // Makes the lambda a coroutine, so the error is stored in its task instead of being thrown
        // straight out of the call.
        co_return;
    });
    auto b = bus.SubscribeAsync<Ping>([&](const Ping&, CancellationToken) -> Task<> {
        co_await gate.GetTask();
        lastDone = true;
    });
    auto publish = bus.PublishAsync(Ping{});
    // One handler has already failed, yet the publish waits for the gated one before it reports
    // the error.
    EXPECT_FALSE(publish.IsCompleted());
    gate.TrySetResult();
    EXPECT_TRUE(lastDone);
    ASSERT_TRUE(publish.IsFaulted());
    EXPECT_THROW(publish.Result(), std::runtime_error);
}

TEST_F(BusTest, AsyncPublishHandsTheTokenToHandlers) {
    int started = 0;
    auto a = bus.SubscribeAsync<Ping>([&](const Ping&, CancellationToken token) -> Task<> {
        ++started;
        co_await Delay(10.0f, DelayType::DeltaTime, PlayerLoopTiming::Update, token);
    });
    auto quick = bus.SubscribeAsync<Ping>([&](const Ping&, CancellationToken) -> Task<> {
        ++started;
        co_await NextFrame();
    });

    CancellationTokenSource already;
    already.Cancel();
    // With a token cancelled beforehand no handler starts, and the task is cancelled at once.
    auto none = bus.PublishAsync(Ping{}, already.Token());
    EXPECT_TRUE(none.IsCanceled());
    EXPECT_EQ(started, 0);

    CancellationTokenSource cts;
    auto publish = bus.PublishAsync(Ping{}, cts.Token());
    // Three frames are far short of the ten-second delay, so the publish is still waiting for that
    // handler.
    FrameLoop::Main().Run(3);
    EXPECT_FALSE(publish.IsCompleted());
    cts.Cancel();
    // A frame passes after the cancel, so the test does not demand that the delay ends inside
    // Cancel itself.
    FrameLoop::Main().Run(1);
    EXPECT_EQ(started, 2);
    EXPECT_TRUE(publish.IsCanceled());
}

TEST_F(BusTest, GlobalPipeFollowsTheScopeThatOwnsTheBus) {
    EXPECT_FALSE(GlobalMessagePipe::HasProvider());
    EXPECT_THROW(GlobalMessagePipe::Bus(), std::logic_error);

    ContainerBuilder b;
    RegisterMessageBus(b);
    auto scope = b.Build();
    // Building the container is enough to set the provider; nobody has resolved the bus yet.
    ASSERT_TRUE(GlobalMessagePipe::HasProvider());
    auto s = scope->Resolve<MessageBus>()->Subscribe<Ping>(Record("global"));
    GlobalMessagePipe::GetPublisher<Ping>().Publish(Ping{7});
    EXPECT_EQ(seen, (std::vector<std::string>{"global7"}));

    scope->Dispose();
    EXPECT_FALSE(GlobalMessagePipe::HasProvider());
}
