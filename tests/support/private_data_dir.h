#pragma once
#include <filesystem>
#include <string>

namespace tidewind::test {

// The data directory this test or benchmark program uses instead of the player's: a fresh
// temporary folder made when the program starts and removed when it ends. Every test and
// benchmark program links it, so nothing they run reaches ~/.local/share/tidewind.
const std::string& PrivateDataDir();

// A fresh, empty folder `name` under a temporary root of this program's own, made when the
// program starts and removed when it ends: runs of the same test at once, from this checkout or
// another, never meet in it.
std::filesystem::path ScratchDir(const std::string& name);

}  // namespace tidewind::test
