#include "cash/shifts/screens/cash_screen.h"

#include "cache/lists/cash_totals.h"
#include "core/database/ui_preference_store.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/dialogs/action_dialog.h"
#include "ui/kit/data_list_delegate.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"
#include "ui/kit/empty_state_placeholder.h"
#include "ui/kit/measured_label.h"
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
#include <QStyle>
#include <QStyledItemDelegate>
#include <QTransform>
#include <QVBoxLayout>

#include <algorithm>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace nurv {

namespace {

QString qs(const std::string& text) { return QString::fromStdString(text); }

constexpr int kCashSearchWidth = 128;
constexpr int kCashChoiceWidth = 98;
constexpr int kCashDateWidth = 126;
// The journal's date column: its weight among the columns, and the room of
// a whole date (dd.MM.yyyy in bold) with the cell's padding, so that it
// shows whole in the two tables side by side at 1600 px.
constexpr int kCashDateFlex = 2;
constexpr int kCashDateMinimumWidth = 110;
// The «Оплата» column holds the widest word of its methods («Несколько
// способов», «Карта + Наличные») on a line of its own, with the cell's
// padding: the cell wraps to two lines and its heading keeps the same room.
constexpr int kCashPaymentMinimumWidth = 100;
// The «Сумма» column holds its heading with the sort mark, and a
// five-figure amount with its kopecks in the cell's title: the heading and
// the cells keep the same room.
constexpr int kCashAmountHeadingWidth = 84;
// The «Категория» column keeps its heading whole beside its sort mark; its
// cells elide with the whole text as their hint.
int cashCategoryMinimumWidth() {
    return windowsTableHeadingWidth({QStringLiteral("Категория"), 3, QStringLiteral("category")}, true);
}
// «Точка / кто» keeps its heading's first piece whole beside its sort mark.
int cashPointMinimumWidth() {
    return windowsTableHeadingWidth({QStringLiteral("Точка / кто"), 3, QStringLiteral("point")}, true);
}
int cashAmountMinimumWidth() {
    return std::max(
        kCashAmountHeadingWidth,
        dataListCellWidth(cellTitleSubtitle(QString::fromStdString(formatRublesExact(Money::fromKopecks(8888888)))),
                          QFont()));
}

// The narrowest an operations table's card goes: its row's leading and
// actions boxes, the columns' minimums and the card's margins and border.
int cashJournalCardMinimumWidth() {
    return kTableLeadingBox + kRowActionsBox + kCashDateMinimumWidth + cashCategoryMinimumWidth() +
           cashAmountMinimumWidth() + kCashPaymentMinimumWidth + cashPointMinimumWidth() + 2 * 12 + 2;
}

// The date field at the compact width: the text and its calendar button
// move with it.
void narrowDateField(QWidget* field, QLineEdit* text) {
    field->setFixedWidth(kCashDateWidth);
    text->setStyleSheet(text->styleSheet()
                            .replace(QStringLiteral("padding: 0 34px 0 12px"), QStringLiteral("padding: 0 30px 0 8px"))
                            .replace(QStringLiteral("font-size: 14px"), QStringLiteral("font-size: 13px")));
    text->setGeometry(0, 0, kCashDateWidth, field->height());
    if (auto* calendar = field->findChild<QWidget*>(QStringLiteral("toolbar-date-button")))
        calendar->setGeometry(kCashDateWidth - 31, calendar->y(), calendar->width(), calendar->height());
}

QString kopecksExact(std::int64_t kopecks) { return qs(formatRublesExact(Money::fromKopecks(kopecks))); }

// The drawer to the kopeck, or a dash while no drawer could be read.
QString drawerText(const CashScreenProps& props) {
    return props.drawerKnown ? qs(formatRublesExact(props.drawerCash)) : QStringLiteral("—");
}

// The screen's texts, tiles and cards take their colours from the one style
// sheet the screen sets (cashScreenStyleSheet): each names its ink or its
// card, where a sheet of its own would be parsed and polished for each.
constexpr const char* kCashInk = "cashInk";
constexpr const char* kCashCard = "cashCard";

constexpr const char* kCashToolbar = "cashToolbar";

QString cashScreenStyleSheet(const AppColors& c) {
    const QString toolbarButton = QStringLiteral("QPushButton[%1=\"true\"]").arg(QLatin1String(kCashToolbar));
    return QStringLiteral(
               "QLabel[cashInk=\"text\"] { color: %1; } QLabel[cashInk=\"secondary\"] { color: %2; } "
               "QLabel[cashInk=\"warning\"] { color: %3; } QLabel[cashInk=\"success\"] { color: %4; } "
               "QLabel[cashInk=\"danger\"] { color: %5; } "
               "QFrame[cashCard=\"tile\"] { background: %6; border: 1px solid %7; border-radius: 12px; } "
               "QFrame[cashCard=\"table\"] { background: %8; border: 1px solid %7; border-radius: 12px; } "
               // The page shows through where the tables leave room (the
               // palette's own viewport colour is the light one in both themes).
               "QScrollArea#cash_body_scroll, QScrollArea#cash_body_scroll > QWidget > QWidget "
               "{ background: transparent; }")
               .arg(c.text.name(), c.textSecondary.name(), c.warning.name(), c.success.name(), c.danger.name(),
                    c.surfaceSubtle.name(), c.border.name(), c.surface.name()) +
           // The toolbar's buttons: the outlined look at the label's own
           // width, not the theme's minimum of a dialog button. Here once,
           // not a sheet each (Qt parses every widget's own sheet apart).
           appButtonStyleSheet(AppButtonLook::outlined, toolbarButton) + u' ' + toolbarButton +
           QStringLiteral(" { min-width: 0; padding: 7px 6px; font-size: 12px; }");
}

// How a text takes its lines: a sentence wraps at the label's width; a
// figure or a title stays on one line (it is never broken inside, and its
// height does not follow its width).
enum class TextLines { wrapped, one };

// A text in one of the screen's inks ("text", "secondary", "warning",
// "success", "danger"), measured once for each width it is asked about
// (MeasuredLabel).
QLabel* textLabel(const QString& text, const QString& name, const char* ink, int pixels = 13, int weight = 400,
                  TextLines lines = TextLines::wrapped) {
    auto* label = new MeasuredLabel(text);
    label->setObjectName(name);
    label->setWordWrap(lines == TextLines::wrapped);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setWeight(static_cast<QFont::Weight>(weight));
    label->setFont(font);
    label->setProperty(kCashInk, QString::fromLatin1(ink));
    return label;
}

// The icon turned half a circle (the arrow down into the till, up out of it).
QIcon upsideDown(const QIcon& icon, int size) { return QIcon(icon.pixmap(size).transformed(QTransform().rotate(180))); }

QIcon journalDrawnIcon(CashJournalIcon icon) {
    switch (icon) {
        case CashJournalIcon::edit:
            return appEditIcon();
        case CashJournalIcon::openInNew:
            return appOpenInNewIcon();
        case CashJournalIcon::payments:
            return appCardIcon();
        case CashJournalIcon::priceChange:
            return appAssetIcon(QStringLiteral("banknotes"));
        case CashJournalIcon::cancel:
            return appCrossIcon();
        case CashJournalIcon::remove:
            return appTrashIcon();
        case CashJournalIcon::history:
            return appHistoryIcon();
        case CashJournalIcon::refresh:
            return appRefreshIcon();
    }
    return {};
}

// A menu entry's icon, drawn in the menu's secondary text colour.
QIcon journalIcon(CashJournalIcon icon) {
    return tintedIcon(journalDrawnIcon(icon), currentAppColors().textSecondary, 18);
}

constexpr int kCashRowHeight = 58;

// Icons made once per table and handed to each row it builds: a standard
// icon reads its images anew every time it is made.
class IconCache {
public:
    const QIcon& get(int key, const std::function<QIcon()>& make) {
        auto found = icons_.find(key);
        if (found == icons_.end()) found = icons_.emplace(key, make()).first;
        return found->second;
    }

private:
    std::map<int, QIcon> icons_;
};

// The context menu's callback of a journal row: the action id, the row and
// whether it sits in an income table.
using JournalAction = std::function<void(const std::string&, const CashJournalRow&, bool)>;

// One operations table ("Доходы", "Расходы", "Инкассация"): `rowOf` gives
// the journal row at a position, in the table's order.
struct OperationsTableInputs {
    QString title;
    int count = 0;
    std::function<CashJournalRow(int)> rowOf;
    bool incomeTable = true;
    CashJournalRights rights;
    bool hasMorePages = false;
    std::string sortKey;
    bool ascending = false;
    std::function<void(const std::string&)> onSort;
    JournalAction onAction;
    bool keepScroll = false;
};

void showRowHistory(const CashScreenProps& props, const CashJournalRow& row) {
    if (!props.showLocalChanges) return;
    const auto [title, record] = cashRowHistoryTarget(row);
    props.showLocalChanges(title, record, "cash_operations");
}

DataListRow journalListRow(const CashJournalRow& journal, bool incomeTable, const CashJournalRights& rights,
                           const QIcon& leading, const PaymentMethodCatalog& catalog, IconCache& icons,
                           const JournalAction& onAction, int categoryWidth) {
    const CashJournalCells cells = cashJournalCells(journal);
    DataListRow row;
    row.key = qs(cashRowHistoryTarget(journal).second);
    row.tableKey = QStringLiteral("cash_operations");
    row.height = kCashRowHeight;
    row.leading = leading;
    DataListCell day{cellTitleSubtitle(qs(cells.dayTitle), qs(cells.timeSubtitle)), kCashDateFlex};
    day.minimumWidth = kCashDateMinimumWidth;
    row.cells.push_back(day);
    DataListCell category{cellTitleSubtitle(qs(cells.categoryTitle), qs(cells.categorySubtitle)), 3};
    category.hoverText = qs(cells.categoryHint);
    category.minimumWidth = categoryWidth;
    row.cells.push_back(category);
    DataListCell amount{cellTitleSubtitle(qs(cells.amount)), 2};
    amount.minimumWidth = cashAmountMinimumWidth();
    row.cells.push_back(amount);
    DataListCell payment;
    payment.content.text =
        journal.paymentType.empty() ? QStringLiteral("-") : qs(paymentMethodDisplayName(catalog, journal.paymentType));
    payment.flex = 2;
    payment.maxLines = 2;
    payment.minimumWidth = kCashPaymentMinimumWidth;
    row.cells.push_back(payment);
    DataListCell point{cellTitleSubtitle(qs(cells.pointTitle), qs(cells.pointSubtitle)), 3};
    point.hoverText = qs(cells.pointHint);
    point.minimumWidth = cashPointMinimumWidth();
    row.cells.push_back(point);
    for (const CashJournalMenuEntry& entry : cashJournalMenu(journal, incomeTable, rights)) {
        RowContextAction action;
        action.id = qs(entry.id);
        action.label = qs(entry.label);
        const CashJournalIcon kind = entry.icon;
        action.icon = icons.get(static_cast<int>(kind), [kind] { return journalIcon(kind); });
        action.destructive = entry.icon == CashJournalIcon::cancel || entry.icon == CashJournalIcon::remove;
        row.contextActions.push_back(action);
    }
    row.onContextAction = [onAction, journal, incomeTable](const QString& id) {
        if (onAction) onAction(id.toStdString(), journal, incomeTable);
    };
    return row;
}

DataListRow shiftListRow(const EmployeeShiftRecord& shift, IconCache& icons,
                         const std::function<void(const std::string&, const EmployeeShiftRecord&)>& onAction) {
    const auto menuIcon = [&icons](CashJournalIcon kind) {
        return icons.get(static_cast<int>(kind), [kind] { return journalIcon(kind); });
    };
    const CashShiftCells cells = cashShiftCells(shift);
    DataListRow row;
    row.key = qs(shift.local_shift_id.value_or(std::to_string(shift.id)));
    row.tableKey = QStringLiteral("cash_shifts");
    row.height = kCashRowHeight;
    const AppColors& colors = currentAppColors();
    row.leading = icons.get(cells.active ? -2 : -3, [active = cells.active, &colors] {
        return active ? tintedIcon(appClockIcon(), colors.primary, 18)
                      : tintedIcon(appDoneIcon(), colors.textMuted, 18);
    });
    row.cells.push_back(DataListCell{cellTitleSubtitle(qs(cells.title), qs(cells.subtitle)), 5});
    row.cells.push_back(DataListCell{cellTitleSubtitle(qs(cells.cashTitle), qs(cells.cashSubtitle)), 3});
    DataListCell status;
    status.content.chip = RowValueChip{qs(cells.status), cells.accent, false};
    status.flex = 2;
    row.cells.push_back(status);
    row.contextActions = {
        RowContextAction{
            QStringLiteral("open"), QStringLiteral("Открыть смену"), {}, menuIcon(CashJournalIcon::openInNew)},
        RowContextAction{QStringLiteral("history"), QStringLiteral("История"), {}, menuIcon(CashJournalIcon::history)},
        RowContextAction{
            QStringLiteral("refresh"), QStringLiteral("Обновить"), {}, menuIcon(CashJournalIcon::refresh)}};
    row.onContextAction = [onAction, shift](const QString& id) {
        if (onAction) onAction(id.toStdString(), shift);
    };
    return row;
}

// The journal lists' rows: painted by the list's own delegate, sized
// without being built and as wide as the list whatever its width was when
// it laid out.
class CashRowDelegate final : public QStyledItemDelegate {
public:
    explicit CashRowDelegate(DataListView& view) : QStyledItemDelegate(&view), view_(view) {}

