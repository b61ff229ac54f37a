#pragma once
#include <map>
#include <vector>

#include "core/data_containers/data.h"
#include "core/vocabulary/game_enums.h"
#include "engine/audio/audio_clip.h"
#include "engine/object/game_object.h"
#include "engine/ui/ui_assets.h"

namespace tidewind {

// The template, material and icon of each feature type.
class Features : public tidewind::Data {
public:
    struct Data {
        engine::GameObject* Prefab = nullptr;
        engine::MaterialPtr Material;
        engine::SpritePtr Icon;
        float IconScaleMultiplier = 0;
    };
    std::map<FeatureType, Data> Collection;

    // The empty entry when the feature type has none.
    const Data& Get(FeatureType type) const {
        static const Data empty;
        auto it = Collection.find(type);
        return it == Collection.end() ? empty : it->second;
    }
};

class Materials : public Data {
public:
    engine::MaterialPtr HiddenBlock;
};

// Every screen template, for the screens' scope.
class MonitorContainer : public Data {
public:
    std::vector<engine::GameObject*> Collection;
};

class Particles : public Data {
public:
    engine::GameObject* CarrierComplete = nullptr;
    engine::GameObject* CarrierIceBreak = nullptr;
    engine::GameObject* CarrierHiddenReveal = nullptr;
    engine::GameObject* CarrierSpawn = nullptr;
    engine::GameObject* ConveyorTrail = nullptr;
};

class Prefabs : public Data {};
class Themes : public Data {};

// The game's clips by role.
class Sounds : public Data {
public:
    engine::AudioClipPtr Click, Lose, Win, WinText, WinReward, Confetti, Coin, GiftUnlock, BoosterSelect,
        MainMenuMusic, PlayingMusic, HardLevelMusic, Fabulous, Perfect, Great, Good, AddBlock,
        CarrierTransfer, CarrierComplete, CarrierTransferAb, CarrierCompleteAb;
};

// Declares the data asset types of the application core (these, the
// container and Colors) to DataAssets. Call once before DataInstaller runs.
void RegisterCoreDataAssets();

}  // namespace tidewind
