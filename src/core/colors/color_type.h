/*
 * Describes a colour as a base plus a shade, with name tables for turning text into the enums and
 * back. The value can be a key in hashed containers: the std::hash specialisation at the end
 * forwards to Hash, which must stay in step with the defaulted equality, so a new field that
 * counts in one has to be considered in the other.
 */
#pragma once
#include <cstddef>
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>

#include "core/vocabulary/enum_names.h"

namespace tidewind {

// None is also the result when the text constructor finds no known base name.
enum class BaseColor : int32_t {
    None = 0,
    Red = 1,
    Blue = 2,
    Green = 3,
    Yellow = 4,
    Purple = 5,
    Orange = 6,
    Brown = 7,
    Pink = 8,
    Cyan = 9,
    Magenta = 10,
    Grey = 11,
    White = 12,
    Black = 13,
};

enum class ColorShade : int32_t { Default = 0, Light = 1, Dark = 2 };

// No name or alias here starts with L or D, and the text constructor relies on that: it takes such
// a first letter as the shade. "LBl" becomes Light and Black, while "Bl" is plain Black.
TIDEWIND_ENUM_NAMES(BaseColor, {BaseColor::None, "None"}, {BaseColor::Red, "Red"}, {BaseColor::Blue, "Blue"},
                    {BaseColor::Green, "Green"}, {BaseColor::Yellow, "Yellow"}, {BaseColor::Purple, "Purple"},
                    {BaseColor::Orange, "Orange"}, {BaseColor::Brown, "Brown"}, {BaseColor::Pink, "Pink"},
                    {BaseColor::Cyan, "Cyan"}, {BaseColor::Magenta, "Magenta"}, {BaseColor::Grey, "Grey"},
                    {BaseColor::White, "White"}, {BaseColor::Black, "Black"},
                    // aliases the sheets use
                    {BaseColor::Red, "R"}, {BaseColor::Blue, "B"}, {BaseColor::Green, "G"},
                    {BaseColor::Yellow, "Y"}, {BaseColor::Purple, "P"}, {BaseColor::Orange, "O"},
                    {BaseColor::Brown, "Br"}, {BaseColor::Pink, "Pnk"}, {BaseColor::Cyan, "C"},
                    {BaseColor::Magenta, "M"}, {BaseColor::Grey, "Gray"}, {BaseColor::Grey, "Gr"},
                    {BaseColor::White, "W"}, {BaseColor::Black, "Bl"})

TIDEWIND_ENUM_NAMES(ColorShade, {ColorShade::Default, "Default"}, {ColorShade::Light, "Light"},
                    {ColorShade::Dark, "Dark"})

// A block or carrier colour: a base colour with a shade.
struct ColorType {
    BaseColor Base = BaseColor::None;
    ColorShade Shade = ColorShade::Default;

    constexpr ColorType() = default;
    // Not explicit, so a bare BaseColor converts to a ColorType of Default shade; text has to be
    // converted openly.
    constexpr ColorType(BaseColor base, ColorShade shade = ColorShade::Default) : Base(base), Shade(shade) {}
    // The sheet form: optional shade ("Light"/"Dark" anywhere, or a leading L/D), then a base name or alias.
    explicit ColorType(std::string_view text);

    static ColorType Parse(std::string_view text) { return ColorType(text); }

    constexpr bool operator==(const ColorType&) const = default;
    bool Equals(const ColorType& other) const { return *this == other; }
    size_t Hash() const {
        // The factor keeps base colours further apart than the shade bits can reach, so the listed
        // combinations do not collide: Light Red gives 397 ^ 1 = 396 and Dark Red 397 ^ 2 = 399.
        return static_cast<size_t>(static_cast<int32_t>(Shade) ^ (static_cast<int32_t>(Base) * 397));
    }
    std::string ToString() const;
};

}  // namespace tidewind

template <>
struct std::hash<tidewind::ColorType> {
    size_t operator()(const tidewind::ColorType& c) const noexcept { return c.Hash(); }
};
