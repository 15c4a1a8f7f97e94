/*
 * Builds the widgets of the bike card dialog: the read-only card of the edited bike, the form, and
 * the row with the cancel and save buttons. ShellBikeCards holds the state; the widgets read it
 * once while they are built, so a change of busy, rights or colours shows only after a rebuild.
 * Typed text goes straight into the shared form, while choices and button presses are queued
 * through bikeCardLater and may rebuild the dialog. The handlers keep a plain pointer to
 * ShellBikeCards, which therefore has to outlive the widgets and the queued actions.
 */
#include "cache/records/inventory_availability.h"
#include "cache/records/projections/inventory_category_labels.h"
#include "core/base/text.h"
#include "inventory/card/bike_card_rules.h"
#include "inventory/screens/card/shell_bike_cards.h"
#include "inventory/screens/list/inventory_list_rules.h"
#include "rentals/operations/rules/bike_availability.h"
#include "shell/state/app_shell_runtime.h"
#include "ui/controls/app_buttons.h"
#include "ui/records/bike_qr_label.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QTimer>
#include <QVBoxLayout>

#include <map>

namespace nurv {

namespace {

QString bikeCardQ(const std::string& text) { return QString::fromStdString(text); }

// A control's action runs after its signal has returned: it may rebuild the
// dialog, which deletes the control.
void bikeCardLater(std::function<void()> action) {
    // The timer's context is the application, not the control: with the control as context,
    // deleting it would cancel the action. The action therefore runs even when the dialog has
    // gone, and must capture values and the owner, never a widget.
    QTimer::singleShot(0, QCoreApplication::instance(), std::move(action));
}

// The colour is written into the style sheet as the label is built, so a later theme change does
// not reach it. Wrapping is on by default; a caller that needs a single line turns it off
// afterwards.
QLabel* bikeCardText(const QString& text, const QString& name, QWidget* parent, int pixels = 13, bool bold = false,
                     std::optional<QColor> color = std::nullopt) {
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    label->setWordWrap(true);
    QFont font = label->font();
    font.setPixelSize(pixels);
    font.setBold(bold);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: transparent; border: none;")
                             .arg(color.value_or(currentAppColors().text).name()));
    return label;
}

// The selector names this one frame because a plain QFrame rule would also draw the border around
// the labels inside, QLabel being a QFrame. The name must therefore be non-empty and valid in a
// selector. The fill keeps its alpha through HexArgb; the border colour is written without alpha.
QFrame* bikeCardFrame(const QString& name, QWidget* parent, std::optional<QColor> fill = std::nullopt,
                      std::optional<QColor> border = std::nullopt) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(
        QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
            .arg(name, fill.value_or(colors.surface).name(QColor::HexArgb), border.value_or(colors.border).name()));
    return frame;
}

// Puts a small caption above the field. The field may have been created under another parent; it
// passes to the new box here and is deleted with it.
QWidget* bikeCardLabeled(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(bikeCardText(label, QString(), box, 12, false, currentAppColors().textSecondary));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QComboBox* bikeCardSelect(const std::vector<BikeCardOption>& options, const std::string& value, const QString& name,
                          QWidget* parent) {
    auto* select = new QComboBox(parent);
    select->setObjectName(name);
    select->setMinimumHeight(34);
    for (const BikeCardOption& option : options) select->addItem(bikeCardQ(option.label), bikeCardQ(option.value));
    // findData gives -1 for a value that is not among the options, which leaves the box with
    // nothing selected instead of silently showing the first option.
    select->setCurrentIndex(select->findData(bikeCardQ(value)));
    return select;
}

// The object name of a card row's value, by its label.
QString bikeCardRowName(const std::string& label) {
    // The keys are the visible labels that bikeCardRows returns, so a label reworded there must be
    // changed here too. An unknown label gives "bike-card-value-other", a name several rows can
    // then share.
    static const std::map<std::string, QString> names{
        {"Инвентарный №", QStringLiteral("number")}, {"Категория", QStringLiteral("category")},
        {"Цена", QStringLiteral("price")},           {"Владелец", QStringLiteral("owner")},
        {"Размер", QStringLiteral("size")},          {"Точка", QStringLiteral("point")},
        {"Рост", QStringLiteral("height")},          {"Кресло", QStringLiteral("seat")},
        {"Создан", QStringLiteral("created")},       {"Синхронизация", QStringLiteral("sync")}};
    const auto found = names.find(label);
    return QStringLiteral("bike-card-value-") + (found == names.end() ? QStringLiteral("other") : found->second);
}

// The colour is chosen in order: repair is danger, an available bike with a blank local_state is
// success, anything else stays warning. An available bike whose local_state holds text is thus
// shown in the warning colour. The wording comes separately from bikeStatusLabel.
QLabel* bikeCardBadge(const InventoryItemRecord& item, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QColor text = colors.warning;
    QColor fill = colors.warningTint;
    if (bikeAvailabilityStatus(item) == "repair") {
        text = colors.danger;
        fill = colors.dangerTint;
    } else if (isInventoryItemAvailable(item) && trimText(item.local_state).empty()) {
        text = colors.success;
        fill = colors.successTint;
    }
    auto* badge = new QLabel(bikeCardQ(bikeStatusLabel(item)), parent);
    badge->setObjectName(QStringLiteral("bike-card-status"));
    QFont font = badge->font();
    font.setPixelSize(12);
    font.setBold(true);
    badge->setFont(font);
    badge->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 8px;")
                             .arg(text.name(), fill.name()));
    return badge;
}

