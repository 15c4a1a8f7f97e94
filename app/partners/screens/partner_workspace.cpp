/*
 * Builds the partners page from one shared state and builds it again when that state changes in a
 * way the page shows. Buttons hand a coroutine to run(), which refreshes the page at the start and
 * at the end; refresh() compares a snapshot of the inputs and leaves the shown content alone when
 * they are equal. One costly page, the statistics or the fleet, is kept under a key and moved from
 * the old content into the new. Dialogs are opened through callbacks in the state, which have to
 * be bound before the first load.
 */
#include "partners/screens/partner_workspace.h"

#include "partners/model/partner_cabinet_rows.h"
#include "partners/model/partner_fleet_rules.h"
#include "partners/screens/panels/partner_settlement_panels.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_fleet_view.h"
#include "partners/screens/partner_payout_dialog.h"
#include "partners/screens/partner_readiness_card_view.h"
#include "partners/screens/partner_settlements_journal.h"
#include "partners/screens/partner_statistics_page.h"
#include "partners/screens/partner_withdrawal_requests_view.h"
#include "partners/screens/partner_workspace_dialogs.h"
#include "partners/states/partner_withdrawals_card.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/wrap_layout.h"
#include "ui/dialogs/date_range_dialog.h"
#include "ui/kit/page_scroll_area.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QLabel>
#include <QProgressBar>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