    void paint(QPainter* painter, const QStyleOptionViewItem& option, const QModelIndex& index) const override {
        view_.listDelegate()->paint(painter, option, index);
    }
    QSize sizeHint(const QStyleOptionViewItem&, const QModelIndex&) const override { return {0, kCashRowHeight}; }
    bool helpEvent(QHelpEvent* event, QAbstractItemView* view, const QStyleOptionViewItem& option,
                   const QModelIndex& index) override {
        return view_.listDelegate()->helpEvent(event, view, option, index);
    }

private:
    DataListView& view_;
};

}  // namespace

// What a table card shows: its title with the count, the header, the rows
// that its source builds when they are first painted or looked up, or the
// empty state.
struct CashTableContent {
    QString title;
    int count = 0;
    std::function<DataListRow(int)> build;
    WindowsTableHeaderOptions header;
    QString headerName;
    // The header is made again when this changes (its sort arrow).
    std::string headerKey;
    QString emptyTitle;
    QString emptyHint;
    int emptyHeight = 120;
    int listHeight = 0;
    bool listScrolls = true;
    // The same rows under the same filters: the list keeps its place.
    bool keepScroll = false;
};

class CashTableCard : public QFrame {
public:
    explicit CashTableCard(const QString& name) : name_(name) {
        setObjectName(name);
        setProperty(kCashCard, QStringLiteral("table"));
        column_ = new QVBoxLayout(this);
        column_->setContentsMargins(12, 10, 12, 10);
        column_->setSpacing(6);
        title_ = textLabel({}, name + QStringLiteral("_title"), "text", 15, 700, TextLines::one);
        column_->addWidget(title_);
        list_ = new DataListView;
        list_->setObjectName(name + QStringLiteral("_rows"));
        // Every row is 58 px: the list sizes them all from the first.
        list_->setUniformItemSizes(true);
        list_->setItemDelegate(new CashRowDelegate(*list_));
        column_->addWidget(list_);
    }

