/*
 * Checks small helpers: timers, index and shuffle functions, vector and colour functions, typed
 * writes into a material property block, a time tracker and a class list. The timers read the
 * global frame clock, so their fixture resets the main loop around each test and steps it by hand.
 * The shuffle tests seed one global random generator first, which makes their results repeatable.
 * The property block test writes several kinds of value through SetProperty and reads each back
 * with the getter of its type.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string>
#include <vector>

#include "core/util/class_list.h"
#include "core/util/extensions.h"
#include "core/util/time_tracker.h"
#include "core/util/uni_timer.h"
#include "core/util/vector3h.h"
#include "engine/render/material.h"
#include "engine/time/frame_loop.h"
#include "engine/time/time.h"

using namespace tidewind;
using namespace tidewind::engine;
namespace UX = tidewind::Util::Extensions;
using Util::UniTimer;

namespace {
struct UniTimerTest : ::testing::Test {
    void SetUp() override { FrameLoop::Main().Reset(); }
    void TearDown() override { FrameLoop::Main().Reset(); }
    // Each frame lasts 0.1 s, so the times in the timer tests are frame counts divided by ten.
    void Frames(int n) { FrameLoop::Main().Run(n, 0.1f); }
};
}  // namespace

TEST_F(UniTimerTest, NeverSetReadsExpiredFromTheFirstFrame) {
    UniTimer never;
    EXPECT_FALSE(never.IsExpired());  // clock 0 equals target 0
    // Start, target and clock are all 0 here, where a plain division of elapsed time by duration
    // would be 0/0.
    EXPECT_FALSE(std::isnan(never.Progress()));
    Frames(1);
    EXPECT_TRUE(never.IsExpired());
    EXPECT_FALSE(never.IsRunning());
    EXPECT_EQ(never.Progress(), 1.0f);
}

TEST_F(UniTimerTest, ExpiresOnlyPastItsTarget) {
    Frames(3);
    UniTimer expired = UniTimer::Expired();
    EXPECT_FALSE(expired.IsExpired());  // equal is not past
    EXPECT_TRUE(expired.IsRunning());
    Frames(1);
    EXPECT_TRUE(expired.IsExpired());

    // The clock stands at 0.4 here, so the target is 0.9. Two frames later it is 0.6: 0.2 of 0.5
    // has passed, which is progress 0.4 with 0.3 left. Four more frames bring it to 1.0, past the
    // target, so the remaining time turns negative while progress stops at 1.
    UniTimer t(0.5f);
    Frames(2);
    EXPECT_NEAR(t.Progress(), 0.4f, 1e-4f);
    EXPECT_NEAR(t.RemainingTime(), 0.3f, 1e-4f);
    Frames(4);
    EXPECT_TRUE(t.IsExpired());
    EXPECT_LT(t.RemainingTime(), 0);
    EXPECT_EQ(t.Progress(), 1.0f);
    // Reset changes the timer itself and also returns it, so the copy must carry the same new
    // target.
    UniTimer copy = t.Reset();
    EXPECT_TRUE(t.IsRunning());
    EXPECT_EQ(copy._targetTimestamp, t._targetTimestamp);
    // Expire takes effect within the same frame, unlike the timer from Expired() above, whose
    // target equals the clock and needs one more frame.
    t.Expire();
    EXPECT_TRUE(t.IsExpired());
}

TEST_F(UniTimerTest, ZeroDurationProgressIsZeroThenOneNeverNaN) {
    Frames(2);
    UniTimer zero(0.0f);
    EXPECT_EQ(zero.Progress(), 1.0f);              // at its target: done, not 0/0
    // The clock is at 0.2, so the target becomes 0.35. It is still ahead at 0.3 and passed at 0.4,
    // and progress jumps from 0 to 1 with nothing between.
    zero._targetTimestamp = Time::time() + 0.15f;  // a zero-length timer whose target is still ahead
    EXPECT_EQ(zero.Progress(), 0.0f);
    Frames(1);
    EXPECT_EQ(zero.Progress(), 0.0f);
    Frames(1);
    EXPECT_EQ(zero.Progress(), 1.0f);
}

TEST_F(UniTimerTest, ClocksFollowTheFlags) {
    UniTimer scaled(1.0f);
    UniTimer unscaled = UniTimer::CreateFromSeconds(1.0f).SetUnscaled();
    Time::SetTimeScale(0);
    // Eleven frames make 1.1 s of unscaled time. Ten would only reach the 1 s target, and equal
    // doesn't count as expired. The scaled clock stands still at scale 0.
    Frames(11);
    EXPECT_TRUE(scaled.IsRunning());
    EXPECT_TRUE(unscaled.IsExpired());
    Time::SetTimeScale(1);
    Time::SetFixedDeltaTime(0.05f);
    // A 0.1 s frame covers about two fixed steps of 0.05 s, so the fixed clock has moved about
    // 0.10 after one frame, short of 0.12, and about 0.20 after two.
    UniTimer fixed = UniTimer(0.12f).SetFixedUpdate();
    Frames(1);
    EXPECT_EQ(fixed.GetTime(), Time::fixedTime());
    EXPECT_TRUE(fixed.IsRunning());
    Frames(1);
    EXPECT_TRUE(fixed.IsExpired());
}

TEST(UtilExtensionsTest, IndexHelpers) {
    std::vector<int> v{10, 20, 30};
    std::array<int, 3> a{10, 20, 30};
    std::vector<int> empty;
    const std::vector<int>* missing = nullptr;
    struct Case {
        long long index;
        int wrapped, clamped;
    };
    // With three elements, wrapping takes index 3 to 0 and 4 to 1. A negative index does not wrap
    // to the end: -1 gives the default value 0, while clamping gives the first element.
    for (auto c : {Case{0, 10, 10}, Case{-1, 0, 10}, Case{3, 10, 30}, Case{4, 20, 30}, Case{2, 30, 30}}) {
        SCOPED_TRACE(c.index);
        EXPECT_EQ(UX::GetWrapped(v, c.index), c.wrapped);
        EXPECT_EQ(UX::GetWrapped(a, c.index), c.wrapped);
        EXPECT_EQ(UX::GetClamped(v, c.index), c.clamped);
        EXPECT_EQ(UX::GetClamped(a, c.index), c.clamped);
    }
    // An empty or null collection has no element to return, so the helpers answer with the element
    // type's default value.
    EXPECT_EQ(UX::GetWrapped(empty, 0), 0);
    EXPECT_EQ(UX::GetClamped(missing, 1), 0);
    EXPECT_EQ(UX::GetRandom(missing), 0);
    EXPECT_EQ(UX::GetRandom(std::vector<std::string>{}), "");
}

TEST(UtilExtensionsTest, SeededShufflesRepeatAndDrawNothingForOne) {
    auto shuffled = [](uint64_t seed) {
        Random::InitState(seed);
        std::vector<int> v{1, 2, 3, 4, 5, 6, 7, 8};
        UX::Shuffle(v);
        return v;
    };
    auto first = shuffled(5);
    EXPECT_EQ(shuffled(5), first);
    EXPECT_NE(shuffled(6), first);
    std::vector<int> sorted = first;
    std::sort(sorted.begin(), sorted.end());
    EXPECT_EQ(sorted, (std::vector<int>{1, 2, 3, 4, 5, 6, 7, 8}));

    Random::InitState(5);
    std::vector<int> one{42};
    UX::Shuffle(one);
    UX::ShuffleDeranged(one);
    EXPECT_EQ(one, (std::vector<int>{42}));
    // A second generator with the same seed shows where the global one stands: the next numbers
    // agree only if the two shuffles of a single element used up none.
    RandomGenerator fresh(5);
    EXPECT_EQ(Random::Range(0, 1 << 30), fresh.Range(0, 1 << 30));  // nothing was drawn
}

TEST(UtilExtensionsTest, DerangementsMoveEveryElement) {
    Random::InitState(11);
    for (int round = 0; round < 50; ++round) {
        std::vector<int> v{1, 2, 3, 4, 5};
        auto before = v;
        UX::ShuffleDeranged(v);
        // The values are distinct, so a changed value in a slot proves that the element moved.
        for (size_t i = 0; i < v.size(); ++i) ASSERT_NE(v[i], before[i]);
    }
    // Two elements have just one derangement, the swap, so the result is the same for any seed.
    std::array<int, 2> pair{1, 2};
    UX::ShuffleDeranged(pair);
    EXPECT_EQ(pair, (std::array<int, 2>{2, 1}));
    // Two equal elements can never move away from an equal one: 100 tries, then a rotation.
    std::vector<int> same{7, 7};
    UX::ShuffleDeranged(same);
    EXPECT_EQ(same, (std::vector<int>{7, 7}));
    // A rotation is what is left when no derangement exists: [a, a, b] has none.
    Random::InitState(3);
    std::vector<std::string> stuck{"a", "a", "b"};
    UX::ShuffleDeranged(stuck);
    // Both a's would need a slot that held no a, and only the last one qualifies. The order is
    // therefore left open, and the count shows that no element was lost or doubled.
    EXPECT_EQ(std::count(stuck.begin(), stuck.end(), "a"), 2);
}

TEST(UtilExtensionsTest, VectorHelpersAndColourText) {
    // The last argument is a distance along the direction, not a factor: the direction (0, 0, 5)
    // with 2 moves z from 1 to 3, not to 11. In the next line the direction is so short that it
    // counts as zero, and nothing is added.
    EXPECT_EQ(UX::Add(Vector3{1, 1, 1}, Vector3{0, 0, 5}, 2), (Vector3{1, 1, 3}));
    EXPECT_EQ(UX::Add(Vector3{1, 1, 1}, Vector3{0, 0, 1e-6f}, 2), (Vector3{1, 1, 1}));
    EXPECT_EQ(UX::WithY(UX::AddZ(Vector3{1, 2, 3}, 1), 9), (Vector3{1, 9, 4}));
    EXPECT_EQ(UX::AsVector3(Vector3Int{1, -2, 3}), (Vector3{1, -2, 3}));
    Color c;
    ASSERT_TRUE(UX::ToColor("RGBA(1.000, 0.500, 0.250, 1.000)", c));
    EXPECT_EQ(c, (Color{1, 0.5f, 0.25f, 1}));
    EXPECT_FALSE(UX::ToColor("RGBA(1, 2)", c));
    EXPECT_FALSE(UX::ToColor("", c));
}

TEST(UtilExtensionsTest, SetPropertyRoundTripsEveryKind) {
    MaterialPropertyBlock block;
    const std::vector<float> floats{1, 2, 3};
    const std::vector<Vector4> vectors{{1, 2, 3, 4}, {5, 6, 7, 8}};
    const std::vector<Matrix4x4> matrices{Matrix4x4::Translate({1, 2, 3}), Matrix4x4::zero()};
    auto m = Matrix4x4::Translate({4, 5, 6});
    UX::SetProperty(block, 1, 0.25f);
    UX::SetProperty(block, 2, 7);
    UX::SetProperty(block, 3, Vector2{1, 2});
    UX::SetProperty(block, 4, Vector3{1, 2, 3});
    UX::SetProperty(block, 5, Vector4{1, 2, 3, 4});
    UX::SetProperty(block, 6, Color{0.1f, 0.2f, 0.3f, 0.4f});
    UX::SetProperty(block, 7, m);
    UX::SetProperty(block, 8, std::string_view("Textures/Wave"));
    UX::SetProperty(block, 9, std::span<const float>(floats));
    UX::SetProperty(block, 10, std::span<const Vector4>(vectors));
    UX::SetProperty(block, 11, std::span<const Matrix4x4>(matrices));

    EXPECT_EQ(block.GetFloat(1), 0.25f);
    EXPECT_EQ(block.GetInt(2), 7);
    // The block stores vectors with four components, so a Vector2 comes back with z and w at 0 and
    // a Vector3 with w at 0.
    EXPECT_EQ(block.GetVector(3), (Vector4{1, 2, 0, 0}));
    EXPECT_EQ(block.GetVector(4), (Vector4{1, 2, 3, 0}));
    EXPECT_EQ(block.GetVector(5), (Vector4{1, 2, 3, 4}));
    EXPECT_TRUE(block.HasColor(6));
    EXPECT_EQ(block.GetColor(6).b, 0.3f);
    EXPECT_EQ(block.GetMatrix(7), m);
    EXPECT_EQ(block.GetTexture(8), "Textures/Wave");
    EXPECT_TRUE(std::ranges::equal(block.GetFloatArray(9), floats));
    EXPECT_TRUE(std::ranges::equal(block.GetVectorArray(10), vectors));
    EXPECT_TRUE(std::ranges::equal(block.GetMatrixArray(11), matrices));

    MaterialPropertyBlock copy;
    copy.CopyFrom(block);
    EXPECT_EQ(copy.GetTexture(8), "Textures/Wave");
    EXPECT_EQ(copy.GetMatrixArray(11).size(), 2u);

    // A cleared block reuses its slots for other ids without the old ones showing through.
    block.Clear();
    EXPECT_TRUE(block.IsEmpty());
    EXPECT_FALSE(block.HasProperty(7));
    EXPECT_EQ(block.GetMatrix(7), Matrix4x4::zero());
    UX::SetProperty(block, 12, std::string_view("Textures/Foam"));
    // A shorter array than the three floats stored before, so a length left over from the old
    // contents would show in the size check below.
    UX::SetProperty(block, 13, std::span<const float>(floats).first(1));
    EXPECT_EQ(block.GetTexture(8), "");
    EXPECT_EQ(block.GetTexture(12), "Textures/Foam");
    EXPECT_TRUE(block.GetFloatArray(9).empty());
    EXPECT_EQ(block.GetFloatArray(13).size(), 1u);
    EXPECT_FALSE(block.IsEmpty());
}

TEST(Vector3HTest, AlmostZeroIsTheSmallestSubnormal) {
    float v = Util::Vector3H::AlmostZero.x;
    EXPECT_GT(v, 0.0f);
    EXPECT_EQ(std::fpclassify(v), FP_SUBNORMAL);
    EXPECT_EQ(std::nextafter(0.0f, 1.0f), v);
    // Survives arithmetic: a build with flush-to-zero would make this 0.
    volatile float x = v;
    // The volatile read keeps the compiler from working out the product in advance, so the
    // multiplication happens at run time under the processor's actual float mode.
    EXPECT_GT(x * 1.0f, 0.0f);
    EXPECT_EQ(Util::Vector3H::Half, (Vector3{0.5f, 0.5f, 0.5f}));
}

TEST(TimeTrackerTest, DefaultFormat) {
    auto t = TimeTracker::Begin();
    EXPECT_EQ(t._format, "{0:0.000}s");
    EXPECT_EQ(TimeTracker::Begin("Scene loaded in {0:0.000}s")._format, "Scene loaded in {0:0.000}s");
    EXPECT_GE(t.Elapsed(), 0.0);
    t.Dispose();
}

namespace {
struct Family {
    virtual ~Family() = default;
    virtual int Id() const = 0;
};
struct First : Family {
    int Id() const override { return 1; }
};
struct Second : Family {
    int Id() const override { return 2; }
};
// Leaves Id pure, so no object of it can be made.
struct Abstract : Family {};
}  // namespace

TEST(ClassListTest, KeepsDeclarationOrderAndSkipsAbstract) {
    using L = Util::ClassList<Family>;
    // Second stands before First, so sorting by name or by Id would be noticed. The abstract class
    // gets a null factory: it stays in the list as an entry, but CreateAll passes over it and
    // makes two objects from three entries.
    const L list{L::Of<Second>("Second"), L::Of<Abstract>("Abstract", nullptr), L::Of<First>("First")};
    std::vector<std::string_view> names;
    for (auto& e : list) names.push_back(e.name);
    EXPECT_EQ(names, (std::vector<std::string_view>{"Second", "Abstract", "First"}));
    auto made = list.CreateAll();
    ASSERT_EQ(made.size(), 2u);
    EXPECT_EQ(made[0]->Id(), 2);
    EXPECT_EQ(made[1]->Id(), 1);
    ASSERT_NE(list.Find(typeid(First)), nullptr);
    EXPECT_EQ(list.Find(typeid(First))->name, "First");
    // Lookup goes by the exact type, so the base class isn't found although the listed classes
    // derive from it.
    EXPECT_EQ(list.Find(typeid(Family)), nullptr);
}