namespace nurv {

namespace {

// A free function with a QPointer, not a member, because the widget may be destroyed during the
// wait. Both parameters are moved into the coroutine's own frame and so outlive the caller.
QCoro::Task<void> refreshWorkspaceAfter(QPointer<PartnerWorkspace> view, QCoro::Task<void> task) {
    co_await std::move(task);
    if (!view.isNull()) view->refresh();
}

// The page's reload after a change made in one of its dialogs, shown while
// the dialog stays open.
std::function<QCoro::Task<void>(bool)> refreshingAfter(QPointer<PartnerWorkspace> view,
                                                       std::function<QCoro::Task<void>(bool)> reload) {
    // This lambda is itself a coroutine, and its captures live in the closure, not in the
    // coroutine's frame. The std::function that holds it must therefore exist until the returned
    // task has ended.
    return [view, reload = std::move(reload)](bool paid) -> QCoro::Task<void> {
        co_await reload(paid);
        if (!view.isNull()) view->refresh();
    };
}

// The numbers pass unchanged in both directions, with months and days counted from 1. A date that
// does not exist, such as 30 February, becomes an invalid QDate, and an invalid QDate turns back
// into zeros.
QDate workspaceDateOf(const CalendarFields& fields) { return QDate(fields.year, fields.month, fields.day); }
CalendarFields workspaceFieldsOf(const QDate& date) { return CalendarFields{date.year(), date.month(), date.day()}; }

// Translates between the state's calendar fields and the QDate range of the dialog. `first` and
// `last` bound what can be chosen, `initial` is what is chosen at the start. All parameters are
// taken by value, as the caller may be gone while the dialog is open; cancelling gives nullopt.
QCoro::Task<std::optional<PartnerCustomRange>> pickPartnerRange(QPointer<QWidget> context, CalendarFields first,
                                                                CalendarFields last,
                                                                std::optional<PartnerCustomRange> initial,
                                                                std::string help) {
    std::optional<DateRange> start;
    if (initial) start = DateRange{workspaceDateOf(initial->first), workspaceDateOf(initial->last)};
    const std::optional<DateRange> chosen = co_await pickDateRange(
        context, workspaceDateOf(first), workspaceDateOf(last), start, QString::fromStdString(help));
    if (!chosen) co_return std::nullopt;
    co_return PartnerCustomRange{workspaceFieldsOf(chosen->first), workspaceFieldsOf(chosen->last)};
}

// The page loads again when it is still there.
QCoro::Task<void> reloadPageOf(std::weak_ptr<PartnerWorkspaceState> weak) {
    // A form that holds this callback does not keep the page's state alive. Once locked, the state
    // stays until the load has ended. The `mounted` test covers a state that still exists although
    // its page has closed.
    const std::shared_ptr<PartnerWorkspaceState> page = weak.lock();
    if (page && page->mounted) co_await loadPartnersPage(page);
}

QLabel* workspaceNotice(const QString& text, const QString& key, const QColor& colour) {
    auto* label = new QLabel(text);
    label->setObjectName(key);
    label->setWordWrap(true);
    // QColor::name() gives the form #rrggbb, so a transparent colour would lose its alpha here.
    label->setStyleSheet(QStringLiteral("color: %1;").arg(colour.name()));
    return label;
}

// True for missing requisites, for a value that is not an object, for an object without fields and
// for one whose fields all give an empty text. A single filled field is enough for false.
bool workspaceRequisitesEmpty(const PartnerProfile& partner) {
    if (!partner.requisites || !partner.requisites->is_object()) return true;
    for (const auto& [key, value] : partner.requisites->items())
        if (!partnerValueText(value).empty()) return false;
    return true;
}

QCoro::Task<void> showWorkspaceJournal(QPointer<QWidget> context,
                                       std::shared_ptr<PartnerSettlementsJournalState> journal) {
    co_await showPartnerSettlementsJournal(std::move(context), std::move(journal));
}

// The journal of the page's period; the default period is read anew first
// when the page was loaded on another day.
QCoro::Task<void> showWorkspaceJournalOfToday(QPointer<QWidget> context, std::shared_ptr<PartnerWorkspaceState> page) {
    // The period has to be settled before the journal is made from the page. Both objects are
    // tested after the wait, as the user may have left meanwhile. When openSettlementsJournal()
    // gives no journal, nothing opens.
    co_await followPartnersDefaultPeriod(page);
    if (context.isNull() || !page->mounted) co_return;
    if (std::shared_ptr<PartnerSettlementsJournalState> journal = openSettlementsJournal(*page))
        co_await showWorkspaceJournal(std::move(context), std::move(journal));
}

QCoro::Task<void> showWorkspaceWithdrawals(QPointer<QWidget> context, std::shared_ptr<PartnerWithdrawalsCard> card,
                                           PaymentMethodCatalog methods) {
    co_await showPartnerWithdrawalRequests(std::move(context), std::move(card), std::move(methods));
}

}  // namespace

// The returned callback is a plain function, not a coroutine: it copies what it needs into
// pickPartnerRange() and may be destroyed while the dialog is still open.
PartnerRangeDialog partnerRangeDialogOver(QPointer<QWidget> context) {
    return [context](CalendarFields first, CalendarFields last, std::optional<PartnerCustomRange> initial,
                     std::string help) { return pickPartnerRange(context, first, last, initial, std::move(help)); };
}

PartnerWorkspace::PartnerWorkspace(std::shared_ptr<PartnerWorkspaceState> state, PartnerWorkspaceServices services,
                                   QWidget* parent)
    : QWidget(parent), state_(std::move(state)), services_(std::move(services)) {
    setObjectName(QStringLiteral("partner_workspace"));
    auto* outer = new QVBoxLayout(this);
    outer->setContentsMargins(0, 0, 0, 0);
    // The callbacks come before the first load, because reload() already builds the page and
    // addActions() decides by them which buttons exist.
    bindDialogs();
    // The workspace loads whenever it opens.
    reload();
}

PartnerWorkspace::~PartnerWorkspace() {
    // A kept page that is not shown belongs to nobody else.
    if (kept_ && kept_->parentWidget() == nullptr) delete kept_.data();
}

// Fills the state's dialog callbacks with ones that open over this widget. The state is shared and
// can outlive the widget, so they hold a QPointer and their own copies of the services and do not
// touch `this`.
void PartnerWorkspace::bindDialogs() {
    const QPointer<QWidget> self(this);
    PartnersPageDialogs& d = state_->dialogs;
    d.pickRange = partnerRangeDialogOver(self);
    d.chooseAccount = [self](std::vector<UserRecord> candidates) {
        return showPartnerAccountDialog(self, std::move(candidates));
    };
    d.pickBike = [self](std::vector<InventoryItemRecord> bikes) {
        return showBikePickerDialog(self, std::move(bikes));
    };
    // Cleared first, so that a callback from an earlier binding does not remain when this service
    // is absent. An empty callback means that the function is not offered; for agreements and
    // requisites addActions() then leaves the button out.
    d.changeBikeOwner = {};
    if (services_.changeBikeOwner) {
        d.changeBikeOwner = [self, f = services_.changeBikeOwner](InventoryItemRecord bike) {
            return f(self, std::move(bike));
        };
    }
    d.showAgreements = {};
    if (services_.showAgreements) {
        d.showAgreements = [self, f = services_.showAgreements](PartnerProfile partner) {
            return f(self, std::move(partner));
        };
    }
    d.editRequisites = {};
    if (services_.editRequisites) {
        d.editRequisites = [self, f = services_.editRequisites](PartnerProfile partner) {
            return f(self, std::move(partner));
        };
    }
    d.showPayoutForm = [self, methods = services_.paymentMethods](std::shared_ptr<PartnerPayoutFormState> form) {
        return showPartnerPayoutDialog(self, std::move(form), methods);
    };
}

// Starts the task and makes sure that the page is drawn at once. With the counter at 4, a task
// that ends without waiting has already refreshed and left it at 5, so nothing more is done. A
// task that waits leaves it at 4; the page is then refreshed here, to show the busy state, and
// again when the task ends.
void PartnerWorkspace::run(QCoro::Task<void> task) {
    const std::uint64_t before = refreshCount_;
    static_cast<void>(refreshWorkspaceAfter(QPointer<PartnerWorkspace>(this), std::move(task)));
    // An action that ended at once has shown its outcome already.
    if (refreshCount_ == before) refresh();
}

void PartnerWorkspace::reload() { run(loadPartnersPage(state_)); }

void PartnerWorkspace::refresh() {
    // Counted before any early return, so that run() also notices a refresh that found nothing to
    // change.
    ++refreshCount_;
    // A finished load of the page (after a payout, say) loads the kept
    // statistics again: its tiles hold the partner's balance.
    if (!state_->busy && keptLoad_ != state_->loadCounter) {
        // The cast gives null for an empty pointer and for a kept fleet page, so only a statistics
        // page is loaded again. The counter is stored in either case, which limits this to once
        // per load.
        if (auto* stats = dynamic_cast<PartnerStatisticsPage*>(kept_.data())) stats->reload();
        keptLoad_ = state_->loadCounter;
    }
    // The snapshot decides whether anything is built. Whatever the code below reads from the state
    // has to be part of it, or a change there would not appear on the page.
    PartnerWorkspaceInputs inputs = partnerWorkspaceInputsOf(*state_);
    if (content_ != nullptr && shownInputs_ == inputs) {
        // The same content would be built: the shown one stays, its toggle
        // back on the state's value.
        if (settingToggle_ && state_->settings)
            settingToggle_->setChecked(state_->settings->value("enabled", Json()) == Json(true));
        return;
    }
    shownInputs_ = std::move(inputs);
    // The old toggle lives on until deleteLater() takes effect, so the pointer has to be dropped
    // by hand; the new content may have no toggle at all.
    settingToggle_ = nullptr;
    // The kept statistics page leaves the old content before it goes.
    if (kept_) kept_->setParent(nullptr);
    if (content_ != nullptr) {
        // The refresh often starts in the click of a button inside this content, so the widget
        // must not be deleted at once. Hidden, it takes no room in the layout while it waits to be
        // deleted.
        content_->hide();
        content_->deleteLater();
    }
    content_ = new QWidget;
    layout()->addWidget(content_);
    // Styled while empty: each widget of the page is polished once, as it
    // lands in it.
    content_->setStyleSheet(partnerPanelStyleSheet());
    const PartnerWorkspaceState& s = *state_;
    const AppColors& c = currentAppColors();
    auto* column = new QVBoxLayout(content_);
    column->setContentsMargins(20, 16, 20, 16);
    column->setSpacing(12);
    if (s.staffView && s.settings) {
        // Only a real JSON true counts as on. A missing field, null, the number 1 and the text
        // "true" all show the toggle as off.
        const bool enabled = s.settings->value("enabled", Json()) == Json(true);
        auto* toggle = new QCheckBox(QStringLiteral("Партнёрский прокат с подписанием договора"));
        toggle->setObjectName(QStringLiteral("partner-rentals-setting"));
        toggle->setChecked(enabled);
        toggle->setEnabled(!s.busy);
        settingToggle_ = toggle;
        // clicked answers to the user and not to setChecked(), so refresh() can put the toggle
        // back on the state's value without sending another change.
        connect(toggle, &QCheckBox::clicked, this,
                [this](bool value) { run(togglePartnerRentalsSettings(state_, value)); });
        column->addWidget(toggle);
        auto* subtitle = new QLabel(
            s.pendingSettingsChange
                ? QStringLiteral("Изменение ожидает подтверждения. Повтор сохранит исходные условия.")
                : QStringLiteral("Выдача от 24 часов, после явного подписания клиентом. Действующие подписанные "
                                 "прокаты сохраняют свои условия."));
        subtitle->setObjectName(QStringLiteral("partner-rentals-setting-subtitle"));
        subtitle->setWordWrap(true);
        subtitle->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(c.textMuted.name()));
        column->addWidget(subtitle);
    }
    addActions(column);
    if (s.allTimeSettlements && !s.allTimeSettlements->complete) {
        column->addWidget(
            workspaceNotice(QStringLiteral("Требуется сверка. Подтверждённые итоги и остаток пока недоступны."),
                            QStringLiteral("partner-workspace-unreconciled"), c.warning));
    }
    if (s.selected && s.readiness) {
        QWidget* card = buildPartnerReadinessCard(*s.readiness, !s.staffView);
        column->addWidget(card);
    }
    // Shown to the operator only while there is no readiness; with one, the card above stands in
    // this place.
    if (s.staffView && !s.readiness && s.selected && workspaceRequisitesEmpty(*s.selected)) {
        column->addWidget(
            workspaceNotice(QStringLiteral("Реквизиты не заполнены — партнёр не сможет запросить выплату. Заполни "
                                           "их в «Реквизиты и контакты»."),
                            QStringLiteral("partner-requisites-missing"), c.warning));
    }
    QScrollArea* scroll = partnerScrollArea(QStringLiteral("partner-workspace-scroll"));
    column->addWidget(scroll, 1);
    // mainPanel() may return the kept page or a panel that contains it, and this call gives it a
    // parent again. The test below depends on that order: a kept page still without a parent is
    // not part of the new content.
    setPartnerScrollContent(scroll, mainPanel());
    scrollWithEnclosingPage(scroll);
    // A kept page the new content no longer shows goes.
    if (kept_ && kept_->parentWidget() == nullptr) {
        kept_->deleteLater();
        kept_ = nullptr;
        keptKey_.clear();
    }
    // A partner with fleet statistics sees a statistics or fleet page in place of these lists, so
    // there is nothing to page through. The operator gets the buttons in either case.
    const bool pagingShown = s.staffView || !s.capabilities.fleetStatistics;
    if (pagingShown && (s.morePartners || s.moreBikes || s.moreRentals)) {
        auto* row = new QWidget;
        auto* wrap = new WrapLayout(row, 12);
        // The helper refers to `s` and is used only within this call. The actions given to it
        // outlive the call, so they capture `this` and read the state when clicked.
        const auto more = [this, wrap, &s](const QString& text, const char* key, std::function<void()> action) {
            auto* button = makeAppButton(text, QString::fromLatin1(key), AppButtonLook::outlined);
            button->setEnabled(!s.busy);
            connect(button, &QPushButton::clicked, this, std::move(action));
            wrap->addWidget(button);
        };
        if (s.morePartners)
            more(QStringLiteral("Ещё партнёры"), "partner-more-partners",
                 [this] { run(loadPartnersPage(state_, true)); });
        if (s.moreBikes)
            more(QStringLiteral("Ещё велосипеды"), "partner-more-bikes",
                 [this] { run(loadMorePartnerFleet(state_, "bikes")); });
        if (s.moreRentals)
            more(QStringLiteral("Ещё прокаты"), "partner-more-rentals",
                 [this] { run(loadMorePartnerFleet(state_, "rentals")); });
        column->addWidget(row);
    }
}

