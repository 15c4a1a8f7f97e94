#include "core/errors/server_rejection.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/errors_http.h"
#include "core/errors/person_error_text.h"
#include "core/errors/rejection_message_builders.h"
#include "core/errors/server_rejection_rules.h"
#include "core/errors/state_refusal_text.h"
#include "core/errors/stock_shortage_message.h"
#include "core/json/lenient_values.h"
#include "core/text/plain_error_text.h"

namespace nurv {

namespace {

std::string messageOf(const RejectionRule& rule, const Json& error, const std::optional<std::string>& detail) {
    switch (rule.outcome) {
        case RejectionOutcome::fixedMessage:
            return std::string(rule.text);
        case RejectionOutcome::depositCashShortage:
            return describeDepositCashShortage(error, detail);
        case RejectionOutcome::cashRefundShortage:
            return describeCashRefundShortage(error, detail, rule.text);
        case RejectionOutcome::payrollOverpaid:
            return describePayrollOverpaid(error, detail);
        case RejectionOutcome::bikeConflict:
            return describeBikeConflict(error, detail);
        case RejectionOutcome::clientBalanceShortage:
            return describeClientBalanceShortage(error, detail);
        case RejectionOutcome::partStockShortage:
            return describePartStockShortage(error, detail);
    }
    return std::string(rule.text);
}

// The failure's own text is shown to a person: secrets that a server or a
// lower layer echoed into it are redacted, and a raw server answer in it
// gives way to the server's message or a sentence for its status.
std::string textOrUnknown(const std::string& text) {
    return text.empty() ? std::string(kUnknownRejectionText) : personErrorText(text);
}

}  // namespace

std::string describeServerRejection(const Json& error, const std::optional<std::string>& detail) {
    std::string text;
    try {
        text = plainErrorText(jsonTextForm(error));
        const std::string haystack = toLowerText(text + " " + detail.value_or(std::string()));
        if (const RejectionRule* rule = findRejectionRule(haystack)) return messageOf(*rule, error, detail);
        if (std::optional<std::string> shortage = describeStockShortageText(text)) return *shortage;
    } catch (const std::exception&) {
        // A value that cannot even be written as text (a JSON object with
        // broken UTF-8) or read: the plain text as far as it was taken.
    }
    return textOrUnknown(text);
}

std::string describeServerRejection(const std::exception& error, const std::optional<std::string>& detail) {
    // A failure of the local store or of the system's files is no refusal:
    // it is told by its kind, its English text goes to the log only.
    if (std::optional<std::string> local = localFaultText(error)) return *local;
    // No answer at all (a deadline passed, no connection) is no refusal with
    // a reason: its sentence, never the program's own words.
    if (dynamic_cast<const DeadlineExceededError*>(&error) != nullptr ||
        dynamic_cast<const HttpClientError*>(&error) != nullptr) {
        return personErrorText(error);
    }
    // what-for-code: the refusal's text is read for its reason code
    return stateRefusalForPerson(error, describeServerRejection(Json(std::string(error.what())), detail));
}

std::string describeServerRejection(const std::exception_ptr& error, const std::optional<std::string>& detail) {
    if (error) {
        try {
            std::rethrow_exception(error);
        } catch (const std::exception& failure) {
            return describeServerRejection(failure, detail);
        } catch (...) {
        }
    }
    return describeServerRejection(Json(std::string()), detail);
}

}  // namespace nurv
