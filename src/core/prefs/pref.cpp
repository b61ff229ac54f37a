#include "core/prefs/pref.h"

#include <fmt/format.h>

namespace tidewind {

std::string PrefInt::ToString() const {
    return std::to_string(Value());
}
// Shortest text that reads back as the same float.
std::string PrefFloat::ToString() const {
    return fmt::format("{}", Value());
}

}  // namespace tidewind
