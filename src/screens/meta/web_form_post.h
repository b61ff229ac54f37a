#pragma once
#include <optional>
#include <string>

#include "core/prefs/prefs.h"
#include "engine/async/task.h"
#include "engine/datetime/date_time_offset.h"
#include "platform/web/web_form.h"

namespace tidewind {

// Posts a form and waits frame by frame for the answer. Logs one line: "Form upload complete!"
// after a 2xx answer, else "[owner] Form upload failed: " and the reason.
engine::Task<platform::WebFormResult> PostWebForm(std::string owner, std::string url, platform::WebForm form);

// A stored timestamp, or none when the key is unset or its text cannot be read; an unreadable
// one is deleted with one log line, so it neither locks nor restarts a wait on every start.
std::optional<engine::DateTimeOffset> ReadStoredStamp(const PrefTimestamp& pref);

// Enables or locks a text input, whichever kind the view holds.
struct TextInputReference;
void SetInputInteractable(TextInputReference* input, bool interactable);

}  // namespace tidewind
