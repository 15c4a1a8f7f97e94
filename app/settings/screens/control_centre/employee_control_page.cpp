#include "settings/screens/control_centre/employee_control_page.h"

#include "core/base/text.h"
#include "settings/screens/control_centre/control_centre_pieces.h"
#include "settings/screens/control_centre/employee_review_rows.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/kit/page_scroll_area.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {
namespace employee_control_page_parts {

constexpr const char* kStatsUnavailableText = "Статистика сейчас недоступна.";
constexpr const char* kLinkedUnavailableText =
    "Связанные операции сейчас не загрузились. Доступные локально отмены показаны ниже.";

QString staffCss(const QColor& color) { return color.name(QColor::HexArgb); }

QLabel* plainLabel(const QString& text, const QString& key, bool bold = false, const QColor& color = QColor()) {
    auto* label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setBold(bold);
    label->setFont(font);
    if (color.isValid()) label->setStyleSheet(QStringLiteral("color: %1;").arg(staffCss(color)));
    return label;
}

QFrame* divider() {
    auto* line = new QFrame;
    line->setFrameShape(QFrame::HLine);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(staffCss(currentAppColors().border)));
    return line;
}

}  // namespace employee_control_page_parts

using namespace employee_control_page_parts;

QCoro::Task<void> runLinkedOperationsLoad(QPointer<EmployeeReviewDialog> self) {
    EmployeeReviewInputs& in = self->inputs_;
    const Instant now = in.clock != nullptr ? in.clock->now() : Clock::system().now();
    ActivityJournalQuery query;
    query.actorUserId = in.userId;
    query.from = (now - std::chrono::hours(24) * in.days).toLocal();
    query.to = now.toLocal();
    ActivityJournalPages load = in.loadJournal;
    FailureLogLine log = in.log;
    std::optional<ActivityJournalPage> page;
    std::string failure;
    try {
        page = co_await load(std::move(query));
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "employee linked operations load failed:", log);
    }
    if (self.isNull()) co_return;
    if (page) {
        for (ActivityJournalEntry& entry : page->entries)
            if (!trimText(entry.entityType).empty() && !trimText(entry.entityId).empty())
                self->entries_.push_back(std::move(entry));
    } else {
        self->errorText_ = std::string(kLinkedUnavailableText) + "\n" + failure;
    }
    self->loading_ = false;
    self->renderChanges();
}

EmployeeReviewDialog::EmployeeReviewDialog(EmployeeReviewInputs inputs, QWidget* parent)
    : QDialog(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("employee-review-dialog"));
    setWindowTitle(toQString(inputs_.row.employeeName));
    const AppColors& c = currentAppColors();
    auto* outer = new QVBoxLayout(this);
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // The rows lie on the card's own surface in both colour sets.
    scroll->viewport()->setAutoFillBackground(false);
    auto* body = new QWidget;
    body->setFixedWidth(760);
    auto* column = new QVBoxLayout(body);
    column->addWidget(plainLabel(toQString(inputs_.row.employeeName), QStringLiteral("employee-review-title"), true));
    for (const ReviewFigureLine& line : employeeReviewFigureLines(inputs_.row))
        column->addWidget(plainLabel(toQString(line.text), QStringLiteral("employee-review-") + toQString(line.key),
                                     line.warning, line.warning ? c.warning : QColor()));
    column->addWidget(plainLabel(QStringLiteral("Конкретные изменения за период"),
                                 QStringLiteral("employee-review-changes-heading"), true));
    column->addWidget(plainLabel(QStringLiteral("Для перехода нажмите «Открыть операцию» в нужной строке."),
                                 QStringLiteral("employee-review-hint"), false, c.textSecondary));
    changes_ = new QWidget;
    auto* changes = new QVBoxLayout(changes_);
    changes->setContentsMargins(0, 0, 0, 0);
    column->addWidget(changes_);
    if (!inputs_.row.recentCancellations.empty()) {
        column->addWidget(plainLabel(QStringLiteral("Связанные отмены в журнале"),
                                     QStringLiteral("employee-review-cancellations-heading"), true));
        for (const RecentCancellation& item : inputs_.row.recentCancellations)
            column->addWidget(new EmployeeAuditCancellationRow(inputs_.row, item, inputs_.openOperation));
    }
    column->addStretch(1);
    scroll->setWidget(body);
    outer->addWidget(scroll, 1);
    auto* buttons = new QHBoxLayout;
    buttons->addStretch(1);
    QPushButton* close =
        makeAppButton(QStringLiteral("Понятно"), QStringLiteral("employee-review-close"), AppButtonLook::filled);
    connect(close, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addWidget(close);
    outer->addLayout(buttons);
    resize(800, 640);
    entries_ = inputs_.row.reviewItems;
    if (entries_.empty()) loadLinkedOperations();
    renderChanges();
}

