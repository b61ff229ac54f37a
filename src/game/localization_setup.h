#pragma once

namespace tidewind {

// Makes the localisation sheet the phrase provider of the views, the vocabulary and the
// notifications: one provider for the whole game.
void SetUpLocalization();

}  // namespace tidewind
