// Special carriers, hidden blocks and carriers, locks and keys, carpets and connected groups, and
// the boosters, on boards built from hand-made rows through the level build.
#include <gtest/gtest.h>

#include <functional>
#include <map>
#include <string>
#include <utility>

#include "core/colors/colors.h"
#include "core/data_containers/core_data_assets.h"
#include "core/data_containers/data.h"
#include "core/data_containers/data_assets.h"
#include "core/states/game_state_base.h"
#include "core/util/extensions.h"
#include "engine/log/log.h"
#include "engine/random/random.h"
#include "engine/render/material.h"
#include "engine/render/renderer.h"
#include "engine/render/screen.h"
#include "engine/render/shader.h"
#include "engine/time/time.h"
#include "engine/ui/graphic.h"
#include "gameplay/blocks/block.h"
#include "gameplay/camera/screen_turn.h"
#include "gameplay/carriers/carrier.h"
#include "gameplay/carriers/carrier_messages.h"
#include "gameplay/carriers/carrier_systems.h"
#include "gameplay/conveyor/conveyor_slot.h"
#include "gameplay/conveyor/conveyor_systems.h"
#include "gameplay/features/boosters.h"
#include "gameplay/features/carrier_groups.h"
#include "gameplay/features/hidden_features.h"
#include "gameplay/features/special_carriers.h"
#include "gameplay/level/level_build_system.h"
#include "gameplay/level/level_messages.h"
#include "gameplay/level_world_fixture.h"
#include "gameplay/transfer/transfer_messages.h"
#include "gameplay/transfer/transfer_systems.h"
#include "services/economy/economy_module.h"
#include "services/outline/outline_module.h"
#include "services/views/game_screens.h"

using namespace tidewind;

namespace {

// A state with just a name, so that a test can announce the end of play through
// GameStateExitMessage without running the real states.
struct PlayingState : GameStateBase {
    using GameStateBase::GameStateBase;
    const char* Name() const override { return "GamePlayingState"; }
};

// A board of up to four carriers A..D in a row, spares Y and Z, built from `colors` and `features`
// by the level build with every feature system in place.
struct FeatureTest : test::LevelWorldTest {
    std::shared_ptr<Features> features;
    std::vector<std::string> log;
    engine::DisposableBag subs;

