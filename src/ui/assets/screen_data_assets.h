#pragma once
#include <map>
#include <string>
#include <vector>

#include "core/data_containers/data.h"
#include "core/items/fulfill_payout.h"
#include "core/items/item.h"
#include "core/prefs/pref_records.h"
#include "core/vocabulary/game_enums.h"
#include "engine/object/game_object.h"
#include "engine/ui/ui_assets.h"
#include "ui/stateful/roles.h"
#include "ui/stateful/stateful_view.h"

// What the screens show that the data sheets do not describe. Content lives in
// resources/Data/<name>.json; these are loaded with the data containers and injected.
namespace tidewind {

// The home areas' backgrounds and decorated scenes, one entry per area in area order.
class Areas : public Data {
public:
    std::vector<IconInfo> Backgrounds;
    std::vector<engine::GameObject*> Scenes;
};

class Avatars : public Data {
public:
    struct Data {
        engine::SpritePtr Sprite;
        // The skeletal-animation resource of the avatar.
        std::string Skeleton;
    };
    std::map<std::string, Data> Characters;

    // Throw std::out_of_range for an avatar id the asset does not list.
    engine::SpritePtr GetProfileAvatar(const PlayerProfile& profile) const;
    const std::string& GetProfileAvatarSkeleton(const PlayerProfile& profile) const;
};

class LiveOpsData : public tidewind::Data {
public:
    struct Data {
        // Resource path of the event's sub-screen template, loaded by the live-op host.
        std::string MonitorTemplate;
        IconInfo HomeIcon, HomeIcon2;
        engine::GameObject* HomeIconTemplate = nullptr;
        StateRole HomeViewState = StateRole::Unknown;
        Item HomeViewItem = Item::None;
    };
    std::map<LiveOps, Data> DataByType;

    // Throws std::out_of_range for an event the asset does not list.
    const Data& GetData(LiveOps type) const;
};

class Payouts : public Data {
public:
    std::map<std::string, std::vector<FulfillPayout>> Collection;
    std::map<Item, IconInfo> Icons;

    // The product's payouts; empty for a product that is not listed.
    const std::vector<FulfillPayout>& Get(const std::string& productId) const;
};

// The web form that low ratings with a comment are posted to.
class RateUsForm : public Data {
public:
    std::string BaseURL;
    std::string RateEntryCode, DescriptionEntryCode, PlatformEntryCode, AppVersionEntryCode,
        AppBuildNoEntryCode, DeviceGUIDEntryCode, CountryEntryCode, DeviceEntryCode;
};

class Shop : public Data {
public:
    struct Bundle {
        enum Flags : int { None = 0, Pattern = 1, Shine = 2, SpecialOffer = 4 };
        enum class BadgeType : int { None = 0, BestOffer = 1, Discount = 2 };
        std::string DisplayNameKey;
        std::string Id;
        engine::SpritePtr Icon;
        float IconScaleMultiplier = 1;
        engine::Vector2 IconOffset;
        int Options = None;
        BadgeType Badge = BadgeType::None;
        engine::SpritePtr CustomBackground, CustomItemBackground, CustomBuyButton;
        engine::MaterialPtr CustomDescMaterial;
        // What the desktop store asks for it, in US dollars.
        float UsdPrice = 0;
    };
    struct Product {
        std::string Id;
        engine::SpritePtr Icon;
        float IconScaleMultiplier = 1;
        engine::SpritePtr CustomBackground, CustomBuyButton;
        engine::MaterialPtr CustomDescMaterial;
        float UsdPrice = 0;
    };
    std::vector<Bundle> Bundles;
    std::vector<Product> Products;
    std::map<Item, IconInfo> Icons;

    // The one quantity text of the screens: lives as a duration of minutes, boosters as
    // "x3", no-ads as nothing, anything else as a plain number.
    static std::string FormatItemQuantity(Item item, int quantity);
};

class WeeklyMissionsData : public Data {
public:
    std::map<MissionType, engine::SpritePtr> Sprites;
};

// Makes the seven types known to data containers.
void RegisterScreenDataAssets();

}  // namespace tidewind
