/*
 * Builds the modal table in which the user settles each line of a supplier document before it is
 * applied to stock. The per-line editors are the one source of truth: every input writes its value
 * into its editor and then calls the refresh, which recomputes the totals, row states, apply
 * button and footer from the editors. Rows, editors and grid rows share one index, so the editor
 * list must keep its order and size while the dialog lives. Applying checks the whole plan once
 * more, stores the collected decisions and accepts; both other buttons reject and leave the
 * decisions unfilled.
 */
#include "stock/screens/import/stock_import_preview_dialog.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "rentals/screens/list/rental_list_icons.h"
#include "ui/controls/app_buttons.h"
#include "ui/fields/category_menu.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

// One column of the table. The weight is used as a grid stretch factor; the alignment is applied
// to the header label only, since the row cells set their own.
struct ImportColumn {
    const char* title;
    int weight;
    Qt::Alignment alignment;
};

// The order here must match the order of the cells put together for each row, and the loops over
// the columns count to a fixed 8, so adding or moving a column means changing those places too.
// The weights add up to 19, so the name column gets 4 of 19 shares of the stretch, about 21%.
constexpr ImportColumn kImportColumns[] = {
    {"Добавить?", 2, Qt::AlignLeft},        {"Код товара", 2, Qt::AlignLeft},  {"Наименование", 4, Qt::AlignLeft},
    {"Категория", 3, Qt::AlignLeft},        {"Количество", 2, Qt::AlignRight}, {"Цена со скидкой", 2, Qt::AlignRight},
    {"Было → станет", 2, Qt::AlignHCenter}, {"Проверка", 2, Qt::AlignLeft},
};

QString importText(const std::string& value) { return QString::fromStdString(value); }

// The header and the rows live in two separate grids. Giving both the same stretch factors is what
// makes their columns share the width in the same proportions.
void setColumnWeights(QGridLayout* grid) {
    for (int i = 0; i < 8; ++i) grid->setColumnStretch(i, kImportColumns[i].weight);
}

// A cell that toggles the include flag when tapped outside its check box.
class IncludeCell final : public QWidget {
public:
    explicit IncludeCell(std::function<void()> onTap) : onTap_(std::move(onTap)) {}

protected:
    // QCheckBox handles a click on its indicator or text itself and ignores one beside them, which
    // Qt then passes up to this parent. One click therefore toggles the flag once, through either
    // the check box or the cell.
    void mouseReleaseEvent(QMouseEvent* event) override {
        if (event->button() == Qt::LeftButton && isEnabled() && onTap_) onTap_();
    }

private:
    std::function<void()> onTap_;
};

// Joins a Latin-1 prefix and the row index, so the name field of the third row is
// "stock-import-name-2". The index keeps object names distinct between rows.
QString decisionName(const char* base, int index) { return QString::fromLatin1(base) + QString::number(index); }

}  // namespace

// Joins the receiving point with whichever document details are filled in. With the point "Склад",
// the file "a.xls", the number "15" and no date, the result is "Склад · a.xls · № 15".
std::string stockImportHeaderLine(const GaleonImportPreview& preview, const std::string& pointName) {
    // The point named by the preview wins; the caller's name is used only when the preview has
    // none.
    const std::string point = !preview.pointName.empty() ? preview.pointName : pointName;
    std::vector<std::string> parts;
    if (!preview.fileName.empty()) parts.push_back(preview.fileName);
    if (!preview.documentNumber.empty()) parts.push_back("№ " + preview.documentNumber);
    if (!preview.documentDate.empty()) parts.push_back(preview.documentDate);
    // Without this return, a document with no details would leave a separator hanging after the
    // point.
    if (parts.empty()) return point;
    return point + " · " + joinTexts(parts, " · ");
}

// Both wordings say that the document's price becomes the purchase price and the retail price
// stays; the first also quotes the column the price was read from.
std::string stockImportPriceNote(const GaleonImportPreview& preview) {
    if (!preview.priceColumn.empty())
        return "Источник цены: «" + preview.priceColumn +
               "». Она будет записана как закупочная; розничная цена не меняется.";
    return "Цена из документа будет записана как закупочная. Розничная цена существующих товаров не меняется.";
}

