#pragma once
#include <memory>
#include <string>
#include <vector>

#include "engine/async/task.h"
#include "engine/di/entry_points.h"
#include "engine/ui/ui_assets.h"
#include "ui/monitors/monitor_base.h"

namespace tidewind {
class Features;
class SheetContainer;
class HapticModule;
class AudioModule;
namespace engine {
class IObjectResolver;
}

// The gift box of the win screen and of event screens: the bar toward the next level feature,
// and the opening that shows what the box holds. Everything runs on real time.
class GiftBoxElement : public ElementBase, public engine::IInjectable {
public:
    // The icon keeps its display scale and offset, as the shop's icons give them.
    struct Item {
        IconInfo Icon;
        std::string DisplayName;
    };

    void Inject(engine::IObjectResolver& resolver) override;

    // Fire and forget: the bar runs from the last feature's share to this win's, and the box
    // opens when the feature is reached.
    void ApplyProgressMotion();
    // Ends when the box animation has ended.
    engine::Task<> ApplyCustomMotion(std::vector<Item> items);
    engine::Task<> ApplyUnlockMotion();

    // "{0} %" with the value rounded up: 0.404 reads 41 %.
    static std::string ProgressText(float value);

private:
    engine::Task<> RunProgress();

    std::shared_ptr<Features> _features;
    std::shared_ptr<SheetContainer> _sheets;
    std::shared_ptr<HapticModule> _hapticModule;
    std::shared_ptr<AudioModule> _audioModule;
};

}  // namespace tidewind
