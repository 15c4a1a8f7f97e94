#pragma once
// Errors of rentals, tariffs and layouts with a fixed text.

#include "core/base/errors.h"

namespace nurv {

class TariffCatalogInvalidError : public FormatError {
public:
    TariffCatalogInvalidError() : FormatError("NURV rental tariff catalog is invalid.") {}
};

class LayoutProfileShapeError : public FormatError {
public:
    LayoutProfileShapeError() : FormatError("NURV layout profile has an incompatible shape.") {}
};

// A rental request was saved locally but waits for the contract to be
// signed; the rental operation that raises it adds the contract intent.
class RentalContractPendingError : public StateError {
public:
    RentalContractPendingError()
        : StateError("Заявка сохранена локально. До подписи договора прокат и оплата не оформлены.") {}
};

}  // namespace nurv
