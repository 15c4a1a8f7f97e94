#include "cash/shifts/screens/cash_screen.h"

#include "cache/lists/cash_totals.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/section_toolbar.h"
#include "ui/kit/windows_table_header.h"
#include "ui/theme/app_colors.h"
#include "ui/toolbar/toolbar_caption.h"
#include "ui/toolbar/toolbar_date_field.h"
#include "ui/toolbar/toolbar_dropdown.h"
#include "ui/toolbar/toolbar_search_field.h"

#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QStyle>
#include <QVBoxLayout>

#include <utility>

namespace nurv {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

QString kopecksWhole(std::int64_t kopecks) { return qs(formatRublesWhole(static_cast<double>(kopecks) / 100.0)); }

QLabel* textLabel(const QString& text, const QString& name, const QColor& color, int pixels = 13, int weight = 400) {
    auto* label = new QLabel(text);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    return label;
}

QFrame* cardFrame(const QString& name) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame;
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                             .arg(name, colors.surface.name(), colors.border.name()));
    return frame;
}

QIcon journalIcon(CashJournalIcon icon, const QStyle* style) {
    switch (icon) {
        case CashJournalIcon::edit:
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case CashJournalIcon::openInNew:
            return style->standardIcon(QStyle::SP_DirOpenIcon);
        case CashJournalIcon::payments:
            return style->standardIcon(QStyle::SP_DialogApplyButton);
        case CashJournalIcon::priceChange:
            return style->standardIcon(QStyle::SP_ArrowUp);
        case CashJournalIcon::cancel:
            return style->standardIcon(QStyle::SP_DialogCancelButton);
        case CashJournalIcon::remove:
            return style->standardIcon(QStyle::SP_TrashIcon);
        case CashJournalIcon::history:
            return style->standardIcon(QStyle::SP_FileDialogInfoView);
        case CashJournalIcon::refresh:
            return appRefreshIcon();
    }
    return {};
}

// One operations table ("Доходы", "Расходы", "Инкассация") or the shifts.
struct OperationsTableInputs {
    QString title;
    QString name;
    std::vector<CashJournalRow> rows;
    bool incomeTable = true;
    CashJournalRights rights;
    bool hasMorePages = false;
    std::string sortKey;
    bool ascending = false;
    std::function<void(const std::string&)> onSort;
    std::function<void(const std::string&, const CashJournalRow&, bool)> onAction;
};

