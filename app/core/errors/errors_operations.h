/*
 * Defines refusals that split into two families: StateError for an operation that clashes with
 * what is already stored, and FormatError for a Galeon document of unacceptable size.
 * errorCategoryCode reports only the family, "state_error" or "format_error", so code that must
 * tell these refusals apart has to catch the concrete type. Two of them also keep the values
 * printed in their text, which spares a handler from parsing it.
 */
#pragma once
// Refusals of inventory, cash, repair, stock and shop operations with a
// fixed text; the revision conflicts of bikes and repairs are in
// errors_revision.h.

#include "core/base/errors.h"

#include <cstdint>
#include <string>
#include <utility>

namespace nurv {

class CashOperationReplayPending : public StateError {
public:
    CashOperationReplayPending()
        : StateError(
              "Предыдущая операция кассы уже сохранена. Откройте её историю и дождитесь подтверждения "
              "сервера перед новой операцией.") {}
};

class RepairIssuePendingAcknowledgement : public StateError {
public:
    RepairIssuePendingAcknowledgement()
        : StateError("Предыдущая выдача ремонта уже сохранена. Подтвердите просмотр перед повторной выдачей.") {}
};

// Derives from StateError, so a handler for OperationIdReusedError does not catch it; the same
// holds for StockOperationIdConflict.
class RepairIssueOperationConflict : public StateError {
public:
    RepairIssueOperationConflict() : StateError("Идентификатор выдачи ремонта уже используется с другими условиями.") {}
};

// Carries no revision numbers and is not a LocalRevisionConflict, unlike RepairRevisionConflict.
class RepairIssueRevisionConflict : public StateError {
public:
    RepairIssueRevisionConflict()
        : StateError("Ремонт изменился после открытия карточки. Обновите данные и подтвердите выдачу повторно.") {}
};

// The stock of a part changed between reading and recounting.
class StockRevisionConflict : public StateError {
public:
    // The base is initialised before the members, so the text is built from partName before the
    // move empties it. With expected 4 and current 6 the text names revision 4 as expected and 6
    // as current; the constructor does not compare them.
    StockRevisionConflict(std::string partName, std::int64_t expected, std::int64_t current)
        : StateError("Остаток «" + partName + "» изменился: ожидалась ревизия " + std::to_string(expected) +
                     ", текущая — " + std::to_string(current) + ". Обновите данные и повторите пересчёт."),
          partName_(std::move(partName)),
          expected_(expected),
          current_(current) {}
    const std::string& partName() const { return partName_; }
    std::int64_t expectedRevision() const { return expected_; }
    std::int64_t currentRevision() const { return current_; }

private:
    std::string partName_;
    std::int64_t expected_;
    std::int64_t current_;
};

class StockOperationIdConflict : public StateError {
public:
    StockOperationIdConflict() : StateError("Идентификатор складской операции уже использован другим действием.") {}
};

class GaleonDocumentTooLargeError : public FormatError {
public:
    // Both values are in bytes: size 12 with limit 10 gives "Galeon document is too large: 12
    // bytes, maximum is 10".
    GaleonDocumentTooLargeError(std::int64_t size, std::int64_t limit)
        : FormatError("Galeon document is too large: " + std::to_string(size) + " bytes, maximum is " +
                      std::to_string(limit)),
          size_(size),
          limit_(limit) {}
    std::int64_t size() const { return size_; }
    std::int64_t limit() const { return limit_; }

private:
    std::int64_t size_;
    std::int64_t limit_;
};

class GaleonDocumentEmptyError : public FormatError {
public:
    GaleonDocumentEmptyError() : FormatError("Galeon document is empty") {}
};

// The text asks the user only to acknowledge the saved sale, while CashOperationReplayPending asks
// to wait for the server's confirmation.
class ShopSaleReplayPending : public StateError {
public:
    ShopSaleReplayPending()
        : StateError("Предыдущая продажа уже сохранена. Подтвердите просмотр перед новой продажей.") {}
};

}  // namespace nurv
