#pragma once
// The level description: a level row names a grid row, a carrier row and a spline row by Id.
#include <algorithm>
#include <array>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "core/colors/color_type.h"
#include "core/colors/theme_type.h"
#include "core/vocabulary/game_enums.h"
#include "data/sheets/sheet.h"

namespace tidewind {

// --- grids --------------------------------------------------------------------------------------

class GridSheet;
struct GridSheetLayouts;

struct GridSheetCell {
    std::string Data;
};

struct GridSheetLayout {
    // [column][row], row 0 at the bottom
    std::vector<std::vector<GridSheetCell>> Cells;
};

enum class GridLayoutType : int { A = 0, B = 1, C = 2, D = 3, E = 4 };

// Row {"Id", "A".."E": {"<map column>": [cell texts from the top row down]}}.
struct GridSheetLayouts : SheetRowBase<int> {
    std::array<std::map<int, std::vector<std::string>>, 5> Columns;  // A..E as written
    void Read(const SheetJson& j);
    void OnLoaded();
    // nullptr for a type outside A..E
    const std::vector<std::vector<GridSheetCell>>* GetLayout(GridLayoutType layoutType) const;
    const std::array<GridSheetLayout, 5>& GetLayouts() const { return _layouts; }

private:
    std::array<GridSheetLayout, 5> _layouts;
};

class GridSheet : public Sheet<int, GridSheetLayouts> {
public:
    using Layouts = GridSheetLayouts;
    using Layout = GridSheetLayout;
    using Cell = GridSheetCell;
    using LayoutType = GridLayoutType;
};

// --- carriers -----------------------------------------------------------------------------------

enum class CarrierType : int {
    None = 0,
    A = 1,
    B = 2,
    C = 3,
    D = 4,
    E = 5,
    F = 6,
    G = 7,
    H = 8,
    I = 9,
    J = 10,
    K = 11,
    L = 12,
    M = 13,
    N = 14,
    O = 15,
    P = 16,
    R = 18,
    S = 19,
    T = 20,
    U = 21,
    V = 22,
    W = 23,
    X = 24,
    Y = 25,
    Z = 26,
};

TIDEWIND_ENUM_NAMES(CarrierType, {CarrierType::None, "None"}, {CarrierType::A, "A"}, {CarrierType::B, "B"},
                    {CarrierType::C, "C"}, {CarrierType::D, "D"}, {CarrierType::E, "E"},
                    {CarrierType::F, "F"}, {CarrierType::G, "G"}, {CarrierType::H, "H"},
                    {CarrierType::I, "I"}, {CarrierType::J, "J"}, {CarrierType::K, "K"},
                    {CarrierType::L, "L"}, {CarrierType::M, "M"}, {CarrierType::N, "N"},
                    {CarrierType::O, "O"}, {CarrierType::P, "P"}, {CarrierType::R, "R"},
                    {CarrierType::S, "S"}, {CarrierType::T, "T"}, {CarrierType::U, "U"},
                    {CarrierType::V, "V"}, {CarrierType::W, "W"}, {CarrierType::X, "X"},
                    {CarrierType::Y, "Y"}, {CarrierType::Z, "Z"})

// A few entries by key in one list, walked in key order as std::map walks them: a row holds a
// handful, and a bake reads thousands of rows.
template <class K, class V>
class SmallSortedMap {
public:
    const V* Find(const K& key) const {
        auto it = std::lower_bound(_items.begin(), _items.end(), key, Before);
        return it != _items.end() && it->first == key ? &it->second : nullptr;
    }
    V& operator[](const K& key) {
        auto it = std::lower_bound(_items.begin(), _items.end(), key, Before);
        if (it == _items.end() || !(it->first == key)) it = _items.emplace(it, key, V{});
        return it->second;
    }
    auto begin() const { return _items.begin(); }
    auto end() const { return _items.end(); }

private:
    static bool Before(const std::pair<K, V>& item, const K& key) { return item.first < key; }
    std::vector<std::pair<K, V>> _items;
};

struct CarrierColorArgs {
    ColorType Color;
    FeatureType Feature = FeatureType::None;
    std::string FeatureData;
};

struct CarrierFeatureArgs {
    FeatureType Feature = FeatureType::None;
    std::string FeatureData;
};

// Row {"Id", "Colors": {"A": [cells, top first], ...}, "Features": "A,B-Lock_1\n..." or "-"}.
struct CarrierSheetRow : SheetRowBase<int> {
    std::vector<std::pair<CarrierType, std::vector<std::string>>> Colors;  // in the order written
    std::string Features;

