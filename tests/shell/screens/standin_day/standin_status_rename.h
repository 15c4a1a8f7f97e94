#pragma once
// Another desk renames a status word on the stand-in: the super-administrator
// publishes the status catalogue's next revision with the record's new title,
// over the catalogue as the stand-in starts it (revision 0).

#include "core/crypto/identifiers.h"
#include "support/standin_http.h"

#include <map>
#include <string>

namespace nurv::testing {

// The publication's answer (the read's when the catalogue could not be read).
inline StandinAnswer renameStatusFromAnotherDesk(const std::string& baseUrl, const std::string& recordId,
                                                 const std::string& title) {
    const StandinAnswer login =
        callStandin(baseUrl, "POST", "/api/auth/login", Json{{"login", "super"}, {"password", "velo-super"}});
    const std::map<std::string, std::string> headers{
        {"Authorization", "Bearer " + login.body.value("access_token", "")}};
    const StandinAnswer current = callStandin(baseUrl, "GET", "/api/v3/catalogs/status", std::nullopt, headers);
    if (current.status != 200) return current;
    Json records = current.body.at("document").at("records");
    for (Json& record : records)
        if (record.at("id") == recordId) record["title"] = title;
    return callStandin(baseUrl, "PUT", "/api/v3/catalogs/status",
                       Json{{"operation_id", generateUuidV4()},
                            {"expected_revision", 0},
                            {"reason", "Понятнее клиенту"},
                            {"records", records}},
                       headers);
}

}  // namespace nurv::testing
