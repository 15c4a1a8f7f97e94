#include "reports/screens/export/csv_export_panel.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "navigation/frame/editable_block_group.h"
#include "reports/export/csv_export_rows.h"
#include "ui/exports/csv_export_card.h"
#include "ui/kit/section_header_card.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QPointer>
#include <QResizeEvent>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace nurv {
namespace {

constexpr int kCsvExportCardHeight = 168;

// "1 строка · …", "4 строки · …", "5 строк · …".
QString rowCountText(std::size_t count, const char* rest) {
    return QString::fromStdString(russianCount(static_cast<long long>(count), "строка", "строки", "строк")) +
           QString::fromUtf8(rest);
}

QCoro::Task<void> saveCsvList(CsvExportHooks hooks, std::string name, std::function<Json()> rows) {
    co_await saveCsvExport(std::move(hooks), std::move(name), std::move(rows));
}

}  // namespace

int csvExportCardsPerLine(int width) {
    if (width >= 1420) return 3;
    if (width >= 760) return 2;
    return 1;
}

std::vector<CsvExportCardRow> csvExportCardRows(const CsvExportPanelInputs& in) {
    const bool free = !in.busy;
    const bool history = free && !in.historyIncomplete;
    const std::size_t expenses = in.cash ? in.cash->expenses.size() : 0;
    const std::size_t incomes = in.cash ? in.cash->incomes.size() : 0;
    const QString incomplete = QString::fromUtf8(kExportHistoryIncompleteText);
    return {
        {"clients", "Экспорт клиентов", QStringLiteral("Клиенты"),
         rowCountText(in.clients.size(), " · контакты, карта и дата создания."), free},
        {"inventory", "Экспорт инвентаря", QStringLiteral("Инвентарь"),
         in.allPointsInventory ? QStringLiteral("Все точки · категории, точки и статусы.")
                               : rowCountText(in.inventory.size(), " · категории, точки и статусы."),
         free},
        {"services", "Экспорт услуг", QStringLiteral("Услуги"),
         rowCountText(in.services.size(), " · работы, цены и длительность."), free},
        {"parts", "Экспорт запчастей", QStringLiteral("Запчасти"),
         rowCountText(in.parts.size(), " · цены и остатки по складу."), free},
        {"expenses", "Экспорт расходов", QStringLiteral("Расходы"),
         in.historyIncomplete ? incomplete : rowCountText(expenses, " · точка, оплата и сотрудник."), history},
        {"incomes", "Экспорт доходов", QStringLiteral("Доходы"),
         in.historyIncomplete ? incomplete : rowCountText(incomes, " · точка, оплата и сотрудник."), history},
    };
}

CsvExportPanel::CsvExportPanel(CsvExportPanelInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("csv-export-panel"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(20, 16, 20, 20);
    column->setSpacing(12);
    column->addWidget(new SectionHeaderCard(
        QStringLiteral("Экспорт"),
        QStringLiteral("Отдельные CSV-выгрузки для администрирования: клиенты, инвентарь, услуги, запчасти, расходы и "
                       "доходы."),
        this));
    auto* note = new QLabel(
        QStringLiteral("Выберите нужную выгрузку. Файл сохраняется в CSV с UTF-8, его можно открыть в Excel."), this);
    note->setObjectName(QStringLiteral("csv-export-note"));
    note->setWordWrap(true);
    note->setStyleSheet(QStringLiteral("color: %1;").arg(currentAppColors().textSecondary.name()));
    column->addWidget(note);
    rebuild();
}

void CsvExportPanel::setInputs(CsvExportPanelInputs inputs) {
    inputs_ = std::move(inputs);
    rebuild();
}

void CsvExportPanel::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    if (csvExportCardsPerLine(event->size().width()) != builtPerLine_) rebuild();
}

