/*
 * Times one publish to 1, 8 or 64 subscribers, either straight through the bus or through a
 * publisher fetched beforehand, and reports the heap allocations each publish makes.
 */
#include <benchmark/benchmark.h>

#include <vector>

#include "allocation_counter.h"
#include "engine/bus/message_bus.h"

using namespace tidewind::engine;

namespace {
struct Moved {
    int id;
    float x, y, z;
};

void PublishSync(benchmark::State& state, bool throughPublisher) {
    MessageBus bus;
    long sum = 0;
    // Holds the subscriptions for the whole run; declared after the bus and the sum, it is
    // destroyed before both.
    std::vector<Subscription> subs;
    for (int i = 0; i < state.range(0); ++i)
        subs.push_back(bus.Subscribe<Moved>([&sum](const Moved& m) { sum += m.id; }));
    auto publisher = bus.GetPublisher<Moved>();
    Moved message{1, 0, 0, 0};
    // Read after subscribing and fetching the publisher, so their allocations are not counted.
    long before = allocations.load();
    for (auto _ : state) {
        if (throughPublisher) {
            publisher.Publish(message);
        } else {
            bus.Publish(message);
        }
        benchmark::DoNotOptimize(sum);
    }
    state.counters["allocs_per_publish"] =
        static_cast<double>(allocations.load() - before) / static_cast<double>(state.iterations());
}

void BM_BusPublish(benchmark::State& state) {
    PublishSync(state, false);
}
void BM_PublisherPublish(benchmark::State& state) {
    PublishSync(state, true);
}
}  // namespace

BENCHMARK(BM_BusPublish)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK(BM_PublisherPublish)->Arg(1)->Arg(8)->Arg(64);
BENCHMARK_MAIN();