// Adds the row of buttons that the user's capabilities, the selected partner and the bound
// callbacks allow. Whether a button exists is decided now, but its action reads the state at the
// moment of the click. All of them are disabled while the state is busy.
void PartnerWorkspace::addActions(QVBoxLayout* column) {
    const PartnerWorkspaceState& s = *state_;
    const PartnerCapabilities& caps = s.capabilities;
    auto* row = new QWidget;
    row->setObjectName(QStringLiteral("partner-workspace-actions"));
    auto* wrap = new WrapLayout(row, 12);
    const QPointer<QWidget> self(this);
    const auto button = [this, wrap, &s](const QString& text, const char* key, std::function<void()> action) {
        auto* shown = makeAppButton(text, QString::fromLatin1(key), AppButtonLook::outlined);
        shown->setEnabled(!s.busy);
        connect(shown, &QPushButton::clicked, this, std::move(action));
        wrap->addWidget(shown);
        return shown;
    };
    if (s.selected && caps.fleetStatistics && state_->dialogs.editRequisites)
        button(QStringLiteral("Реквизиты и контакты"), "partner-action-requisites",
               [this] { run(openPartnerRequisites(state_)); });
    if (s.selected && caps.withdrawalRequests) {
        button(s.staffView ? QStringLiteral("₽  Заявки на выплату")
                           : QStringLiteral("₽  Запросить выплату"),
               "partner-action-withdrawals", [this, self] {
                   // The state is read anew because the selection may have changed since the row
                   // was built; without a selected partner there is nothing to open.
                   const PartnerWorkspaceState& now = *state_;
                   if (!now.selected) return;
                   // Each opening gets a new card, so an amount typed earlier does not come back.
                   // The clock, the read callback and the log are taken over from the page before
                   // the dialog starts, since its first load begins in its constructor.
                   auto card = makePartnerWithdrawalsCard(now.client, *now.selected, now.staffView, now.shellPoints,
                                                          now.capabilities.payoutReadiness);
                   card->clock = now.clock;
                   card->requestsRead = now.withdrawalsRead;
                   card->log = now.log;
                   // run() refreshes again only when the dialog has closed. This callback covers
                   // the time before that, so that a payout reaches the page behind the open
                   // dialog.
                   card->afterChange =
                       refreshingAfter(QPointer<PartnerWorkspace>(this), partnersPageAfterWithdrawalChange(state_));
                   run(showWorkspaceWithdrawals(self, card, services_.paymentMethods));
               });
    }
    if (s.selected && caps.agreements && state_->dialogs.showAgreements)
        button(QStringLiteral("Партнёрские договоры"), "partner-action-agreements",
               [this] { run(openPartnerAgreements(state_)); });
    // The same condition as for the paging buttons. The pages that a partner with fleet statistics
    // sees are given range dialogs of their own, so the page's period would have nothing to act
    // on.
    const bool periodShown = s.staffView || !caps.fleetStatistics;
    if (periodShown)
        setAppButtonIcon(button(QString::fromStdString(partnersPeriodChipText(s)), "partner-action-period",
                                [this] { run(choosePartnersPeriod(state_)); }),
                         appCalendarIcon(), AppButtonLook::outlined);
    if (s.staffView && s.selected && caps.fleetStatistics)
        button(QStringLiteral("Парк и статистика велосипедов"), "partner-action-fleet",
               [this] { openFleetStatistics(state_->selected ? std::optional(state_->selected->id) : std::nullopt); });
    if (s.staffView && s.selected) {
        button(s.selected->user_id ? QStringLiteral("Аккаунт партнёра подключён")
                                   : QStringLiteral("Подключить аккаунт партнёра"),
               "partner-action-account", [this] { run(linkPartnerAccount(state_)); });
        button(QStringLiteral("₽  Выплата партнёру / проверка заявки"),
               "partner-action-payout", [this] { run(openPartnerPayout(state_)); });
    }
    if (s.periodSettlements)
        button(QStringLiteral("Журнал расчётов"), "partner-action-journal",
               [this, self] { run(showWorkspaceJournalOfToday(self, state_)); });
    if (periodShown) {
        auto* note = new QLabel(QStringLiteral("Суммы — за всё время. Период выбирает записи журнала расчётов."));
        note->setObjectName(QStringLiteral("partner-action-note"));
        note->setStyleSheet(QStringLiteral("font-size: 12px; color: %1;").arg(currentAppColors().textMuted.name()));
        wrap->addWidget(note);
    }
    // The row can stay empty: a partner with fleet statistics, before a profile is selected and
    // settlements are loaded, gets no button and no note. It has no parent at this point, so it is
    // deleted directly and leaves no gap in the column.
    if (wrap->count() > 0) {
        column->addWidget(row);
    } else {
        delete row;
    }
}