StockImportTableHeader::StockImportTableHeader(QWidget* parent) : QWidget(parent) {
    setObjectName(QStringLiteral("stock-import-table-header"));
    const AppColors& colors = currentAppColors();
    // A plain QWidget subclass does not paint a style sheet background unless this attribute is
    // set.
    setAttribute(Qt::WA_StyledBackground);
    setStyleSheet(QStringLiteral("QWidget#stock-import-table-header { background: %1; border-bottom: 1px solid %2; }")
                      .arg(colors.surfaceMuted.name(), colors.border.name()));
    auto* grid = new QGridLayout(this);
    grid->setContentsMargins(8, 6, 8, 6);
    for (int i = 0; i < 8; ++i) {
        auto* label = new QLabel(QString::fromUtf8(kImportColumns[i].title));
        label->setStyleSheet(QStringLiteral("font-weight: 600; color: %1;").arg(colors.textMuted.name()));
        grid->addWidget(label, 0, i, kImportColumns[i].alignment | Qt::AlignVCenter);
    }
    setColumnWeights(grid);
}

// The editors are built from the stored preview, not from the parameter, which has already been
// moved from. Members are initialised in the order of their declaration, so the preview must stay
// declared before the editors.
StockImportPreviewDialog::StockImportPreviewDialog(GaleonImportPreview preview, std::string pointName,
                                                   std::vector<std::string> categoryChoices, QWidget* parent)
    : QDialog(parent),
      preview_(std::move(preview)),
      pointName_(std::move(pointName)),
      categoryChoices_(std::move(categoryChoices)),
      editors_(stockImportLineEditorsOf(preview_)) {
    setObjectName(QStringLiteral("stock-import-preview"));
    setWindowTitle(QStringLiteral("Предпросмотр поступления из Галеона"));
    setModal(true);
    const AppColors& colors = currentAppColors();
    setStyleSheet(
        QStringLiteral("QDialog#stock-import-preview { background: %1; border-radius: 12px; } QLabel, QCheckBox { "
                       "color: %2; } QScrollArea, QWidget#stock-import-rows-content { background: %1; }")
            .arg(colors.surface.name(), colors.text.name()));
    // The size follows the top-level window that holds the parent: over a 1600 by 1000 window the
    // dialog opens at 1504 by 900. The fixed size serves only a dialog without a parent.
    if (parent != nullptr) {
        const QSize window = parent->window()->size();
        resize(window.width() * 94 / 100, window.height() * 90 / 100);
    } else {
        resize(1200, 760);
    }
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 16, 20, 16);
    layout->setSpacing(10);

    auto* head = new QHBoxLayout;
    auto* icon = new QLabel;
    icon->setPixmap(rentalGlyphIcon(RentalGlyph::receipt, colors.primary, 28).pixmap(28, 28));
    head->addWidget(icon, 0, Qt::AlignTop);
    auto* titles = new QVBoxLayout;
    auto* title = new QLabel(QStringLiteral("Предпросмотр поступления из Галеона"));
    title->setObjectName(QStringLiteral("stock-import-title"));
    title->setStyleSheet(QStringLiteral("font-size: 20px; font-weight: 700;"));
    auto* line = new QLabel(importText(stockImportHeaderLine(preview_, pointName_)));
    line->setObjectName(QStringLiteral("stock-import-document"));
    line->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
    titles->addWidget(title);
    titles->addWidget(line);
    head->addLayout(titles, 1);
    auto* closeWithout =
        new QPushButton(rentalGlyphIcon(RentalGlyph::cancel, colors.text), QStringLiteral("Закрыть без изменений"));
    closeWithout->setObjectName(QStringLiteral("stock-import-close"));
    connect(closeWithout, &QPushButton::clicked, this, &QDialog::reject);
    head->addWidget(closeWithout, 0, Qt::AlignTop);
    layout->addLayout(head);

    totals_ = new QWidget;
    totals_->setObjectName(QStringLiteral("stock-import-totals"));
    // The constructor argument installs the layout on the widget, which then owns it. It stays
    // empty here because the refresh fills it, and the refresh casts it back to QHBoxLayout, so
    // the type must not change alone.
    new QHBoxLayout(totals_);
    totals_->layout()->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(totals_);

    auto* note = new QLabel(importText(stockImportPriceNote(preview_)));
    note->setObjectName(QStringLiteral("stock-import-price-note"));
    note->setWordWrap(true);
    layout->addWidget(note);
    std::vector<QString> documentErrors;
    for (const std::string& error : documentLevelImportErrors(preview_)) documentErrors.push_back(importText(error));
    if (!documentErrors.empty()) {
        auto* block = new StockImportWarningBlock(documentErrors);
        block->setObjectName(QStringLiteral("stock-import-document-errors"));
        layout->addWidget(block);
    }
    // Either flag counts as already posted. It brings up the notice below and suppresses the
    // warning about line ids, since such a document is not going to be posted again.
    const bool posted = preview_.alreadyApplied || preview_.duplicate;
    if (!hasSafeImportLineIds(preview_) && !posted) {
        auto* block = new StockImportWarningBlock({QStringLiteral(
            "Сервер ещё не поддерживает безопасную сверку строк. Обновите сервер и откройте документ повторно.")});
        block->setObjectName(QStringLiteral("stock-import-unsafe-ids"));
        layout->addWidget(block);
    }
    if (posted) {
        auto* block = new StockImportWarningBlock(
            {QStringLiteral("Этот документ уже был проведён. Повторного пополнения остатков не будет.")});
        block->setObjectName(QStringLiteral("stock-import-already-applied"));
        layout->addWidget(block);
    }

    layout->addWidget(new StockImportTableHeader);
    // With no lines the row views stay empty, so the row loop of the refresh has nothing to visit.
    // The message takes the stretch that the scroll area would have had.
    if (preview_.lines.empty()) {
        auto* none = new QLabel(QStringLiteral("В документе не найдено строк для поступления."));
        none->setObjectName(QStringLiteral("stock-import-no-lines"));
        none->setAlignment(Qt::AlignCenter);
        layout->addWidget(none, 1);
    } else {
        auto* scroll = new QScrollArea;
        scroll->setObjectName(QStringLiteral("stock-import-rows"));
        scroll->setWidgetResizable(true);
        scroll->setFrameShape(QFrame::NoFrame);
        auto* content = new QWidget;
        content->setObjectName(QStringLiteral("stock-import-rows-content"));
        auto* grid = new QGridLayout(content);
        grid->setContentsMargins(0, 0, 0, 0);
        // With no gaps between cells, the background painted cell by cell reads as one unbroken
        // band across the row.
        grid->setHorizontalSpacing(0);
        grid->setVerticalSpacing(0);
        setColumnWeights(grid);
        // The row builder indexes into this vector and fills an existing slot, so it must have its
        // full size before the first row is built.
        rows_.resize(editors_.size());
        for (int i = 0; i < static_cast<int>(editors_.size()); ++i) buildStockImportLineRow(grid, i);
        // An empty row after the last one takes the spare height. With three lines they occupy
        // grid rows 0 to 2 and row 3 stretches, which keeps a short document at the top instead of
        // spread out.
        grid->setRowStretch(static_cast<int>(editors_.size()), 1);
        scroll->setWidget(content);
        layout->addWidget(scroll, 1);
    }

    auto* foot = new QHBoxLayout;
    footer_ = new QLabel;
    footer_->setObjectName(QStringLiteral("stock-import-footer"));
    footer_->setWordWrap(true);
    foot->addWidget(footer_, 1);
    auto* cancel = new QPushButton(QStringLiteral("Отмена"));
    cancel->setObjectName(QStringLiteral("stock-import-cancel"));
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    apply_ = new QPushButton(QStringLiteral("Провести поступление"));
    // Its disabled form in the muted ink, as its text: the style's own greys
    // the white icon on the grey fill.
    setAppButtonIcon(apply_, rentalGlyphIcon(RentalGlyph::checkCircle, colors.onPrimary), AppButtonLook::filled);
    apply_->setObjectName(QStringLiteral("stock-import-apply"));
    apply_->setStyleSheet(
        QStringLiteral("QPushButton { background: %1; color: %2; border-radius: 8px; padding: 8px "
                       "16px; font-weight: 600; } QPushButton:disabled { background: %3; color: %4; }")
            .arg(colors.primary.name(), colors.onPrimary.name(), colors.surfaceMuted.name(), colors.textMuted.name()));
    // The condition is checked again on the click, not left to the button's enabled state. The
    // decisions are collected before accepting, because accepting ends the dialog and its caller
    // may read them straight away.
    connect(apply_, &QPushButton::clicked, this, [this] {
        if (!applyAllowed()) return;
        decisions_ = collectStockImportDecisions(editors_);
        accept();
    });
    foot->addWidget(cancel);
    foot->addWidget(apply_);
    layout->addLayout(foot);
    // This has to come last: it uses the totals strip, the rows, the footer and the apply button,
    // and gives them their first content.
    refresh();
}

