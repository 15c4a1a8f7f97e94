#pragma once
// The stand-in fixture with the sections of a working day mounted as the
// application mounts them (cash with its workspace, bookings, repairs with
// their editor, clients, inventory, the register services, and for a test
// that asks the reports) and a seed of the
// test's own: the first point's shift of the seed is closed, so the cashier
// opens the day's shift himself.

#include "analytics/screens/report_snapshot_wiring.h"
#include "analytics/workers/persistent_worker_client.h"
#include "bookings/screens/booking_section.h"
#include "cash/shifts/screens/cash_section_screen.h"
#include "cash/shifts/screens/cash_shift_wiring.h"
#include "cash/shifts/screens/shell_cash_shift_flows.h"
#include "cash/shifts/screens/workspace/cash_section_workspace.h"
#include "clients/screens/section/client_section_screen.h"
#include "fiscal/screens/shell_kassa_services.h"
#include "fiscal/screens/shell_rental_register_hooks.h"
#include "inventory/screens/section/inventory_section_screen.h"
#include "navigation/frame/cash_primary_actions_bar.h"
#include "rentals/screens/workspace/shell_rental_changes.h"
#include "repairs/screens/editor/payment_composition_dialog.h"
#include "repairs/screens/workspace/repair_editor_wiring.h"
#include "repairs/screens/workspace/repair_section_screen.h"
#include "reports/screens/reports_section_screens.h"
#include "shell/state/section_opening.h"
#include "ui/kit/data_list_model.h"
#include "ui/kit/data_list_view.h"

#include "app_shell_standin_fixture.h"
#include "settings/settings_select_choice.h"

#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QMenu>
#include <QPlainTextEdit>
#include <QWidgetAction>

#include <fstream>

namespace nurv::testing {

class StandinDayTest : public AppShellStandinTest {
protected:
    void SetUp() override {
        ASSERT_NO_FATAL_FAILURE(writeSeedWithClosedShift());
        // The clock stands while the report worker builds a report.
        othersInFlight = [] { return PersistentWorkerClient::tasksInFlightInProcess() > 0; };
        standinArguments.insert(standinArguments.end(), {"--seed", seedFile().string()});
        moreSections = [this](AppShellViewInputs& in) {
            moreDaySections(in);
            // The flows keep the shell they were first made for: each shell
            // (the second desk's too) gets its own.
            rentalChangeFlows = shellRentalChangeFlows(repairPaymentComposition, shellRentalRegisterHooks);
            registerCashSectionScreens(in.sectionScreens);
            registerBookingSectionScreens(in.sectionScreens);
            registerRepairSectionScreens(in.sectionScreens);
            registerClientSectionScreens(in.sectionScreens);
            registerInventorySectionScreens(in.sectionScreens);
            if (withReports) registerReportsSectionScreens(in.sectionScreens);
        };
        installServices = [this] {
            cash = installCashShiftServices(view->runtime(), view.get());
            installCashSectionWorkspace(cash);
            if (withReports) {
                std::shared_ptr<CashShiftShellServices> drawer = cash;
                installReportSnapshots(view->runtime(), [drawer] { return drawer->sources(); });
            }
            kassa = installFiscalServices(view->runtime(), view.get());
            installRepairEditor(view->runtime(), view.get());
            moreDayServices();
        };
        AppShellStandinTest::SetUp();
    }
    void TearDown() override {
        // A dialog a failed step left open goes first.
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        spinPending();
        runWhileServed([this] { return AppHttpClient::requestsInFlightInProcess() == 0 && workspaceLoadEnded(); });
        AppShellStandinTest::TearDown();
        kassa.reset();
        cash.reset();
    }