QWidget* operationsTable(const OperationsTableInputs& table, const QStyle* style) {
    const AppColors& colors = currentAppColors();
    QFrame* card = cardFrame(table.name);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(textLabel(table.title + QStringLiteral(" · ") + QString::number(table.rows.size()),
                                table.name + QStringLiteral("_title"), colors.text, 15, 700));
    const int height = cashOperationsTableHeight(table.rows.size());
    if (table.rows.empty()) {
        auto* empty = new EmptyStatePlaceholder(
            style->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Операций нет"),
            table.hasMorePages ? QStringLiteral("В загруженной части совпадений нет. Загрузите следующую страницу.")
                               : QStringLiteral("Новые строки появятся сразу после создания"));
        empty->setObjectName(table.name + QStringLiteral("_empty"));
        empty->setFixedHeight(height);
        column->addWidget(empty);
        return card;
    }
    WindowsTableHeaderOptions header;
    header.columns = {{QStringLiteral("Дата"), 2, QStringLiteral("date"), Qt::AlignCenter},
                      {QStringLiteral("Категория"), 3, QStringLiteral("category"), Qt::AlignCenter},
                      {QStringLiteral("Сумма"), 2, QStringLiteral("amount"), Qt::AlignCenter},
                      {QStringLiteral("Оплата"), 2, QStringLiteral("payment"), Qt::AlignCenter},
                      {QStringLiteral("Точка / кто"), 3, QStringLiteral("point"), Qt::AlignCenter}};
    header.height = 40;
    header.tableKey = "cash_operations";
    header.sortKey = qs(table.sortKey);
    header.ascending = table.ascending;
    const auto onSort = table.onSort;
    header.onSort = [onSort](const QString& key) {
        if (onSort) onSort(key.toStdString());
    };
    auto* head = new WindowsTableHeader(std::move(header));
    head->setObjectName(table.name + QStringLiteral("_header"));
    column->addWidget(head);
    auto* list = new DataListView;
    list->setObjectName(table.name + QStringLiteral("_rows"));
    list->setFixedHeight(height - 40);
    std::vector<DataListRow> rows;
    rows.reserve(table.rows.size());
    const QIcon leading = tintedIcon(style->standardIcon(table.incomeTable ? QStyle::SP_ArrowDown : QStyle::SP_ArrowUp),
                                     table.incomeTable ? colors.success : colors.danger, 20);
    const PaymentMethodCatalog catalog;
    for (const CashJournalRow& journal : table.rows) {
        const CashJournalCells cells = cashJournalCells(journal);
        DataListRow row;
        row.key = qs(cashRowHistoryTarget(journal).second);
        row.tableKey = QStringLiteral("cash_operations");
        row.height = 58;
        row.leading = leading;
        row.cells.push_back(DataListCell{cellTitleSubtitle(qs(cells.dayTitle), qs(cells.timeSubtitle)), 2});
        DataListCell category{cellTitleSubtitle(qs(cells.categoryTitle), qs(cells.categorySubtitle)), 3};
        category.hoverText = qs(cells.categoryHint);
        row.cells.push_back(category);
        DataListCell amount{cellTitleSubtitle(qs(cells.amount)), 2};
        row.cells.push_back(amount);
        DataListCell payment;
        payment.content.text = journal.paymentType.empty() ? QStringLiteral("-")
                                                           : qs(paymentMethodDisplayName(catalog, journal.paymentType));
        payment.flex = 2;
        row.cells.push_back(payment);
        DataListCell point{cellTitleSubtitle(qs(cells.pointTitle), qs(cells.pointSubtitle)), 3};
        point.hoverText = qs(cells.pointHint);
        row.cells.push_back(point);
        for (const CashJournalMenuEntry& entry : cashJournalMenu(journal, table.incomeTable, table.rights)) {
            RowContextAction action;
            action.id = qs(entry.id);
            action.label = qs(entry.label);
            action.icon = journalIcon(entry.icon, style);
            action.destructive = entry.icon == CashJournalIcon::cancel || entry.icon == CashJournalIcon::remove;
            row.contextActions.push_back(action);
        }
        const auto onAction = table.onAction;
        const bool incomeTable = table.incomeTable;
        row.onContextAction = [onAction, journal, incomeTable](const QString& id) {
            if (onAction) onAction(id.toStdString(), journal, incomeTable);
        };
        rows.push_back(std::move(row));
    }
    list->listModel()->setRows(std::move(rows));
    column->addWidget(list);
    return card;
}

