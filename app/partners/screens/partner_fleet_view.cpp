/*
 * Draws a partner's bike statistics from a shared state and reloads them as the person picks a
 * period, a bike or another page. Each action goes through run(), which takes a started load,
 * redraws at once and redraws again when the load ends. refresh() throws the previous content away
 * and builds everything from the state, so a widget holds nothing that has to survive a load.
 * Handlers therefore change the state first and start the load after that. One flag, taken from
 * the totals, decides whether money is shown throughout the view.
 */
#include "partners/screens/partner_fleet_view.h"

#include "core/base/russian_count.h"
#include "core/base/text.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/partner_dialog_parts.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/dialog_run.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>

namespace nurv {

namespace {

QLabel* fleetLabel(const QString& text, const QString& key, const QString& style = QString()) {
    auto* shown = new QLabel(text);
    shown->setObjectName(key);
    shown->setWordWrap(true);
    if (!style.isEmpty()) shown->setStyleSheet(style);
    return shown;
}

// A free coroutine holding a QPointer instead of a member function, so that nothing reaches the
// view through a dead "this" when it is closed during a load. The task is taken by value and lives
// in this coroutine's frame until it ends.
QCoro::Task<void> refreshFleetAfter(QPointer<PartnerFleetView> view, QCoro::Task<void> task) {
    co_await std::move(task);
    if (!view.isNull()) view->refresh();
}

QWidget* fleetStatCard(int n, const QString& name, const QString& value) {
    const AppColors& c = currentAppColors();
    auto* card = new QFrame;
    card->setObjectName(QStringLiteral("partner-fleet-card-%1").arg(n));
    // The selector names this one card by its object name. QLabel derives from QFrame, so a bare
    // "QFrame" rule would also draw the border and background around both labels inside.
    card->setStyleSheet(QStringLiteral("QFrame#%1 { background: %2; border: 1px solid %3; border-radius: 10px; }")
                            .arg(card->objectName(), c.surface.name(), c.border.name()));
    auto* column = new QVBoxLayout(card);
    column->setContentsMargins(12, 8, 12, 8);
    column->addWidget(fleetLabel(name, QStringLiteral("partner_fleet_card_label"),
                                 QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name())));
    column->addWidget(fleetLabel(value, QStringLiteral("partner_fleet_card_value"),
                                 QStringLiteral("font-size: 16px; font-weight: 800;")));
    card->setMinimumWidth(160);
    return card;
}

// Entries that are not objects are dropped here, so the row code can look keys up without checking
// each item. A missing "items" gives an empty list.
std::vector<Json> fleetItemsOf(const Json& fleet) {
    std::vector<Json> items;
    for (const Json& item : fleet.value("items", Json::array()))
        if (item.is_object()) items.push_back(item);
    return items;
}

}  // namespace

std::string partnerFleetMoney(const Json& value, bool confirmed) {
    return confirmed ? formatRubleOrDash(value) : std::string("сверка");
}

bool partnerFleetMoneyConfirmed(const Json& fleet) {
    const Json totals = fleet.is_object() ? fleet.value("totals", Json()) : Json();
    return totals.is_object() && totals.value("complete", Json()) == Json(true);
}

// The dashboard card of the view: a fleetLabel over its value.
PartnerFleetView::PartnerFleetView(std::shared_ptr<PartnerFleetState> state, QWidget* parent)
    : QWidget(parent), state_(std::move(state)) {
    setObjectName(QStringLiteral("partner_fleet_view"));
    // The layout installs itself on the view and is reached through layout() from here on;
    // refresh() needs it in place, so it has to come before run().
    new QVBoxLayout(this);
    layout()->setContentsMargins(0, 0, 0, 0);
    run(loadPartnerFleet(state_));
}

// A load in progress may still hold the shared state; the flag tells it that no view is left.
PartnerFleetView::~PartnerFleetView() { state_->mounted = false; }

