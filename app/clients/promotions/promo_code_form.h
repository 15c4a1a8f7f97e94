#pragma once
// The promotion form's state and its checks: a new promotion (one code or a
// series) or the conditions of an existing one. The id of a new promotion is
// fixed when the form opens, so a repeated save carries the same id.

#include "core/base/instant.h"
#include "core/base/json.h"

#include <cstdint>
#include <optional>
#include <string>
#include <variant>

namespace nurv {

struct PromoCodeFormState {
    bool existing = false;
    std::string id;
    std::string name;
    std::string loadedName;  // an existing promotion's name as it is stored
    std::string code;
    std::string quantity = "1";
    std::string discountType = "percent";  // or "fixed"
    std::string discountValue = "10";
    bool totalUnlimited = false;
    std::string totalLimit = "1";
    bool perClientUnlimited = false;
    std::string perClientLimit = "1";
    bool newClientsOnly = false;
    std::optional<Instant> start;  // local time
    std::optional<Instant> end;
    std::optional<std::string> error;
    std::optional<std::string> discountError;  // shown under the discount's field
    std::size_t codeCount = 0;                 // existing promotion
};

// The state the campaign editor ("Новый промокод / серия") starts from.
using PromoCampaignEditorState = PromoCodeFormState;

PromoCodeFormState newPromoCodeForm(std::string id);
PromoCodeFormState promoCodeFormFor(const Json& campaign);

// The refusal of the typed discount: a fixed one is money (typedMoneyRefusal,
// then "Проверь размер скидки." for 0); a percentage is a number with up to
// two decimals above 0 and at most 100, anything else "Проверь размер
// скидки."; none when it is usable.
std::optional<std::string> promoDiscountRefusal(const PromoCodeFormState& form);

// The campaign object to save, or the message of the first check that fails.
std::variant<Json, std::string> checkPromoCodeForm(const PromoCodeFormState& form);

// "Коды: WELCOME и ещё 4. Состав серии сохраняется."
std::string existingCodesText(const PromoCodeFormState& form);
// DD.MM.YYYY HH:MM in local time, "без ограничения" when missing or unreadable.
std::string formatPromotionTime(const Json& value);
std::string formatPromotionTime(const std::optional<Instant>& moment);
// The four lines of a campaign's conditions.
std::string describeCampaignPolicy(const Json& campaign);
// The first three codes joined with ", ", " …" after them from four codes on.
std::string campaignCodesPreview(const Json& campaign);

}  // namespace nurv
