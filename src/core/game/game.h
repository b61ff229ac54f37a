#pragma once
#include <string>

#include "core/prefs/pref_records.h"

namespace tidewind {

// Build information and build switches.
class Game {
public:
    // "version (build)"; "-" while the resource is missing (looked up again next call).
    static std::string GetBuildInfo();
    static std::string GetBuildVersion();
    static std::string GetBuildNumber();
    static bool IsReleaseBuild() { return true; }
    static SheetConverterKind GetSheetConverterType() { return SheetConverterKind::Local; }

    // Splitting rules, apart from the resource, for tests.
    static std::string VersionOf(const std::string& info);
    static std::string NumberOf(const std::string& info);
    static void ResetCache();
};

}  // namespace tidewind
