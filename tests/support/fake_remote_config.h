/*
 * Answers remote-config queries from a map and a list that a test fills directly; Fetch completes
 * at once and changes nothing, so an edit shows on the next read.
 */
#pragma once
// A remote-config provider whose items a test sets by hand.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "data/remote/remote_config_module.h"

namespace tidewind::test {

struct FakeRemoteConfig : IRemoteConfigProvider {
    std::map<std::string, std::string> items;
    std::vector<std::string> cohorts;
    engine::Task<> Fetch() override { return engine::CompletedTask(); }
    std::optional<std::string> GetItem(const std::string& name) override {
        auto it = items.find(name);
        // A stored empty string still counts as present; only a missing name gives nullopt.
        return it == items.end() ? std::nullopt : std::optional<std::string>(it->second);
    }
    std::vector<std::string> GetActiveCohortNames() override { return cohorts; }
};

}  // namespace tidewind::test
