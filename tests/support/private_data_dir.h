#pragma once
#include <string>

namespace tidewind::test {

// The data directory this test or benchmark program uses instead of the player's: a fresh
// temporary folder made when the program starts and removed when it ends. Every test and
// benchmark program links it, so nothing they run reaches ~/.local/share/tidewind.
const std::string& PrivateDataDir();

}  // namespace tidewind::test
