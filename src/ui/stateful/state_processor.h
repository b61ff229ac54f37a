#pragma once
#include <vector>

#include "ui/stateful/state_reference.h"

namespace tidewind {

class StatefulComponent;

// Ancestors of a state through the view's role table, farthest first; among a state's
// direct parents the first named comes last, so its changes win.
namespace NodesSearcher {
void GetParents(const StateReference& state, StatefulComponent& view, std::vector<StateReference*>& out);
}

// Applies a view's states and plays the clips they start, on real time, so state motions run
// while the game's time is slowed or stopped.
class StateProcessor {
public:
    explicit StateProcessor(StatefulComponent& view) : _view(view) {}

    // The longest run of the non-repeating clips that the state and its ancestors started.
    float Apply(StateReference& state);
    // Once per frame of the view.
    void OnUpdate();

    void Run(const StateAnimationInfo& info);
    void Stop(const StateAnimationInfo& info);
    const std::vector<StateAnimationInfo>& running() const { return _running; }

    // The clock the clips run on.
    static float Now();

private:
    float ApplyChanges(StateReference& state);
    float ApplyAnimation(StateReference& state, const StateDescription& d);
    void UpdateInfo(StateAnimationInfo& info);

    StatefulComponent& _view;
    std::vector<StateAnimationInfo> _running;
    std::vector<StateReference*> _applying;
    int _depth = 0;  // nested views may set states back on this one
};

}  // namespace tidewind
