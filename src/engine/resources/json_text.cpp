/*
 * Measures bracket nesting in one pass, so ParseJsonText can turn down deep text before parsing
 * it.
 */
#include "engine/resources/json_text.h"

namespace tidewind::engine {

bool JsonDepthWithin(std::string_view text, int maxDepth) {
    int depth = 0;
    bool inString = false, escaped = false;
    for (char c : text) {
        if (inString) {
            if (escaped)
                escaped = false;
            else if (c == '\\')
                escaped = true;
            else if (c == '"')
                inString = false;
            continue;
        }
        switch (c) {
            case '"':
                inString = true;
                break;
            case '[':
            case '{':
                // With maxDepth 2, "[[1]]" passes and "[[[" stops at its third bracket.
                if (++depth > maxDepth) return false;
                break;
            // Closers are not matched to openers; malformed text is left to the parser.
            case ']':
            case '}':
                --depth;
                break;
            default:
                break;
        }
    }
    return true;
}

}  // namespace tidewind::engine
