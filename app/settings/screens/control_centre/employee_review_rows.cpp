/*
 * Turns employee review figures, audited changes and cancellations into texts and colours, and
 * builds the table header, rows and chip that show them. Free functions choose the wording and
 * keep no state; the widget constructors call them once and keep just what a later click needs.
 * The header and the table rows read weights and minimum widths from one column table, which keeps
 * them aligned. A cancellation is first turned into an audit entry, so its row and an audited
 * change's row hand the same type to their opener.
 */
#include "settings/screens/control_centre/employee_review_rows.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/controls/elided_text.h"
#include "ui/kit/hover_hint_wrapper.h"
#include "ui/theme/app_colors.h"

#include <QFontMetrics>
#include <QHBoxLayout>
#include <QLabel>
#include <QMouseEvent>
#include <QPushButton>
#include <QVBoxLayout>

#include <algorithm>
#include <array>

namespace nurv {
namespace {

// Heading and stretch weight of each column, in display order. The first ten must match the order
// of reviewRowCells, which is read by the same index; the last belongs to the control button. The
// weights add up to 18: with 1800 px left after margins and gaps, «Сотрудник» gets 300, «Точка»
// 200 and «Операции» 100, as long as no minimum is larger.
constexpr std::array<std::pair<const char*, int>, 11> kReviewColumns = {{{"Сотрудник", 3},
                                                                         {"Точка", 2},
                                                                         {"Операции", 1},
                                                                         {"Изменения", 1},
                                                                         {"Нал. / все отмены", 2},
                                                                         {"Сумма наличных", 2},
                                                                         {"Возвраты", 1},
                                                                         {"Сумма / оплата", 2},
                                                                         {"Возобн.", 1},
                                                                         {"Склад", 1},
                                                                         {"Контроль", 2}}};

// Works on a copy, so the theme's own colour keeps its opacity. The share runs from 0 to 1.
QColor withAlpha(QColor color, double share) {
    color.setAlphaF(share);
    return color;
}

// Writes a colour for a style sheet together with its opacity, which QColor::name() leaves out by
// default. Three decimals keep the faintest tint used here, 0.025, which two would round.
QString rgba(const QColor& color) {
    return QStringLiteral("rgba(%1, %2, %3, %4)")
        .arg(color.red())
        .arg(color.green())
        .arg(color.blue())
        .arg(color.alphaF(), 0, 'f', 3);
}

// A wrapping label capped at maxLines lines plus 2 px: with a line spacing of 16 and the default
// of 4 lines the cap is 4 * 16 + 2 = 66 px, and longer text is cut there. The line spacing depends
// on the font, so the font is set before the cap is worked out.
QLabel* reviewLabel(const std::string& text, bool bold, int maxLines = 4) {
    auto* label = new QLabel(toQString(text));
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    label->setMaximumHeight(label->fontMetrics().lineSpacing() * maxLines + 2);
    return label;
}

std::string countCell(std::int64_t value) { return std::to_string(value); }

// Used both to draw the headings and to measure them in reviewColumnMinimum, so the two can't
// differ. The size is fixed in pixels, whatever the size of the font passed in.
QFont reviewHeadingFont(QFont font) {
    font.setBold(true);
    font.setPixelSize(12);
    return font;
}

// A column is never narrower than the longest word of its heading: the
// widths are shared by weight above that, the same in the header and the
// rows, so a narrow window keeps «Операции» whole and the columns aligned.
constexpr int kControlPaddingAndBorder = 2 * 8 + 2 * 1;

// Measures the heading word by word, since it may break at its spaces: «Нал. / все отмены» needs
// room for «отмены», not for the whole phrase. The column must be a valid index of kReviewColumns.
int reviewColumnMinimum(std::size_t column, const QFont& base) {
    const QFontMetrics metrics(reviewHeadingFont(base));
    int widest = 0;
    for (const QString& word : QString::fromUtf8(kReviewColumns[column].first).split(u' '))
        widest = std::max(widest, metrics.horizontalAdvance(word));
    if (column + 1 == kReviewColumns.size()) {
        // The control column holds the widest button text whole.
        QFont bold = base;
        // The button's style sheet draws its text bold, so it is measured bold too.
        bold.setBold(true);
        // A text 110 px wide needs 110 + 18 = 128 px, and 130 with the 2 px added at the end. The
        // heading's width still wins if it is larger.
        widest = std::max(
            widest, QFontMetrics(bold).horizontalAdvance(QStringLiteral("Проверить · 100")) + kControlPaddingAndBorder);
    }
    return widest + 2;
}

}  // namespace

std::string reviewLevelLabel(const std::string& level) {
    if (level == "critical") return "Проверить";
    if (level == "warning") return "Внимание";
    return "Норма";
}

// Follows the same branches as reviewLevelLabel, so a level's word and colour agree; an empty or
// unknown level gets the success colour. A new level has to be added to both.
QColor reviewLevelColor(const std::string& level) {
    const AppColors& colors = currentAppColors();
    if (level == "critical") return colors.danger;
    if (level == "warning") return colors.warning;
    return colors.success;
}

// Level "warning" with score 45 reads «Внимание · 45». reviewColumnMinimum measures a text of this
// shape, so a change of wording or separator has to be made there too.
std::string reviewControlText(const EmployeeReviewSummary& summary) {
    return reviewLevelLabel(summary.riskLevel) + " · " + std::to_string(summary.riskScore);
}

std::string reviewControlHint(const EmployeeReviewSummary& summary) {
    if (summary.riskReasons.empty()) return "Подозрительных отклонений не найдено";
    return joinTexts(summary.riskReasons, "\n");
}

// The order must match the first ten entries of kReviewColumns. Bold marks a figure above zero. In
// the cancellations cell it follows the cash part alone, so 0 / 3 stays plain and 1 / 3 is bold,
// while the two corrections share a cell that turns bold when either count is above zero.
std::vector<std::pair<std::string, bool>> reviewRowCells(const EmployeeReviewSummary& s) {
    return {{s.employeeName, true},
            {s.pointName, false},
            {countCell(s.operations), s.operations > 0},
            {countCell(s.changes), s.changes > 0},
            {countCell(s.cashCancellations) + " / " + countCell(s.cancellations), s.cashCancellations > 0},
            {formatRoubles(s.cashCancellationAmount), s.cashCancellationAmount.isPositive()},
            {countCell(s.refunds), s.refunds > 0},
            {countCell(s.amountCorrections) + " / " + countCell(s.paymentCorrections),
             s.amountCorrections > 0 || s.paymentCorrections > 0},
            {countCell(s.reopenings), s.reopenings > 0},
            {countCell(s.stockControls), s.stockControls > 0}};
}

// EmployeeAuditEntryRow ends the names of the row, its detail labels and its button with this id,
// which tells one row's parts from another's.
std::string auditRowId(const EmployeeAuditEntry& entry) {
    return entry.idText.empty() ? std::to_string(entry.id) : entry.idText;
}

std::string auditRowHeading(const EmployeeAuditEntry& entry) {
    const std::string title = !entry.action.empty() ? entry.action : !entry.kind.empty() ? entry.kind : "Операция";
    return title + " · " + formatDayMonthTime(entry.occurredAt);
}

// auditRowDetails calls this again to learn which text is already on show, so both must go by the
// same order of choice.
std::string auditRowDescription(const EmployeeAuditEntry& entry) {
    if (!entry.description.empty()) return entry.description;
    if (!entry.searchText.empty()) return entry.searchText;
    return summariseAuditEntry(entry);
}

// Collects the lines shown under the description. The helper drops empty values, so the calls need
// no checks of their own, and their order is the order on screen.
std::vector<AuditDetailLine> auditRowDetails(const EmployeeAuditEntry& entry) {
    std::vector<AuditDetailLine> lines;
    const auto add = [&lines](const char* key, const char* caption, const std::string& value, bool bold, bool warning) {
        if (!value.empty()) lines.push_back({key, caption + value, bold, warning});
    };
    add("employee-audit-object-label-", "Объект: ", entry.objectLabel, true, false);
    add("employee-audit-object-name-", "Наименование: ", entry.objectName, false, false);
    const std::string description = auditRowDescription(entry);
    // Adds the journal data only when it doesn't begin with the description. With the description
    // «Возврат» and the search text «Возврат 500» no line is added; with the search text «Заказ
    // 12» one is. A description that was itself taken from the search text is equal to it and
    // isn't repeated.
    if (entry.searchText != description && entry.searchText.rfind(description, 0) != 0)
        add("", "Данные журнала: ", entry.searchText, false, false);
    add("employee-audit-reason-", "Причина: ", entry.reason, true, true);
    add("employee-audit-audit-reason-", "Причина аудита: ", entry.auditReason, true, true);
    add("employee-audit-comment-", "Комментарий: ", entry.comment, true, false);
    add("employee-audit-explanation-", "Пояснение: ", entry.explanation, true, true);
    return lines;
}

std::string cancellationLabel(const EmployeeCancellationItem& item) {
    if (item.kind == "rental_cancel") return "Прокат";
    if (item.kind == "repair_cancel") return "Ремонт";
    return "Операция";
}

// The cash flag is asked first, so a cash item reads «наличные» even when it also names a payment
// method.
std::string cancellationPaymentText(const EmployeeCancellationItem& item) {
    if (item.isCash) return "наличные";
    return item.paymentMethod.empty() ? "способ не указан" : item.paymentMethod;
}

std::string cancellationLineText(const EmployeeCancellationItem& item) {
    return cancellationLabel(item) + " · " + formatDayMonthTime(item.occurredAt) + " · " +
           cancellationPaymentText(item) + " · " + formatRoubles(item.amount);
}

// Dresses a cancellation as an audit entry so that it can go through an AuditRecordOpener. The
// entity type and id are copied unchanged, since they name the record to open; the employee and
// the point come from the summary.
EmployeeAuditEntry cancellationAuditEntry(const EmployeeReviewSummary& summary, const EmployeeCancellationItem& item) {
    EmployeeAuditEntry entry;
    entry.occurredAt = item.occurredAt;
    entry.actorName = summary.employeeName;
    entry.actorRole = "Сотрудник";
    entry.pointName = summary.pointName;
    entry.action = item.kind == "repair_cancel" ? "Отменил ремонт" : "Отменил прокат";
    entry.object = cancellationLabel(item);
    entry.result = "Выполнено";
    entry.description =
        cancellationLabel(item) + ": отмена, " + cancellationPaymentText(item) + ", " + formatRoubles(item.amount);
    // The description above is never empty, so auditRowDescription doesn't fall back to this id.
    entry.searchText = item.operationId;
    entry.entityType = item.entityType;
    entry.entityId = item.entityId;
    return entry;
}

// The side margins of 12 and the spacing of 6 are the same as in EmployeeReviewTableRow; with
// other values the headings would drift off their cells.
EmployeeReviewTableHeader::EmployeeReviewTableHeader(QWidget* parent) : QFrame(parent) {
    setObjectName(QStringLiteral("employee-review-header"));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 6, 12, 6);
    row->setSpacing(6);
    for (const auto& [title, width] : kReviewColumns) {
        // A word wider than its column is cut with an ellipsis, the whole
        // title in its tooltip.
        auto* label = new ElidedWordsLabel(toQString(title));
        // row->count() is the number of labels already added, so before addWidget it is this
        // column's index: 0 for the first, 10 for the last.
        label->setObjectName(QStringLiteral("employee-review-heading-%1").arg(row->count()));
        label->setMinimumWidth(reviewColumnMinimum(static_cast<std::size_t>(row->count()), label->font()));
        label->setFont(reviewHeadingFont(label->font()));
        // Two lines of the heading font, so the font has to be set first.
        label->setMaximumHeight(label->fontMetrics().lineSpacing() * 2 + 2);
        // The columns share the row by their widths alone, as the rows do.
        label->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        row->addWidget(label, width);
    }
}

