/*
 * Teaches the data-asset registry how to fill seven asset types from JSON and answers the lookups
 * made on them afterwards. Plain members are bound as fields, while anything nested, keyed by enum
 * or written in more than one form goes through a reader callback. The readers share a few helpers
 * under which an absent key is accepted quietly and a malformed entry is passed over, so the rest
 * of the asset still loads. Sprites and materials are resolved by AssetRefs during reading. Once
 * filled, the assets are queried by key, and each lookup decides for itself whether a missing key
 * throws or gives an empty result.
 */
#include "ui/assets/screen_data_assets.h"

#include <stdexcept>

#include "core/data_containers/asset_refs.h"
#include "core/data_containers/data_assets.h"
#include "core/vocabulary/enum_names.h"
#include "core/vocabulary/extensions.h"
#include "engine/datetime/time_span.h"
#include "ui/stateful/role_utils.h"

namespace tidewind {
namespace {

using engine::TemplateReader;
using nlohmann::json;

// Leaves out alone when the key is absent, so the member initialisers act as the defaults. A
// present value goes through FieldIO; the warning's promise that the default is kept relies on
// FieldIO not writing to out when it returns false.
template <class T>
void ReadValue(const json& j, const char* key, T& out, TemplateReader& r, std::string_view where) {
    auto it = j.find(key);
    if (it != j.end() && !engine::FieldIO<T>::Read(*it, out, r))
        r.Warn(fmt::format("{} \"{}\" has the wrong type; default kept", where, key));
}

// Unlike ReadValue, this returns its result, so the caller's assignment replaces the member even
// when the key is absent: a missing key means a null sprite.
engine::SpritePtr ReadSpriteAt(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : AssetRefs::ReadSprite(*it);
}

// Same contract as ReadSpriteAt: an absent key gives a null material without a warning.
engine::MaterialPtr ReadMaterialAt(const json& j, const char* key) {
    auto it = j.find(key);
    return it == j.end() ? nullptr : AssetRefs::ReadMaterial(*it);
}

// {"Sprite": name, "ScaleMultiplier": 1, "Offset": [x, y]}, or just the sprite's name.
IconInfo ReadIcon(const json& j, TemplateReader& r) {
    IconInfo icon;
    // The short form sets only the sprite; scale and offset stay as IconInfo initialises them.
    if (j.is_string()) {
        icon.Sprite = AssetRefs::ReadSprite(j);
        return icon;
    }
    // A value of any other type still yields a default icon instead of failing, so callers can
    // store the result without checking it.
    if (!j.is_object()) {
        r.Warn("an icon must be a sprite name or an object");
        return icon;
    }
    icon.Sprite = ReadSpriteAt(j, "Sprite");
    ReadValue(j, "ScaleMultiplier", icon.ScaleMultiplier, r, "icon");
    ReadValue(j, "Offset", icon.Offset, r, "icon");
    return icon;
}

// A JSON object keyed by member names of E; unknown names are logged and skipped.
template <class E, class F>
void ReadEnumMap(const json& j, const char* key, std::string_view asset, TemplateReader& r, F&& each) {
    // An absent map is normal and stays silent; only a value of the wrong shape is reported.
    auto it = j.find(key);
    if (it == j.end()) return;
    if (!it->is_object()) return r.Warn(fmt::format("{} \"{}\" must be an object", asset, key));
    for (auto& [name, value] : it->items()) {
        auto member = ParseEnum<E>(name);
        // One bad name costs only its own entry: the loop goes on, and each is never called
        // without a valid member.
        if (!member) {
            r.Warn(fmt::format("{} \"{}\": unknown key \"{}\" skipped", asset, key, name));
            continue;
        }
        each(*member, value);
    }
}

// An icon that ReadIcon rejects still gets an entry here, holding the default icon, because the
// assignment happens whatever the value looked like.
void ReadIcons(const json& j, std::map<Item, IconInfo>& icons, std::string_view asset, TemplateReader& r) {
    ReadEnumMap<Item>(j, "Icons", asset, r, [&](Item item, const json& v) { icons[item] = ReadIcon(v, r); });
}

void RegisterAreas() {
    DataAssets::Register<Areas>("Areas")
        .Field("Scenes", &Areas::Scenes)
        .Reader([](Areas& a, const json& j, TemplateReader& r) {
            auto it = j.find("Backgrounds");
            if (it == j.end()) return;
            if (!it->is_array()) return r.Warn("Areas \"Backgrounds\" must be a list");
            // Every element is pushed, even one that ReadIcon rejected, so that position n keeps
            // matching area n. Skipping a bad element would shift all later backgrounds by one
            // area.
            for (auto& b : *it) a.Backgrounds.push_back(ReadIcon(b, r));
        });
}

void RegisterAvatars() {
    DataAssets::Register<Avatars>("Avatars").Reader([](Avatars& a, const json& j, TemplateReader& r) {
        auto it = j.find("Characters");
        if (it == j.end()) return;
        if (!it->is_object()) return r.Warn("Avatars \"Characters\" must map avatar ids to entries");
        for (auto& [id, entry] : it->items()) {
            if (!entry.is_object()) {
                r.Warn(fmt::format("Avatars entry \"{}\" skipped", id));
                continue;
            }
            // The entry is created before its fields are read, so an avatar with a bad or missing
            // field is still listed and looking it up does not throw. Only an entry that is not an
            // object stays out of the map.
            auto& d = a.Characters[id];
            d.Sprite = ReadSpriteAt(entry, "Sprite");
            ReadValue(entry, "Skeleton", d.Skeleton, r, "Avatars entry");
        }
    });
}

void RegisterLiveOpsData() {
    DataAssets::Register<LiveOpsData>("LiveOpsData")
        .Reader([](LiveOpsData& l, const json& j, TemplateReader& r) {
            ReadEnumMap<LiveOps>(j, "DataByType", "LiveOpsData", r, [&](LiveOps type, const json& entry) {
                // This return leaves the callback for one event only; ReadEnumMap carries on with
                // the next key. The event gets no entry, so GetData throws for it.
                if (!entry.is_object())
                    return r.Warn(fmt::format("LiveOpsData entry {} skipped", EnumName(type)));
                auto& d = l.DataByType[type];
                ReadValue(entry, "MonitorTemplate", d.MonitorTemplate, r, "LiveOpsData entry");
                // Presence is tested first because ReadIcon needs an actual value to inspect;
                // without the key the icon keeps its initial state.
                if (auto it = entry.find("HomeIcon"); it != entry.end()) d.HomeIcon = ReadIcon(*it, r);
                if (auto it = entry.find("HomeIcon2"); it != entry.end()) d.HomeIcon2 = ReadIcon(*it, r);
                ReadValue(entry, "HomeIconTemplate", d.HomeIconTemplate, r, "LiveOpsData entry");
                if (auto it = entry.find("HomeViewState"); it != entry.end() && it->is_string()) {
                    int32_t id = 0;
                    // State names are resolved through the role tables and not through ParseEnum;
                    // the id found there is the numeric value of the StateRole. When the name is
                    // unknown, HomeViewState stays Unknown.
                    if (RoleUtils::TryGetRoleId(typeid(StateRoleAttribute), it->get<std::string>(), id))
                        d.HomeViewState = static_cast<StateRole>(id);
                    else
                        r.Warn(fmt::format("LiveOpsData entry {}: unknown state \"{}\"", EnumName(type),
                                           it->get<std::string>()));
                }
                // An unknown item name leaves HomeViewItem at None, and the rest of the entry is
                // kept.
                if (auto it = entry.find("HomeViewItem"); it != entry.end() && it->is_string()) {
                    if (auto item = ParseEnum<Item>(it->get<std::string>()))
                        d.HomeViewItem = *item;
                    else
                        r.Warn(fmt::format("LiveOpsData entry {}: unknown item", EnumName(type)));
                }
            });
        });
}

void RegisterPayouts() {
    DataAssets::Register<Payouts>("Payouts").Reader([](Payouts& p, const json& j, TemplateReader& r) {
        ReadIcons(j, p.Icons, "Payouts", r);
        auto it = j.find("Collection");
        if (it == j.end()) return;
        if (!it->is_object()) return r.Warn("Payouts \"Collection\" must map product ids to payout lists");
        for (auto& [productId, list] : it->items()) {
            if (!list.is_array()) {
                r.Warn(fmt::format("Payouts of \"{}\" must be a list; skipped", productId));
                continue;
            }
            // The product is added before its payouts are checked. If every payout is then
            // skipped, it stays listed with an empty list, which callers of Get cannot tell from a
            // product that is not listed.
            auto& payouts = p.Collection[productId];
            for (auto& entry : list) {
                // For an entry that is not an object both iterators become end(), the same result
                // as a missing key, so the single test below covers a wrong shape, a missing key
                // and a wrong type alike.
                auto type = entry.is_object() ? entry.find("Type") : entry.end();
                auto quantity = entry.is_object() ? entry.find("Quantity") : entry.end();
                std::optional<Item> item;
                if (type != entry.end() && type->is_string())
                    item = ParseEnum<Item>(type->get<std::string>());
                if (!item || quantity == entry.end() || !quantity->is_number()) {
                    r.Warn(fmt::format(
                        "a payout of \"{}\" needs an item \"Type\" and a \"Quantity\"; skipped", productId));
                    continue;
                }
                // For example, {"Type": "Life", "Quantity": 30} becomes {Item::Life, 30.0}.
                // Integers and fractions are both accepted, as the quantity is read as a double.
                payouts.push_back({*item, quantity->get<double>()});
            }
        }
    });
}

// All nine members are plain strings, so field bindings are enough and no reader is needed.
void RegisterRateUsForm() {
    DataAssets::Register<RateUsForm>("RateUsForm")
        .Field("BaseURL", &RateUsForm::BaseURL)
        .Field("RateEntryCode", &RateUsForm::RateEntryCode)
        .Field("DescriptionEntryCode", &RateUsForm::DescriptionEntryCode)
        .Field("PlatformEntryCode", &RateUsForm::PlatformEntryCode)
        .Field("AppVersionEntryCode", &RateUsForm::AppVersionEntryCode)
        .Field("AppBuildNoEntryCode", &RateUsForm::AppBuildNoEntryCode)
        .Field("DeviceGUIDEntryCode", &RateUsForm::DeviceGUIDEntryCode)
        .Field("CountryEntryCode", &RateUsForm::CountryEntryCode)
        .Field("DeviceEntryCode", &RateUsForm::DeviceEntryCode);
}

// Reads three independent sections, so a missing Icons, Bundles or Products leaves just that
// container empty. Bundles and products keep the order of the JSON lists.
void RegisterShop() {
    DataAssets::Register<Shop>("Shop").Reader([](Shop& s, const json& j, TemplateReader& r) {
        ReadIcons(j, s.Icons, "Shop", r);
        if (auto it = j.find("Bundles"); it != j.end() && it->is_array()) {
            for (auto& b : *it) {
                if (!b.is_object()) continue;
                // A fresh object for each element, so that no value carries over from the previous
                // bundle and omitted keys get the declared defaults.
                Shop::Bundle bundle;
                ReadValue(b, "DisplayNameKey", bundle.DisplayNameKey, r, "Shop bundle");
                // Read before the options, because the warning for an unknown option names the
                // bundle by its Id.
                ReadValue(b, "Id", bundle.Id, r, "Shop bundle");
                bundle.Icon = ReadSpriteAt(b, "Icon");
                ReadValue(b, "IconScaleMultiplier", bundle.IconScaleMultiplier, r, "Shop bundle");
                ReadValue(b, "IconOffset", bundle.IconOffset, r, "Shop bundle");
                if (auto o = b.find("Options"); o != b.end() && o->is_array()) {
                    for (auto& flag : *o) {
                        std::string f = flag.is_string() ? flag.get<std::string>() : "";
                        // Each name maps to one bit and the bits are combined, so ["Pattern",
                        // "SpecialOffer"] gives 1 | 4 = 5. A flag that is not a string, or not one
                        // of the three names, maps to 0, which warns and leaves Options unchanged.
                        // A new flag needs its own power of two.
                        int bit = f == "Pattern"        ? Shop::Bundle::Pattern
                                  : f == "Shine"        ? Shop::Bundle::Shine
                                  : f == "SpecialOffer" ? Shop::Bundle::SpecialOffer
                                                        : 0;
                        if (!bit) r.Warn(fmt::format("Shop bundle {}: unknown option skipped", bundle.Id));
                        bundle.Options |= bit;
                    }
                }
                if (auto badge = b.find("Badge"); badge != b.end() && badge->is_string()) {
                    auto name = badge->get<std::string>();
                    // A bundle carries a single badge, so this assigns where the options combine.
                    // A name other than these two means no badge.
                    bundle.Badge = name == "BestOffer"  ? Shop::Bundle::BadgeType::BestOffer
                                   : name == "Discount" ? Shop::Bundle::BadgeType::Discount
                                                        : Shop::Bundle::BadgeType::None;
                }
                bundle.CustomBackground = ReadSpriteAt(b, "CustomBackground");
                bundle.CustomItemBackground = ReadSpriteAt(b, "CustomItemBackground");
                bundle.CustomBuyButton = ReadSpriteAt(b, "CustomBuyButton");
                bundle.CustomDescMaterial = ReadMaterialAt(b, "CustomDescMaterial");
                ReadValue(b, "UsdPrice", bundle.UsdPrice, r, "Shop bundle");
                s.Bundles.push_back(std::move(bundle));
            }
        }
        if (auto it = j.find("Products"); it != j.end() && it->is_array()) {
            for (auto& p : *it) {
                if (!p.is_object()) continue;
                // Follows the same pattern as a bundle, with fewer members: a fresh object,
                // defaults for absent keys, null for absent sprites and material.
                Shop::Product product;
                ReadValue(p, "Id", product.Id, r, "Shop product");
                product.Icon = ReadSpriteAt(p, "Icon");
                ReadValue(p, "IconScaleMultiplier", product.IconScaleMultiplier, r, "Shop product");
                product.CustomBackground = ReadSpriteAt(p, "CustomBackground");
                product.CustomBuyButton = ReadSpriteAt(p, "CustomBuyButton");
                product.CustomDescMaterial = ReadMaterialAt(p, "CustomDescMaterial");
                ReadValue(p, "UsdPrice", product.UsdPrice, r, "Shop product");
                s.Products.push_back(std::move(product));
            }
        }
    });
}

void RegisterWeeklyMissionsData() {
    DataAssets::Register<WeeklyMissionsData>("WeeklyMissionsData")
        .Reader([](WeeklyMissionsData& w, const json& j, TemplateReader& r) {
            ReadEnumMap<MissionType>(
                j, "Sprites", "WeeklyMissionsData", r,
                [&](MissionType type, const json& v) { w.Sprites[type] = AssetRefs::ReadSprite(v); });
        });
}

}  // namespace

engine::SpritePtr Avatars::GetProfileAvatar(const PlayerProfile& profile) const {
    return Characters.at(profile.AvatarId).Sprite;
}

// Returns a reference into the Characters entry, so it must not be kept beyond that entry or the
// asset. The same holds for LiveOpsData::GetData and Payouts::Get.
const std::string& Avatars::GetProfileAvatarSkeleton(const PlayerProfile& profile) const {
    return Characters.at(profile.AvatarId).Skeleton;
}

const LiveOpsData::Data& LiveOpsData::GetData(LiveOps type) const {
    return DataByType.at(type);
}

const std::vector<FulfillPayout>& Payouts::Get(const std::string& productId) const {
    // Shared empty list that outlives the call, so a reference can be returned for an unlisted
    // product without adding it to the map.
    static const std::vector<FulfillPayout> none;
    auto it = Collection.find(productId);
    return it == Collection.end() ? none : it->second;
}

// The item decides what the number means, so the same quantity reads differently: 90 of Life is a
// span of 90 minutes worded by ToReadableString, 90 of UndoBooster is "x90". A new item falls into
// the plain-number case unless it is listed here.
std::string Shop::FormatItemQuantity(Item item, int quantity) {
    switch (item) {
        case Item::Life:
            return Extensions::ToReadableString(engine::TimeSpan::FromMinutes(quantity));
        case Item::NoAds:
            return "";
        case Item::ShuffleBooster:
        case Item::UndoBooster:
        case Item::CapacityBooster:
        case Item::Boosters:
            return "x" + std::to_string(quantity);
        default:
            return std::to_string(quantity);
    }
}

void RegisterScreenDataAssets() {
    // Shop stands for the whole set: once it is found, nothing is registered again, which makes
    // repeated calls harmless. A new asset type belongs below this check with the others.
    if (DataAssets::Find("Shop")) return;
    RegisterAreas();
    RegisterAvatars();
    RegisterLiveOpsData();
    RegisterPayouts();
    RegisterRateUsForm();
    RegisterShop();
    RegisterWeeklyMissionsData();
}

}  // namespace tidewind
