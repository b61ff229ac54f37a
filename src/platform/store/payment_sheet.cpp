/*
 * Keeps one payment sheet object alive and rewrites its texts: Show fills in product, price and a
 * paying status, and ShowOutcome replaces the status and schedules the removal. Both go through
 * Open, which reuses the live sheet or instantiates the template, and both return early when there
 * is no template. Each showing raises a shared number that the delayed removal compares with its
 * own, so a removal scheduled for an earlier showing leaves a newer one alone.
 */
#include "platform/store/payment_sheet.h"

#include "engine/async/loop_awaiters.h"
#include "engine/async/task.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/resources/resources.h"
#include "engine/ui/graphic.h"
#include "platform/device/device_info.h"
#include "platform/store/store.h"

namespace tidewind::platform {
namespace {
constexpr const char* Template = "Store/PaymentSheet";

struct Sheet {
    engine::Handle<engine::GameObject> root;
    int shown = 0;  // which showing a pending removal belongs to
};
Sheet& Current() {
    static Sheet sheet;
    return sheet;
}

// The store speaks the device's language, not the game's.
std::string Say(const char* english, const char* german) {
    return DeviceInfo::Language() == SystemLanguage::German ? german : english;
}

engine::StyledText* TextAt(engine::GameObject* root, std::string_view path) {
    auto* t = root ? root->transform()->Find(path) : nullptr;
    return t ? t->gameObject()->GetComponent<engine::StyledText>() : nullptr;
}

// A sheet whose template lacks the path or the text component keeps working; that one text is left
// out.
void SetText(std::string_view path, const std::string& text) {
    if (auto* t = TextAt(Current().root.Get(), path)) t->text = text;
}

engine::GameObject* Open() {
    auto& sheet = Current();
    if (auto* root = sheet.root.Get()) return root;
    static bool told = false;
    auto* original = engine::Resources::Exists(std::string(Template) + ".json")
                         ? engine::Resources::LoadTemplate(Template)
                         : nullptr;
    if (!original) {
        // Every payment comes through here, so the flag limits the message to one per process.
        if (!told) engine::Log::Info("[Store] No payment sheet template; payments show no sheet");
        told = true;
        return nullptr;
    }
    auto* root = engine::Instantiate(original);
    // A scene change during the payment must not take the sheet with it.
    engine::Object::DontDestroyOnLoad(root);
    sheet.root = root;
    return root;
}

// If an outcome is showing number 2 and a new payment starts within the delay, the number becomes
// 3; the waking task compares 3 with its own 2 and leaves the sheet up.
engine::Task<> CloseAfter(float seconds, int shown) {
    co_await engine::Delay(seconds, engine::DelayType::UnscaledDeltaTime);
    auto& sheet = Current();
    if (sheet.shown != shown) co_return;
    if (auto* root = sheet.root.Get()) engine::Object::Destroy(root);
    sheet.root = {};
}
}  // namespace

void PaymentSheet::Show(const std::string& title, const std::string& price) {
    if (!Open()) return;
    ++Current().shown;
    SetText("Panel/Title", title);
    SetText("Panel/Price", price);
    SetText("Panel/Status", Say("Paying\u2026", "Zahlung l\u00e4uft\u2026"));
}

void PaymentSheet::ShowOutcome(StoreOutcome outcome) {
    if (!Open()) return;
    int shown = ++Current().shown;
    SetText("Panel/Status",
            outcome == StoreOutcome::Completed   ? Say("Payment complete", "Zahlung abgeschlossen")
            : outcome == StoreOutcome::Cancelled ? Say("Payment cancelled", "Zahlung abgebrochen")
                                                 : Say("Payment failed", "Zahlung fehlgeschlagen"));
    CloseAfter(OutcomeSeconds, shown).Forget();
}

// Reads the text from the live object, so it turns empty once the sheet has been destroyed.
std::string PaymentSheet::Status() {
    auto* t = TextAt(Current().root.Get(), "Panel/Status");
    return t ? t->text : std::string{};
}

}  // namespace tidewind::platform
