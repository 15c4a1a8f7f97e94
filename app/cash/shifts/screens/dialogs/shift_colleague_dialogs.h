#pragma once
// The colleague dialogs of a shift: the picker offered right after an
// opening (check rows with initials, name and the "по графику" mark,
// "Работаю один" and "Добавить в смену · N"), and the simple list of
// "Добавить коллегу" that answers one employee.

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class QWidget;

namespace nurv {

struct ShiftColleagueChoice {
    std::int64_t employeeId = 0;  // local employee id
    std::string name;
    bool scheduledToday = false;
};

// The confirm button's label for the number of ticked rows.
std::string colleagueConfirmLabel(int chosen);

struct ShiftColleaguePickerParts {
    std::unique_ptr<QDialog> dialog;
    // The ticked ids in the order of the choices, once confirmed.
    std::shared_ptr<std::vector<std::int64_t>> chosen;
};

ShiftColleaguePickerParts buildShiftColleaguePicker(const std::vector<ShiftColleagueChoice>& choices,
                                                    QWidget* parent = nullptr);
// The chosen ids; none for "Работаю один" or a dialog closed otherwise.
QCoro::Task<std::optional<std::vector<std::int64_t>>> showShiftColleaguePicker(
    QPointer<QWidget> context, std::vector<ShiftColleagueChoice> choices);

// "Кто работает в смене?": the chosen employee's id, or none.
QCoro::Task<std::optional<std::int64_t>> pickShiftColleague(QPointer<QWidget> context,
                                                            std::vector<ShiftColleagueChoice> choices);

}  // namespace nurv
