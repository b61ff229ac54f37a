#pragma once
#include <string>
#include <typeinfo>

namespace tidewind::engine {

// The readable name of a type, for error and log lines.
std::string Demangle(const std::type_info& type);

template <class T>
std::string TypeName() {
    return Demangle(typeid(T));
}

}  // namespace tidewind::engine
