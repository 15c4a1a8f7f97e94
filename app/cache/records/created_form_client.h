#pragma once
// A client made from another form's «Добавить клиента»: the saved client and
// what the new client form took that the opening form uses too.

#include "cache/records/client_record.h"

#include <optional>
#include <string>

namespace nurv {

struct CreatedFormClient {
    ClientRecord client;
    // The form's "Промокод на прокат" (trimmed, upper-cased); empty: none.
    std::string promoCode;
    // The passport scan finished in the form; none without one.
    std::optional<std::string> passportPhotoFile;
};

}  // namespace nurv
