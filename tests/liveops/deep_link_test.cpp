/*
 * Checks how outside text is turned into events. Parse splits a link into typed parts and drops
 * those it cannot read, Activate publishes the parsed parts on the message bus or logs why it
 * could not, and ResolveType turns an offer's type into an event by name or through a home slot.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "data/sheets/liveops_sheets.h"
#include "engine/bus/message_bus.h"
#include "engine/di/container_builder.h"
#include "engine/di/lifetime_scope.h"
#include "engine/log/log.h"
#include "liveops/deeplink/deep_link_module.h"
#include "liveops/homeactions/home_return_offer.h"

using namespace tidewind;

namespace {

// Joins the parts as Type:Value with single spaces, so one string shows their order too. No parts
// at all gives an empty string, while a part with an empty value still shows as "Event:".
std::string Describe(const std::vector<DeepLinkInfo>& infos) {
    std::string out;
    for (const auto& i : infos) out += (out.empty() ? "" : " ") + EnumName(i.Type) + ":" + i.Value;
    return out;
}

}  // namespace

// The scheme and the type match in either case, but the value keeps its own spelling: "coinrush"
// comes out as written. A bad part is dropped by itself, so "shop/1&event/PiggyBank" still yields
// its second part.
TEST(DeepLinkParse, PartsTypesAndValuesTable) {
    struct Case {
        const char* link;
        const char* parts;
    } cases[] = {
        {"tidewind://event/coinrush&event/BattlePass", "Event:coinrush Event:BattlePass"},
        {"tidewind://EVENT/DailyRewards", "Event:DailyRewards"},
        {"TideWind://event/CoinRush", "Event:CoinRush"},           // the scheme's case does not matter
        {"tidewind://event", "Event:"},                            // no '/': an empty value
        {"tidewind://shop/1&event/PiggyBank", "Event:PiggyBank"},  // an unknown type is skipped
        {"tidewind://0/CoinRush", ""},                             // a type is a name, not a number
        {"tidewind://", ""},
        {"tidewind://&&", ""},
        {"https://event/CoinRush", ""},  // another scheme is not ours
        {"tide", ""},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(Describe(DeepLinkModule::Parse(c.link)), c.parts) << c.link;
}

TEST(DeepLinkActivate, OnlyLinksWithTheSchemeAreAnnouncedAndEveryOtherTextIsLoggedOnce) {
    engine::ContainerBuilder builder;
    auto bus = std::make_shared<engine::MessageBus>();
    builder.RegisterInstance(bus).AsSelf();
    builder.Register<DeepLinkModule>(engine::Lifetime::Singleton).AsSelf();
    auto scope = builder.Build();
    std::vector<std::string> heard;
    auto sub = bus->Subscribe<DeepLinkActivatedMessage>(
        [&](const DeepLinkActivatedMessage& m) { heard.push_back(Describe(m.Infos)); });
    // The capture has to exist before the first Activate, since the counts below cover what is
    // logged during these three calls.
    engine::LogCapture log;
    auto module = scope->Resolve<DeepLinkModule>();
    module->Activate("tidewind://event/CoinRush&event/BattlePass");
    module->Activate("tidewind://nothing/here");
    module->Activate("mailto:someone");
    // The second link has our scheme but no known type, so it is heard as an empty list and
    // logged. The mailto text is logged without being announced, which leaves two entries for
    // three calls.
    EXPECT_EQ(heard, (std::vector<std::string>{"Event:CoinRush Event:BattlePass", ""}))
        << "a link of ours is announced even when no part reads";
    EXPECT_EQ(log.Count("is not a tidewind:// link"), 1u);
    EXPECT_EQ(log.Count("has no known type"), 1u);
    scope->Dispose();
}

TEST(HomeReturnOfferType, NamesAnEventOrTheSlotsCurrentEvent) {
    auto slots = std::make_shared<HomeLiveOpsSheet>();
    slots->Load(SheetJson::parse(
        R"([{"Id": 2, "UnlockLevel": 1, "Position": "Right", "Order": "CoinRush\nLavaQuest"}])"));
    // A "home_" type is followed by a slot Id: slot 2 lists CoinRush before LavaQuest and gives
    // CoinRush. Event names match in either case, but a number or "None" gives no event, so a bad
    // type cannot pass for a real one.
    struct Case {
        const char* type;
        std::optional<LiveOps> event;
    } cases[] = {
        {"StarterBundleOffer", LiveOps::StarterBundleOffer},
        {"piggybank", LiveOps::PiggyBank},
        {"home_2", LiveOps::CoinRush},
        {"HOME_2", LiveOps::CoinRush},
        {"home_9", std::nullopt},  // no such slot
        {"home_x", std::nullopt},
        {"home", std::nullopt},
        {"7", std::nullopt},  // names only
        {"None", std::nullopt},
        {"Nothing", std::nullopt},
    };
    for (const auto& c : cases)
        EXPECT_EQ(HomeReturnOffer::ResolveType(c.type, slots.get()), c.event) << c.type;
}
