/*
 * Carries an annulment from preview to receipt. The preview is checked against the rental and
 * revision that were asked for, its blockers gate the button, and its operation id and token go
 * into the request. That request is kept in the dialog state, so a retry repeats the same
 * operation instead of starting another. The receipt is then matched with the kept ids, and a
 * failure is turned into text for the employee.
 */
#include "rentals/changes/annulment/rental_annulment.h"

#include "core/base/errors.h"
#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/json/lenient_values.h"
#include "sync/outbox/queued_before_direct.h"

#include <QString>

namespace nurv {

namespace {

std::string memberText(const Json& object, const char* key) {
    // A missing member and a null both read as empty text; other types are compared by their text
    // form.
    const Json* found = findMember(object, key);
    return found == nullptr || found->is_null() ? std::string() : jsonTextForm(*found);
}

}  // namespace

const std::vector<RentalAnnulmentReason>& rentalAnnulmentReasons() {
    // The codes travel in the request as they stand, and prepareRentalAnnulmentRequest tests for
    // "other" by name, so renaming that code means changing both places.
    static const std::vector<RentalAnnulmentReason> reasons = {{"test", "Тестовый прокат"},
                                                               {"entry_error", "Ошибка оформления"},
                                                               {"duplicate", "Дублирующий прокат"},
                                                               {"other", "Другая причина"}};
    return reasons;
}

Json rentalAnnulmentPreviewBody(const std::string& rentalId, std::int64_t expectedRevision) {
    return Json::object({{"rental_id", rentalId}, {"expected_revision", expectedRevision}});
}

bool rentalAnnulmentPreviewConfirms(const Json& preview, const std::string& rentalId, std::int64_t expectedRevision) {
    if (!preview.is_object()) return false;
    const Json* revision = findMember(preview, "revision");
    // The type is tested first because get<double> throws on a text. Comparing as double below
    // lets a revision sent as 7 or as 7.0 match 7.
    if (revision == nullptr || !revision->is_number()) return false;
    return memberText(preview, "version") == "rental_annulment.v1" && memberText(preview, "record_id") == rentalId &&
           revision->get<double>() == static_cast<double>(expectedRevision);
}

std::vector<std::string> rentalAnnulmentBlockers(const Json& preview) {
    std::vector<std::string> out;
    const Json* blockers = findMember(preview, "blockers");
    if (blockers == nullptr || !blockers->is_array()) return out;
    // A blocker that is not an object still adds an empty entry: the submit button looks at
    // whether the list is empty, so dropping the entry would unblock the annulment.
    for (const Json& blocker : *blockers) out.push_back(blocker.is_object() ? memberText(blocker, "message") : "");
    return out;
}

bool rentalAnnulmentInputsEnabled(const RentalAnnulmentDialogState& state) {
    // A kept request is sent unchanged, so edits made after it exists would have no effect on what
    // is sent.
    return !state.busy && !state.preparedRequest;
}

bool rentalAnnulmentSubmitEnabled(const RentalAnnulmentDialogState& state, const Json& preview) {
    return !state.busy && rentalAnnulmentBlockers(preview).empty();
}

std::string rentalAnnulmentSubmitCaption(const RentalAnnulmentDialogState& state) {
    return state.preparedRequest ? "Повторить подтверждение" : "Аннулировать";
}

std::optional<Json> prepareRentalAnnulmentRequest(RentalAnnulmentDialogState& state, const Json& preview) {
    // This must stay ahead of the checks and the building below: a retry has to carry the
    // operation_id of the first attempt, even if a new preview is passed in.
    if (state.preparedRequest) return state.preparedRequest;
    const std::string comment = trimText(state.comment);
    // QString counts UTF-16 units, where std::string would count bytes and take each Cyrillic
    // letter for two. "сбой" is 4 units and is refused, though it has 8 bytes.
    const bool commentOk = state.reasonCode != "other" || QString::fromStdString(comment).size() >= 6;
    // The word is trimmed but not case-folded, so "аннулировать" in small letters is refused.
    if (!state.accountingCorrectionConfirmed || trimText(state.word) != kRentalAnnulmentWord || !commentOk) {
        state.error = "Укажи причину, подтверди исправление учёта и введи АННУЛИРОВАТЬ.";
        return std::nullopt;
    }
    Json request = Json::object();
    request["rental_id"] = memberText(preview, "record_id");
    const Json* revision = findMember(preview, "revision");
    request["expected_revision"] = revision == nullptr ? Json() : *revision;
    request["operation_id"] = memberText(preview, "operation_id");
    request["preview_token"] = memberText(preview, "preview_token");
    request["reason_code"] = state.reasonCode;
    request["comment"] = comment;
    request["confirmation"] = kRentalAnnulmentWord;
    request["accounting_correction_confirmed"] = true;
    // Kept only once the checks have passed, so a refused press leaves the inputs open for
    // correction.
    state.preparedRequest = request;
    return request;
}

bool isValidRentalAnnulmentReceipt(const Json& receipt, const Json& request) {
    // Matching the operation as well as the rental keeps the receipt of another attempt from being
    // taken for this one.
    return receipt.is_object() && memberText(receipt, "status") == "annulled" &&
           memberText(receipt, "operation_id") == memberText(request, "operation_id") &&
           memberText(receipt, "record_id") == memberText(request, "rental_id");
}

std::string rentalAnnulmentFailureText(std::exception_ptr error) {
    // Rethrowing lets the handlers sort the stored exception by type; the pointer must not be
    // null.
    try {
        std::rethrow_exception(error);
    } catch (const QueuedOperationsUndelivered& waiting) {
        // Nothing was sent: the desk's queue goes first.
        return personErrorText(waiting);
    } catch (const ApiHttpError& http) {
        // A body that is no JSON object, or has no text in detail.message, falls through to the
        // common text at the end.
        if (const std::optional<Json> body = tryParseJson(http.body()); body && body->is_object()) {
            const Json* detail = findMember(*body, "detail");
            if (detail != nullptr && detail->is_object()) {
                const Json* message = findMember(*detail, "message");
                if (message != nullptr && message->is_string()) return message->get<std::string>();
            }
        }
    } catch (...) {
    }
    return "Подтверждение не получено. Повторная проверка использует тот же номер операции и не создаёт вторую "
           "корректировку.";
}

}  // namespace nurv
