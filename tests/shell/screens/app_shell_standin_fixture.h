#pragma once
// The shell offscreen against the stand-in of the organisation's server, a
// process of its own on a free port over a folder of the test's own: the
// cashier signs in by keyboard, the loop turns while the stand-in answers,
// and the stand-in's state file and request log are read back. A second desk
// starts over an empty data folder against the same stand-in.

#include "core/database/ui_preference_store.h"
#include "navigation/next_frame/main_window_frame.h"
#include "rentals/screens/form/new_rental_form.h"
#include "rentals/screens/form/new_rental_form_state.h"
#include "rentals/screens/list/rentals_list_view.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "session/screens/login_window.h"
#include "ui/fields/select_field.h"

#include "app_shell_view_fixture.h"
#include "core/json/canonical_json.h"
#include "support/committed_rows.h"
#include "support/sqlite3_cli.h"
#include "support/standin_http.h"
#include "support/standin_process.h"
#include "support/standin_seed_ids.h"

#include <QAbstractButton>
#include <QApplication>
#include <QLineEdit>
#include <QListWidget>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include "support/async_test.h"

namespace nurv::testing {

inline const Instant kStandinTestNow = Instant::fromMillisSinceEpoch(1781613000000);  // 2026-06-16T12:30Z

class AppShellStandinTest : public AppShellViewTest {
protected:
    void SetUp() override {
        ASSERT_TRUE(standinFolder.isValid());
        // The shell runs on the test's clock: the seed's rentals run at its
        // time, a weekday afternoon in Moscow.
        clock.setNow(kStandinTestNow);
        std::vector<std::string> arguments{"--seed-time", kStandinTestNow.toIso8601()};
        arguments.insert(arguments.end(), standinArguments.begin(), standinArguments.end());
        ASSERT_TRUE(standin.start(arguments)) << standin.failureText();
        serverBaseUrl = standin.baseUrl();
        AppShellViewTest::SetUp();
        // The rentals screen keeps its view state there, as in the application.
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.preferences = preferences.get();
    }
    void TearDown() override {
        // No view when the set-up stopped early (the stand-in did not start).
        if (view) view->runtime().session.preferences = nullptr;
        AppShellViewTest::TearDown();
        standin.stop();
    }

