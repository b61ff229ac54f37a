#pragma once
// The sheet package: typed rows baked from JSON. A sheet text is a JSON array of row objects; every
// row has "Id" and its fields by name. Enumerations are written by member name (a number is taken
// too), references to rows of other sheets by their Id. Rows are numbered by position (Index)
// just before their after-load step (OnLoaded), then the sheet's own OnLoaded runs.
#include <cmath>
#include <functional>
#include <limits>
#include <map>
#include <memory>
#include <nlohmann/json.hpp>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <type_traits>
#include <vector>

#include "core/vocabulary/enum_names.h"
#include "engine/log/log_text.h"

namespace tidewind {

using SheetJson = nlohmann::ordered_json;

// Fields of one row (or entries of one map cell) a sheet may hold. The ordered JSON keeps each
// object's keys in a list, so a hostile object of a million keys would take hours to read.
inline constexpr int kMaxSheetObjectKeys = 256;

class SheetContainer;

// A row failed to read; carries the sheet and row so the log line can name them.
class SheetError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};
// A row whose values would make the game build or allocate without bound; the text names the row.
class SheetLimitError : public SheetError {
public:
    using SheetError::SheetError;
};

// Parses a sheet text. Raises SheetError for an object of more than kMaxSheetObjectKeys keys or
// nesting deeper than the engine's JSON cap, and the library's parse error for text that is no JSON.
SheetJson ParseSheetText(std::string_view text);
// The same for a whole sheet, handing each row to `row` as soon as it is read and dropping it
// after, so that no tree of the whole sheet is built. Raises SheetError when the root is no array.
void ParseSheetRows(std::string_view text, const std::function<void(const SheetJson&)>& row);

// --- cell readers -------------------------------------------------------------------------------

inline void ReadValue(const SheetJson& j, std::string& out) {
    if (j.is_string())
        out = j.get_ref<const std::string&>();
    else if (j.is_null())
        out.clear();
    else
        out = j.dump();  // a number written where a text is expected
}
// A JSON whole number that fits an int; 64-bit numbers are checked before they are narrowed.
inline std::optional<int> JsonInt(const SheetJson& j) {
    if (j.is_number_unsigned()) {
        auto v = j.get<uint64_t>();
        if (v <= static_cast<uint64_t>(std::numeric_limits<int>::max())) return static_cast<int>(v);
    } else if (j.is_number_integer()) {
        auto v = j.get<int64_t>();
        if (v >= std::numeric_limits<int>::min() && v <= std::numeric_limits<int>::max())
            return static_cast<int>(v);
    }
    return std::nullopt;
}
// A cell as it may appear in an error text.
inline std::string CellText(const SheetJson& j) {
    return engine::LogExcerpt(j.dump());
}

inline void ReadValue(const SheetJson& j, int& out) {
    if (j.is_number_integer()) {
        auto v = JsonInt(j);
        if (!v) throw SheetError("not an integer: " + CellText(j));
        out = *v;
    } else if (j.is_string()) {
        auto v = ParseInvariantInt(j.get<std::string>());
        if (!v) throw SheetError("not an integer: " + CellText(j));
        out = *v;
    } else {
        throw SheetError("not an integer: " + CellText(j));
    }
}
inline void ReadValue(const SheetJson& j, float& out) {
    if (j.is_number()) {
        double v = j.get<double>();
        // past the float range the value would turn infinite
        if (!std::isfinite(v) || std::fabs(v) > std::numeric_limits<float>::max())
            throw SheetError("not a number: " + CellText(j));
        out = static_cast<float>(v);
    } else if (j.is_string()) {
        try {
            size_t used = 0;
            std::string s(TrimBlanks(j.get<std::string>()));
            out = std::stof(s, &used);
            if (used != s.size() || !std::isfinite(out)) throw SheetError("");
        } catch (...) {
            throw SheetError("not a number: " + CellText(j));
        }
    } else {
        throw SheetError("not a number: " + CellText(j));
    }
}
inline void ReadValue(const SheetJson& j, bool& out) {
    if (j.is_boolean())
        out = j.get<bool>();
    else if (j.is_number_integer())
        out = j.get<int64_t>() != 0;
    else if (j.is_string() && EqualsIgnoreCase(TrimBlanks(j.get<std::string>()), "true"))
        out = true;
    else if (j.is_string() && EqualsIgnoreCase(TrimBlanks(j.get<std::string>()), "false"))
        out = false;
    else
        throw SheetError("not a bool: " + CellText(j));
}
template <NamedEnum E>
void ReadValue(const SheetJson& j, E& out) {
    if (j.is_number_integer()) {
        auto v = JsonInt(j);
        if (!v) throw SheetError("not a member number: " + CellText(j));
        out = static_cast<E>(*v);
        return;
    }
    if (!j.is_string()) throw SheetError("not a member name: " + CellText(j));
    auto v = ParseEnum<E>(j.get<std::string>());
    if (!v) throw SheetError("unknown member: " + CellText(j));
    out = *v;
}
template <class T>
void ReadValue(const SheetJson& j, std::vector<T>& out) {
    if (!j.is_array()) throw SheetError("not a list: " + CellText(j));
    out.clear();
    out.reserve(j.size());
    for (const auto& e : j) ReadValue(e, out.emplace_back());
}

