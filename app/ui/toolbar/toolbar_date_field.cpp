/*
 * Shows a date as text in a toolbar and lets the user change it through a calendar dialog. The
 * line edit given by the caller holds the date: the picker starts from its text, and on acceptance
 * writes the new day back into it and then runs the change callback. A left click on the line,
 * caught by an event filter, and a click on the icon button both end in the same opening routine,
 * which lets one dialog exist at a time. The clock is kept by reference, so it must outlive the
 * field.
 */
#include "ui/toolbar/toolbar_date_field.h"

#include "core/text/flexible_date.h"
#include "ui/fields/date_picker_dialog.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_item_kind.h"

#include <QCalendarWidget>
#include <QDialog>
#include <QEvent>
#include <QHBoxLayout>
#include <QMouseEvent>
#include <QPainter>
#include <QToolButton>

#include <algorithm>

namespace nurv {

namespace {

// The 36 px canvas is shown at 18 px, so the 3 px pen comes out about 1.5 px wide.
QIcon calendarIcon(const QColor& color) {
    QPixmap pixmap(36, 36);
    pixmap.fill(Qt::transparent);
    QPainter p(&pixmap);
    p.setRenderHint(QPainter::Antialiasing);
    p.setPen(QPen(color, 3));
    p.drawRoundedRect(QRectF(5, 8, 26, 23), 4, 4);
    p.drawLine(QPointF(5, 15), QPointF(31, 15));
    p.drawLine(QPointF(12, 4), QPointF(12, 10));
    p.drawLine(QPointF(24, 4), QPointF(24, 10));
    return QIcon(pixmap);
}

}  // namespace

QDate datePickerInitialDate(const QString& text, const Clock& clock) {
    const std::string typed = text.toStdString();
    const std::optional<Instant> parsed = parseFlexibleDate(std::string_view(typed), clock);
    const QDate date = parsed ? parsed->toLocal().toQDateTime().date() : clock.now().toLocal().toQDateTime().date();
    // Keeps the start inside the range given to the dialog: 5 May 2019 becomes 1 January 2020, and
    // 15 March 2035 becomes 1 January 2035.
    return std::clamp(date, QDate(kDatePickerFirstYear, 1, 1), QDate(kDatePickerLastYear, 1, 1));
}

ToolbarDateField::ToolbarDateField(QLineEdit* controller, bool enabled, std::function<void()> onChanged,
                                   const Clock& clock, QWidget* parent)
    : QWidget(parent), controller_(controller), onChanged_(std::move(onChanged)), clock_(clock) {
    setToolbarItemKind(this, ToolbarItemKind::date);
    setFixedSize(154, 46);
    const AppColors& c = currentAppColors();
    // The field takes over the caller's line edit as a child, so the line is destroyed with it.
    controller_->setParent(this);
    controller_->setReadOnly(true);
    controller_->setPlaceholderText(QStringLiteral("дд.мм.гггг"));
    controller_->setStyleSheet(
        QStringLiteral("QLineEdit { background: %1; border: 1px solid %2; border-radius: 10px; padding: 0 34px 0 12px;"
                       " color: %3; font-size: 14px; }")
            .arg(c.fieldFill.name(), c.borderStrong.name(), c.text.name()));
    controller_->installEventFilter(this);
    button_ = new QToolButton(this);
    button_->setObjectName(QStringLiteral("toolbar-date-button"));
    button_->setToolTip(QStringLiteral("Выбор даты"));
    button_->setIcon(calendarIcon(c.textSecondary));
    button_->setIconSize(QSize(18, 18));
    button_->setAutoRaise(true);
    button_->setCursor(Qt::PointingHandCursor);
    connect(button_, &QToolButton::clicked, this, &ToolbarDateField::openPicker);
    controller_->setGeometry(0, 0, 154, 46);
    // The button covers x 120 to 148, inside the 34 px of right padding that the style sheet keeps
    // free of text.
    button_->setGeometry(154 - 34, 9, 28, 28);
    setEnabled(enabled);
}

bool ToolbarDateField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == controller_ && event->type() == QEvent::MouseButtonRelease) {
        if (static_cast<QMouseEvent*>(event)->button() == Qt::LeftButton) openPicker();
    }
    // The click is passed on, so the line edit still handles its own release.
    return QWidget::eventFilter(watched, event);
}

void ToolbarDateField::openPicker() {
    if (!isEnabled() || picker_) return;
    QDialog* dialog = makeDatePickerDialog(QStringLiteral("toolbar-date-picker"), QStringLiteral("Выбор даты"),
                                           QDate(kDatePickerFirstYear, 1, 1), QDate(kDatePickerLastYear, 1, 1),
                                           datePickerInitialDate(controller_->text(), clock_), window());
    // Deletion on close empties the guarded `picker_`, which is what lets a later click open a new
    // dialog.
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    auto* calendar = dialog->findChild<QCalendarWidget*>();
    calendar->setObjectName(QStringLiteral("toolbar-date-calendar"));
    QPointer<ToolbarDateField> self(this);
    connect(dialog, &QDialog::accepted, this, [self, calendar] {
        if (!self) return;
        const QDate day = calendar->selectedDate();
        self->controller_->setText(QString::fromStdString(
            formatDateDayMonthYear(Instant::fromQDateTime(QDateTime(day, QTime(0, 0)))).c_str()));
        // Runs after the text is set, so the callback can read the new date from the line edit.
        if (self->onChanged_) self->onChanged_();
    });
    picker_ = dialog;
    dialog->open();
}

}  // namespace nurv