    void setContent(CashTableContent content) {
        title_->setText(content.title + QStringLiteral(" · ") + QString::number(content.count));
        const bool empty = content.count == 0;
        if (empty && (empty_ == nullptr || emptyTitle_ != content.emptyTitle || emptyHint_ != content.emptyHint)) {
            auto* placeholder = new EmptyStatePlaceholder(
                tintedIcon(appDocumentIcon(), currentAppColors().textMuted, 34), content.emptyTitle, content.emptyHint);
            placeholder->setObjectName(name_ + QStringLiteral("_empty"));
            if (empty_ != nullptr) {
                delete column_->replaceWidget(empty_, placeholder);
                empty_->deleteLater();
            } else {
                column_->insertWidget(1, placeholder);
            }
            empty_ = placeholder;
            emptyTitle_ = content.emptyTitle;
            emptyHint_ = content.emptyHint;
        }
        if (empty_ != nullptr) {
            empty_->setFixedHeight(content.emptyHeight);
            empty_->setVisible(empty);
        }
        if (!empty && (header_ == nullptr || headerKey_ != content.headerKey)) {
            auto* head = new WindowsTableHeader(std::move(content.header));
            head->setObjectName(content.headerName);
            if (header_ != nullptr) {
                delete column_->replaceWidget(header_, head);
                header_->deleteLater();
            } else {
                column_->insertWidget(column_->indexOf(list_), head);
            }
            header_ = head;
            headerKey_ = content.headerKey;
        }
        if (header_ != nullptr) header_->setVisible(!empty);
        list_->setVisible(!empty);
        const int scroll = list_->verticalScrollBar()->value();
        list_->setFixedHeight(std::max(content.listHeight, 0));
        list_->setVerticalScrollBarPolicy(content.listScrolls ? Qt::ScrollBarAsNeeded : Qt::ScrollBarAlwaysOff);
        // A row is built when first asked for and kept until the next rows.
        auto built =
            std::make_shared<std::vector<std::unique_ptr<DataListRow>>>(static_cast<std::size_t>(content.count));
        list_->listModel()->setRowSource(
            content.count, [built, build = std::move(content.build)](int row) -> const DataListRow* {
                std::unique_ptr<DataListRow>& slot = (*built)[static_cast<std::size_t>(row)];
                if (!slot) slot = std::make_unique<DataListRow>(build(row));
                return slot.get();
            });
        if (!content.keepScroll) {
            list_->scrollToTop();
        } else if (scroll > 0 && !empty) {
            // The range follows the new rows at once, so the place is not clamped.
            list_->doItemsLayout();
            list_->verticalScrollBar()->setValue(scroll);
        }
    }

private:
    QString name_;
    QVBoxLayout* column_ = nullptr;
    QLabel* title_ = nullptr;
    QWidget* header_ = nullptr;
    std::string headerKey_;
    QWidget* empty_ = nullptr;
    QString emptyTitle_;
    QString emptyHint_;
    DataListView* list_ = nullptr;
};