QWidget* shiftsTable(const std::vector<EmployeeShiftRecord>& shifts, bool hasMorePages, const QStyle* style,
                     const std::function<void(const std::string&, const EmployeeShiftRecord&)>& onAction) {
    const AppColors& colors = currentAppColors();
    QFrame* card = cardFrame(QStringLiteral("cash_shifts_table"));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 10);
    column->setSpacing(6);
    column->addWidget(textLabel(QStringLiteral("Смены · ") + QString::number(shifts.size()),
                                QStringLiteral("cash_shifts_table_title"), colors.text, 15, 700));
    if (shifts.empty()) {
        auto* empty = new EmptyStatePlaceholder(
            style->standardIcon(QStyle::SP_FileDialogListView), QStringLiteral("Смен нет"),
            hasMorePages ? QStringLiteral("В загруженной части смен нет. Загрузите следующую страницу.")
                         : QStringLiteral("Откройте смену, чтобы начать кассовый день"));
        empty->setObjectName(QStringLiteral("cash_shifts_table_empty"));
        empty->setFixedHeight(120);
        column->addWidget(empty);
        return card;
    }
    WindowsTableHeaderOptions header;
    header.columns = {{QStringLiteral("Сотрудник / дата"), 5, std::nullopt},
                      {QStringLiteral("Касса"), 3, std::nullopt},
                      {QStringLiteral("Статус"), 2, std::nullopt}};
    header.height = 40;
    header.tableKey = "cash_shifts";
    column->addWidget(new WindowsTableHeader(std::move(header)));
    auto* list = new DataListView;
    list->setObjectName(QStringLiteral("cash_shifts_table_rows"));
    list->setFixedHeight(58 * static_cast<int>(shifts.size()) + 4);
    list->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    std::vector<DataListRow> rows;
    for (const EmployeeShiftRecord& shift : shifts) {
        const CashShiftCells cells = cashShiftCells(shift);
        DataListRow row;
        row.key = qs(shift.local_shift_id.value_or(std::to_string(shift.id)));
        row.tableKey = QStringLiteral("cash_shifts");
        row.height = 58;
        row.leading = style->standardIcon(cells.active ? QStyle::SP_MediaPlay : QStyle::SP_DialogApplyButton);
        row.cells.push_back(DataListCell{cellTitleSubtitle(qs(cells.title), qs(cells.subtitle)), 5});
        row.cells.push_back(DataListCell{cellTitleSubtitle(qs(cells.cashTitle), qs(cells.cashSubtitle)), 3});
        DataListCell status;
        status.content.chip = RowValueChip{qs(cells.status), cells.accent, false};
        status.flex = 2;
        row.cells.push_back(status);
        row.contextActions = {
            RowContextAction{QStringLiteral("open"),
                             QStringLiteral("Открыть смену"),
                             {},
                             style->standardIcon(QStyle::SP_DirOpenIcon)},
            RowContextAction{QStringLiteral("history"),
                             QStringLiteral("История"),
                             {},
                             style->standardIcon(QStyle::SP_FileDialogInfoView)},
            RowContextAction{QStringLiteral("refresh"), QStringLiteral("Обновить"), {}, appRefreshIcon()}};
        row.onContextAction = [onAction, shift](const QString& id) {
            if (onAction) onAction(id.toStdString(), shift);
        };
        rows.push_back(std::move(row));
    }
    list->listModel()->setRows(std::move(rows));
    column->addWidget(list);
    return card;
}

// A tile of the totals; the encashment tile is a button.
class CashTile : public QFrame {
public:
    CashTile(const QString& name, const QString& caption, const QString& amount, const QColor& amountColor,
             std::function<void()> onTap)
        : onTap_(std::move(onTap)) {
        const AppColors& colors = currentAppColors();
        setObjectName(name);
        setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 12px; }")
                          .arg(name, colors.surfaceSubtle.name(), colors.border.name()));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        column->addWidget(textLabel(caption, name + QStringLiteral("_caption"), colors.textSecondary, 13, 600));
        column->addWidget(textLabel(amount, name + QStringLiteral("_amount"), amountColor, 22, 800));
        if (onTap_) setCursor(Qt::PointingHandCursor);
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    std::function<void()> onTap_;
};

}  // namespace