    // Builds and starts a level from text. `colors` is a JSON object from carrier letter to its
    // groups, listed bottom to top; `featureLines` has one feature a line, as carrier letters, a
    // dash, and the feature's name with its argument, as in "C,D-Ice_A". The call ends with the
    // world running, so extra systems, registrations and the screen size must be set before it.
    void Board(const std::string& colors, const std::string& featureLines = "-") {
        RegisterCoreDataAssets();
        carriers = CarrierSheetRow{};
        std::string lines;
        // JSON allows no raw line break inside a string, so each is written as a backslash and an
        // n, which the parser turns back into a line break for the row.
        for (char ch : featureLines) lines += ch == '\n' ? std::string("\\n") : std::string(1, ch);
        carriers.Read(
            SheetJson::parse(R"({"Id": 1, "Colors": )" + colors + R"(, "Features": ")" + lines + R"("})"));
        carriers.OnLoaded();
        // The numbered cells mark a 10 by 6 rectangle. A to D stand at z 2 with x 2, 4, 6 and 8,
        // so their X + Z is 4, 6, 8 and 10; the carpet tests rely on D having the greatest sum.
        spline.Data.Cells = {{"1", 0, 0}, {"2", 10, 0}, {"3", 10, 6}, {"4", 0, 6}, {"A", 2, 2},
                             {"B", 4, 2}, {"C", 6, 2},  {"D", 8, 2},  {"Y", 4, 4}, {"Z", 6, 4}};
        // one block per group, four per carrier
        CarrierConfig::SizeArgs size;
        size.SingleColorMultiplier = 1;
        size.SlotElementCount = 1;
        carrierConfig->Sizes[PhysicsType::FreeAdaptive] = size;
        features = DataAssets::Load<Features>("Data/Features");
        Add<CarrierBlockCreateSystem>();
        Add<CarrierVisibilitySystem>();
        Add<BlockNextTransferSystem>();
        Add<HiddenBlockSystem>();
        Add<KeyBlockGroupSystem>();
        Add<CarpetCarrierGroupSystem>();
        Add<ConnectedCarrierGroupSystem>();
        Add<HiddenCarrierSystem>();
        Add<IceCarrierSystem>();
        Add<LockCarrierGroupSystem>();
        Add<RockCarrierSystem>();
        Add<TagCarrierSystem>();
        Add<TunnelCarrierSystem>();
        build = Add<LevelBuildSystem>();
        // The earlier callback is copied into the new one, since the member is overwritten next;
        // without the chain the registrations made by BoosterTest would be lost.
        auto prev = configure;
        configure = [this, prev](engine::ContainerBuilder& b) {
            b.RegisterInstance(features).AsSelf();
            if (auto colors = DataAssets::Load<Colors>("Data/Colors")) b.RegisterInstance(colors).AsSelf();
            if (prev) prev(b);
        };
        Start();
        subs += bus->Subscribe<CarrierCompleteMessage>(
            [this](auto& m) { log.push_back("complete " + Name(m.carrier)); });
        engine::FrameLoop::Main().Run(1);
        // the grid is chosen by the build from the track; four blocks a carrier keeps the counts plain
        engine::FrameLoop::Main().Run(7);
    }
    std::string Name(Carrier* c) { return EnumName(c->Type); }
    // Searches the whole pool, so it also finds spare carriers that are not shown. Returns null
    // when no carrier has the type.
    Carrier* Get(CarrierType type) {
        auto& views = world->GetPool<CarrierView>();
        for (int i = 0; i < views.Count(); ++i)
            if (auto* c = views.Get(views.EntityAt(i)).Behaviour; c->Type == type) return c;
        return nullptr;
    }
    // Null means either that the carrier is missing or that it does not carry the component.
    template <class T>
    T* Feature(CarrierType type) {
        auto* c = Get(type);
        return c ? c->gameObject()->GetComponent<T>() : nullptr;
    }
    // The build decides how many blocks make up a group, so the tests state their expected sizes
    // as multiples of this number.
    int Group() const { return conveyor->Numbers.GroupBlockCount; }
    // A block of `colour`, loose, as if it had ridden the conveyor to the carrier.
    Block* Loose(const char* colour) {
        auto* block = RentBlock();
        block->SetColorType(ColorType(colour));
        return block;
    }
    // Fills the carrier with its top colour until it completes.
    void FillUp(Carrier* c) {
        // The colour is read once, before the first block goes in, so the whole fill uses it. A
        // carrier that is already full gets nothing, and one holding mixed colours becomes full
        // without becoming one colour.
        auto top = c->GetNextColorType();
        while (!c->IsFull()) {
            auto* b = RentBlock();
            b->SetColorType(top);
            // The returned task is dropped and no frame runs inside the loop, so the loop ends
            // only because AddBlock counts the block during the call itself.
            c->AddBlock(b, 0, false).Forget();
        }
    }
    // Turns seconds into the nearest whole number of frames at 60 a second: 0.95 becomes 57 and
    // 0.1 becomes 6.
    static void Seconds(float s) { engine::FrameLoop::Main().Run(static_cast<int>(s * 60 + 0.5f)); }
    LevelBuildSystem* build = nullptr;
};

using A = CarrierType;

// ---- ice -------------------------------------------------------------------------------------

TEST_F(FeatureTest, IceOpensTransferAtTheCompletionAndTheTapOneSecondLater) {
    // A is all red, so filling it completes it, and that is the letter both C and D wait for.
    Board(R"({"A": ["R", "R", "R"], "B": ["B", "B", "R"], "C": ["G", "G"], "D": ["G", "G"]})", "C,D-Ice_A");
    auto *a = Get(A::A), *c = Get(A::C), *d = Get(A::D);
    ASSERT_TRUE(a && c && d);
    ASSERT_NE(Feature<IceCarrier>(A::C), nullptr);
    EXPECT_FALSE(c->CanInteract());
    EXPECT_FALSE(c->CanBeginTransfer());
    FillUp(a);
    ASSERT_TRUE(a->IsComplete());
    EXPECT_TRUE(c->CanBeginTransfer()) << "the transfer opens at the completion";
    EXPECT_TRUE(d->CanBeginTransfer()) << "two ice carriers waiting for one letter both break";
    EXPECT_FALSE(c->CanInteract());
    // 57 frames here and 6 more below straddle the 60 frames of the delay, so the tap is checked
    // shut just before it and open just after.
    Seconds(0.95f);
    EXPECT_FALSE(c->CanInteract());
    EXPECT_FALSE(Feature<IceCarrier>(A::C)->IsBroken());
    Seconds(0.1f);
    EXPECT_TRUE(c->CanInteract()) << "tappable one second of game time later";
    EXPECT_TRUE(Feature<IceCarrier>(A::C)->IsBroken());
    EXPECT_FALSE(Feature<IceCarrier>(A::C)->Model->activeSelf());
}

TEST_F(FeatureTest, IceWithoutALetterIsNotLockedAndTheCompletionOfAnotherTypeLeavesIt) {
    // Q names none of the carriers on the board, yet its line must not disturb the next one: C
    // stays open while B is still locked by the letter C.
    Board(R"({"A": ["R", "R", "R"], "B": ["B", "B", "R"], "C": ["G", "G"]})", "C-Ice_Q\nB-Ice_C");
    EXPECT_TRUE(Get(A::C)->CanInteract()) << "an unreadable letter locks nothing";
    FillUp(Get(A::A));
    // Longer than the one second delay, so B would be tappable by now if the completion of A had
    // counted for it.
    Seconds(1.5f);
    EXPECT_FALSE(Get(A::B)->CanInteract()) << "B waits for C, not A";
}

// ---- rock and tag: who counts as the better carrier ------------------------------------------

TEST_F(FeatureTest, RockAndTagAreBetterOnlyWhileTheyCanTakeTheBlock) {
    // A holds one colour and B has blue over red, so the two rocks differ only in whether they are
    // mixed. D starts with three red groups so that it can be completed later for the last tag
    // check.
    Board(R"({"A": ["R", "R"], "B": ["R", "B"], "C": ["G", "R"], "D": ["R", "R", "R"]})",
          "A-Rock\nB-Rock\nC-Tag_R\nD-Tag_R");
    auto *rockOne = Get(A::A), *rockMixed = Get(A::B), *tag = Get(A::C), *tagFull = Get(A::D);
    EXPECT_FALSE(rockOne->CanInteract()) << "a rock is never tapped";
    EXPECT_TRUE(tag->CanInteract());
    // The two loose blocks are only asked about and are not put into a carrier, so the rows of the
    // table do not affect one another.
    auto* red = Loose("R");
    auto* blue = Loose("B");
    struct Case {
        const char* what;
        Carrier* carrier;
        Block* block;
        bool canTransfer, better;
    } cases[] = {
        {"rock of one colour, its colour", rockOne, red, true, true},
        {"rock of one colour, another colour", rockOne, blue, true, false},
        {"rock holding two colours, its top colour", rockMixed, blue, true, false},
        {"tag, its colour", tag, red, true, true},
        {"tag, another colour", tag, blue, false, false},
    };
    // The two answers are separate: CanTransferBlock says whether the carrier accepts the block,
    // IsBetterCarrier whether it should be preferred. The mixed rock shows the difference, as it
    // accepts blue, its own top colour, but is not preferred because red lies below.
    for (auto& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(c.carrier->CanTransferBlock(c.block), c.canTransfer);
        EXPECT_EQ(c.carrier->IsBetterCarrier(c.block), c.better);
    }
    FillUp(tagFull);
    ASSERT_TRUE(tagFull->IsComplete());
    EXPECT_FALSE(tagFull->IsBetterCarrier(red)) << "a complete tag must not hold the colour for ever";
    // The lock alone must change the answer: this same tag was preferred for the same red block in
    // the table above.
    tag->DisableTransfer(this);
    EXPECT_FALSE(tag->IsBetterCarrier(red)) << "nor a locked one";
    FillUp(rockOne);
    EXPECT_FALSE(rockOne->IsBetterCarrier(red)) << "nor a full rock";
}

TEST(TagDirectionTest, TheFlagPointsRightOrLeftByTheCarriersTurn) {
    // The rows sit close to the switching angles: 44.9 is Right and 45 is Left, 135 is still Right
    // and 135.1 is Left. The result is not mirrored about zero, since 90 gives Right and -90 gives
    // Left.
    struct Case {
        float angle;
        Direction direction;
    } cases[] = {{0, Direction::Right},  {44.9f, Direction::Right},  {45, Direction::Left},
                 {90, Direction::Right}, {135, Direction::Right},    {135.1f, Direction::Left},
                 {180, Direction::Left}, {-44.9f, Direction::Right}, {-45, Direction::Left},
                 {-90, Direction::Left}};
    for (auto& c : cases) EXPECT_EQ(TagDirection(c.angle), c.direction) << c.angle;
}

TEST_F(FeatureTest, ATagFlagTurnsWithTheTapLock) {
    // A carries both a tag and the tape shared with B, so the flag's state depends on a lock that
    // another feature set.
    Board(R"({"A": ["R", "B"], "B": ["R"]})", "A-Tag_R\nA,B-Connected");
    auto* tag = Feature<TagCarrier>(A::A);
    ASSERT_NE(tag, nullptr);
    EXPECT_FALSE(tag->IsActive()) << "oriented after the tape locked it";
    auto inactive = tag->Model->rotation();
    EXPECT_LT(engine::Quaternion::Angle(inactive, tag->InactiveRotation()), 0.1f);
    FillUp(Get(A::B));  // the tape goes with the member's completion
    EXPECT_TRUE(tag->IsActive());
    // IsActive changes at the completion, while the model needs this time to turn to its new
    // rotation.
    Seconds(0.7f);
    EXPECT_LT(engine::Quaternion::Angle(tag->Model->rotation(), tag->ActiveRotation()), 0.1f);
}

// ---- tunnel ----------------------------------------------------------------------------------

TEST_F(FeatureTest, ATunnelShowsOneGroupAndCountsTheOthersWaiting) {
    // Three groups go into a carrier whose capacity is one group, so it counts as full from the
    // start.
    Board(R"({"A": ["R", "G", "B"], "B": ["-"]})", "A-Tunnel");
    auto* a = Get(A::A);
    auto* tunnel = Feature<TunnelCarrier>(A::A);
    ASSERT_TRUE(a && tunnel);
    EXPECT_EQ(a->GetMaxBlockCount(), Group());
    EXPECT_TRUE(a->IsFull()) << "while it holds a group it takes nothing in";
    // The visible group is left out of the count: three groups held, one shown, two waiting.
    EXPECT_EQ(tunnel->Count(), 2);
    // the count canvas over the tunnel, from its own template
    ASSERT_NE(tunnel->View, nullptr);
    auto* countPart = tunnel->View->transform()->Find("Count");
    auto* countText = countPart ? countPart->gameObject()->GetComponent<engine::StyledText>() : nullptr;
    ASSERT_NE(countText, nullptr);
    EXPECT_EQ(countText->text, "2");
    EXPECT_TRUE(tunnel->View->activeInHierarchy());
    // Counts the blocks whose own object is switched on, which is how the tunnel hides the groups
    // behind the visible one.
    auto shown = [&] {
        int n = 0;
        for (auto* b : a->GetBlocks()) n += b->gameObject()->activeSelf() ? 1 : 0;
        return n;
    };
    EXPECT_EQ(shown(), Group());
    std::vector<Block*> next;
    a->FindNextTransferBlocks(next);
    ASSERT_EQ(static_cast<int>(next.size()), Group());
    EXPECT_EQ(next.front()->GetColorType(), ColorType("B"));
    // Block 0 belongs to the bottom group and block Group() is the first of the group above it, so
    // equal local positions mean the groups overlap instead of stacking.
    auto cell = [&](int i) { return a->GetBlocks()[i]->transform()->localPosition(); };
    EXPECT_EQ(cell(0), cell(Group())) << "every group stands in the cells of the first";
    EXPECT_FALSE(a->GetBlocks()[0]->gameObject()->activeSelf()) << "the groups behind are hidden";
    // Each round does by hand what a transfer does: take the top run, remove it, then publish the
    // completion. The count goes from 2 to 1 to 0, and a waiting group is switched on both times.
    for (int expected : {1, 0}) {
        next.clear();
        a->FindNextTransferBlocks(next);
        for (auto* b : next) a->RemoveBlock(b);
        // The blocks must be out of the carrier before this message, because the tunnel works out
        // its new count and visible group from what is left.
        bus->Publish(BlockTransferCompleteMessage{a, next});
        EXPECT_EQ(tunnel->Count(), expected);
        EXPECT_EQ(countText->text, std::to_string(expected));
        EXPECT_EQ(shown(), Group());
    }
    next.clear();
    a->FindNextTransferBlocks(next);
    for (auto* b : next) a->RemoveBlock(b);
    // With the last group gone, groups held less one would be -1; the count must stay at 0.
    bus->Publish(BlockTransferCompleteMessage{a, next});
    EXPECT_EQ(tunnel->Count(), 0) << "empty";
}

// ---- hidden blocks and carriers --------------------------------------------------------------

TEST_F(FeatureTest, HiddenBlocksRevealWhenTheRunAboveLeavesAndOnCompletion) {
    // The suffix _H marks a hidden group. In A the blue on top covers two hidden reds with a plain
    // red at the bottom; in B a plain green lies between the blue and a hidden green.
    Board(R"({"A": ["R", "R_H", "R_H", "B"], "B": ["G_H", "G", "B"], "C": ["R_H", "R_H", "R"]})");
    std::vector<int> messages;
    subs += bus->Subscribe<HiddenBlockRevealMessage>([&](auto& m) { messages.push_back(m.GroupBlockCount); });
    auto* a = Get(A::A);
    std::vector<Block*> next;
    a->FindNextTransferBlocks(next);
    EXPECT_EQ(static_cast<int>(next.size()), Group()) << "the run stops at a hidden block";
    for (auto* b : next) a->RemoveBlock(b);
    // The reveal answers the start of a transfer, not its end. The blue run is removed first, so
    // that a hidden red is on top when the message arrives.
    bus->Publish(BlockTransferStartMessage{a, next});
    ASSERT_EQ(messages, (std::vector<int>{2})) << "two hidden groups of one colour uncovered at once";
    next.clear();
    a->FindNextTransferBlocks(next);
    // The two groups just revealed now join the plain red under them, so the run is three groups
    // long.
    EXPECT_EQ(static_cast<int>(next.size()), 3 * Group()) << "revealed, the run reaches the plain red";

    // a top that is not hidden reveals nothing, even with hidden red lower down
    auto* b = Get(A::B);
    next.clear();
    b->FindNextTransferBlocks(next);
    // Taking the blue run away leaves the plain green on top, and that stops the reveal from
    // reaching the hidden green under it.
    for (auto* x : next) b->RemoveBlock(x);
    messages.clear();
    bus->Publish(BlockTransferStartMessage{b, next});
    EXPECT_TRUE(messages.empty());

    // a completion reveals every hidden block left, in one message
    auto* c = Get(A::C);
    messages.clear();
    // C needs only more red to complete, so both hidden groups under its top are uncovered by the
    // completion and not by a transfer.
    FillUp(c);
    ASSERT_TRUE(c->IsComplete());
    EXPECT_EQ(messages, (std::vector<int>{2}));
    for (auto* x : c->GetBlocks()) EXPECT_TRUE(x->CanBeginTransfer());
}

TEST_F(FeatureTest, AHiddenCarrierOpensOnTheFirstCompletionOfItsColour) {
    // C and D wait for the same colour, while B gives a completion of another colour to try first.
    Board(R"({"A": ["R", "R", "R"], "B": ["B", "B", "B"], "C": ["G", "R"], "D": ["B"]})", "C,D-Hidden_R");
    auto *c = Get(A::C), *d = Get(A::D);
    auto* hidden = Feature<HiddenCarrier>(A::C);
    ASSERT_NE(hidden, nullptr);
    // the icon over the cover shows the colour that opens it
    ASSERT_NE(hidden->View, nullptr);
    auto* iconPart = hidden->View->transform()->Find("Icon");
    auto* icon = iconPart ? iconPart->gameObject()->GetComponent<engine::Image>() : nullptr;
    ASSERT_NE(icon, nullptr);
    auto red = DataAssets::Load<Colors>("Data/Colors")->Get(ColorType("R"));
    ASSERT_TRUE(red.Material);
    EXPECT_EQ(icon->color, red.Material->color());
    EXPECT_TRUE(icon->sprite) << "a drawn icon, not a plain quad";
    EXPECT_TRUE(hidden->View->activeInHierarchy());
    EXPECT_FALSE(c->CanInteract());
    EXPECT_FALSE(c->CanBeginTransfer());
    FillUp(Get(A::B));
    EXPECT_FALSE(hidden->IsRevealed()) << "another colour opens nothing";
    // Completing A, the red carrier, opens both waiting carriers at once; no frame runs before the
    // checks that follow.
    FillUp(Get(A::A));
    EXPECT_TRUE(hidden->IsRevealed());
    EXPECT_FALSE(hidden->View->activeInHierarchy());
    EXPECT_TRUE(c->CanInteract() && c->CanBeginTransfer());
    EXPECT_TRUE(d->CanInteract()) << "every waiting hidden carrier of that colour opens";
    // The cover lifts off through its "Reveal" animation rather than vanishing, and "Reset" puts
    // it back whole when the carrier returns to its pool.
    auto* cover = hidden->Model;
    ASSERT_NE(cover, nullptr);
    EXPECT_TRUE(cover->activeSelf()) << "still lifting";
    // After 0.4 s the cover is still in motion, raised and partly shrunk; 0.25 s more takes it
    // past the end of the animation, where it is switched off.
    Seconds(0.4f);
    EXPECT_GT(cover->transform()->localPosition().y, 0.5f);
    EXPECT_LT(cover->transform()->localScale().x, 0.9f);
    Seconds(0.25f);
    EXPECT_FALSE(cover->activeSelf());
    // Called directly instead of through the pool. The animation left the cover raised, shrunk and
    // switched off, and a reused carrier would start that way if this did not undo all three.
    hidden->OnReturn();
    EXPECT_TRUE(cover->activeSelf());
    EXPECT_FLOAT_EQ(cover->transform()->localScale().x, 1);
    EXPECT_FLOAT_EQ(cover->transform()->localPosition().y, 0);
}

// ---- lock and key ----------------------------------------------------------------------------

TEST_F(FeatureTest, AKeyOnTopIsCollectedBeforeAnyTapAndTheRowIsLockedExactlyTheUnlockTime) {
    // "B_Key_Y" is a blue group carrying the yellow key, on top of A and so free to be collected.
    // C and D share one lock line and must open together.
    Board(R"({"A": ["R", "B_Key_Y"], "B": ["B", "R"], "C": ["Y"], "D": ["Y"]})", "C,D-Lock_Y");
    auto *c = Get(A::C), *d = Get(A::D);
    EXPECT_FALSE(c->CanInteract() || c->CanBeginTransfer());
    int64_t collectedAt = -1;
    // Subscribed before the enter message goes out, so the frame of the collection cannot be
    // missed.
    subs += bus->Subscribe<KeyBlockCollectMessage>([&](auto&) { collectedAt = Frame(); });
    // the next-transfer marks come with the end of the enter animation
    bus->Publish(LevelAnimationEnterCompleteMessage{});
    engine::FrameLoop::Main().Run(2);
    ASSERT_GE(collectedAt, 0) << "collected with no tap";
    std::shared_ptr<KeyBlockGroupSystem> keys;
    for (auto& sys : systems)
        if (auto k = std::dynamic_pointer_cast<KeyBlockGroupSystem>(sys)) keys = k;
    // The systems are stored by their base type, so the search above casts each one; if none
    // matches, the key is null and the next assertion stops the test.
    auto* key = keys ? keys->KeyOf(ColorType("Y")) : nullptr;
    ASSERT_TRUE(key && key->Model);
    int64_t opened = -1;
    float largest = 0, lastScale = key->Model->localScale().x, steepestDrop = 0;
    // The limit of 200 frames, about 3.3 s, makes a lock that stays shut fail the assertion after
    // the loop instead of running for ever.
    for (int i = 0; i < 200 && opened < 0; ++i) {
        engine::FrameLoop::Main().Run(1);
        if (c->CanInteract()) opened = Frame();
        float scale = key->Model->localScale().x;
        largest = std::max(largest, scale);
        // Keeps the largest fall in scale between two neighbouring frames. A sudden jump shows up
        // here even if the start and end sizes are right.
        steepestDrop = std::max(steepestDrop, lastScale - scale);
        lastScale = scale;
    }
    ASSERT_GE(opened, 0);
    EXPECT_NEAR((opened - collectedAt) / 60.0, LockCarrierGroup::UnlockSeconds, 2.5 / 60);
    EXPECT_TRUE(d->CanInteract() && d->CanBeginTransfer());
    // the key lands at 1.83 and shrinks from there over 0.1 s (six frames), without a snap
    EXPECT_NEAR(largest, 1.83f, 1e-3f);
    // An even shrink from 1.83 over six frames loses 0.305 a frame; the added 0.05 is slack, while
    // a snap to nothing would lose the full 1.83 at once.
    EXPECT_LT(steepestDrop, 1.83f / 6 + 0.05f);
}

TEST_F(FeatureTest, TwoLocksOfOneColourBothOpenWithTheirKey) {
    // The blocks are the same as in the test before, but the locks are on two lines, so there are
    // two lock groups waiting for one key colour instead of one group over both carriers.
    Board(R"({"A": ["R", "B_Key_Y"], "B": ["B", "R"], "C": ["Y"], "D": ["Y"]})", "C-Lock_Y\nD-Lock_Y");
    bus->Publish(LevelAnimationEnterCompleteMessage{});
    Seconds(3);
    EXPECT_TRUE(Get(A::C)->CanInteract());
    EXPECT_TRUE(Get(A::D)->CanInteract()) << "the level could not be won otherwise";
}

TEST_F(FeatureTest, AnUncollectedKeyHoldsOffTheLossAndKeyBlocksMatchWhateverTheirColours) {
    // Both key groups lie at the bottom under another colour, so neither is collected and the keys
    // stay on the board for the checks.
    Board(R"({"A": ["R_Key_Y", "B"], "B": ["G_Key_Y", "R"], "C": ["Y"]})", "C-Lock_Y");
    // front() is the lowest block, because the blocks are stored bottom to top.
    auto* keyR = Get(A::A)->GetBlocks().front();
    auto* keyG = Get(A::B)->GetBlocks().front();
    EXPECT_TRUE(keyR->CanBlockToLoseSystem());
    EXPECT_TRUE(keyR->IsCompatibleWith(*keyG));
    std::shared_ptr<KeyBlockGroupSystem> keys;
    for (auto& sys : systems)
        if (auto k = std::dynamic_pointer_cast<KeyBlockGroupSystem>(sys)) keys = k;
    ASSERT_TRUE(keys && keys->KeyOf(ColorType("Y")));
    // The groups from A and B both carry the yellow key, so the single key object has to hold the
    // blocks of the two together.
    EXPECT_EQ(keys->KeyOf(ColorType("Y"))->GetBlocks().size(), 2u * Group()) << "one key for one lock colour";
}

// ---- carpet and connected --------------------------------------------------------------------

TEST_F(FeatureTest, ACarpetFreesOneCarrierPerCompletionFromTheGreatestXPlusZ) {
    Board(R"({"A": ["R", "R", "R"], "B": ["B"], "C": ["B"], "D": ["B", "R"]})", "B,C,D-Carpet");
    auto *b = Get(A::B), *c = Get(A::C), *d = Get(A::D);
    for (auto* x : {b, c, d}) EXPECT_FALSE(x->CanInteract() || x->CanBeginTransfer());
    // The carpet reacts to the message itself, so A need not be filled, and the same carrier can
    // be announced three times to free three carriers.
    bus->Publish(CarrierCompleteMessage{Get(A::A)});
    EXPECT_TRUE(d->CanInteract() && d->CanBeginTransfer()) << "D stands furthest along X + Z";
    EXPECT_FALSE(c->CanInteract());
    bus->Publish(CarrierCompleteMessage{Get(A::A)});
    EXPECT_TRUE(c->CanInteract());
    EXPECT_FALSE(b->CanInteract());
    bus->Publish(CarrierCompleteMessage{Get(A::A)});
    EXPECT_TRUE(b->CanInteract());
}

// A long board turns a quarter on a portrait screen and not on a landscape one; either way the
// carpet frees its carriers from the end the sheets put furthest along X + Z.
struct ScreenTurnFeatureTest : FeatureTest, testing::WithParamInterface<std::pair<int, int>> {
    // The resolution is shared by the whole process, so it is put back here; the boards of later
    // tests would otherwise be built for the wrong screen.
    void TearDown() override {
        engine::Screen::SetResolution(engine::Screen::kDefaultWidth, engine::Screen::kDefaultHeight);
        FeatureTest::TearDown();
    }
};

TEST_P(ScreenTurnFeatureTest, TheCarpetOrderIsTheSheetsWhateverTheScreenTurn) {
    auto [width, height] = GetParam();
    // Must come before Board(), since the build decides by the screen's shape whether to turn the
    // board.
    engine::Screen::SetResolution(width, height);
    Board(R"({"A": ["R", "R", "R"], "B": ["B"], "C": ["B"], "D": ["B", "R"]})", "B,C,D-Carpet");
    ASSERT_NE(build->Root(), nullptr);
    auto* turn = build->Root()->gameObject()->GetComponentInParent<ScreenTurn>();
    EXPECT_EQ(turn != nullptr, height > width) << "only the portrait screen turns the 10 by 6 board";
    for (auto freed : {A::D, A::C, A::B}) {
        bus->Publish(CarrierCompleteMessage{Get(A::A)});
        EXPECT_TRUE(Get(freed)->CanInteract()) << Name(Get(freed)) << " is freed next";
    }
}

INSTANTIATE_TEST_SUITE_P(Screens, ScreenTurnFeatureTest,
                         testing::Values(std::pair{540, 960}, std::pair{1280, 720}));

// The shipped carpet is the tiled one: a divider between each two covered carriers, one tile per
// carrier; each reveal drops a divider and a tile, and after the last the carpet is left at no
// width with its roll shrunk, still switched on.
TEST_F(FeatureTest, TheTiledCarpetDropsADividerAndATilePerReveal) {
    Board(R"({"A": ["R"], "B": ["B"], "C": ["G"], "D": ["Y"]})", "A,B,C,D-Carpet");
    auto* carpet = engine::FindObjectOfType<CarpetCarrierGroupV2>();
    ASSERT_NE(carpet, nullptr);
    ASSERT_NE(carpet->Carpet, nullptr);
    // In this shader property the x and y components hold the tiling and z and w the offset, so x
    // is the number of tiles along the carpet.
    const int st = engine::Shader::PropertyToID("_BaseMap_ST");
    // Returns -1 when the renderer has no property block or the block lacks the entry, a value
    // that none of the steps expects.
    auto tiling = [&] {
        auto* block = carpet->Carpet->propertyBlock();
        auto* p = block ? block->properties().Find(st) : nullptr;
        return p ? p->value.x : -1.0f;
    };
    EXPECT_EQ(carpet->Dividers().size(), 3u);
    EXPECT_FLOAT_EQ(tiling(), 4);
    // A copy, because the carpet's own list gets shorter with each reveal and all three dividers
    // are checked again at the end.
    std::vector<engine::GameObject*> dividers = carpet->Dividers();
    // Four covered carriers have three gaps between them, so the last step has no divider left to
    // drop and only takes the tile count from 1 to 0.
    const struct {
        CarrierType freed;
        size_t dividers;
        float tiles;
    } steps[] = {{A::D, 2, 3}, {A::C, 1, 2}, {A::B, 0, 1}, {A::A, 0, 0}};
    for (const auto& step : steps) {
        bus->Publish(CarrierCompleteMessage{Get(A::A)});
        EXPECT_TRUE(Get(step.freed)->CanInteract()) << Name(Get(step.freed));
        // The carrier is free at the message, but the tiling reaches its new value only over the
        // following frames.
        Seconds(0.6f);
        EXPECT_EQ(carpet->Dividers().size(), step.dividers);
        EXPECT_NEAR(tiling(), step.tiles, 1e-3f);
    }
    for (auto* divider : dividers) EXPECT_FALSE(divider->activeSelf()) << "back in its pool";
    EXPECT_NEAR(carpet->Model->localScale().x, 0, 1e-4f);
    // The roll shrinks later than the carpet's width, so it gets this extra time before it is
    // checked.
    Seconds(0.3f);
    EXPECT_NEAR(carpet->Roll->localScale().x, 0, 1e-3f);
    EXPECT_TRUE(carpet->gameObject()->activeSelf());
}

// The shipped carpet template carries the tiled carpet; the override container's Features asset
// carries the sliding one, so either runs without a change of code.
TEST_F(FeatureTest, TheBaseCarpetIsTiledAndTheOverrideBringsBackTheSlidingOne) {
    // No board is built here, so the assets that Board() would register are registered directly.
    RegisterCoreDataAssets();
    auto base = DataAssets::Load<Features>("Data/Features");
    auto control = DataAssets::Load<Features>("Data/FeaturesCarpetControl");
    ASSERT_TRUE(base && control);
    auto* tiled = base->Get(FeatureType::Carpet).Prefab;
    auto* sliding = control->Get(FeatureType::Carpet).Prefab;
    ASSERT_TRUE(tiled && sliding);
    auto* v2 = tiled->GetComponent<CarpetCarrierGroupV2>();
    ASSERT_NE(v2, nullptr);
    // The component being there is not enough: its references come from the template, and a
    // missing one would only show once a carpet is laid.
    EXPECT_TRUE(v2->DividerPrefab && v2->Roll && v2->Carpet && v2->Model && v2->Left && v2->Right);
    EXPECT_NE(sliding->GetComponent<CarpetCarrierGroupControl>(), nullptr);
    auto container = DataAssets::Load<DataContainer>("Data Containers/Carpet Control");
    ASSERT_TRUE(container);
    ASSERT_EQ(container->Collection.size(), 1u);
    // Compares the loaded objects by identity, so the container must refer to the very asset that
    // loading by path returns.
    EXPECT_EQ(container->Collection[0], control);
}

TEST_F(FeatureTest, AConnectedGroupTakesBlocksAndOpensOnAMembersCompletion) {
    Board(R"({"A": ["R", "B"], "B": ["B", "B", "B"], "C": ["G"]})", "B,C-Connected");
    auto *b = Get(A::B), *c = Get(A::C);
    EXPECT_FALSE(b->CanInteract() || c->CanInteract());
    // The tape shuts only the tap, unlike the carpet, which also shuts the transfer.
    EXPECT_TRUE(b->CanBeginTransfer()) << "a member still takes blocks in";
    FillUp(b);
    EXPECT_TRUE(b->CanInteract() && c->CanInteract());
}

TEST_F(FeatureTest, ACarrierUnderACarpetAndATapeIsTappableOnlyWhenBothLetGo) {
    // D is under both features, and its X + Z of 10 beats the 8 of C, so the carpet's first
    // release goes to D.
    Board(R"({"A": ["R", "R", "R"], "B": ["G", "G", "G"], "C": ["B"], "D": ["B", "R"]})",
          "C,D-Carpet\nB,D-Connected");
    auto* d = Get(A::D);
    FillUp(Get(A::A));  // the carpet lets D go
    EXPECT_TRUE(d->CanBeginTransfer());
    EXPECT_FALSE(d->CanInteract()) << "the tape still holds it";
    // B is on the tape, so its completion removes the second hold on D.
    FillUp(Get(A::B));
    EXPECT_TRUE(d->CanInteract());
}

// ---- boosters --------------------------------------------------------------------------------

struct BoosterTest : FeatureTest {
    BoosterSystem* boosters = nullptr;
    CapacityBoosterSystem* capacity = nullptr;
    ShuffleBoosterSystem* shuffle = nullptr;
    UndoBoosterSystem* undo = nullptr;
    std::shared_ptr<EconomyModule> economy;
    // Booster and economy events as text, in the order they were published, so a test can compare
    // the whole sequence.
    std::vector<std::string> seen;
    // Optional registrations for one test. Set it before Begin(), which runs it while the
    // container is being built.
    std::function<void(engine::ContainerBuilder&)> extra;