// Builds the ten text cells and the control button as the eleventh column. The opener may be
// empty, and clicks then do nothing. The summary isn't kept, so new figures need a new row.
EmployeeReviewTableRow::EmployeeReviewTableRow(EmployeeReviewSummary summary, std::function<void()> open,
                                               QWidget* parent)
    : QFrame(parent), open_(std::move(open)) {
    setObjectName(QStringLiteral("employee-review-row-") + toQString(summary.employeeId));
    const QColor color = reviewLevelColor(summary.riskLevel);
    tint_ = withAlpha(color, summary.riskLevel == "normal" ? 0.025 : 0.08);
    // The object name has to be set before this, as it becomes the selector. The selector keeps
    // the background on the row itself; a bare rule would reach the labels and the button too.
    setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }").arg(objectName(), rgba(tint_)));
    setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(12, 8, 12, 8);
    row->setSpacing(6);
    const std::vector<std::pair<std::string, bool>> cells = reviewRowCells(summary);
    for (std::size_t i = 0; i < cells.size(); ++i) {
        QLabel* cell = reviewLabel(cells[i].first, cells[i].second);
        cell->setObjectName(QStringLiteral("employee-review-cell-%1").arg(i));
        // Takes the text's own width out of the layout, so a long employee name can't widen its
        // column and break the line with the header.
        cell->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
        cell->setMinimumWidth(reviewColumnMinimum(i, font()));
        row->addWidget(cell, kReviewColumns[i].second);
    }
    control_ = new QPushButton(toQString(reviewControlText(summary)));
    control_->setObjectName(QStringLiteral("employee-review-control-") + toQString(summary.employeeId));
    wrapWithHoverHint(toQString(reviewControlHint(summary)), control_);
    control_->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    const int controlWidth = reviewColumnMinimum(kReviewColumns.size() - 1, font());
    // In a style sheet min-width counts the content alone, so padding and border are taken off: a
    // column of 130 px gives 130 - 18 = 112. The 8 px padding and 1 px border written here are
    // what kControlPaddingAndBorder adds up, so they must change together.
    control_->setStyleSheet(QStringLiteral("QPushButton { color: %1; border: 1px solid %1; border-radius: 6px; "
                                           "padding: 4px 8px; background: transparent; font-weight: bold; "
                                           "min-width: %2px; }")
                                .arg(color.name())
                                .arg(controlWidth - kControlPaddingAndBorder));
    control_->setMinimumWidth(controlWidth);
    // The button keeps its own left click, so mouseReleaseEvent doesn't open the review a second
    // time.
    connect(control_, &QPushButton::clicked, this, [this] {
        if (open_) open_();
    });
    row->addWidget(control_, kReviewColumns.back().second);
}

