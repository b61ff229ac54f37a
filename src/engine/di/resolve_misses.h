#pragma once
#include <string>
#include <typeindex>
#include <vector>

namespace tidewind::engine {

// Every lookup of a type that no scope of the chain had a registration for, first miss first:
// a whole-game test reads it to catch an interface the game asks for and nothing registers.
struct ResolveMisses {
    static void Record(std::type_index type);
    // Readable type names, each once.
    static const std::vector<std::string>& Names();
    static void Clear();
};

}  // namespace tidewind::engine
