#pragma once
#include <functional>
#include <initializer_list>
#include <memory>
#include <string_view>
#include <type_traits>
#include <typeindex>
#include <vector>

namespace tidewind::Util {

// A family of classes found "by their base class": written as one literal,
// ordered list, whose order is the order they are created and run in.
//
//   const ClassList<InstallerBase> Installers{
//       ClassList<InstallerBase>::Of<SdkInstaller>("SdkInstaller"), ...};
template <class Base>
class ClassList {
public:
    struct Entry {
        std::string_view name;
        std::type_index type;
        std::function<std::unique_ptr<Base>()> create;
    };

    template <class Derived>
    requires std::is_base_of_v<Base, Derived> &&(!std::is_same_v<Base, Derived>)static Entry
        Of(std::string_view name) {
        return {name, std::type_index(typeid(Derived)), [] { return std::unique_ptr<Base>(new Derived()); }};
    }
    // For classes that cannot be default-constructed, or are abstract (no factory).
    template <class Derived>
    requires std::is_base_of_v<Base, Derived> &&(!std::is_same_v<Base, Derived>)static Entry
        Of(std::string_view name, std::function<std::unique_ptr<Base>()> create) {
        return {name, std::type_index(typeid(Derived)), std::move(create)};
    }

    ClassList(std::initializer_list<Entry> entries) : _entries(entries) {}

    const std::vector<Entry>& Entries() const { return _entries; }
    size_t size() const { return _entries.size(); }
    auto begin() const { return _entries.begin(); }
    auto end() const { return _entries.end(); }

    // One instance of every entry that has a factory, in list order.
    std::vector<std::unique_ptr<Base>> CreateAll() const {
        std::vector<std::unique_ptr<Base>> result;
        result.reserve(_entries.size());
        for (auto& e : _entries)
            if (e.create) result.push_back(e.create());
        return result;
    }
    const Entry* Find(std::type_index type) const {
        for (auto& e : _entries)
            if (e.type == type) return &e;
        return nullptr;
    }

private:
    std::vector<Entry> _entries;
};

}  // namespace tidewind::Util