QPushButton* bikeCardButton(const QString& text, const QString& name, AppButtonLook look, bool enabled, QWidget* parent,
                            std::function<void()> action) {
    QPushButton* button = makeAppButton(text, name, look, parent);
    button->setEnabled(enabled);
    // The lambda keeps its own copy of the action and hands another copy to the queue, so the
    // queued call survives the deletion of the button.
    QObject::connect(button, &QPushButton::clicked, button, [action] { bikeCardLater(action); });
    return button;
}

// The read-only card of the edited bike.
QWidget* bikeCardView(ShellBikeCards& cards, const InventoryItemRecord& item, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    // The handlers below capture this pointer and copies of the records. The item itself is a
    // reference to a value that buildBikeCardEditor holds only during the build, so capturing it
    // by reference would leave it dangling at the first click.
    ShellBikeCards* owner = &cards;
    const bool busy = cards.busy();
    QFrame* card = bikeCardFrame(QStringLiteral("bike-card"), parent, colors.surfaceSubtle);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);

    auto* header = new QHBoxLayout();
    header->addWidget(
        bikeCardText(QStringLiteral("Карточка велосипеда"), QStringLiteral("bike-card-heading"), card, 14, true), 1);
    header->addWidget(bikeCardBadge(item, card));
    column->addLayout(header);
    const QString name = trimText(item.name).empty() ? QStringLiteral("Без названия") : bikeCardQ(item.name);
    QLabel* title = bikeCardText(name, QStringLiteral("bike-card-title"), card, 16, true);
    // A long name wraps to at most four lines plus 4 pixels of slack: at a line spacing of 19 the
    // limit is 19 * 4 + 4 = 80 pixels, and the rest is cut off.
    title->setMaximumHeight(title->fontMetrics().lineSpacing() * 4 + 4);
    column->addWidget(title);

    auto* grid = new QGridLayout();
    grid->setHorizontalSpacing(12);
    grid->setVerticalSpacing(4);
    int row = 0;
    for (const auto& [label, value] : bikeCardRows(item, cards.categoryRegistry())) {
        grid->addWidget(bikeCardText(bikeCardQ(label), QString(), card, 12, false, colors.textSecondary), row, 0);
        grid->addWidget(bikeCardText(bikeCardQ(value), bikeCardRowName(label), card, 13), row, 1);
        ++row;
    }
    grid->setColumnStretch(1, 1);
    column->addLayout(grid);

    // bikeCardActions decides what is shown and enabled, and the card only follows it. The last
    // input joins the right with the presence of the hook, so a right without a hook counts as no
    // right to change the owner.
    const BikeCardActionInputs inputs{busy, cards.isNextAdministrator(),
                                      cards.isSuperAdministratorOnNext() && bool(cards.hooks.changeBikeOwner)};
    const BikeCardActions actions = bikeCardActions(item, inputs);
    if (actions.ownerChangeShown) {
        column->addWidget(bikeCardButton(QStringLiteral("Изменить владельца"), QStringLiteral("bike-card-owner-change"),
                                         AppButtonLook::outlined, actions.ownerChangeEnabled, card,
                                         [owner] { static_cast<void>(owner->changeOwnerFromCard()); }),
                          0, Qt::AlignLeft);
    }

    auto* qrRow = new QHBoxLayout();
    QWidget* qr = buildBikeQrLabel(item, card);
    qr->setObjectName(QStringLiteral("bike-card-qr"));
    qrRow->addWidget(qr, 0, Qt::AlignTop);
    // The hook may return null, and then only the QR label stands in the row. Without a hook the
    // stretch takes the free width and keeps the label at the left.
    if (cards.hooks.photoStrip) {
        if (QWidget* strip = cards.hooks.photoStrip(item, card)) qrRow->addWidget(strip, 1);
    } else {
        qrRow->addStretch(1);
    }
    column->addLayout(qrRow);

    // Read once for the whole card: the client, the rental line and both links describe the same
    // rental, even if a newer one appears before a click.
    const std::optional<RentalRecord> latest = cards.latestRental();
    column->addWidget(
        bikeCardText(QStringLiteral("Последний клиент"), QString(), card, 12, false, colors.textSecondary));
    column->addWidget(bikeCardText(latest ? bikeCardQ(latest->client_name) : QString::fromUtf8(kNeverRiddenText),
                                   QStringLiteral("bike-card-last-client"), card, 13, true));
    if (latest) {
        column->addWidget(
            bikeCardText(QStringLiteral("Последний прокат"), QString(), card, 12, false, colors.textSecondary));
        column->addWidget(
            bikeCardText(bikeCardQ(bikeCardLastRentalLine(*latest)), QStringLiteral("bike-card-last-rental"), card));
        auto* links = new QHBoxLayout();
        // The optional ends with this function, so the links capture a copy of the rental.
        const RentalRecord rental = *latest;
        if (cards.hooks.openClientOfRental)
            links->addWidget(bikeCardButton(QStringLiteral("Открыть клиента"), QStringLiteral("bike-card-open-client"),
                                            AppButtonLook::text, true, card,
                                            [owner, rental] { owner->openClientFromCard(rental); }));
        links->addWidget(bikeCardButton(QStringLiteral("Открыть прокат"), QStringLiteral("bike-card-open-rental"),
                                        AppButtonLook::text, true, card,
                                        [owner, rental] { owner->openRentalFromCard(rental); }));
        links->addStretch(1);
        column->addLayout(links);
    }
    if (cards.usesNextBackend() && cards.hooks.rentalHistory) {
        // The history widget is not made by bikeCardButton, so its callback is queued here;
        // opening a rental directly could rebuild the dialog while the widget is still inside its
        // own signal.
        std::function<void(RentalRecord)> open = [owner](RentalRecord rental) {
            bikeCardLater([owner, rental] { owner->openRentalFromCard(rental); });
        };
        if (QWidget* history = cards.hooks.rentalHistory(item, std::move(open), card)) column->addWidget(history);
    }

    column->addWidget(
        bikeCardText(QStringLiteral("Быстрые действия"), QStringLiteral("bike-card-actions-title"), card, 13, true));
    auto* quick = new QHBoxLayout();
    quick->setSpacing(6);
    quick->addWidget(bikeCardButton(QStringLiteral("Удалить"), QStringLiteral("bike-card-delete"),
                                    AppButtonLook::outlined, actions.deleteEnabled, card,
                                    [owner] { static_cast<void>(owner->deleteFromCard()); }));
    if (cards.hooks.openPhotoGallery) {
        // The hook is checked while building but called through the owner at the click. It has to
        // stay set as long as the card can be clicked, because calling an empty std::function
        // throws. The same holds for the transfer and refresh buttons below.
        quick->addWidget(bikeCardButton(QStringLiteral("Фото"), QStringLiteral("bike-card-photos"),
                                        AppButtonLook::outlined, actions.photosEnabled, card,
                                        [owner, item] { static_cast<void>(owner->hooks.openPhotoGallery(item)); }));
    }
    // Two conditions meet here: the rules must show the action for this bike, and the application
    // must supply the hook.
    if (actions.transferShown && cards.hooks.startIdentityTransfer) {
        quick->addWidget(bikeCardButton(QStringLiteral("Номер и QR"), QStringLiteral("bike-card-transfer"),
                                        AppButtonLook::outlined, actions.transferEnabled, card, [owner, item] {
                                            static_cast<void>(owner->hooks.startIdentityTransfer(item));
                                        }));
    }
    if (cards.hooks.refreshRentals) {
        quick->addWidget(bikeCardButton(QStringLiteral("Обновить"), QStringLiteral("bike-card-refresh"),
                                        AppButtonLook::outlined, actions.refreshEnabled, card,
                                        [owner] { static_cast<void>(owner->hooks.refreshRentals()); }));
    }
    quick->addStretch(1);
    column->addLayout(quick);
    if (actions.busyNotice) {
        QFrame* notice =
            bikeCardFrame(QStringLiteral("bike-card-busy-notice"), card, colors.warningTint, colors.warning);
        auto* line = new QHBoxLayout(notice);
        line->setContentsMargins(10, 6, 10, 6);
        line->addWidget(bikeCardText(QString::fromUtf8(kBusyBikeNoticeText), QStringLiteral("bike-card-busy-text"),
                                     notice, 12, false, colors.text),
                        1);
        column->addWidget(notice);
    }
    return card;
}