    // Beside the stand-in's state: the test's temporary folder is made only
    // in the base fixtures' set-up, after the seed is written.
    std::filesystem::path seedFile() const {
        return std::filesystem::path(standinFolder.path().toStdString()) / "day_seed.json";
    }
    // The build's seed with the first point's open shift closed the evening
    // it was opened, at the drawer's opening cash.
    void writeSeedWithClosedShift() {
        ASSERT_TRUE(standinFolder.isValid());
        std::ifstream in(StandinProcess::executable().parent_path() / "standin_seed.json");
        ASSERT_TRUE(in.good());
        std::optional<Json> seed = tryParseJson(std::string(std::istreambuf_iterator<char>(in), {}));
        ASSERT_TRUE(seed.has_value());
        for (Json& shift : (*seed)["tables"]["cash_shifts"]) {
            if (shift.value("status", "") != "open") continue;
            shift["status"] = "closed";
            shift["closed_at"] = "2026-06-01T19:00:00Z";
            shift["closed_by_user_id"] = shift.value("opened_by_user_id", "");
            shift["closing_cash_amount"] = shift.value("opening_cash_amount", 0);
            shift["updated_at"] = "2026-06-01T19:00:00Z";
        }
        adjustSeed(*seed);
        std::ofstream out(seedFile());
        out << seed->dump();
        ASSERT_TRUE(out.good());
    }

    // A test's own change of the seed, made before the stand-in reads it.
    virtual void adjustSeed(Json& /*seed*/) {}
    // More sections a test mounts besides the day's.
    virtual void moreDaySections(AppShellViewInputs& /*in*/) {}
    // More services a test installs over each shell, after the day's.
    virtual void moreDayServices() {}

