/*
 * Maps the entity type and id of a cash row to the owner of that row, and maps the owner to the
 * Russian text that tells staff where to cancel such a row instead. The second function takes the
 * owner the first one returns, and reads the entity type again just for the `other` owner, to find
 * a label. Neither keeps state between calls.
 */
#include "cash/shifts/corrections/cash_row_owner.h"

#include "cache/store/operation_labels.h"
#include "core/base/text.h"

#include <string>

namespace nurv {

CashRowOwner classifyCashRowOwner(std::string_view entityType, std::string_view entityId) {
    const std::string t = toLowerText(trimText(entityType));
    // Both must be blank: an empty type with an id matches no word below and ends as `other`.
    if (t.empty() && trimText(entityId).empty()) return CashRowOwner::standalone;
    if (t.starts_with("cash_correction_")) return CashRowOwner::cashCorrection;
    // Has to stand before the "rental" prefix test, which "rental_deposit" would also pass; a
    // deposit would then get the text about annulling the rental.
    if (t == "rental_deposit") return CashRowOwner::rentalDeposit;
    if (t.starts_with("rental")) return CashRowOwner::rental;
    if (t.starts_with("repair")) return CashRowOwner::repair;
    if (t == "business_operations" || t.starts_with("shop_sale")) return CashRowOwner::shopSale;
    // The same three words as in isAdvanceEntityType, which the advance correction requires; keep
    // the two lists equal.
    if (t == "payroll_advance" || t == "salary_advance" || t == "employee_advance") return CashRowOwner::payrollAdvance;
    if (t == "salary_payout" || t == "payroll_payout" || t == "salary_payment") return CashRowOwner::salaryPayout;
    if (t == "cash_adjustment") return CashRowOwner::cashAdjustment;
    return CashRowOwner::other;
}

std::optional<std::string> ownedCashRowExplanation(CashRowOwner owner, std::string_view entityType,
                                                   const std::string& rentalName) {
    // Without a default label, a compiler that warns about unhandled enumerators can point here
    // when an owner is added.
    switch (owner) {
        case CashRowOwner::standalone:
        case CashRowOwner::cashCorrection:
        case CashRowOwner::shopSale:
            return std::nullopt;
        case CashRowOwner::rental:
            return "Это деньги проката «" + rentalName +
                   "». Их отменяют вместе с прокатом: аннулирование уберёт доход из кассы встречной проводкой, договор "
                   "и "
                   "история сохранятся. Дальше сервер покажет, что именно изменится, и попросит подтверждение.";
        case CashRowOwner::rentalDeposit:
            return std::string("Залог принимается и возвращается в самом прокате; отдельной отмены у этой строки нет.");
        case CashRowOwner::repair:
            return std::string(
                "Это оплата ремонта. Её отменяют в самом ремонте: в карточке уменьшите оплату — касса пересчитается "
                "возвратом, ремонт станет неоплаченным.");
        case CashRowOwner::payrollAdvance:
            return std::string(
                "Аванс сейчас можно только исправить: сумму или способ выдачи. Полная отмена аванса требует обновления "
                "сервера.");
        case CashRowOwner::salaryPayout:
            return std::string(
                "Выплату зарплаты сейчас можно только исправить по способу выдачи (наличные или карта). Полная отмена "
                "выплаты требует обновления сервера.");
        case CashRowOwner::cashAdjustment:
            return std::string(
                "Корректировку кассы отменяет встречная корректировка: «Касса → Корректировка» на ту же сумму в "
                "обратную "
                "сторону с причиной.");
        case CashRowOwner::other: {
            // The operation by its name for staff, never by its code.
            const std::optional<std::string> name = operationOrRecordLabel(toLowerText(trimText(entityType)));
            // A type without a label gets the general sentence, so the raw code is not shown.
            return (name ? "Эту строку создала операция «" + *name + "»."
                         : std::string("Эту строку создала другая операция.")) +
                   " Отменить её можно только через эту операцию.";
        }
    }
    // Reached only by a value outside the listed enumerators.
    return std::nullopt;
}

}  // namespace nurv