void EmployeeReviewDialog::loadLinkedOperations() {
    if (!inputs_.loadJournal || trimText(inputs_.userId).empty() || loading_) return;
    loading_ = true;
    errorText_.clear();
    static_cast<void>(runLinkedOperationsLoad(QPointer<EmployeeReviewDialog>(this)));
}

void EmployeeReviewDialog::renderChanges() {
    QLayout* layout = changes_->layout();
    clearControlCentreLayout(layout);
    const AppColors& c = currentAppColors();
    if (loading_) layout->addWidget(controlCentreThinProgress(QStringLiteral("employee-review-progress")));
    if (!errorText_.empty())
        layout->addWidget(new ControlCentreNotice("cloud_off", toQString(errorText_), ControlCentreTone::warning));
    const bool quiet = !loading_ && errorText_.empty() && entries_.empty();
    if (quiet && !inputs_.loadJournal)
        layout->addWidget(plainLabel(QStringLiteral("Журнал действий недоступен по текущим правам."),
                                     QStringLiteral("employee-review-no-right"), false, c.textSecondary));
    else if (quiet && trimText(inputs_.userId).empty())
        layout->addWidget(plainLabel(QStringLiteral("Сервер не передал конкретные операции для проверки."),
                                     QStringLiteral("employee-review-no-items"), false, c.textSecondary));
    for (const ActivityJournalEntry& entry : entries_)
        layout->addWidget(new EmployeeAuditEntryRow(entry, inputs_.openOperation));
    if (quiet && inputs_.loadJournal && !trimText(inputs_.userId).empty())
        layout->addWidget(plainLabel(QStringLiteral("Связанных изменений в журнале за период не найдено."),
                                     QStringLiteral("employee-review-none-found"), false, c.textSecondary));
}

QCoro::Task<void> runEmployeeStatsLoad(QPointer<EmployeeControlStatsView> self, int days) {
    EmployeeControlStatsLoader load = self->inputs_.loadStats;
    FailureLogLine log = self->inputs_.log;
    std::optional<EmployeeControlStatsResult> result;
    std::string failure;
    try {
        result = co_await load(days);
    } catch (const std::exception& error) {
        failure = personRefusalShown(error, "employee statistics load failed:", log);
    }
    if (self.isNull()) co_return;
    if (result) {
        self->result_ = std::move(result);
    } else {
        self->errorText_ = std::string(kStatsUnavailableText) + "\n" + failure;
    }
    self->loading_ = false;
    self->render();
}

EmployeeControlStatsView::EmployeeControlStatsView(EmployeeControlStatsPageInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("employee-control-page"));
    days_ = storedEmployeeControlDays(inputs_.readPreference ? inputs_.readPreference(kEmployeeControlDaysKey)
                                                             : std::nullopt);
    auto* content = new QWidget;
    auto* column = new QVBoxLayout(content);
    column->setContentsMargins(0, 0, 0, 0);
    auto* bar = new QWidget;
    auto* wrap = new WrapLayout(bar, 8);
    wrap->setContentsMargins(0, 0, 0, 0);
    auto* search = new QLineEdit;
    search->setObjectName(QStringLiteral("employee-control-search"));
    search->setPlaceholderText(QStringLiteral("Найти сотрудника, точку или действие"));
    search->setFixedWidth(360);
    connect(search, &QLineEdit::textEdited, this, [this](const QString& text) {
        searchText_ = toStdString(text);
        render();
    });
    wrap->addWidget(search);
    for (const auto& [days, title] :
         {std::pair{1, "Сегодня"}, std::pair{7, "7 дней"}, std::pair{30, "30 дней"}, std::pair{90, "90 дней"}}) {
        QPushButton* option = makeAppButton(
            QString::fromUtf8(title), QStringLiteral("employee-control-days-%1").arg(days), AppButtonLook::outlined);
        option->setCheckable(true);
        const int chosen = days;
        connect(option, &QPushButton::clicked, this, [this, chosen] { choosePeriod(chosen); });
        wrap->addWidget(option);
        periods_.emplace_back(days, option);
    }
    counts_ = new QWidget;
    auto* countsRow = new QHBoxLayout(counts_);
    countsRow->setContentsMargins(0, 0, 0, 0);
    wrap->addWidget(counts_);
    column->addWidget(bar);
    progress_ = controlCentreThinProgress(QStringLiteral("employee-control-progress"));
    column->addWidget(progress_);
    notice_ = new QWidget;
    auto* noticeColumn = new QVBoxLayout(notice_);
    noticeColumn->setContentsMargins(0, 0, 0, 0);
    column->addWidget(notice_);
    column->addWidget(new EmployeeReviewTableHeader);
    column->addWidget(divider());
    auto* scroll = new QScrollArea;
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    // Below the last row the card's own surface shows in both colour sets.
    scroll->viewport()->setAutoFillBackground(false);
    rows_ = new QWidget;
    auto* rowsColumn = new QVBoxLayout(rows_);
    rowsColumn->setContentsMargins(0, 0, 0, 0);
    rowsColumn->setSpacing(0);
    scroll->setWidget(rows_);
    rows_->setAutoFillBackground(false);
    // Inside the control centre's scrolled page the rows take their height
    // and the page scrolls: one scroll bar.
    scrollWithEnclosingPage(scroll);
    column->addWidget(scroll, 1);
    refresh_ = makeAppIconButton(controlCentreGlyph("sync"), QStringLiteral("Обновить статистику"),
                                 QStringLiteral("employee-control-refresh"), AppButtonLook::text);
    connect(refresh_, &QToolButton::clicked, this, [this] { loadEmployeeControlStats(); });
    card_ = new ControlCentreCard(QStringLiteral("Сотрудники и контроль"), toQString(employeeControlSubtitle(days_)),
                                  content, refresh_, true);
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    outer->addWidget(card_);
    render();
    loadEmployeeControlStats();
}

