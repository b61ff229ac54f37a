/*
 * Declares rows that pair columns read from a sheet with preference handles for the player's saved
 * state. The handles start with an empty key and get their real one in OnLoaded, so the state
 * accessors must wait until loading is done. Setters that write through a handle are const, which
 * lets callers change saved state through the const row pointers the lookups return.
 */
#pragma once
// Areas, boosters and features that unlock with the player's progress, and attribution tokens.
#include <optional>
#include <string>
#include <vector>

#include "core/items/item.h"
#include "core/prefs/prefs.h"
#include "core/vocabulary/game_enums.h"
#include "data/sheets/sheet.h"

namespace tidewind {

// Row {"Id", "Type": area name, "UnlockLevel"}; unlocked flag "Area_{Index}_Unlocked".
struct AreaSheetRow : SheetRowBase<int> {
    AreaType Type = AreaType::None;
    int UnlockLevel = 0;
    PrefBool Unlocked{""};

    void Read(const SheetJson& j);
    void OnLoaded();
    bool IsUnlocked() const { return Unlocked.Value(); }
    void Unlock() const { Unlocked.Set(true); }
};

class AreaSheet : public Sheet<int, AreaSheetRow> {
public:
    using Row = AreaSheetRow;
    // Null when the player's level is below every area's UnlockLevel.
    const Row* GetCurrentArea() const;
    const Row* GetPreviousArea() const;
    // On false, row is set to null, so a pointer held from before does not survive the call.
    bool TryGetCompletedArea(int level, const Row*& row) const;
};

// Row {"Id": booster name, "UnlockLevel", "Cost", "PurchaseUnits", "FreeAtStart"}.
struct BoosterSheetBooster : SheetRowBase<BoosterType> {
    int UnlockLevel = 0;
    int Cost = 0;
    int PurchaseUnits = 0;
    int FreeAtStart = 0;
    PrefInt Count{""};  // the economy quantity of the booster's item
    // Stored inverted: true means locked, and IsUnlocked negates it.
    PrefBool Lock{""};

    void Read(const SheetJson& j);
    void OnLoaded();
    bool IsUnlocked() const { return !Lock.Value(); }
    void Unlock() const { Lock.Set(false); }
    // Looks at the level alone and ignores Lock, so a booster can be at its level and still be
    // locked. A saved level of 4 satisfies UnlockLevel 5.
    bool IsAtUnlockLevel() const { return Prefs::Level.Value() + 1 >= UnlockLevel; }
    int GetCount() const { return Count.Value(); }
    bool IsAvailable() const { return GetCount() > 0; }
    // A negative count takes units away.
    void AddCount(int count) const { Count.Set(Count.Value() + count); }
    void AllowFreeUse() { _freeUse = true; }
    void DisallowFreeUse() { _freeUse = false; }
    bool IsFreeUseAllowed() const { return _freeUse; }

private:
    // Held in memory only, unlike Count and Lock; OnLoaded sets it back to false.
    bool _freeUse = false;
};

class BoosterSheet : public Sheet<BoosterType, BoosterSheetBooster> {
public:
    using Booster = BoosterSheetBooster;
    bool TryGetUnlockedBooster(int level, BoosterType& type) const;
};

// Row {"Id": feature name, "UnlockLevel", "Progress", "ShowOnStart"}.
struct FeatureSheetFeature : SheetRowBase<FeatureType> {
    int UnlockLevel = 0;
    // Decides whether the feature counts in GetCurrentProgress; TryGetUnlockedFeature ignores it.
    bool Progress = false;
    bool ShowOnStart = false;
    void Read(const SheetJson& j);
};

struct FeatureSheetProgress {
    const FeatureSheetFeature* NextFeature = nullptr;
    // This and ToPercent are fractions in which 1 is a full bar, not values out of 100.
    float FromPercent = 0;
    float ToPercent = 0;
    bool HasProgress() const { return NextFeature != nullptr; }
};

class FeatureSheet : public Sheet<FeatureType, FeatureSheetFeature> {
public:
    using Feature = FeatureSheetFeature;
    using Progress = FeatureSheetProgress;
    bool TryGetUnlockedFeature(int level, FeatureType& type) const;
    Progress GetCurrentProgress() const;

protected:
    void OnLoaded() override;

private:
    // Non-owning pointers to the sheet's own rows, so they hold only while those rows stay in
    // place, and OnLoaded must run again if the rows are replaced.
    std::vector<const Feature*> _ordered;
};

// Row {"Id": event id, "AndroidToken", "iOSToken"}.
struct AdjustEventRow : SheetRowBase<std::string> {
    std::string AndroidToken;
    std::string iOSToken;
    void Read(const SheetJson& j);
    const std::string& Token() const { return AndroidToken; }
};

class AdjustEventSheet : public Sheet<std::string, AdjustEventRow> {
public:
    using Row = AdjustEventRow;
    bool TryGetLevelReachedToken(int level, std::string& token) const;
    bool TryGetPurchaseConsumableToken(int purchaseCount, std::string& token) const;

private:
    // Does the lookup for both public methods, which only build the id; token is cleared when the
    // id has no row.
    bool TryGetToken(const std::string& id, std::string& token) const;
};

}  // namespace tidewind