// Both the button's state and the click handler ask here, so the two cannot apply different
// conditions. The answer depends on the preview as a whole as well as on the current editors.
bool StockImportPreviewDialog::applyAllowed() const { return canApplyStockImport(preview_, editors_); }

// Creates the widgets of one line, wires them to the editor of the same index and places them in
// the grid row of that index. It sets initial values only; the texts and colours that depend on
// the decisions are left to the refresh.
void StockImportPreviewDialog::buildStockImportLineRow(QGridLayout* grid, int index) {
    RowViews& row = rows_[static_cast<std::size_t>(index)];
    const StockImportLineEditor& editor = editors_[static_cast<std::size_t>(index)];
    // Makes a slot for a text field: store the new text in the editor, then refresh. The setter is
    // a lambda without captures passed as a function pointer, and the slot copies it together with
    // the index, so nothing in it refers to locals of this method after it returns.
    const auto edited = [this, index](void (*apply)(StockImportLineEditor&, const QString&)) {
        return [this, index, apply](const QString& value) {
            apply(editors_[static_cast<std::size_t>(index)], value);
            refresh();
        };
    };
    // A tap changes only the editor; the refresh then brings the check box into line. A line that
    // cannot be included is left alone.
    auto* includeCell = new IncludeCell([this, index] {
        StockImportLineEditor& e = editors_[static_cast<std::size_t>(index)];
        if (!e.line.canInclude) return;
        e.include = !e.include;
        refresh();
    });
    auto* includeLayout = new QHBoxLayout(includeCell);
    includeLayout->setContentsMargins(8, 6, 8, 6);
    row.include = new QCheckBox;
    row.include->setObjectName(decisionName("stock-import-include-", index));
    // Set before the signal is connected, so the initial state does not trigger a refresh while
    // the rows are still being built.
    row.include->setChecked(editor.include);
    row.include->setEnabled(editor.line.canInclude);
    includeCell->setEnabled(editor.line.canInclude);
    // The comparison ends the handler when the editor already holds the new state, so a change
    // that merely mirrors the editor does not start another refresh.
    connect(row.include, &QCheckBox::toggled, this, [this, index](bool on) {
        StockImportLineEditor& e = editors_[static_cast<std::size_t>(index)];
        if (!e.line.canInclude || e.include == on) return;
        e.include = on;
        refresh();
    });
    includeLayout->addWidget(row.include);
    row.includeCell = includeCell;

    auto* code =
        new QLabel(editor.line.productCode.empty() ? QStringLiteral("—") : importText(editor.line.productCode));
    code->setStyleSheet(QStringLiteral("font-weight: 700;"));
    code->setContentsMargins(8, 6, 8, 6);

    // The hint serves as both placeholder and tooltip, so the field's meaning can still be read
    // once a value covers the placeholder.
    const auto field = [](const QString& name, const QString& hint, const std::string& value) {
        auto* input = new QLineEdit(importText(value));
        input->setObjectName(name);
        input->setPlaceholderText(hint);
        input->setToolTip(hint);
        return input;
    };
    row.name = field(decisionName("stock-import-name-", index), QStringLiteral("Наименование"), editor.name);
    // textEdited fires only for the user's own typing, not for text set by code.
    connect(row.name, &QLineEdit::textEdited, this,
            edited([](StockImportLineEditor& e, const QString& v) { e.name = toStdString(v); }));
    auto* categoryBox = new QWidget;
    auto* categoryLayout = new QHBoxLayout(categoryBox);
    categoryLayout->setContentsMargins(4, 4, 4, 4);
    categoryLayout->setSpacing(2);
    row.category = field(decisionName("stock-import-category-", index), QStringLiteral("Категория"), editor.category);
    // Unlike the other fields, this one listens to textChanged, which also fires when code sets
    // the text. With textEdited, a category placed in the field by the menu would be visible but
    // never reach the editor.
    connect(row.category, &QLineEdit::textChanged, this,
            edited([](StockImportLineEditor& e, const QString& v) { e.category = toStdString(v); }));
    row.categoryMenu = new QToolButton;
    row.categoryMenu->setObjectName(decisionName("stock-import-category-menu-", index));
    row.categoryMenu->setText(QStringLiteral("▾"));
    showGlyphAsDrawnIcon(row.categoryMenu, currentAppColors().text, 14);
    row.categoryMenu->setToolTip(QStringLiteral("Выбрать категорию"));
    connect(row.categoryMenu, &QToolButton::clicked, this, [this, index] { chooseCategory(index); });
    categoryLayout->addWidget(row.category, 1);
    categoryLayout->addWidget(row.categoryMenu);
    row.quantity = field(decisionName("stock-import-quantity-", index), QStringLiteral("Шт."), editor.quantity);
    row.quantity->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    connect(row.quantity, &QLineEdit::textEdited, this,
            edited([](StockImportLineEditor& e, const QString& v) { e.quantity = toStdString(v); }));
    row.price = field(decisionName("stock-import-price-", index), QStringLiteral("Руб."), editor.price);
    row.price->setAlignment(Qt::AlignRight | Qt::AlignVCenter);
    // The refusal line sits under the price in the same cell; the refresh passes it the current
    // refusal after each edit.
    row.priceError = makeFieldRefusalLine(decisionName("stock-import-price-error-", index));
    connect(row.price, &QLineEdit::textEdited, this,
            edited([](StockImportLineEditor& e, const QString& v) { e.price = toStdString(v); }));
    row.balance = new QLabel;
    row.balance->setObjectName(decisionName("stock-import-balance-", index));
    row.balance->setAlignment(Qt::AlignCenter);
    row.balance->setStyleSheet(QStringLiteral("font-weight: 700;"));
    row.check = new QLabel;
    row.check->setObjectName(decisionName("stock-import-check-", index));
    row.check->setWordWrap(true);
    row.check->setContentsMargins(8, 4, 8, 4);

    // The inputs are wrapped in boxes that give them a margin and carry the row's background
    // around them.
    QWidget* nameBox = new QWidget;
    auto* nameLayout = new QHBoxLayout(nameBox);
    nameLayout->setContentsMargins(4, 4, 4, 4);
    nameLayout->addWidget(row.name);
    QWidget* quantityBox = new QWidget;
    auto* quantityLayout = new QHBoxLayout(quantityBox);
    quantityLayout->setContentsMargins(4, 4, 4, 4);
    quantityLayout->addWidget(row.quantity);
    QWidget* priceBox = new QWidget;
    auto* priceLayout = new QVBoxLayout(priceBox);
    priceLayout->setContentsMargins(4, 4, 4, 4);
    priceLayout->setSpacing(2);
    priceLayout->addWidget(row.price);
    priceLayout->addWidget(row.priceError);
    // The order must follow the column table, because the position in this list becomes the grid
    // column. The refresh walks the same list to colour the row, so a cell left out would be
    // neither placed nor tinted.
    row.cells = {includeCell, code, nameBox, categoryBox, quantityBox, priceBox, row.balance, row.check};
    for (int column = 0; column < 8; ++column) {
        QWidget* cell = row.cells[static_cast<std::size_t>(column)];
        grid->addWidget(cell, index, column);
    }
}

