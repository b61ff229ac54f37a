#include "data/sheets/path_cells.h"

#include <fmt/format.h>

#include <charconv>

#include "data/sheets/sheet.h"
#include "data/sheets/text_split.h"

namespace tidewind {

std::optional<float> ParseInvariantFloat(std::string_view text) {
    text = TrimBlanks(text);
    if (!text.empty() && text.front() == '+') text.remove_prefix(1);
    if (text.empty()) return std::nullopt;
    float value = 0;
    auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size()) return std::nullopt;
    return value;
}

namespace {
float FloatOrThrow(std::string_view part, std::string_view cell, const char* what) {
    auto v = ParseInvariantFloat(part);
    if (!v) throw SheetError(fmt::format("path cell '{}': {} '{}' is not a number", cell, what, part));
    return *v;
}
}  // namespace

PathCell ParsePathCell(std::string_view text) {
    PathCell cell;
    if (text.empty() || text.front() == '-') return cell;
    std::vector<std::string> lines;
    for (auto& raw : SplitText(text, '\n')) lines.push_back(StripCarriageReturn(raw));
    std::string_view first = lines[0];
    std::string_view head = first.substr(0, first.find('-'));
    if (ParseInvariantInt(head)) {
        cell.kind = PathCell::Kind::Points;
        for (std::string_view line : lines) {
            if (TrimBlanks(line).empty()) continue;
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
    if (lines.size() > 1) cell.Angle = FloatOrThrow(lines[1], text, "angle");
    if (lines.size() > 2) {
        cell.HasOffset = true;
        auto parts = SplitText(lines[2], ',');
        for (size_t i = 0; i < parts.size() && i < 3; ++i)
            if (!TrimBlanks(parts[i]).empty()) cell.Offset[i] = FloatOrThrow(parts[i], text, "offset");
    }
    return cell;
}

void ValidatePathCells(const SplineSheetGrid& grid) {
    std::vector<bool> seen;
    for (const auto& c : grid.Cells) {
        PathCell cell = ParsePathCell(c.Data);
        for (const auto& p : cell.Points) {
            if (p.Number > static_cast<int>(seen.size())) seen.resize(p.Number, false);
            seen[p.Number - 1] = true;
        }
    }
    for (size_t i = 0; i < seen.size(); ++i)
        if (!seen[i])
            throw SheetError(fmt::format("path point {} is missing (points run 1..{})", i + 1, seen.size()));
}

}  // namespace tidewind