    std::vector<CarrierType> CarrierTypes;
    std::vector<ColorType> ColorTypes;
    std::vector<FeatureType> FeatureTypes;

    void Read(const SheetJson& j);
    void OnLoaded();

    bool TryGetCarrier(CarrierType carrierType, std::vector<CarrierColorArgs>& list) const;
    bool TryGetCarrierFeatures(CarrierType carrierType, std::vector<CarrierFeatureArgs>& list) const;
    bool TryGetCarrierFeature(CarrierType carrierType, FeatureType featureType,
                              CarrierFeatureArgs& args) const;
    bool HasCarrierFeature(CarrierType carrierType, FeatureType featureType) const;
    bool TryGetCarrierGroup(CarrierType carrierType, FeatureType featureType,
                            std::vector<CarrierType>& group) const;
    // Content check: every colour should come in a multiple of 4 cells. Writes warnings.
    void CheckColorDistribution() const;

private:
    void Parse();
    void CheckFeatureData() const;
    SmallSortedMap<CarrierType, std::vector<CarrierColorArgs>> _carriers;
    SmallSortedMap<CarrierType, std::vector<CarrierFeatureArgs>> _features;
    SmallSortedMap<std::pair<CarrierType, FeatureType>, std::vector<CarrierType>> _groups;
};

class CarrierSheet : public Sheet<int, CarrierSheetRow> {
public:
    using Row = CarrierSheetRow;
};

// --- splines ------------------------------------------------------------------------------------

struct SheetVector2 {
    float X = 0, Y = 0;
};
void ReadValue(const SheetJson& j, SheetVector2& out);

struct SplineSheetCell {
    std::string Data;
    int X = 0;
    int Y = 0;
};

struct SplineSheetGrid {
    std::vector<SplineSheetCell> Cells;
    std::vector<SplineSheetCell> ActiveCells;
};

// Row {"Id", "CameraOffset": {"X","Y"}, "CameraRotation", "Closed", "Spacing", "Subdivide",
//      "Spline": "data;x;y:data;x;y:..."}.
struct SplineSheetLayout : SheetRowBase<int> {
    // Bounds of the values that size the built path; a row outside them is refused.
    static constexpr float MinSpacing = 0.1f, MaxSpacing = 10;
    static constexpr int MaxSubdivide = 4;

    SheetVector2 CameraOffset;
    float CameraRotation = 0;
    bool Closed = false;
    float Spacing = 1;
    int Subdivide = 0;
    std::string Spline;
    SplineSheetGrid Data;

    void Read(const SheetJson& j);
    void OnLoaded();
    // Content check: a layout should place exactly two capacity carriers (Y and Z).
    void CheckCapacityCarriers() const;
};

class SplineSheet : public Sheet<int, SplineSheetLayout> {
public:
    using Layout = SplineSheetLayout;
    using Grid = SplineSheetGrid;
    using Cell = SplineSheetCell;
};

// --- levels -------------------------------------------------------------------------------------

// Row {"Id", "Map", "Grids", "Carriers", "Spline", "Theme", "SlotCount", "CameraRotation", "ColorMix"}.
struct LevelSheetLevel : SheetRowBase<int> {
    // Colour groups on the conveyor, each a run of slots; a row above it is refused.
    static constexpr int MaxSlotCount = 16;

    int Map = 0;
    SheetRef<GridSheetLayouts> Grids;
    SheetRef<CarrierSheetRow> Carriers;
    SheetRef<SplineSheetLayout> Spline;
    ThemeType Theme = ThemeType::Default;
    int SlotCount = 0;
    float CameraRotation = 0;
    int ColorMix = 0;

    void Read(const SheetJson& j);
};

class LevelSheet : public Sheet<int, LevelSheetLevel> {
public:
    using Level = LevelSheetLevel;

    void ResolveReferences(const SheetContainer& container) override;
    std::vector<std::string> ReferencedSheets() const override { return {"Grids", "Carriers", "Splines"}; }
    // The level to play: by position, cycling through maxLevelOffset..n-1 after the last row.
    const Level& GetCurrent(int maxLevelOffset, int levelOffset) const;
    ThemeType GetNextTheme(int frequency) const;
    int GetLoopCount() const;
};

}  // namespace tidewind