// The section "Карточка велосипеда" of the form.
QWidget* bikeCardForm(ShellBikeCards& cards, bool addMode, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    ShellBikeCards* owner = &cards;
    // This reference serves the build only. The handlers ask the owner for the form again, so an
    // edit lands in the form the owner holds at that moment.
    InventoryCardForm& form = cards.inventoryCardForm();
    const bool busy = cards.busy();
    QFrame* panel = bikeCardFrame(QStringLiteral("bike-card-form"), parent);
    // The fields take the colours of the mode the dialog is built in.
    panel->setStyleSheet(
        panel->styleSheet() +
        QStringLiteral(" QLineEdit, QPlainTextEdit, QComboBox { background: %1; color: %2; border: 1px "
                       "solid %3; border-radius: 6px; padding: 2px 8px; }"
                       " QLineEdit:disabled, QPlainTextEdit:disabled, QComboBox:disabled { color: %4; }"
                       " QComboBox QAbstractItemView { background: %1; color: %2; }"
                       " QCheckBox { color: %2; background: transparent; }")
            .arg(colors.fieldFill.name(), colors.text.name(), colors.borderStrong.name(), colors.textMuted.name()));
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(14, 12, 14, 14);
    column->setSpacing(8);
    column->addWidget(
        bikeCardText(QStringLiteral("Карточка велосипеда"), QStringLiteral("bike-card-form-title"), panel, 14, true));

    const std::vector<RentalPoint> points = cards.choosablePoints();
    if (!points.empty()) {
        // Option values are texts, so point 7 is looked up as "7" and comes back to choosePoint in
        // that shape. A form without a point looks up the empty text.
        const std::string value = form.point ? std::to_string(form.point->id) : std::string();
        QComboBox* select =
            bikeCardSelect(bikeCardPointOptions(points), value, QStringLiteral("bike-card-point"), panel);
        select->setEnabled(!busy);
        // activated fires for the user's choice and not for setCurrentIndex, so building the box
        // reports nothing. The value is read before queueing because the box may be deleted by the
        // time the action runs.
        QObject::connect(select, &QComboBox::activated, select, [owner, select](int index) {
            const std::string chosen = select->itemData(index).toString().toStdString();
            bikeCardLater([owner, chosen] { owner->choosePoint(chosen); });
        });
        column->addWidget(bikeCardLabeled(QStringLiteral("Точка"), select, panel));
    }

    auto* name = new QLineEdit(bikeCardQ(form.name), panel);
    name->setObjectName(QStringLiteral("bike-card-name"));
    name->setMinimumHeight(34);
    column->addWidget(bikeCardLabeled(QStringLiteral("Название"), name, panel));

    // The mapped category serves the box alone; nothing is written back, and form.category keeps
    // its own value until the user chooses another one.
    const std::string category = inventoryCategoryForForm(form.category);
    // Points into the form's own record and is used only for the option list built on the next
    // line; no handler may keep it.
    const InventoryItemRecord* edited = form.editedItem ? &*form.editedItem : nullptr;
    QComboBox* categories = bikeCardSelect(bikeCardCategoryOptions(cards.categoryRegistry(), category, edited),
                                           category, QStringLiteral("bike-card-category"), panel);
    categories->setEnabled(!busy);
    QObject::connect(categories, &QComboBox::activated, categories, [owner, categories](int index) {
        const std::string chosen = categories->itemData(index).toString().toStdString();
        bikeCardLater([owner, chosen] { owner->chooseCategory(chosen); });
    });
    column->addWidget(bikeCardLabeled(QStringLiteral("Категория"), categories, panel));

    auto* sizes = new QHBoxLayout();
    QLabel* height = bikeCardText(bikeCardQ(bikeCardHeightText(form.category, form.name, form.size)),
                                  QStringLiteral("bike-card-height"), panel, 13, true);
    height->setMinimumHeight(34);
    sizes->addWidget(bikeCardLabeled(QStringLiteral("Рост"), height, panel), 1);
    auto* size = new QLineEdit(bikeCardQ(form.size), panel);
    size->setObjectName(QStringLiteral("bike-card-size"));
    size->setMinimumHeight(34);
    sizes->addWidget(bikeCardLabeled(QStringLiteral("Размер"), size, panel), 1);
    column->addLayout(sizes);
    // The label is a sibling of the fields, and the order in which they are destroyed is not
    // something the handlers can rely on. QPointer turns null when the label goes, so a late
    // signal does nothing.
    QPointer<QLabel> heightShown(height);
    // Works from the stored form, not from the field, so a handler must store its text before
    // calling this. In the other order the height would lag one keystroke behind: after typing
    // "19" it would still be worked out from "1".
    const auto retype = [owner, heightShown] {
        if (heightShown.isNull()) return;
        const InventoryCardForm& now = owner->inventoryCardForm();
        heightShown->setText(bikeCardQ(bikeCardHeightText(now.category, now.name, now.size)));
    };
    // textEdited reports the user's typing only, not setText. The text is stored at once and not
    // through bikeCardLater, as nothing is rebuilt: a rebuild at each key would delete the field
    // being typed in.
    QObject::connect(name, &QLineEdit::textEdited, name, [owner, retype](const QString& text) {
        owner->inventoryCardForm().name = text.toStdString();
        retype();
    });
    QObject::connect(size, &QLineEdit::textEdited, size, [owner, retype](const QString& text) {
        owner->inventoryCardForm().size = text.toStdString();
        retype();
    });
    // Enter in the size field saves in both modes. busy and canSave are asked at the key press,
    // because the typing since the build may have changed the answer.
    QObject::connect(size, &QLineEdit::returnPressed, size, [owner] {
        if (owner->busy() || !owner->canSave()) return;
        bikeCardLater([owner] { static_cast<void>(owner->saveFromDialog(false)); });
    });

    auto* seat = new QCheckBox(QStringLiteral("Детское кресло"), panel);
    seat->setObjectName(QStringLiteral("bike-card-child-seat"));
    seat->setChecked(form.hasChildSeat);
    seat->setEnabled(!busy);
    // toggled also fires for setChecked, so the connection comes after the initial state is set.
    // Connected earlier, a form with a child seat would queue setChildSeat merely by being built.
    QObject::connect(seat, &QCheckBox::toggled, seat,
                     [owner](bool on) { bikeCardLater([owner, on] { owner->setChildSeat(on); }); });
    column->addWidget(seat);

    auto* description = new QPlainTextEdit(bikeCardQ(form.description), panel);
    description->setObjectName(QStringLiteral("bike-card-description"));
    description->setPlaceholderText(QString::fromUtf8(kWebDescriptionHint));
    description->setEnabled(!busy);
    // The height follows the font: three lines at least and six at most, plus 14 pixels. A line
    // spacing of 16 gives 62 to 110 pixels; longer text scrolls.
    const int line = description->fontMetrics().lineSpacing();
    description->setMinimumHeight(line * 3 + 14);
    description->setMaximumHeight(line * 6 + 14);
    // Created before the editor's handler, which updates it, but placed only further down, in the
    // row with the note.
    QLabel* counter =
        bikeCardText(QString(), QStringLiteral("bike-card-description-counter"), panel, 11, false, colors.textMuted);
    counter->setAlignment(Qt::AlignRight);
    QPointer<QLabel> counterShown(counter);
    const auto count = [counterShown](int length) {
        if (!counterShown.isNull())
            counterShown->setText(QStringLiteral("%1 / %2").arg(length).arg(kInventoryDescriptionLimit));
    };
    // Fills the counter for the initial text, which was set before the signal was connected. The
    // length is counted in UTF-16 units, as in the limit check below: "велосипед" counts 9, not
    // its 18 bytes in UTF-8.
    count(static_cast<int>(QString::fromStdString(form.description).size()));
    QObject::connect(description, &QPlainTextEdit::textChanged, description, [owner, description, count] {
        QString text = description->toPlainText();
        // Text over the limit loses its tail, even when the addition was made in the middle.
        // setPlainText fires textChanged again, and that nested call, now exactly at the limit,
        // stores the text and updates the counter; the outer call must then return, or it would
        // repeat the work.
        if (text.size() > kInventoryDescriptionLimit) {
            text.truncate(kInventoryDescriptionLimit);
            description->setPlainText(text);
            // setPlainText puts the cursor at the start, so without this line further typing would
            // go in front of the text.
            description->moveCursor(QTextCursor::End);
            return;
        }
        owner->inventoryCardForm().description = text.toStdString();
        count(static_cast<int>(text.size()));
    });
    column->addWidget(bikeCardLabeled(QStringLiteral("Описание для сайта"), description, panel));
    auto* notes = new QHBoxLayout();
    notes->addWidget(bikeCardText(QString::fromUtf8(kWebDescriptionNote), QStringLiteral("bike-card-description-note"),
                                  panel, 11, false, colors.textMuted),
                     1);
    notes->addWidget(counter);
    column->addLayout(notes);

    // Add mode has its save button in the panel. It shares the object name "bike-card-save" with
    // the button of buildBikeCardActionRow, so a lookup by name should start from the panel or the
    // row. It passes false to saveFromDialog, as Enter in the size field does, while the row
    // passes true.
    if (addMode) {
        const bool editing = cards.editing();
        QPushButton* save = bikeCardButton(bikeCardQ(bikeCardPanelSaveText(editing)), QStringLiteral("bike-card-save"),
                                           AppButtonLook::filled, !busy && cards.canSave(), panel,
                                           [owner] { static_cast<void>(owner->saveFromDialog(false)); });
        column->addWidget(save, 0, Qt::AlignRight);
    }
    return panel;
}

}  // namespace

