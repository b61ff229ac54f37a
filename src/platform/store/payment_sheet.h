#pragma once
#include <string>

namespace tidewind::platform {

enum class StoreOutcome;

// The desktop store's own sheet over the game, as a phone's store shows one: the product and its
// price while the payment is under way, then how it ended, for a moment. Built from the store's
// template "Store/PaymentSheet"; without it the store pays on without a sheet. Main thread.
namespace PaymentSheet {
constexpr float OutcomeSeconds = 1.2f;
void Show(const std::string& title, const std::string& price);
// Turns the sheet to the outcome (showing it first when it was not up) and takes it away after
// OutcomeSeconds of unscaled time.
void ShowOutcome(StoreOutcome outcome);
// The sheet's status text, empty while none is up; for tests.
std::string Status();
}  // namespace PaymentSheet

}  // namespace tidewind::platform
