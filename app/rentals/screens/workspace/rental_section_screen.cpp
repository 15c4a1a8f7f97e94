#include "rentals/screens/workspace/rental_section_screen.h"

#include "cache/lists/cached_rental_lists.h"
#include "cache/lists/kept_point_rentals.h"
#include "cache/lists/kept_rental_cash.h"
#include "cache/lists/workspace_lists_shell.h"
#include "navigation/frame/section_screen_switch.h"
#include "navigation/next_frame/section_record_callbacks.h"
#include "navigation/workspace/section_rights.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "rentals/screens/workspace/shell_new_rental.h"
#include "rentals/screens/workspace/shell_rental_contracts.h"
#include "session/access/section_access.h"
#include "session/records/role_words.h"
#include "shell/frame/protected_action_requests.h"
#include "shell/state/app_shell_runtime.h"

#include <QPointer>
#include <QTimer>

#include <memory>

namespace nurv {

namespace {

// The new-rental road of one runtime, made at its first use (the services
// exist only once the runtime has been initialised).
class RentalRoadHolder {
public:
    explicit RentalRoadHolder(AppShellRuntime& runtime) : runtime_(runtime) {}
    ShellNewRental& road() {
        if (!road_) road_ = std::make_unique<ShellNewRental>(runtime_);
        return *road_;
    }

private:
    AppShellRuntime& runtime_;
    std::unique_ptr<ShellNewRental> road_;
};

}  // namespace

RentalsScreenConfig rentalsScreenConfigOf(AppShellRuntime& runtime, const CachedRentalsRead& readCachedRentals,
                                          KeptPointRentals* kept, KeptRentalCash* cash) {
    AppShellState* shell = &runtime.state;
    RentalsScreenConfig config;
    const EntityCacheListReader& reader = runtime.services.listReader.get();
    EntityQueryMemo memo = reader.newMemo();
    if (cash != nullptr) cash->lookAtChanges(reader.store());
    const WorkspaceLists& lists = shell->lists.workspace;
    AppShellRuntime* owner = &runtime;
    const bool listsOfThisPoint = lists.rentalListPoint == nameOrCodeOfPoint(shell->selectedPoint);
    if (listsOfThisPoint) {
        // The last reload read the rentals of this point: the screen shows
        // that list and pages its closed rentals, with no read of its own.
        config.rentals = std::make_shared<const RentalRecordList>(lists.rentalList);
        config.hasMoreClosedRentals = lists.hasMoreRentalHistory;
        config.loadingClosedRentals = lists.loadingMoreRentalHistory;
        config.loadMoreClosedRentals = [owner] { owner->lists.loadNextRentalHistoryPage(); };
    } else if (readCachedRentals) {
        config.rentals = std::make_shared<const RentalRecordList>(readCachedRentals(shell->selectedPoint));
    } else if (kept != nullptr) {
        config.rentals = kept->rentalsOf(reader, shell->selectedPoint, &memo);
        config.rentalsChange = kept->lastChange();
    } else {
        config.rentals =
            std::make_shared<const RentalRecordList>(listCachedRentalsWithItems(reader, shell->selectedPoint, &memo));
    }
    config.bookings = std::make_shared<const std::vector<BookingRecord>>(shell->bookings);
    // The cash rows of the listed rentals give the rows their surcharge and
    // payment methods texts.
    config.cashEntries = cash != nullptr ? cash->rowsOf(reader.store(), *config.rentals)
                                         : std::make_shared<const std::vector<CashOperationRecord>>(
                                               readRentalCashRows(reader.store(), *config.rentals));
    // The same reload read this point's bikes with its rentals (a pulled
    // bike reads the rentals' scope again); the legacy backend's come from
    // its own board.
    config.bikes = listsOfThisPoint && shell->backend == BackendKind::next
                       ? lists.bikes
                       : reader.listCachedBikes(shell->selectedPoint, &memo);
    config.selectedRental = shell->selectedRental;
    config.busy = shell->busy;
    // Choosing a rental opens its view: an audited run, observed by the
    // window's protected action guard after the selection is made.
    ProtectedActionGuard* guard =
        runtime.services.protectedActionGuard.isSet() ? &runtime.services.protectedActionGuard.get() : nullptr;
    config.selectRental = [shell, guard](const RentalRecord& rental) {
        ProtectedViewChecks checks = rentalViewChecks(*shell, rental);
        static_cast<void>(runAuditedView(
            guard, ProtectedAction::rentalView, std::move(checks.request),
            [shell, rental]() -> QCoro::Task<void> {
                shell->applyChange([shell, &rental] { shell->selectedRental = rental; });
                co_return;
            },
            checks.mayView, checks.pointInScope));
    };
    config.selectBooking = [shell](const BookingRecord& booking) {
        shell->applyChange([shell, &booking] { shell->selectedBooking = booking; });
    };
    config.refreshFromServer = [owner] { static_cast<void>(owner->refreshRentalsFromServer()); };
    config.showNotice = [shell](const std::string& text, int) {
        shell->applyChange([shell, &text] { shell->postStatus(text); });
    };
    return config;
}

namespace {

// The menu's operations start their runs and leave them running.
RentalRecordsAction startingRun(const RentalRowsCallback& callback) {
    if (!callback) return {};
    return [callback](const std::vector<RentalRecord>& rows) { static_cast<void>(callback(rows)); };
}

// The flows' audited callbacks, observed by the window's protected action
// guard.
RentalChangeCallbacks auditedRentalChangeCallbacks(AppShellRuntime& runtime, const RentalChangeFlows& flows) {
    AppShellState* shell = &runtime.state;
    ProtectedActionGuard* guard =
        runtime.services.protectedActionGuard.isSet() ? &runtime.services.protectedActionGuard.get() : nullptr;
    return rentalChangeCallbacks(flows, guard, [shell](ProtectedAction action, const std::vector<RentalRecord>& rows) {
        const std::optional<RentalRecord> first = rows.empty() ? std::nullopt : std::optional(rows.front());
        return buildProtectedActionRequest(*shell, action, std::nullopt, first, std::nullopt, rows);
    });
}

}  // namespace

void bindRentalChangeCallbacks(RentalsScreenConfig& config, AppShellRuntime& runtime, const RentalChangeFlows& flows) {
    AppShellState* shell = &runtime.state;
    const RentalChangeCallbacks callbacks = auditedRentalChangeCallbacks(runtime, flows);
    config.closeRental = startingRun(callbacks.closeRentalAction);
    config.partialCloseRental = startingRun(callbacks.partialReturnAction);
    config.openRental = startingRun(callbacks.editRentalAction);
    config.reopenRental = startingRun(callbacks.reopenRentalAction);
    // "Вернуть в действующие" is offered to an administrator who may reopen
    // closed rentals.
    const std::optional<LoginRecord>& login = shell->loginRecord();
    config.mayReopen = config.reopenRental && canEditRentalsAsAdmin(login ? &*login : nullptr);
    config.toggleClubCard = startingRun(callbacks.correctRentalClubCardAction);
    // The club card entry is the super-administrator's; the allocation entry
    // of the payment submenu is an administrator's.
    config.isSuperAdmin = isSuperAdminLogin(login ? &*login : nullptr);
    config.isAdministrator = isAdministratorLogin(login ? &*login : nullptr);
    // The server's deletion and the contract extension (a business
    // operation) exist only on the next backend.
    if (shell->backend == BackendKind::next) {
        config.deleteRental = startingRun(callbacks.deleteRentalAction);
        config.extendRental = startingRun(callbacks.extendRentalAction);
    }
    if (config.deleteRental) {
        config.deletionAccess = [shell](const std::vector<RentalRecord>& rows) {
            const std::optional<LoginRecord>& login = shell->loginRecord();
            return decideRentalDeletionAccess(login ? &*login : nullptr, rows);
        };
    }
    // The annulment is a super-administrator's on the next backend.
    if (flows.annul && shell->backend == BackendKind::next && login && isSuperAdminRoleWord(login->role)) {
        config.annulRental = [flow = flows.annul](const std::vector<RentalRecord>& rows) {
            static_cast<void>(flow(rows, nullptr));
        };
    }
    // The register's reprint and refund exist only on the next backend.
    if (shell->backend == BackendKind::next && flows.pointHasRegister) {
        config.pointHasRegister = flows.pointHasRegister;
        if (flows.printReceipt) {
            config.reprintReceipt = [flow = flows.printReceipt](const std::vector<RentalRecord>& rows) {
                static_cast<void>(flow(rows, nullptr));
            };
        }
        if (flows.refundThroughRegister) {
            config.refundViaRegister = [flow = flows.refundThroughRegister](const std::vector<RentalRecord>& rows) {
                static_cast<void>(flow(rows, nullptr));
            };
        }
    }
    if (callbacks.changeRentalPaymentAction) {
        config.setPaymentMethod = [callback = callbacks.changeRentalPaymentAction](
                                      const std::vector<RentalRecord>& rows, const std::string& label) {
            static_cast<void>(callback(rows, label));
        };
    }
}

namespace {

SectionScreenBuilder rentalSectionScreenOver(AppShellRuntime& runtime, const RentalChangeFlowsOf& changeFlows,
                                             const std::shared_ptr<const BookingSlotRoads>& bookingSlots) {
    AppShellRuntime* owner = &runtime;
    auto holder = std::make_shared<RentalRoadHolder>(runtime);
    // The section's screens share one kept read of the cache's rentals and
    // of their cash rows.
    auto kept = std::make_shared<KeptPointRentals>();
    auto cash = std::make_shared<KeptRentalCash>();
    runtime.quickActionRoad = [holder, owner](QuickActionId action) {
        if (action != QuickActionId::newRental || !owner->services.listReader.isSet()) return false;
        holder->road().startFromQuickAction(action);
        return true;
    };
    // The work desk and a found rental open the same card and edit as the
    // row menu's "Открыть прокат".
    runtime.rentalGroupRoad = [owner, changeFlows](std::vector<RentalRecord> rows) {
        if (!changeFlows || !owner->services.listReader.isSet()) return false;
        const RentalChangeCallbacks callbacks = auditedRentalChangeCallbacks(*owner, changeFlows(*owner));
        if (!callbacks.editRentalAction) return false;
        static_cast<void>(callbacks.editRentalAction(std::move(rows)));
        return true;
    };
    runtime.rentalPriceForClubCard = [holder, owner](std::optional<ClientRecord> client,
                                                     bool clubCard) -> std::optional<std::string> {
        if (!owner->services.listReader.isSet()) return std::nullopt;
        return holder->road().recomputeRentalPriceForClubCard(std::move(client), clubCard);
    };
    return [owner, holder, kept, cash, changeFlows, bookingSlots](const WindowsSectionFrame&) -> QWidget* {
        UiPreferenceStore* preferences = owner->session.preferences;
        if (preferences == nullptr || !owner->services.listReader.isSet()) return nullptr;
        auto* view = new RentalsScreen(*preferences, owner->state.clock(), {}, /*offersBoard=*/true);
        view->setObjectName(QStringLiteral("rentals_list_screen"));
        // The road's dialogs (the quick action's too) open over the section's
        // window, not over whatever window is active at the time.
        holder->road().setDialogContext(view);
        QPointer<RentalsScreen> context(view);
        const auto configOf = [owner, holder, kept, cash, context, changeFlows, bookingSlots] {
            RentalsScreenConfig config = rentalsScreenConfigOf(*owner, {}, kept.get(), cash.get());
            if (changeFlows) bindRentalChangeCallbacks(config, *owner, changeFlows(*owner));
            // The list takes the new selection at once (its highlight and
            // "Занятость" follow it), after the tap that chose it is handled.
            config.selectRental = [select = config.selectRental, context](const RentalRecord& rental) {
                if (select) select(rental);
                QTimer::singleShot(0, context.data(), [context] {
                    if (!context.isNull()) refreshSectionScreen(context.data());
                });
            };
            config.newRental = [holder, context](const std::optional<InventoryItemRecord>& bike) {
                ShellNewRental& road = holder->road();
                road.setDialogContext(context.data());
                road.prefillRentalFormFromBikeAction(bike);
            };
            config.newRentalFromSlot = [holder, context](const NewRentalSlot& slot) {
                ShellNewRental& road = holder->road();
                road.setDialogContext(context.data());
                road.startFromScheduleSlot(RentalSlotPrefill{slot.bike, slot.start, slot.minutes});
            };
            const std::optional<LoginRecord>& login = owner->state.loginRecord();
            if (BookingSlotRoad road = bookingSlots ? bookingSlots->roadOf(*owner) : BookingSlotRoad();
                road && userCanAccessSection(login ? &*login : nullptr, AppSection::bookings, owner->state.backend)) {
                config.newBookingFromSlot = [road, context](const NewBookingSlot& slot) {
                    road(slot, QPointer<QWidget>(context.data()));
                };
            }
            config.openUnfinishedContracts = [holder, context] {
                reviewPendingRentalContractsOver(holder->road(), QPointer<QWidget>(context.data()));
            };
            config.openContract = [owner, holder, context](const RentalRecord& rental) {
                openRentalContractView(*owner, holder->road(), QPointer<QWidget>(context.data()), rental);
            };
            return config;
        };
        view->setConfig(configOf());
        // After a refresh of the workspace lists the same view takes the
        // fresh rentals, keeping its filters, search and scroll.
        QPointer<RentalsScreen> shown(view);
        setSectionScreenRefresh(view, [shown, configOf] {
            if (!shown.isNull()) shown->setConfig(configOf());
        });
        return view;
    };
}

}  // namespace

void registerRentalSectionScreens(SectionScreenRegistry& registry, RentalChangeFlowsOf changeFlows,
                                  std::shared_ptr<const BookingSlotRoads> bookingSlots) {
    registry.add(AppSection::rental, [changeFlows, bookingSlots](AppShellRuntime& runtime) {
        return rentalSectionScreenOver(runtime, changeFlows, bookingSlots);
    });
}

}  // namespace nurv
