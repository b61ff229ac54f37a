#pragma once
// The texts a screen draws, read off its live text widgets, and the ones a player must never
// read: a phrase key, an argument left unfilled, or, in German, a phrase still in English.
#include <fstream>
#include <nlohmann/json.hpp>
#include <set>
#include <string>
#include <vector>

#include "engine/object/game_object.h"
#include "engine/ui/graphic.h"

namespace tidewind::test {

// The texts of the active text widgets under the object, in hierarchy order, empty ones left out.
inline std::vector<std::string> DrawnTexts(const engine::GameObject* root) {
    std::vector<std::string> texts;
    if (!root || !root->activeInHierarchy()) return texts;
    for (auto* graphic : root->GetComponentsInChildren<engine::TextGraphic>(false)) {
        if (!graphic->enabled()) continue;
        std::string text;
        if (auto* styled = dynamic_cast<engine::StyledText*>(graphic))
            text = styled->text;
        else if (auto* plain = dynamic_cast<engine::Text*>(graphic))
            text = plain->text;
        if (!text.empty()) texts.push_back(text);
    }
    return texts;
}

// What is wrong with the texts, one line each; empty when a player can read every one.
inline std::string Unreadable(const std::vector<std::string>& texts, bool german) {
    struct Sheet {
        std::set<std::string> keys, englishOnly;
    };
    static const Sheet sheet = [] {
        Sheet s;
        std::ifstream in(std::string(TIDEWIND_RESOURCES_DIR) + "/Sheets/Local/Localization.json");
        auto rows = nlohmann::json::parse(in, nullptr, false);
        for (const auto& row : rows.is_array() ? rows : nlohmann::json::array()) {
            s.keys.insert(row.value("Id", ""));
            std::string en = row.value("English", ""), de = row.value("German", "");
            if (en != de) s.englishOnly.insert(en);
        }
        return s;
    }();
    std::string wrong;
    for (const auto& text : texts) {
        if (sheet.keys.count(text)) wrong += "  phrase key: " + text + "\n";
        if (text.find("{0}") != std::string::npos || text.find("{1}") != std::string::npos)
            wrong += "  unfilled: " + text + "\n";
        if (german && sheet.englishOnly.count(text)) wrong += "  English: " + text + "\n";
    }
    return wrong;
}

// The same for the texts drawn under the object.
inline std::string UnreadableTexts(const engine::GameObject* root, bool german) {
    return Unreadable(DrawnTexts(root), german);
}

}  // namespace tidewind::test
