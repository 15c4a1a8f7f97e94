/*
 * Lets the person choose services or parts and a count for each in a modal dialog, and hands the
 * counts back through a coroutine. The search field, category and buttons edit one state object,
 * and rebuildList() then recreates the whole list from it. Tiles keep no state of their own: a
 * tick or a chosen number goes through setCount(), which updates the state and queues a rebuild.
 * showCatalogPicker() opens the dialog, waits for it to finish and returns the counts only if it
 * was accepted.
 */
#include "repairs/screens/pickers/catalog_picker_dialog.h"

#include "core/base/text.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/fields/form_drop_down.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QCheckBox>
#include <QCoroSignal>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QScrollArea>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

// Wrapping lets long names and hints break onto new lines instead of forcing the dialog wider.
QLabel* catalogPickerText(const QString& text, const QString& style, QWidget* parent) {
    auto* label = new QLabel(text, parent);
    label->setWordWrap(true);
    label->setStyleSheet(style);
    return label;
}

// The screen less 24, kept within the bounds unless the screen is smaller.
int catalogPickerFit(int screen, int low, int high) {
    // With bounds 280 and 960, a screen of 1920 gives 960, one of 700 gives 676, and one of 290
    // gives 266, below the lower bound so that the dialog still fits.
    const int available = screen - 24;
    if (available < low) return available;
    return std::min(available, high);
}

}  // namespace

