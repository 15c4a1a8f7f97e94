/*
 * Builds two modal choices, a bike or an account, and returns each as an awaited optional. Both
 * dialogs work alike: a click on a row stores the choice in the dialog and accepts it, while the
 * close button rejects it and leaves the choice unset. The show functions wait for the dialog to
 * finish and then read the choice, so an empty optional means that nothing was picked. The bike
 * dialog also rebuilds its rows on each change of the search text, whereas the account rows are
 * built once in the constructor.
 */
#include "partners/screens/partner_workspace_dialogs.h"

#include "partners/screens/partner_dialog_parts.h"
#include "partners/states/partners_page_state.h"
#include "rentals/operations/rules/bike_card_facts.h"
#include "ui/controls/app_buttons.h"
#include "ui/kit/layout_clearing.h"
#include "ui/theme/app_colors.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// Makes a flat button that carries its own layout with a bold title and, when the subtitle is not
// empty, a smaller muted line. The caller connects the click and puts the row into a layout, which
// gives it a parent.
QPushButton* pickerChoiceRow(const QString& key, const QString& title, const QString& subtitle) {
    const AppColors& c = currentAppColors();
    auto* row = new QPushButton;
    row->setObjectName(key);
    row->setFlat(true);
    row->setCursor(Qt::PointingHandCursor);
    auto* column = new QVBoxLayout(row);
    column->setContentsMargins(10, 6, 10, 6);
    column->setSpacing(2);
    auto* titleLabel = new QLabel(title);
    titleLabel->setStyleSheet(QStringLiteral("font-weight: 700;"));
    // The labels cover the button, so they let mouse events through and a click on the text counts
    // as a click on the row.
    titleLabel->setAttribute(Qt::WA_TransparentForMouseEvents);
    column->addWidget(titleLabel);
    if (!subtitle.isEmpty()) {
        auto* sub = new QLabel(subtitle);
        sub->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name()));
        sub->setAttribute(Qt::WA_TransparentForMouseEvents);
        column->addWidget(sub);
    }
    // A push button computes its size hint from its own text and icon, which are unset here, and
    // not from the layout inside it. Without this minimum the row could be squeezed below the
    // height of its labels.
    row->setMinimumHeight(column->sizeHint().height());
    return row;
}

// The area may grow up to the given height but asks for at least 300, or for the height itself
// when that is smaller: 420 gives a range of 300 to 420, while 200 would fix it at 200.
QScrollArea* pickerScrolled(QWidget* list, int height) {
    QScrollArea* scroll = partnerScrollArea(list, QStringLiteral("partner_choice_scroll"));
    scroll->setMinimumHeight(std::min(height, 300));
    scroll->setMaximumHeight(height);
    return scroll;
}

}  // namespace

// The base class needs the body and the close button in its constructor, so they are created here
// and passed on to the private constructor, which can then still reach both to fill and connect
// them.
BikePickerDialog::BikePickerDialog(std::vector<InventoryItemRecord> bikes, QWidget* parent)
    : BikePickerDialog(
          std::move(bikes), new QWidget,
          makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("bike_picker_close"), AppButtonLook::text), parent) {}

