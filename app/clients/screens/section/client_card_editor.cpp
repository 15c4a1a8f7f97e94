#include "clients/flow/client_photo_flows.h"
#include "clients/records/client_duplicate_phone.h"
#include "clients/screens/section/client_card_rules.h"
#include "clients/screens/section/client_gallery_photos.h"
#include "clients/screens/section/client_history.h"
#include "clients/screens/section/client_section_views.h"
#include "clients/screens/section/passport_scan_panel.h"
#include "clients/screens/section/shell_client_cards.h"
#include "core/base/text.h"
#include "core/text/flexible_date.h"
#include "core/text/money_format.h"
#include "navigation/workspace/client_card_helpers.h"
#include "shell/state/app_shell_runtime.h"
#include "shell/state/section_opening.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/records/client_passport_field.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPointer>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

namespace nurv {

namespace {

QLabel* cardText(const QString& text, const QString& name, QWidget* parent, int pixels = 13, bool bold = false,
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

QFrame* framed(const QString& name, QWidget* parent, int radius, std::optional<QColor> fill = std::nullopt,
               std::optional<QColor> border = std::nullopt) {
    const AppColors& colors = currentAppColors();
    auto* frame = new QFrame(parent);
    frame->setObjectName(name);
    frame->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: %4px; }")
                             .arg(name, fill.value_or(colors.surface).name(QColor::HexArgb),
                                  border.value_or(colors.border).name(), QString::number(radius)));
    return frame;
}

QLabel* chip(const QString& text, const QString& name, bool emphasised, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    auto* label = new QLabel(text, parent);
    label->setObjectName(name);
    QFont font = label->font();
    font.setPixelSize(12);
    font.setBold(true);
    label->setFont(font);
    label->setStyleSheet(QStringLiteral("color: %1; background: %2; border-radius: 10px; padding: 3px 8px;")
                             .arg((emphasised ? colors.primaryStrong : colors.textSecondary).name(),
                                  (emphasised ? colors.primaryTint : colors.surfaceMuted).name()));
    return label;
}

QLineEdit* cardField(const QString& label, const std::string& value, const QString& name, QWidget* parent) {
    auto* field = new QLineEdit(toQString(value), parent);
    field->setObjectName(name);
    field->setPlaceholderText(label);
    field->setToolTip(label);
    field->setMinimumHeight(34);
    return field;
}

QWidget* labeledField(const QString& label, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(3);
    column->addWidget(cardText(label, QString(), box, 12, false, currentAppColors().textSecondary));
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QFrame* section(const QString& title, const QString& name, QWidget* parent, QVBoxLayout** body) {
    QFrame* card = framed(name, parent, 10);
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 10, 12, 12);
    column->setSpacing(8);
    column->addWidget(cardText(title, name + QStringLiteral("-title"), card, 14, true));
    *body = column;
    return card;
}

// Closes the card dialog and opens the record in its section.
void openFromHistory(ShellClientCards* cards, const ClientHistoryEntry& entry, bool inventory) {
    AppShellState* shell = &cards->runtime().state;
    if (ActionDialog* dialog = cards->openCardDialog()) dialog->done(QDialog::Accepted);
    if (inventory) {
        if (!entry.inventory) return;
        const InventoryItemRecord item = *entry.inventory;
        shell->applyChange([shell, &item] { shell->selectedInventoryItem = item; });
        static_cast<void>(openSection(shell, AppSection::inventory));
        return;
    }
    if (entry.rental) {
        const RentalRecord rental = *entry.rental;
        shell->applyChange([shell, &rental] {
            shell->selectedRental = rental;
            shell->postStatus("Выбран прокат: " + rental.inventory_name);
        });
        static_cast<void>(openSection(shell, AppSection::rental));
    } else if (entry.repair) {
        const RepairRecord repair = *entry.repair;
        shell->applyChange([shell, &repair] { shell->selectedRepair = repair; });
        static_cast<void>(openSection(shell, AppSection::repair));
    }
}

QWidget* historyPanel(ShellClientCards& cards, const ClientRecord& client, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    const std::vector<ClientHistoryEntry> entries =
        buildClientHistory(client, cards.historySourcesOf(client), cards.runtime().state.clock().now());
    QFrame* panel = framed(QStringLiteral("client-history"), parent, 10);
    auto* column = new QVBoxLayout(panel);
    column->setContentsMargins(10, 8, 10, 10);
    column->setSpacing(6);
    auto* header = new QHBoxLayout();
    header->addWidget(
        cardText(QStringLiteral("История клиента"), QStringLiteral("client-history-title"), panel, 14, true));
    header->addStretch(1);
    QLabel* count = cardText(toQString(clientHistoryCountText(entries.size())), QStringLiteral("client-history-count"),
                             panel, 12, false, colors.textSecondary);
    count->setWordWrap(false);
    header->addWidget(count);
    column->addLayout(header);
    if (entries.empty()) {
        column->addWidget(cardText(QStringLiteral("Прокатов и сервисных работ по клиенту пока нет."),
                                   QStringLiteral("client-history-empty"), panel, 12, false, colors.textMuted));
        return panel;
    }
    ShellClientCards* owner = &cards;
    for (std::size_t i = 0; i < entries.size() && i < kClientHistoryShownEntries; ++i) {
        const ClientHistoryEntry& entry = entries[i];
        QFrame* row = framed(QStringLiteral("client-history-row-%1").arg(i), panel, 8, colors.surfaceSubtle);
        auto* rowColumn = new QVBoxLayout(row);
        rowColumn->setContentsMargins(10, 6, 10, 6);
        rowColumn->setSpacing(3);
        auto* top = new QHBoxLayout();
        top->addWidget(cardText(toQString(entry.title), QStringLiteral("client-history-entry-title"), row, 13, true),
                       1);
        QLabel* amount =
            cardText(toQString(entry.amountText), QStringLiteral("client-history-entry-amount"), row, 13, true);
        amount->setWordWrap(false);
        top->addWidget(amount);
        rowColumn->addLayout(top);
        rowColumn->addWidget(cardText(toQString(joinNonEmptyParts({entry.kind, entry.dateText, entry.subtitle})),
                                      QStringLiteral("client-history-entry-meta"), row, 12, false,
                                      colors.textSecondary));
        auto* bottom = new QHBoxLayout();
        bottom->addWidget(
            chip(toQString(entry.statusLabel), QStringLiteral("client-history-entry-status"), entry.done, row));
        bottom->addStretch(1);
        if (entry.opens) {
            QPushButton* open = makeAppButton(
                entry.kind == "Прокат" ? QStringLiteral("Открыть прокат") : QStringLiteral("Открыть запись"),
                QStringLiteral("client-history-open"), AppButtonLook::text, row);
            QObject::connect(open, &QPushButton::clicked, row,
                             [owner, entry] { openFromHistory(owner, entry, false); });
            bottom->addWidget(open);
        }
        if (entry.opensInventory) {
            QPushButton* open =
                makeAppButton(QStringLiteral("Открыть инвентарь"), QStringLiteral("client-history-open-inventory"),
                              AppButtonLook::text, row);
            QObject::connect(open, &QPushButton::clicked, row, [owner, entry] { openFromHistory(owner, entry, true); });
            bottom->addWidget(open);
        }
        rowColumn->addLayout(bottom);
        column->addWidget(row);
    }
    const std::string rest = clientHistoryRemainderText(entries.size());
    if (!rest.empty())
        column->addWidget(
            cardText(toQString(rest), QStringLiteral("client-history-more"), panel, 12, false, colors.textMuted));
    return panel;
}

QWidget* blacklistBanner(const ClientRecord& client, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    QColor tint = colors.danger;
    tint.setAlphaF(0.08);
    QFrame* banner = framed(QStringLiteral("client-blacklist-banner"), parent, 8, tint, colors.danger);
    auto* column = new QVBoxLayout(banner);
    column->setContentsMargins(10, 8, 10, 8);
    column->setSpacing(3);
    QLabel* title = cardText(QStringLiteral("КЛИЕНТ В ЧЁРНОМ СПИСКЕ"), QStringLiteral("client-blacklist-title"), banner,
                             13, true, colors.danger);
    QFont font = title->font();
    font.setWeight(QFont::Black);
    title->setFont(font);
    column->addWidget(title);
    const std::string reason = trimText(client.blacklist_reason.value_or(std::string()));
    if (!reason.empty())
        column->addWidget(cardText(toQString(reason), QStringLiteral("client-blacklist-reason"), banner));
    const std::string note = clientBlacklistBannerNote(client);
    if (!note.empty())
        column->addWidget(cardText(toQString(note), QStringLiteral("client-blacklist-note"), banner, 12, false,
                                   colors.textSecondary));
    return banner;
}

QPushButton* tile(const QString& text, const QString& name, bool enabled, QWidget* parent) {
    QPushButton* button = makeAppButton(text, name, AppButtonLook::tonal, parent);
    button->setMinimumHeight(40);
    button->setEnabled(enabled);
    return button;
}

QWidget* cardView(ShellClientCards& cards, const ClientRecord& client, int width, QWidget* parent) {
    const AppColors& colors = currentAppColors();
    const bool busy = cards.busy();
    ShellClientCards* owner = &cards;
    QFrame* box = framed(QStringLiteral("client-card-view"), parent, 8);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 12);
    column->setSpacing(12);
    QFrame* head = framed(QStringLiteral("client-card-view-header"), box, 8, colors.primaryTint, colors.primaryTint);
    auto* headRow = new QHBoxLayout(head);
    headRow->setContentsMargins(12, 8, 12, 8);
    QLabel* headTitle =
        cardText(QStringLiteral("Карточка клиента"), QStringLiteral("client-card-view-title"), head, 16, true);
    headTitle->setWordWrap(false);
    headRow->addWidget(headTitle, 1);
    headRow->addWidget(chip(client.has_card ? QStringLiteral("карта: Да") : QStringLiteral("карта: Нет"),
                            QStringLiteral("client-card-view-card-chip"), client.has_card, head));
    column->addWidget(head);