CashScreen::CashScreen(UiPreferenceStore* preferences, Clock& clock, CashScreenProps props, QWidget* parent)
    : QWidget(parent), preferences_(preferences), clock_(clock), props_(std::move(props)), paging_(clock) {
    setObjectName(QStringLiteral("cash_screen"));
    const AppColors& colors = currentAppColors();
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(textLabel(QStringLiteral("Касса"), QStringLiteral("cash_screen_title"), colors.text, 22, 800));
    headerLine_ = textLabel({}, QStringLiteral("cash_header_line"), colors.textSecondary, 13);
    titles->addWidget(headerLine_);
    head->addLayout(titles, 1);
    drawerAmount_ = textLabel({}, QStringLiteral("cash_screen_drawer"), colors.text, 22, 800);
    drawerAmount_->setWordWrap(false);
    head->addWidget(drawerAmount_, 0, Qt::AlignRight | Qt::AlignVCenter);
    column_->addLayout(head);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("cash_search_input"));
    dateFrom_ = new QLineEdit;
    dateFrom_->setObjectName(QStringLiteral("cash_date_from_input"));
    dateTo_ = new QLineEdit;
    dateTo_->setObjectName(QStringLiteral("cash_date_to_input"));
    toolbarSlot_ = new QWidget(this);
    auto* toolbarColumn = new QVBoxLayout(toolbarSlot_);
    toolbarColumn->setContentsMargins(0, 0, 0, 0);
    column_->addWidget(toolbarSlot_);
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cash_body_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    bodySlot_ = new QWidget;
    auto* bodyColumn = new QVBoxLayout(bodySlot_);
    bodyColumn->setContentsMargins(0, 0, 8, 0);
    scroll_->setWidget(bodySlot_);
    column_->addWidget(scroll_, 1);
    paging_.attach(scroll_);

    // Start: the date fields from the shell's period, then the stored
    // filters; a stored date text that differs applies the dates.
    fillDateFields();
    filters_.dateFromText = dateFrom_->text().toStdString();
    filters_.dateToText = dateTo_->text().toStdString();
    const std::string notedFrom = filters_.dateFromText;
    const std::string notedTo = filters_.dateToText;
    if (preferences_ != nullptr && preferences_->boundUser()) {
        preferences_->loadUserViewPreferences(cashScreenPreferenceNames());
        filters_ = restoreCashScreenFilters(*preferences_, filters_);
        search_->setText(qs(filters_.searchText));
        dateFrom_->setText(qs(filters_.dateFromText));
        dateTo_->setText(qs(filters_.dateToText));
    }
    rebuild(true);
    if (filters_.dateFromText != notedFrom || filters_.dateToText != notedTo) applyDates();
}

CashScreen::~CashScreen() {
    // The controllers may have no parent while no toolbar holds them.
    for (QLineEdit* controller : {search_, dateFrom_, dateTo_}) {
        if (controller != nullptr && controller->parent() == nullptr) delete controller;
    }
}

void CashScreen::fillDateFields() {
    const auto [from, to] = props_.noPeriod ? std::pair<std::string, std::string>()
                                            : cashDateFieldTexts(props_.periodFrom, props_.periodTo, clock_);
    dateFrom_->setText(qs(from));
    dateTo_->setText(qs(to));
}

void CashScreen::setProps(CashScreenProps props) {
    const bool periodMoved = props.periodFrom != props_.periodFrom || props.periodTo != props_.periodTo ||
                             props.noPeriod != props_.noPeriod || (props_.periodLoading && !props.periodLoading);
    props_ = std::move(props);
    if (periodMoved) {
        fillDateFields();
        filters_.dateFromText = dateFrom_->text().toStdString();
        filters_.dateToText = dateTo_->text().toStdString();
    }
    rebuild(true);
}

CashJournalRights CashScreen::tableRights() const {
    CashJournalRights rights = props_.rights;
    rights.hasOpenIncome = static_cast<bool>(props_.openIncome);
    rights.hasEditExpense = static_cast<bool>(props_.editExpense);
    // A deletion whose operation is absent is not offered.
    if (!props_.deleteIncome) rights.canDeleteIncome = false;
    if (!props_.deleteExpense) rights.canDeleteExpenses = false;
    return rights;
}

