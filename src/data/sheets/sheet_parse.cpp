#include <fmt/format.h>

#include <algorithm>
#include <functional>
#include <string>
#include <utility>
#include <vector>

#include "data/sheets/sheet.h"
#include "engine/resources/json_text.h"

namespace tidewind {

namespace {

// Builds the tree from the parser's events. The children of every open container wait in one
// list shared by all levels, so each array and object is made once at its full size: growing
// them one element at a time would copy every key of an ordered object at each step. The caps
// are checked as the text is read, before anything is built from a hostile text.
class SheetTreeBuilder {
public:
    using number_integer_t = SheetJson::number_integer_t;
    using number_unsigned_t = SheetJson::number_unsigned_t;
    using number_float_t = SheetJson::number_float_t;
    using string_t = SheetJson::string_t;
    using binary_t = SheetJson::binary_t;

    bool null() { return Put(nullptr); }
    bool boolean(bool v) { return Put(v); }
    bool number_integer(number_integer_t v) { return Put(v); }
    bool number_unsigned(number_unsigned_t v) { return Put(v); }
    bool number_float(number_float_t v, const string_t&) { return Put(v); }
    bool string(string_t& v) { return Put(std::move(v)); }
    bool binary(binary_t& v) { return Put(SheetJson::binary(std::move(v))); }

    bool start_object(std::size_t) { return Open(true); }
    bool key(string_t& k) {
        if (++_open.back().keys > kMaxSheetObjectKeys)
            throw SheetError(fmt::format("an object holds more than {} keys", kMaxSheetObjectKeys));
        _keys.push_back(std::move(k));
        return true;
    }
    bool end_object() {
        Frame f = _open.back();
        _open.pop_back();
        SheetJson made(SheetJson::value_t::object);
        auto& object = made.get_ref<SheetJson::object_t&>();
        object.reserve(_values.size() - f.firstValue);
        for (size_t v = f.firstValue, k = f.firstKey; v < _values.size(); ++v, ++k) {
            // a repeated key keeps its first place and takes the last value, as the library's own tree does
            auto same = std::find_if(object.begin(), object.end(),
                                     [&](const auto& e) { return e.first == _keys[k]; });
            if (same != object.end())
                same->second = std::move(_values[v]);
            else
                object.emplace_back(std::move(_keys[k]), std::move(_values[v]));
        }
        _values.resize(f.firstValue);
        _keys.resize(f.firstKey);
        return Put(std::move(made));
    }

    bool start_array(std::size_t) { return Open(false); }
    bool end_array() {
        Frame f = _open.back();
        _open.pop_back();
        SheetJson made(SheetJson::value_t::array);
        auto& array = made.get_ref<SheetJson::array_t&>();
        array.reserve(_values.size() - f.firstValue);
        for (size_t v = f.firstValue; v < _values.size(); ++v) array.push_back(std::move(_values[v]));
        _values.resize(f.firstValue);
        return Put(std::move(made));
    }

    template <class Exception>
    bool parse_error(std::size_t, const std::string&, const Exception& e) {
        throw e;
    }

    SheetJson Take() { return std::move(_root); }
    // Hands each element of the root array to `row` instead of keeping it.
    void StreamRows(const std::function<void(const SheetJson&)>* row) { _row = row; }

private:
    struct Frame {
        size_t firstValue = 0, firstKey = 0;
        int keys = 0;
    };

    bool Open(bool object) {
        // the tree is walked recursively later (dumped, destroyed), so its depth is bounded here
        if (static_cast<int>(_open.size()) >= engine::kMaxJsonDepth)
            throw SheetError(fmt::format("nested deeper than {} levels", engine::kMaxJsonDepth));
        if (_row && _open.empty() && object) throw SheetError("a sheet is a JSON array of rows");
        _open.push_back({_values.size(), _keys.size(), 0});
        return true;
    }
    template <class V>
    bool Put(V&& v) {
        if (_open.empty()) {
            _root = SheetJson(std::forward<V>(v));
        } else if (_row && _open.size() == 1) {
            (*_row)(SheetJson(std::forward<V>(v)));
        } else {
            _values.emplace_back(std::forward<V>(v));
        }
        return true;
    }

    std::vector<Frame> _open;
    std::vector<SheetJson> _values;
    std::vector<std::string> _keys;
    SheetJson _root;
    const std::function<void(const SheetJson&)>* _row = nullptr;
};

}  // namespace

SheetJson ParseSheetText(std::string_view text) {
    SheetTreeBuilder builder;
    SheetJson::sax_parse(text, &builder);
    return builder.Take();
}

void ParseSheetRows(std::string_view text, const std::function<void(const SheetJson&)>& row) {
    SheetTreeBuilder builder;
    builder.StreamRows(&row);
    SheetJson::sax_parse(text, &builder);
    if (!builder.Take().is_array()) throw SheetError("a sheet is a JSON array of rows");
}

}  // namespace tidewind
