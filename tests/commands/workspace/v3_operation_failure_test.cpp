// What a failed rental operation of the pilot tells the user and the log:
// the message of each code, the price change with and without its amount,
// unknown codes, plain errors outside the coded failure, and the stage of
// every kind of error.

#include "commands/workspace/v3_operation_failure.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/errors/errors_pilot.h"

#include <gtest/gtest.h>

#include <exception>
#include <functional>
#include <optional>
#include <string>
#include <typeinfo>
#include <vector>

namespace nurv {
namespace {

// Expected text for a coded failure that has no message of its own: a recognised code without its
// own text, an unrecognised code, or a price confirmation whose cause isn't a price change. It
// differs from the next constant in first asking the user to save the entered data.
const std::string kFailureOtherMessage =
    "Не удалось подтвердить сохранение проката. Сохрани введённые данные, проверь состояние этой заявки и повтори её "
    "отправку без создания дубликата.";
// Expected text when the failure is not a RentalWorkspaceProblem at all, so no code says how far
// the operation got. The null failure gets this text as well.
const std::string kFailureUnconfirmedMessage =
    "Не удалось подтвердить сохранение проката. Не создавай дубликат: проверь состояние этой заявки и повтори её "
    "отправку.";
// Expected only when two things hold together: the code is rental_price_confirmation_required and
// the cause is a RentalPriceChangedError. Either one alone falls back to a general message.
const std::string kFailurePriceMessage = "Стоимость изменилась. Проверь новую сумму и подтверди её перед выдачей.";

// Wraps an error as if it had been thrown and caught. The parameter is a template type taken by
// value because make_exception_ptr stores the static type it is given; a base class parameter
// would slice the error and the classifier would no longer see its real kind.
template <typename Error>
std::exception_ptr failureOf(Error error) {
    return std::make_exception_ptr(std::move(error));
}

// Builds the coded failure with a fixed English text, so a test that gets the right user message
// knows it came from the code and not from the exception's own text. The cause is nested inside
// the problem; leaving it out gives the stage "none".
std::exception_ptr workspaceProblem(const std::string& code, std::exception_ptr cause = nullptr) {
    return failureOf(RentalWorkspaceProblem(code, "Rental operation failed.", std::move(cause)));
}

// Produces a genuine type error of the JSON library by reading the number 5 as a string, rather
// than constructing one by hand.
std::exception_ptr jsonTypeError() {
    try {
        // The cast marks the result as deliberately dropped; only the exception matters here.
        static_cast<void>(Json(5).get<std::string>());
    } catch (...) {
        // The returned pointer shares ownership of the exception, so it stays valid after this
        // catch block ends.
        return std::current_exception();
    }
    // Reached only if the conversion did not throw. A null failure has the stage "none", so the
    // "json type" row, which expects "type", would then fail instead of passing unnoticed.
    return nullptr;
}

// One row of the message table. Both pointers refer to string literals, so rows can be copied
// freely and the code can serve as the trace label.
struct FailureMessageCase {
    const char* code;
    const char* message;
};

// Each row is sent through the classifier without a cause, which fixes the other fields: the stage
// must be "none" and the amount empty, while the code comes back unchanged.
TEST(V3OperationFailureTest, EachKnownCodeHasItsMessage) {
    // The 20 codes have 18 different texts. The two intake_closed codes share one, and so do
    // runtime_mutation_audit_identity_mismatch and rental_replay_identity_mismatch, so a change to
    // a shared text has to be made in both of its rows.
    const std::vector<FailureMessageCase> cases = {
        {"rental_create_shift_required", "На выбранной точке нет открытой смены. Открой смену и повтори оформление."},
        {"rental_close_shift_required",
         "На выбранной точке нет подтверждённой открытой смены. Подключись к серверу, открой смену и повтори возврат."},
        {"rental_employee_unavailable",
         "Выбранный сотрудник недоступен на этой точке. Обнови список и выбери ответственного."},
        {"rental_context_scope_mismatch", "Точка или права изменились. Обнови данные оформления перед выдачей."},
        {"rental_profile_consent_unavailable",
         "Нет подтверждённого согласия клиента. Пройди активацию профиля; офлайн-согласие тоже должно быть "
         "подтверждено клиентом."},
        {"rental_client_blacklisted", "Клиент находится в чёрном списке. Выдача проката запрещена."},
        {"rental_client_state_unavailable",
         "Данные клиента недоступны или требуют обновления. Проверь карточку клиента."},
        {"client_mutation_baseline_refresh_required",
         "Для этого клиента нет актуальной сохранённой проверки. Подключись к серверу и повтори оформление. Введённые "
         "данные сохранены в форме."},
        {"rental_runtime_disabled", "Оформление проката в этом режиме пока не включено."},
        {"rental_runtime_models_unavailable",
         "Категории и тарифы проката ещё не загружены. Обнови данные и повтори оформление."},
        {"rental_contract_start_stale",
         "Договор устарел: с его подготовки прошло больше 30 минут или обновились тарифы. Нажми «Договор» и дай "
         "клиенту подписать заново."},
        {"runtime_mutation_intake_closed",
         "Срок работы без подтверждения сервера истёк или новые операции недоступны. Восстанови соединение и обнови "
         "права."},
        {"runtime_binding_intake_closed",
         "Срок работы без подтверждения сервера истёк или новые операции недоступны. Восстанови соединение и обнови "
         "права."},
        {"runtime_mutation_audit_identity_mismatch",
         "Эта заявка уже сохранена с другими параметрами. Открой сохранённый прокат; не отправляй изменения как повтор "
         "выдачи."},
        {"rental_replay_identity_mismatch",
         "Эта заявка уже сохранена с другими параметрами. Открой сохранённый прокат; не отправляй изменения как повтор "
         "выдачи."},
        {"rental_partner_inventory_unsupported",
         "Партнёрский велосипед пока выдаётся в НУРВ 2.x: выдача 3.0 ещё не учитывает долю партнёра. Выбери другой "
         "велосипед или оформи прокат в НУРВ 2.x."},
        {"rental_contract_signature_required",
         "Для этой категории нужен подписанный договор клиента. Нажми «Договор», дай клиенту подписать и выдай снова."},
        {"rental_contract_not_signed", "Клиент ещё не подписал договор. Дождись подписи и выдай снова."},
        {"rental_contract_not_found", "Договор этой выдачи не найден. Подготовь договор заново кнопкой «Договор»."},
        {"rental_contract_terms_changed",
         "Условия изменились после подписи. Подготовь договор заново и дай клиенту подписать."},
    };
    // Pins the size of the table, so a row can't be added or lost without this number being
    // changed on purpose.
    ASSERT_EQ(cases.size(), 20u);
    for (const FailureMessageCase& c : cases) {
        // Names the code in the output of a failed expectation, since all rows run through the
        // same lines.
        SCOPED_TRACE(c.code);
        const ClassifiedFailure classified = classifyV3OperationFailure(workspaceProblem(c.code));
        EXPECT_EQ(classified.message, c.message);
        EXPECT_EQ(classified.code, c.code);
        EXPECT_EQ(classified.stage, "none");
        EXPECT_EQ(classified.amount, std::nullopt);
        // The short form that returns only the text has to agree with the full classification for
        // the same failure.
        EXPECT_EQ(describeRentalWorkspaceFailure(workspaceProblem(c.code)), c.message);
    }
    // Known codes without a message of their own take the last row.
    for (const char* code : {"runtime_mutation_failed", "runtime_binding_missing", "rental_bike_locally_reserved",
                             "rental_result_receipt_invalid", "runtime_mutation_input_invalid"}) {
        SCOPED_TRACE(code);
        // These codes are recognised, so they stay in the result for the log even though the user
        // sees the general text. An unrecognised code would be replaced by "unclassified", which
        // is what tells the two situations apart.
        const ClassifiedFailure classified = classifyV3OperationFailure(workspaceProblem(code));
        EXPECT_EQ(classified.message, kFailureOtherMessage);
        EXPECT_EQ(classified.code, code);
    }
}

// Walks one code through three causes and then one cause through a different code. The message and
// the amount depend on the pair, whereas the stage follows the cause alone.
TEST(V3OperationFailureTest, APriceChangeNeedsItsCauseForTheAmount) {
    // The full match: 123450 given to the nested error must come out as the amount, unchanged and
    // as a 64-bit integer.
    const ClassifiedFailure changed = classifyV3OperationFailure(
        workspaceProblem("rental_price_confirmation_required", failureOf(RentalPriceChangedError(123450))));
    // The braces fill the fields in the order message, code, stage, amount. Comparing whole values
    // means that no field can drift without the test noticing.
    EXPECT_EQ(changed, (ClassifiedFailure{kFailurePriceMessage, "rental_price_confirmation_required", "price_changed",
                                          std::int64_t{123450}}));

    // With a StateError as cause there is no new price to show, so asking the user to confirm one
    // would make no sense. The text becomes the general one, but the code is kept and the stage
    // reports "state".
    const ClassifiedFailure otherCause = classifyV3OperationFailure(
        workspaceProblem("rental_price_confirmation_required", failureOf(StateError("Нет связи"))));
    EXPECT_EQ(otherCause,
              (ClassifiedFailure{kFailureOtherMessage, "rental_price_confirmation_required", "state", std::nullopt}));
    // Without a cause the outcome is the same except for the stage, which is "none".
    const ClassifiedFailure noCause =
        classifyV3OperationFailure(workspaceProblem("rental_price_confirmation_required"));
    EXPECT_EQ(noCause,
              (ClassifiedFailure{kFailureOtherMessage, "rental_price_confirmation_required", "none", std::nullopt}));

    // A price change under another code is no price confirmation.
    const ClassifiedFailure otherCode =
        classifyV3OperationFailure(workspaceProblem("runtime_mutation_failed", failureOf(RentalPriceChangedError(9))));
    EXPECT_EQ(otherCode,
              (ClassifiedFailure{kFailureOtherMessage, "runtime_mutation_failed", "price_changed", std::nullopt}));
}

// An unrecognised code is not passed on to the result. The cause is still examined, so the stage
// remains useful for finding out what happened.
TEST(V3OperationFailureTest, AnUnknownCodeIsUnclassifiedWithTheStageOfItsCause) {
    struct Case {
        const char* code;
        std::exception_ptr cause;
        const char* stage;
    };
    // The rows pair unrecognised codes with different causes. The upper-case row shows that codes
    // are compared with regard to case: rental_client_blacklisted in lower case has its own
    // message, while this spelling gets the general text and "unclassified".
    const std::vector<Case> cases = {
        {"rental_unknown_problem", nullptr, "none"},
        {"rental_unknown_problem", failureOf(PilotProblem("uuid_invalid", "Invalid UUID.")), "pilot_database"},
        {"", failureOf(FormatError("Select at least one bicycle")), "format_no_bicycle"},
        {"RENTAL_CLIENT_BLACKLISTED", failureOf(ArgumentError("x")), "argument"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        // Copies the exception pointer, not the exception, so the row and the problem refer to the
        // same cause.
        const ClassifiedFailure classified = classifyV3OperationFailure(workspaceProblem(c.code, c.cause));
        EXPECT_EQ(classified, (ClassifiedFailure{kFailureOtherMessage, "unclassified", c.stage, std::nullopt}));
    }
}

// Takes the same errors that serve elsewhere as causes and passes them bare. Without the
// RentalWorkspaceProblem around them the message, code and amount are the same in every row, and
// only the stage varies.
TEST(V3OperationFailureTest, AFailureOutsideTheCodedOneAsksNotToDuplicate) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* stage;
    };
    // The "price change alone" row is the telling one: its stage is "price_changed", yet it
    // carries neither the price message nor the 100 as an amount, because both require the coded
    // failure around it.
    const std::vector<Case> cases = {
        {"format", failureOf(FormatError("Select at least one bicycle")), "format_no_bicycle"},
        {"pilot problem", failureOf(PilotProblem("uuid_invalid", "Invalid UUID.")), "pilot_database"},
        {"price change alone", failureOf(RentalPriceChangedError(100)), "price_changed"},
        {"workspace exception", failureOf(NurvV3RentalWorkspaceException("workspace_invalidated")), "unclassified"},
        {"none", nullptr, "none"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(classifyV3OperationFailure(c.failure),
                  (ClassifiedFailure{kFailureUnconfirmedMessage, "unclassified", c.stage, std::nullopt}));
    }
}

// Covers the choice of stage directly, without messages. The type of the error decides first; for
// a FormatError the text then selects a finer stage.
TEST(V3OperationFailureTest, EachKindOfErrorHasItsStage) {
    struct Case {
        const char* name;
        std::exception_ptr failure;
        const char* stage;
    };
    // Form texts must match exactly: "Select at least one bicycle" gives "format_no_bicycle", but
    // with a trailing dot only "format". The same text in a ContractFormatError stays
    // "command_factory", so that type has to be tested before the texts. A coded failure passed in
    // itself is "unclassified", as its cause is not looked into here, and so is a thrown int,
    // which a handler for std::exception alone would miss.
    const std::vector<Case> cases = {
        {"none", nullptr, "none"},
        {"snapshot cache", failureOf(NurvV3SnapshotCacheException("inventory_snapshot_scope_mismatch")),
         "snapshot_cache"},
        {"price change", failureOf(RentalPriceChangedError(1)), "price_changed"},
        {"selection",
         failureOf(RentalSelectionError("rental_selection_missing", "Rental selection is no longer valid.")),
         "rental_selection"},
        {"binding", failureOf(NurvV3ClientPilotRuntimeBindingException("runtime_binding_missing")), "binding"},
        {"pilot database", failureOf(PilotProblem("uuid_invalid", "Invalid UUID.")), "pilot_database"},
        {"command factory", failureOf(ContractFormatError("payload must be an object")), "command_factory"},
        {"command factory with a form message", failureOf(ContractFormatError("Select at least one bicycle")),
         "command_factory"},
        {"format rental_draft_client_integrity", failureOf(FormatError("rental_draft_client_integrity")),
         "format_client_integrity"},
        {"format Rental draft scope or clock changed", failureOf(FormatError("Rental draft scope or clock changed")),
         "format_scope_clock"},
        {"format Invalid or duplicate rental item", failureOf(FormatError("Invalid or duplicate rental item")),
         "format_duplicate_item"},
        {"format Selected bicycle or tariff is no longer available",
         failureOf(FormatError("Selected bicycle or tariff is no longer available")), "format_selection_missing"},
        {"format Selected tariff does not match bicycle category",
         failureOf(FormatError("Selected tariff does not match bicycle category")), "format_bike_category"},
        {"format Rental draft amount exceeds exact JSON integer range",
         failureOf(FormatError("Rental draft amount exceeds exact JSON integer range")), "format_amount_range"},
        {"format Select at least one bicycle", failureOf(FormatError("Select at least one bicycle")),
         "format_no_bicycle"},
        {"format Invalid rental form limits", failureOf(FormatError("Invalid rental form limits")),
         "format_form_limits"},
        {"format Duplicate or invalid rental selection",
         failureOf(FormatError("Duplicate or invalid rental selection")), "format_form_selection"},
        {"format Duplicate rental payment", failureOf(FormatError("Duplicate rental payment")),
         "format_duplicate_payment"},
        {"format Payment exceeds accepted rental price",
         failureOf(FormatError("Payment exceeds accepted rental price")), "format_payment_exceeds"},
        {"format Invalid rental form identity", failureOf(FormatError("Invalid rental form identity")),
         "format_form_identity"},
        {"format Invalid rental payment amount", failureOf(FormatError("Invalid rental payment amount")),
         "format_payment_amount"},
        {"format with a trailing dot", failureOf(FormatError("Select at least one bicycle.")), "format"},
        {"other format", failureOf(FormatError("Invalid schedule shape")), "format"},
        {"argument", failureOf(ArgumentError("accessToken must be a non-empty text")), "argument"},
        {"state", failureOf(StateError("Нет активной сессии")), "state"},
        {"json type", jsonTypeError(), "type"},
        {"bad cast", failureOf(std::bad_cast()), "type"},
        {"coded mutation failure", workspaceProblem("runtime_mutation_failed"), "unclassified"},
        {"other app error", failureOf(ApiHttpError(500, "{}")), "unclassified"},
        {"not a std exception", failureOf(42), "unclassified"},
    };
    for (const Case& c : cases) {
        // Several rows expect the same stage, so the row's name is needed to find the failing one.
        SCOPED_TRACE(c.name);
        EXPECT_EQ(failureStageOf(c.failure), c.stage);
    }
}

// The log line for a failed form read treats the workspace exception specially: it prints
// "workspace:" and the exception's code, where failureStageOf would give just "unclassified".
// Other errors are named by their stage.
TEST(V3OperationFailureTest, AFailedFormReadNamesTheWorkspaceCodeOrTheStage) {
    EXPECT_EQ(rentalFormReadFailedLogLine(failureOf(NurvV3RentalWorkspaceException("workspace_invalidated"))),
              "nurv_v3:rental form_read_failed cause=workspace:workspace_invalidated");
    EXPECT_EQ(rentalFormReadFailedLogLine(failureOf(NurvV3SnapshotCacheException("inventory_snapshot_expired"))),
              "nurv_v3:rental form_read_failed cause=snapshot_cache");
    // The finer stage chosen from the text of a FormatError reaches the log line too, not just the
    // broad "format".
    EXPECT_EQ(rentalFormReadFailedLogLine(failureOf(FormatError("Invalid rental form limits"))),
              "nurv_v3:rental form_read_failed cause=format_form_limits");
}

// Holds the recognised codes in full, including those with no message of their own. A code missing
// from the recognised set would lose its name in the classification and show up as "unclassified".
TEST(V3OperationFailureTest, OnlyTheSixtyFourCodesAreRecognised) {
    const std::vector<std::string> codes = {
        "runtime_mutation_contract_invalid",
        "runtime_mutation_command_count_invalid",
        "runtime_mutation_operation_identity_invalid",
        "runtime_mutation_intent_hash_invalid",
        "runtime_mutation_partial_group",
        "runtime_mutation_authority_mismatch",
        "runtime_mutation_command_authority_mismatch",
        "runtime_mutation_permission_denied",
        "runtime_mutation_time_mismatch",
        "runtime_mutation_envelope_invalid",
        "runtime_mutation_envelope_noncanonical",
        "runtime_mutation_shadow_mismatch",
        "runtime_mutation_input_invalid",
        "runtime_mutation_failed",
        "runtime_mutation_lifecycle_stale",
        "runtime_mutation_authority_unavailable",
        "runtime_mutation_scope_unavailable",
        "runtime_mutation_binding_unavailable",
        "runtime_mutation_binding_mismatch",
        "runtime_mutation_intake_closed",
        "runtime_mutation_concurrent_identity_change",
        "runtime_mutation_protected_cas_conflict",
        "runtime_mutation_audit_identity_mismatch",
        "runtime_mutation_audit_missing",
        "runtime_mutation_operation_identity_mismatch",
        "runtime_mutation_durable_result_missing",
        "runtime_binding_advance_mismatch",
        "runtime_binding_cas_invalid",
        "runtime_binding_changed",
        "runtime_binding_exact_grant_mismatch",
        "runtime_binding_exact_grant_missing",
        "runtime_binding_grant_hash_invalid",
        "runtime_binding_intake_closed",
        "runtime_binding_missing",
        "runtime_binding_payload_invalid",
        "runtime_binding_protection_failed",
        "runtime_binding_unprotectable",
        "runtime_binding_clock_rollback",
        "runtime_binding_boot_session_changed",
        "rental_price_confirmation_required",
        "rental_create_shift_required",
        "rental_close_shift_required",
        "rental_employee_unavailable",
        "rental_context_scope_mismatch",
        "rental_profile_consent_unavailable",
        "rental_client_blacklisted",
        "rental_client_state_unavailable",
        "client_mutation_baseline_refresh_required",
        "rental_runtime_disabled",
        "rental_runtime_models_unavailable",
        "rental_replay_identity_mismatch",
        "rental_bike_locally_reserved",
        "rental_card_activation_unavailable",
        "rental_card_verifier_unavailable",
        "rental_client_dependency_required",
        "rental_local_dependency_integrity",
        "rental_result_command_invalid",
        "rental_result_receipt_invalid",
        "rental_partner_inventory_unsupported",
        "rental_contract_signature_required",
        "rental_contract_not_found",
        "rental_contract_not_signed",
        "rental_contract_terms_changed",
        "rental_contract_start_stale",
    };
    // Guards the list itself: a code dropped from it would otherwise go untested without a sign.
    ASSERT_EQ(codes.size(), 64u);
    for (const std::string& code : codes) EXPECT_TRUE(isRecognisedRentalFailureCode(code)) << code;
    // Near misses that must be refused: a code carried by another exception type, the classifier's
    // own placeholder "unclassified", and a real code with a leading space or in capitals.
    // Matching is exact, with no trimming and no folding of case.
    for (const char* code : {"runtime_read_unavailable", "workspace_invalidated", "unclassified",
                             "rental_price_changed", " rental_client_blacklisted", "RENTAL_CLIENT_BLACKLISTED", ""}) {
        EXPECT_FALSE(isRecognisedRentalFailureCode(code)) << code;
    }
}

}  // namespace
}  // namespace nurv