// Returns the kept page while the key is the same and calls `make` only for a new key or a lost
// page. A rebuild of the surroundings thus keeps what the page has loaded and the range chosen in
// it. There is room for one page, so a new key discards the old one.
QWidget* PartnerWorkspace::keptPage(const std::string& key, const std::function<QWidget*()>& make) {
    if (!kept_ || keptKey_ != key) {
        if (kept_) kept_->deleteLater();
        kept_ = make();
        kept_->setObjectName(QString::fromStdString(key));
        keptKey_ = key;
    }
    return kept_;
}

QWidget* PartnerWorkspace::statisticsPage(const std::string& key, std::optional<std::string> partnerId, bool own) {
    // partnerId is captured by reference because keptPage() calls this lambda before it returns.
    // The callback `details` outlives the call and takes a copy.
    return keptPage(key, [this, &partnerId, own]() -> QWidget* {
        std::function<void()> details;
        if (state_->capabilities.fleetStatistics) details = [this, partnerId] { openFleetStatistics(partnerId); };
        auto stats = makeStatisticsPageState(state_->client, partnerId, own, state_->clock,
                                             partnerRangeDialogOver(QPointer<QWidget>(this)));
        // Marks the new page as belonging to the present load. Without it the next idle refresh
        // would see a different counter and load the page a second time.
        keptLoad_ = state_->loadCounter;
        // "Обновить" loads the whole page: the settlements journal reads what
        // the tiles read (a payout made elsewhere among it).
        return new PartnerStatisticsPage(stats, details, [this] {
            // Queued because reload() may rebuild the content around the statistics page, or
            // discard that page, while its own callback is still running. With `this` as the
            // context, the call is dropped if the workspace goes first.
            QMetaObject::invokeMethod(
                this, [this] { reload(); }, Qt::QueuedConnection);
        });
    });
}

