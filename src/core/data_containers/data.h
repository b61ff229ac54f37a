#pragma once
#include <memory>
#include <string>
#include <vector>

namespace tidewind {

// Base of every data asset: a named object loaded from resources.
class Data {
public:
    virtual ~Data() = default;
    const std::string& name() const { return _name; }
    void SetName(std::string name) { _name = std::move(name); }

private:
    std::string _name;
};
using DataPtr = std::shared_ptr<Data>;

// Lists other data assets and a set of text flags.
class DataContainer : public Data {
public:
    std::vector<DataPtr> Collection;
    std::vector<std::string> Flags;
};

// The flags of every loaded container, in chain order, duplicates kept.
class DataFlags {
public:
    std::vector<std::string> Flags;

    bool Contains(const std::string& flag) const {
        for (auto& f : Flags)
            if (f == flag) return true;
        return false;
    }
};

}  // namespace tidewind