std::function<QCoro::Task<void>()> CsvExportPanel::actionOf(const std::string& key) {
    const CsvExportPanelInputs& in = inputs_;
    QPointer<CsvExportPanel> self(this);
    CsvExportHooks hooks = in.hooks;
    const std::function<bool()> mounted = hooks.isMounted;
    hooks.isMounted = [self, mounted] { return !self.isNull() && (!mounted || mounted()); };
    const auto save = [hooks](std::string name, std::function<Json()> rows) -> std::function<QCoro::Task<void>()> {
        return [hooks, name = std::move(name), rows = std::move(rows)] { return saveCsvList(hooks, name, rows); };
    };
    if (key == "clients") return save("clients", [clients = in.clients] { return clientsCsvRows(clients); });
    if (key == "services") return save("services", [services = in.services] { return servicesCsvRows(services); });
    if (key == "parts") return save("parts", [parts = in.parts] { return partsCsvRows(parts); });
    const std::vector<CashOperationRecord> expenses = in.cash ? in.cash->expenses : std::vector<CashOperationRecord>{};
    const std::vector<CashIncomeRecord> incomes = in.cash ? in.cash->incomes : std::vector<CashIncomeRecord>{};
    if (key == "expenses")
        return save("expenses", [expenses, employees = in.employees] { return expensesCsvRows(expenses, employees); });
    if (key == "incomes") return save("incomes", [incomes] { return incomesCsvRows(incomes); });
    InventoryExportSource source;
    source.loadInventory = in.allPointsInventory;
    source.shown = in.inventory;
    source.inventoryCsvRows = [](const std::vector<InventoryItemRecord>& items) { return inventoryCsvRows(items); };
    return [hooks, source] { return exportInventoryCsv(hooks, source); };
}

void CsvExportPanel::rebuild() {
    const std::vector<CsvExportCardRow> rows = csvExportCardRows(inputs_);
    const auto cardInputs = [this](const CsvExportCardRow& row) {
        CsvExportCardInputs card;
        card.title = row.title;
        card.description = row.text;
        card.enabled = row.enabled;
        card.exportAction = actionOf(row.key);
        card.reportFailure = inputs_.reportFailure;
        return card;
    };
    const int perLine = csvExportCardsPerLine(width());
    // Same arrangement: the cards take their new inputs in place, so a
    // running export keeps its "Подготовка…".
    if (cards_ != nullptr && perLine == builtPerLine_ && cardViews_.size() == rows.size()) {
        for (std::size_t i = 0; i < rows.size(); ++i)
            if (!cardViews_[i].isNull()) cardViews_[i]->setInputs(cardInputs(rows[i]));
        return;
    }
    auto* column = static_cast<QVBoxLayout*>(layout());
    // Another arrangement (a resize across a step) takes the same cards into
    // its new blocks: a running export keeps its busy state and shows its
    // end.
    std::vector<QPointer<CsvExportCard>> kept;
    if (cardViews_.size() == rows.size() &&
        std::none_of(cardViews_.begin(), cardViews_.end(), [](const QPointer<CsvExportCard>& c) { return c.isNull(); }))
        kept = cardViews_;
    for (const QPointer<CsvExportCard>& card : kept) card->setParent(nullptr);
    if (cards_ != nullptr) {
        column->removeWidget(cards_);
        cards_->deleteLater();
    }
    cardViews_.clear();
    builtPerLine_ = perLine;
    const int share = 10000 / builtPerLine_;
    std::vector<EditableBlock> blocks;
    for (std::size_t i = 0; i < rows.size(); ++i) {
        const CsvExportCardRow& row = rows[i];
        auto* holder = new QWidget();
        holder->setObjectName(QStringLiteral("csv-export-") + QString::fromStdString(row.key));
        holder->setFixedHeight(kCsvExportCardHeight);
        auto* fill = new QVBoxLayout(holder);
        fill->setContentsMargins(0, 0, 0, 0);
        CsvExportCard* card = nullptr;
        if (!kept.empty()) {
            card = kept[i].data();
            card->setParent(holder);
            card->setInputs(cardInputs(row));
            card->show();
        } else {
            card = new CsvExportCard(cardInputs(row), holder);
        }
        fill->addWidget(card);
        cardViews_.emplace_back(card);
        blocks.push_back({row.key, row.blockTitle, holder, share});
    }
    std::vector<QWidget*> holders;
    for (const EditableBlock& block : blocks) holders.push_back(block.child);
    cards_ = new EditableBlockGroup("export_cards", std::move(blocks), 12, 12, this);
    // The block's scroll body fills its content with the window colour; the
    // rounded cards show the page around their corners instead.
    for (QWidget* holder : holders) holder->setAutoFillBackground(false);
    column->insertWidget(2, cards_);
    if (column->count() == 3) column->addStretch(1);
}

}  // namespace nurv