ServicePartPickerDialog::ServicePartPickerDialog(CatalogPickerKind kind, std::vector<CatalogPickerEntry> entries,
                                                 std::map<std::int64_t, std::int64_t> counts,
                                                 std::vector<std::string> categories, CatalogPickerSearch search,
                                                 CatalogPickerRecorder recorder, QWidget* parent)
    : QDialog(parent),
      kind_(kind),
      entries_(std::move(entries)),
      categories_(std::move(categories)),
      search_(std::move(search)),
      recorder_(std::move(recorder)) {
    // The copy has to come before the move, or the working counts would be taken from a moved-from
    // map. The initial counts stay as a record of what the dialog opened with.
    state_.counts = counts;
    state_.initial = std::move(counts);
    const bool services = kind_ == CatalogPickerKind::service;
    // The style rule below selects the dialog by this name, so both take it from prefix().
    setObjectName(prefix());
    setModal(true);
    setWindowTitle(services ? QStringLiteral("Выбор услуг") : QStringLiteral("Выбор запчастей"));
    // Without a primary screen 1280 by 800 is assumed, which for services gives a dialog of 960 by
    // 700.
    const QSize screen =
        QGuiApplication::primaryScreen() ? QGuiApplication::primaryScreen()->availableSize() : QSize(1280, 800);
    resize(catalogPickerFit(screen.width(), 280, services ? 960 : 980),
           catalogPickerFit(screen.height(), 420, services ? 700 : 720));
    const AppColors& c = currentAppColors();
    // The theme's fields and buttons, and an edge of its own: a dialog is
    // a window of its own.
    applyActiveTheme(this);
    // setStyleSheet() replaces the whole sheet, so the dialog's own rules are appended to what is
    // already set. This must therefore follow applyActiveTheme().
    setStyleSheet(styleSheet() +
                  QStringLiteral("QDialog#%1 { background: %2; border: 1px solid %3; } QLabel { color: %4; }"
                                 // The tool row's buttons are as high as its fields
                                 // (the theme's buttons are higher).
                                 " QWidget#%1-tools QPushButton { min-height: 30px; }")
                      .arg(prefix(), c.surface.name(), c.borderStrong.name(), c.text.name()));

    auto* v = new QVBoxLayout(this);
    v->addWidget(catalogPickerText(windowTitle(), QStringLiteral("font-size: 22pt; font-weight: 800;"), this));
    v->addWidget(catalogPickerText(
        services ? QStringLiteral("Услуги разбиты по категориям. Можно искать по названию и менять количество.")
                 : QStringLiteral("Запчасти можно искать по названию, артикулу, категории и точке."),
        QStringLiteral("color: %1;").arg(c.textSecondary.name()), this));

    // The tool row wraps where the dialog is narrower than its tools.
    auto* toolRow = new QWidget(this);
    // The "-tools" rule in the dialog's style sheet matches this name; renaming it here alone
    // would bring back the theme's higher buttons.
    toolRow->setObjectName(prefix() + QStringLiteral("-tools"));
    auto* tools = new WrapLayout(toolRow);
    tools->setContentsMargins(0, 0, 0, 0);
    tools->setRowsCentred(true);
    searchField_ = new QLineEdit(this);
    searchField_->setObjectName(prefix() + QStringLiteral("-search"));
    searchField_->setPlaceholderText(QStringLiteral("Поиск"));
    searchField_->addAction(appSearchIcon(), QLineEdit::LeadingPosition);
    searchField_->setFixedWidth(300);
    searchField_->setFixedHeight(kFormDropDownHeight);
    tools->addWidget(searchField_);
    // The program's own drop-down: "Все категории" (the empty value), then
    // the names.
    std::vector<SelectMenuItem> categoryItems{{QString(), QStringLiteral("Все категории")}};
    // The name serves as both value and label, so what the callback stores in state_.category is
    // the category name itself.
    for (const std::string& name : categories_)
        categoryItems.push_back({QString::fromStdString(name), QString::fromStdString(name)});
    categoryField_ = new SelectField(
        QVariant(QString()), std::move(categoryItems),
        [this](const QVariant& value) {
            // An invalid value leaves the filter as it is. The lambda uses categoryField_, which
            // is assigned only after the field's constructor returns, so it relies on not being
            // called during construction.
            if (!value.isValid()) return;
            state_.category = value.toString().toStdString();
            categoryField_->setValue(value);
            rebuildList();
        },
        formDropDownLook(), this);
    categoryField_->setObjectName(prefix() + QStringLiteral("-category"));
    categoryField_->setFixedSize(services ? 230 : 250, kFormDropDownHeight);
    tools->addWidget(categoryField_);
    onlyChosen_ = makeAppButton(QStringLiteral("Только выбранные"), prefix() + QStringLiteral("-only-chosen"),
                                AppButtonLook::outlined, this);
    // The button's checked state only mirrors state_.onlyChosen; rebuildList() sets it again from
    // the state each time.
    onlyChosen_->setCheckable(true);
    onlyChosen_->setFixedHeight(kFormDropDownHeight);
    tools->addWidget(onlyChosen_);
    QPushButton* reset =
        makeAppButton(QStringLiteral("Сброс"), prefix() + QStringLiteral("-reset"), AppButtonLook::outlined, this);
    reset->setFixedHeight(kFormDropDownHeight);
    tools->addWidget(reset);
    showAll_ = makeAppButton(QStringLiteral("Не нашли? Показать все"),
                             services ? QStringLiteral("desktop-service-learning-show-all")
                                      : QStringLiteral("desktop-part-learning-show-all"),
                             AppButtonLook::text, this);
    showAll_->setFixedHeight(kFormDropDownHeight);
    tools->addWidget(showAll_);
    v->addWidget(toolRow);
    // Stays empty until the first rebuildList() writes the line about the number of shown entries.
    shown_ = catalogPickerText(QString(), QStringLiteral("color: %1;").arg(c.textMuted.name()), this);
    shown_->setObjectName(prefix() + QStringLiteral("-shown"));
    v->addWidget(shown_);

    auto* scroll = new QScrollArea(this);
    // Makes the list follow the width of the viewport, so the tiles' texts wrap rather than run
    // out sideways.
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    list_ = new QWidget(scroll);
    list_->setObjectName(prefix() + QStringLiteral("-list"));
    // The selector names this widget alone, so the background is not passed on to the tiles inside
    // it.
    list_->setStyleSheet(QStringLiteral("QWidget#%1 { background: %2; }").arg(list_->objectName(), c.surface.name()));
    listLayout_ = new QVBoxLayout(list_);
    listLayout_->setContentsMargins(0, 0, 0, 0);
    scroll->setWidget(list_);
    v->addWidget(scroll, 1);

    auto* footer = new QHBoxLayout;
    footer->addStretch();
    QPushButton* cancel =
        makeAppButton(QStringLiteral("Отмена"), prefix() + QStringLiteral("-cancel"), AppButtonLook::outlined, this);
    QPushButton* done =
        makeAppButton(QStringLiteral("Готово"), prefix() + QStringLiteral("-done"), AppButtonLook::filled, this);
    footer->addWidget(cancel);
    footer->addWidget(done);
    v->addLayout(footer);

    // textEdited is emitted for the person's edits and not for clear() or setText(), so the reset
    // button does not come through here. A new query also ends "show all", which applied to the
    // previous one.
    connect(searchField_, &QLineEdit::textEdited, this, [this](const QString& text) {
        state_.query = text.toStdString();
        state_.showAll = false;
        rebuildList();
    });
    // Flips the flag in the state instead of reading the button; rebuildList() then makes the
    // button agree.
    connect(onlyChosen_, &QPushButton::clicked, this, [this] {
        state_.onlyChosen = !state_.onlyChosen;
        rebuildList();
    });
    // Clears the filters in the state first, then the fields, and rebuilds once at the end. The
    // chosen counts are left alone.
    connect(reset, &QPushButton::clicked, this, [this] {
        state_.query.clear();
        state_.category.clear();
        state_.onlyChosen = false;
        state_.showAll = false;
        searchField_->clear();
        categoryField_->setValue(QVariant(QString()));
        rebuildList();
    });
    // Stays in force until the query is edited or the filters are reset; changing the category or
    // the chosen-only flag keeps it.
    connect(showAll_, &QPushButton::clicked, this, [this] {
        state_.showAll = true;
        rebuildList();
    });
    connect(cancel, &QPushButton::clicked, this, &QDialog::reject);
    connect(done, &QPushButton::clicked, this, &QDialog::accept);
    // Comes last because it uses the list layout, the shown line and both toggling buttons.
    rebuildList();
}

