/*
 * Plain records that gather one analytics event before it is sent: the caller sets fields by name,
 * and ToJson makes the event's JSON from them. Optional members keep "not given" apart from a real
 * zero, while the plain ones start from a default.
 */
#pragma once
#include <nlohmann/json.hpp>
#include <optional>
#include <string>

#include "platform/sdk/publisher_sdk.h"

// The analytics records the game fills for the publisher's SDK, with the SDK's defaults.
namespace tidewind::pivora {

// Text to a boxed value (int, float or text), in insertion order.
using Properties = nlohmann::ordered_json;

enum class Progression : int { None = 0, Main = 1, Side = 2 };
enum class GameMode : int { None = 0, Standard = 1 };

// Describes the start of a level; PivoraProvider keeps its last one so that the end event can
// repeat parts of its context.
struct GameStartedParameters {
    std::string level;
    int ordinal = 0;
    int loop = 1;
    std::string levelDefinitionID;
    Progression progression = Progression::None;
    int levelMoves = 0;
    int additionalMovesGranted = 0;
    std::optional<float> numberOfObjectives;
    GameMode gameMode = GameMode::None;
    std::string seed;
    // Both maps start as {} because a default-constructed nlohmann value would be null.
    Properties eventProperties = Properties::object();
    Properties eventContextProperties = Properties::object();

    Properties ToJson() const;
};

struct GameFinishedParameters {
    int gameDuration = 0;
    std::string level;
    bool status = false;
    float score = 0;
    std::string levelDefinitionID = "level";
    std::string gameEndReason;
    // Unset means unknown; 0 is a reported value, as when no objectives are left.
    std::optional<int> nbStars, movesUsed, movesLeft, objectivesLeft;
    float softCurrencyUsed = 0;
    float hardCurrencyUsed = 0;
    int egpsUsed = 0;
    int egpsRvUsed = 0;
    std::optional<int> levelMoves, additionalMovesGranted, egpMoves, nbInGameBoostersUsed;
    Properties eventProperties = Properties::object();
    Properties eventContextProperties = Properties::object();

    Properties ToJson() const;
};

// The SDK's item kinds.
enum class ItemType : int {
    // Distinct from the game's own ItemType, so callers have to map one to the other.
    soft_currency = 0,
    hard_currency = 1,
    consumable = 2,
    persistent = 3,
    other = 4,
    unknown = 5
};
enum class TransactionType : int { In = 0, Out = 1 };

struct ItemTransactionInfo {
    std::string itemName;
    ItemType itemType = ItemType::unknown;
};

struct ItemTransactionParameters {
    // Item, amount and direction must be given at construction. In the initialiser list `item` is
    // the parameter, which is moved into the member of the same name.
    ItemTransactionParameters(ItemTransactionInfo item, double nbUnits, TransactionType transactionType)
        : item(std::move(item)), nbUnits(nbUnits), transactionType(transactionType) {}

    ItemTransactionInfo item;
    double nbUnits = 0;
    TransactionType transactionType = TransactionType::In;
    std::string level;
    std::optional<double> unitCost;
    std::string currencyUsed;
    std::optional<double> balance;
    std::string iapLocalCurrency, placement, subPlacement, placementId;
    Properties eventContextProperties = Properties::object();

    Properties ToJson() const;
};

// What the SDK reports when it has finished initialising.
using PivoraInitCallbackResult = platform::SdkInitResult;

const char* ItemTypeName(ItemType type);

}  // namespace tidewind::pivora
