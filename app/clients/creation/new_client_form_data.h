#pragma once
// What the new client form hands to client creation.

#include <optional>
#include <string>

namespace nurv {

struct NewClientFormData {
    std::string lastName;    // trimmed
    std::string firstName;   // trimmed
    std::string middleName;  // trimmed
    std::string phone;       // canonical form
    // The phone as the operator typed it: the identity service's strict rule
    // reads it (the canonical form would pass ten digits starting with 8 as
    // a +7 number). Empty: the canonical form is used.
    std::string typedPhone;
    std::string referralSource;
    std::optional<std::string> passportScanFile;  // a scan that has finished
    // A scan still running when the form was saved (only without a finished
    // one); its result is attached by whoever holds it.
    bool passportScanInProgress = false;
    bool clubCardRequested = false;
    std::string registrationPromoCode;  // trimmed, upper-cased
};

}  // namespace nurv
