// The register's and card terminal's answers as the server relays them: the
// shift answer, one operation and the payments of a subject with their
// refunds. Each is read or refused with its documented FormatError; what is
// read keeps its own rules (a known operation kind).

#include "cash/shifts/register/kassa_shift_answer.h"
#include "core/base/errors.h"
#include "fiscal/api/kassa_operation.h"
#include "fiscal/receipts/kassa_subject_payments.h"

#include "fuzz_support.h"

namespace nurv {
namespace {

void readShift(const Json& answer) {
    try {
        const KassaShiftAnswer shift = parseKassaShiftAnswer(answer);
        fuzz::require(!shift.state.empty(), "a shift without a state");
        for (const bool opening : {true, false}) {
            fuzz::require(!kassaShiftResultMessage(nullptr, opening, shift).empty(), "an empty shift message");
        }
    } catch (const FormatError&) {
    }
}

void checkOperation(const KassaOperation& operation) {
    fuzz::require(operation.kind == "sale" || operation.kind == "refund", "an operation of another kind");
}

void readOperation(const Json& answer) {
    try {
        checkOperation(parseKassaOperation(answer));
    } catch (const FormatError&) {
    }
}

void readPayments(const Json& answer) {
    try {
        const std::vector<KassaSubjectPayments> payments = readKassaSubjectPayments(answer);
        for (const KassaSubjectPayments& payment : payments) {
            for (const KassaOperation& refund : payment.refunds) checkOperation(refund);
            if (payment.operation) checkOperation(*payment.operation);
        }
        refundableTerminalPayments(payments);
        missingReceiptOperations(payments);
    } catch (const FormatError&) {
    }
}

}  // namespace
}  // namespace nurv

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    using namespace nurv;
    const std::string ended = withFinalPeriod(std::string(fuzz::inputText(data, size)));
    fuzz::require(!ended.empty() && ended.back() == '.', "a message without its final period");
    const std::optional<Json> answer = fuzz::inputJson(data, size);
    if (!answer) return 0;
    readShift(*answer);
    readOperation(*answer);
    readPayments(*answer);
    return 0;
}