// Service and part dialogs get different object names from this, which keeps style rules and
// widget lookups of the two apart. It depends on kind_ alone, so the constructor can already call
// it.
QString ServicePartPickerDialog::prefix() const {
    return kind_ == CatalogPickerKind::service ? QStringLiteral("service-picker") : QStringLiteral("part-picker");
}

// Tick boxes and number fields both end here. The state changes at once, while the list follows in
// a later event loop pass.
void ServicePartPickerDialog::setCount(const CatalogPickerEntry& entry, std::int64_t count) {
    // A count change does not always yield something to record, and the recorder itself may be
    // absent, so both are checked.
    if (const std::optional<CatalogPickerLearning> learned = setCatalogPickerCount(kind_, state_, entry, count))
        if (recorder_) recorder_(*learned);
    // The tile that asked is replaced after its own signal has returned.
    QMetaObject::invokeMethod(
        this, [this] { rebuildList(); }, Qt::QueuedConnection);
}

// Builds a tile from the state as it is now. The tile is not updated in place afterwards: any
// change of count replaces it through rebuildList().
QWidget* ServicePartPickerDialog::tileOf(const CatalogPickerEntry& entry, QWidget* parent) {
    const AppColors& c = currentAppColors();
    const std::int64_t count = catalogPickerCount(state_, entry.id);
    auto* tile = new QFrame(parent);
    tile->setObjectName(prefix() + QStringLiteral("-tile-") + QString::number(entry.id));
    // The name in the selector keeps the border on the tile itself. QLabel derives from QFrame, so
    // a bare QFrame rule would also frame the texts inside.
    tile->setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 8px; background: %3; }")
                            .arg(tile->objectName(), c.border.name(), (count > 0 ? c.primaryTint : c.surface).name()));
    auto* h = new QHBoxLayout(tile);
    auto* check = new QCheckBox(tile);
    check->setObjectName(prefix() + QStringLiteral("-check-") + QString::number(entry.id));
    check->setChecked(count > 0);
    // A part without stock, or with stock unknown, cannot be newly chosen. One already chosen
    // stays enabled even at stock 0, so that it can still be unticked. Services are not limited
    // this way.
    const bool partOutOfStock = kind_ == CatalogPickerKind::part && entry.stock.value_or(0) <= 0 && count == 0;
    check->setEnabled(!partOutOfStock);
    h->addWidget(check);
    auto* texts = new QVBoxLayout;
    // Shown when the name is blank after trimming: a service with id 12 then reads "Услуга #12".
    const std::string fallback =
        (kind_ == CatalogPickerKind::service ? "Услуга #" : "Запчасть #") + std::to_string(entry.id);
    texts->addWidget(catalogPickerText(QString::fromStdString(trimText(entry.name).empty() ? fallback : entry.name),
                                       QStringLiteral("font-weight: 700; color: %1;").arg(c.text.name()), tile));
    texts->addWidget(catalogPickerText(QString::fromStdString(entry.subtitle),
                                       QStringLiteral("color: %1;").arg(c.textSecondary.name()), tile));
    h->addLayout(texts, 1);
    // The count: the program's own drop-down of 1 to N, enabled (it has a
    // callback) only while the entry is chosen.
    const std::int64_t limit = catalogPickerChoiceLimit(kind_, entry, count);
    std::vector<SelectMenuItem> numbers;
    for (std::int64_t n = 1; n <= limit; ++n)
        numbers.push_back({QVariant::fromValue<qlonglong>(n), QString::number(n)});
    // The callbacks keep the id and look the entry up again in entries_, so they do not depend on
    // the reference passed to this method.
    const std::int64_t id = entry.id;
    SelectField::ChangeCallback chooseCount;
    if (count > 0)
        chooseCount = [this, id](const QVariant& value) {
            if (!value.isValid()) return;
            for (const CatalogPickerEntry& e : entries_)
                if (e.id == id) setCount(e, value.toLongLong());
        };
    // An unchosen entry shows 1 in its disabled field, and a count above the limit shows the
    // limit: count 5 with limit 3 shows 3. Only the display is clamped, the state keeps 5.
    // std::clamp requires the limit to be at least 1.
    auto* choice =
        new SelectField(QVariant::fromValue<qlonglong>(std::clamp<std::int64_t>(count == 0 ? 1 : count, 1, limit)),
                        std::move(numbers), std::move(chooseCount), formDropDownLook(), tile);
    choice->setObjectName(prefix() + QStringLiteral("-count-") + QString::number(entry.id));
    choice->setFixedSize(78, kFormDropDownHeight);
    h->addWidget(choice);
    // clicked comes from the person, not from setChecked(), so building a tile does not change
    // counts. Ticking starts at 1 and unticking sets 0.
    connect(check, &QCheckBox::clicked, this, [this, id](bool on) {
        for (const CatalogPickerEntry& e : entries_)
            if (e.id == id) setCount(e, on ? 1 : 0);
    });
    return tile;
}