    void Begin(const std::string& colors, const std::string& featureLines = "-") {
        // These four must be the first systems added, in this order: the registrations below take
        // them as systems[0] to systems[3], and static_pointer_cast does not check the type.
        // Board() adds its own systems after them.
        boosters = Add<BoosterSystem>();
        capacity = Add<CapacityBoosterSystem>();
        shuffle = Add<ShuffleBoosterSystem>();
        undo = Add<UndoBoosterSystem>();
        // Set before Board(), which wraps this callback in its own and runs it last.
        configure = [this](engine::ContainerBuilder& b) {
            b.RegisterInstance(std::static_pointer_cast<BoosterSystem>(systems[0])).AsSelf();
            b.RegisterInstance(std::static_pointer_cast<CapacityBoosterSystem>(systems[1])).AsSelf();
            b.RegisterInstance(std::static_pointer_cast<ShuffleBoosterSystem>(systems[2])).AsSelf();
            b.RegisterInstance(std::static_pointer_cast<UndoBoosterSystem>(systems[3])).AsSelf();
            b.Register<EconomyModule>(engine::Lifetime::Singleton).AsSelf();
            if (extra) extra(b);
        };
        Board(colors, featureLines);
        economy = scope->Resolve<EconomyModule>();
        // Three units of each booster, so a single use shows as 2 and a cancelled one as 3.
        for (auto item : {Item::CapacityBooster, Item::ShuffleBooster, Item::UndoBooster}) {
            EconomyTransaction gift;
            gift.Placement = "test";
            gift.Item = item;
            gift.Units = 3;
            economy->Add(gift);
        }
        subs += bus->Subscribe<BoosterSelectedMessage>([this](auto&) { seen.push_back("selected"); });
        subs += bus->Subscribe<BoosterCanceledMessage>([this](auto&) { seen.push_back("cancelled"); });
        subs += bus->Subscribe<BoosterCompletedMessage>(
            [this](auto& m) { seen.push_back("completed " + EnumName(m.Type)); });
        subs += bus->Subscribe<EconomyConsumeMessage>(
            [this](auto& m) { seen.push_back("spent " + m.Transaction.Placement); });
    }
};

TEST_F(BoosterTest, TheSelectionTable) {
    Begin(R"({"A": ["R", "B", "R"], "B": ["B", "R"]})");
    // The rows run in order on one board, and each starts from the selection the row before it
    // left. The second row depends on this: shuffle is still selected from the first.
    struct Step {
        const char* what;
        std::function<void()> act;
        BoosterType selected;
        std::vector<std::string> seen;
    } steps[] = {
        {"select shuffle",
         [&] { boosters->Select(BoosterType::Shuffle); },
         BoosterType::Shuffle,
         {"selected"}},
        {"select while selected cancels the first",
         [&] { boosters->Select(BoosterType::Shuffle); },
         BoosterType::Shuffle,
         {"cancelled", "selected"}},
        {"cancel spends nothing",
         [&] { EXPECT_TRUE(boosters->TryCancel()); },
         BoosterType::None,
         {"cancelled"}},
        {"cancel with nothing selected", [&] { EXPECT_TRUE(boosters->TryCancel()); }, BoosterType::None, {}},
        {"leaving the playing state cancels",
         [&] {
             boosters->Select(BoosterType::Shuffle);
             // The message carries a plain pointer to this local state, so the listeners must be
             // done with it before the lambda returns.
             PlayingState playing(*scope);
             bus->Publish(GameStateExitMessage{&playing});
         },
         BoosterType::None,
         {"selected", "cancelled"}},
        {"the capacity booster acts on its first frame and spends one",
         [&] {
             boosters->Select(BoosterType::Capacity);
             engine::FrameLoop::Main().Run(2);
         },
         BoosterType::None,
         {"selected", "spent booster_1_used", "completed Capacity"}},
    };
    for (auto& s : steps) {
        SCOPED_TRACE(s.what);
        // Cleared for each row, so a row lists only its own events while the selection carries
        // over.
        seen.clear();
        s.act();
        EXPECT_EQ(boosters->SelectedType, s.selected);
        EXPECT_EQ(seen, s.seen);
    }
    EXPECT_EQ(economy->GetAmount(Item::ShuffleBooster), 3) << "no shuffle was spent";
    EXPECT_EQ(economy->GetAmount(Item::CapacityBooster), 2);
    EXPECT_TRUE(Get(A::Y)->gameObject()->activeSelf()) << "the spare Y carrier is on";
}

TEST_F(BoosterTest, CapacityPrefersTheSpareY) {
    // Only A has a column, which leaves five spares, two of them standing on the cells Y and Z.
    Begin(R"({"A": ["R", "B"]})");
    // spares are the carriers with no column: B, C, D, Y, Z here
    EXPECT_EQ(capacity->ChooseCarrier(), Get(A::Y));
    // Showing a spare puts it in use and takes it out of the choice, as the booster itself does
    // when it acts.
    Get(A::Y)->SetShown(true);
    EXPECT_EQ(capacity->ChooseCarrier(), Get(A::B)) << "without a Y, the first in the store";
    // B was chosen but not shown above, so it is switched on here with the rest, and no spare
    // remains.
    for (auto t : {A::B, A::C, A::D, A::Z}) Get(t)->SetShown(true);
    EXPECT_FALSE(capacity->HasCapacityCarrier());
    EXPECT_FALSE(boosters->CanSelect(BoosterType::Capacity));
}

TEST_F(BoosterTest, ShuffleRefusalsCancelWithoutSpending) {
    // C has a column with no blocks, which makes it an empty carrier in play; a letter with no
    // column at all would be a spare.
    Begin(R"({"A": ["R", "B", "R"], "B": ["G", "G"], "C": ["-"], "D": ["B", "R", "B", "B"]})");
    auto* full = Get(A::D);
    FillUp(Get(A::B));
    struct Case {
        const char* what;
        Carrier* carrier;
        bool can;
    } cases[] = {{"one colour only", Get(A::B), false},
                 {"empty", Get(A::C), false},
                 {"mixed", Get(A::A), true},
                 {"mixed, full", full, true}};
    // RefusalOf returns null when the carrier can be shuffled and otherwise a text with the
    // reason, so the table compares only whether there is a refusal.
    for (auto& c : cases) EXPECT_EQ(ShuffleBoosterSystem::RefusalOf(*c.carrier) == nullptr, c.can) << c.what;
    Get(A::A)->DisableTransfer(this);
    EXPECT_STREQ(ShuffleBoosterSystem::RefusalOf(*Get(A::A)), "locked");
    // Transfer is opened again with the same key that shut it, so the selection below starts from
    // a board with no lock left over.
    Get(A::A)->EnableTransfer(this);

    boosters->Select(BoosterType::Shuffle);
    engine::FrameLoop::Main().Run(1);
    seen.clear();
    auto* booster = boosters->BoosterInstance();
    ASSERT_NE(booster, nullptr);
    // A default hit has no object in it, which is how a tap beside the carriers reaches the
    // booster.
    booster->Intercept({}, engine::RaycastHit{});
    EXPECT_EQ(seen, (std::vector<std::string>{"cancelled"})) << "a tap on no carrier";
    EXPECT_EQ(economy->GetAmount(Item::ShuffleBooster), 3);
}

// What the shuffle asks of the screens: the raycast block and the highlight mask.
struct ScreensProbe : IGameScreens {
    std::vector<std::string> calls;
    engine::Task<bool> StartGiveUpFlow() override { co_return true; }
    void DisableRaycaster(const void*) override { calls.push_back("block raycasts"); }
    void RestoreRaycaster(const void*) override { calls.push_back("restore raycasts"); }
    // std::to_string writes six decimals, so 0.95 becomes "0.950000"; the first four characters
    // keep the expected text short.
    void ShowMask(float alpha) override { calls.push_back("mask " + std::to_string(alpha).substr(0, 4)); }
    void HideMask() override { calls.push_back("hide mask"); }
};

TEST_F(BoosterTest, ChoosingAShuffleDimsTheBoardAndLightsOnlyTheCarriersItCanTake) {
    auto screens = std::make_shared<ScreensProbe>();
    auto outline = std::make_shared<OutlineModule>();
    extra = [screens, outline](engine::ContainerBuilder& b) {
        // Registered under the interface, because the container looks a service up by the type it
        // was registered as.
        b.RegisterInstance(std::static_pointer_cast<IGameScreens>(screens)).AsSelf();
        b.RegisterInstance(outline).AsSelf();
    };
    Begin(R"({"A": ["R", "B", "R"], "B": ["G", "R"]})");
    // Locked before the booster is selected, since the carriers to light are picked when the
    // highlight starts.
    Get(A::B)->DisableTransfer(this);
    boosters->Select(BoosterType::Shuffle);
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"block raycasts", "mask 0.95"}));
    EXPECT_TRUE(outline->IsRenderBlocked()) << "the tap outlines give way to the highlight";
    EXPECT_TRUE(Get(A::A)->Highlight->activeSelf());
    EXPECT_FALSE(Get(A::B)->Highlight->activeSelf()) << "a locked carrier stays under the mask";

    screens->calls.clear();
    // The empty hit cancels the booster, and that must undo the whole set-up in turn: raycasts,
    // mask, outline block and highlight.
    boosters->BoosterInstance()->Intercept({}, engine::RaycastHit{});
    engine::FrameLoop::Main().Run(1);
    EXPECT_EQ(screens->calls, (std::vector<std::string>{"restore raycasts", "hide mask"}));
    EXPECT_FALSE(outline->IsRenderBlocked());
    EXPECT_FALSE(Get(A::A)->Highlight->activeSelf());
}

