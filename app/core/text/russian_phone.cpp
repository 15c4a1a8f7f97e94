#include "core/text/russian_phone.h"

#include "core/base/text.h"

namespace nurv {

std::string normalizeRussianPhone(std::string_view phone) {
    std::string digits;
    digits.reserve(phone.size());
    for (const char c : phone) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    if (digits.size() == 10) return "+7" + digits;
    if (digits.size() == 11 && digits.front() == '8') return "+7" + digits.substr(1);
    if (digits.size() == 11 && digits.front() == '7') return "+" + digits;
    return trimText(phone);
}

std::vector<std::string> typedPhoneDigitForms(std::string_view text) {
    std::string digits;
    for (const char c : text) {
        if (c >= '0' && c <= '9') {
            digits.push_back(c);
        } else if (c != '+' && c != '(' && c != ')' && c != '-' && c != '.' && c != ' ' && c != '\t') {
            return {};
        }
    }
    if (digits.empty()) return {};
    std::vector<std::string> forms{digits};
    // Fewer digits say too little to be read as a phone.
    if (digits.front() == '8' && digits.size() >= 4) forms.push_back("7" + digits.substr(1));
    return forms;
}

std::string canonicalPhoneDigits(std::string_view phone) {
    std::string digits;
    for (const char c : normalizeRussianPhone(phone)) {
        if (c >= '0' && c <= '9') digits.push_back(c);
    }
    return digits;
}

bool isValidRussianPhone(std::string_view phone) {
    const std::string canonical = normalizeRussianPhone(phone);
    if (canonical.size() != 12 || canonical.compare(0, 2, "+7") != 0) return false;
    for (std::size_t i = 1; i < canonical.size(); ++i) {
        if (canonical[i] < '0' || canonical[i] > '9') return false;
    }
    return true;
}

}  // namespace nurv
