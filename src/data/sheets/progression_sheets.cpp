/*
 * Reads area, booster, feature and token rows and works out what the player's level unlocks. Read
 * fills the columns, then OnLoaded binds saved state to its preferences and, for features, builds
 * the order that both feature lookups walk. The TryGet methods return whether a match exists and
 * reset their output when there is none.
 */
#include "data/sheets/progression_sheets.h"

#include <fmt/format.h>

#include <algorithm>

#include "core/prefs/item_prefs.h"
#include "core/vocabulary/extensions.h"

namespace tidewind {

void AreaSheetRow::Read(const SheetJson& j) {
    ReadField(j, "Type", Type);
    ReadField(j, "UnlockLevel", UnlockLevel);
}

void AreaSheetRow::OnLoaded() {
    // The first area starts unlocked. The key uses the row's position, so reordering rows would
    // attach saved flags to other areas.
    Unlocked = PrefBool(fmt::format("Area_{}_Unlocked", Index), Index == 0);
}

const AreaSheetRow* AreaSheet::GetCurrentArea() const {
    int levelNumber = Prefs::Level.Value() + 1;
    // Searching from the end relies on rows sorted by rising UnlockLevel: with 1, 10 and 20 and a
    // saved level of 11, the level number is 12 and the second area is returned.
    for (int i = Count() - 1; i >= 0; --i)
        if (At(i).UnlockLevel <= levelNumber) return &At(i);
    return nullptr;
}

const AreaSheetRow* AreaSheet::GetPreviousArea() const {
    const Row* current = GetCurrentArea();
    if (!current || current->Index == 0) return nullptr;
    return &At(current->Index - 1);
}

bool AreaSheet::TryGetCompletedArea(int level, const Row*& row) const {
    for (const Row& r : *this)
        if (r.UnlockLevel == level && !r.IsUnlocked()) {
            row = &r;
            return true;
        }
    row = nullptr;
    return false;
}

void BoosterSheetBooster::Read(const SheetJson& j) {
    ReadField(j, "UnlockLevel", UnlockLevel);
    ReadField(j, "Cost", Cost);
    ReadField(j, "PurchaseUnits", PurchaseUnits);
    ReadField(j, "FreeAtStart", FreeAtStart);
}

void BoosterSheetBooster::OnLoaded() {
    Count = Extensions::GetPrefs(Extensions::ToEconomyItem(Id), 0);
    // Boosters start locked until Unlock stores false.
    Lock = PrefBool("LockOf_" + EnumName(Id), true);
    _freeUse = false;
}

bool BoosterSheet::TryGetUnlockedBooster(int level, BoosterType& type) const {
    for (const Booster& b : *this)
        if (b.UnlockLevel == level) {
            type = b.Id;
            return true;
        }
    type = BoosterType::None;
    return false;
}

void FeatureSheetFeature::Read(const SheetJson& j) {
    ReadField(j, "UnlockLevel", UnlockLevel);
    ReadField(j, "Progress", Progress);
    ReadField(j, "ShowOnStart", ShowOnStart);
}

void FeatureSheet::OnLoaded() {
    _ordered.clear();
    for (const Feature& f : *this) _ordered.push_back(&f);
    // A stable sort keeps sheet order among equal unlock levels, so the earlier row wins in
    // TryGetUnlockedFeature.
    std::stable_sort(_ordered.begin(), _ordered.end(),
                     [](const Feature* a, const Feature* b) { return a->UnlockLevel < b->UnlockLevel; });
}

bool FeatureSheet::TryGetUnlockedFeature(int level, FeatureType& type) const {
    for (const Feature* f : _ordered)
        if (f->UnlockLevel == level) {
            type = f->Id;
            return true;
        }
    type = FeatureType::None;
    return false;
}

FeatureSheetProgress FeatureSheet::GetCurrentProgress() const {
    int level = Prefs::Level.Value();
    int previous = 0;
    for (const Feature* f : _ordered) {
        // Skipped features leave previous unchanged, so the bar runs straight across them.
        if (f->UnlockLevel <= 0 || !f->Progress) continue;
        if (level < f->UnlockLevel) {
            float d = static_cast<float>(f->UnlockLevel - previous - 1);
            // a feature at level 1 leaves no levels to count; show the bar full instead of NaN
            if (d <= 0) return {f, 0.0f, 1.0f};
            // With features at 5 and 10 and level 6, previous is 4 and d is 5, so the bar goes
            // from 0.2 to 0.4.
            return {f, (level - previous - 1) / d, (level - previous) / d};
        }
        previous = f->UnlockLevel - 1;
    }
    // Past the last feature the result has a null NextFeature, so HasProgress is false.
    return {};
}

void AdjustEventRow::Read(const SheetJson& j) {
    ReadField(j, "AndroidToken", AndroidToken);
    ReadField(j, "iOSToken", iOSToken);
}

bool AdjustEventSheet::TryGetToken(const std::string& id, std::string& token) const {
    if (const Row* row = Find(id)) {
        token = row->Token();
        return true;
    }
    token.clear();
    return false;
}

bool AdjustEventSheet::TryGetLevelReachedToken(int level, std::string& token) const {
    return TryGetToken(fmt::format("{0}_level_reached", level), token);
}

bool AdjustEventSheet::TryGetPurchaseConsumableToken(int purchaseCount, std::string& token) const {
    static const char* kWords[] = {"first", "second", "third", "fourth", "fifth"};
    // The range test guards the array index: 3 gives "third", while 0 or 6 gives "unknown".
    const char* word = purchaseCount >= 1 && purchaseCount <= 5 ? kWords[purchaseCount - 1] : "unknown";
    return TryGetToken(fmt::format("{0}_purchase_consumable", word), token);
}

}  // namespace tidewind