TEST_F(BoosterTest, AShuffleMovesEveryGroupAndSpendsOne) {
    Begin(R"({"A": ["R", "B", "G"], "B": ["B", "R"]})");
    // A fixed seed makes the shuffle draw the same order in each run.
    engine::Random::InitState(7);
    auto* a = Get(A::A);
    // Reads one block per group, at indices 0, Group() and 2 * Group(), since a group has a single
    // colour. The three colours in A all differ, so comparing them place by place shows whether a
    // group has moved.
    auto groupsOf = [&] {
        std::vector<ColorType> g;
        for (int i = 0; i < static_cast<int>(a->GetBlocks().size()); i += Group())
            g.push_back(a->GetBlocks()[i]->GetColorType());
        return g;
    };
    auto before = groupsOf();
    // Calls the system directly, without a selection. The new order of the blocks is in place when
    // it returns, before they have flown to their new cells.
    ASSERT_TRUE(shuffle->TryShuffle(a));
    auto after = groupsOf();
    ASSERT_EQ(after.size(), before.size());
    for (size_t i = 0; i < before.size(); ++i) EXPECT_NE(after[i], before[i]) << "no group keeps its place";
    EXPECT_FALSE(a->CanBeginTransfer()) << "locked while the blocks fly";
    // Ample time for the flight, after which the shuffle must have released its own lock on the
    // transfer.
    Seconds(5);
    EXPECT_TRUE(a->CanBeginTransfer());
}

