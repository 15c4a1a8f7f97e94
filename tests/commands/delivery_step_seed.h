#pragma once
// Stored commands for the delivery step's tests, beside the seed fixture:
// envelopes of the rental close and cash adjudication contracts under the
// seeded organization and device, rows changed behind the holder's back as
// a tool outside the application would change them, and a receipt that
// carries an adjudication reference.

#include "commands/database/client_pilot_database.h"
#include "core/base/json.h"

#include <cstdint>
#include <string>

namespace nurv::testing {

// A cash payout adjudication of the fixture payload under kPilotOrg and
// kPilotDevice, at the point and by the user of the envelope fixture.
Json seedAdjudicationEnvelope(const std::string& operationId, std::int64_t sequence);

// The envelope fixture's rental close under kPilotOrg and kPilotDevice: a
// final close whose deposit resolution is no exact cash deposit return.
Json seedUnsupportedCloseEnvelope(const std::string& operationId, std::int64_t sequence);

// The stored (canonical) text of an envelope and its digest.
struct SeedEnvelopeText {
    std::string text;
    std::string sha256;
};
SeedEnvelopeText seedEnvelopeText(const Json& envelope);

// Overwrites envelope_json or envelope_sha256 of a stored command: the
// identity trigger is lifted for this one update and put back as it was,
// in one transaction.
void tamperStoredCommand(SqliteDatabase& db, const std::string& operationId, const std::string& column,
                         const std::string& value);

// The receipt with an adjudication reference naming its own operation and
// request hash, which only an adjudication command's receipt may carry.
Json withAdjudicationReference(Json receipt);

}  // namespace nurv::testing