// The task is already running when it arrives here. The direct refresh() shows the state as the
// load left it at its first suspension, such as busy with the buttons disabled, and the one in
// refreshFleetAfter() shows the outcome.
void PartnerFleetView::run(QCoro::Task<void> task) {
    static_cast<void>(refreshFleetAfter(QPointer<PartnerFleetView>(this), std::move(task)));
    refresh();
}

// Rebuilds the whole view, so anything kept in the widgets alone, such as an opened rental card or
// the scroll position, starts anew.
void PartnerFleetView::refresh() {
    if (content_ != nullptr) {
        content_->hide();
        // Deletion is deferred because refresh() is often called from the click of a button inside
        // this very content, and deleting the sender within its own signal would crash. Hiding it
        // keeps the old and new contents from showing together until the event loop removes it.
        content_->deleteLater();
    }
    content_ = new QWidget;
    layout()->addWidget(content_);
    const PartnerFleetState& s = *state_;
    const AppColors& c = currentAppColors();
    const QString muted = QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name());
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(10);
    auto* header = new QHBoxLayout;
    if (s.selectedBike) {
        QToolButton* back = makeAppIconButton(QStringLiteral("←"), QStringLiteral("Назад"),
                                              QStringLiteral("partner-fleet-back"), AppButtonLook::text);
        back->setEnabled(!s.busy);
        connect(back, &QToolButton::clicked, this, [this] {
            // The selection is cleared before the load is created, since the load starts at the
            // call and works on this same state.
            state_->selectedBike.reset();
            run(loadPartnerFleet(state_));
        });
        header->addWidget(back);
    }
    header->addWidget(
        fleetLabel(s.selectedBike ? QStringLiteral("Карточка велосипеда") : QStringLiteral("Мой парк"),
                   QStringLiteral("partner-fleet-title"), QStringLiteral("font-size: 18px; font-weight: 800;")),
        1);
    QToolButton* refreshButton = makeAppIconButton(QStringLiteral("⟳"), QStringLiteral("Обновить"),
                                                   QStringLiteral("partner-fleet-refresh"), AppButtonLook::outlined);
    refreshButton->setEnabled(!s.busy);
    connect(refreshButton, &QToolButton::clicked, this, [this] { run(loadPartnerFleet(state_)); });
    header->addWidget(refreshButton);
    column->addLayout(header);
    auto* chips = new QWidget;
    auto* wrap = new WrapLayout(chips, 8);
    // Each text serves as the label, the end of the object name and the value given to
    // selectFleetPeriod(), and it is compared with the state's period to find the current chip.
    // Rewording a label therefore changes all of these. The handlers can keep the bare pointer
    // because string literals live as long as the program.
    for (const char* period : {"Сегодня", "Неделя", "Месяц", "Произвольный", "Всё время"}) {
        const QString name = QString::fromUtf8(period);
        const bool current = s.period == period;
        auto* chip = makeAppButton(name, QStringLiteral("partner-fleet-period-") + name,
                                   current ? AppButtonLook::tonal : AppButtonLook::outlined);
        chip->setCheckable(true);
        // A click also toggles the chip by itself, but run() rebuilds the row, so the checked chip
        // follows the state's period and not the click.
        chip->setChecked(current);
        chip->setEnabled(!s.busy);
        connect(chip, &QPushButton::clicked, this,
                [this, period] { run(selectFleetPeriod(state_, std::string(period))); });
        wrap->addWidget(chip);
    }
    column->addWidget(chips);
    if (s.busy) {
        auto* bar = new QProgressBar;
        bar->setObjectName(QStringLiteral("partner-fleet-progress"));
        // An equal minimum and maximum of 0 makes Qt draw a moving busy bar with no percentage.
        bar->setRange(0, 0);
        bar->setTextVisible(false);
        bar->setFixedHeight(3);
        column->addWidget(bar);
    }
    if (s.message)
        column->addWidget(fleetLabel(QString::fromStdString(*s.message), QStringLiteral("partner-fleet-error"),
                                     QStringLiteral("color: %1;").arg(c.danger.name())));
    auto* list = new QWidget;
    auto* rows = new QVBoxLayout(list);
    rows->setContentsMargins(0, 0, 0, 0);
    rows->setSpacing(8);
    // One flag for all money below: the cards, the bike rows and the rentals of a chosen bike.
    // Without a loaded fleet it is false.
    const bool confirmed = s.fleet && partnerFleetMoneyConfirmed(*s.fleet);
    if (s.fleet && s.fleet->value("totals", Json()).is_object()) {
        // The check above proves that the key exists and holds an object, so at() cannot throw
        // here.
        const Json totals = s.fleet->at("totals");
        const QString reconcile = QStringLiteral("Требуется сверка");
        auto* cards = new QWidget;
        auto* cardsWrap = new WrapLayout(cards, 8);
        const auto text = [&totals](const char* key) {
            return QString::fromStdString(partnerValueText(totals.value(key, Json())));
        };
        // Unconfirmed totals replace the two money cards with a request to reconcile, while the
        // counts and the mileage in the other four cards are shown either way.
        cardsWrap->addWidget(fleetStatCard(
            0, QStringLiteral("Начислено тебе"),
            confirmed ? QString::fromStdString(formatRubleOrDash(totals.value("accrued", Json()))) : reconcile));
        cardsWrap->addWidget(fleetStatCard(
            1, QStringLiteral("Выручка"),
            confirmed ? QString::fromStdString(formatRubleOrDash(totals.value("paid_rent_net", Json()))) : reconcile));
        cardsWrap->addWidget(fleetStatCard(2, QStringLiteral("Велосипеды"), text("bike_count")));
        cardsWrap->addWidget(fleetStatCard(3, QStringLiteral("В прокате / свободно"),
                                           text("rented_count") + QStringLiteral(" / ") + text("free_count")));
        cardsWrap->addWidget(fleetStatCard(4, QStringLiteral("Завершённые аренды"), text("completed_rentals")));
        cardsWrap->addWidget(fleetStatCard(5, QStringLiteral("Пробег"), text("distance_km") + QStringLiteral(" км")));
        rows->addWidget(cards);
        // A missing count reads as 0 and shows no line. The noun forms below are in the genitive
        // that "У" requires, where "few" and "many" share one form, hence "аренд" twice.
        const auto missing = static_cast<long long>(parsePlainDecimal(totals.value("missing_distance_count", Json(0))));
        if (missing > 0) {
            rows->addWidget(fleetLabel(QString::fromStdString("У " + russianCount(missing, "аренды", "аренд", "аренд") +
                                                              " нет показаний одометра. Их пробег не включён в итог."),
                                       QStringLiteral("partner-fleet-odometer"), muted));
        }
        rows->addWidget(fleetLabel(QStringLiteral("Деньги — по датам фактических платежей и возвратов. Пробег и "
                                                  "завершённые аренды — по дате возврата велосипеда."),
                                   QStringLiteral("partner-fleet-note"), muted));
    }
    const std::vector<Json> bikes = s.fleet ? fleetItemsOf(*s.fleet) : std::vector<Json>();
    int n = 0;
    for (const Json& bike : bikes) {
        const std::string number = partnerValueText(bike.value("inventory_number", Json()));
        const std::string title =
            "№" + (number.empty() ? std::string("—") : number) + " · " + partnerValueText(bike.value("name", Json()));
        const std::string subtitle =
            partnerFleetStatusLabel(partnerFleetStatusOf(bike.value("status", Json()), Json())) +
            "\nАренд: " + partnerValueText(bike.value("completed_rentals", Json())) + " · " +
            partnerValueText(bike.value("distance_km", Json())) + " км · " +
            partnerValueText(bike.value("rental_minutes", Json())) +
            " мин\nВыручка: " + partnerFleetMoney(bike.value("paid_rent_net", Json()), confirmed) +
            " · Тебе: " + partnerFleetMoney(bike.value("accrued", Json()), confirmed) +
            " · Каристу: " + partnerFleetMoney(bike.value("operator_amount", Json()), confirmed);
        // The row is a button with labels laid out inside it, which makes the whole area clickable
        // while the title and the details keep separate styles.
        auto* row = new QPushButton;
        row->setObjectName(QStringLiteral("partner-fleet-bike-%1").arg(n++));
        row->setFlat(true);
        row->setEnabled(!s.selectedBike && !s.busy);
        auto* inner = new QVBoxLayout(row);
        inner->setContentsMargins(8, 6, 8, 6);
        inner->addWidget(fleetLabel(QString::fromStdString(title) + QStringLiteral("   ›"),
                                    QStringLiteral("partner_fleet_bike_title"), QStringLiteral("font-weight: 700;")));
        inner->addWidget(
            fleetLabel(QString::fromStdString(subtitle), QStringLiteral("partner_fleet_bike_subtitle"), muted));
        // Without this the labels would receive the mouse events themselves and clicks on the text
        // would miss the button.
        for (QLabel* child : row->findChildren<QLabel*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
        // A QPushButton sizes itself from its own text and icon, which are empty here, and ignores
        // its layout. The height is taken from the layout once both labels are in it, or the row
        // would be too low for its text.
        row->setMinimumHeight(inner->sizeHint().height());
        // Copied as a string because the handler runs long after the local list of bikes is gone.
        const std::string id = partnerValueText(bike.value("id", Json()));
        connect(row, &QPushButton::clicked, this, [this, id] {
            // The row's enabled flag dates from the last refresh(), so the handler asks the state
            // again before it replaces the selection.
            if (state_->selectedBike || state_->busy) return;
            state_->selectedBike = id;
            run(loadPartnerFleet(state_));
        });
        rows->addWidget(row);
    }
    // "total" is the number of bikes there are and is a different key from the "totals" object
    // above. With 50 rows loaded and a total of 120 the button appears; at 120 of 120, or when the
    // total is not a number, it does not.
    const Json total = s.fleet ? s.fleet->value("total", Json()) : Json();
    if (s.fleet && total.is_number() && static_cast<double>(bikes.size()) < total.get<double>()) {
        auto* more = makeAppButton(QStringLiteral("Ещё велосипеды"), QStringLiteral("partner-fleet-more-bikes"),
                                   AppButtonLook::outlined);
        more->setEnabled(!s.busy);
        connect(more, &QPushButton::clicked, this, [this] { run(loadPartnerFleet(state_, true)); });
        rows->addWidget(more, 0, Qt::AlignLeft);
    }
    if (s.selectedBike) {
        rows->addWidget(fleetLabel(QStringLiteral("История аренд за всё время"),
                                   QStringLiteral("partner-fleet-history"),
                                   QStringLiteral("font-size: 15px; font-weight: 800;")));
        int r = 0;
        for (const Json& rental : s.bikeRentals) {
            const std::string distance = partnerValueText(rental.value("distance_km", Json()));
            const std::string start = partnerValueText(rental.value("odometer_start_km", Json()));
            const std::string end = partnerValueText(rental.value("odometer_end_km", Json()));
            // The status of the bike's own item in the rental comes first; the status of the
            // rental stands in when that is empty.
            std::string status = partnerValueText(rental.value("item_status", Json()));
            if (status.empty()) status = partnerValueText(rental.value("status", Json()));
            auto* card = new QPushButton;
            card->setObjectName(QStringLiteral("partner-fleet-rental-%1").arg(r++));
            card->setFlat(true);
            // A checkable button serves as an expander: its checked state is whether the details
            // are open.
            card->setCheckable(true);
            auto* inner = new QVBoxLayout(card);
            inner->setContentsMargins(8, 6, 8, 6);
            inner->addWidget(
                fleetLabel(QString::fromStdString(formatPartnerDateTime(rental.value("start_time", Json()), "—") +
                                                  " — " + formatPartnerDateTime(rental.value("end_time", Json()), "—")),
                           QStringLiteral("partner_fleet_rental_title"), QStringLiteral("font-weight: 700;")));
            inner->addWidget(fleetLabel(
                QString::fromStdString("Оплачено " +
                                       partnerFleetMoney(rental.value("paid_rent_net", Json()), confirmed) +
                                       " · Тебе " + partnerFleetMoney(rental.value("accrued", Json()), confirmed)),
                QStringLiteral("partner_fleet_rental_subtitle"), muted));
            auto* details = fleetLabel(
                QString::fromStdString("Пробег: " + (distance.empty() ? "нет показаний" : distance) +
                                       " км\nОдометр при выдаче: " + (start.empty() ? "—" : start) +
                                       "\nПри возврате: " + (end.empty() ? "—" : end) + "\nСтатус: " + status),
                QStringLiteral("partner_fleet_rental_details"));
            // Hidden explicitly, so it stays closed when the card is shown. A hidden widget takes
            // no room in the layout, and the minimum height set below covers the two upper labels
            // alone.
            details->setVisible(false);
            inner->addWidget(details);
            for (QLabel* child : card->findChildren<QLabel*>()) child->setAttribute(Qt::WA_TransparentForMouseEvents);
            // The details label is the context object, so the connection ends with it. The card is
            // its parent and outlives it, which keeps the captured card pointer valid.
            connect(card, &QPushButton::toggled, details, [details, card](bool open) {
                details->setVisible(open);
                // Measured after the visibility change, because the layout's size hint counts the
                // details only while they are not hidden.
                card->setMinimumHeight(card->layout()->sizeHint().height());
            });
            card->setMinimumHeight(inner->sizeHint().height());
            rows->addWidget(card);
        }
        if (s.moreRentals) {
            auto* more = makeAppButton(QStringLiteral("Ещё аренды"), QStringLiteral("partner-fleet-more-rentals"),
                                       AppButtonLook::outlined);
            more->setEnabled(!s.busy);
            connect(more, &QPushButton::clicked, this, [this] { run(loadMoreBikeRentals(state_)); });
            rows->addWidget(more, 0, Qt::AlignLeft);
        }
    }
    // Takes up the spare height, so a short list stays at the top instead of spreading out.
    rows->addStretch(1);
    QScrollArea* scroll = partnerScrollArea(list, QStringLiteral("partner-fleet-scroll"));
    column->addWidget(scroll, 1);
}

QCoro::Task<void> openPartnerFleetStatistics(QPointer<QWidget> context, std::shared_ptr<PartnerFleetState> state) {
    if (context.isNull()) co_return;
    QWidget* window = context->window();
    auto* dialog = new QDialog(window);
    dialog->setObjectName(QStringLiteral("partner_fleet_dialog"));
    dialog->setWindowTitle(QStringLiteral("Парк и статистика велосипедов"));
    auto* column = new QVBoxLayout(dialog);
    column->setContentsMargins(20, 20, 20, 12);
    // The view starts its first load in its constructor, so the data is already on its way before
    // the dialog appears.
    column->addWidget(new PartnerFleetView(std::move(state)), 1);
    auto* close = makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("partner-fleet-close"), AppButtonLook::text);
    QObject::connect(close, &QPushButton::clicked, dialog, &QDialog::reject);
    column->addWidget(close, 0, Qt::AlignRight);
    // A starting size, which the person can still change. Over a 1000 × 700 window the dialog
    // opens at 952 × 652; over a large one it stops at 1100 × 760.
    dialog->resize(std::min(1100, window->width() - 48), std::min(760, window->height() - 48));
    co_await runDialogUntilFinished(QPointer<QDialog>(dialog));
}

}  // namespace nurv
