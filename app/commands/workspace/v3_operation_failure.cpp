#include "commands/workspace/v3_operation_failure.h"

#include "core/base/errors.h"
#include "core/base/json.h"
#include "core/errors/errors_pilot.h"

#include <algorithm>
#include <array>
#include <optional>
#include <string_view>
#include <typeinfo>
#include <variant>

namespace nurv {
namespace {

constexpr const char* kRentalUnconfirmedSaveMessage =
    "Не удалось подтвердить сохранение проката. Не создавай дубликат: проверь состояние этой заявки и повтори её "
    "отправку.";
constexpr const char* kRentalPriceChangedMessage =
    "Стоимость изменилась. Проверь новую сумму и подтверди её перед выдачей.";
constexpr const char* kOtherRentalFailureMessage =
    "Не удалось подтвердить сохранение проката. Сохрани введённые данные, проверь состояние этой заявки и повтори её "
    "отправку без создания дубликата.";
constexpr const char* kRentalPriceConfirmationCode = "rental_price_confirmation_required";

constexpr std::array<std::string_view, 64> kRecognisedRentalFailureCodes = {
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

struct RentalFailureCodeMessage {
    std::string_view code;
    const char* message;
};

constexpr std::array<RentalFailureCodeMessage, 20> kRentalFailureCodeMessages = {{
    {"rental_create_shift_required", "На выбранной точке нет открытой смены. Открой смену и повтори оформление."},
    {"rental_close_shift_required",
     "На выбранной точке нет подтверждённой открытой смены. Подключись к серверу, открой смену и повтори возврат."},
    {"rental_employee_unavailable",
     "Выбранный сотрудник недоступен на этой точке. Обнови список и выбери ответственного."},
    {"rental_context_scope_mismatch", "Точка или права изменились. Обнови данные оформления перед выдачей."},
    {"rental_profile_consent_unavailable",
     "Нет подтверждённого согласия клиента. Пройди активацию профиля; офлайн-согласие тоже должно быть подтверждено "
     "клиентом."},
    {"rental_client_blacklisted", "Клиент находится в чёрном списке. Выдача проката запрещена."},
    {"rental_client_state_unavailable", "Данные клиента недоступны или требуют обновления. Проверь карточку клиента."},
    {"client_mutation_baseline_refresh_required",
     "Для этого клиента нет актуальной сохранённой проверки. Подключись к серверу и повтори оформление. Введённые "
     "данные сохранены в форме."},
    {"rental_runtime_disabled", "Оформление проката в этом режиме пока не включено."},
    {"rental_runtime_models_unavailable",
     "Категории и тарифы проката ещё не загружены. Обнови данные и повтори оформление."},
    {"rental_contract_start_stale",
     "Договор устарел: с его подготовки прошло больше 30 минут или обновились тарифы. Нажми «Договор» и дай клиенту "
     "подписать заново."},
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
}};

struct RentalFormatStage {
    std::string_view message;
    const char* stage;
};

constexpr std::array<RentalFormatStage, 13> kRentalFormatStages = {{
    {"rental_draft_client_integrity", "format_client_integrity"},
    {"Rental draft scope or clock changed", "format_scope_clock"},
    {"Invalid or duplicate rental item", "format_duplicate_item"},
    {"Selected bicycle or tariff is no longer available", "format_selection_missing"},
    {"Selected tariff does not match bicycle category", "format_bike_category"},
    {"Rental draft amount exceeds exact JSON integer range", "format_amount_range"},
    {"Select at least one bicycle", "format_no_bicycle"},
    {"Invalid rental form limits", "format_form_limits"},
    {"Duplicate or invalid rental selection", "format_form_selection"},
    {"Duplicate rental payment", "format_duplicate_payment"},
    {"Payment exceeds accepted rental price", "format_payment_exceeds"},
    {"Invalid rental form identity", "format_form_identity"},
    {"Invalid rental payment amount", "format_payment_amount"},
}};

std::string rentalFormatStageOf(std::string_view message) {
    for (const RentalFormatStage& row : kRentalFormatStages)
        if (row.message == message) return row.stage;
    return "format";
}

const char* rentalFailureMessageOf(const std::string& code) {
    for (const RentalFailureCodeMessage& row : kRentalFailureCodeMessages)
        if (row.code == code) return row.message;
    return kOtherRentalFailureMessage;
}

}  // namespace

bool isRecognisedRentalFailureCode(const std::string& code) {
    return std::find(kRecognisedRentalFailureCodes.begin(), kRecognisedRentalFailureCodes.end(), code) !=
           kRecognisedRentalFailureCodes.end();
}

std::string failureStageOf(const std::exception_ptr& failure) {
    if (!failure) return "none";
    try {
        std::rethrow_exception(failure);
    } catch (const NurvV3SnapshotCacheException&) {
        return "snapshot_cache";
    } catch (const RentalPriceChangedError&) {
        return "price_changed";
    } catch (const RentalSelectionError&) {
        return "rental_selection";
    } catch (const NurvV3ClientPilotRuntimeBindingException&) {
        return "binding";
    } catch (const PilotProblem&) {
        return "pilot_database";
    } catch (const ContractFormatError&) {
        // The strict readers of the command envelope and its payloads.
        return "command_factory";
    } catch (const FormatError& error) {
        // what-for-code: the reader's text names the failed stage
        return rentalFormatStageOf(error.what());
    } catch (const ArgumentError&) {
        return "argument";
    } catch (const StateError&) {
        return "state";
    } catch (const nlohmann::json::type_error&) {
        return "type";
    } catch (const std::bad_cast&) {
        return "type";
    } catch (const std::bad_variant_access&) {
        return "type";
    } catch (...) {
        return kUnclassifiedFailureCode;
    }
}

ClassifiedFailure classifyV3OperationFailure(const std::exception_ptr& failure) {
    ClassifiedFailure classified;
    std::optional<std::string> code;
    std::exception_ptr cause;
    if (failure) {
        try {
            std::rethrow_exception(failure);
        } catch (const RentalWorkspaceProblem& problem) {
            code = problem.code();
            cause = problem.cause();
        } catch (...) {
        }
    }
    if (!code) {
        classified.message = kRentalUnconfirmedSaveMessage;
        classified.code = kUnclassifiedFailureCode;
        classified.stage = failureStageOf(failure);
        return classified;
    }
    classified.code = isRecognisedRentalFailureCode(*code) ? *code : kUnclassifiedFailureCode;
    classified.stage = failureStageOf(cause);
    if (*code == kRentalPriceConfirmationCode && cause) {
        try {
            std::rethrow_exception(cause);
        } catch (const RentalPriceChangedError& changed) {
            classified.message = kRentalPriceChangedMessage;
            classified.amount = changed.newPriceKopecks();
            return classified;
        } catch (...) {
        }
    }
    classified.message = rentalFailureMessageOf(*code);
    return classified;
}

std::string describeRentalWorkspaceFailure(const std::exception_ptr& failure) {
    return classifyV3OperationFailure(failure).message;
}

std::string rentalFormReadFailedLogLine(const std::exception_ptr& failure) {
    std::string cause;
    try {
        if (failure) std::rethrow_exception(failure);
    } catch (const NurvV3RentalWorkspaceException& workspace) {
        cause = "workspace:" + workspace.code();
    } catch (...) {
    }
    if (cause.empty()) cause = failureStageOf(failure);
    return "nurv_v3:rental form_read_failed cause=" + cause;
}

}  // namespace nurv
