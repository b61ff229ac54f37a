#pragma once

namespace tidewind {

// Declares the special carriers', hidden blocks', group features' and boosters' components and
// the `Boosters` data asset.
void RegisterFeatureComponents();

}  // namespace tidewind
