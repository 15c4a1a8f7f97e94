/*
 * Turns a set of commands into a submit request and turns the server's answer back into typed
 * receipts. The request builder refuses bad modes, commands or credentials with ArgumentError,
 * while the batch class and the decoder refuse with ContractFormatError, so a caller can tell its
 * own mistake from malformed wire data. Mode headers come from one shared builder, which also
 * rejects conflicting modes. Decoding runs from the outer object to the single receipts, then
 * applies the rules that span the whole answer; nothing is returned unless every step passes.
 */
#include "commands/wire/command_submit.h"

#include "commands/fields/command_syntax.h"
#include "commands/wire/wire_readers.h"
#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/json/contract_readers.h"
#include "core/json/contract_timestamps.h"

#include <set>

namespace nurv {

namespace {

constexpr const char* kCommandSubmitAdjudicationContract = "rental.cash_payout_adjudicate.v3";

// Returns the trimmed text, so the headers carry the credential without surrounding whitespace; a
// value of blanks alone counts as empty.
std::string commandSubmitTrimmedArgument(const std::string& value, const char* name) {
    std::string trimmed = trimText(value);
    if (trimmed.empty()) throw ArgumentError(std::string(name) + " must not be empty");
    return trimmed;
}

}  // namespace

CommandSubmitBatch::CommandSubmitBatch(std::vector<CommandEnvelope> commands) : commands_(std::move(commands)) {
    // Checks the member, not the parameter, because the parameter has already been moved from.
    if (commands_.empty() || commands_.size() > 100) throwContractFormatError("commands length must be 1..100");
    std::set<std::string> ids;
    for (const CommandEnvelope& command : commands_) {
        if (!ids.insert(command.operationId()).second) throwContractFormatError("operation_id must be unique");
    }
}

Json CommandSubmitBatch::toJson() const {
    Json commands = Json::array();
    for (const CommandEnvelope& command : commands_) commands.push_back(commandEnvelopeToJson(command));
    return Json::object({{"schema_version", 1}, {"commands", commands}});
}

std::map<std::string, std::string> buildPilotModeHeaders(bool partialPreserve, bool finalPreserveNoDeposit,
                                                         bool finalPreserveCashDepositReturn, bool cashAdjudication) {
    // The three close modes share one header name, so two at once would overwrite each other; the
    // sum catches that. For example, partial and one final mode give 2, which is refused, while 0
    // or 1 passes.
    const int closeModes = int(partialPreserve) + int(finalPreserveNoDeposit) + int(finalPreserveCashDepositReturn);
    if (cashAdjudication && closeModes > 0) throw ArgumentError("Cash adjudication must be selected separately");
    if (closeModes > 1) throw ArgumentError("Rental close modes must be selected separately");
    std::map<std::string, std::string> headers;
    if (cashAdjudication) headers["X-NURV-Cash-Adjudication"] = "1";
    if (partialPreserve) headers["X-NURV-Rental-Close"] = "partial-preserve-v1";
    if (finalPreserveNoDeposit) headers["X-NURV-Rental-Close"] = "final-preserve-no-deposit-v1";
    if (finalPreserveCashDepositReturn) headers["X-NURV-Rental-Close"] = "final-preserve-cash-deposit-return-v1";
    return headers;
}

CommandSubmitRequest buildCommandSubmitRequest(const CommandSubmitModes& modes,
                                               const CommandSubmitCredentials& credentials,
                                               const std::vector<Json>& commands) {
    // Any rental mode needs wire version 2. This is tested before the commands are looked at, so a
    // wrong mode is reported ahead of a bad batch.
    const bool rentalMode = modes.cashAdjudication || modes.rentalCreate || modes.partialPreserve ||
                            modes.finalPreserveNoDeposit || modes.finalPreserveCashDepositReturn;
    if (rentalMode && !modes.wire2) throw ArgumentError("Rental v3 requires atomic wire version 2");
    if (commands.empty() || commands.size() > 100) throw ArgumentError("commands.length must be in 1..100");
    std::size_t adjudications = 0;
    for (const Json& command : commands) {
        const Json* contract = findMember(command, "contract");
        if (contract && *contract == kCommandSubmitAdjudicationContract) ++adjudications;
    }
    // All or nothing: with three commands the count must be 3 when adjudication is selected and 0
    // when it is not. A mix, such as one adjudication among three, fails either way. A command
    // without a contract counts as not being one.
    if (adjudications != (modes.cashAdjudication ? commands.size() : 0))
        throw ArgumentError("Cash adjudication requires a selected dedicated batch");
    CommandSubmitRequest request;
    Json list = Json::array();
    std::set<std::string> ids;
    for (std::size_t i = 0; i < commands.size(); ++i) {
        // Works on a copy, since the id is rewritten below and the caller's command must keep its
        // own text.
        Json command = commands[i];
        const Json* id = findMember(command, "operation_id");
        // A missing id becomes empty text and is refused below; an id that is not a string is
        // taken as its JSON text, so the number 42 becomes "42".
        const std::string text = !id ? std::string() : id->is_string() ? id->get<std::string>() : id->dump();
        const std::string trimmed = trimText(text);
        if (trimmed.empty())
            throw ArgumentError("commands[" + std::to_string(i) + "].operation_id" + " must not be empty");
        // Uniqueness is judged after trimming, so "a" and " a " collide. The trimmed form is also
        // the one sent.
        if (!ids.insert(trimmed).second) throw ArgumentError("commands must use unique operation ids");
        command["operation_id"] = trimmed;
        list.push_back(command);
    }
    request.headers["X-Device-Id"] = commandSubmitTrimmedArgument(credentials.deviceId, "deviceId");
    request.headers["X-Device-Key"] = commandSubmitTrimmedArgument(credentials.deviceKey, "deviceKey");
    if (modes.rentalCreate) request.headers["X-NURV-Rental-Create"] = "3";
    // Conflicting modes surface here as ArgumentError, after the commands and the device
    // credentials have passed.
    for (const auto& [name, value] :
         buildPilotModeHeaders(modes.partialPreserve, modes.finalPreserveNoDeposit,
                               modes.finalPreserveCashDepositReturn, modes.cashAdjudication)) {
        request.headers[name] = value;
    }
    request.headers["X-NURV-Offline-Grant-Id"] =
        commandSubmitTrimmedArgument(credentials.offlineGrantId, "offlineGrantId");
    request.headers["X-NURV-Offline-Grant-Secret"] =
        commandSubmitTrimmedArgument(credentials.offlineGrantSecret, "offlineGrantSecret");
    if (modes.wire2) request.query["wire_version"] = "2";
    // The body keeps schema_version 1 even for wire version 2, which is announced only in the
    // query.
    request.body = Json::object({{"schema_version", 1}, {"commands", list}});
    return request;
}

CommandSubmitResponse decodeCommandSubmitResponse(const Json& answer, bool wire2) {
    requireJsonObjectValue(answer, "command submit response");
    // The exact key set is settled first, so the at() lookups below cannot miss.
    requireResponseKeySet(answer, {"schema_version", "receipts", "server_time"});
    CommandSubmitResponse response;
    response.schemaVersion = readIntegerField(answer.at("schema_version"), "schema_version");
    // Version 1 is accepted on either wire; version 2 only when the caller asked for wire 2.
    if (response.schemaVersion != 1 && !(wire2 && response.schemaVersion == 2))
        throwContractFormatError("schema_version must be 1");
    const Json& receipts = answer.at("receipts");
    if (!receipts.is_array()) throwContractFormatError("receipts must be an array");
    // Replaces whatever the reader reports with one fixed message for this field.
    try {
        response.serverTime = readIsoUtcTimestampField(answer.at("server_time"), "server_time");
    } catch (const ContractFormatError&) {
        throwContractFormatError("server_time must be an ISO-8601 UTC timestamp");
    }
    const bool schema2 = wire2 && response.schemaVersion == 2;
    for (const Json& receipt : receipts) response.receipts.push_back(parseCommandReceipt(receipt, schema2));
    if (!schema2) {
        // Runs after all receipts are parsed, so a malformed receipt is reported before a version
        // mismatch.
        for (const CommandReceipt& receipt : response.receipts) {
            if (receipt.schemaVersion != 1) throwContractFormatError("v1 response cannot contain v2 receipts");
        }
    }
    requireUtcTimestamp(response.serverTime, "server_time");
    if (schema2) {
        std::set<std::string> ids;
        for (const CommandReceipt& receipt : response.receipts) ids.insert(receipt.operationId);
        // Duplicates shrink the set: receipts for a, b, a give 2 ids against 3 receipts and are
        // refused. A version 1 answer skips this count and uniqueness test.
        if (response.receipts.empty() || response.receipts.size() > 100 || ids.size() != response.receipts.size())
            throwContractFormatError("v2 receipts require 1..100 unique operations");
        // The limit is measured on the answer rebuilt from the decoded values, so the spacing and
        // key order of the received text do not affect it.
        Json forms = Json::array();
        for (const CommandReceipt& receipt : response.receipts) forms.push_back(commandReceiptToJson(receipt));
        requireCanonicalJsonWithin4MiB(Json::object({{"schema_version", 2},
                                                     {"receipts", forms},
                                                     {"server_time", formatServerUtcTimestamp(response.serverTime)}}));
    }
    return response;
}

}  // namespace nurv