// Chooses the main part of the page. A partner without a loaded profile gets the waiting block,
// then by capability the statistics, the fleet page or the plain cabinet; the operator gets the
// list of partners. The two kept pages come through keptPage(), the panels are made anew on each
// rebuild.
QWidget* PartnerWorkspace::mainPanel() {
    const PartnerWorkspaceState& s = *state_;
    const AppColors& c = currentAppColors();
    const PartnerCapabilities& caps = s.capabilities;
    std::vector<PartnerCabinetBike> bikes;
    for (const Json& bike : s.bikes) bikes.push_back(mapCabinetBike(bike));
    std::vector<PartnerCabinetRental> rentals;
    for (const Json& rental : s.rentals) rentals.push_back(mapCabinetRental(rental, s.bikes));
    // The totals are for all time, whatever period is chosen; the period affects the journal.
    const std::optional<PartnerSettlementTotals> totals = partnerSettlementTotalsOf(s.allTimeSettlements);
    const std::string user = s.actorId;
    if (!s.staffView) {
        if (!s.selected) {
            auto* block = new QWidget;
            block->setObjectName(QStringLiteral("partner-cabinet-waiting"));
            auto* column = new QVBoxLayout(block);
            column->addStretch(1);
            if (s.busy) {
                auto* bar = new QProgressBar;
                bar->setRange(0, 0);
                bar->setTextVisible(false);
                bar->setFixedSize(120, 4);
                column->addWidget(bar, 0, Qt::AlignHCenter);
            }
            // The same label serves both cases: the error if there is one, otherwise the loading
            // text. The retry button below stays disabled until the load has ended.
            auto* text = new QLabel(QString::fromStdString(s.error.value_or("Загружаем кабинет партнёра")));
            text->setObjectName(QStringLiteral("partner-workspace-error"));
            text->setWordWrap(true);
            text->setAlignment(Qt::AlignCenter);
            column->addWidget(text);
            auto* retry = makeAppButton(QStringLiteral("Повторить"), QStringLiteral("partner-cabinet-retry"),
                                        AppButtonLook::outlined);
            retry->setEnabled(!s.busy);
            connect(retry, &QPushButton::clicked, this, [this] { reload(); });
            column->addWidget(retry, 0, Qt::AlignHCenter);
            column->addStretch(1);
            return block;
        }
        // The fuller page is tested first, because a partner with both capabilities would also
        // pass the next test. No partner id is given here; `true` marks the page as the partner's
        // own.
        if (caps.fleetStatistics && caps.statisticsWithPayoutHistory)
            return statisticsPage("partner-own-stats:" + user, std::nullopt, true);
        if (caps.fleetStatistics) {
            return keptPage(user, [this] {
                auto fleet = makePartnerFleetStatisticsState(state_->client, std::nullopt);
                fleet->clock = state_->clock;
                bindFleetRangeDialog(*fleet);
                return new PartnerFleetView(fleet);
            });
        }
        return new PartnerCabinetPanel(
            partnerListEntryOf(*s.selected), totals, bikes, rentals, [this] { reload(); }, s.busy, s.error);
    }
    std::vector<PartnerListEntry> entries;
    for (const PartnerProfile& partner : s.partners) entries.push_back(partnerListEntryOf(partner));
    std::optional<PartnerListEntry> selected;
    if (s.selected) selected = partnerListEntryOf(*s.selected);
    QWidget* selectedView = nullptr;
    // The key holds both ids: for user u1 and partner p2 it is "partner-stats:u1:p2". Selecting p3
    // changes it, so the page of p2 is replaced and its figures cannot appear under another
    // partner.
    if (s.selected && caps.statisticsWithPayoutHistory)
        selectedView = statisticsPage("partner-stats:" + user + ":" + s.selected->id, s.selected->id, false);
    PartnersListActions actions;
    // The panel hands back a list entry, while the load needs the full profile, so it is looked up
    // by id among the partners held at the time of the click. An id no longer there does nothing.
    actions.select = [this](const PartnerListEntry& entry) {
        for (const PartnerProfile& partner : state_->partners)
            if (partner.id == entry.id) run(loadPartnersPage(state_, false, partner));
    };
    actions.refresh = [this] { reload(); };
    actions.assignBikes = [this] { run(assignBikeToPartner(state_)); };
    // Without the form service both actions stay empty. Otherwise each click asks for a new
    // opening, and editing also needs a partner selected at that moment.
    if (services_.partnerForm) {
        const QPointer<QWidget> self(this);
        actions.addPartner = [this, self, form = services_.partnerForm] {
            run(form(self, formOpening(), std::nullopt));
        };
        actions.editTerms = [this, self, form = services_.partnerForm] {
            if (state_->selected) run(form(self, formOpening(), *state_->selected));
        };
    }
    auto* panel =
        new PartnersListPanel(entries, selected, totals, bikes, rentals, selectedView, s.busy, s.error, actions);
    if (s.error && !s.staffView) panel->setStyleSheet(QStringLiteral("color: %1;").arg(c.danger.name()));
    return panel;
}

