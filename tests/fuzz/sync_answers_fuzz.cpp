// The sync engine's readers of server answers that need no database: receipt
// probe answers with their attached operation result, operation command
// results and batches, the capabilities answer, the device registration
// answer and the lockout answer of a login. Each is read or refused with its documented FormatError (or
// ContractFormatError); a probe failure text never keeps a credential.

#include "core/base/errors.h"
#include "session/signin/device_registration.h"
#include "session/signin/sync_device_registrar.h"
#include "sync/outbox/outbox_status.h"
#include "sync/transport/operation_capabilities.h"
#include "sync/transport/operations_v1_submit.h"
#include "sync/transport/receipt_probe_answer.h"

#include "fuzz_support.h"

#include <regex>

namespace nurv {
namespace {

// Gives the fallback submission: readCommandResults uses it as a one-entry batch, and
// readProbeAnswer uses it when the answer carries no operation result. Its id "e1" is also the
// first event id readProbeAnswer asks about.
OutboxSubmission fixedSubmission() {
    OutboxSubmission submission;
    submission.id = "e1";
    submission.entity_type = std::string(outbox::kBusinessOperations);
    submission.entity_id = "op-1";
    submission.operation = "upsert";
    submission.payload = {{"id", "op-1"}, {"kind", "rental.close"}};
    // Sixty-four times "a" has the form of a hash that checkResult accepts: 64 lower-case hex
    // digits.
    submission.payload_hash = std::string(64, 'a');
    return submission;
}

// The submission an entry names, so that the identity checks can pass.
OutboxSubmission submissionNamedBy(const Json& entry) {
    // The fixed submission is the base, so entity_type stays the business operations one whatever
    // the entry says. An entry that is no object gives it back unchanged: "results": [1, 2] yields
    // two equal submissions.
    OutboxSubmission submission = fixedSubmission();
    if (!entry.is_object()) return submission;
    // Missing identity members become empty texts, while operation falls back to "upsert" and
    // revision to 1. An entry {"event_id": "e7"} gives id "e7", an empty entity_id and the payload
    // {"id": "", "kind": ""}.
    submission.id = memberText(entry, "event_id").value_or("");
    submission.entity_id = memberText(entry, "operation_id").value_or("");
    submission.payload = {{"id", submission.entity_id}, {"kind", memberText(entry, "kind").value_or("")}};
    submission.payload_hash = memberText(entry, "payload_hash").value_or("");
    submission.operation = memberText(entry, "operation").value_or("upsert");
    submission.revision = memberInteger(entry, "revision").value_or(1);
    return submission;
}

// Holds what must be true of a result once a reader has accepted it, whether it was read alone or
// in a batch.
void checkResult(const OperationCommandResult& result) {
    // Static, so the pattern is compiled once and not again on each input.
    static const std::regex hash("^[0-9a-f]{64}$");
    fuzz::require(std::regex_match(result.payload_hash, hash), "a result with a bad payload hash");
    fuzz::require(!result.event_id.empty() && !result.operation_id.empty() && !result.kind.empty(),
                  "a result without its identity");
    // The revision is optional: an absent one passes, 1 passes, 0 fails.
    fuzz::require(!result.revision || *result.revision > 0, "a result with a revision below 1");
    fuzz::require(!describeOperationResultError(result).empty(), "an empty error text");
}

// Tries the answer first as a single result and then as a batch. Each attempt has its own catch,
// so a refusal of one does not keep the other from running; an exception of an unrelated type
// escapes and ends the run.
void readCommandResults(const Json& answer) {
    try {
        checkResult(parseOperationCommandResult(answer));
    } catch (const ContractFormatError&) {
    }
    std::vector<OutboxSubmission> submissions;
    if (const Json* results = findMember(answer, "results"); results != nullptr && results->is_array()) {
        for (const Json& entry : *results) submissions.push_back(submissionNamedBy(entry));
    }
    // The first batch is built from the answer's own entries, so sizes and identities can agree;
    // the second is one fixed submission the answer mostly knows nothing of. Three entries give
    // batches of 3 and 1; without a results array the first batch is empty.
    for (const std::vector<OutboxSubmission>& batch : {submissions, std::vector<OutboxSubmission>{fixedSubmission()}}) {
        try {
            const std::vector<OperationCommandResult> results = readOperationCommandResults(answer, batch);
            fuzz::require(results.size() == batch.size(), "a result set of another size");
            for (const OperationCommandResult& result : results) checkResult(result);
        } catch (const ContractFormatError&) {
        }
    }
}

void readProbeAnswer(const Json& answer) {
    std::vector<std::string> eventIds = {"e1"};
    // The answer is also checked against the event id it names itself; otherwise only answers for
    // "e1" could get past a comparison of ids.
    if (const std::optional<std::string> id = memberString(answer, "event_id")) eventIds.push_back(*id);
    for (const std::string& eventId : eventIds) {
        try {
            const ReceiptRecoveryDecision decision = validateReceiptProbeResponse(answer, eventId);
            fuzz::require(!decision.status.empty(), "a probe decision without a status");
            const Json* result = findMember(answer, "operation_result");
            verifyProbeOperationResult(answer, decision, result ? submissionNamedBy(*result) : fixedSubmission());
        } catch (const FormatError&) {
        }
    }
}

void readProbeFailureText(std::string_view text) {
    const std::string redacted = redactProbeFailureText(text);
    fuzz::require(!redacted.empty() && redacted.find_first_of("\r\n") == std::string::npos, "not one line");
    // The size is counted in UTF-16 units after conversion, not in bytes: 500 Cyrillic letters are
    // within the limit although they take 1000 bytes.
    fuzz::require(QString::fromStdString(redacted).size() <= 500, "failure text over 500 characters");
    // A credential planted after any text is gone from what is stored.
    const std::string secret = "Zq7Secret42";
    if (text.find(secret) != std::string_view::npos) return;  // then the text itself holds it
    for (const char* key : {" password=", " token: ", " device_key=", " Authorization: Bearer "}) {
        // The text is cut to 200 bytes so that the longest planted line has 200 + 23 + 11 + 5 =
        // 239, well under the 500 limit. The cut may fall inside a multi-byte character, so
        // redaction meets broken UTF-8 too.
        const std::string planted = redactProbeFailureText(std::string(text.substr(0, 200)) + key + secret + " tail");
        fuzz::require(planted.find(secret) == std::string::npos, "a credential kept: " + planted);
    }
}

void readOtherAnswers(const Json& answer) {
    try {
        const OperationCapabilities capabilities = parseOperationCapabilities(answer);
        fuzz::require(capabilities.preferredTransport == outbox::kLegacySync ||
                          capabilities.preferredTransport == outbox::kOperationsV1,
                      "an unknown transport was read");
    } catch (const FormatError&) {
    }
    // Stands outside the try block: registration answers are read leniently here, and an exception
    // from this call would end the run.
    const DeviceRegistration registration = parseDeviceRegistrationResponse(answer);
    // Compares with the JSON value true itself, so a scope_all of 1 or "true" that was read as set
    // fails here.
    if (registration.scopeAll) fuzz::require(answer["scope_all"] == true, "scope_all read from no true");
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    // The two text readers come first because they take raw input; below them, input that is not
    // JSON returns early.
    readProbeFailureText(fuzz::inputText(data, size));
    fuzz::require(!loginLockoutMessage(std::string(fuzz::inputText(data, size))).empty(), "an empty lockout text");
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    readProbeAnswer(*answer);
    readCommandResults(*answer);
    readOtherAnswers(*answer);
    // The nested operation result is run again as an answer of its own, so one probe input also
    // reaches the command result readers.
    if (const Json* result = findMember(*answer, "operation_result")) readCommandResults(*result);
    return 0;
}