    const ClientCardPlacement placement = clientCardPlacement(width);
    auto* body = placement.sideBySide ? static_cast<QBoxLayout*>(new QHBoxLayout())
                                      : static_cast<QBoxLayout*>(new QVBoxLayout());
    body->setContentsMargins(12, 0, 12, 0);
    body->setSpacing(placement.sideBySide ? 14 : 12);
    const std::vector<ClientPhotoOutboxRow> rows = cards.clientPhotoRows(client);
    QFrame* photo = framed(QStringLiteral("client-card-photo"), box, 10, colors.surfaceSubtle);
    photo->setMinimumHeight(std::max(240, placement.photoHeight));
    if (placement.photoWidth > 0) photo->setFixedWidth(placement.photoWidth);
    auto* photoColumn = new QVBoxLayout(photo);
    photoColumn->setContentsMargins(4, 4, 4, 4);
    photoColumn->addWidget(clientCardPhotoView(cards, client, photo));
    body->addWidget(photo);

    auto* details = new QWidget(box);
    auto* detailsColumn = new QVBoxLayout(details);
    detailsColumn->setContentsMargins(0, 0, 0, 0);
    detailsColumn->setSpacing(6);
    const std::string name = trimText(clientDisplayName(client));
    detailsColumn->addWidget(cardText(toQString(name.empty() ? std::string("Без имени") : name),
                                      QStringLiteral("client-card-name"), details, 16, true));
    const std::string phone =
        trimText(client.phone_normalized).empty() ? trimText(client.phone) : trimText(client.phone_normalized);
    detailsColumn->addWidget(cardText(toQString(phone.empty() ? std::string("телефон не указан") : phone),
                                      QStringLiteral("client-card-phone"), details, 12));
    if (client.is_blacklisted) detailsColumn->addWidget(blacklistBanner(client, details));
    const ClientPhotoCounts counts = clientPhotoCounts(client, rows);
    auto* chips = new QWidget(details);
    auto* chipRow = new WrapLayout(chips, 6);
    chipRow->addWidget(chip(QStringLiteral("фото: %1").arg(counts.total), QStringLiteral("client-card-photo-chip"),
                            counts.total > 0, chips));
    if (client.has_card)
        chipRow->addWidget(chip(toQString("бонусы: " + formatRublesExact(client.bonus_balance)),
                                QStringLiteral("client-card-bonus-chip"), client.bonus_balance.isPositive(), chips));
    if (client.debt_balance.isPositive())
        chipRow->addWidget(chip(toQString("долг: " + formatRublesExact(client.debt_balance)),
                                QStringLiteral("client-card-debt-chip"), false, chips));
    chipRow->addWidget(chip(client.local_state.empty() ? QStringLiteral("синхр.") : QStringLiteral("очередь"),
                            QStringLiteral("client-card-sync-chip"), client.local_state.empty(), chips));
    detailsColumn->addWidget(chips);
    auto* facts = new QGridLayout();
    facts->setHorizontalSpacing(10);
    facts->setVerticalSpacing(3);
    int line = 0;
    const auto fact = [&](const QString& label, const std::string& value, const QString& key) {
        facts->addWidget(cardText(label, QString(), details, 12, false, colors.textSecondary), line, 0, Qt::AlignTop);
        facts->addWidget(cardText(toQString(value), key, details, 12), line, 1);
        ++line;
    };
    fact(QStringLiteral("ID"), std::to_string(client.id), QStringLiteral("client-card-fact-id"));
    fact(QStringLiteral("Телефон"), phone, QStringLiteral("client-card-fact-phone"));
    fact(QStringLiteral("Карта"), client.has_card ? "Да" : "Нет", QStringLiteral("client-card-fact-card"));
    if (client.has_card)
        fact(QStringLiteral("Бонусный баланс"), formatRublesExact(client.bonus_balance),
             QStringLiteral("client-card-fact-bonus"));
    fact(QStringLiteral("Долг"),
         client.debt_balance.isPositive() ? formatRublesExact(client.debt_balance) : "Нет долга",
         QStringLiteral("client-card-fact-debt"));
    fact(QStringLiteral("Создан"),
         formatShortLocalDateTime(std::string_view(trimText(client.created_at.value_or(std::string())))),
         QStringLiteral("client-card-fact-created"));
    fact(QStringLiteral("Паспорт"), shortPassportText(client.passport), QStringLiteral("client-card-fact-passport"));
    fact(QStringLiteral("Адрес"), trimText(client.address.value_or(std::string())),
         QStringLiteral("client-card-fact-address"));
    facts->setColumnStretch(1, 1);
    detailsColumn->addLayout(facts);
    detailsColumn->addWidget(cardText(QStringLiteral("Фото клиента"), QString(), details, 13, true));
    detailsColumn->addWidget(cardText(toQString(clientPhotoSummaryText(counts, false)),
                                      QStringLiteral("client-card-photo-summary"), details, 12));
    auto* tiles = new QWidget(details);
    tiles->setObjectName(QStringLiteral("admin_points_metrics"));
    auto* tileRow = new WrapLayout(tiles, 6);
    const bool onServer = client.id >= 1;
    QPushButton* gallery = tile(QStringLiteral("Галерея"), QStringLiteral("client-card-gallery"), true, tiles);
    QObject::connect(gallery, &QPushButton::clicked, tiles,
                     [owner, client, tiles] { showClientGallery(*owner, client, tiles->window()); });
    tileRow->addWidget(gallery);
    QPushButton* addPhoto =
        tile(QStringLiteral("Добавить фото"), QStringLiteral("client-card-add-photo"), !busy && onServer, tiles);
    QObject::connect(addPhoto, &QPushButton::clicked, tiles,
                     [owner] { static_cast<void>(addClientPhotoFromFile(*owner)); });
    tileRow->addWidget(addPhoto);
    QPushButton* scan = tile(QStringLiteral("Сканировать"), QStringLiteral("client-card-scan"),
                             !busy && onServer && !cards.passportScanRunning(client.id), tiles);
    QObject::connect(scan, &QPushButton::clicked, tiles,
                     [owner] { static_cast<void>(startClientPassportScan(*owner)); });
    tileRow->addWidget(scan);
    QPushButton* refresh = tile(QStringLiteral("Обновить"), QStringLiteral("client-card-refresh"), !busy, tiles);
    QObject::connect(refresh, &QPushButton::clicked, tiles, [owner] { static_cast<void>(owner->reloadClientLists()); });
    tileRow->addWidget(refresh);
    QPushButton* save = tile(QStringLiteral("Сохранить"), QStringLiteral("client-card-save"), !busy, tiles);
    QObject::connect(save, &QPushButton::clicked, tiles,
                     [owner] { static_cast<void>(owner->startClientEditorSave()); });
    tileRow->addWidget(save);
    QPushButton* debt = tile(QStringLiteral("Добавить долг"), QStringLiteral("client-card-add-debt"), !busy, tiles);
    QObject::connect(debt, &QPushButton::clicked, tiles,
                     [owner, client] { static_cast<void>(owner->openAddClientDebt(client)); });
    tileRow->addWidget(debt);
    detailsColumn->addWidget(tiles);
    detailsColumn->addStretch(1);
    body->addWidget(details, 1);
    column->addLayout(body);
    auto* historyBox = new QVBoxLayout();
    historyBox->setContentsMargins(12, 0, 12, 0);
    historyBox->addWidget(historyPanel(cards, client, box));
    column->addLayout(historyBox);
    return box;
}

}  // namespace