void EmployeeControlStatsView::loadEmployeeControlStats() {
    if (!inputs_.loadStats || loading_) return;
    loading_ = true;
    errorText_.clear();
    render();
    static_cast<void>(runEmployeeStatsLoad(QPointer<EmployeeControlStatsView>(this), days_));
}

void EmployeeControlStatsView::choosePeriod(int days) {
    if (loading_) {
        render();
        return;
    }
    days_ = days;
    if (inputs_.storePreference) inputs_.storePreference(kEmployeeControlDaysKey, std::to_string(days));
    render();
    loadEmployeeControlStats();
}

void EmployeeControlStatsView::openEmployeeReview(const EmployeeControlStats& row) {
    EmployeeReviewInputs review;
    review.row = row;
    review.days = days_;
    review.userId = employeeReviewUserId(row, inputs_.employeeUsers);
    review.loadJournal = inputs_.loadJournal;
    review.log = inputs_.log;
    review.openOperation = inputs_.openOperation;
    review.clock = inputs_.clock;
    auto* dialog = new EmployeeReviewDialog(std::move(review), window());
    dialog->setAttribute(Qt::WA_DeleteOnClose);
    dialog->setWindowModality(Qt::WindowModal);
    dialog->open();
}

void EmployeeControlStatsView::render() {
    const AppColors& c = currentAppColors();
    card_->setSubtitle(toQString(employeeControlSubtitle(days_)));
    refresh_->setEnabled(!loading_);
    for (const auto& [days, option] : periods_) {
        option->setChecked(days == days_);
        option->setEnabled(!loading_);
    }
    const std::vector<EmployeeControlStats> shown = filterEmployeeControlStats(result_, searchText_);
    const int attention = countEmployeesNeedingAttention(shown);
    clearControlCentreLayout(counts_->layout());
    counts_->layout()->addWidget(
        new ReviewSummaryChip(QStringLiteral("Сотрудников"), QString::number(shown.size()), c.primaryStrong));
    counts_->layout()->addWidget(new ReviewSummaryChip(QStringLiteral("Требуют внимания"), QString::number(attention),
                                                       attention > 0 ? c.warning : c.success));
    progress_->setVisible(loading_);
    clearControlCentreLayout(notice_->layout());
    if (!errorText_.empty())
        notice_->layout()->addWidget(
            new ControlCentreNotice("cloud_off", toQString(errorText_), ControlCentreTone::warning));
    QLayout* layout = rows_->layout();
    clearControlCentreLayout(layout);
    if (!inputs_.loadStats) {
        layout->addWidget(plainLabel(QStringLiteral("Нет права на статистику сотрудников"),
                                     QStringLiteral("employee-control-no-right"), false, c.textSecondary));
    } else if (shown.empty() && !loading_) {
        layout->addWidget(plainLabel(QStringLiteral("За период действий не найдено"),
                                     QStringLiteral("employee-control-empty"), false, c.textSecondary));
    } else {
        for (const EmployeeControlStats& row : shown) {
            auto* line = new EmployeeReviewTableRow(row, [self = QPointer(this), row] {
                if (!self.isNull()) self->openEmployeeReview(row);
            });
            layout->addWidget(line);
            layout->addWidget(divider());
        }
    }
    static_cast<QVBoxLayout*>(layout)->addStretch(1);
}

}  // namespace nurv
