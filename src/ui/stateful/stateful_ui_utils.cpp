/*
 * Gives the view layer its text, distance and rectangle helpers and an edit distance. Nothing is
 * kept between calls, so they may run in any order. The case tests look at single bytes through
 * the C library, so a multi-byte UTF-8 letter is not seen as one character. Only the edit distance
 * decodes the text first, to UTF-16 units. The helpers that take object pointers test them for
 * null and answer with 0, "null" or no action.
 */
#include "ui/stateful/stateful_ui_utils.h"

#include <algorithm>
#include <cctype>
#include <numeric>

#include "engine/log/log.h"
#include "engine/object/game_object.h"
#include "engine/ui/layout.h"
#include "engine/ui/rect_transform.h"
#include "engine/ui/utf8.h"

namespace tidewind {
using engine::Log;

bool StatefulUiUtils::ContainsIgnoreCase(std::string_view source, std::string_view text) {
    // The casts to unsigned char are required: tolower is undefined for a negative char, which
    // UTF-8 bytes above 0x7F become where char is signed.
    auto it = std::search(source.begin(), source.end(), text.begin(), text.end(), [](char a, char b) {
        return std::tolower(static_cast<unsigned char>(a)) == std::tolower(static_cast<unsigned char>(b));
    });
    // An empty text counts as contained in any source. The second test covers an empty source,
    // where begin and end are equal and the first test alone would say no.
    return it != source.end() || text.empty();
}

namespace {
bool Upper(char c) {
    return std::isupper(static_cast<unsigned char>(c)) != 0;
}
bool Lower(char c) {
    return std::islower(static_cast<unsigned char>(c)) != 0;
}
bool Letter(char c) {
    return std::isalpha(static_cast<unsigned char>(c)) != 0;
}
char ToUpper(char c) {
    return static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
}
char ToLower(char c) {
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

// UTF-8 to UTF-16 code units; a byte that starts no valid sequence counts as one unit.
std::u16string Utf16(std::string_view s) {
    std::u16string out;
    for (size_t i = 0; i < s.size();) {
        char32_t cp;
        size_t length;
        bool ok = engine::DecodeUtf8At(s, i, cp, length);
        // The length is used even after a failed decode, so a bad byte is stepped over and the
        // loop moves on.
        i += length;
        if (!ok) {
            out.push_back(u'\uFFFD');
            continue;
        }
        // Code points above the 16-bit range become a surrogate pair. For 0x1F600 the remainder is
        // 0xF600, its upper bits 0x3D give 0xD83D and its lower ten bits 0x200 give 0xDE00.
        if (cp >= 0x10000) {
            cp -= 0x10000;
            out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
            out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
        } else {
            out.push_back(static_cast<char16_t>(cp));
        }
    }
    return out;
}
}  // namespace

float StatefulUiUtils::DistanceTo(const engine::Transform* a, const engine::Transform* b) {
    return a && b ? Vector3::Distance(a->position(), b->position()) : 0;
}
float StatefulUiUtils::DistanceTo(const engine::GameObject* a, const engine::GameObject* b) {
    return a && b ? DistanceTo(a->transform(), b->transform()) : 0;
}
float StatefulUiUtils::DistanceTo(const engine::Component* a, const engine::Component* b) {
    // The transforms may be null here, because the Transform overload tests them again.
    return a && b ? DistanceTo(a->transform(), b->transform()) : 0;
}
float StatefulUiUtils::DistanceTo(Vector3 a, const engine::Component* b) {
    // With a plain position on the left there is no overload to hand over to, so the transform is
    // tested here.
    return b && b->transform() ? Vector3::Distance(a, b->transform()->position()) : 0;
}

std::string StatefulUiUtils::SplitPascalCase(std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i];
        // The first character takes this branch, which also keeps text[i - 1] from being read
        // before the start. Later, "RVButton" gets no blank, since its B follows an upper-case V,
        // and neither does the B of "level2Boss", since a digit is no letter.
        if (i == 0)
            c = ToUpper(c);
        else if (Upper(c) && Letter(text[i - 1]) && !Upper(text[i - 1]))
            out += ' ';
        out += c;
    }
    return out;
}

