/*
 * Prepares an agreement for a partner with one caller's headers, reads the PIN out of the answer
 * and signs the agreement with another caller's headers. The two calls depend on each other: the
 * contract id in the signing path and the PIN both come from the preparation's body. The
 * preparation's answer is returned, and the signing's is handed out only through the pointer.
 */
#pragma once
// The seeded partner's agreement prepared by an administrator and signed by
// the partner with its PIN, over the stand-in's paths.

#include "core/base/json.h"

#include <map>
#include <string>

#include "support/standin_http.h"

namespace nurv::testing {

inline const char* const kSeededPartnerId = "5eed00a1-0000-4000-8000-000000000001";

// The preparation's answer (status 200 when prepared); the signing's answer
// under `signedAnswer` when given.
inline StandinAnswer prepareAndSignPartnerAgreement(const std::string& baseUrl,
                                                    const std::map<std::string, std::string>& admin,
                                                    const std::map<std::string, std::string>& partner,
                                                    StandinAnswer* signedAnswer = nullptr,
                                                    const std::string& pinOverride = {}) {
    // The operation id and the expected revision 1 are fixed, so this suits a partner record still
    // at its first revision.
    const StandinAnswer prepared = callStandin(baseUrl, "POST", "/api/partner-agreements/prepare",
                                               Json{{"operation_id", "7d7d7d7d-0000-4000-8000-000000000001"},
                                                    {"partner_id", kSeededPartnerId},
                                                    {"expected_partner_revision", 1},
                                                    {"text", std::string(120, 'x')},
                                                    {"identity_checked", true},
                                                    {"identity_check_note", "Паспорт проверен"}},
                                               admin);
    // Without a prepared contract there is nothing to sign: `signedAnswer` stays as the caller
    // left it.
    if (prepared.status != 200) return prepared;
    // An override lets a caller sign with a different PIN.
    const std::string pin = pinOverride.empty() ? prepared.body.value("pin", "") : pinOverride;
    const StandinAnswer answer =
        callStandin(baseUrl, "POST", "/api/partner-agreements/" + prepared.body.value("contract_id", "") + "/sign",
                    Json{{"pin", pin}}, partner);
    if (signedAnswer != nullptr) *signedAnswer = answer;
    return prepared;
}

}  // namespace nurv::testing