// Opens on release, with the left button and the pointer still inside, so dragging off the row
// cancels the click. Clicks on the cells arrive here as well, since a plain label passes on mouse
// events it doesn't use.
void EmployeeReviewTableRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint()) && open_) open_();
}

// One colour gives the whole look: 8 % of it for the fill, 30 % for the border, the full colour
// for the value. The rule is bound to the object name, so the two labels inside get no border.
ReviewSummaryChip::ReviewSummaryChip(const QString& label, const QString& value, const QColor& color, QWidget* parent)
    : QFrame(parent) {
    setObjectName(QStringLiteral("review-summary-chip"));
    setStyleSheet(QStringLiteral("#review-summary-chip { background: %1; border: 1px solid %2; border-radius: 12px; }")
                      .arg(rgba(withAlpha(color, 0.08)), rgba(withAlpha(color, 0.30))));
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(10, 4, 10, 4);
    row->setSpacing(0);
    row->addWidget(new QLabel(label + QStringLiteral(": ")));
    auto* shown = new QLabel(value);
    shown->setObjectName(QStringLiteral("review-summary-chip-value"));
    QFont font = shown->font();
    font.setWeight(QFont::ExtraBold);
    shown->setFont(font);
    shown->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    row->addWidget(shown);
}

EmployeeAuditEntryRow::EmployeeAuditEntryRow(EmployeeAuditEntry entry, AuditRecordOpener open, QWidget* parent)
    : QFrame(parent), entry_(std::move(entry)), open_(std::move(open)) {
    // Opening needs an opener and both the type and the id of the record. The cursor, the button
    // and mouseReleaseEvent all go by this flag, so an empty opener is never called.
    openable_ = open_ && !entry_.entityType.empty() && !entry_.entityId.empty();
    const QString id = toQString(auditRowId(entry_));
    setObjectName(QStringLiteral("employee-audit-") + id);
    if (openable_) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(drawnIconLabel(appDocumentIcon(), currentAppColors().textSecondary, 18), 0, Qt::AlignTop);
    auto* column = new QVBoxLayout;
    QLabel* heading = reviewLabel(auditRowHeading(entry_), true);
    QFont font = heading->font();
    // Heavier than the bold of reviewLabel, so the heading stands out from the bold detail lines.
    font.setWeight(QFont::ExtraBold);
    heading->setFont(font);
    column->addWidget(heading);
    column->addWidget(reviewLabel(auditRowDescription(entry_), false));
    const QColor warning = currentAppColors().warning;
    for (const AuditDetailLine& line : auditRowDetails(entry_)) {
        QLabel* label = reviewLabel(line.text, line.bold);
        if (!line.keyPrefix.empty()) label->setObjectName(toQString(line.keyPrefix) + id);
        if (line.warning) label->setStyleSheet(QStringLiteral("color: %1;").arg(warning.name()));
        column->addWidget(label);
    }
    row->addLayout(column, 1);
    if (openable_) {
        QPushButton* button = makeAppButton(QStringLiteral("Открыть операцию"),
                                            QStringLiteral("employee-audit-open-") + id, AppButtonLook::text);
        setAppButtonIcon(button, appArrowRightIcon(), AppButtonLook::text);
        // The opener takes the entry by value, so the row's own entry stays whole for the next
        // click.
        connect(button, &QPushButton::clicked, this, [this] { open_(entry_); });
        row->addWidget(button, 0, Qt::AlignTop);
    }
}

void EmployeeAuditEntryRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (openable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_(entry_);
}

// The initialiser list only reads the summary and the item, so the item can still be used in the
// body.
EmployeeAuditCancellationRow::EmployeeAuditCancellationRow(EmployeeReviewSummary summary, EmployeeCancellationItem item,
                                                           AuditRecordOpener open, QWidget* parent)
    : QFrame(parent), entry_(cancellationAuditEntry(summary, item)), open_(std::move(open)) {
    openable_ = open_ && !item.entityId.empty();
    setObjectName(QStringLiteral("employee-cancel-") + toQString(item.operationId));
    // Only a cash cancellation gets a tinted background; its icon and the icon's colour change
    // with it below.
    if (item.isCash)
        setStyleSheet(QStringLiteral("#%1 { background: %2; border-radius: 8px; }")
                          .arg(objectName(), rgba(withAlpha(currentAppColors().warning, 0.10))));
    if (openable_) setCursor(Qt::PointingHandCursor);
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(8, 6, 8, 6);
    row->addWidget(drawnIconLabel(item.isCash ? appAssetIcon(QStringLiteral("banknotes")) : appDocumentIcon(),
                                  item.isCash ? currentAppColors().warning : currentAppColors().textSecondary, 18));
    row->addWidget(reviewLabel(cancellationLineText(item), true, 2), 1);
    if (openable_) {
        // A plain label, not a button: a click on it goes on to the row, which opens the record.
        auto* more = new QLabel(QStringLiteral("Открыть"));
        more->setObjectName(QStringLiteral("employee-cancel-open-") + toQString(item.operationId));
        row->addWidget(more);
        row->addWidget(drawnIconLabel(appArrowRightIcon(), currentAppColors().textSecondary, 16));
    }
}

void EmployeeAuditCancellationRow::mouseReleaseEvent(QMouseEvent* event) {
    QFrame::mouseReleaseEvent(event);
    if (openable_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) open_(entry_);
}

}  // namespace nurv