namespace {

// A word of a category a person named may be very long: the column grows
// for the table's own words only up to this.
constexpr int kCashCategoryWordMostWidth = 220;
// The column also holds the widest word of the table's categories whole
// (a title over its note, as the cells draw it), so that no word is cut: a
// word of a longer title with the blank and the ellipsis that follow it on a
// cut line (the elision keeps the blank before its ellipsis).
// The words are those of the table's first rows (cashCategorySampleWords),
// not of every row.
int cashCategoryColumnWidth(const OperationsTableInputs& table) {
    int widest = cashCategoryMinimumWidth();
    if (!table.rowOf) return widest;
    const std::set<std::string> shown = cashCategorySampleWords(
        table.count, [&table](int row) { return cashJournalCells(table.rowOf(row)).categoryTitle; });
    int needed = 0;
    for (const std::string& word : shown)
        needed = std::max(needed, dataListCellWidth(cellTitleSubtitle(qs(word), QStringLiteral("x")), QFont()));
    return std::max(widest, std::min(needed, kCashCategoryWordMostWidth));
}

CashTableContent operationsContent(OperationsTableInputs table, const QString& name) {
    const AppColors& colors = currentAppColors();
    CashTableContent content;
    content.title = table.title;
    content.count = table.count;
    content.emptyTitle = QStringLiteral("Операций нет");
    content.emptyHint = table.hasMorePages
                            ? QStringLiteral("В загруженной части совпадений нет. Загрузите следующую страницу.")
                            : QStringLiteral("Новые строки появятся сразу после создания");
    const int height = cashOperationsTableHeight(static_cast<std::size_t>(table.count));
    const int categoryWidth = cashCategoryColumnWidth(table);
    content.emptyHeight = height;
    content.listHeight = height - 40;
    content.keepScroll = table.keepScroll;
    WindowsTableHeaderOptions header;
    header.columns = {
        {QStringLiteral("Дата"), kCashDateFlex, QStringLiteral("date"), Qt::AlignCenter, kCashDateMinimumWidth},
        {QStringLiteral("Категория"), 3, QStringLiteral("category"), Qt::AlignCenter, categoryWidth},
        {QStringLiteral("Сумма"), 2, QStringLiteral("amount"), Qt::AlignCenter, cashAmountMinimumWidth()},
        {QStringLiteral("Оплата"), 2, QStringLiteral("payment"), Qt::AlignCenter, kCashPaymentMinimumWidth},
        {QStringLiteral("Точка / кто"), 3, QStringLiteral("point"), Qt::AlignCenter, cashPointMinimumWidth()}};
    header.height = 40;
    header.tableKey = "cash_operations";
    header.sortKey = qs(table.sortKey);
    header.ascending = table.ascending;
    const auto onSort = table.onSort;
    header.onSort = [onSort](const QString& key) {
        if (onSort) onSort(key.toStdString());
    };
    content.header = std::move(header);
    content.headerName = name + QStringLiteral("_header");
    content.headerKey = table.sortKey + (table.ascending ? "|asc" : "|desc");
    const QIcon leading = table.incomeTable ? tintedIcon(appDownloadIcon(), colors.success, 20)
                                            : upsideDown(tintedIcon(appDownloadIcon(), colors.danger, 20), 20);
    auto catalog = std::make_shared<const PaymentMethodCatalog>(currentPaymentMethodCatalog());
    auto icons = std::make_shared<IconCache>();
    content.build = [rowOf = std::move(table.rowOf), incomeTable = table.incomeTable, rights = table.rights, leading,
                     catalog, icons, onAction = std::move(table.onAction), categoryWidth](int row) {
        return journalListRow(rowOf(row), incomeTable, rights, leading, *catalog, *icons, onAction, categoryWidth);
    };
    return content;
}

}  // namespace

// A tile of the totals; the encashment tile is a button while it has rows.
class CashTile : public QFrame {
public:
    explicit CashTile(const QString& name) {
        setObjectName(name);
        setProperty(kCashCard, QStringLiteral("tile"));
        auto* column = new QVBoxLayout(this);
        column->setContentsMargins(14, 10, 14, 10);
        caption_ = textLabel({}, name + QStringLiteral("_caption"), "secondary", 13, 600);
        amount_ = textLabel({}, name + QStringLiteral("_amount"), "text", 22, 800, TextLines::one);
        column->addWidget(caption_);
        column->addWidget(amount_);
    }

    // `amountInk` is one of the screen's inks.
    void setValues(const QString& caption, const QString& amount, const char* amountInk, std::function<void()> onTap) {
        caption_->setText(caption);
        amount_->setText(amount);
        const QString ink = QString::fromLatin1(amountInk);
        if (amount_->property(kCashInk).toString() != ink) {
            amount_->setProperty(kCashInk, ink);
            // The screen's sheet is matched again for the new ink.
            amount_->style()->unpolish(amount_);
            amount_->style()->polish(amount_);
            amount_->update();
        }
        onTap_ = std::move(onTap);
        if (onTap_)
            setCursor(Qt::PointingHandCursor);
        else
            unsetCursor();
    }

protected:
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (onTap_ && event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) onTap_();
        QFrame::mouseReleaseEvent(event);
    }

private:
    QLabel* caption_ = nullptr;
    QLabel* amount_ = nullptr;
    std::function<void()> onTap_;
};

