// The command pipeline's v3 wire answers: the receipt probe, the submit, the
// change pull and its acknowledgement, each in both wire versions. Each is
// decoded or refused with its FormatError (the contract error is one); what
// is decoded keeps the contract's rules, and a pulled page splits into
// groups that hold every change once, in cursor order.

#include "commands/wire/change_pull.h"
#include "commands/wire/command_receipt.h"
#include "commands/wire/command_submit.h"
#include "commands/wire/receipt_probe.h"
#include "core/base/errors.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void checkReceipt(const CommandReceipt& receipt, bool wire2) {
    fuzz::require(!receipt.operationId.empty(), "a receipt without its operation");
    fuzz::require(receipt.requestHash.size() == 64, "a receipt with a bad request hash");
    fuzz::require(receipt.receiptSequence >= 0, "a receipt below sequence 0");
    fuzz::require(wire2 || receipt.schemaVersion == 1, "a version 2 receipt on wire 1");
}

void readProbe(const Json& answer, bool wire2) {
    try {
        const ReceiptProbeAnswer probe = decodeReceiptProbeAnswer(answer, wire2);
        if (probe.receipt) checkReceipt(*probe.receipt, wire2);
        fuzz::require(!probe.found || probe.identityMatch.has_value(), "a found receipt without its identity");
    } catch (const FormatError&) {
    }
}

void readSubmit(const Json& answer, bool wire2) {
    try {
        const CommandSubmitResponse response = decodeCommandSubmitResponse(answer, wire2);
        for (const CommandReceipt& receipt : response.receipts) checkReceipt(receipt, wire2);
    } catch (const FormatError&) {
    }
}

void readPull(const Json& answer, bool wire2) {
    try {
        const V3ChangePullResponse page = decodeChangePullResponse(answer, wire2);
        std::size_t grouped = 0;
        std::int64_t last = 0;
        for (const PulledChangeGroup& group : splitPulledChangeGroups(page.changes)) {
            fuzz::require(!group.empty(), "an empty change group");
            for (const PulledChange& change : group) {
                fuzz::require(change.cursor > last, "changes out of cursor order");
                last = change.cursor;
                pulledChangeToJson(change);
            }
            grouped += group.size();
        }
        fuzz::require(grouped <= page.changes.size(), "a change grouped twice");
    } catch (const FormatError&) {
    }
    try {
        const ChangeAckReceipt receipt = decodeChangeAckReceipt(answer);
        fuzz::require(receipt.cursor >= 0, "an acknowledgement below cursor 0");
    } catch (const FormatError&) {
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    for (const bool wire2 : {false, true}) {
        readProbe(*answer, wire2);
        readSubmit(*answer, wire2);
        readPull(*answer, wire2);
        try {
            checkReceipt(parseCommandReceipt(*answer, wire2), wire2);
        } catch (const FormatError&) {
        }
    }
    return 0;
}