QWidget* buildClientCard(ShellClientCards& cards, DialogRebuild) {
    const AppColors& colors = currentAppColors();
    ClientsSectionState& state = cards.section();
    const std::optional<ClientRecord> client = state.selected;
    const bool busy = cards.busy();
    ShellClientCards* owner = &cards;
    auto* root = new QWidget();
    root->setObjectName(QStringLiteral("client-card-editor"));
    auto* rootColumn = new QVBoxLayout(root);
    rootColumn->setContentsMargins(0, 0, 0, 0);
    rootColumn->setSpacing(8);
    auto* head = new QHBoxLayout();
    head->addWidget(cardText(client ? QStringLiteral("Карточка клиента") : QStringLiteral("Новый клиент"),
                             QStringLiteral("client-card-title"), root, 17, true),
                    1);
    QToolButton* fresh = makeAppIconButton(QStringLiteral("+"), QStringLiteral("Новый"),
                                           QStringLiteral("client-card-new"), AppButtonLook::filled, root);
    fresh->setEnabled(!busy);
    QObject::connect(fresh, &QToolButton::clicked, root,
                     [owner] { static_cast<void>(owner->startNewClientInOpenCard()); });
    head->addWidget(fresh);
    rootColumn->addLayout(head);

    auto* scroll = new QScrollArea(root);
    scroll->setObjectName(QStringLiteral("client-card-scroll"));
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumHeight(client ? 560 : 460);
    auto* body = new QWidget(scroll);
    body->setObjectName(QStringLiteral("client-card-body"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 8, 0);
    column->setSpacing(12);
    // The room inside the dialog: its width less the body's right margin and
    // the scroll bar.
    if (client) column->addWidget(cardView(cards, *client, cards.cardDialogWidth() - 8 - 16, body));

    ClientEditorInputs* in = &state.editor;
    QVBoxLayout* mainBody = nullptr;
    QFrame* main = section(QStringLiteral("Основное"), QStringLiteral("client-card-main"), body, &mainBody);
    QLineEdit* lastName =
        cardField(QStringLiteral("Фамилия"), in->lastName, QStringLiteral("client-card-last-name"), main);
    QLineEdit* firstName =
        cardField(QStringLiteral("Имя"), in->firstName, QStringLiteral("client-card-first-name"), main);
    QLineEdit* middleName =
        cardField(QStringLiteral("Отчество"), in->middleName, QStringLiteral("client-card-middle-name"), main);
    mainBody->addWidget(labeledField(QStringLiteral("Фамилия"), lastName, main));
    auto* names = new QHBoxLayout();
    names->setSpacing(10);
    names->addWidget(labeledField(QStringLiteral("Имя"), firstName, main));
    names->addWidget(labeledField(QStringLiteral("Отчество"), middleName, main));
    mainBody->addLayout(names);
    column->addWidget(main);

    if (!client) {
        QVBoxLayout* passportBody = nullptr;
        QFrame* passportPhoto =
            section(QStringLiteral("Фото паспорта"), QStringLiteral("client-card-passport-photo"), body, &passportBody);
        passportBody->addWidget(buildPassportScanPanel(cards, passportPhoto));
        column->addWidget(passportPhoto);
    }

    QVBoxLayout* contactBody = nullptr;
    QFrame* contact =
        section(QStringLiteral("Документы и связь"), QStringLiteral("client-card-contact"), body, &contactBody);
    QLineEdit* phone =
        cardField(QStringLiteral("Телефон"), in->phone, QStringLiteral("client-card-phone-field"), contact);
    contactBody->addWidget(labeledField(QStringLiteral("Телефон"), phone, contact));
    QLabel* phoneError =
        cardText(QString(), QStringLiteral("client-card-phone-error"), contact, 12, false, colors.danger);
    contactBody->addWidget(phoneError);
    auto* passportEditor = new QPlainTextEdit(toQString(in->passport));
    passportEditor->setObjectName(QStringLiteral("client-passport-editor"));
    auto* passport =
        new ClientPassportField(passportEditor, !busy, isPassportLocked(client, cards.isAdministrator()), contact);
    contactBody->addWidget(passport);
    QLineEdit* address =
        cardField(QStringLiteral("Адрес"), in->address, QStringLiteral("client-card-address"), contact);
    contactBody->addWidget(labeledField(QStringLiteral("Адрес"), address, contact));
    QLineEdit* source = cardField(QStringLiteral("Откуда о нас узнали"), in->referralSource,
                                  QStringLiteral("client-card-referral"), contact);
    contactBody->addWidget(labeledField(QStringLiteral("Откуда о нас узнали"), source, contact));
    QLineEdit* promo = nullptr;
    if (const std::optional<PromoCodeFieldOptions> promoField =
            clientPromoCodeField(cards.rentalPromotionsEnabled(), client.has_value())) {
        const QString label = toQString(promoField->label);
        promo = cardField(label, in->promoCode, QStringLiteral("client-card-promo-code"), contact);
        contactBody->addWidget(labeledField(label, promo, contact));
        contactBody->addWidget(cardText(toQString(promoField->helperText),
                                        QStringLiteral("client-card-promo-code-hint"), contact, 12, false,
                                        colors.textMuted));
    }
    if (client) {
        QFrame* block = framed(QStringLiteral("client-card-club-card"), contact, 10,
                               client->has_card ? colors.successTint : colors.surfaceSubtle);
        auto* row = new QHBoxLayout(block);
        row->addWidget(cardText(client->has_card ? QStringLiteral("Клубная карта активна")
                                                 : QStringLiteral("Клубная карта не активирована"),
                                QStringLiteral("client-card-club-card-text"), block, 13, true),
                       1);
        if (cards.runtime().clubCardActivation) {
            QPushButton* open =
                makeAppButton(client->has_card ? QStringLiteral("Открыть профиль") : QStringLiteral("Оформить карту"),
                              QStringLiteral("client-card-club-card-action"), AppButtonLook::outlined, block);
            open->setEnabled(!busy);
            const ClientRecord shown = *client;
            QObject::connect(open, &QPushButton::clicked, block, [owner, shown] {
                AppShellRuntime* runtime = &owner->runtime();
                static_cast<void>(
                    [](AppShellRuntime* rt, ShellClientCards* cardsOwner, ClientRecord person) -> QCoro::Task<void> {
                        std::optional<ClientRecord> updated = co_await rt->clubCardActivation(person, std::nullopt);
                        if (updated) cardsOwner->selectClientAndLoadPhotos(*updated);
                        cardsOwner->refreshOpenClientDialog();
                    }(runtime, owner, shown));
            });
            row->addWidget(open);
        }
        contactBody->addWidget(block);
    } else if (cards.runtime().clubCardActivation) {
        auto* card = new QCheckBox(QStringLiteral("Оформить клубную карту"), contact);
        card->setObjectName(QStringLiteral("client-card-club-card-switch"));
        card->setChecked(in->clubCard);
        card->setEnabled(!busy);
        QObject::connect(card, &QCheckBox::toggled, card, [owner](bool on) { owner->setClubCardFlag(on); });
        contactBody->addWidget(card);
        contactBody->addWidget(cardText(QStringLiteral("После создания клиента откроются QR и одноразовый PIN"),
                                        QStringLiteral("client-card-club-card-hint"), contact, 12, false,
                                        colors.textMuted));
    }
    column->addWidget(contact);

    QPushButton* create = nullptr;
    if (!client) {
        create =
            makeAppButton(QStringLiteral("Создать"), QStringLiteral("client-card-create"), AppButtonLook::filled, body);
        QObject::connect(create, &QPushButton::clicked, create,
                         [owner] { static_cast<void>(owner->startClientEditorSave()); });
        column->addWidget(create);
    }
    column->addStretch(1);
    scroll->setWidget(body);
    // The cards lie on the dialog's surface: neither the viewport nor the
    // body (setWidget turns its fill on) paints the platform's light fill
    // beside them in the dark theme.
    scroll->viewport()->setAutoFillBackground(false);
    body->setAutoFillBackground(false);
    rootColumn->addWidget(scroll, 1);

    // The phone check follows the typing: the duplicate's text and "Создать".
    QPointer<QLabel> errorLabel(phoneError);
    QPointer<QPushButton> createButton(create);
    const auto phoneChanged = [owner, errorLabel, createButton] {
        ClientsSectionState& current = owner->section();
        const std::optional<ClientRecord> selected = current.selected;
        const std::optional<ClientRecord> known =
            findClientByPhone(owner->loadedClients().empty() ? owner->visibleClients() : owner->loadedClients(),
                              current.editor.phone, selected ? &*selected : nullptr);
        if (!errorLabel.isNull()) {
            errorLabel->setText(known ? toQString(duplicateClientPhoneText(*known)) : QString());
            errorLabel->setVisible(known.has_value());
        }
        if (!createButton.isNull()) createButton->setEnabled(!known && !owner->busy());
    };
    phoneChanged();
    const auto bind = [](QLineEdit* field, std::string* target, std::function<void()> after = {}) {
        QObject::connect(field, &QLineEdit::textChanged, field, [target, after](const QString& text) {
            *target = text.toStdString();
            if (after) after();
        });
    };
    bind(lastName, &in->lastName);
    bind(firstName, &in->firstName);
    bind(middleName, &in->middleName);
    bind(phone, &in->phone, phoneChanged);
    bind(address, &in->address);
    bind(source, &in->referralSource);
    if (promo != nullptr) bind(promo, &in->promoCode);
    QObject::connect(passportEditor, &QPlainTextEdit::textChanged, passportEditor,
                     [in, passportEditor] { in->passport = passportEditor->toPlainText().toStdString(); });
    // Enter moves on; in the address and the source it saves unless the
    // phone is another client's.
    QObject::connect(lastName, &QLineEdit::returnPressed, firstName, [firstName] { firstName->setFocus(); });
    QObject::connect(firstName, &QLineEdit::returnPressed, middleName, [middleName] { middleName->setFocus(); });
    QObject::connect(middleName, &QLineEdit::returnPressed, phone, [phone] { phone->setFocus(); });
    QObject::connect(phone, &QLineEdit::returnPressed, passportEditor,
                     [passportEditor] { passportEditor->setFocus(); });
    const auto saveOnEnter = [owner, errorLabel] {
        if (owner->busy() || (!errorLabel.isNull() && errorLabel->isVisible())) return;
        static_cast<void>(owner->startClientEditorSave());
    };
    QObject::connect(address, &QLineEdit::returnPressed, address, saveOnEnter);
    QObject::connect(source, &QLineEdit::returnPressed, source, saveOnEnter);
    for (QWidget* field : std::initializer_list<QWidget*>{lastName, firstName, middleName, phone, address, source})
        field->setEnabled(!busy);
    if (promo != nullptr) promo->setEnabled(!busy);
    // The dialog is named for what it shows: once the new client is saved
    // it edits that client.
    if (ActionDialog* dialog = cards.openCardDialog()) {
        const QString title = client ? QStringLiteral("Редактирование клиента") : QStringLiteral("Новый клиент");
        dialog->setWindowTitle(title);
        if (auto* heading = dialog->findChild<QLabel*>(QStringLiteral("actionDialogTitle"))) {
            heading->setText(title);
            heading->setProperty("fullText", title);
        }
    }
    return root;
}

}  // namespace nurv