// Hands the row's category field and the choices to the menu. Nothing is stored here: a new text
// in the field reaches the editor through its textChanged connection.
void StockImportPreviewDialog::chooseCategory(int index) {
    chooseProductCategoryFromMenu(rows_[static_cast<std::size_t>(index)].category, categoryChoices_);
}

// Brings everything that depends on the decisions up to date, from the editors to the widgets. It
// never sets the text of the input fields, so the cursor and selection of the field being typed in
// are not disturbed.
void StockImportPreviewDialog::refresh() {
    const AppColors& colors = currentAppColors();
    const StockImportTotals totals = stockImportTotals(editors_);
    QLayout* tiles = totals_->layout();
    // The tiles are rebuilt on each call, so the old ones must go first or every keystroke would
    // add four more.
    clearLayoutWidgets(tiles);
    const std::pair<QString, QString> values[] = {
        {QStringLiteral("На склад"), QString::number(totals.included)},
        {QStringLiteral("Количество"), QString::number(totals.quantity) + QStringLiteral(" шт.")},
        {QStringLiteral("Не добавлять"), QString::number(totals.excluded)},
        {QStringLiteral("Сумма со скидкой"), importText(formatRublesExact(totals.cost))}};
    int tile = 0;
    for (const auto& [label, value] : values) {
        auto* view = new StockImportTotalTile(label, value);
        view->setObjectName(QStringLiteral("stock-import-total-") + QString::number(tile++));
        tiles->addWidget(view);
    }
    // The trailing stretch takes the free width and keeps the tiles together at the left.
    static_cast<QHBoxLayout*>(tiles)->addStretch(1);

    for (std::size_t i = 0; i < rows_.size(); ++i) {
        RowViews& row = rows_[i];
        const StockImportLineEditor& editor = editors_[i];
        // The two differ after a tap on the cell, which changes the editor alone. Signals are
        // blocked while the box catches up, so its toggled handler is not entered from inside the
        // refresh.
        if (row.include->isChecked() != editor.include) {
            const QSignalBlocker quiet(row.include);
            row.include->setChecked(editor.include);
        }
        row.include->setText(editor.include ? QStringLiteral("На склад") : QStringLiteral("Не добавлять"));
        const QString hint = editor.include
                                 ? QStringLiteral("Позиция будет добавлена на склад")
                                 : QStringLiteral("Позиция останется в истории документа, но склад не изменит");
        row.include->setToolTip(hint);
        row.includeCell->setToolTip(hint);
        // An excluded row locks its inputs but keeps their values. The check box is deliberately
        // not in this list, since it is the way to include the row again.
        for (QWidget* input : std::vector<QWidget*>{row.name, row.category, row.categoryMenu, row.quantity, row.price})
            input->setEnabled(editor.include);
        row.balance->setText(importText(stockImportBalanceText(editor)));
        showFieldRefusal(row.priceError, editorPriceRefusal(editor));
        const std::string problem = stockImportLineProblem(editor);
        QColor background;
        // Exclusion is tested before the problem, so a faulty line that the user leaves out reads
        // as skipped rather than as an error.
        if (!editor.include) {
            row.check->setText(QStringLiteral("Пропущено"));
            row.check->setStyleSheet(QStringLiteral("color: %1;").arg(colors.textMuted.name()));
            background = colors.surfaceMuted;
        } else if (!problem.empty()) {
            row.check->setText(importText(problem));
            row.check->setStyleSheet(QStringLiteral("color: %1;").arg(colors.danger.name()));
            background = colors.dangerTint;
        } else {
            row.check->setText(importText(stockImportDecisionLabel(editor.line)));
            row.check->setStyleSheet(QStringLiteral("color: %1;").arg(colors.text.name()));
            // Sound rows alternate by index: rows 0 and 2 get the plain surface, rows 1 and 3 the
            // tint. Skipped and faulty rows keep their own colour whatever their position.
            background = i % 2 == 1 ? colors.primaryTint : colors.surface;
        }
        // Limits the label to three lines of text. The extra 8 covers its top and bottom margins
        // of 4 each, so a line spacing of 16 gives a limit of 56 pixels.
        row.check->setMaximumHeight(row.check->fontMetrics().lineSpacing() * 3 + 8);
        // The palette's Window colour is filled in only when a widget has automatic background
        // filling on, so both are set on each cell.
        for (QWidget* cell : row.cells) {
            QPalette palette = cell->palette();
            palette.setColor(QPalette::Window, background);
            cell->setPalette(palette);
            cell->setAutoFillBackground(true);
        }
    }
    // Asked once, after the rows, because one line can block the whole plan; the button and the
    // footer then use the same answer.
    const bool allowed = applyAllowed();
    apply_->setEnabled(allowed);
    if (allowed) {
        footer_->setText(
            QStringLiteral("Сервер ещё раз проверит этот план и проведёт его одной операцией. Пропущенные "
                           "строки останутся в истории документа без изменения склада."));
        // Clears the bold danger style that an earlier refresh may have left when the plan could
        // not be applied.
        footer_->setStyleSheet(QString());
    } else {
        footer_->setText(
            QStringLiteral("Исправьте отмеченные строки или исключите их из поступления. Остатки пока не изменены."));
        footer_->setStyleSheet(QStringLiteral("color: %1; font-weight: 700;").arg(colors.danger.name()));
    }
}

}  // namespace nurv
