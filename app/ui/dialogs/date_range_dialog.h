#pragma once
// The date range dialog of the application: a calendar from which a first
// and a last day are chosen (dates only, today marked), within the offered
// days, optionally starting from a range and with a help text above it.

#include "ui/dialogs/branded_dialog.h"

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

// Keys: "date_range_dialog", "date_range_calendar", "date_range_help",
// "date_range_text", "date_range_cancel", "date_range_apply". The first click
// on a day starts a range, the second ends it (an earlier day starts it
// again); "Выбрать" is enabled once a range is complete.
class DateRangeDialog final : public BrandedDialog {
    Q_OBJECT
public:
    struct Widgets {
        QWidget* body = nullptr;
        QCalendarWidget* calendar = nullptr;
        QLabel* text = nullptr;
        QPushButton* cancel = nullptr;
        QPushButton* apply = nullptr;
    };
    DateRangeDialog(Widgets w, std::optional<DateRange> initial, QDate today, QWidget* parent);
    // The range held; none while it is incomplete.
    std::optional<DateRange> range() const;
    // A click on a day of the calendar.
    void choose(QDate day);

private:
    void refresh();

    QDate today_;
    Widgets w_;
    QDate first_;
    QDate last_;
};

DateRangeDialog* makeDateRangeDialog(QWidget* parent, QDate first, QDate last, std::optional<DateRange> initial,
                                     const QString& help, QDate today);

// Shows the dialog over `context`'s window and awaits it: the chosen range,
// none when cancelled (or without a window).
QCoro::Task<std::optional<DateRange>> pickDateRange(QPointer<QWidget> context, QDate first, QDate last,
                                                    std::optional<DateRange> initial = std::nullopt,
                                                    QString help = QString());

}  // namespace nurv
