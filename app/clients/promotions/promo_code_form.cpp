#include "clients/promotions/promo_code_form.h"

#include "core/base/text.h"
#include "core/crypto/identifiers.h"
#include "core/json/lenient_values.h"
#include "core/records/money_text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/text/typed_decimal.h"

#include <QRegularExpression>
#include <QString>

#include <charconv>
#include <cmath>

namespace nurv {
namespace {

std::optional<std::int64_t> wholeNumber(const std::string& text) {
    const std::string trimmed = trimText(text);
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(trimmed.data(), trimmed.data() + trimmed.size(), value);
    if (trimmed.empty() || error != std::errc() || end != trimmed.data() + trimmed.size()) return std::nullopt;
    return value;
}

std::optional<std::int64_t> policyLimit(const Json& policy, const char* key) {
    const Json* value = findMember(policy, key);
    if (value == nullptr || value->is_null()) return std::nullopt;
    return toIntLenient(*value, 1);
}

std::optional<Instant> policyTime(const Json& policy, const char* key) {
    const Json* value = findMember(policy, key);
    if (value == nullptr || !value->is_string()) return std::nullopt;
    const std::optional<Instant> at = Instant::parseIso8601(value->get<std::string>());
    if (!at) return std::nullopt;
    return at->toLocal();
}

Json utcOrNull(const std::optional<Instant>& moment) { return moment ? Json(moment->toUtc().toIso8601()) : Json(); }

Json limitOrNull(bool unlimited, std::int64_t limit) { return unlimited ? Json() : Json(limit); }

const Json& codesOf(const Json& campaign) {
    static const Json none = Json::array();
    const Json* codes = findMember(campaign, "codes");
    return codes != nullptr && codes->is_array() ? *codes : none;
}

std::string codeText(const Json& entry) { return jsonTextForm(entry.value("code", Json())); }

}  // namespace

PromoCodeFormState newPromoCodeForm(std::string id) {
    PromoCodeFormState form;
    form.id = std::move(id);
    return form;
}

namespace {

// The stored discount ("10.00", "250.50") as its field shows it: a share
// with a decimal comma and its hundredths only when it has them ("10",
// "12,50"), an amount as the screen writes amounts ("250,50"); a text that
// reads as neither stays as it stands.
std::string promoDiscountFieldText(const std::string& type, const std::string& stored) {
    if (type != "percent") return serverFieldAmount(stored);
    const std::optional<std::int64_t> hundredths = readTypedScaledInteger(stored, kKopeckFractionDigits);
    if (!hundredths) return stored;
    return decimalCommaText(static_cast<double>(*hundredths) / 100.0, *hundredths % 100 == 0 ? 0 : 2);
}

}  // namespace

PromoCodeFormState promoCodeFormFor(const Json& campaign) {
    PromoCodeFormState form;
    form.existing = true;
    // A campaign the server sent without an id still gets one of its own.
    const Json* id = findMember(campaign, "id");
    form.id = id == nullptr || id->is_null() ? generateUuidV4() : jsonTextForm(*id);
    form.name = jsonTextForm(campaign.value("name", Json()));
    form.loadedName = form.name;
    const Json& codes = codesOf(campaign);
    form.codeCount = codes.size();
    form.code = codes.empty() ? std::string() : codeText(codes.front());
    form.quantity = std::to_string(codes.size());
    const Json policy = campaign.value("policy", Json::object());
    form.discountType = jsonTextForm(policy.value("discount_type", Json("percent")));
    form.discountValue =
        promoDiscountFieldText(form.discountType, jsonTextForm(policy.value("discount_value", Json())));
    const std::optional<std::int64_t> total = policyLimit(policy, "max_uses");
    form.totalUnlimited = !total;
    form.totalLimit = std::to_string(total.value_or(1));
    const std::optional<std::int64_t> perClient = policyLimit(policy, "max_uses_per_client");
    form.perClientUnlimited = !perClient;
    form.perClientLimit = std::to_string(perClient.value_or(1));
    const Json* newOnly = findMember(policy, "new_clients_only");
    form.newClientsOnly = newOnly != nullptr && newOnly->is_boolean() && newOnly->get<bool>();
    form.start = policyTime(policy, "starts_at");
    form.end = policyTime(policy, "ends_at");
    return form;
}

std::optional<std::string> promoDiscountRefusal(const PromoCodeFormState& form) {
    const std::string outOfRange = "Проверь размер скидки.";
    if (form.discountType != "percent") {
        if (std::optional<std::string> refusal = typedMoneyRefusal(form.discountValue)) return refusal;
        if (*readTypedKopecks(form.discountValue) <= 0) return outOfRange;
        return std::nullopt;
    }
    const std::optional<std::int64_t> hundredths = readTypedScaledInteger(form.discountValue, kKopeckFractionDigits);
    if (!hundredths || *hundredths <= 0 || *hundredths > 10000) return outOfRange;
    return std::nullopt;
}

std::variant<Json, std::string> checkPromoCodeForm(const PromoCodeFormState& form) {
    const std::optional<std::int64_t> quantity = wholeNumber(form.quantity);
    const std::optional<std::int64_t> total = wholeNumber(form.totalLimit);
    const std::optional<std::int64_t> perClient = wholeNumber(form.perClientLimit);
    // The discount is sent with two decimals (formatKopecksTwoDecimals).
    const std::optional<std::int64_t> discount = form.discountType == "percent"
                                                     ? readTypedScaledInteger(form.discountValue, kKopeckFractionDigits)
                                                     : readTypedKopecks(form.discountValue);
    const std::string name = trimText(form.name);
    const std::string code = toUpperText(trimText(form.code));
    static const QRegularExpression codePattern(QStringLiteral("^[A-ZА-ЯЁ0-9][A-ZА-ЯЁ0-9_-]{2,31}$"),
                                                QRegularExpression::UseUnicodePropertiesOption);
    if (name.empty() || (!form.existing && !codePattern.match(toQString(code)).hasMatch()))
        return std::string("Укажи название и код из 3–32 букв, цифр, дефисов или подчёркиваний.");
    if (!quantity || *quantity < 1 || *quantity > 1000) return std::string("Количество кодов: от 1 до 1000.");
    if (const std::optional<std::string> refusal = promoDiscountRefusal(form)) return *refusal;
    if ((!form.totalUnlimited && (!total || *total < 1)) ||
        (!form.perClientUnlimited && (!perClient || *perClient < 1)))
        return std::string("Лимит должен быть положительным целым числом.");
    if (form.start && form.end && !(*form.end > *form.start)) return std::string("Окончание должно быть позже начала.");
    Json policy = Json::object();
    policy["discount_type"] = form.discountType == "percent" ? "percent" : "fixed";
    policy["discount_value"] = formatKopecksTwoDecimals(*discount);
    policy["max_uses"] = limitOrNull(form.totalUnlimited, total.value_or(0));
    policy["max_uses_per_client"] = limitOrNull(form.perClientUnlimited, perClient.value_or(0));
    policy["new_clients_only"] = form.newClientsOnly;
    policy["starts_at"] = utcOrNull(form.start);
    policy["ends_at"] = utcOrNull(form.end);
    Json result = Json::object();
    result["id"] = form.id;
    // An existing promotion's name left as it was goes back as it is stored.
    result["name"] = form.existing && form.name == form.loadedName ? form.name : name;
    result["code"] = code;
    result["quantity"] = *quantity;
    result["policy"] = std::move(policy);
    return result;
}

std::string existingCodesText(const PromoCodeFormState& form) {
    std::string text = "Коды: " + form.code;
    if (form.codeCount >= 2) text += " и ещё " + std::to_string(form.codeCount - 1);
    return text + ". Состав серии сохраняется.";
}

std::string formatPromotionTime(const std::optional<Instant>& moment) {
    return moment ? formatLocalDateTimeMinutes(*moment) : std::string("без ограничения");
}

std::string formatPromotionTime(const Json& value) {
    if (!value.is_string()) return "без ограничения";
    const std::optional<Instant> at = Instant::parseIso8601(value.get<std::string>());
    return formatPromotionTime(at);
}

std::string describeCampaignPolicy(const Json& campaign) {
    const Json policy = campaign.value("policy", Json::object());
    const auto limit = [&policy](const char* key) {
        const std::optional<std::int64_t> value = policyLimit(policy, key);
        return value ? std::to_string(*value) : std::string("без ограничений");
    };
    const std::string value = jsonTextForm(policy.value("discount_value", Json()));
    const std::string type = jsonTextForm(policy.value("discount_type", Json()));
    const Json* newOnly = findMember(policy, "new_clients_only");
    const bool onlyNew = newOnly != nullptr && newOnly->is_boolean() && newOnly->get<bool>();
    const std::string shown = type == "percent" ? value + "%" : serverMoneyText(policy.value("discount_value", Json()));
    return shown + " · кодов: " + std::to_string(codesOf(campaign).size()) +
           "\nОбщий лимит кода: " + limit("max_uses") + "; на клиента: " + limit("max_uses_per_client") + "\n" +
           (onlyNew ? "Только при регистрации нового клиента" : "Для всех клиентов") +
           "\nНачало: " + formatPromotionTime(policy.value("starts_at", Json())) +
           "; окончание: " + formatPromotionTime(policy.value("ends_at", Json()));
}

std::string campaignCodesPreview(const Json& campaign) {
    const Json& codes = codesOf(campaign);
    std::vector<std::string> first;
    for (std::size_t i = 0; i < codes.size() && i < 3; ++i) first.push_back(codeText(codes[i]));
    return joinTexts(first, ", ") + (codes.size() >= 4 ? " …" : "");
}

}  // namespace nurv
