#pragma once

namespace tidewind {

// The screen and widget types of the timed progress events (battle pass, collection bar,
// streak tower, weekly missions), for their templates.
void RegisterTimedEventViewTypes();

}  // namespace tidewind