// Discards every group and tile and builds them anew from the state. Groups the person had folded
// are therefore open again after any filter or count change.
void ServicePartPickerDialog::rebuildList() {
    const AppColors& c = currentAppColors();
    clearLayoutWidgets(listLayout_);
    // The pointers refer to elements of entries_ and are used only within this call.
    const std::vector<const CatalogPickerEntry*> visible = visibleCatalogEntries(kind_, entries_, state_, search_);
    shown_->setText(QString::fromStdString(catalogPickerShownLine(kind_, visible.size(), state_)));
    showAll_->setVisible(catalogPickerOffersShowAll(visible, state_));
    // A click has already toggled the button itself, and a reset changes the flag without any
    // click, so it is aligned here. setChecked() does not emit clicked, so the handler that flips
    // the flag is not run again.
    onlyChosen_->setChecked(state_.onlyChosen);
    // The button's fill shows the flag.
    setAppButtonLook(onlyChosen_, state_.onlyChosen ? AppButtonLook::filled : AppButtonLook::outlined);
    const std::vector<CatalogPickerGroup> groups = groupCatalogEntries(visible);
    // Only the service list carries this message; an empty part list leaves just the shown line
    // above it.
    if (groups.empty() && kind_ == CatalogPickerKind::service)
        listLayout_->addWidget(catalogPickerText(QStringLiteral("По фильтрам ничего не найдено"),
                                                 QStringLiteral("color: %1;").arg(c.textMuted.name()), list_));
    for (const CatalogPickerGroup& group : groups) {
        auto* box = new QWidget(list_);
        auto* v = new QVBoxLayout(box);
        v->setContentsMargins(0, 4, 0, 4);
        // The heading joins the group's key and its number of visible entries, so a key "X" with
        // three of them reads "X · 3".
        auto* header =
            new QPushButton(QString::fromStdString(group.key + " · " + std::to_string(group.entries.size())), box);
        header->setCheckable(true);
        header->setChecked(true);
        header->setFlat(true);
        header->setStyleSheet(QStringLiteral("text-align: left; font-weight: 800; color: %1;").arg(c.text.name()));
        v->addWidget(header);
        auto* tiles = new QWidget(box);
        auto* tv = new QVBoxLayout(tiles);
        tv->setContentsMargins(0, 0, 0, 0);
        for (const CatalogPickerEntry* entry : group.entries) tv->addWidget(tileOf(*entry, tiles));
        v->addWidget(tiles);
        // Unchecking the heading hides its tiles and checking it shows them again. The heading
        // starts checked, which agrees with the tiles being visible at first.
        connect(header, &QPushButton::toggled, tiles, &QWidget::setVisible);
        listLayout_->addWidget(box);
    }
    // Takes up the spare height, so that a few groups stay at the top instead of spreading over
    // the list.
    listLayout_->addStretch();
}

