#pragma once
// The date range dialog of the application: a calendar from which a first
// and a last day are chosen (dates only, today marked), within the offered
// days, optionally starting from a range and with a help text above it.

#include <QCoroTask>
#include <QDate>
#include <QPointer>
#include <QString>

#include <optional>
#include <utility>

class QCalendarWidget;
class QLabel;
class QPushButton;

namespace nurv {

struct DateRange {
    QDate first;
    QDate last;
};

// Keys: "date_range_dialog", "date_range_calendar", "date_range_text",
// "date_range_cancel", "date_range_apply". The first click on a day starts a
// range, the second ends it (an earlier day starts it again); "Выбрать" is
// enabled once a range is complete.
class DateRangeDialog;
DateRangeDialog* makeDateRangeDialog(QWidget* parent, QDate first, QDate last, std::optional<DateRange> initial,
                                     const QString& help, QDate today);
// The range the dialog holds; none while it is incomplete.
std::optional<DateRange> dateRangeOf(const DateRangeDialog* dialog);
// Clicks a day of the dialog's calendar as a person would.
void chooseDateRangeDay(DateRangeDialog* dialog, QDate day);

// Shows the dialog over `context`'s window and awaits it: the chosen range,
// none when cancelled (or without a window).
QCoro::Task<std::optional<DateRange>> pickDateRange(QPointer<QWidget> context, QDate first, QDate last,
                                                    std::optional<DateRange> initial = std::nullopt,
                                                    QString help = QString());

}  // namespace nurv
