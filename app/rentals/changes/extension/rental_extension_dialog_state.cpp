/*
 * Works on a plain state struct that the dialog owns and passes to each call. Asking for a quote
 * raises the generation, and an answer is stored only if it carries that same number, so slow
 * answers cannot overwrite newer ones. Quote and failure exclude each other, and the choice is
 * handed out only when the confirm rule holds.
 */
#include "rentals/changes/extension/rental_extension_dialog_state.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/changes/extension/rental_extension_rules.h"
#include "rentals/operations/rules/payment_methods.h"
#include "rentals/operations/rules/rental_money.h"

#include <regex>

namespace nurv {

RentalExtensionDialogState extensionDialogStateFor(const std::string& rentalPaymentType) {
    RentalExtensionDialogState state;
    // The default state already stands for a transfer. Going through the setter moves the basis
    // along with the method, which assigning the field alone would not.
    if (normalizePaymentMethodCode(rentalPaymentType) == "cash") chooseExtensionPaymentMethod(state, "cash");
    return state;
}

std::int64_t beginExtensionQuote(RentalExtensionDialogState& state) {
    ++state.generation;
    state.quote.reset();
    state.failure.reset();
    return state.generation;
}

bool takeExtensionQuote(RentalExtensionDialogState& state, std::int64_t generation, RentalExtensionQuote quote) {
    // After requests 1 and 2, a late answer to 1 is dropped here and the dialog goes on waiting
    // for 2.
    if (generation != state.generation) return false;
    state.quote = std::move(quote);
    state.failure.reset();
    return true;
}

bool takeExtensionQuoteFailure(RentalExtensionDialogState& state, std::int64_t generation,
                               const std::string& errorText) {
    if (generation != state.generation) return false;
    state.quote.reset();
    state.failure = extensionQuoteFailureText(errorText);
    return true;
}

std::string extensionQuoteFailureText(const std::string& errorText) {
    // Anchored at the start, so only one leading prefix goes: "StateError: Bad state: x" becomes
    // "Bad state: x".
    static const std::regex prefix("^(Bad state|StateError): ");
    const std::string text =
        trimText(std::regex_replace(errorText, prefix, "", std::regex_constants::format_first_only));
    return text.empty() ? std::string("Не удалось рассчитать продление.") : text;
}

bool stepExtensionPeriods(RentalExtensionDialogState& state, int delta, int maxPeriods) {
    const int next = state.periods + delta;
    // A step past a limit is refused, not clamped: from 1, a delta of -1 leaves 1 and returns
    // false.
    if (next < 1 || next > maxPeriods || next == state.periods) return false;
    state.periods = next;
    return true;
}

std::string extensionPeriodsText(const RentalExtensionDialogState& state) {
    const std::string periods = std::to_string(state.periods);
    if (!state.quote) return periods + " ×";
    return periods + " × " + extensionStepLabel(state.quote->stepMinutes);
}

void chooseExtensionPaymentMethod(RentalExtensionDialogState& state, const std::optional<std::string>& method) {
    // Copied before the overwrite, because the basis rule needs the old method to recognize an
    // unedited default text.
    const std::optional<std::string> old = state.paymentMethod;
    state.paymentMethod = method;
    state.basis = extensionBasisAfterMethodChange(state.basis, old, method);
}

bool extensionConfirmEnabled(const RentalExtensionDialogState& state) {
    // The quote is tested first, since the next condition dereferences it.
    return state.quote && remainingAmountDue(*state.quote).isPositive() && !trimText(state.basis).empty();
}

std::optional<RentalExtensionChoice> extensionChoiceOf(const RentalExtensionDialogState& state) {
    if (!extensionConfirmEnabled(state)) return std::nullopt;
    return RentalExtensionChoice{*state.quote, state.paymentMethod, trimText(state.basis)};
}

}  // namespace nurv