void CashScreen::rebuild(bool toolbarToo) {
    CashScreenInputs inputs;
    inputs.data = props_.data.get();
    inputs.employees = props_.employees;
    inputs.operationsHaveMore = props_.operationsHaveMore;
    inputs.operationsLoadingMore = props_.operationsLoadingMore;
    inputs.periodLoading = props_.periodLoading;
    inputs.shiftsHaveMore = props_.shiftsHaveMore;
    inputs.shiftsLoadingMore = props_.shiftsLoadingMore;
    inputs.busy = props_.busy;
    inputs.drawerCash = props_.drawerCash;
    view_ = buildCashScreenView(inputs, filters_, clock_);
    headerLine_->setText(qs(view_.headerLine));
    drawerAmount_->setText(qs(formatRublesWhole(props_.drawerCash)));
    const bool hasData = props_.data != nullptr;
    toolbarSlot_->setVisible(hasData);
    if (hasData && toolbarToo) buildToolbar();
    QPointer<CashScreen> self(this);
    const std::function<void()> loadMoreOperations = props_.loadMoreOperations;
    const std::function<void()> loadMoreShifts = props_.loadMoreShifts;
    const bool operationsMore = props_.operationsHaveMore;
    const bool shiftsMore = filters_.showShifts && props_.shiftsHaveMore;
    paging_.update(view_.canLoadMore, view_.loadingMore, view_.resetKey,
                   [loadMoreOperations, loadMoreShifts, operationsMore, shiftsMore] {
                       if (operationsMore) {
                           if (loadMoreOperations) loadMoreOperations();
                       } else if (shiftsMore && loadMoreShifts) {
                           loadMoreShifts();
                       }
                   });
    const int scrollValue = scroll_->verticalScrollBar()->value();
    QWidget* body = hasData ? buildBody() : nullptr;
    if (body_ != nullptr) body_->deleteLater();
    if (empty_ != nullptr) {
        empty_->deleteLater();
        empty_ = nullptr;
    }
    body_ = body;
    if (body != nullptr) {
        bodySlot_->layout()->addWidget(body);
        // The rebuilt body keeps its place; the scroll bar's range follows at
        // once so the position is not clamped.
        bodySlot_->layout()->activate();
        const QSignalBlocker blocker(scroll_->verticalScrollBar());
        scroll_->verticalScrollBar()->setValue(scrollValue);
    } else {
        auto* empty = new EmptyStatePlaceholder(style()->standardIcon(QStyle::SP_DriveHDIcon),
                                                QStringLiteral("Касса не загружена"),
                                                QStringLiteral("Загрузите данные или создайте первую операцию офлайн"));
        empty->setObjectName(QStringLiteral("cash_screen_empty"));
        bodySlot_->layout()->addWidget(empty);
        empty_ = empty;
    }
}

void CashScreen::buildToolbar() {
    const bool enabled = !props_.busy;
    std::string signature = std::string(enabled ? "1" : "0") + (filters_.showShifts ? "1" : "0") + "|" +
                            filters_.paymentFilter + "|" + filters_.employeeFilter + "|";
    for (const std::string& option : view_.paymentOptions) signature += option + "\x1f";
    signature += "|";
    for (const std::string& option : view_.employeeOptions) signature += option + "\x1f";
    if (toolbar_ != nullptr && signature == toolbarSignature_) return;
    toolbarSignature_ = signature;
    QPointer<CashScreen> self(this);
    ToolbarSearchFieldOptions searchOptions;
    searchOptions.controller = search_;
    searchOptions.hint = QStringLiteral("Категория, сотрудник или комментарий");
    searchOptions.enabled = enabled;
    searchOptions.onChanged = [self](const QString& text) {
        if (self) self->setSearch(text);
    };
    auto* search = new ToolbarSearchField(searchOptions, clock_);
    search->setObjectName(QStringLiteral("cash_search"));
    QStringList payments;
    for (const std::string& option : view_.paymentOptions) payments << qs(option);
    auto* payment = new ToolbarDropdown(
        qs(filters_.paymentFilter), payments,
        [self](const QString& value) {
            if (!self) return;
            self->filters_.paymentFilter = value.toStdString();
            self->saveFilters();
            self->rebuild(true);
        },
        enabled);
    payment->setObjectName(QStringLiteral("cash_payment"));
    payment->setToolTip(QStringLiteral("Оплата"));
    QStringList people;
    for (const std::string& option : view_.employeeOptions) people << qs(option);
    auto* employee = new ToolbarDropdown(
        qs(filters_.employeeFilter), people,
        [self](const QString& value) {
            if (!self) return;
            self->filters_.employeeFilter = value.toStdString();
            self->saveFilters();
            self->rebuild(true);
        },
        enabled);
    employee->setObjectName(QStringLiteral("cash_employee"));
    employee->setToolTip(QStringLiteral("Сотрудник"));
    const auto onDate = [self] {
        if (self) self->applyDates();
    };
    auto* from = new ToolbarDateField(dateFrom_, enabled, onDate, clock_);
    from->setObjectName(QStringLiteral("cash_date_from"));
    from->setToolTip(QStringLiteral("Дата от"));
    auto* to = new ToolbarDateField(dateTo_, enabled, onDate, clock_);
    to->setObjectName(QStringLiteral("cash_date_to"));
    to->setToolTip(QStringLiteral("до"));
    const auto button = [enabled](const QString& text, const QString& name, const std::function<void()>& run) {
        QPushButton* b = makeAppButton(text, name, AppButtonLook::outlined);
        b->setEnabled(enabled);
        QObject::connect(b, &QPushButton::clicked, b, run);
        return b;
    };
    QPushButton* all = button(QStringLiteral("Все"), QStringLiteral("cash_all"), [self] {
        if (self) self->resetAll();
    });
    QPushButton* today = button(QStringLiteral("Сегодня"), QStringLiteral("cash_today"), [self] {
        if (self) self->filterToday();
    });
    QPushButton* reset = button(QStringLiteral("Сброс фильтров"), QStringLiteral("cash_reset_filters"), [self] {
        if (self) self->resetAll();
    });
    const auto history = props_.showLocalChanges;
    QPushButton* historyButton = button(QStringLiteral("История"), QStringLiteral("cash_history"), [history] {
        if (history) history("касса", "", "cash_operations");
    });
    QPushButton* shifts = button(filters_.showShifts ? QStringLiteral("Скрыть смены") : QStringLiteral("Смены"),
                                 QStringLiteral("cash_shifts_toggle"), [self] {
                                     if (!self) return;
                                     self->filters_.showShifts = !self->filters_.showShifts;
                                     self->saveFilters();
                                     self->rebuild(true);
                                 });
    const auto refresh = props_.onRefresh;
    QPushButton* refreshButton = button(QStringLiteral("Обновить"), QStringLiteral("cash_refresh"), [refresh] {
        if (refresh) refresh();
    });
    auto* toolbar = new SectionToolbar({search, payment, employee, from, to, all, today, reset, new ToolbarDivider,
                                        historyButton, shifts, refreshButton},
                                       QStringLiteral("cash_toolbar"));
    toolbarSlot_->layout()->addWidget(toolbar);
    if (toolbar_ != nullptr) toolbar_->deleteLater();
    toolbar_ = toolbar;
}

