/*
 * Decides whether a candidate version is newer than the installed one, first by the numbers in
 * both texts and, when these are equal, by the texts themselves.
 */
#include "core/update/update_version.h"

#include "core/base/text.h"

#include <cstdint>
#include <limits>
#include <vector>

namespace nurv {

namespace {

std::vector<std::uint64_t> digitRuns(std::string_view text) {
    std::vector<std::uint64_t> runs;
    std::size_t i = 0;
    while (i < text.size()) {
        if (text[i] < '0' || text[i] > '9') {
            ++i;
            continue;
        }
        std::uint64_t value = 0;
        bool fits = true;
        for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
            const auto digit = static_cast<std::uint64_t>(text[i] - '0');
            const auto max = static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max());
            // Tests for overflow of the signed 64-bit maximum before multiplying. After an
            // overflow the loop still consumes the remaining digits, so they do not start a run of
            // their own.
            if (value > (max - digit) / 10) fits = false;
            if (fits) value = value * 10 + digit;
        }
        runs.push_back(fits ? value : 0);
    }
    return runs;
}

// The text that stands for the same build: no leading "v"/"V", no trailing
// ".0" groups.
std::string comparableText(std::string_view version) {
    // "v3.0.0" becomes "3": the prefix goes first, then one ".0" per round.
    std::string text = trimText(version);
    if (!text.empty() && (text[0] == 'v' || text[0] == 'V')) text.erase(0, 1);
    while (text.size() > 2 && text.ends_with(".0")) text.resize(text.size() - 2);
    return text;
}

}  // namespace

bool isNewerThanInstalled(std::string_view candidate, std::string_view installed) {
    const std::vector<std::uint64_t> a = digitRuns(candidate);
    const std::vector<std::uint64_t> b = digitRuns(installed);
    const std::size_t length = std::max(a.size(), b.size());
    for (std::size_t i = 0; i < length; ++i) {
        const std::uint64_t left = i < a.size() ? a[i] : 0;
        const std::uint64_t right = i < b.size() ? b[i] : 0;
        // The first difference decides, so 3.1 is newer than 3.0.42.
        if (left != right) return left > right;
    }
    // Without this a blank candidate would count as newer than an installed version whose numbers
    // are all zero, since the texts differ.
    if (isBlank(candidate)) return false;
    return comparableText(candidate) != comparableText(installed);
}

}  // namespace nurv
