#pragma once
// What the extension dialog holds and decides without widgets: the periods
// within the dialog's limit, the payment method with the basis that follows
// it, the quote of the newest request only, its failure text, and the
// choice the dialog closes with.

#include "rentals/changes/extension/rental_extension_quote.h"

#include <cstdint>
#include <optional>
#include <string>

namespace nurv {

// The dialog's result: the quote shown, the method ("transfer", "cash", or
// none for later) and the trimmed basis.
struct RentalExtensionChoice {
    RentalExtensionQuote quote;
    std::optional<std::string> paymentMethod;
    std::string basis;
};

struct RentalExtensionDialogState {
    int periods = 1;
    std::optional<std::string> paymentMethod = std::string("transfer");
    std::string basis = "Клиент оплатил продление переводом";
    std::optional<RentalExtensionQuote> quote;
    std::optional<std::string> failure;
    std::int64_t generation = 0;
};

// A new dialog's state for a rental paid by `rentalPaymentType`: a rental
// paid in cash proposes cash with its basis, any other one a transfer.
RentalExtensionDialogState extensionDialogStateFor(const std::string& rentalPaymentType);

// A new quote request: the next generation, with the quote and the failure
// cleared. Returns the generation the answer must carry.
std::int64_t beginExtensionQuote(RentalExtensionDialogState& state);
// The answer of a request; false (nothing changes) when a newer request was
// made since.
bool takeExtensionQuote(RentalExtensionDialogState& state, std::int64_t generation, RentalExtensionQuote quote);
bool takeExtensionQuoteFailure(RentalExtensionDialogState& state, std::int64_t generation,
                               const std::string& errorText);

// The error's text without a leading "Bad state: " or "StateError: ", or
// "Не удалось рассчитать продление." when that leaves nothing.
std::string extensionQuoteFailureText(const std::string& errorText);

// Periods by one step up or down within 1 and `maxPeriods`; true when they
// changed (the quote must then be asked again).
bool stepExtensionPeriods(RentalExtensionDialogState& state, int delta, int maxPeriods);
// "2 × 1 ч" with a quote, "2 ×" without.
std::string extensionPeriodsText(const RentalExtensionDialogState& state);

// The new method; the basis becomes the new method's default when it was
// blank or still the old method's default.
void chooseExtensionPaymentMethod(RentalExtensionDialogState& state, const std::optional<std::string>& method);

// "Продлить": a quote is shown, it asks a kopeck or more and the basis is
// not blank.
bool extensionConfirmEnabled(const RentalExtensionDialogState& state);
// The choice of a confirmable state, else none.
std::optional<RentalExtensionChoice> extensionChoiceOf(const RentalExtensionDialogState& state);

}  // namespace nurv
