/*
 * Holds the fixed option lists as function-local statics, built at the first call and shared by
 * later callers, so the returned references stay valid.
 */
#include "rentals/screens/list/rental_filter_options.h"

namespace nurv {

// The choice for all statuses has an empty code, the others a named one.
const std::vector<ChoiceOption>& rentalStatusFilterOptions() {
    static const std::vector<ChoiceOption> options = {
        {QString(), QStringLiteral("Все")},
        {QStringLiteral("rental_active"), QStringLiteral("Активные")},
        {QStringLiteral("rental_late"), QStringLiteral("Просрочены")},
        {QStringLiteral("rental_unpaid"), QStringLiteral("Не оплачены")},
        {QStringLiteral("rental_closed"), QStringLiteral("Закрытые")},
        {QStringLiteral("rental_annulled"), QStringLiteral("Аннулированные")}};
    return options;
}

const std::vector<ChoiceOption>& rentalViewOptions(bool offersBoard) {
    static const std::vector<ChoiceOption> withBoard = {{QStringLiteral("list"), QStringLiteral("Список")},
                                                        {QStringLiteral("board"), QStringLiteral("Шахматка")}};
    // Copies the first option of the full list, so "list" must stay in front there.
    static const std::vector<ChoiceOption> listOnly = {withBoard.front()};
    return offersBoard ? withBoard : listOnly;
}

}  // namespace nurv