// The arguments are taken by value because the coroutine goes on after the caller's own variables
// may be gone. An empty result means cancelled or closed along with its window, which differs from
// an accepted dialog with nothing chosen.
QCoro::Task<std::optional<std::map<std::int64_t, std::int64_t>>> showCatalogPicker(
    QPointer<QWidget> context, CatalogPickerKind kind, std::vector<CatalogPickerEntry> entries,
    std::map<std::int64_t, std::int64_t> counts, std::vector<std::string> categories, CatalogPickerSearch search,
    CatalogPickerRecorder recorder) {
    if (context.isNull()) co_return std::nullopt;
    // The dialog is a child of the context's window and is destroyed with it; the QPointer then
    // turns null instead of dangling.
    QPointer<ServicePartPickerDialog> dialog =
        new ServicePartPickerDialog(kind, std::move(entries), std::move(counts), std::move(categories),
                                    std::move(search), std::move(recorder), context->window());
    // open() returns at once, unlike exec(), so no nested event loop runs while the coroutine
    // waits for finished.
    dialog->open();
    co_await qCoro(dialog.data(), &QDialog::finished);
    // The window may have been destroyed during the wait, taking the dialog with it, so the
    // pointer is checked before the result is read.
    if (!dialog) co_return std::nullopt;
    std::optional<std::map<std::int64_t, std::int64_t>> answer;
    if (dialog->result() == QDialog::Accepted) answer = dialog->chosenCounts();
    // The counts are read before this. Deletion is deferred because the coroutine may be resumed
    // from within the dialog's own finished signal.
    dialog->deleteLater();
    co_return answer;
}

}  // namespace nurv
