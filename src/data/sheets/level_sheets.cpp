/*
 * Turns the JSON rows of grids, carriers, splines and levels into the tables a level is built
 * from. Grid, carrier and spline rows load in two steps: Read copies the fields, then OnLoaded
 * parses the compact cell texts, so it needs a finished Read. Level rows name the other three
 * kinds by Id until ResolveReferences binds them, which needs those sheets to be present.
 * Malformed data throws, while data that parses but does not fit together gives warnings. The
 * choice of level, the theme and the loop count derive from Prefs::Level.
 */
#include "data/sheets/level_sheets.h"

#include <algorithm>
#include <set>

#include "core/prefs/prefs.h"
#include "data/sheets/path_cells.h"
#include "data/sheets/sheet_container.h"
#include "data/sheets/text_split.h"
#include "engine/log/log.h"

namespace tidewind {

using engine::Log;

// --- grids --------------------------------------------------------------------------------------

void GridSheetLayouts::Read(const SheetJson& j) {
    static const char* kLetters[5] = {"A", "B", "C", "D", "E"};
    // All five letters must be present, even for a layout the level does not use.
    for (int l = 0; l < 5; ++l) {
        auto it = j.find(kLetters[l]);
        if (it == j.end()) throw SheetError(std::string("missing layout ") + kLetters[l]);
        if (!it->is_object()) throw SheetError(std::string(kLetters[l]) + ": map columns are an object");
        for (auto c = it->begin(); c != it->end(); ++c) {
            // Only the number format is checked here. A negative or skipped index is caught by the
            // numbering check in OnLoaded.
            auto index = ParseInvariantInt(c.key());
            if (!index) throw SheetError(std::string(kLetters[l]) + ": map column '" + c.key() + "'");
            ReadValue(c.value(), Columns[l][*index]);
        }
    }
}

void GridSheetLayouts::OnLoaded() {
    for (int l = 0; l < 5; ++l) {
        auto& columns = Columns[l];
        // Cells are written from the top row down, and the reversal puts the bottom row at index
        // 0. It works in place on Columns, so a second call without a new Read would turn the rows
        // upside down again.
        for (auto& [index, cells] : columns) std::reverse(cells.begin(), cells.end());
        auto first = columns.find(0);
        // Also refuses an empty layout, which has no column 0 to take the height from.
        if (first == columns.end()) throw SheetError("layout without map column 0");
        // Column 0 sets the height for the whole layout. If it has 3 cells and another column has
        // 4, that column keeps its lower 3, because the rows are already reversed.
        size_t n = columns.size(), m = first->second.size();
        GridSheetLayout layout;
        layout.Cells.resize(n);
        for (size_t x = 0; x < n; ++x) {
            auto col = columns.find(static_cast<int>(x));
            // The map has n distinct keys, so finding 0 to n-1 proves there are no others. Keys 0,
            // 1 and 3 give n = 3 and fail at x = 2; keys -1 and 0 give n = 2 and fail at x = 1.
            if (col == columns.end()) throw SheetError("map columns are not numbered from 0 without gaps");
            if (col->second.size() < m) throw SheetError("map column shorter than column 0");
            auto& column = layout.Cells[x];
            column.reserve(m);
            for (size_t y = 0; y < m; ++y) column.push_back({col->second[y]});
        }
        _layouts[l] = std::move(layout);
    }
}

const std::vector<std::vector<GridSheetCell>>* GridSheetLayouts::GetLayout(GridLayoutType layoutType) const {
    int i = static_cast<int>(layoutType);
    if (i < 0 || i >= 5) return nullptr;
    // Points into this row, so it must not outlive it. The cells are empty until OnLoaded has run.
    return &_layouts[i].Cells;
}

// --- carriers -----------------------------------------------------------------------------------

namespace {

template <class T>
void AddDistinct(std::vector<T>& list, const T& value) {
    // A linear search that keeps the order of first appearance, which suits the short lists it
    // serves.
    if (std::find(list.begin(), list.end(), value) == list.end()) list.push_back(value);
}

}  // namespace

void CarrierSheetRow::Read(const SheetJson& j) {
    auto colors = j.find("Colors");
    // A row may leave out Colors; it then has no carriers.
    if (colors != j.end()) {
        if (!colors->is_object()) throw SheetError("Colors: an object of carrier columns");
        Colors.reserve(colors->size());
        for (auto c = colors->begin(); c != colors->end(); ++c) {
            auto type = ParseEnum<CarrierType>(c.key());
            if (!type) throw SheetError("Colors: unknown carrier '" + c.key() + "'");
            std::vector<std::string> cells;
            ReadValue(c.value(), cells);
            Colors.emplace_back(*type, std::move(cells));
        }
    }
    ReadField(j, "Features", Features);
}

void CarrierSheetRow::OnLoaded() {
    try {
        Parse();
    } catch (const std::exception& e) {
        // Adds the row's Id, which the parse errors do not carry. The bare throw below passes on
        // the original exception with its type intact.
        Log::Error("Error parsing CarrierSheet Id: {0}", Id);
        throw;
    }
}

// Fills the look-up tables and the distinct lists by appending, without clearing them first, so it
// expects a freshly read row.
void CarrierSheetRow::Parse() {
    for (const auto& [carrier, cells] : Colors) {
        for (const std::string& cell : cells) {
            if (cell.empty()) throw SheetError("empty colour cell of carrier " + EnumName(carrier));
            // A leading '-' marks a deliberate gap and stores nothing, so positions in the stored
            // list can differ from those in the sheet. A carrier with nothing but gaps gets no
            // entry and counts as having no colours.
            if (cell[0] == '-') continue;
            TextParts parts(cell, '_');  // colour, then feature and its data
            CarrierColorArgs args;
            args.Color = ColorType(*parts.Next());
            // An unknown feature name in a cell becomes None, whereas in the Features lines below
            // it refuses the row.
            if (auto feature = parts.Next())
                args.Feature = ParseEnum<FeatureType>(*feature).value_or(FeatureType::None);
            if (auto data = parts.Next()) args.FeatureData = *data;
            auto& list = _carriers[carrier];
            // Reserves once, on the first stored cell, for the full written column. The reference
            // stays valid because nothing is inserted into _carriers before the next pass fetches
            // it again.
            if (list.empty()) list.reserve(cells.size());
            list.push_back(args);
            AddDistinct(CarrierTypes, carrier);
            AddDistinct(ColorTypes, args.Color);
            // Hidden can sit on a single cell or on a whole carrier. FeatureTypes tells the two
            // apart as HiddenCube and HiddenTruck, while the stored args keep Hidden, so look-ups
            // must ask for Hidden.
            FeatureType recorded =
                args.Feature == FeatureType::Hidden ? FeatureType::HiddenCube : args.Feature;
            if (recorded != FeatureType::None) AddDistinct(FeatureTypes, recorded);
        }
    }
    if (Features.empty()) throw SheetError("empty Features (write - for none)");
    if (Features[0] == '-') return;
    for (const std::string& raw : SplitText(Features, '\n')) {
        // Text with Windows line ends would otherwise leave a carriage return at the end of the
        // feature data and spoil later comparisons.
        std::string line = StripCarriageReturn(raw);
        // The first dash splits the line: "A,B-Lock_1" gives carriers A and B, feature Lock and
        // data "1". Both carriers get a copy of the args, and both store the group {A, B}.
        size_t dash = line.find('-');
        if (dash == std::string::npos) throw SheetError("feature line without '-': " + line);
        auto featureParts = SplitText(std::string_view(line).substr(dash + 1), '_');
        CarrierFeatureArgs args;
        args.Feature = ParseEnumOrThrow<FeatureType>(featureParts[0], "feature");
        if (featureParts.size() > 1) args.FeatureData = featureParts[1];
        // The whole list of names is parsed before anything is stored, so an unknown carrier
        // throws before this line has touched the tables.
        std::vector<CarrierType> group;
        for (const std::string& name : SplitText(std::string_view(line).substr(0, dash), ','))
            group.push_back(ParseEnumOrThrow<CarrierType>(name, "carrier"));
        for (CarrierType carrier : group) {
            _features[carrier].push_back(args);
            // A later line with the same carrier and feature replaces the group here, while
            // _features keeps the args of both lines.
            _groups[{carrier, args.Feature}] = group;
        }
        FeatureType recorded = args.Feature == FeatureType::Hidden ? FeatureType::HiddenTruck : args.Feature;
        if (recorded != FeatureType::None) AddDistinct(FeatureTypes, recorded);
    }
    CheckFeatureData();
}

// Data that parses but cannot work: one line each, and the level still loads (the feature then
// keeps its carriers as the gameplay rules say, without crashing).
void CarrierSheetRow::CheckFeatureData() const {
    // A carrier without a stored cell has no entry, so a missing pointer is the usual sign of no
    // colours.
    auto hasColumn = [&](CarrierType type) {
        auto* cells = _carriers.Find(type);
        return cells && !cells->empty();
    };
    auto anyCell = [&](ColorType color) {
        for (const auto& [carrier, cells] : _carriers)
            for (const auto& cell : cells)
                if (cell.Color == color) return true;
        return false;
    };
    std::vector<ColorType> lockColors;
    // A group is stored once under each of its members, so the loop below meets "A,B-Lock_1"
    // twice. This set keeps the warning to one for each carrier and feature.
    std::set<std::pair<CarrierType, FeatureType>> reported;
    for (const auto& [key, group] : _groups) {
        if (key.second == FeatureType::Lock) {
            CarrierFeatureArgs args;
            // The lock's data is read as a colour. The list must be complete before the keys are
            // compared with it further down.
            if (TryGetCarrierFeature(key.first, FeatureType::Lock, args)) lockColors.push_back(ColorType(args.FeatureData));
        }
        if (key.second != FeatureType::Lock && key.second != FeatureType::Carpet &&
            key.second != FeatureType::Connected)
            continue;
        for (CarrierType letter : group)
            if (!hasColumn(letter) && reported.insert({letter, key.second}).second)
                Log::Warning("[CarrierSheet] Level {0}: the {1} line names carrier {2}, which has no colours", Id,
                             EnumName(key.second), EnumName(letter));
    }
    for (const auto& [carrier, cells] : _carriers)
        for (const auto& cell : cells)
            if (cell.Feature == FeatureType::Key &&
                std::find(lockColors.begin(), lockColors.end(), ColorType(cell.FeatureData)) == lockColors.end()) {
                Log::Warning("[CarrierSheet] Level {0}: a key of carrier {1} opens \"{2}\", and no lock has that colour",
                             Id, EnumName(carrier), cell.FeatureData);
                // One warning per carrier is enough; its remaining cells are skipped.
                break;
            }
    for (const auto& [carrier, features] : _features)
        for (const auto& f : features) {
            // The data means something different for each feature: for Hidden it is the colour
            // waited for, for Ice the letter of another carrier.
            if (f.Feature == FeatureType::Hidden) {
                ColorType color(f.FeatureData);
                if (color.Base == BaseColor::None || !anyCell(color))
                    Log::Warning("[CarrierSheet] Level {0}: hidden carrier {1} waits for \"{2}\", a colour no carrier "
                                 "of the level holds; it stays covered",
                                 Id, EnumName(carrier), f.FeatureData);
            } else if (f.Feature == FeatureType::Ice) {
                auto letter = ParseEnum<CarrierType>(f.FeatureData);
                if (!letter || !hasColumn(*letter))
                    Log::Warning("[CarrierSheet] Level {0}: ice carrier {1} waits for carrier \"{2}\", which has no "
                                 "colours; only the rescue breaks it",
                                 Id, EnumName(carrier), f.FeatureData);
            }
        }
}

namespace {
// The carrier's non-empty list, copied out; an empty `list` and false otherwise.
template <class Map, class List>
bool TryCopyList(const Map& lists, CarrierType carrierType, List& list) {
    auto* found = lists.Find(carrierType);
    if (!found || found->empty()) {
        // Clears what the caller passed in, so a reused list cannot show the previous carrier's
        // entries.
        list.clear();
        return false;
    }
    list = *found;
    return true;
}
}  // namespace

bool CarrierSheetRow::TryGetCarrier(CarrierType carrierType, std::vector<CarrierColorArgs>& list) const {
    return TryCopyList(_carriers, carrierType, list);
}

bool CarrierSheetRow::TryGetCarrierFeatures(CarrierType carrierType,
                                            std::vector<CarrierFeatureArgs>& list) const {
    return TryCopyList(_features, carrierType, list);
}

bool CarrierSheetRow::TryGetCarrierFeature(CarrierType carrierType, FeatureType featureType,
                                           CarrierFeatureArgs& args) const {
    // Reset first, so a miss leaves feature None and empty data. On a hit, the first matching line
    // in written order wins.
    args = {};
    auto* features = _features.Find(carrierType);
    if (!features) return false;
    for (const auto& f : *features)
        if (f.Feature == featureType) {
            args = f;
            return true;
        }
    return false;
}

bool CarrierSheetRow::HasCarrierFeature(CarrierType carrierType, FeatureType featureType) const {
    CarrierFeatureArgs unused;
    return TryGetCarrierFeature(carrierType, featureType, unused);
}

bool CarrierSheetRow::TryGetCarrierGroup(CarrierType carrierType, FeatureType featureType,
                                         std::vector<CarrierType>& group) const {
    auto* found = _groups.Find({carrierType, featureType});
    if (!found) {
        group.clear();
        return false;
    }
    // The group includes the carrier asked for, not just its partners.
    group = *found;
    return true;
}

void CarrierSheetRow::CheckColorDistribution() const {
    std::vector<std::pair<ColorType, int>> counts;
    for (const auto& [carrier, entries] : _carriers)
        for (const auto& e : entries) {
            // Cells count whatever feature they carry, and a plain list needs only equality of
            // colours. A colour with 8 cells passes; one with 6 leaves a remainder of 2 and is
            // reported.
            auto it = std::find_if(counts.begin(), counts.end(), [&](auto& p) { return p.first == e.Color; });
            if (it == counts.end())
                counts.emplace_back(e.Color, 1);
            else
                ++it->second;
        }
    for (const auto& [color, count] : counts)
        if (count % 4 != 0)
            Log::Warning("[CarrierSheet] Level {0} Color {1} is not correct: {2}", Id, color.ToString(),
                         count);
}

// --- splines ------------------------------------------------------------------------------------

void ReadValue(const SheetJson& j, SheetVector2& out) {
    if (!j.is_object()) throw SheetError("a vector is {\"X\": x, \"Y\": y}");
    ReadField(j, "X", out.X);
    ReadField(j, "Y", out.Y);
}

namespace {
// A value outside lo..hi refuses the row: it would make the level build lay out a board without
// bound (each subdivision doubles the path points), or none at all.
template <class T>
void Bound(const char* field, T value, T lo, T hi) {
    // Both ends are allowed. The test is written as a negated "inside" because comparisons with
    // NaN are false: NaN is refused here, but would slip through a test for "below lo or above
    // hi".
    if (!(value >= lo && value <= hi))
        throw SheetLimitError(fmt::format("{} {} lies outside {}..{}", field, value, lo, hi));
}
// Ten full turns either way, shared by the camera rotation of splines and levels.
constexpr float kMaxDegrees = 3600;
}  // namespace

void SplineSheetLayout::Read(const SheetJson& j) {
    ReadField(j, "CameraOffset", CameraOffset);
    ReadField(j, "CameraRotation", CameraRotation);
    ReadField(j, "Closed", Closed);
    ReadField(j, "Spacing", Spacing);
    ReadField(j, "Subdivide", Subdivide);
    ReadField(j, "Spline", Spline);
    // The checks come after the reads, so they see the final values. The Spline text itself is not
    // looked at until OnLoaded.
    Bound("Spacing", Spacing, MinSpacing, MaxSpacing);
    Bound("Subdivide", Subdivide, 0, MaxSubdivide);
    Bound("CameraRotation", CameraRotation, -kMaxDegrees, kMaxDegrees);
    Bound("CameraOffset.X", CameraOffset.X, -PathLimits::MaxOffset, PathLimits::MaxOffset);
    Bound("CameraOffset.Y", CameraOffset.Y, -PathLimits::MaxOffset, PathLimits::MaxOffset);
}

void SplineSheetLayout::OnLoaded() {
    try {
        // Starts from empty lists, so loading the row again does not double its cells.
        Data = {};
        for (const std::string& text : SplitText(Spline, ':')) {
            auto parts = SplitText(text, ';');
            if (parts.size() < 3) throw SheetError("spline cell needs data;x;y: " + text);
            auto x = ParseInvariantInt(parts[1]);
            auto y = ParseInvariantInt(parts[2]);
            if (!x || !y) throw SheetError("spline cell position is not an integer: " + text);
            SplineSheetCell cell{parts[0], *x, *y};
            Data.Cells.push_back(cell);
            // Cells keeps every position, and ActiveCells holds copies of those that carry
            // something. "-;0;1:Y;2;3" gives two cells, of which only Y at 2, 3 is active.
            if (cell.Data != "-") Data.ActiveCells.push_back(cell);
        }
        // A cell the level build cannot read would give a board that can be neither won nor lost.
        ValidatePathCells(Data, Spacing, Closed);
    } catch (const SheetLimitError& e) {
        // This handler must stay ahead of the std::exception one, which would otherwise take limit
        // errors too, log them as parse errors and rethrow them without the row Id.
        throw SheetLimitError(fmt::format("row {}: {}", Id, e.what()));  // no parse fault: the bake says why
    } catch (const std::exception& e) {
        Log::Error("[SplineSheet] Id {0}: {1}", Id, e.what());
        Log::Error("Error parsing SplineSheet Id: {0}", Id);
        throw;
    }
}

void SplineSheetLayout::CheckCapacityCarriers() const {
    // Counts by the first letter of the data and only as a total, so further text after Y or Z
    // does not matter.
    int count = 0;
    for (const auto& c : Data.ActiveCells)
        if (!c.Data.empty() && (c.Data[0] == 'Y' || c.Data[0] == 'Z')) ++count;
    if (count != 2) Log::Warning("[SplineSheet] Level {0} wrong capacity carriers count: {1}", Id, count);
}

// --- levels -------------------------------------------------------------------------------------

void LevelSheetLevel::Read(const SheetJson& j) {
    ReadField(j, "Map", Map);
    // Grids, Carriers and Spline have no target row yet; they can be followed only after
    // ResolveReferences.
    ReadField(j, "Grids", Grids);
    ReadField(j, "Carriers", Carriers);
    ReadField(j, "Spline", Spline);
    ReadField(j, "Theme", Theme);
    ReadField(j, "SlotCount", SlotCount);
    ReadField(j, "CameraRotation", CameraRotation);
    ReadField(j, "ColorMix", ColorMix);
    // conveyor slots are laid out per colour group
    if (SlotCount > MaxSlotCount)
        throw SheetLimitError(fmt::format("SlotCount {} is above {}", SlotCount, MaxSlotCount));
    Bound("CameraRotation", CameraRotation, -kMaxDegrees, kMaxDegrees);
}

namespace {
template <class S, class Ref>
void Resolve(const std::shared_ptr<S>& sheet, Ref& ref, const char* what, int levelId) {
    // An absent sheet and an absent row both leave the target null and end in the same error.
    ref.Target = sheet ? sheet->Find(ref.Id) : nullptr;
    ref.Owner = sheet;
    if (!ref.Target)
        throw SheetError(
            fmt::format("level {} names {} row {}, which does not exist", levelId, what, ref.Id));
}
}  // namespace

void LevelSheet::ResolveReferences(const SheetContainer& container) {
    // The first reference that cannot be found throws, and the levels after it stay unresolved.
    for (Level& level : *this) {
        Resolve(container.Grids, level.Grids, "Grids", level.Id);
        Resolve(container.Carriers, level.Carriers, "Carriers", level.Id);
        Resolve(container.Splines, level.Spline, "Splines", level.Id);
    }
}

const LevelSheetLevel& LevelSheet::GetCurrent(int maxLevelOffset, int levelOffset) const {
    // A position counted from 0, not a row Id.
    int i = Prefs::Level.Value() + levelOffset;
    int n = Count();
    if (n == 0) throw std::out_of_range("The level sheet has no rows");
    // A negative position falls back to the first row. maxLevelOffset plays no part, and is not
    // checked, until the position passes the last row.
    if (i < n) return At(std::max(i, 0));
    int loop = n - maxLevelOffset;
    // Guards the remainder below against a zero or negative span.
    if (maxLevelOffset < 0 || loop <= 0)
        throw std::out_of_range(
            fmt::format("MaxLevelOffset {} must lie below the {} levels", maxLevelOffset, n));
    // With 100 rows and an offset of 20 the span is 80: position 100 gives row 20, 179 gives row
    // 99, and 180 starts again at row 20.
    return At(maxLevelOffset + (i - n) % loop);
}

ThemeType LevelSheet::GetNextTheme(int frequency) const {
    // Zero turns the theme change off and avoids a division by zero.
    if (frequency == 0) return ThemeType::Default;
    static constexpr ThemeType kThemes[2] = {ThemeType::Default, ThemeType::Blue};
    // With a frequency of 5, levels 0 to 3 give step 0 (Default), 4 to 8 give 1 (Blue), and 9
    // returns to 0. In C++ the remainder takes the sign of the dividend, so a negative step of -1
    // is moved to 1 before it indexes the array.
    int step = ((Prefs::Level.Value() + 1) / frequency) % 2;
    return kThemes[step < 0 ? step + 2 : step];
}

int LevelSheet::GetLoopCount() const {
    // Counts from 1: with 100 rows, levels 0 to 99 give 1 and level 100 gives 2. An empty sheet
    // gives 1 instead of dividing by zero. The divisor is the whole row count, not the shorter
    // span GetCurrent repeats.
    return Count() == 0 ? 1 : Prefs::Level.Value() / Count() + 1;
}

}  // namespace tidewind