std::string StatefulUiUtils::TitleCase(std::string_view text) {
    // Blanks at underscores and case changes: "aB" -> "a B", "RVButton" -> "RV Button".
    std::string spaced;
    for (size_t i = 0; i < text.size(); ++i) {
        char c = text[i] == '_' ? ' ' : text[i];
        if (i > 0 && Upper(c)) {
            char prev = text[i - 1];
            // A capital starts a word after a small letter, or when it ends a run of capitals and
            // a small letter follows. In "RVButton" the V is followed by B and stays, while the B
            // is followed by u and gets the blank. After an underscore neither case holds, so no
            // second blank is added.
            bool wordEnds = Lower(prev) || (Upper(prev) && i + 1 < text.size() && Lower(text[i + 1]));
            if (wordEnds) spaced += ' ';
        }
        spaced += c;
    }
    std::string out;
    for (size_t i = 0; i < spaced.size();) {
        if (spaced[i] == ' ') {
            out += spaced[i++];
            continue;
        }
        size_t end = spaced.find(' ', i);
        if (end == std::string::npos) end = spaced.size();
        std::string_view word(spaced.data() + i, end - i);
        // Words without a small letter are copied unchanged, which includes numbers. In a mixed
        // word the letters after the first are lowered: "level2Boss" is not split at the digit and
        // comes out as "Level2boss".
        bool capitals = std::none_of(word.begin(), word.end(), Lower);
        for (size_t k = 0; k < word.size(); ++k)
            out += capitals ? word[k] : k == 0 ? ToUpper(word[k]) : ToLower(word[k]);
        i = end;
    }
    return out;
}

std::string StatefulUiUtils::GetScenePath(const engine::GameObject* object) {
    if (!object) return "null";
    std::string path;
    // Climbs from the object to its root and puts each name in front, so the path grows "/Object",
    // "/Parent/Object", "/Root/Parent/Object".
    for (auto* t = object->transform(); t; t = t->parent()) path = "/" + t->gameObject()->name() + path;
    return path;
}

void StatefulUiUtils::SetTop(engine::RectTransform* rect, float value) {
    // The upper right corner is stored as an offset that points outward, so an inset of 10 is
    // written as -10. The lower left corner takes its insets unchanged.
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
        // Doubled braces are taken before the single-brace tests, or "{{" would be read as the
        // start of a placeholder.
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
        // At least one and at most five digits are accepted, so stoul can neither fail on an empty
        // text nor overflow. The digits must be followed by '}', ':' or ','.
        bool ok = close != std::string::npos && digits > i + 1 && digits - i - 1 < 6 &&
                  (format[digits] == '}' || format[digits] == ':' || format[digits] == ',');
        size_t index = ok ? std::stoul(format.substr(i + 1, digits - i - 1)) : 0;
        if (!ok || index >= args.size()) {
            Log::Warning("Bad format text or missing argument: {}", format);
            return format;
        }
        out += args[index];
        // Jumps to the closing brace, skipping whatever followed the number. The argument went to
        // the output and not into the format, so braces inside it are not expanded.
        i = close;
    }
    return out;
}

int LevenshteinDistance::Calculate(std::string_view a, std::string_view b) {
    std::u16string x = Utf16(a), y = Utf16(b);
    // One row of the table at a time.
    std::vector<int> row(y.size() + 1);
    // Row zero: reaching the first j units of the second text from nothing takes j insertions. The
    // row has at least one cell, so the final back() is valid for empty texts too.
    std::iota(row.begin(), row.end(), 0);
    for (size_t i = 1; i <= x.size(); ++i) {
        // Keeps the upper left neighbour, which the update in place would otherwise overwrite. For
        // "ab" against "b" the row goes from 0 1 to 1 1 and then 2 1, giving a distance of 1.
        int diagonal = row[0];
        row[0] = static_cast<int>(i);
        for (size_t j = 1; j <= y.size(); ++j) {
            int above = row[j];
            row[j] = std::min({row[j] + 1, row[j - 1] + 1, diagonal + (x[i - 1] == y[j - 1] ? 0 : 1)});
            diagonal = above;
        }
    }
    return row.back();
}

}  // namespace tidewind