    // Turns the loop while the stand-in answers, moving the test's clock by
    // the rule of runOnClock (it stands while a request is out: the other
    // process holds no answer on this clock, and while other work of
    // `othersInFlight` runs) 100 ms at most a move, for `rounds` tenths of a
    // second of fake time.
    bool runWhileServed(const std::function<bool()>& done, int rounds = 1200) {
        ClockDrive drive;
        drive.within = std::chrono::milliseconds(100) * rounds;
        drive.standing = othersInFlight;
        return runOnClock(clock, done, drive);
    }
    void type(const QString& text) {
        QWidget* focused = QApplication::focusWidget();
        ASSERT_NE(focused, nullptr);
        QTest::keyClicks(focused, text);
    }
    RentalsScreen* rentalsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        return frame->findChild<RentalsScreen*>(QStringLiteral("rentals_list_screen"));
    }
    std::set<std::string> shownRentals() const {
        std::set<std::string> ids;
        if (RentalsScreen* rentals = rentalsScreen())
            for (const RentalGroup& group : rentals->shownGroups())
                ids.insert(group.records.front().group_id.value_or("?"));
        return ids;
    }
    // The stand-in's state file as it stands; read on every round of many
    // waits, so it is parsed again only when its bytes have changed.
    Json standinState() const {
        std::ifstream stream(standin.stateFile(), std::ios::binary);
        std::ostringstream bytes;
        bytes << stream.rdbuf();
        if (std::string read = std::move(bytes).str(); read != standinStateBytes_ || standinStateBytes_.empty()) {
            standinStateBytes_ = std::move(read);
            standinState_ = tryParseJson(standinStateBytes_).value_or(Json());
        }
        return standinState_;
    }
    // The stand-in's clock forward to the desks': what a desk signs from its
    // now (a settings draft in force from a minute before) is in force at the
    // server too. The stand-in's clock runs on in real time from there.
    void bringStandinClockToTheDesks() {
        const StandinAnswer moved = callStandin(standin.baseUrl(), "POST", "/standin/control/clock",
                                                Json{{"now", clock.now().toUtc().toIso8601()}});
        ASSERT_EQ(moved.status, 200) << moved.body.dump();
    }
    // The positions of `wanted` in the request log, each after the one before.
    static bool inOrder(const std::vector<std::string>& log, const std::vector<std::string>& wanted) {
        auto at = log.begin();
        for (const std::string& line : wanted) {
            at = std::find(at, log.end(), line);
            if (at == log.end()) return false;
            ++at;
        }
        return true;
    }
    // The administrator's desk registered at the stand-in: the headers of
    // its pushes.
    void registerAnotherDesk(std::map<std::string, std::string>& headers) {
        const std::string base = standin.baseUrl();
        const StandinAnswer login =
            callStandin(base, "POST", "/api/auth/login", Json{{"login", "admin"}, {"password", "velo-admin"}});
        ASSERT_EQ(login.status, 200);
        const StandinAnswer device =
            callStandin(base, "POST", "/api/sync/register-device", Json{{"installation_id", "admin-desk"}},
                        {{"Authorization", "Bearer " + login.body.value("access_token", "")}});
        ASSERT_EQ(device.status, 200);
        headers = {{"X-Device-Id", device.body.value("device_id", "")},
                   {"X-Device-Key", device.body.value("api_key", "")}};
    }
    // The rental the administrator's desk issued at the stand-in.
    static constexpr const char* kOtherDeskRental = "7e7e7e7e-0000-4000-8000-0000000000d1";
    // A rental that the administrator's desk issued at the stand-in, through
    // the issue operation as every desk sends it (a pushed rental row is
    // refused).
    void pushRentalFromAnotherDesk() {
        std::map<std::string, std::string> desk;
        ASSERT_NO_FATAL_FAILURE(registerAnotherDesk(desk));
        const std::string start = clock.now().toUtc().toIso8601();
        const Json payload{{"kind", "rental_create"},
                           {"id", "7e7e7e7e-0000-4000-8000-0000000000d2"},
                           {"rental_id", kOtherDeskRental},
                           {"point_id", seedId(SeedKind::point, 1)},
                           {"client_id", seedId(SeedKind::client, 12)},
                           {"employee_id", seedId(SeedKind::employee, 1)},
                           {"start_time", start},
                           {"planned_end_time", (clock.now() + std::chrono::hours(2)).toUtc().toIso8601()},
                           {"total_amount", 600},
                           {"occurred_at", start},
                           {"items",
                            {{{"item_id", "7e7e7e7e-0000-4000-8000-0000000000d3"},
                              {"bike_id", seedId(SeedKind::bike, 6)},
                              {"price", 600}}}}};
        ASSERT_NO_FATAL_FAILURE(submitFromAnotherDesk(desk, "7e7e7e7e-0000-4000-8000-0000000000d4", payload));
    }
    // One operation of the administrator's desk, submitted as every desk
    // submits it (its kind the payload's); applied.
    void submitFromAnotherDesk(const std::map<std::string, std::string>& desk, const std::string& eventId,
                               const Json& payload) {
        const Json command{{"event_id", eventId},
                           {"operation_id", payload.at("id")},
                           {"kind", payload.at("kind")},
                           {"operation", payload.at("kind") == "rental_create" ? "create" : "update"},
                           {"payload", payload},
                           {"payload_hash", canonicalJsonSha256(payload)},
                           {"revision", 1}};
        const StandinAnswer submitted = callStandin(standin.baseUrl(), "POST", "/api/operations/v1/commands/submit",
                                                    Json{{"commands", {command}}}, desk);
        ASSERT_EQ(submitted.status, 200) << submitted.body.dump();
        ASSERT_EQ(submitted.body.at("results").at(0).at("outcome"), "applied") << submitted.body.dump();
    }