    // The named visible widget once it shows, enabled.
    QWidget* waitShown(const QString& name, int rounds = 200) {
        QWidget* widget = nullptr;
        runWhileServed(
            [&] {
                widget = shownWidget<QWidget>(name);
                return widget != nullptr && widget->isEnabled();
            },
            rounds);
        return widget;
    }
    // Waits for the named visible widget and clicks it.
    void clickShown(const QString& name) {
        QWidget* widget = waitShown(name);
        ASSERT_NE(widget, nullptr) << name.toStdString() << " | " << view->state().statusMessage();
        click(widget);
    }
    // Types `text` key by key into the field (any letters, not only Latin).
    static void typeInto(QWidget* field, const QString& text) {
        ASSERT_NE(field, nullptr);
        field->setFocus();
        for (const QChar c : text)
            QTest::sendKeyEvent(QTest::Click, field, Qt::Key_unknown, QString(c), Qt::NoModifier);
    }
    template <typename T>
    T* shownAs(const QString& name) {
        return qobject_cast<T*>(waitShown(name));
    }
    void openSectionOf(AppSection section) {
        static_cast<void>(openSection(&view->state(), section));
        ASSERT_TRUE(runWhileServed([&] { return view->state().selectedSection == section; }, 100));
    }
    QString labelText(const QString& name) {
        auto* label = shownWidget<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }
    QString drawerText() { return labelText(QStringLiteral("cash_drawer_amount")); }
    QString shiftText() { return labelText(QStringLiteral("cash_shift_state")); }
    // "Ещё" of the cash section, then its entry.
    void chooseMore(const std::string& key) {
        CashPrimaryActionsBar* bar = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                bar = view->workspaceFrame()->findChild<CashPrimaryActionsBar*>();
                return bar != nullptr && bar->isVisible();
            },
            100));
        ASSERT_NE(bar->moreButton(), nullptr);
        bar->choose(key);
    }
    // "Ещё → Открыть смену" with "Сумма сходится" and "Работаю один".
    void openShiftAlone() {
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-matches")));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-open-colleagues-alone")));
        ASSERT_TRUE(runWhileServed([this] { return shiftText() == QStringLiteral("Смена открыта"); }, 200))
            << shiftText().toStdString() << " | " << view->state().statusMessage();
    }
    // The cash section over the stand-in's drawer, and the day's shift
    // opened there; the stand-in holds it once the confirmation delivered it.
    void openTheDaysShift() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return drawerText().endsWith(QStringLiteral("₽")); }, 300))
            << view->state().statusMessage();
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }, 300));
        ASSERT_NO_FATAL_FAILURE(openShiftAlone());
        // The clock stands while the open's flow runs, as it stands for a
        // request: the desk's own work between the confirmation's requests
        // (slow on a loaded machine) spends none of the confirmation's
        // budget, whose end would leave the shift to the periodic push 45 s
        // later. The drive gives the open that push too: a confirmation that
        // missed its budget is still delivered by the application's own road.
        ClockDrive drive;
        drive.within = std::chrono::seconds(90);
        drive.standing = [this] {
            return (othersInFlight && othersInFlight()) || cash->flows().cashShiftTransitionInProgress();
        };
        ASSERT_TRUE(runOnClock(
            clock, [&] { return standinRows("cash_shifts", "status", "open").size() == 1; }, drive))
            << ::testing::PrintToString(standin.requestLog());
        // The flow goes on after the stand-in holds the shift: it reloads the
        // workspace, which lets the loop turn, and shows the cash section at
        // its end; another section opened before that would be left again.
        ASSERT_TRUE(runWhileServed(
            [this] {
                return !cash->flows().cashShiftTransitionInProgress() &&
                       shiftText() == QStringLiteral("Смена открыта") && drawerText().endsWith(QStringLiteral("₽"));
            },
            300))
            << shiftText().toStdString() << " | " << view->state().statusMessage();
    }
    std::set<std::string> localRentals() {
        const std::vector<std::string> ids =
            rows("SELECT entity_id FROM next_entity_cache WHERE entity_type='rentals'");
        return {ids.begin(), ids.end()};
    }
    // The rental the window issued to the client of `phoneDigits`.
    std::string issueRental(const QString& phoneDigits, const QString& payment = QStringLiteral("Наличные")) {
        const std::set<std::string> before = localRentals();
        issueRentalFromTheWindow(phoneDigits, payment);
        std::set<std::string> fresh;
        for (const std::string& id : localRentals())
            if (!before.contains(id)) fresh.insert(id);
        return fresh.size() == 1 ? *fresh.begin() : std::string();
    }
    // "Добавить расход": the category, the amount typed and a comment.
    void addExpense(const QString& amount, const QString& comment) {
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("cash_add_expense")));
        QWidget* editor = waitShown(QStringLiteral("expense-editor"));
        ASSERT_NE(editor, nullptr) << view->state().statusMessage();
        auto* category = shownAs<QComboBox>(QStringLiteral("expense-category"));
        ASSERT_NE(category, nullptr);
        category->setCurrentText(QStringLiteral("Хозяйственные нужды"));
        typeInto(shownAs<QLineEdit>(QStringLiteral("expense-amount")), amount);
        auto* text = shownAs<QPlainTextEdit>(QStringLiteral("expense-comment"));
        ASSERT_NE(text, nullptr);
        typeInto(text, comment);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("expense-save")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("expense-editor")) == nullptr; }, 200))
            << view->state().statusMessage();
    }
    // "Ещё → Инкассация": taken by the administrator, the amount typed.
    void encash(const QString& amount) {
        ASSERT_NO_FATAL_FAILURE(chooseMore("encash"));
        ASSERT_NE(waitShown(QStringLiteral("encashment-dialog")), nullptr) << view->state().statusMessage();
        // The taker from the drop-down's own menu.
        auto* taker = shownAs<SelectField>(QStringLiteral("encashment-taker"));
        ASSERT_TRUE(chooseSelectEntry(taker, QStringLiteral("Смирнова Ольга Викторовна")));
        ASSERT_EQ(taker->shownText(), QStringLiteral("Смирнова Ольга Викторовна"));
        typeInto(shownAs<QLineEdit>(QStringLiteral("encashment-amount")), amount);
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("encashment-confirm")));
        ASSERT_TRUE(
            runWhileServed([] { return shownWidget<QWidget>(QStringLiteral("encashment-dialog")) == nullptr; }, 200))
            << view->state().statusMessage();
    }
    // "Ещё → Закрыть смену" with "Сумма сходится": the stand-in holds the
    // shift closed once the sync delivered it, and the close flow has ended
    // (with the reports it shows the evening report there). `eachRound` looks
    // at the window on every round of the wait.
    void closeTheDaysShift(const std::string& shiftId, const std::function<void()>& eachRound = {}) {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        ASSERT_NO_FATAL_FAILURE(clickShown(QStringLiteral("shift-close-matches")));
        ASSERT_TRUE(runWhileServed([&] {
            if (eachRound) eachRound();
            return standinState()["entities"]["cash_shifts"][shiftId]["payload"].value("status", "") == "closed" &&
                   !cash->flows().cashShiftTransitionInProgress() && !view->state().busy;
        })) << standinState()["entities"]["cash_shifts"][shiftId].dump()
            << shownWindows() << " busy=" << view->state().busy
            << " moving=" << cash->flows().cashShiftTransitionInProgress();
    }
    // The row's menu of the list by a right click, then the entry with the
    // id, clicked as the user chooses it.
    void chooseRowMenuEntry(DataListView* table, int row, const QString& id) {
        ASSERT_NE(table, nullptr);
        const QPoint at(120, table->visualRect(table->listModel()->index(row)).center().y());
        QTest::mouseClick(table->viewport(), Qt::RightButton, {}, at);
        QMenu* menu = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets()) {
                    auto* shownMenu = qobject_cast<QMenu*>(top);
                    if (shownMenu != nullptr && shownMenu->objectName() == QStringLiteral("row-context-menu") &&
                        shownMenu->isVisible())
                        menu = shownMenu;
                }
                return menu != nullptr;
            },
            100));
        auto* action = menu->findChild<QAction*>(QStringLiteral("context-action-") + id);
        ASSERT_NE(action, nullptr) << id.toStdString();
        ASSERT_TRUE(action->isEnabled()) << id.toStdString();
        auto* widgetEntry = qobject_cast<QWidgetAction*>(action);
        QWidget* entry = widgetEntry != nullptr ? widgetEntry->defaultWidget() : nullptr;
        if (entry != nullptr) {
            QTest::mouseClick(entry, Qt::LeftButton, {}, entry->rect().center());
        } else {
            action->trigger();
            menu->close();
        }
    }
    // A manual sync once the desk is idle, pressed again while events stay
    // queued: a flow may store its operation after the press (the dialog
    // has closed first), and the periodic flush would take it only 45 s
    // later. Waits until every queued event is applied.
    void syncEverything() {
        const auto allApplied = [this] {
            return rows("SELECT COUNT(*) FROM next_outbox_events WHERE status <> 'Applied'") ==
                       std::vector<std::string>{"0"} &&
                   !view->runtime().sync.syncFields().manualSyncInProgress && !view->state().busy;
        };
        for (int press = 0; press < 5 && !allApplied(); ++press) {
            ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && !view->state().syncRunning; }));
            ASSERT_NO_FATAL_FAILURE(manualSync());
            runWhileServed(allApplied, 100);
        }
        ASSERT_TRUE(allApplied()) << ::testing::PrintToString(
                                         rows("SELECT entity_type || ' ' || status || ' ' || coalesce(last_error,'') "
                                              "FROM next_outbox_events WHERE status <> 'Applied'"))
                                  << shownWindows();
    }
    // The stand-in's entities of a table whose payload field has the value.
    std::vector<Json> standinRows(const std::string& table, const std::string& field, const Json& value) const {
        std::vector<Json> found;
        const Json state = standinState();
        if (!state.contains("entities") || !state["entities"].contains(table)) return found;
        for (const auto& [id, entity] : state["entities"][table].items())
            if (entity.value("payload", Json::object()).value(field, Json()) == value) found.push_back(entity);
        return found;
    }
    // The visible windows' names and titles and the status line, for a
    // failure's message.
    std::string shownWindows() const {
        std::string text = "status: " + view->state().statusMessage();
        for (QWidget* top : QApplication::topLevelWidgets())
            if (top->isVisible()) {
                text += " | " + top->objectName().toStdString() + " «" + top->windowTitle().toStdString() + "»";
                if (auto* message = top->findChild<QLabel*>(QStringLiteral("operationErrorMessage")))
                    text += ": " + message->text().toStdString();
            }
        return text;
    }
    std::string one(const std::string& sql) {
        const std::vector<std::string> lines = rows(sql);
        return lines.empty() ? std::string("<none>") : lines.front();
    }

    // The reports section with its report snapshots and the evening report
    // of the shift close, as the application mounts them; set before SetUp.
    bool withReports = false;
    std::shared_ptr<CashShiftShellServices> cash;
    std::shared_ptr<ShellKassaServices> kassa;
};

}  // namespace nurv::testing
