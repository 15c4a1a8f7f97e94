/*
 * Lets the user pick a first and a last day on one calendar and returns them as a range. The
 * factory builds the widgets and checks the starting range, the dialog holds the two ends, and the
 * coroutine runs it and reads the result. Every accepted click goes through choose(), which
 * changes the ends and then calls refresh(). refresh() derives the colours, the text and the state
 * of the apply button from those two dates alone, so code that changes them must call it
 * afterwards.
 */
#include "ui/dialogs/date_range_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QCalendarWidget>
#include <QLabel>
#include <QPushButton>
#include <QTextCharFormat>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

// The widgets come ready made because the base class needs the body and the buttons before any
// member of this class exists. The final refresh() brings the calendar, the text and the button in
// line with the starting range, or with none.
DateRangeDialog::DateRangeDialog(Widgets w, std::optional<DateRange> initial, QDate today, QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Период"), QString(), QIcon(), w.body, {w.cancel, w.apply}},
                    parent),
      today_(today),
      w_(w) {
    setObjectName(QStringLiteral("date_range_dialog"));
    if (initial) {
        first_ = initial->first;
        last_ = initial->last;
        w_.calendar->setSelectedDate(initial->last);
    }
    connect(w_.calendar, &QCalendarWidget::clicked, this, [this](QDate day) { choose(day); });
    connect(w_.cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(w_.apply, &QPushButton::clicked, this, &QDialog::accept);
    refresh();
}

std::optional<DateRange> DateRangeDialog::range() const {
    // An invalid QDate marks an end that is not chosen yet, so one day alone is not a range.
    if (!first_.isValid() || !last_.isValid()) return std::nullopt;
    return DateRange{first_, last_};
}

void DateRangeDialog::choose(QDate day) {
    if (day < w_.calendar->minimumDate() || day > w_.calendar->maximumDate()) return;
    // A click starts a new range when none is begun, when one is already complete, or when the day
    // lies before the first. Clicking 5 and then 9 gives 5–9, and a further click on 7 starts
    // again at 7. With only 5 held, a click on 3 moves the start to 3, while a second click on 5
    // gives the one-day range 5–5.
    if (!first_.isValid() || last_.isValid() || day < first_) {
        first_ = day;
        last_ = QDate();
    } else {
        last_ = day;
    }
    // Setting the date from code does not emit clicked, so this does not lead back into choose().
    w_.calendar->setSelectedDate(day);
    refresh();
}

void DateRangeDialog::refresh() {
    const AppColors& c = currentAppColors();
    // A null date clears the formats of all days. Without this, days of the previous range would
    // stay coloured.
    w_.calendar->setDateTextFormat(QDate(), QTextCharFormat());
    QTextCharFormat todayFormat;
    todayFormat.setFontWeight(QFont::Bold);
    todayFormat.setForeground(c.primary);
    // Today is formatted before the range, since a later format for the same day replaces the
    // earlier one: inside the range today looks like its neighbours.
    w_.calendar->setDateTextFormat(today_, todayFormat);
    if (first_.isValid()) {
        QTextCharFormat inRange;
        inRange.setBackground(c.primaryTint);
        inRange.setForeground(c.text);
        // With only the first day chosen the loop colours that single day.
        const QDate end = last_.isValid() ? last_ : first_;
        for (QDate day = first_; day <= end; day = day.addDays(1)) w_.calendar->setDateTextFormat(day, inRange);
    }
    const QString format = QStringLiteral("dd.MM.yyyy");
    if (!first_.isValid()) {
        w_.text->setText(QStringLiteral("Выбери первый день периода"));
    } else if (!last_.isValid()) {
        w_.text->setText(first_.toString(format) + QStringLiteral(" — выбери последний день"));
    } else {
        w_.text->setText(first_.toString(format) + QStringLiteral(" — ") + last_.toString(format));
    }
    w_.apply->setEnabled(range().has_value());
}

DateRangeDialog* makeDateRangeDialog(QWidget* parent, QDate first, QDate last, std::optional<DateRange> initial,
                                     const QString& help, QDate today) {
    DateRangeDialog::Widgets w;
    w.body = new QWidget;
    auto* layout = new QVBoxLayout(w.body);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(10);
    if (!help.isEmpty()) {
        auto* helpLabel = new QLabel(help);
        helpLabel->setObjectName(QStringLiteral("date_range_help"));
        helpLabel->setWordWrap(true);
        layout->addWidget(helpLabel);
    }
    w.calendar = new QCalendarWidget;
    w.calendar->setObjectName(QStringLiteral("date_range_calendar"));
    w.calendar->setLocale(QLocale(QLocale::Russian, QLocale::Russia));
    w.calendar->setFirstDayOfWeek(Qt::Monday);
    w.calendar->setVerticalHeaderFormat(QCalendarWidget::NoVerticalHeader);
    w.calendar->setDateRange(first, last);
    // Today may lie outside the offered days; the nearest offered day is then selected. std::clamp
    // requires that first is not after last.
    w.calendar->setSelectedDate(std::clamp(today, first, last));
    layout->addWidget(w.calendar);
    w.text = new QLabel;
    w.text->setObjectName(QStringLiteral("date_range_text"));
    layout->addWidget(w.text);
    w.cancel = makeAppButton(QStringLiteral("Отмена"), QStringLiteral("date_range_cancel"), AppButtonLook::text);
    w.apply = makeAppButton(QStringLiteral("Выбрать"), QStringLiteral("date_range_apply"), AppButtonLook::filled);
    // A starting range that is reversed or reaches outside the offered days is dropped whole, not
    // trimmed. With 1–31 March offered, 28 February–5 March opens the dialog with nothing chosen.
    if (initial && (initial->first < first || initial->last > last || initial->last < initial->first)) initial.reset();
    return new DateRangeDialog(w, initial, today, parent);
}

QCoro::Task<std::optional<DateRange>> pickDateRange(QPointer<QWidget> context, QDate first, QDate last,
                                                    std::optional<DateRange> initial, QString help) {
    if (context.isNull()) co_return std::nullopt;
    QWidget* window = context->window();
    QPointer<DateRangeDialog> dialog(makeDateRangeDialog(window, first, last, initial, help, QDate::currentDate()));
    // The width is the window's less 24 px on both sides, held between 320 and 420: a window of
    // 400 gives 352, one of 1000 gives 420, and one of 300 gives 320.
    dialog->setFixedWidth(std::max(320, std::min(420, window->width() - 2 * kBrandedDialogEdge)));
    const QPointer<QDialog> shown(dialog.data());
    const int result = co_await runDialogUntilFinished(shown);
    // The run only schedules the deletion, so the dialog can still be asked for its range here;
    // the null check covers one that was destroyed earlier.
    if (result != QDialog::Accepted || dialog.isNull()) co_return std::nullopt;
    co_return dialog->range();
}

}  // namespace nurv
