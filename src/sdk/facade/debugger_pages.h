#pragma once
#include <memory>

#include "engine/bus/message_bus.h"
#include "sdk/facade/debugger.h"

namespace tidewind {

class GameMachine;
class EconomyModule;
class Monitors;

// The SDK debugger's "Game" page: level, screen-layer and economy tools.
class PRGameDebugger : public pivora::CustomDebugger {
public:
    std::string GetTitle() const override { return "Game"; }
    int GetOrderIndex() const override { return -1000; }
    void SetupScreen(pivora::Screen& screen) override;

private:
    std::shared_ptr<GameMachine> _gameMachine;
    std::shared_ptr<EconomyModule> _economyModule;
    Monitors* _monitors = nullptr;
    std::shared_ptr<engine::MessageBus> _bus;
    bool _uiAlphaVisibility = true;
};

// The SDK debugger's "QEV Debugger" page: the ad network's status and switches.
class QevDebuggerScreen : public pivora::CustomDebugger {
public:
    bool ReSetupScreenOnShown() const override { return true; }
    std::string GetTitle() const override { return "QEV Debugger"; }
    int GetOrderIndex() const override { return 0; }
    void SetupScreen(pivora::Screen& screen) override;

private:
    bool _isTestAdsEnabled = false;
    bool _isDebugModeEnabled = false;
};

// Both pages, for the debugger to find; only builds with the developer tools call it.
void RegisterDebuggerPages();

}  // namespace tidewind