QWidget* CashScreen::buildBody() {
    const AppColors& colors = currentAppColors();
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("cash_screen_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (view_.partial) {
        auto* notice = textLabel(
            props_.periodLoading
                ? QStringLiteral("Идёт загрузка выбранного периода. До завершения показаны предыдущие данные; суммы "
                                 "не являются итогом.")
                : QStringLiteral("Суммы, поиск и фильтры рассчитаны по загруженным операциям. Ниже можно догрузить "
                                 "следующую страницу."),
            QStringLiteral("cash_partial_notice"), colors.warning);
        column->addWidget(notice);
    }
    const std::vector<std::string> captions = cashTileCaptions(view_.partial);
    auto* tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("cash_totals_tiles"));
    auto* grid = new QGridLayout(tiles);
    grid->setContentsMargins(0, 0, 0, 0);
    grid->setSpacing(10);
    const int columns = cashTileColumns(width());
    QPointer<CashScreen> self(this);
    std::function<void()> openEncashments;
    if (!view_.encashments.empty()) {
        openEncashments = [self] {
            if (self) self->showEncashmentDialog();
        };
    }
    const std::vector<CashTile*> tileWidgets = {
        new CashTile(QStringLiteral("cash_tile_income"), qs(captions[0]), kopecksWhole(view_.incomeKopecks),
                     colors.text, {}),
        new CashTile(QStringLiteral("cash_tile_expense"), qs(captions[1]), kopecksWhole(view_.expenseKopecks),
                     colors.text, {}),
        new CashTile(QStringLiteral("cash_tile_encashment"), qs(captions[2]), kopecksWhole(view_.encashmentKopecks),
                     colors.text, openEncashments),
        new CashTile(QStringLiteral("cash_tile_net"), qs(captions[3]), kopecksWhole(view_.netKopecks),
                     view_.netKopecks >= 0 ? colors.success : colors.danger, {}),
        new CashTile(QStringLiteral("cash_tile_cash"), qs(captions[4]), qs(formatRublesWhole(props_.drawerCash)),
                     colors.text, {})};
    for (std::size_t i = 0; i < tileWidgets.size(); ++i) {
        grid->addWidget(tileWidgets[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
    }
    column->addWidget(tiles);
    const CashJournalRights rights = tableRights();
    const auto onSort = [self](const std::string& key) {
        if (self) self->sortBy(key);
    };
    const auto onAction = [self](const std::string& id, const CashJournalRow& row, bool incomeTable) {
        if (self) self->runRowAction(id, row, incomeTable);
    };
    OperationsTableInputs incomes{
        QStringLiteral("Доходы"),
        QStringLiteral("cash_income_table"),
        buildCashJournalRows(view_.incomes, {}, props_.employees, filters_.sortKey, filters_.sortAscending),
        true,
        rights,
        props_.operationsHaveMore,
        filters_.sortKey,
        filters_.sortAscending,
        onSort,
        onAction};
    OperationsTableInputs expenses = incomes;
    expenses.title = QStringLiteral("Расходы");
    expenses.name = QStringLiteral("cash_expense_table");
    expenses.rows =
        buildCashJournalRows({}, view_.expenses, props_.employees, filters_.sortKey, filters_.sortAscending);
    expenses.incomeTable = view_.expenses.empty();
    // The expense table's rights: income deletion is not its business.
    expenses.rights.canDeleteIncome = false;
    auto* tables = new QWidget;
    QBoxLayout* tableLayout = width() > 980 ? static_cast<QBoxLayout*>(new QHBoxLayout(tables))
                                            : static_cast<QBoxLayout*>(new QVBoxLayout(tables));
    tableLayout->setContentsMargins(0, 0, 0, 0);
    tableLayout->setSpacing(12);
    tableLayout->addWidget(operationsTable(incomes, style()), 1, Qt::AlignTop);
    tableLayout->addWidget(operationsTable(expenses, style()), 1, Qt::AlignTop);
    column->addWidget(tables);
    if (filters_.showShifts) {
        const auto showChanges = props_.showLocalChanges;
        const auto refresh = props_.onRefresh;
        column->addWidget(shiftsTable(view_.shifts, props_.shiftsHaveMore, style(),
                                      [showChanges, refresh](const std::string& id, const EmployeeShiftRecord& shift) {
                                          if (id == "refresh") {
                                              if (refresh) refresh();
                                          } else if (showChanges) {
                                              showChanges("смена #" + std::to_string(shift.id),
                                                          shift.local_shift_id.value_or(""), "cash_shifts");
                                          }
                                      }));
    }
    column->addStretch(1);
    return body;
}

void CashScreen::saveFilters() {
    filters_.searchText = search_->text().toStdString();
    filters_.dateFromText = dateFrom_->text().toStdString();
    filters_.dateToText = dateTo_->text().toStdString();
    if (preferences_ != nullptr) saveCashScreenFilters(*preferences_, filters_);
}

void CashScreen::setSearch(const QString& text) {
    if (text.toStdString() == filters_.searchText) return;
    filters_.searchText = text.toStdString();
    saveFilters();
    rebuild(false);
}

void CashScreen::applyDates() {
    filters_.dateFromText = dateFrom_->text().toStdString();
    filters_.dateToText = dateTo_->text().toStdString();
    const CashDateBounds bounds = applyCashDateFilters(filters_, clock_);
    dateFrom_->setText(qs(filters_.dateFromText));
    dateTo_->setText(qs(filters_.dateToText));
    rebuild(true);
    saveFilters();
    if (props_.onPeriodChanged) props_.onPeriodChanged(bounds.from, bounds.to);
}

void CashScreen::resetAll() {
    search_->clear();
    dateFrom_->clear();
    dateTo_->clear();
    filters_.searchText.clear();
    filters_.paymentFilter.clear();
    filters_.employeeFilter.clear();
    saveFilters();
    rebuild(true);
    if (props_.onPeriodChanged) props_.onPeriodChanged(std::nullopt, std::nullopt);
}

void CashScreen::filterToday() {
    const Instant today = clock_.now().toLocal();
    search_->clear();
    filters_.searchText.clear();
    filters_.paymentFilter.clear();
    filters_.employeeFilter.clear();
    dateFrom_->setText(qs(formatDateDayMonthYear(today)));
    dateTo_->setText(qs(formatDateDayMonthYear(today)));
    saveFilters();
    rebuild(true);
    const std::optional<Instant> day = parseFlexibleDate(std::string_view(formatDateDayMonthYear(today)), clock_);
    if (props_.onPeriodChanged) props_.onPeriodChanged(day, day);
}

void CashScreen::sortBy(const std::string& key) {
    applyCashSortClick(filters_.sortKey, filters_.sortAscending, key);
    saveFilters();
    rebuild(false);
}

void CashScreen::runRowAction(const std::string& id, const CashJournalRow& row, bool incomeTable,
                              const std::optional<CashJournalRights>& own) {
    CashJournalRights rights = own ? *own : tableRights();
    if (!incomeTable) rights.canDeleteIncome = false;
    switch (handleCashJournalAction(id, row, incomeTable, rights)) {
        case CashJournalOutcome::openIncome:
            if (props_.openIncome && row.income) props_.openIncome(*row.income);
            break;
        case CashJournalOutcome::editExpense:
            if (props_.editExpense && row.expense) props_.editExpense(*row.expense);
            break;
        case CashJournalOutcome::correctExpense:
            if (props_.correctExpense && row.expense) props_.correctExpense(*row.expense);
            break;
        case CashJournalOutcome::deleteIncome:
            if (props_.deleteIncome && row.income) props_.deleteIncome(*row.income);
            break;
        case CashJournalOutcome::deleteExpense:
            if (props_.deleteExpense && row.expense) props_.deleteExpense(*row.expense);
            break;
        case CashJournalOutcome::history:
            if (props_.showLocalChanges) {
                const auto [title, record] = cashRowHistoryTarget(row);
                props_.showLocalChanges(title, record, "cash_operations");
            }
            break;
        case CashJournalOutcome::refresh:
            if (props_.onRefresh) props_.onRefresh();
            break;
        case CashJournalOutcome::nothing:
            break;
    }
}

void CashScreen::showEncashmentDialog() {
    if (view_.encashments.empty()) return;
    struct DialogSort {
        std::string key;
        bool ascending = false;
    };
    auto sort = std::make_shared<DialogSort>(DialogSort{filters_.sortKey, filters_.sortAscending});
    const std::vector<CashOperationRecord> rows = view_.encashments;
    std::int64_t kopecks = 0;
    for (const CashOperationRecord& row : rows) kopecks += cashAmountKopecks(row.amount);
    const QString title =
        QStringLiteral("Инкассация") + (props_.operationsHaveMore ? QStringLiteral(" по загруженному") : QString()) +
        QStringLiteral(" · ") + QString::number(rows.size()) + QStringLiteral(" · ") + kopecksWhole(kopecks);
    CashJournalRights rights = tableRights();
    rights.canDeleteIncome = false;
    rights.isSuperAdmin = false;
    rights.adminOnNext = false;
    rights.superAdminOnNext = false;
    rights.hasOpenIncome = false;
    rights.hasEditExpense = false;
    const CashEmployeeNames employees = props_.employees;
    QPointer<CashScreen> self(this);
    const QStyle* style = this->style();
    DialogContentBuilder content = [sort, rows, rights, employees, self, style](DialogRebuild rebuild) -> QWidget* {
        OperationsTableInputs table;
        table.title = QStringLiteral("Инкассация");
        table.name = QStringLiteral("cash_encashment_table");
        table.rows = buildCashJournalRows({}, rows, employees, sort->key, sort->ascending);
        table.incomeTable = rows.empty();
        table.rights = rights;
        table.sortKey = sort->key;
        table.ascending = sort->ascending;
        table.onSort = [sort, rebuild](const std::string& key) {
            applyCashSortClick(sort->key, sort->ascending, key);
            if (rebuild) rebuild();
        };
        table.onAction = [self, rights](const std::string& id, const CashJournalRow& row, bool incomeTable) {
            if (self) self->runRowAction(id, row, incomeTable, rights);
        };
        return operationsTable(table, style);
    };
    ActionDialogOptions options;
    options.width = 920;
    static_cast<void>(showActionDialog(QPointer<QWidget>(this), std::move(content), title, options));
}

}  // namespace nurv