BikePickerDialog::BikePickerDialog(std::vector<InventoryItemRecord> bikes, QWidget* body, QWidget* close,
                                   QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Выбери велосипед"), QString(), QIcon(), body, {close}}, parent),
      bikes_(std::move(bikes)) {
    setObjectName(QStringLiteral("bike_picker_dialog"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    search_ = new QLineEdit;
    search_->setObjectName(QStringLiteral("bike_picker_search"));
    search_->setPlaceholderText(QStringLiteral("Номер или название"));
    column->addWidget(search_);
    auto* list = new QWidget;
    rows_ = new QVBoxLayout(list);
    rows_->setContentsMargins(0, 0, 0, 0);
    rows_->setSpacing(2);
    column->addWidget(pickerScrolled(list, 420));
    connect(search_, &QLineEdit::textChanged, this, [this] { filter(); });
    // The cast back from QWidget holds because the public constructor passes a button from
    // makeAppButton. A caller passing another kind of widget would break it.
    connect(static_cast<QPushButton*>(close), &QPushButton::clicked, this, &QDialog::reject);
    // Typing is what triggers the filter, so the first list has to be filled by hand.
    filter();
}

// Rebuilds the rows from the full list, which itself stays untouched, so shortening the search
// text brings bikes back. Matches keep the order in which the bikes were passed in.
void BikePickerDialog::filter() {
    clearLayoutWidgets(rows_);
    shown_.clear();
    const std::string query = search_->text().toStdString();
    for (const InventoryItemRecord& bike : bikes_)
        if (bikePickerMatches(bike, query)) shown_.push_back(bike);
    int n = 0;
    for (const InventoryItemRecord& bike : shown_) {
        const QString number = bike.inventory_number ? QString::number(*bike.inventory_number) : QStringLiteral("—");
        // Rows are numbered by their place among the matches, not in the full list: if only the
        // second and fifth bikes match, their rows end in 0 and 1.
        auto* row = pickerChoiceRow(QStringLiteral("bike-picker-row-%1").arg(n++),
                                    QStringLiteral("№ ") + number + QStringLiteral(" · ") +
                                        QString::fromStdString(bike.name) + QStringLiteral("   ›"),
                                    QString::fromStdString(bikeOwnershipLabel(bike) + " · " + bike.point_name));
        // The lambda holds its own copy of the bike, because the list of shown bikes is cleared
        // and refilled by the next search.
        connect(row, &QPushButton::clicked, this, [this, bike] {
            chosen_ = bike;
            accept();
        });
        rows_->addWidget(row);
    }
    // Covers a search without matches as well as a dialog opened with no bikes.
    if (shown_.empty()) {
        auto* empty = new QLabel(QStringLiteral("Велосипеды не найдены."));
        empty->setObjectName(QStringLiteral("bike_picker_empty"));
        rows_->addWidget(empty);
    }
    // Takes up the spare height, so that a few rows stay together at the top.
    rows_->addStretch(1);
}

// Completes with no value when the context is already gone, when the dialog was closed without a
// choice, or when the dialog no longer exists after the wait.
QCoro::Task<std::optional<InventoryItemRecord>> showBikePickerDialog(QPointer<QWidget> context,
                                                                     std::vector<InventoryItemRecord> bikes) {
    if (context.isNull()) co_return std::nullopt;
    auto* dialog = new BikePickerDialog(std::move(bikes));
    // Ownership goes to runPartnerDialog on the next line, so the dialog is watched through a
    // QPointer, which turns null if it is destroyed, and is not touched through the raw pointer
    // afterwards.
    QPointer<BikePickerDialog> shown(dialog);
    co_await runPartnerDialog(context, std::unique_ptr<QDialog>(dialog), 620);
    if (shown.isNull()) co_return std::nullopt;
    co_return shown->chosen();
}

PartnerAccountDialog::PartnerAccountDialog(std::vector<UserRecord> candidates, QWidget* parent)
    : PartnerAccountDialog(
          std::move(candidates), new QWidget,
          makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("partner_account_close"), AppButtonLook::text),
          parent) {}

PartnerAccountDialog::PartnerAccountDialog(std::vector<UserRecord> candidates, QWidget* body, QWidget* close,
                                           QWidget* parent)
    : BrandedDialog(BrandedDialogParts{QStringLiteral("Доступ в кабинет партнёра"), QString(), QIcon(), body, {close}},
                    parent) {
    setObjectName(QStringLiteral("partner_account_dialog"));
    auto* column = new QVBoxLayout(body);
    column->setContentsMargins(0, 0, 0, 0);
    auto* intro =
        new QLabel(QStringLiteral("Выбери созданный аккаунт с ролью «Партнёр». Он увидит только технику, "
                                  "прокаты и расчёты этого партнёра."));
    intro->setWordWrap(true);
    column->addWidget(intro);
    // Shared by all rows. The choice is stored before accept, so it is already in place when the
    // waiting coroutine resumes.
    const auto choose = [this](std::string id) {
        chosen_ = std::move(id);
        accept();
    };
    auto* none =
        pickerChoiceRow(QStringLiteral("partner_account_none"), QStringLiteral("Доступ пока не подключён"), QString());
    // An empty string is a real choice here and differs from the unset optional left by closing
    // the dialog; callers must test has_value and not just whether the text is empty.
    connect(none, &QPushButton::clicked, this, [choose] { choose(std::string()); });
    column->addWidget(none);
    int n = 0;
    for (const UserRecord& user : candidates) {
        auto* row = pickerChoiceRow(QStringLiteral("partner-account-%1").arg(n++),
                                    QString::fromStdString(user.fullname + " · " + user.username), QString());
        const std::string id = user.local_ref.value_or(std::string());
        // Both captures are copies, since the helper and the candidates are gone once the
        // constructor returns, while the row can be clicked long after.
        connect(row, &QPushButton::clicked, this, [choose, id] { choose(id); });
        column->addWidget(row);
    }
    // The row for no access is added before this check, so it can be chosen even when there are no
    // candidates.
    if (candidates.empty()) {
        auto* empty =
            new QLabel(QStringLiteral("Свободных аккаунтов партнёра нет. Создай аккаунт в разделе "
                                      "пользователей и обнови данные."));
        empty->setObjectName(QStringLiteral("partner_account_no_candidates"));
        empty->setWordWrap(true);
        column->addWidget(empty);
    }
    connect(static_cast<QPushButton*>(close), &QPushButton::clicked, this, &QDialog::reject);
}

// Follows the same steps as the bike choice. The result has three cases: no value for nothing
// chosen, an empty string for no access, and otherwise the id of the account.
QCoro::Task<std::optional<std::string>> showPartnerAccountDialog(QPointer<QWidget> context,
                                                                 std::vector<UserRecord> candidates) {
    if (context.isNull()) co_return std::nullopt;
    auto* dialog = new PartnerAccountDialog(std::move(candidates));
    QPointer<PartnerAccountDialog> shown(dialog);
    co_await runPartnerDialog(context, std::unique_ptr<QDialog>(dialog), 560);
    if (shown.isNull()) co_return std::nullopt;
    co_return shown->chosen();
}

}  // namespace nurv
