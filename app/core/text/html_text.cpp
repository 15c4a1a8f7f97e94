/*
 * Copies the text in one pass, byte by byte, so the ampersand of an entity just written is never
 * escaped again; bytes of multi-byte UTF-8 characters match no case and go through unchanged.
 */
#include "core/text/html_text.h"

namespace nurv {

std::string escapeHtmlText(const std::string& text) {
    std::string escaped;
    escaped.reserve(text.size());
    for (const char c : text) {
        switch (c) {
            case '&':
                escaped += "&amp;";
                break;
            case '<':
                escaped += "&lt;";
                break;
            case '>':
                escaped += "&gt;";
                break;
            case '"':
                escaped += "&quot;";
                break;
            case '\'':
                escaped += "&#39;";
                break;
            case '/':
                escaped += "&#47;";
                break;
            default:
                escaped += c;
        }
    }
    return escaped;
}

}  // namespace nurv