// Gives the form access to the page without tying their lifetimes: the page is held weakly, so a
// form left open does not keep it. The client is a plain pointer and must outlive the form. The
// actor id is asked for on each call and not stored, so the form can notice a change of account.
PartnerFormOpening PartnerWorkspace::formOpening() {
    PartnerFormOpening opening;
    opening.client = state_->client;
    const std::weak_ptr<PartnerWorkspaceState> weak = state_;
    const PartnerRentalsApiClient* client = state_->client;
    opening.pageActorId = [client] { return client->actorId(); };
    opening.pageMounted = [weak] {
        const auto page = weak.lock();
        return page && page->mounted;
    };
    opening.newId = state_->newId;
    opening.reloadPage = [weak] { return reloadPageOf(weak); };
    return opening;
}

void PartnerWorkspace::bindFleetRangeDialog(PartnerFleetStatisticsState& fleet) {
    const PartnerRangeDialog range = partnerRangeDialogOver(QPointer<QWidget>(this));
    // The fleet's callback takes just the two bounds, so no range is preselected. The lambda holds
    // `range` by value and through it a QPointer to this widget, and can outlive both this call
    // and the workspace.
    fleet.pickDateRange = [range](CalendarFields first, CalendarFields last) {
        return range(first, last, std::nullopt, std::string());
    };
}

// The clock and the range dialog are set before the window opens, as it may need them from the
// start. The task does not go through run(), so the page is not refreshed when the window closes.
void PartnerWorkspace::openFleetStatistics(std::optional<std::string> partnerId) {
    auto fleet = makePartnerFleetStatisticsState(state_->client, std::move(partnerId));
    fleet->clock = state_->clock;
    bindFleetRangeDialog(*fleet);
    static_cast<void>(openPartnerFleetStatistics(QPointer<QWidget>(this), fleet));
}

}  // namespace nurv