CashScreen::CashScreen(UiPreferenceStore* preferences, Clock& clock, CashScreenProps props, QWidget* parent)
    : QWidget(parent), preferences_(preferences), clock_(clock), props_(std::move(props)), paging_(clock) {
    setObjectName(QStringLiteral("cash_screen"));
    setStyleSheet(cashScreenStyleSheet(currentAppColors()));
    column_ = new QVBoxLayout(this);
    column_->setContentsMargins(0, 0, 0, 0);
    column_->setSpacing(8);
    // Under the section's primary actions everything scrolls, the header,
    // the toolbar and the totals with the journals: on a low window the
    // journals get the height the parts above them leave once scrolled past.
    scroll_ = new QScrollArea(this);
    scroll_->setObjectName(QStringLiteral("cash_body_scroll"));
    scroll_->setWidgetResizable(true);
    scroll_->setFrameShape(QFrame::NoFrame);
    bodySlot_ = new QWidget;
    auto* bodyColumn = new QVBoxLayout(bodySlot_);
    // The scroll bar's handle keeps its own margin: 2 px more keep the
    // toolbar's row whole at 1 600 px.
    bodyColumn->setContentsMargins(0, 0, 2, 0);
    bodyColumn->setSpacing(8);
    auto* head = new QHBoxLayout;
    auto* titles = new QVBoxLayout;
    titles->addWidget(
        textLabel(QStringLiteral("Касса"), QStringLiteral("cash_screen_title"), "text", 22, 800, TextLines::one));
    headerLine_ = textLabel({}, QStringLiteral("cash_header_line"), "secondary", 13);
    titles->addWidget(headerLine_);
    head->addLayout(titles, 1);
    drawerAmount_ = textLabel({}, QStringLiteral("cash_screen_drawer"), "text", 22, 800, TextLines::one);
    drawerAmount_->setSizePolicy(QSizePolicy::Minimum, QSizePolicy::Preferred);
    head->addWidget(drawerAmount_, 0, Qt::AlignRight | Qt::AlignVCenter);
    bodyColumn->addLayout(head);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("cash_search_input"));
    dateFrom_ = new QLineEdit;
    dateFrom_->setObjectName(QStringLiteral("cash_date_from_input"));
    dateTo_ = new QLineEdit;
    dateTo_->setObjectName(QStringLiteral("cash_date_to_input"));
    toolbarSlot_ = new QWidget;
    auto* toolbarColumn = new QVBoxLayout(toolbarSlot_);
    toolbarColumn->setContentsMargins(0, 0, 0, 0);
    bodyColumn->addWidget(toolbarSlot_);
    scroll_->setWidget(bodySlot_);
    column_->addWidget(scroll_, 1);
    paging_.attach(scroll_);
    buildBody();

    // Start: the date fields from the shell's period, then the stored
    // filters; stored date texts that ask for another period apply the
    // dates. Texts that differ from the filled ones only in a bound the
    // shell left open (filled with today) ask for the same period: applying
    // them again would load it, rebuild the screen and apply them anew.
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
    if ((filters_.dateFromText != notedFrom || filters_.dateToText != notedTo) &&
        cashDatesAskAnotherPeriod(filters_, props_.periodFrom, props_.periodTo, clock_))
        applyDates();
}

void CashScreen::setLead(QWidget* lead) {
    if (lead == lead_.data()) return;
    auto* column = static_cast<QVBoxLayout*>(bodySlot_->layout());
    if (!lead_.isNull()) {
        column->removeWidget(lead_.data());
        lead_->hide();
        lead_->deleteLater();
    }
    lead_ = lead;
    if (lead != nullptr) column->insertWidget(0, lead);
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

namespace {

// What the screen shows of its properties besides the data: when none of it
// moved, a shell change leaves the screen as it is.
bool sameShownInputs(const CashScreenProps& a, const CashScreenProps& b) {
    return a.busy == b.busy && a.operationsHaveMore == b.operationsHaveMore &&
           a.operationsLoadingMore == b.operationsLoadingMore && a.periodLoading == b.periodLoading &&
           a.shiftsHaveMore == b.shiftsHaveMore && a.shiftsLoadingMore == b.shiftsLoadingMore &&
           a.drawerCash == b.drawerCash && a.drawerKnown == b.drawerKnown && a.rights == b.rights &&
           static_cast<bool>(a.openIncome) == static_cast<bool>(b.openIncome) &&
           static_cast<bool>(a.editExpense) == static_cast<bool>(b.editExpense) &&
           static_cast<bool>(a.correctExpense) == static_cast<bool>(b.correctExpense) &&
           static_cast<bool>(a.deleteIncome) == static_cast<bool>(b.deleteIncome) &&
           static_cast<bool>(a.deleteExpense) == static_cast<bool>(b.deleteExpense) &&
           static_cast<bool>(a.loadMoreOperations) == static_cast<bool>(b.loadMoreOperations) &&
           static_cast<bool>(a.loadMoreShifts) == static_cast<bool>(b.loadMoreShifts) &&
           static_cast<bool>(a.showLocalChanges) == static_cast<bool>(b.showLocalChanges);
}

}  // namespace

void CashScreen::setProps(CashScreenProps props) {
    const bool periodMoved = props.periodFrom != props_.periodFrom || props.periodTo != props_.periodTo ||
                             props.noPeriod != props_.noPeriod || (props_.periodLoading && !props.periodLoading);
    const bool unchanged = !periodMoved && props.data == props_.data && props.employees == props_.employees &&
                           sameShownInputs(props, props_);
    // The row actions, the toolbar's and the paging's callbacks read props_
    // when they run, so the new ones take over without a rebuild.
    props_ = std::move(props);
    if (unchanged) return;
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
    // The rows are prepared once per loaded bundle; filters, sort and search
    // then read plain values.
    if (!prepared_ || !cashPreparedRowsCurrent(*prepared_, inputs.data, inputs.employees, clock_))
        prepared_ = prepareCashScreenRows(inputs.data, inputs.employees, clock_, prepared_ ? &*prepared_ : nullptr);
    view_ = buildCashScreenView(inputs, *prepared_, filters_, clock_);
    sortCashIncomeRows(*prepared_, view_.incomes, filters_.sortKey, filters_.sortAscending);
    sortCashExpenseRows(*prepared_, view_.expenses, filters_.sortKey, filters_.sortAscending);
    headerLine_->setText(qs(view_.headerLine));
    drawerAmount_->setText(drawerText(props_));
    const bool hasData = props_.data != nullptr;
    toolbarSlot_->setVisible(hasData);
    if (hasData && toolbarToo) buildToolbar();
    QPointer<CashScreen> self(this);
    const bool operationsMore = props_.operationsHaveMore;
    const bool shiftsMore = filters_.showShifts && props_.shiftsHaveMore;
    paging_.update(view_.canLoadMore, view_.loadingMore, view_.resetKey, [self, operationsMore, shiftsMore] {
        if (!self) return;
        if (operationsMore) {
            if (self->props_.loadMoreOperations) self->props_.loadMoreOperations();
        } else if (shiftsMore && self->props_.loadMoreShifts) {
            self->props_.loadMoreShifts();
        }
    });
    body_->setVisible(hasData);
    showEmptyState(!hasData);
    if (hasData) showBody();
}

void CashScreen::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placeByWidth();
}

