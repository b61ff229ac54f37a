/*
 * Helpers around a posted web form: sending it from a coroutine, reading back a stored time stamp
 * and switching an input on or off. The sender polls one request until it has an answer, and a
 * failed post comes back as a result to inspect, with a warning in the log.
 */
#include "screens/meta/web_form_post.h"

#include <functional>
#include <memory>

#include "engine/async/loop_awaiters.h"
#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/prefs/player_prefs.h"
#include "engine/ui/graphic.h"
#include "engine/ui/input_field.h"
#include "engine/ui/selectable.h"
#include "ui/stateful/references.h"

namespace tidewind {

engine::Task<platform::WebFormResult> PostWebForm(std::string owner, std::string url,
                                                  platform::WebForm form) {
    // Shared with the wait condition below, so the request lives as long as either the coroutine
    // or that condition needs it.
    auto request = std::make_shared<platform::WebFormRequest>(std::move(url), form);
    if (!request->Poll()) {
        // a named condition: a temporary inside the awaited expression is not safe with this compiler
        std::function<bool()> answered = [request] { return request->Poll(); };
        co_await engine::WaitUntil(answered);
    }
    const auto& result = request->Result();
    if (result.Success)
        engine::Log::Info("Form upload complete!");
    else
        engine::Log::Warning("[{}] Form upload failed: {}", owner, result.Error);
    co_return result;
}

std::optional<engine::DateTimeOffset> ReadStoredStamp(const PrefTimestamp& pref) {
    if (!pref.HasValue()) return std::nullopt;
    std::string text = engine::PlayerPrefs::GetString(pref.Key(), "");
    if (auto stamp = engine::DateTimeOffset::TryParse(text)) return *stamp;
    engine::Log::Warning("[Prefs] Unreadable timestamp under {}; treated as never set", pref.Key());
    pref.DeleteValue();
    return std::nullopt;
}

void SetInputInteractable(TextInputReference* input, bool interactable) {
    // A null reference, or one without a field, is passed over.
    if (auto* f = input ? input->Field() : nullptr) f->SetInteractable(interactable);
}

}  // namespace tidewind