// Puts the read-only card above the form. The card is left out in add mode and also when shownItem
// gives nothing, so the form may stand alone in either mode. The result belongs to `parent`.
QWidget* buildBikeCardEditor(ShellBikeCards& cards, bool addMode, QWidget* parent) {
    auto* body = new QWidget(parent);
    body->setObjectName(QStringLiteral("bike-card-editor"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(12);
    if (!addMode) {
        if (const std::optional<InventoryItemRecord> item = cards.shownItem())
            column->addWidget(bikeCardView(cards, *item, body));
    }
    column->addWidget(bikeCardForm(cards, addMode, body));
    return body;
}

// Builds the hint, the cancel button and the save button. Saving needs all three: not busy, an
// edited bike and canSave; without an edited bike the button stays disabled even if canSave is
// true. `close` is copied into the cancel button and runs after the click has returned, so it may
// delete this row.
QWidget* buildBikeCardActionRow(ShellBikeCards& cards, std::function<void()> close, QWidget* parent) {
    ShellBikeCards* owner = &cards;
    const bool busy = cards.busy();
    const bool canSave = cards.canSave();
    const bool editing = cards.editing();
    auto* row = new QWidget(parent);
    row->setObjectName(QStringLiteral("bike-card-action-row"));
    auto* line = new QHBoxLayout(row);
    line->setContentsMargins(0, 0, 0, 0);
    QLabel* hint = bikeCardText(bikeCardQ(bikeCardActionHint(editing, canSave)), QStringLiteral("bike-card-hint"), row,
                                12, false, currentAppColors().textSecondary);
    // Undoes the wrapping set by bikeCardText, so the hint stays on one line beside the buttons.
    hint->setWordWrap(false);
    line->addWidget(hint, 1);
    // Disabled while busy, so this button cannot close the dialog during a running operation.
    line->addWidget(bikeCardButton(QStringLiteral("Отмена"), QStringLiteral("bike-card-cancel"), AppButtonLook::text,
                                   !busy, row, close));
    line->addWidget(bikeCardButton(QString::fromUtf8(kSaveChangesText), QStringLiteral("bike-card-save"),
                                   AppButtonLook::filled, !busy && editing && canSave, row,
                                   [owner] { static_cast<void>(owner->saveFromDialog(true)); }));
    return row;
}

}  // namespace nurv
