#pragma once
#include <fmt/format.h>

#include <functional>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <string>
#include <string_view>
#include <typeindex>
#include <utility>
#include <vector>

namespace tidewind::engine {

class TemplateReader;

// A type known by name to something that builds objects from JSON: how it creates one and the
// readers that fill it, field by field. Components of templates and data assets are both these.
template <class Base, class Pointer>
struct RegisteredType {
    using Reader = std::function<void(Base&, const nlohmann::json&, TemplateReader&)>;
    std::string name;
    std::type_index type = typeid(void);
    std::function<Pointer()> create;
    std::vector<Reader> readers;
};

// Registered types by name and by C++ type. Registering a name again replaces it in place, so
// an entry keeps its address; by C++ type the last name registered for it is found.
template <class Entry>
class TypeRegistry {
public:
    Entry* Add(Entry entry) {
        std::string name = entry.name;
        const std::type_index type = entry.type;
        auto& slot = _byName[name];
        if (!slot)
            slot = std::make_unique<Entry>(std::move(entry));
        else
            *slot = std::move(entry);
        _nameByType[type] = std::move(name);
        return slot.get();
    }
    const Entry* Find(std::string_view name) const {
        auto it = _byName.find(name);
        return it == _byName.end() ? nullptr : it->second.get();
    }
    const Entry* Find(std::type_index type) const {
        auto it = _nameByType.find(type);
        return it == _nameByType.end() ? nullptr : Find(it->second);
    }

private:
    std::map<std::string, std::unique_ptr<Entry>, std::less<>> _byName;
    std::map<std::type_index, std::string> _nameByType;
};

// The chained calls that declare a registered type's fields; `FieldIO` is how a field's type
// reads from JSON. `Self` is the registration class, so chains keep its own calls.
template <class T, class Entry, class Self, template <class, class> class FieldIO>
class TypeRegistration {
public:
    explicit TypeRegistration(Entry* type) : _type(type) {}

    // A field read from the JSON key `key`.
    template <class F, class C>
    requires std::is_base_of_v<C, T> Self& Field(std::string key, F C::*member) {
        std::string typeName = _type->name;
        _type->readers.push_back(
            [key, member, typeName](auto& object, const nlohmann::json& j, auto& reader) {
                auto it = j.find(key);
                if (it == j.end()) return;
                if (!FieldIO<F, void>::Read(*it, static_cast<T&>(object).*member, reader))
                    reader.Warn(
                        fmt::format("field \"{}\" of {} has the wrong type; default kept", key, typeName));
            });
        static_cast<Self*>(this)->OnField(member);
        return static_cast<Self&>(*this);
    }
    // Reads whatever the fields cannot say.
    Self& Reader(std::function<void(T&, const nlohmann::json&, TemplateReader&)> read) {
        _type->readers.push_back(
            [read = std::move(read)](auto& object, const nlohmann::json& j, auto& reader) {
                read(static_cast<T&>(object), j, reader);
            });
        return static_cast<Self&>(*this);
    }

protected:
    template <class M>
    void OnField(M) {}
    Entry* _type;
};

}  // namespace tidewind::engine
