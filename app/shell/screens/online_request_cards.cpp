/*
 * Finds the first new web-site repair request and booking in the shell's state, builds a card for
 * each and keeps the cards in a corner of the host widget. A card's callbacks lead back into the
 * state: opening switches the section and selects the record, closing adds the id to a dismissed
 * set that later lookups take into account. OnlineRequestCorner compares a text key of what the
 * cards show with the last one, so it rebuilds them on a change and otherwise only places them
 * again. The state is held by raw pointer and has to outlive the cards.
 */
#include "shell/screens/online_request_cards.h"

#include "navigation/frame/online_request_alert_view.h"
#include "navigation/workspace/online_request_alerts.h"
#include "navigation/workspace/section_rights.h"
#include "shell/state/app_shell_state.h"
#include "shell/state/section_opening.h"
#include "shell/state/shell_shown_failure.h"
#include "ui/theme/app_colors.h"

#include <QCoroTask>
#include <QEvent>
#include <QVBoxLayout>

#include <optional>
#include <utility>

namespace nurv {

namespace {

// Opens the request's section; once there, the loaded copy of the request
// is selected and the status line says which one was opened. A refused
// switch leaves the selection alone and shows why.
template <typename Record>
QCoro::Task<void> openOnlineRequest(AppShellState* shell, AppSection section, Record alerted,
                                    const std::vector<Record>& (*loaded)(AppShellState&),
                                    std::optional<Record>& (*selected)(AppShellState&),
                                    std::string (*status)(const Record&)) {
    // Empty text stands for a successful switch; the change below branches on it.
    std::string failure;
    try {
        co_await openSection(shell, section);
    } catch (const std::exception& error) {
        failure = shellShownFailure(*shell, error, "online request:open failed:");
    }
    // The shell may have been unmounted while the switch was awaited; then neither the status nor
    // the selection is touched.
    if (!shell->mounted()) co_return;
    shell->applyChange([&] {
        if (!failure.empty()) {
            shell->postStatus(failure);
            return;
        }
        // Looked up only after the switch, because the list may have changed during the wait,
        // while the alerted record is a copy from the time the card was built.
        Record current = currentCopyOf(loaded(*shell), alerted);
        // The status is made from the record before the next line moves it away.
        shell->postStatus(status(current));
        selected(*shell) = std::move(current);
    });
}

// These four accessors give openOnlineRequest the list and the selection of one request kind, so a
// single template serves repairs and bookings.
const std::vector<RepairRecord>& loadedRepairs(AppShellState& shell) { return shell.repairs; }
std::optional<RepairRecord>& selectedRepairOf(AppShellState& shell) { return shell.selectedRepair; }
const std::vector<BookingRecord>& loadedBookings(AppShellState& shell) { return shell.bookings; }
std::optional<BookingRecord>& selectedBookingOf(AppShellState& shell) { return shell.selectedBooking; }

// One memo for every frame and shell of the process: the rows' stamps are
// the process's own, so a stamp names one list's rows as they are.
std::optional<OnlineRequestAlert<RepairRecord>> firstNewSiteRepairRequest(const AppShellState& shell) {
    static WebsiteRepairRequestsMemo requests;
    return onlineRequestAlert(requests.of(shell.repairs, shell.dismissedOnlineRepairRequests));
}

// Unlike the repairs above, the bookings are listed anew on each call.
std::optional<OnlineRequestAlert<BookingRecord>> firstNewSiteBooking(const AppShellState& shell) {
    return onlineRequestAlert(listNewSiteBookings(shell.bookings, shell.dismissedOnlineBookings));
}

// A tap on a card opens its request; its close hides it for this run.
void openSiteRepairRequest(AppShellState* state, const RepairRecord& first) {
    // A QCoro task starts at once and runs on without its Task object, so the result can be
    // dropped; a failed switch is caught inside the coroutine.
    static_cast<void>(openOnlineRequest<RepairRecord>(state, AppSection::repair, first, &loadedRepairs,
                                                      &selectedRepairOf, &openedRepairRequestStatus));
}

void dismissSiteRepairRequest(AppShellState* state, std::int64_t id) {
    state->applyChange([state, id] { state->dismissedOnlineRepairRequests.insert(id); });
}

void openSiteBookingRequest(AppShellState* state, const BookingRecord& first) {
    static_cast<void>(openOnlineRequest<BookingRecord>(state, AppSection::bookings, first, &loadedBookings,
                                                       &selectedBookingOf, &openedOnlineBookingStatus));
}

void dismissSiteBooking(AppShellState* state, std::int64_t id) {
    state->applyChange([state, id] { state->dismissedOnlineBookings.insert(id); });
}

}  // namespace

// The callbacks capture copies of the record and its id, since the alert they come from is local
// to this function.
QWidget* onlineRepairRequestCard(AppShellState* state) {
    const auto alert = firstNewSiteRepairRequest(*state);
    if (!alert) return nullptr;
    const RepairRecord first = alert->first;
    return new SiteRepairPopup(
        *alert, [state, first] { openSiteRepairRequest(state, first); },
        [state, id = first.id] { dismissSiteRepairRequest(state, id); });
}

QWidget* onlineBookingRequestCard(AppShellState* state) {
    const auto alert = firstNewSiteBooking(*state);
    if (!alert) return nullptr;
    const BookingRecord first = alert->first;
    return new SiteBookingPopup(
        *alert, [state, first] { openSiteBookingRequest(state, first); },
        [state, id = first.id] { dismissSiteBooking(state, id); });
}

// The id is part of the key because two requests can show the same text, yet a card opens and
// dismisses the one it was built for. With no repair and booking 7 the key is "-|7:", the four
// texts separated by line breaks, and a closing "|".
std::string onlineRequestCardsKey(const AppShellState& shell) {
    std::string key;
    // A missing card still leaves its "-|", so a repair alone and a booking alone never give the
    // same key.
    const auto add = [&key](const std::optional<SiteRequestPopupContent>& content, std::int64_t id) {
        if (!content) {
            key += "-|";
            return;
        }
        key += std::to_string(id) + ":" + content->title + "\n" + content->clientLine + "\n" + content->detailsLine +
               "\n" + content->moreLine + "|";
    };
    const auto repair = firstNewSiteRepairRequest(shell);
    add(repair ? std::optional(siteRepairPopupContent(*repair)) : std::nullopt, repair ? repair->first.id : 0);
    const auto booking = firstNewSiteBooking(shell);
    add(booking ? std::optional(siteBookingPopupContent(*booking)) : std::nullopt, booking ? booking->first.id : 0);
    return key;
}

// Starts hidden because there are no cards yet; the event filter lets the corner follow the host's
// size.
OnlineRequestCorner::OnlineRequestCorner(QWidget* host) : QWidget(host), host_(host) {
    setObjectName(QStringLiteral("workspace_alerts_corner"));
    setAttribute(Qt::WA_TranslucentBackground);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    hide();
    if (host) host->installEventFilter(this);
}

void OnlineRequestCorner::showCardsOf(AppShellState& state) {
    const std::optional<LoginRecord>& login = state.loginRecord();
    // The cards take the theme's colours when they are built.
    const std::string key = (!login || isPartnerLogin(*login))
                                ? std::string()
                                : onlineRequestCardsKey(state) + (currentAppColors().isDark ? "dark" : "light");
    // Unchanged cards only need their place again. An empty key (partner or nobody signed in) also
    // ends here once nothing is shown, as place() returns without cards. A key such as "-|-|dark"
    // with no cards goes on and ends at hide() below.
    if (key == shownKey_ && (cards_ || key.empty())) {
        place();
        return;
    }
    shownKey_ = key;
    // The old cards are hidden first because deleteLater() waits for the event loop; a hidden
    // widget no longer counts in the layout's size. Deferred deletion also lets a card's own click
    // handler finish.
    if (cards_) {
        cards_->hide();
        cards_->deleteLater();
    }
    QWidget* repair = key.empty() ? nullptr : onlineRepairRequestCard(&state);
    QWidget* booking = key.empty() ? nullptr : onlineBookingRequestCard(&state);
    if (repair == nullptr && booking == nullptr) {
        hide();
        return;
    }
    auto* column = new QWidget(this);
    column->setObjectName(QStringLiteral("workspace_alerts"));
    auto* stack = new QVBoxLayout(column);
    stack->setContentsMargins(0, 0, 0, 0);
    stack->setSpacing(10);
    for (QWidget* card : {repair, booking}) {
        if (card != nullptr) stack->addWidget(card, 0, Qt::AlignRight);
    }
    layout()->addWidget(column);
    cards_ = column;
    // Shown now, so that the corner takes the new cards' size at once.
    column->show();
    show();
    // The layout is brought up to date first, since place() reads the size hint.
    layout()->activate();
    place();
}

// Forgetting the key makes the next showCardsOf build the cards again even if the requests are the
// same.
void OnlineRequestCorner::clearCards() {
    shownKey_.clear();
    if (cards_) {
        cards_->hide();
        cards_->deleteLater();
    }
    hide();
}

// The resize is only observed and still goes on to the host.
bool OnlineRequestCorner::eventFilter(QObject* watched, QEvent* event) {
    if (watched == host_ && event->type() == QEvent::Resize) place();
    return QWidget::eventFilter(watched, event);
}

// For a host of 1000 by 700 and a hint of 320 by 150 the corner goes to x = 1000 - 18 - 320 = 662
// and y = 700 - 18 - 150 = 532. raise() puts it back above the host's other children.
void OnlineRequestCorner::place() {
    if (!host_ || !cards_) return;
    adjustSize();
    const QSize size = sizeHint();
    setGeometry(host_->width() - 18 - size.width(), host_->height() - 18 - size.height(), size.width(), size.height());
    raise();
}

}  // namespace nurv
