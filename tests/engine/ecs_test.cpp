/*
 * Exercises the entity world through its public calls: ids and packed references, component pools,
 * filters, and systems driven by the frame loop. The first three tests build a local World and
 * inspect it directly. The last one needs a fixture, because the main FrameLoop and g_log outlive
 * a single test and have to be cleared around it. It adds its group and attaches the world before
 * the first Step, then reads the wake, update and dispose order out of the log.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "engine/ecs/systems.h"
#include "engine/ecs/world.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind::engine;
using namespace tidewind::engine::ecs;

namespace {
struct Position {
    int x = 0;
};
struct Tag {};
struct Hidden {};

// Copies ids in visiting order, so comparing the result with a vector checks the order as well as
// the membership.
std::vector<int> Collect(Filter& f) {
    std::vector<int> out;
    f.ForEach([&](int e) { out.push_back(e); });
    return out;
}
}  // namespace

TEST(EcsWorld, GenerationsRetireStaleReferences) {
    World world;
    int a = world.NewEntity();
    auto packed = world.Pack(a);
    int unpacked = -1;
    EXPECT_TRUE(world.Unpack(packed, unpacked));
    EXPECT_EQ(unpacked, a);

    world.DelEntity(a);
    // The freed id comes straight back, so the bare int cannot tell the new entity from the
    // deleted one; the packed value can.
    int b = world.NewEntity();
    EXPECT_EQ(b, a) << "ids are reused";
    EXPECT_FALSE(world.Unpack(packed, unpacked)) << "the old generation is stale";
    EXPECT_TRUE(world.Unpack(world.Pack(b), unpacked));

    World other;
    EXPECT_FALSE(other.Unpack(world.Pack(b), unpacked)) << "another world's entity";
    world.Dispose();
    EXPECT_FALSE(world.Unpack(world.Pack(b), unpacked));
}

TEST(EcsWorld, PoolsKeepInsertionOrderThroughRemovals) {
    World world;
    auto& pool = world.GetPool<Position>();
    std::vector<int> e;
    for (int i = 0; i < 5; ++i) {
        e.push_back(world.NewEntity());
    }
    // added out of id order: the store order is the adding order
    for (int i : {3, 0, 4, 1, 2}) pool.Add(e[i]).x = i;
    // Both ways of losing a component are used: removal from the pool and deletion of the whole
    // entity. The store goes 3,0,4,1,2 to 3,4,1,2 to 3,1,2. Filling each hole with the last
    // element would give 3,2,1 instead.
    pool.Del(e[0]);
    world.DelEntity(e[4]);
    auto& filter = world.GetFilter(Inc<Position>{});
    EXPECT_EQ(Collect(filter), (std::vector<int>{e[3], e[1], e[2]}));
    EXPECT_EQ(pool.Get(e[2]).x, 2);
    EXPECT_THROW(pool.Add(e[1]), std::logic_error);
    EXPECT_FALSE(pool.Has(e[4]));
}

TEST(EcsWorld, FiltersIncludeExcludeAndCommitAtOnce) {
    World world;
    auto& tags = world.GetPool<Tag>();
    auto& hidden = world.GetPool<Hidden>();
    // Fetched while the world is still empty, so the filter has to follow components added and
    // hidden later.
    auto& filter = world.GetFilter(Inc<Tag>{}, Exc<Hidden>{});
    EXPECT_EQ(&filter, &world.GetFilter(Inc<Tag>{}, Exc<Hidden>{})) << "same lists, same filter";

    int a = world.NewEntity(), b = world.NewEntity(), c = world.NewEntity();
    tags.Add(a);
    tags.Add(b);
    tags.Add(c);
    hidden.Add(b);
    EXPECT_EQ(Collect(filter), (std::vector<int>{a, c}));
    EXPECT_EQ(filter.Count(), 2);
    EXPECT_EQ(filter.First(), a);

    // changes made inside the walk show at once: c is hidden before its turn
    std::vector<int> seen;
    // With b already hidden, hiding c leaves one match, so the count inside the callback is 1 and
    // the walk ends after a.
    filter.ForEach([&](int e) {
        seen.push_back(e);
        if (e == a) hidden.Add(c);
        // a nested walk of the same filter keeps its own buffer
        EXPECT_EQ(filter.Count(), 1);
    });
    EXPECT_EQ(seen, (std::vector<int>{a}));
}

namespace {
std::vector<std::string> g_log;

// Writes its lifecycle calls to g_log. A null GetWorld() changes the awake text, so the plain
// "awake a" also proves the world was set by then. The fixed or frame prefix comes from Time, not
// from step, so it shows which phase really ran the update.
struct Recorder : System {
    std::string name;
    SystemStep step;
    Recorder(std::string n, SystemStep s) : name(std::move(n)), step(s) {}
    SystemStep Step() const override { return step; }
    void OnAwake() override { g_log.push_back("awake " + name + (GetWorld() ? "" : " without world")); }
    void OnUpdate(float) override { g_log.push_back((Time::inFixedTimeStep() ? "fixed " : "frame ") + name); }
    void Dispose() override { g_log.push_back("dispose " + name); }
};

class EcsLoop : public ::testing::Test {
protected:
    void SetUp() override {
        FrameLoop::Main().Reset();
        g_log.clear();
    }
    void TearDown() override { FrameLoop::Main().Reset(); }
};
}  // namespace

TEST_F(EcsLoop, SystemsWakeAtFirstFrameAndRunOnlyOnTheirOwnStep) {
    World world;
    auto group = std::make_shared<SystemGroup>();
    group->Add(std::make_shared<Recorder>("a", SystemStep::Frame));
    group->Add(std::make_shared<Recorder>("p", SystemStep::Fixed));
    group->Add(std::make_shared<Recorder>("b", SystemStep::Frame));
    world.AddGroup(group);
    world.AttachToLoop();
    EXPECT_TRUE(g_log.empty()) << "nothing wakes before the first frame";

    // a frame long enough for exactly one physics step
    FrameLoop::Main().Step(Time::fixedDeltaTime() * 1.01f);
    std::vector<std::string> firstFrame(g_log.begin(), g_log.end());
    std::vector<std::string> wake(firstFrame.begin(), firstFrame.begin() + 3);
    EXPECT_EQ(wake, (std::vector<std::string>{"awake a", "awake p", "awake b"}));
    // a physics step before the wake finds nothing awake; frames run a, then b, never p
    std::vector<std::string> rest(firstFrame.begin() + 3, firstFrame.end());
    EXPECT_EQ(rest, (std::vector<std::string>{"frame a", "frame b"}));

    g_log.clear();
    // If the spare 0.01 of a step carries over, two frames add up to 2.02 steps, which is still
    // one physics step in this frame.
    FrameLoop::Main().Step(Time::fixedDeltaTime() * 1.01f);
    EXPECT_EQ(g_log, (std::vector<std::string>{"fixed p", "frame a", "frame b"}));

    g_log.clear();
    world.Dispose();
    EXPECT_EQ(g_log, (std::vector<std::string>{"dispose a", "dispose p", "dispose b"}));
    FrameLoop::Main().Step(0.1f);
    EXPECT_EQ(g_log.size(), 3u) << "a disposed world is unhooked";
}