// Reads the named field when the row has it; an absent column keeps the default.
template <class T>
void ReadField(const SheetJson& row, const char* name, T& out) {
    auto it = row.find(name);
    if (it == row.end()) return;
    try {
        ReadValue(*it, out);
    } catch (const SheetError& e) {
        throw SheetError(std::string(name) + ": " + e.what());
    }
}

template <class K>
K ReadKey(const SheetJson& row) {
    auto it = row.find("Id");
    if (it == row.end()) throw SheetError("row without Id");
    K key{};
    ReadValue(*it, key);
    return key;
}

template <class K>
std::string KeyText(const K& key) {
    if constexpr (std::is_same_v<K, std::string>)
        return key;
    else if constexpr (NamedEnum<K>)
        return EnumName(key);
    else
        return std::to_string(key);
}

// A reference to a row of another sheet, written as that row's Id. It keeps the named sheet
// alive, so rows taken before a reload still reach what they named.
template <class Row>
struct SheetRef {
    int Id = 0;
    const Row* Target = nullptr;
    std::shared_ptr<const void> Owner;
    const Row* operator->() const { return Target; }
    const Row& operator*() const { return *Target; }
    explicit operator bool() const { return Target != nullptr; }
};
template <class Row>
void ReadValue(const SheetJson& j, SheetRef<Row>& out) {
    ReadValue(j, out.Id);
    out.Target = nullptr;
    out.Owner.reset();
}

// --- sheets -------------------------------------------------------------------------------------

class SheetBase {
public:
    virtual ~SheetBase() = default;
    // Reads the rows and runs the rows' and then the sheet's after-load steps.
    virtual void Load(const SheetJson& root) = 0;
    // The same from the sheet's text.
    virtual void LoadText(std::string_view text) = 0;
    // Links references to rows of other sheets; runs once every sheet is loaded.
    virtual void ResolveReferences(const SheetContainer&) {}
    // The sheets whose rows this one names.
    virtual std::vector<std::string> ReferencedSheets() const { return {}; }
};

template <class K, class R>
class Sheet : public SheetBase {
public:
    using Key = K;
    using Row = R;

    void Load(const SheetJson& root) override {
        if (!root.is_array()) throw SheetError("a sheet is a JSON array of rows");
        Clear();
        _rows.reserve(root.size());
        for (const auto& j : root) AddRow(j);
        Loaded();
    }
    void LoadText(std::string_view text) override {
        Clear();
        ParseSheetRows(text, [this](const SheetJson& j) { AddRow(j); });
        Loaded();
    }

    const R* Find(const K& id) const {
        auto it = _byId.find(id);
        return it == _byId.end() ? nullptr : _rows[it->second].get();
    }
    R* Find(const K& id) {
        auto it = _byId.find(id);
        return it == _byId.end() ? nullptr : _rows[it->second].get();
    }
    bool Contains(const K& id) const { return _byId.count(id) != 0; }
    // The row of the key; a missing row is an error.
    const R& operator[](const K& id) const {
        if (auto* r = Find(id)) return *r;
        throw std::out_of_range("No row with Id " + KeyText(id));
    }
    int Count() const { return static_cast<int>(_rows.size()); }
    const R& At(int position) const { return *_rows.at(static_cast<size_t>(position)); }
    R& At(int position) { return *_rows.at(static_cast<size_t>(position)); }

    // Rows in sheet order.
    struct Iterator {
        typename std::vector<std::unique_ptr<R>>::const_iterator it;
        R& operator*() const { return **it; }
        R* operator->() const { return it->get(); }
        Iterator& operator++() {
            ++it;
            return *this;
        }
        bool operator!=(const Iterator& o) const { return it != o.it; }
        bool operator==(const Iterator& o) const { return it == o.it; }
    };
    Iterator begin() const { return {_rows.begin()}; }
    Iterator end() const { return {_rows.end()}; }

protected:
    virtual void OnLoaded() {}

private:
    void Clear() {
        _rows.clear();
        _byId.clear();
    }
    void AddRow(const SheetJson& j) {
        if (!j.is_object()) throw SheetError("a row is a JSON object");
        auto row = std::make_unique<R>();
        row->Id = ReadKey<K>(j);
        try {
            row->Read(j);
        } catch (const std::exception& e) {
            throw SheetError("row " + KeyText(row->Id) + ": " + e.what());
        }
        if (!_byId.emplace(row->Id, _rows.size()).second)
            throw SheetError("duplicate Id " + KeyText(row->Id));
        _rows.push_back(std::move(row));
    }
    void Loaded() {
        for (size_t i = 0; i < _rows.size(); ++i) {
            _rows[i]->Index = static_cast<int>(i);
            if constexpr (requires(R & r) { r.OnLoaded(); }) _rows[i]->OnLoaded();
        }
        OnLoaded();
    }

    std::vector<std::unique_ptr<R>> _rows;
    std::map<K, size_t> _byId;
};

template <class K>
struct SheetRowBase {
    K Id{};
    int Index = 0;
};

}  // namespace tidewind
