#pragma once
#include <memory>

#include "ui/stateful/stateful_component.h"

namespace tidewind {
class Monitors;
namespace engine {
class IObjectResolver;
}  // namespace engine

// The gold balance shown on an end-of-level screen: counters of the economy screen, so they count
// and take the coin fly-in like every other gold counter, and open the shop at their placement.
class GoldCounters {
public:
    void Inject(engine::IObjectResolver& resolver);
    void Add(StatefulComponent* view, const char* placement);
    void Refresh();

private:
    std::shared_ptr<Monitors> _monitors;
};

}  // namespace tidewind
