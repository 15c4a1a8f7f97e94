#include "ui/fields/date_picker_dialog.h"

#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QDialogButtonBox>
#include <QPushButton>
#include <QTextCharFormat>
#include <QToolButton>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

QLocale russianLocale() { return QLocale(QLocale::Russian, QLocale::Russia); }

QCalendarWidget* makeRussianCalendar(QDate first, QDate last, QDate selected, QWidget* parent) {
    auto* calendar = new QCalendarWidget(parent);
    calendar->setLocale(russianLocale());
    calendar->setFirstDayOfWeek(Qt::Monday);
    // The set's colours: the month bar and the days read in both modes.
    const AppColors& c = currentAppColors();
    calendar->setStyleSheet(
        QStringLiteral("QCalendarWidget QWidget#qt_calendar_navigationbar { background: %1; }"
                       "QCalendarWidget QToolButton { color: %2; background: transparent; font-weight: 600; }"
                       "QCalendarWidget QToolButton:hover, QCalendarWidget QToolButton:pressed { background: %7; }"
                       "QCalendarWidget QMenu { background: %1; color: %2; }"
                       "QCalendarWidget QAbstractItemView { background: %1; alternate-background-color: %6; "
                       "color: %2; selection-background-color: %3; selection-color: %4; }"
                       "QCalendarWidget QAbstractItemView:disabled { color: %5; }")
            .arg(c.surface.name(), c.text.name(), c.primary.name(), c.onPrimary.name(), c.textMuted.name(),
                 c.surfaceSubtle.name(), c.navItemHover.name()));
    QTextCharFormat weekend;
    weekend.setForeground(c.danger);
    calendar->setWeekdayTextFormat(Qt::Saturday, weekend);
    calendar->setWeekdayTextFormat(Qt::Sunday, weekend);
    calendar->setDateRange(first, last);
    calendar->setSelectedDate(selected);
    // The month arrows drawn in the text's colour (the platform's own arrows
    // are the style's standard icons).
    const std::pair<const char*, QIcon> arrows[] = {{"qt_calendar_prevmonth", appChevronLeftIcon()},
                                                    {"qt_calendar_nextmonth", appChevronRightIcon()}};
    for (const auto& [name, icon] : arrows)
        if (auto* arrow = calendar->findChild<QToolButton*>(QString::fromLatin1(name)))
            arrow->setIcon(tintedIcon(icon, c.text, 18));
    return calendar;
}

QDialogButtonBox* makePickerButtons(QDialog* dialog) {
    auto* buttons = new QDialogButtonBox(dialog);
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), QStringLiteral("date-picker-cancel"), AppButtonLook::text);
    QPushButton* choose =
        makeAppButton(QStringLiteral("Выбрать"), QStringLiteral("date-picker-choose"), AppButtonLook::filled);
    buttons->addButton(cancel, QDialogButtonBox::RejectRole);
    buttons->addButton(choose, QDialogButtonBox::AcceptRole);
    QObject::connect(buttons, &QDialogButtonBox::accepted, dialog, &QDialog::accept);
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return buttons;
}

QDialog* makeDatePickerDialog(const QString& objectName, const QString& title, QDate first, QDate last, QDate selected,
                              QWidget* parent) {
    auto* dialog = new QDialog(parent);
    dialog->setObjectName(objectName);
    dialog->setWindowTitle(title);
    applyActiveTheme(dialog);
    auto* layout = new QVBoxLayout(dialog);
    QCalendarWidget* calendar = makeRussianCalendar(first, last, selected, dialog);
    layout->addWidget(calendar);
    layout->addWidget(makePickerButtons(dialog));
    QObject::connect(calendar, &QCalendarWidget::activated, dialog, &QDialog::accept);
    return dialog;
}

}  // namespace nurv
