#pragma once
// The audited correction of a stand-alone cash row on the next backend: the
// row itself is never rewritten; a correction writes a counter-row that
// reverses the value in force and, for a change, a replacement row with the
// new values, and stages one "cash_operation_correction.v1" business
// operation, all in one transaction.

#include "core/base/json.h"
#include "core/sqlite/sqlite_database.h"
#include "core/text/money.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

class BusinessOperationStore;
struct LoginRecord;

inline constexpr const char* kCashCorrectionAdminOnlyMessage =
    "Корректировать кассовые операции может только администратор или суперадминистратор.";
inline constexpr const char* kCashCorrectionAlreadyCancelledMessage = "Кассовая операция уже отменена.";
inline constexpr const char* kCashCorrectionReasonMessage = "Укажите причину корректировки от 3 до 500 символов.";
inline constexpr const char* kCashCorrectionAmountMessage = "Сумма должна быть больше нуля.";
inline constexpr const char* kCashCorrectionMethodMessage = "Выберите наличные, карту, перевод или онлайн.";
inline constexpr const char* kCashCorrectionStaleMessage =
    "Кассовая операция изменилась после открытия окна. Обновите историю и повторите.";

// The values a correction starts from, read when its dialog opens.
struct CashOperationCorrectionState {
    std::string cashOperationId;
    std::string direction;  // "income" or "expense"
    Money currentAmount;
    std::string currentPaymentMethod;
    std::int64_t expectedRevision = 1;
    bool cancelled = false;
    std::optional<std::string> pointId;
};

struct CashOperationCorrectionRequest {
    Money amount;
    std::string paymentMethod;
    std::string reason;
    bool cancel = false;
};

struct CashOperationCorrectionResult {
    std::string operationId;
};

// Trimmed, every run of white space made one blank.
std::string normalizeCorrectionReason(const std::string& reason);
// True for 3 to 500 characters.
bool isCorrectionReasonValid(const std::string& normalizedReason);

// A payment text as one of cash, card, transfer, online (by code or by the
// Russian word), else the trimmed lower-case text.
std::string normalizeCorrectionPaymentMethod(const std::string& method);
// The Russian text of a method code; another code as it is, trimmed.
std::string paymentMethodDisplayText(const std::string& code);

// Refuses (StateError) a decoded cash row without an id, one owned by
// another operation, or one without a usable amount.
void requireCorrectableCashRow(const Json& row);

// The payloads of the row's corrections, oldest first by occurred_at.
std::vector<Json> listCashOperationCorrections(SqliteDatabase& db, const std::string& cashOperationId);

// The correction state of the live cash row; refusals as StateError.
CashOperationCorrectionState loadCashOperationCorrectionState(BusinessOperationStore& store, const LoginRecord* login,
                                                              const std::string& cashOperationId);

struct CashOperationCorrectionInput {
    const LoginRecord* login = nullptr;
    std::string auditPointId;
    std::string reason;
    bool cancel = false;
    std::string correctionId;
    Money amount;
    std::string paymentMethod;
    CashOperationCorrectionState state;
};

// Records the correction; the same id with the same payload again writes
// nothing, any refusal writes nothing.
CashOperationCorrectionResult recordCashOperationCorrection(BusinessOperationStore& store,
                                                            const CashOperationCorrectionInput& input);

// The ids of the counter-row and of the replacement row of a correction.
std::string cashCorrectionReversalId(const std::string& correctionId, const std::string& rowInForceId);
std::string cashCorrectionReplacementId(const std::string& correctionId);

}  // namespace nurv
