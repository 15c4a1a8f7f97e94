#pragma once
// The parts every date and time picker of the program shares: a calendar in
// Russian (month and day names, weeks from Monday) and the buttons
// "Выбрать" and "Отмена", in a dialog themed as the application (a dialog is
// a window of its own and does not take the main window's theme).

#include <QDate>
#include <QLocale>
#include <QString>

class QCalendarWidget;
class QDialog;
class QDialogButtonBox;
class QWidget;

namespace nurv {

// Russian (Russia): the locale of the pickers' month and day names.
QLocale russianLocale();

// A calendar between `first` and `last` with `selected` chosen.
QCalendarWidget* makeRussianCalendar(QDate first, QDate last, QDate selected, QWidget* parent);

// "Выбрать" (accepts, the kit's filled button) and "Отмена" (rejects).
QDialogButtonBox* makePickerButtons(QDialog* dialog);

// A themed dialog with the calendar (found as its QCalendarWidget) above the
// buttons; a double click on a day chooses it too.
QDialog* makeDatePickerDialog(const QString& objectName, const QString& title, QDate first, QDate last, QDate selected,
                              QWidget* parent);

}  // namespace nurv