TEST_F(BoosterTest, UndoBringsBackOnlyRidingBlocksInTheirOrder) {
    Begin(R"({"A": ["R", "B"], "B": ["B", "R"]})");
    auto* a = Get(A::A);
    EXPECT_FALSE(undo->CanUndo()) << "nothing to undo yet";
    std::vector<Block*> sent;
    a->FindNextTransferBlocks(sent);
    // The blocks are put on a conveyor slot by hand, because undo covers only blocks that are
    // still riding.
    auto* slot = RentSlot();
    for (auto* b : sent) slot->AddBlock(b, 0, false).Forget();
    Seconds(1.5f);
    // This message is what gives undo something to bring back; until it arrives the moved blocks
    // cannot be undone.
    bus->Publish(BlockTransferCompleteMessage{a, sent});
    EXPECT_TRUE(undo->CanUndo());
    EXPECT_TRUE(boosters->CanSelect(BoosterType::Undo));
    boosters->Select(BoosterType::Undo);
    engine::FrameLoop::Main().Run(2);
    // The completion comes last, after the unit has been spent.
    EXPECT_EQ(seen.back(), "completed Undo");
    EXPECT_NE(std::find(seen.begin(), seen.end(), "spent booster_3_used"), seen.end());
    // The red group never left and the blue run came back on top of it, so the returned blocks
    // fill the indices from Group() to 2 * Group() - 1.
    ASSERT_EQ(a->GetBlocks().size(), 2u * Group());
    // the run went out top first; it comes back bottom first, so the carrier reads as before
    for (int i = 0; i < Group(); ++i) EXPECT_EQ(a->GetBlocks()[Group() + i], sent[Group() - 1 - i]);
    EXPECT_FALSE(undo->CanUndo()) << "a second undo waits for another transfer";

    // blocks that landed in a carrier stay there
    std::vector<Block*> again;
    a->FindNextTransferBlocks(again);
    auto* b = Get(A::B);
    // The same run now goes straight into B instead of onto a slot, so the message below reports a
    // transfer whose blocks have already landed.
    for (auto* x : again) b->AddBlock(x, 0, false).Forget();
    bus->Publish(BlockTransferCompleteMessage{a, again});
    EXPECT_FALSE(undo->CanUndo());
}

}  // namespace
