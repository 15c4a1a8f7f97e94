#include "clients/records/client_phone_rules.h"

#include "core/base/text.h"
#include "core/json/lenient_values.h"
#include "core/text/russian_phone.h"

namespace nurv {

namespace {

bool clientPhoneRulesAllDigits(std::string_view text) {
    if (text.empty()) return false;
    for (const char c : text) {
        if (c < '0' || c > '9') return false;
    }
    return true;
}

// The text without "(", ")", blanks and "-".
std::string clientPhoneRulesWithoutSeparators(std::string_view text) {
    std::string out;
    out.reserve(text.size());
    for (const char c : text) {
        if (c != '(' && c != ')' && c != ' ' && c != '-') out.push_back(c);
    }
    return out;
}

}  // namespace

std::optional<std::string> normalizeIdentityPhone(std::optional<std::string_view> phone) {
    const std::string text = phone ? trimText(*phone) : std::string();
    if (text.empty()) return std::nullopt;
    for (const char c : text) {
        const bool allowed = (c >= '0' && c <= '9') || c == '+' || c == '(' || c == ')' || c == ' ' || c == '-';
        if (!allowed) return std::nullopt;
    }
    const std::size_t plus = text.find('+');
    if (plus != std::string::npos) {
        if (plus != 0 || text.find('+', 1) != std::string::npos) return std::nullopt;
        const std::string digits = clientPhoneRulesWithoutSeparators(std::string_view(text).substr(1));
        if (!clientPhoneRulesAllDigits(digits)) return std::nullopt;
        if (digits.front() == '7') {
            if (digits.size() != 11) return std::nullopt;
        } else if (digits.size() < 8 || digits.size() > 15) {
            return std::nullopt;
        }
        return "+" + digits;
    }
    const std::string digits = clientPhoneRulesWithoutSeparators(text);
    if (!clientPhoneRulesAllDigits(digits)) return std::nullopt;
    if (digits.size() == 10 && digits.front() == '9') return "+7" + digits;
    if (digits.size() == 11 && (digits.front() == '7' || digits.front() == '8')) return "+7" + digits.substr(1);
    return std::nullopt;
}

std::string clientComparablePhone(const ClientRecord& client) {
    std::string phone = trimText(client.phone_normalized);
    if (phone.empty()) phone = client.phone;
    return normalizeRussianPhone(phone);
}

std::optional<std::string> clientEntityIdOf(const ClientRecord* client) {
    if (client == nullptr || !client->local_client_id) return std::nullopt;
    std::string id = trimText(*client->local_client_id);
    if (id.empty()) return std::nullopt;
    return id;
}

bool isSameClient(const ClientRecord& a, const ClientRecord& b) {
    const std::optional<std::string> idA = clientEntityIdOf(&a);
    const std::optional<std::string> idB = clientEntityIdOf(&b);
    if (idA && idB) return *idA == *idB;
    return a.id == b.id;
}

bool looseBoolValue(const Json& value) {
    if (value.is_boolean()) return value.get<bool>();
    if (value.is_number_integer()) return value.get<std::int64_t>() != 0;
    if (value.is_number()) return value.get<double>() != 0;
    const std::string text = toLowerText(trimText(jsonTextForm(value)));
    return text == "true" || text == "1" || text == "yes";
}

int legacyFlagToInt(const Json& value) {
    if (value.is_boolean()) return value.get<bool>() ? 1 : 0;
    const std::string text = jsonTextForm(value);
    return text == "1" || toLowerText(text) == "true" ? 1 : 0;
}

}  // namespace nurv
