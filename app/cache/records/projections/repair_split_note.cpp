/*
 * Separates an optional split marker on the first line of a description from the note below it.
 * parseRepairSplitNote trims the text, breaks it into lines and tests the first; only a marked
 * line is searched for amounts, and unmarked text is returned whole as the note.
 */
#include "cache/records/projections/repair_split_note.h"

#include "core/base/text.h"
#include "core/json/lenient_double.h"

#include <optional>
#include <vector>

namespace nurv {

namespace {

constexpr std::string_view kSplitMarker = "KR_REPAIR_SPLIT";

// The result has at least one line, even for empty text, so the caller may take front() unchecked.
std::vector<std::string> splitLines(std::string_view text) {
    std::vector<std::string> lines;
    std::size_t start = 0;
    while (true) {
        const std::size_t end = text.find('\n', start);
        std::string_view line =
            text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start);
        if (end != std::string_view::npos && !line.empty() && line.back() == '\r') line.remove_suffix(1);
        lines.emplace_back(line);
        if (end == std::string_view::npos) break;
        start = end + 1;
    }
    return lines;
}

// The first run of digits, minus signs, points and commas right after
// `key` and "=" on the marker line, commas read as points; 0 without one.
Money splitNoteAmount(std::string_view line, std::string_view key) {
    const std::string marker = std::string(key) + "=";
    // An occurrence of the key with no number after it is skipped and the search goes on. The
    // first one with a number decides, even if that number turns out unreadable and gives 0.
    // "labor=1200,50" is read as 1200.50.
    for (std::size_t at = line.find(marker); at != std::string_view::npos; at = line.find(marker, at + 1)) {
        std::string number;
        for (std::size_t i = at + marker.size(); i < line.size(); ++i) {
            const char c = line[i];
            if ((c >= '0' && c <= '9') || c == '-' || c == '.') {
                number += c;
            } else if (c == ',') {
                number += '.';
            } else {
                break;
            }
        }
        if (number.empty()) continue;
        const std::optional<double> stated = parseDecimalReal(number);
        const std::optional<Money> amount = stated ? exactMoneyOf(*stated) : std::nullopt;
        return amount && !amount->isNegative() ? *amount : Money();
    }
    return Money();
}

}  // namespace

RepairSplitNote parseRepairSplitNote(std::string_view description) {
    RepairSplitNote split;
    const std::string text = trimText(description);
    if (text.empty()) return split;
    const std::vector<std::string> lines = splitLines(text);
    const std::string first = trimText(lines.front());
    // Searching backwards from position 0 can match only at the start, so this is a prefix test.
    if (first.rfind(kSplitMarker, 0) != 0) {
        split.note = text;
        return split;
    }
    split.has_marker = true;
    split.labor_amount = splitNoteAmount(first, "labor");
    split.parts_amount = splitNoteAmount(first, "parts");
    std::string rest;
    // Line breaks go only between the remaining lines, which come back joined by "\n" even where
    // the text had "\r\n".
    for (std::size_t i = 1; i < lines.size(); ++i) {
        if (i > 1) rest += '\n';
        rest += lines[i];
    }
    split.note = trimText(rest);
    return split;
}

}  // namespace nurv
