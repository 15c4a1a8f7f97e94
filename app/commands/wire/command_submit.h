#pragma once
// The command submit wire: the batch of 1 to 100 commands, the request that
// carries it (query, headers and body, built and checked before anything is
// sent), the mode headers shared with receipt probes and the change pull,
// and the strict decoding of the answer.

#include "commands/envelope/command_envelope.h"
#include "commands/wire/command_receipt.h"
#include "core/base/instant.h"
#include "core/base/json.h"

#include <map>
#include <string>
#include <vector>

namespace nurv {

inline constexpr const char* kCommandSubmitPath = "api/v3/commands/submit";

class CommandSubmitBatch {
public:
    // 1..100 commands with distinct operation ids, else ContractFormatError.
    explicit CommandSubmitBatch(std::vector<CommandEnvelope> commands);
    const std::vector<CommandEnvelope>& commands() const { return commands_; }
    Json toJson() const;

private:
    std::vector<CommandEnvelope> commands_;
};

struct CommandSubmitResponse {
    std::int64_t schemaVersion = 1;
    std::vector<CommandReceipt> receipts;
    Instant serverTime;
};

// X-NURV-Cash-Adjudication and X-NURV-Rental-Close for the selected mode;
// ArgumentError when two are selected.
std::map<std::string, std::string> buildPilotModeHeaders(bool partialPreserve, bool finalPreserveNoDeposit,
                                                         bool finalPreserveCashDepositReturn,
                                                         bool cashAdjudication = false);

struct CommandSubmitModes {
    bool wire2 = false;
    bool cashAdjudication = false;
    bool rentalCreate = false;
    bool partialPreserve = false;
    bool finalPreserveNoDeposit = false;
    bool finalPreserveCashDepositReturn = false;
};

struct CommandSubmitCredentials {
    std::string deviceId;
    std::string deviceKey;
    std::string offlineGrantId;
    std::string offlineGrantSecret;
};

// What goes on the wire for one submit.
struct CommandSubmitRequest {
    std::map<std::string, std::string> query;
    std::map<std::string, std::string> headers;
    Json body;
};

// The checks of a submit in their order (ArgumentError, nothing sent),
// then the request. `commands` are commandEnvelopeToJson maps.
CommandSubmitRequest buildCommandSubmitRequest(const CommandSubmitModes& modes,
                                               const CommandSubmitCredentials& credentials,
                                               const std::vector<Json>& commands);

CommandSubmitResponse decodeCommandSubmitResponse(const Json& answer, bool wire2);

}  // namespace nurv
