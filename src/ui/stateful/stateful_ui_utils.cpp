#include "ui/stateful/stateful_ui_utils.h"

#include <algorithm>
#include <cctype>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"

namespace tidewind {
using engine::Log;

bool StatefulUiUtils::ContainsIgnoreCase(std::string_view source, std::string_view text) {
    auto it = std::search(source.begin(), source.end(), text.begin(), text.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    return it != source.end() || text.empty();
}

std::string StatefulUiUtils::GetScenePath(const engine::GameObject* object) {
    if (!object) return "null";
    std::string path;
    for (auto* t = object->transform(); t; t = t->parent()) path = "/" + t->gameObject()->name() + path;
    return path;
}

void StatefulUiUtils::SetTop(engine::RectTransform* rect, float value) {
    if (rect) rect->SetOffsetMax({rect->offsetMax().x, -value});
}
void StatefulUiUtils::SetBottom(engine::RectTransform* rect, float value) {
    if (rect) rect->SetOffsetMin({rect->offsetMin().x, value});
}
void StatefulUiUtils::SetLeft(engine::RectTransform* rect, float value) {
    if (rect) rect->SetOffsetMin({value, rect->offsetMin().y});
}
void StatefulUiUtils::SetRight(engine::RectTransform* rect, float value) {
    if (rect) rect->SetOffsetMax({-value, rect->offsetMax().y});
}

void StatefulUiUtils::ForceRebuildLayout(engine::GameObject* object) {
    if (object)
        engine::LayoutRebuilder::ForceRebuildLayoutImmediate(
            dynamic_cast<engine::RectTransform*>(object->transform()));
}

std::string StatefulUiUtils::FormatComposite(const std::string& format,
                                             const std::vector<std::string>& args) {
    std::string out;
    for (size_t i = 0; i < format.size(); ++i) {
        char c = format[i];
        if ((c == '{' || c == '}') && i + 1 < format.size() && format[i + 1] == c) {
            out += c;
            ++i;
            continue;
        }
        if (c == '}') {
            Log::Warning("Bad format text, stray '}}': {}", format);
            return format;
        }
        if (c != '{') {
            out += c;
            continue;
        }
        size_t close = format.find('}', i);
        size_t digits = i + 1;
        while (digits < format.size() && std::isdigit(static_cast<unsigned char>(format[digits]))) ++digits;
        bool ok = close != std::string::npos && digits > i + 1 && digits - i - 1 < 6 &&
                  (format[digits] == '}' || format[digits] == ':' || format[digits] == ',');
        size_t index = ok ? std::stoul(format.substr(i + 1, digits - i - 1)) : 0;
        if (!ok || index >= args.size()) {
            Log::Warning("Bad format text or missing argument: {}", format);
            return format;
        }
        out += args[index];
        i = close;
    }
    return out;
}

}  // namespace tidewind
