/*
 * Turns the text of spline grid cells into typed entries and checks a whole grid against the path
 * limits. ParsePathCell decides by the first line up to its first dash: an integer means path
 * points, anything else must be a carrier name. ValidatePathCells parses each cell and files the
 * points by number, then looks for gaps before it measures the length, since the length needs
 * every position filled.
 */
#include "data/sheets/path_cells.h"

#include <fmt/format.h>

#include <array>
#include <charconv>
#include <cmath>

#include "data/sheets/sheet.h"
#include "data/sheets/text_split.h"

namespace tidewind {

std::optional<float> ParseInvariantFloat(std::string_view text) {
    text = TrimBlanks(text);
    // std::from_chars accepts neither a leading plus nor leading blanks, so both are removed
    // first.
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // Requiring the parse to reach the end rejects trailing text such as "1.5x".
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {
float FloatOrThrow(std::string_view part, std::string_view cell, const char* what) {
    auto v = ParseInvariantFloat(part);
    // std::from_chars also reads "inf" and "nan"; a NaN would pass the later limit checks, because
    // comparisons with it are false.
    if (!v || !std::isfinite(*v))
        throw SheetError(fmt::format("path cell '{}': {} '{}' is not a number", cell, what, part));
    return *v;
}
}  // namespace

PathCell ParsePathCell(std::string_view text) {
    PathCell cell;
    if (text.empty() || text.front() == '-') return cell;
    std::vector<std::string> lines;
    for (auto& raw : SplitText(text, '\n')) lines.push_back(StripCarriageReturn(raw));
    // This view and head point into lines[0], so lines must not change while they are in use.
    std::string_view first = lines[0];
    std::string_view head = first.substr(0, first.find('-'));
    if (ParseInvariantInt(head)) {
        cell.kind = PathCell::Kind::Points;
        for (std::string_view line : lines) {
            if (TrimBlanks(line).empty()) continue;
            // Only the first dash separates, so "3--2" is point 3 at height -2, and a plain "4" is
            // point 4 at height 0.
            size_t dash = line.find('-');
            auto number = ParseInvariantInt(line.substr(0, dash));
            if (!number || *number < 1)
                throw SheetError(
                    fmt::format("path cell '{}': point '{}' is not a number from 1", text, line));
            PathPointEntry entry{*number, 0};
            if (dash != std::string_view::npos)
                entry.Height = FloatOrThrow(line.substr(dash + 1), text, "height");
            cell.Points.push_back(entry);
        }
        return cell;
    }
    auto type = ParseEnum<CarrierType>(head);
    if (!type || *type == CarrierType::None)
        throw SheetError(fmt::format("path cell '{}': '{}' is no carrier type", text, head));
    cell.kind = PathCell::Kind::Carrier;
    cell.Carrier = *type;
    // After the carrier name, the second line is the angle and the third the offset; either may be
    // left out.
    if (lines.size() > 1) cell.Angle = FloatOrThrow(lines[1], text, "angle");
    if (lines.size() > 2) {
        cell.HasOffset = true;
        auto parts = SplitText(lines[2], ',');
        // A blank part keeps its 0 and its place: "1, ,2" gives 1, 0, 2.
        for (size_t i = 0; i < parts.size() && i < 3; ++i)
            if (!TrimBlanks(parts[i]).empty()) cell.Offset[i] = FloatOrThrow(parts[i], text, "offset");
    }
    return cell;
}

void ValidatePathCells(const SplineSheetGrid& grid, float spacing, bool closed) {
    using L = PathLimits;
    // Always throws, so code after a call to it runs only when the limit holds.
    auto limit = [](std::string text) { throw SheetLimitError(std::move(text)); };
    std::vector<bool> seen;
    std::vector<std::array<double, 3>> at;
    for (const auto& c : grid.Cells) {
        PathCell cell = ParsePathCell(c.Data);
        if (cell.kind == PathCell::Kind::None) continue;
        if (std::abs(c.X) > L::MaxCoordinate || std::abs(c.Y) > L::MaxCoordinate)
            limit(fmt::format("cell {};{} lies beyond {} cells", c.X, c.Y, L::MaxCoordinate));
        for (float o : cell.Offset)
            if (std::fabs(o) > L::MaxOffset) limit(fmt::format("offset {} lies beyond {}", o, L::MaxOffset));
        for (const auto& p : cell.Points) {
            // Checked before the resize below, so a huge point number cannot cause a huge
            // allocation.
            if (p.Number > L::MaxPoints)
                limit(fmt::format("path point {} is past {}", p.Number, L::MaxPoints));
            if (std::fabs(p.Height) > L::MaxOffset)
                limit(fmt::format("height {} lies beyond {}", p.Height, L::MaxOffset));
            // Points may come in any cell order; both vectors grow together and hold point n at
            // index n - 1.
            if (p.Number > static_cast<int>(seen.size())) {
                seen.resize(p.Number, false);
                at.resize(p.Number);
            }
            seen[p.Number - 1] = true;
            at[p.Number - 1] = {double(spacing) * c.X, p.Height, double(spacing) * c.Y};
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw SheetError(fmt::format("path point {} is missing (points run 1..{})", i + 1, seen.size()));
    double length = 0;
    // An open path of 4 points has 3 segments; a closed one has 4, the modulo below joining point
    // 4 back to point 1.
    size_t segments = at.size() < 2 ? 0 : closed ? at.size() : at.size() - 1;
    for (size_t i = 0; i < segments; ++i) {
        const auto& a = at[i];
        const auto& b = at[(i + 1) % at.size()];
        length += std::hypot(b[0] - a[0], b[1] - a[1], b[2] - a[2]);
    }
    if (length > L::MaxLength)
        limit(fmt::format("the path is {:.0f} units long, past {}", length, L::MaxLength));
}

}  // namespace tidewind