void CashScreen::placeByWidth() {
    // Side by side above 980 px where both tables keep their columns'
    // minimums, else one above the other.
    const int sideBySide = std::max(981, 2 * cashJournalCardMinimumWidth() + tableRow_->spacing());
    const QBoxLayout::Direction direction = width() >= sideBySide ? QBoxLayout::LeftToRight : QBoxLayout::TopToBottom;
    if (tableRow_->direction() != direction) tableRow_->setDirection(direction);
    const int columns = cashTileColumns(width());
    if (columns == tileColumns_) return;
    tileColumns_ = columns;
    for (CashTile* tile : tiles_) tileGrid_->removeWidget(tile);
    for (std::size_t i = 0; i < tiles_.size(); ++i)
        tileGrid_->addWidget(tiles_[i], static_cast<int>(i) / columns, static_cast<int>(i) % columns);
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
    // Compact widths for the choices and dates; the search field is as wide
    // as its hint needs.
    searchOptions.width = kCashSearchWidth;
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
    payment->setFixedWidth(kCashChoiceWidth);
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
    employee->setFixedWidth(kCashChoiceWidth);
    employee->setToolTip(QStringLiteral("Сотрудник"));
    const auto onDate = [self] {
        if (self) self->applyDates();
    };
    auto* from = new ToolbarDateField(dateFrom_, enabled, onDate, clock_);
    from->setObjectName(QStringLiteral("cash_date_from"));
    from->setToolTip(QStringLiteral("Дата от"));
    narrowDateField(from, dateFrom_);
    auto* to = new ToolbarDateField(dateTo_, enabled, onDate, clock_);
    to->setObjectName(QStringLiteral("cash_date_to"));
    to->setToolTip(QStringLiteral("до"));
    narrowDateField(to, dateTo_);
    const auto button = [enabled](const QString& text, const QString& name, const std::function<void()>& run) {
        auto* b = new QPushButton(text);
        b->setObjectName(name);
        b->setAutoDefault(false);
        b->setCursor(Qt::PointingHandCursor);
        // Styled by the screen's sheet (`cashScreenStyleSheet`).
        b->setProperty(kCashToolbar, true);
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
    QPushButton* historyButton = button(QStringLiteral("История"), QStringLiteral("cash_history"), [self] {
        if (self && self->props_.showLocalChanges) self->props_.showLocalChanges("касса", "", "cash_operations");
    });
    QPushButton* shifts = button(filters_.showShifts ? QStringLiteral("Скрыть смены") : QStringLiteral("Смены"),
                                 QStringLiteral("cash_shifts_toggle"), [self] {
                                     if (!self) return;
                                     self->filters_.showShifts = !self->filters_.showShifts;
                                     self->saveFilters();
                                     self->rebuild(true);
                                 });
    QPushButton* refreshButton = button(QStringLiteral("Обновить"), QStringLiteral("cash_refresh"), [self] {
        if (self && self->props_.onRefresh) self->props_.onRefresh();
    });
    auto* toolbar = new SectionToolbar({search, payment, employee, from, to, all, today, reset, new ToolbarDivider,
                                        historyButton, shifts, refreshButton},
                                       QStringLiteral("cash_toolbar"));
    toolbarSlot_->layout()->addWidget(toolbar);
    if (toolbar_ != nullptr) toolbar_->deleteLater();
    toolbar_ = toolbar;
}

void CashScreen::buildBody() {
    auto* body = new QWidget;
    body->setObjectName(QStringLiteral("cash_screen_body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    partialNotice_ = textLabel({}, QStringLiteral("cash_partial_notice"), "warning");
    column->addWidget(partialNotice_);
    auto* tiles = new QWidget;
    tiles->setObjectName(QStringLiteral("cash_totals_tiles"));
    tileGrid_ = new QGridLayout(tiles);
    tileGrid_->setContentsMargins(0, 0, 0, 0);
    tileGrid_->setSpacing(10);
    for (const char* name :
         {"cash_tile_income", "cash_tile_expense", "cash_tile_encashment", "cash_tile_net", "cash_tile_cash"})
        tiles_.push_back(new CashTile(QString::fromLatin1(name)));
    column->addWidget(tiles);
    auto* tables = new QWidget;
    tableRow_ = new QBoxLayout(QBoxLayout::TopToBottom, tables);
    tableRow_->setContentsMargins(0, 0, 0, 0);
    tableRow_->setSpacing(12);
    incomeTable_ = new CashTableCard(QStringLiteral("cash_income_table"));
    expenseTable_ = new CashTableCard(QStringLiteral("cash_expense_table"));
    tableRow_->addWidget(incomeTable_, 1, Qt::AlignTop);
    tableRow_->addWidget(expenseTable_, 1, Qt::AlignTop);
    column->addWidget(tables);
    // The encashments' and the shifts' cards are built when first shown.
    column->addStretch(1);
    bodyColumn_ = column;
    body_ = body;
    bodySlot_->layout()->addWidget(body);
    placeByWidth();
}

CashTableCard* CashScreen::shownCard(CashTableCard*& card, const QString& name, bool afterTables) {
    if (card == nullptr) {
        card = new CashTableCard(name);
        // The encashments stand right under the journal, the shifts last.
        const int at = afterTables ? bodyColumn_->indexOf(tableRow_->parentWidget()) + 1 : bodyColumn_->count() - 1;
        bodyColumn_->insertWidget(at, card);
    }
    card->setVisible(true);
    return card;
}

void CashScreen::showEmptyState(bool shown) {
    if (shown && empty_ == nullptr) {
        auto* empty = new EmptyStatePlaceholder(tintedIcon(appInfoIcon(), currentAppColors().textMuted, 34),
                                                QStringLiteral("Касса не загружена"),
                                                QStringLiteral("Загрузите данные или создайте первую операцию офлайн"));
        empty->setObjectName(QStringLiteral("cash_screen_empty"));
        bodySlot_->layout()->addWidget(empty);
        empty_ = empty;
    }
    if (empty_ != nullptr) empty_->setVisible(shown);
}

void CashScreen::showBody() {
    partialNotice_->setVisible(view_.partial);
    partialNotice_->setText(
        props_.periodLoading
            ? QStringLiteral("Идёт загрузка выбранного периода. До завершения показаны предыдущие данные; суммы "
                             "не являются итогом.")
            : QStringLiteral("Суммы, поиск и фильтры рассчитаны по загруженным операциям. Ниже можно догрузить "
                             "следующую страницу."));
    const std::vector<std::string> captions = cashTileCaptions(view_.partial);
    QPointer<CashScreen> self(this);
    std::function<void()> openEncashments;
    if (!view_.encashments.empty()) {
        openEncashments = [self] {
            if (self) self->showEncashmentDialog();
        };
    }
    tiles_[0]->setValues(qs(captions[0]), kopecksExact(view_.incomeKopecks), "text", {});
    tiles_[1]->setValues(qs(captions[1]), kopecksExact(view_.expenseKopecks), "text", {});
    tiles_[2]->setValues(qs(captions[2]), kopecksExact(view_.encashmentKopecks), "text", openEncashments);
    tiles_[3]->setValues(qs(captions[3]), kopecksExact(view_.netKopecks), view_.netKopecks >= 0 ? "success" : "danger",
                         {});
    tiles_[4]->setValues(qs(captions[4]), drawerText(props_), "text", {});
    placeByWidth();

    // The lists keep their place while the filters and the sort stay.
    const std::string filterKey =
        std::to_string(view_.resetKey) + "|" + filters_.sortKey + (filters_.sortAscending ? "|asc" : "|desc");
    const bool keepScroll = filterKey == shownFilterKey_;
    shownFilterKey_ = filterKey;
    const CashJournalRights rights = tableRights();
    const auto onSort = [self](const std::string& key) {
        if (self) self->sortBy(key);
    };
    // The rows' actions hold the props they were built with, not the screen.
    const auto rowProps = std::make_shared<const CashScreenProps>(props_);
    const JournalAction onAction = [rowProps, rights](const std::string& id, const CashJournalRow& row,
                                                      bool incomeTable) {
        runRowAction(*rowProps, rights, id, row, incomeTable);
    };
    // The sources hold the data, so that a row built later reads live records.
    const std::shared_ptr<const CashListBundle> data = props_.data;
    auto incomes = std::make_shared<const std::vector<const CashIncomeRecord*>>(view_.incomes);
    OperationsTableInputs income;
    income.title = QStringLiteral("Доходы");
    income.count = static_cast<int>(incomes->size());
    income.rowOf = [data, incomes](int row) { return cashJournalRowOf(*(*incomes)[static_cast<std::size_t>(row)]); };
    income.incomeTable = true;
    income.rights = rights;
    income.hasMorePages = props_.operationsHaveMore;
    income.sortKey = filters_.sortKey;
    income.ascending = filters_.sortAscending;
    income.onSort = onSort;
    income.onAction = onAction;
    income.keepScroll = keepScroll;
    incomeTable_->setContent(operationsContent(income, QStringLiteral("cash_income_table")));
    auto expenses = std::make_shared<const std::vector<const CashOperationRecord*>>(view_.expenses);
    auto employees = std::make_shared<const CashEmployeeNames>(props_.employees);
    OperationsTableInputs expense = income;
    expense.title = QStringLiteral("Расходы");
    expense.count = static_cast<int>(expenses->size());
    expense.rowOf = [data, expenses, employees](int row) {
        return cashJournalRowOf(*(*expenses)[static_cast<std::size_t>(row)], *employees);
    };
    expense.incomeTable = expenses->empty();
    // The expense table's rights: income deletion is not its business.
    expense.rights.canDeleteIncome = false;
    expenseTable_->setContent(operationsContent(expense, QStringLiteral("cash_expense_table")));

    if (view_.encashments.empty() && encashmentTable_ != nullptr) encashmentTable_->setVisible(false);
    if (!view_.encashments.empty()) {
        auto encashments = std::make_shared<const std::vector<const CashOperationRecord*>>(view_.encashments);
        OperationsTableInputs encashment = expense;
        encashment.title = QStringLiteral("Инкассация");
        encashment.count = static_cast<int>(encashments->size());
        encashment.rowOf = [data, encashments, employees](int row) {
            return cashJournalRowOf(*(*encashments)[static_cast<std::size_t>(row)], *employees);
        };
        encashment.incomeTable = false;
        encashment.hasMorePages = false;
        encashment.rights = encashmentRights();
        encashment.onAction = [rowProps, rights = encashment.rights](const std::string& id, const CashJournalRow& row,
                                                                     bool incomeTable) {
            runRowAction(*rowProps, rights, id, row, incomeTable);
        };
        shownCard(encashmentTable_, QStringLiteral("cash_encashments_table"), true)
            ->setContent(operationsContent(encashment, QStringLiteral("cash_encashments_table")));
    }

    if (!filters_.showShifts) {
        if (shiftTable_ != nullptr) shiftTable_->setVisible(false);
        return;
    }
    auto shifts = std::make_shared<const std::vector<const EmployeeShiftRecord*>>(view_.shifts);
    CashTableContent content;
    content.title = QStringLiteral("Смены");
    content.count = static_cast<int>(shifts->size());
    content.emptyTitle = QStringLiteral("Смен нет");
    content.emptyHint = props_.shiftsHaveMore
                            ? QStringLiteral("В загруженной части смен нет. Загрузите следующую страницу.")
                            : QStringLiteral("Откройте смену, чтобы начать кассовый день");
    content.emptyHeight = 120;
    // The shifts stand at full height in the screen's scroll.
    content.listHeight = kCashRowHeight * content.count + 4;
    content.listScrolls = false;
    content.keepScroll = keepScroll;
    content.header.columns = {{QStringLiteral("Сотрудник / дата"), 5, std::nullopt},
                              {QStringLiteral("Касса"), 3, std::nullopt},
                              {QStringLiteral("Статус"), 2, std::nullopt}};
    content.header.height = 40;
    content.header.tableKey = "cash_shifts";
    content.headerKey = "shifts";
    const auto onShift = [self](const std::string& id, const EmployeeShiftRecord& shift) {
        if (!self) return;
        if (id == "refresh") {
            if (self->props_.onRefresh) self->props_.onRefresh();
        } else if (self->props_.showLocalChanges) {
            self->props_.showLocalChanges("смена #" + std::to_string(shift.id), shift.local_shift_id.value_or(""),
                                          "cash_shifts");
        }
    };
    auto icons = std::make_shared<IconCache>();
    content.build = [data, shifts, icons, onShift](int row) {
        return shiftListRow(*(*shifts)[static_cast<std::size_t>(row)], *icons, onShift);
    };
    shownCard(shiftTable_, QStringLiteral("cash_shifts_table"), false)->setContent(std::move(content));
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

void CashScreen::showCashRowHistory(const CashJournalRow& row) const { showRowHistory(props_, row); }

void CashScreen::runRowAction(const CashScreenProps& props, CashJournalRights rights, const std::string& id,
                              const CashJournalRow& row, bool incomeTable) {
    if (!incomeTable) rights.canDeleteIncome = false;
    switch (handleCashJournalAction(id, row, incomeTable, rights)) {
        case CashJournalOutcome::openIncome:
            if (props.openIncome && row.income) props.openIncome(*row.income);
            break;
        case CashJournalOutcome::editExpense:
            if (props.editExpense && row.expense) props.editExpense(*row.expense);
            break;
        case CashJournalOutcome::correctExpense:
            if (props.correctExpense && row.expense) props.correctExpense(*row.expense);
            break;
        case CashJournalOutcome::deleteIncome:
            if (props.deleteIncome && row.income) props.deleteIncome(*row.income);
            break;
        case CashJournalOutcome::deleteExpense:
            if (props.deleteExpense && row.expense) props.deleteExpense(*row.expense);
            break;
        case CashJournalOutcome::history:
            showRowHistory(props, row);
            break;
        case CashJournalOutcome::refresh:
            if (props.onRefresh) props.onRefresh();
            break;
        case CashJournalOutcome::nothing:
            break;
    }
}

CashJournalRights CashScreen::encashmentRights() const {
    CashJournalRights rights = tableRights();
    rights.canDeleteIncome = false;
    rights.isSuperAdmin = false;
    rights.adminOnNext = false;
    rights.superAdminOnNext = false;
    rights.hasOpenIncome = false;
    rights.hasEditExpense = false;
    return rights;
}

void CashScreen::showEncashmentDialog() {
    if (view_.encashments.empty()) return;
    struct DialogSort {
        std::string key;
        bool ascending = false;
    };
    auto sort = std::make_shared<DialogSort>(DialogSort{filters_.sortKey, filters_.sortAscending});
    std::vector<CashOperationRecord> rows;
    rows.reserve(view_.encashments.size());
    for (const CashOperationRecord* row : view_.encashments) rows.push_back(*row);
    std::int64_t kopecks = 0;
    for (const CashOperationRecord& row : rows) kopecks = addKopecks(kopecks, row.amount.kopecks());
    const QString title =
        QStringLiteral("Инкассация") + (props_.operationsHaveMore ? QStringLiteral(" по загруженному") : QString()) +
        QStringLiteral(" · ") + QString::number(rows.size()) + QStringLiteral(" · ") + kopecksExact(kopecks);
    const CashJournalRights rights = encashmentRights();
    const CashEmployeeNames employees = props_.employees;
    const auto rowProps = std::make_shared<const CashScreenProps>(props_);
    DialogContentBuilder content = [sort, rows, rights, employees, rowProps](DialogRebuild rebuild) -> QWidget* {
        auto journal = std::make_shared<const std::vector<CashJournalRow>>(
            buildCashJournalRows({}, rows, employees, sort->key, sort->ascending));
        OperationsTableInputs table;
        table.title = QStringLiteral("Инкассация");
        table.count = static_cast<int>(journal->size());
        table.rowOf = [journal](int row) { return (*journal)[static_cast<std::size_t>(row)]; };
        table.incomeTable = rows.empty();
        table.rights = rights;
        table.sortKey = sort->key;
        table.ascending = sort->ascending;
        table.onSort = [sort, rebuild](const std::string& key) {
            applyCashSortClick(sort->key, sort->ascending, key);
            if (rebuild) rebuild();
        };
        table.onAction = [rowProps, rights](const std::string& id, const CashJournalRow& row, bool incomeTable) {
            runRowAction(*rowProps, rights, id, row, incomeTable);
        };
        auto* card = new CashTableCard(QStringLiteral("cash_encashment_table"));
        card->setContent(operationsContent(std::move(table), QStringLiteral("cash_encashment_table")));
        return card;
    };
    // As wide as the window less 48, at most 920, and at most 86 % of its
    // height: centred over the screen, never over the sidebar.
    ActionDialogOptions options;
    options.width = 920;
    options.maxWidth = 920;
    options.maxHeightShare = 0.86;
    static_cast<void>(showActionDialog(QPointer<QWidget>(this), std::move(content), title, options));
}

}  // namespace nurv