    // The five open rentals of the seed's point (three running, two
    // overdue); the closed ones stay in the history.
    static std::set<std::string> openSeedRentals() {
        std::set<std::string> open;
        for (int number = 101; number <= 105; ++number) open.insert(seedId(SeedKind::rental, number));
        return open;
    }
    // Shows the shell, signs the cashier in by keyboard and waits until the
    // workspace lists `expected` and the sign-in's work has ended; the tour
    // list that greets a new learner is closed.
    void signInAsCashier(const std::set<std::string>& expected) {
        signInAs(QStringLiteral("kassir"), QStringLiteral("velo-kassa"), expected);
    }
    // Shows the window and types the login and password into its login
    // window, as a person does, ending with Enter.
    void typeLogin(const QString& login, const QString& password) {
        showAndStart();
        view->activateWindow();
        ASSERT_TRUE(nurv::testing::waitForWindowActive(view.get()));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy && view->loginWindow() != nullptr; }));
        type(login);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        type(password);
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Return);
    }
    // The same for another of the seed's logins; without `expected` it waits
    // for the rentals section (or `landed`, for a login that lands elsewhere)
    // and the end of the sign-in's work, its refresh after the login included.
    void signInAs(const QString& login, const QString& password, const std::optional<std::set<std::string>>& expected,
                  const std::function<bool()>& landed = {}) {
        ASSERT_NO_FATAL_FAILURE(typeLogin(login, password));
        const bool shown = runWhileServed([&] {
            if (view->state().busy || !view->state().loginRecord().has_value()) return false;
            // The refresh's closing notice would replace the notice of a
            // step taken while it still ran.
            if (view->state().signIn.refreshAfterLoginRunning) return false;
            if (expected) return shownRentals() == *expected;
            return landed ? landed() : rentalsScreen() != nullptr;
        });
        if (!shown) saveShots(QStringLiteral("standin_workspace_failure"));
        ASSERT_TRUE(shown) << view->state().statusMessage() << "\nframe: " << (view->workspaceFrame() != nullptr)
                           << " section: " << static_cast<int>(view->state().selectedSection)
                           << "\nshown: " << ::testing::PrintToString(shownRentals())
                           << "\nscreen: " << (rentalsScreen() != nullptr)
                           << "\nrequests: " << ::testing::PrintToString(standin.requestLog());
        ASSERT_TRUE(view->state().loginRecord().has_value());
        QWidget* later = nullptr;
        if (runWhileServed([&] { return (later = view->findChild<QWidget*>(QStringLiteral("nurv-guide-list-later"))); },
                           100)) {
            QTest::mouseClick(later, Qt::LeftButton);
        }
    }
    void manualSync() {
        QWidget* sync = view->workspaceFrame()->findChild<QWidget*>(QStringLiteral("nurv3-sync"));
        ASSERT_NE(sync, nullptr);
        QTest::mouseClick(sync, Qt::LeftButton);
    }
    template <typename T>
    static T* shownWidget(const QString& name) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (!top->isVisible()) continue;
            if (auto* found = qobject_cast<T*>(top); found != nullptr && top->objectName() == name) return found;
            // A page left hidden may hold a part of the same name.
            for (T* found : top->findChildren<T*>(name))
                if (found->isVisible()) return found;
        }
        return nullptr;
    }
    static InventoryMultiPicker* shownPicker() {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* picker = qobject_cast<InventoryMultiPicker*>(top); picker != nullptr && picker->isVisible())
                return picker;
        return nullptr;
    }
    static void click(QWidget* widget) {
        ASSERT_NE(widget, nullptr);
        QTest::mouseClick(widget, Qt::LeftButton, Qt::NoModifier, widget->rect().center());
    }
    // "Новый прокат": the client found by `phoneDigits`, the first free bike
    // of "Выбор инвентаря", cash, "Выдать"; waits until the form has closed.
    // `paidBy`: one of the form's paid choices ("Карта", "Наличные" or
    // "Перевод"); without a register at the point a card is recorded as paid.
    void issueRentalFromTheWindow(const QString& phoneDigits, const QString& paidBy = QStringLiteral("Наличные")) {
        ASSERT_NO_FATAL_FAILURE(fillRentalFormInTheWindow(phoneDigits, paidBy));
        click(shownWidget<QAbstractButton>(QStringLiteral("new-rental-issue")));
        ASSERT_TRUE(runWhileServed(
            [] { return shownWidget<NewRentalForm>(QStringLiteral("new-rental-form")) == nullptr; }, 200))
            << view->state().statusMessage();
    }
    // The same up to "Выдать", enabled and not pressed.
    void fillRentalFormInTheWindow(const QString& phoneDigits, const QString& paidBy = QStringLiteral("Наличные")) {
        ASSERT_TRUE(runWhileServed([this] { return rentalsScreen() != nullptr; }, 100));
        click(rentalsScreen()->findChild<QWidget*>(QStringLiteral("rentals_new_rental")));
        NewRentalForm* form = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] { return (form = shownWidget<NewRentalForm>(QStringLiteral("new-rental-form"))) != nullptr; }, 100))
            << view->state().statusMessage();
        QTest::keyClicks(form->findChild<QLineEdit*>(QStringLiteral("new-rental-client-search")), phoneDigits);
        auto* clients = form->findChild<QListWidget*>(QStringLiteral("new-rental-client-list"));
        ASSERT_TRUE(runWhileServed([&] { return clients->count() == 1; }, 100));
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, Qt::NoModifier,
                          clients->visualItemRect(clients->item(0)).center());
        ASSERT_TRUE(runWhileServed([&] { return form->state().client.has_value(); }, 100));

        click(form->findChild<QWidget*>(QStringLiteral("new-rental-footer-choose")));
        ASSERT_TRUE(runWhileServed([] { return shownPicker() != nullptr; }, 100));
        InventoryMultiPicker* inventory = shownPicker();
        QAbstractButton* tile = nullptr;
        for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
            if (tile == nullptr && button->objectName().startsWith(QStringLiteral("inventoryPickerTile_")))
                tile = button;
        ASSERT_NE(tile, nullptr);
        click(tile);
        click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        ASSERT_TRUE(runWhileServed([&] { return form->state().form.selectedItems.size() == 1; }, 100));

        auto* payment = form->findChild<QWidget*>(QStringLiteral("new-rental-payment"))->findChild<SelectField*>();
        ASSERT_NE(payment, nullptr);
        payment->openSelectFieldMenu();
        int index = -1;
        const std::vector<ChoiceOption> options = rentalPaymentChoiceOptions();
        for (std::size_t i = 0; i < options.size(); ++i)
            if (options[i].value == paidBy) index = static_cast<int>(i);
        ASSERT_GE(index, 0) << paidBy.toStdString();
        const QString itemName = QStringLiteral("select-menu-item-%1").arg(index);
        QAbstractButton* choice = nullptr;
        ASSERT_TRUE(runWhileServed(
            [&] {
                for (QWidget* top : QApplication::topLevelWidgets())
                    for (QAbstractButton* item : top->findChildren<QAbstractButton*>())
                        if (item->objectName() == itemName && item->isVisible()) choice = item;
                return choice != nullptr;
            },
            100));
        click(choice);
        ASSERT_TRUE(runWhileServed([&] { return form->state().paymentMethod == paidBy.toStdString(); }, 100));
        auto* issue = form->findChild<QAbstractButton*>(QStringLiteral("new-rental-issue"));
        ASSERT_TRUE(runWhileServed([&] { return issue->isEnabled(); }, 100))
            << missingRentalFieldsText(missingRentalFields(form->state()));
    }
    // Another desk: the shell goes and comes back over an empty data folder.
    void restartOnFreshDataFolder() {
        // The first desk's requests end before it goes: one still waiting
        // out its back-off (a connection the stand-in's stop closed) would
        // be resumed by the shared clock after its shell is gone.
        runWhileServed([] { return false; }, 80);
        ASSERT_TRUE(spinUntil([] { return AppHttpClient::requestsInFlightInProcess() == 0; }));
        view->runtime().session.preferences = nullptr;
        view.reset();
        host.reset();
        preferences.reset();
        database->open()->close();
        AppDataLocation location;
        location.buildOverride = (tempDir() / "second-desk").string();
        database = std::make_unique<MainDatabase>(location);
        buildView();
        preferences = std::make_unique<UiPreferenceStore>(*database);
        view->runtime().session.preferences = preferences.get();
    }
    // The rows committed to the desk's database file.
    std::vector<std::string> rows(const std::string& sql) { return committedRows(*database->filePath(), sql); }

    std::unique_ptr<UiPreferenceStore> preferences;
    // Work of the process other than requests whose end a round awaits, the
    // clock standing meanwhile (the report worker's tasks); none: requests only.
    std::function<bool()> othersInFlight;
    // More arguments of the stand-in's first start (a seed of the test's own).
    std::vector<std::string> standinArguments;
    QTemporaryDir standinFolder;
    StandinProcess standin{standinFolder.path().toStdString()};

private:
    mutable std::string standinStateBytes_;
    mutable Json standinState_;
};

}  // namespace nurv::testing
