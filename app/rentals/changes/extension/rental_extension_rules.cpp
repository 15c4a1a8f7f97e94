/*
 * Derives an extension step from a tariff, labels it, checks the number of periods and keeps the
 * basis text in line with the payment method. Nothing is stored here: results depend on the
 * arguments, and for the short date also on the machine's time zone. A bad step or period count
 * throws StateError.
 */
#include "rentals/changes/extension/rental_extension_rules.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/lenient_values.h"

namespace nurv {

namespace {

constexpr std::int64_t kDay = 24 * 60;
constexpr std::int64_t kWeek = 7 * kDay;

}  // namespace

std::string extensionStepLabel(std::int64_t minutes) {
    // The largest unit that divides the minutes exactly wins, so nothing is rounded: 90 gives "90
    // мин", 1500 gives "25 ч" and 1440 gives "1 сут.".
    if (minutes % kDay != 0) {
        if (minutes % 60 == 0) return std::to_string(minutes / 60) + " ч";
        return std::to_string(minutes) + " мин";
    }
    const std::int64_t days = minutes / kDay;
    if (minutes % kWeek != 0) return std::to_string(days) + " сут.";
    return std::to_string(days) + " суток";
}

std::int64_t extensionStepMinutes(const Json& tariff) {
    const Json* extension = findMember(tariff, "extension_duration_minutes");
    std::int64_t step = extension == nullptr || extension->is_null() ? 0 : toIntLenient(*extension, 0);
    // Only a step below 1 falls back to the base duration. An extension of 20 with a base of 60
    // stays 20 and is refused below.
    if (step < 1) {
        const Json* base = findMember(tariff, "base_duration_minutes");
        step = base == nullptr || base->is_null() ? 0 : toIntLenient(*base, 0);
    }
    if (step < 30) throw StateError("У тарифа проката не задан шаг продления.");
    return step;
}

void requireExtensionPeriods(int periods) {
    if (periods < 1 || periods > kExtensionQuoteMaxPeriods) throw StateError("Продлить можно на 1–52 периода.");
}

std::string defaultExtensionBasis(const std::optional<std::string>& method) {
    if (!method) return "Продление согласовано с клиентом, оплата позже";
    if (*method == "cash") return "Клиент оплатил продление наличными";
    return "Клиент оплатил продление переводом";
}

std::string extensionBasisAfterMethodChange(const std::string& basis, const std::optional<std::string>& oldMethod,
                                            const std::optional<std::string>& newMethod) {
    const std::string trimmed = trimText(basis);
    // Trimming serves the comparison only; a text the user wrote goes back with its own spaces.
    if (trimmed.empty() || trimmed == defaultExtensionBasis(oldMethod)) return defaultExtensionBasis(newMethod);
    return basis;
}

std::string formatDateTimeShort(const Instant& moment) {
    return moment.toLocal().toQDateTime().toLocalTime().toString(QStringLiteral("dd.MM HH:mm")).toStdString();
}

}  // namespace nurv
