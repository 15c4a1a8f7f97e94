// The mounted bookings section against the fake server: the cashier opens
// "Брони", makes a new booking of two bikes for a client added from the
// form with a cash prepayment, sees its rows, sends it with a manual sync,
// and issues one of its bikes as a rental, which the rentals section shows.

#include "app_window_channel.h"
#include "bookings/screens/booking_issue_dialog.h"
#include "bookings/screens/booking_section.h"
#include "bookings/screens/bookings_screen.h"
#include "bookings/screens/new_booking_dialog.h"
#include "clients/creation/create_client_on_current_backend.h"
#include "clients/identity/client_identity_service.h"
#include "core/database/main_database.h"
#include "core/text/russian_phone.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"
#include "rentals/operations/promotions/promotion_settings.h"
#include "rentals/screens/list/rental_schedule_board.h"
#include "shell/state/booking_form_defaults.h"
#include "shell/state/workspace_reload.h"
#include "ui/kit/metric_tile_group.h"
#include "ui/theme/app_colors.h"

#include <QCheckBox>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QListWidget>
#include <QMenu>
#include <QTimer>

#include <algorithm>

#include "new_rental_window_fixture.h"
#include "support/legibility_check.h"

namespace nurv::testing {
namespace {

// A second free bike next to the fixture's kWindowBike, so that a test can book two.
// seedSecondBike writes its row, and the web-site card test seeds a booking against the same id.
constexpr const char* kSecondBike = "5a1d0000-0000-4000-8000-000000000006";

// Records the host calls of the shell and answers each one.
class RecordingChannel : public AppWindowChannel {
public:
    // Method names in the order the shell called them, with repeats kept. The arguments are
    // dropped, so a test can tell how often a method was called but not with what.
    std::vector<std::string> calls;
    // The answer comes on a later turn of the event loop, so the callback does not run inside the
    // call that asked for it. Both the callback and the result are captured by value because this
    // function has returned by the time the timer fires. The answer is a success whatever the
    // method.
    void invokeMethod(const std::string& method, const std::string&, ResultCallback onResult) override {
        calls.push_back(method);
        AppWindowCallResult result;
        result.ok = true;
        QTimer::singleShot(0, [onResult, result] { onResult(result); });
    }
    QWidget* contentHost() override { return nullptr; }
    void setMethodCallHandler(MethodCallHandler) override {}
    // Counts over the channel's whole life and does not reset, so a test compares running totals:
    // 1 after the first booking, still 1 after a silent reload, 2 after the next new one.
    long sounds() const { return std::count(calls.begin(), calls.end(), std::string("playNotificationSound")); }
};

// Adds the bookings section to the base fixture's shell and supplies the helpers the tests share.
// The seed helpers write straight into the entity cache, reload() makes the shell read those rows,
// and the lookup helpers find the widgets afresh on each call. A test that seeds rows after its
// section is loaded needs a reload() before it looks for them on the screen.
class BookingsWindowTest : public NewRentalWindowTest {
protected:
    void SetUp() override {
        NewRentalWindowTest::SetUp();
        // The same shell with the bookings section beside the rentals one.
        view.reset();
        // The old view goes before the widget that wraps it. A Qt parent deletes its children, so
        // with a wrapper that is the view's parent the opposite order would leave the view's own
        // pointer on a deleted widget.
        host.reset();
        AppShellViewInputs in;
        in.initialSection = AppSection::rental;
        in.runtime.services = inputs();
        // Whatever inputs() put into these two fields is dropped before the shell is built, so the
        // new shell does not start with the base fixture's values for them.
        in.runtime.services.runServices = nullptr;
        in.runtime.services.actorUserId = nullptr;
        in.clock = &clock;
        in.tours = &tours;
        // One object goes to both registrations. The bookings section binds its opening of the new
        // booking form there, and the schedule board of the rentals section calls it. With two
        // separate objects the board's newBookingFromSlot would have nothing behind it.
        auto boardSlots = std::make_shared<BookingSlotRoads>();
        registerRentalSectionScreens(in.sectionScreens, {}, boardSlots);
        registerBookingSectionScreens(
            in.sectionScreens, [this](AppShellRuntime& runtime) { return hooks(runtime); }, boardSlots);
        // The inputs are moved into the shell, so both sections have to be registered in them
        // before this line. The wrapper and the session follow because they work on the finished
        // view.
        view = std::make_unique<AppShell>(std::move(in));
        host.reset(wrapApplicationContent(view.get()));
        attachSession();
    }
    void TearDown() override {
        // A test that stopped at a failed assertion can leave a dialog on screen. It is ended as
        // rejected, so the code waiting for its answer takes the cancel path.
        for (QWidget* top : QApplication::topLevelWidgets()) {
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible())
                dialog->done(QDialog::Rejected);
        }
        // Lets the code that waited for the closed dialogs run to its end while the shell and the
        // database are still there. Without these turns it would resume, if at all, during the
        // base tear-down.
        spinPending();
        NewRentalWindowTest::TearDown();
    }

    // The clients section's part of "Добавить клиента": the source and the
    // typed card come as the operator chose them; the save is the real
    // creation on the current backend.
    BookingClientHooks hooks(AppShellRuntime& runtime) {
        BookingClientHooks h;
        // The hooks are plain lambdas that call static coroutines. A coroutine copies its
        // parameters into its own frame, while the captures of a lambda that is itself a coroutine
        // stay in the lambda object and can be gone after a suspension. That is why the state goes
        // in as arguments here.
        h.pickReferralSource = [this] { return chosenSource(&steps); };
        h.openNewClientDialog = [this](NewBookingClientRequest request) {
            return typedClientCard(&steps, std::move(request));
        };
        // The runtime is captured as a pointer to the shell's own object, so the saved client
        // lands in the same entity cache the booking form reads. The card is moved on, since
        // nobody needs it after the save.
        h.saveClient = [this, owner = &runtime](Json card) { return savedClient(this, owner, std::move(card)); };
        return h;
    }
    static QCoro::Task<std::optional<std::string>> chosenSource(std::vector<std::string>* steps) {
        // Logged before the answer is given. The first test compares the whole list of steps, so
        // it also notices a source asked for twice or after the client form.
        steps->push_back("source");
        co_return std::string("Яндекс");
    }
    static QCoro::Task<std::optional<Json>> typedClientCard(std::vector<std::string>* steps,
                                                            NewBookingClientRequest request) {
        // The referral source goes into the log text, which shows that the answer of the first
        // hook reached the second one. With the source chosen above the entry reads "client form
        // from Яндекс".
        steps->push_back("client form from " + request.referralSource);
        // The phone is written the way a person types it, with a leading 8, spaces and dashes. The
        // save has to turn it into +79161234567, which the first test reads back from the clients
        // row.
        co_return Json{{"last_name", "Смирнова"},
                       {"first_name", "Ольга"},
                       {"phone", "8 916 123-45-67"},
                       {"referral_source", request.referralSource}};
    }
    static QCoro::Task<std::optional<ClientRecord>> savedClient(BookingsWindowTest* test, AppShellRuntime* owner,
                                                                Json card) {
        // The store and the service are built at the first save and reused for later ones. They
        // live in the fixture, not in this coroutine, because the service works on a reference to
        // the store. Tests that add no client never create them.
        if (!test->identityStore) {
            // The store writes to the fixture's database and takes its time from the fixture's
            // clock, so its records agree with what the shell writes. The callback names user "21"
            // as the one who acts, and no refresh is given to run before an operation.
            test->identityStore = std::make_unique<BusinessOperationStore>(
                *test->database, [] { return std::optional<std::string>("21"); },
                BusinessOperationStore::PreOperationRefresh{}, test->clock);
            test->identity = std::make_unique<ClientIdentityService>(*test->identityStore);
        }
        NewClientFormData form;
        form.lastName = card.at("last_name").get<std::string>();
        form.firstName = card.at("first_name").get<std::string>();
        // Both spellings are kept: the typed text as it was entered and the normalized number made
        // from it. The normalized one is also handed to the creation call as a separate argument.
        form.typedPhone = card.at("phone").get<std::string>();
        form.phone = normalizeRussianPhone(form.typedPhone);
        form.referralSource = card.at("referral_source").get<std::string>();
        // Runs to its end without suspending and writes to the cache of the shell that asked. The
        // hook then answers with the client from the outcome, so the form chooses what was really
        // stored and not the typed card.
        const ClientCreationOutcome outcome =
            createClientOnCurrentBackend(*test->identity, owner->services.entityCache.get(), test->clock, form,
                                         form.phone, {}, {}, {kWindowPoint, "Центр", kWindowEmployee, false});
        co_return outcome.client;
    }
    // A reserved booking of the window's client at the window's point, an
    // hour from now for `hours`, of one bike under server ids, opened as its
    // row action opens it; the bike's own keys in `bikeKeys`.
    void issueStoredBooking(const std::string& booking, const std::string& item, const std::string& bike, int hours,
                            Json bikeKeys) {
        // The rows are written first, then the lists are reloaded, and only then is the row action
        // run, because the action starts from a record taken out of the shown list. The assertions
        // in here leave just this helper, so callers wrap it in ASSERT_NO_FATAL_FAILURE to stop
        // the test as well.
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        // The booking, its item and its bike go in as one transaction, so no reader can meet a
        // booking without its bike.
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            // The payload is taken by value, and the row's own id is added to the copy. The caller
            // therefore gives each id once, and the key column and the payload cannot disagree.
            const auto put = [&](const char* type, const std::string& id, Json payload) {
                payload["id"] = id;
                cache.upsertEntityCacheRow(db, std::nullopt, id, type, payload, 1, "upsert");
            };
            // The booking starts an hour from now and lasts the given number of hours. With 24
            // hours it runs from one hour ahead to 25 hours ahead, because the end is counted from
            // now as well.
            put("bookings", booking,
                {{"point_id", kWindowPoint},
                 {"client_id", kWindowClient},
                 {"status", "reserved"},
                 {"start_time", (clock.now() + std::chrono::hours(1)).toUtc().toIso8601()},
                 {"end_time", (clock.now() + std::chrono::hours(1 + hours)).toUtc().toIso8601()},
                 {"total_amount", 500},
                 {"created_at", clock.now().toUtc().toIso8601()}});
            put("booking_items", item, {{"booking_id", booking}, {"bike_id", bike}});
            // These three keys are set after the caller's own, so a category, status or point
            // passed in bikeKeys is overwritten. The bike has to be at the booking's point and
            // marked as reserved to match the booking that holds it.
            bikeKeys["category"] = bikeCategory;
            bikeKeys["status"] = "reserved";
            bikeKeys["point_id"] = kWindowPoint;
            put("bikes", bike, bikeKeys);
        });
        reload();
        ASSERT_NE(openAllBookings(), nullptr);
        // The row must be on screen before the next line, which reads the optional without a
        // check. The wait also lets the section finish its loading, so the action does not start
        // in the middle of it.
        ASSERT_TRUE(runUntil([&] { return shownBooking(booking).has_value() && !view->state().busy; }));
        bookingsScreen()->runRowAction(*shownBooking(booking), "activate");
        // On failure the status line is printed, since that is where the shell says why an action
        // did not go through.
        ASSERT_TRUE(runUntil([this] { return issueDialog() != nullptr; })) << view->state().statusMessage();
    }
    // Answers null while the frame or the screen is absent or hidden, so the same call serves to
    // wait for the section and to reach it. Tests call it again after a reload or a change of
    // theme, because the frame can be rebuilt and a pointer taken earlier would then belong to the
    // old screen.
    BookingsScreen* bookingsScreen() const {
        MainWindowFrame* frame = view->workspaceFrame();
        if (frame == nullptr || !frame->isVisible()) return nullptr;
        auto* screen = frame->findChild<BookingsScreen*>(QStringLiteral("bookings_screen"));
        return screen != nullptr && screen->isVisible() ? screen : nullptr;
    }
    // Null when the form is not on screen. Tests use this both ways: they wait for a pointer after
    // opening the form and for null after closing it.
    NewBookingDialog* bookingForm() const { return shown<NewBookingDialog>(QStringLiteral("new-booking-form")); }
    BookingIssueDialog* issueDialog() const {
        return shown<BookingIssueDialog>(QStringLiteral("booking-issue-dialog"));
    }
    // Writes the cache row and nothing more. The bike has the fixture's category and point, like
    // kWindowBike, so the picker offers both. It is named so that the board test can find it by
    // its name.
    void seedSecondBike() {
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, kSecondBike, "bikes",
                                       {{"id", kSecondBike},
                                        {"name", "Forward Sporting"},
                                        {"category", bikeCategory},
                                        {"status", "Available"},
                                        {"point_id", kWindowPoint},
                                        {"inventory_number", 13}},
                                       1, "upsert");
        });
    }
    // A booking of one bike at the window's point, for the client.
    void seedBooking(const std::string& id, const char* bike, const std::string& createdAt, const std::string& comment,
                     const std::string& status = "reserved") {
        // Writing the same id again replaces the booking and its item, because both row ids follow
        // from the booking's id. The web-site card test relies on this to cancel a booking and
        // open it again. The dates are fixed in UTC, and that test checks them on the card as
        // local times.
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, id, "bookings",
                                       {{"id", id},
                                        {"point_id", kWindowPoint},
                                        {"client_id", kWindowClient},
                                        {"status", status},
                                        {"start_time", "2026-01-02T09:00:00Z"},
                                        {"end_time", "2026-01-02T11:00:00Z"},
                                        {"prepayment_amount", 300},
                                        {"created_at", createdAt},
                                        {"comment", comment}},
                                       1, "upsert");
            // The item's id is derived from the booking's: "web-old" gets "web-old-item". Seeding
            // the booking again therefore updates its one item and does not add a second.
            const std::string item = id + "-item";
            cache.upsertEntityCacheRow(db, std::nullopt, item, "booking_items",
                                       {{"id", item}, {"booking_id", id}, {"bike_id", bike}}, 1, "upsert");
        });
    }
    // A booking of the window's client holding |bikes| (one item each);
    // every bike is cached at the point with its |statuses| entry.
    void seedBookingOfBikes(const std::string& id, const std::vector<std::string>& bikes,
                            const std::vector<std::string>& statuses, const std::string& status = "reserved") {
        // The times are taken from the test clock, so the booking lies ahead whatever the clock
        // shows: it starts in two hours and ends in four. The booking carries one total of 500 for
        // all its bikes, which the list then divides between its rows.
        EntityCacheStore& cache = view->runtime().services.entityCache.get();
        const std::string start = (clock.now() + std::chrono::hours(2)).toUtc().toIso8601();
        const std::string end = (clock.now() + std::chrono::hours(4)).toUtc().toIso8601();
        cache.runEntityCacheTransaction([&](SqliteDatabase& db) {
            cache.upsertEntityCacheRow(db, std::nullopt, id, "bookings",
                                       {{"id", id},
                                        {"point_id", kWindowPoint},
                                        {"client_id", kWindowClient},
                                        {"status", status},
                                        {"start_time", start},
                                        {"end_time", end},
                                        {"total_amount", 500},
                                        {"created_at", start}},
                                       1, "upsert");
            // The two lists are read side by side without a length check, so statuses needs at
            // least as many entries as bikes. Inventory numbers count up from 40 within one
            // booking, so the second bike of a booking is number 41, and first bikes of different
            // bookings share 40.
            for (std::size_t i = 0; i < bikes.size(); ++i) {
                cache.upsertEntityCacheRow(db, std::nullopt, bikes[i], "bikes",
                                           {{"id", bikes[i]},
                                            {"name", "Велосипед " + bikes[i]},
                                            {"category", bikeCategory},
                                            {"status", statuses[i]},
                                            {"point_id", kWindowPoint},
                                            {"inventory_number", 40 + static_cast<int>(i)}},
                                           1, "upsert");
                // The index keeps the items of one booking apart: "bk-two" gets "bk-two-item-0"
                // and "bk-two-item-1". The list shows one row for each item.
                const std::string item = id + "-item-" + std::to_string(i);
                cache.upsertEntityCacheRow(db, std::nullopt, item, "booking_items",
                                           {{"id", item}, {"booking_id", id}, {"bike_id", bikes[i]}}, 1, "upsert");
            }
        });
    }
    // The darkest ink of a drawn widget part (0 black .. 255 white).
    static int darkestInk(QWidget* widget, QRect area = {}) {
        // The widget is drawn into an image and the lightness of its pixels compared. The text is
        // the darkest part just in the light theme, so the measure is meant for that theme. A
        // disabled label is paler and gives a larger number.
        const QImage image = widget->grab().toImage();
        // A null rectangle, which is the default, stands for the whole widget.
        if (area.isNull()) area = image.rect();
        // Starts at white, so an area without a single opaque pixel inside the image yields 255.
        // Pixels outside the image and those with an alpha of 200 or less are skipped, so
        // half-transparent edges do not count as ink.
        int darkest = 255;
        for (int y = area.top(); y <= area.bottom(); ++y)
            for (int x = area.left(); x <= area.right(); ++x)
                if (image.rect().contains(x, y) && image.pixelColor(x, y).alpha() > 200)
                    darkest = std::min(darkest, image.pixelColor(x, y).lightness());
        return darkest;
    }
    // The bookings section open on all dates, idle.
    BookingsScreen* openAllBookings() {
        static_cast<void>(openSection(&view->state(), AppSection::bookings));
        // EXPECT is used because the ASSERT macros return without a value and cannot stand in a
        // function that returns a pointer. The failure is recorded here, and the null below lets
        // the caller stop.
        EXPECT_TRUE(runUntil([this] { return bookingsScreen() != nullptr && !view->state().busy; }))
            << view->state().statusMessage();
        if (bookingsScreen() == nullptr) return nullptr;
        // The seeded bookings are then listed whatever period the section opens with.
        click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_all")));
        spinPending();
        // Looked up once more, since the pending turns just run may have replaced the screen that
        // was clicked.
        return bookingsScreen();
    }
    // The shown row of the booking with that entity id.
    std::optional<BookingRecord> shownBooking(const std::string& id) const {
        // A booking has one row for each of its bikes, and the first of them is returned. The
        // record is a copy, so it can be kept while the list is refreshed. A record without a
        // local id matches no real id.
        BookingsScreen* screen = bookingsScreen();
        if (screen == nullptr) return std::nullopt;
        for (const BookingRecord& b : screen->shownBookings())
            if (b.local_booking_id.value_or("") == id) return b;
        return std::nullopt;
    }
    void reload() {
        // A load already under way could have read the cache before the new rows were written.
        // Waiting for it first makes the reload below the one that sees them.
        ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
        // The reload is a task that may wait on the test clock, so it is run through settleOnClock
        // and not merely started. The turns after it give the widgets time to take the new lists.
        settleOnClock(clock, reloadWorkspaceData(&view->state()));
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }
    // The shown card (a replaced one waits for its deferred delete).
    QWidget* bookingCard() const {
        // Several cards can exist under this name for a moment, and a hidden one would still hold
        // the texts of the previous booking. The visibility check picks the one the cashier sees.
        for (QWidget* card : view->findChildren<QWidget*>(QStringLiteral("site_booking_popup")))
            if (card->isVisible()) return card;
        return nullptr;
    }
    static QString cardText(QWidget* card, const char* name) {
        // A missing card or label gives an empty string, so the comparison in the test fails with
        // a message and no null pointer is read.
        auto* label = card == nullptr ? nullptr : card->findChild<QLabel*>(QString::fromLatin1(name));
        return label == nullptr ? QString() : label->text();
    }
    void shots(QWidget& widget, const QString& name) {
        // The widget has to outlive the change of theme, which rebuilds the frame. The tests pass
        // the host that wraps the whole shell, not a screen inside it.
        for (const bool dark : {false, true}) {
            setDarkMode(dark);
            widget.repaint();
            EXPECT_TRUE(saveScreenshot(widget, name + (dark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
        }
        // The fixture's helpers and the ink checks count on the light theme, so it is put back
        // after the dark picture.
        setDarkMode(false);
    }
    // A window takes the mode's colours when it opens: it is shot in the mode
    // it was opened in.
    void shot(QWidget& window, const QString& name) {
        // New rows show and the layout settles on the next turns.
        for (int turn = 0; turn < 3; ++turn) spinPending();
        // Paints at once, so the picture shows the present state and not the one before the last
        // change.
        window.repaint();
        EXPECT_TRUE(saveScreenshot(
            window, name + (currentAppColors().isDark ? QStringLiteral("_dark") : QStringLiteral("_light"))));
    }
    // The look check finds nothing in the shown dialog: the program's own
    // controls, the dialog's edge, nothing cut.
    static void lookChecked(QWidget& dialog) {
        // Each finding becomes a failure of its own and does not stop the test, so one run lists
        // them all. The text names the theme, because the same dialog is checked in both.
        for (const LegibilityFinding& finding : legibilityFindings(dialog, dialog.grab().toImage()))
            ADD_FAILURE() << (currentAppColors().isDark ? "dark: " : "light: ") << finding;
    }
    // Pointers to screens taken before this call may point into the old frame afterwards. Callers
    // fetch the screen again through bookingsScreen().
    void setDarkMode(bool dark) {
        setAppDarkMode(dark);
        // The frame is rebuilt after the current turn; its parts show after.
        for (int turn = 0; turn < 3; ++turn) spinPending();
    }

    // Both stay empty until savedClient first needs them. The store is declared before the service
    // that refers to it, and members are destroyed in reverse order, so the service goes first.
    std::unique_ptr<BusinessOperationStore> identityStore;
    std::unique_ptr<ClientIdentityService> identity;
};

// One booking is followed through all its stages, and every stage builds on the one before. The
// checks in the database stand between the steps on the screen, so a failure shows whether the
// form, the write, the sync or the issue went wrong.
TEST_F(BookingsWindowTest, TheCashierBooksTwoBikesWithAPrepaymentSyncsAndIssuesOneAsARental) {
    signIn();
    // Written before the section is opened, so that the bike picker has two tiles to offer later
    // on.
    seedSecondBike();
    // "Брони": the section opens through the shell, as its navigation does.
    static_cast<void>(openSection(&view->state(), AppSection::bookings));
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr; })) << view->state().statusMessage();
    BookingsScreen* screen = bookingsScreen();
    // The section starts without bookings, so the two rows counted later can come only from the
    // form.
    ASSERT_NE(screen->findChild<QWidget*>(QStringLiteral("bookings_empty")), nullptr);

    // The form in the dark set: opened, shot and closed untouched.
    setDarkMode(true);
    // The screen is looked up again because the change of theme has rebuilt the frame since the
    // variable was set.
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
    ASSERT_TRUE(runUntil([this] { return bookingForm() != nullptr; }));
    shot(*bookingForm(), QStringLiteral("new_booking_form_empty"));
    click(bookingForm()->findChild<QWidget*>(QStringLiteral("new-booking-close")));
    // Closing the form by its button asks a question first, even when nothing was typed. The form
    // goes away only after the answer.
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("booking-form-close-question")) != nullptr; }));
    // The button is found by its caption, as the question is a general dialog with more than one
    // button.
    for (QAbstractButton* button :
         shown<QDialog>(QStringLiteral("booking-form-close-question"))->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Закрыть")) click(button);
    ASSERT_TRUE(runUntil([this] { return bookingForm() == nullptr; }));
    setDarkMode(false);

    // "Новая бронь" opens the form for the cashier, as herself.
    screen = bookingsScreen();
    click(screen->findChild<QWidget*>(QStringLiteral("bookings_new")));
    ASSERT_TRUE(runUntil([this] { return bookingForm() != nullptr; })) << view->state().statusMessage();
    NewBookingDialog* form = bookingForm();
    // A new form already proposes cash and the signed-in employee. The booking can thus be created
    // below without touching either field.
    EXPECT_EQ(form->state().prepaymentMethod, "Наличные");
    ASSERT_TRUE(form->state().employeeId.has_value());
    shot(*form, QStringLiteral("new_booking_form_empty"));

    // "Создать бронь" without client and bikes names them.
    click(form->findChild<QWidget*>(QStringLiteral("new-booking-create")));
    // The message is recognised as a visible dialog that is not the form itself. This works
    // because no other dialog is open at this point.
    QDialog* missing = nullptr;
    ASSERT_TRUE(runUntil([&] {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* d = qobject_cast<QDialog*>(top); d != nullptr && d->isVisible() && d != form) missing = d;
        return missing != nullptr;
    }));
    // The whole sentence is compared, so it must name both missing parts in this order and nothing
    // beyond them.
    bool named = false;
    for (QLabel* label : missing->findChildren<QLabel*>())
        named = named || label->text() == QStringLiteral("Для создания брони заполните: клиент, велосипеды.");
    EXPECT_TRUE(named);
    shot(*missing, QStringLiteral("new_booking_form_missing_fields"));
    // Closing the message leads back to the same form object, which the next wait checks by its
    // address. The entries made so far are not lost to a new form.
    missing->done(QDialog::Accepted);
    ASSERT_TRUE(runUntil([&] { return bookingForm() == form; }));

    // "Добавить клиента": the client from the clients section's form, saved
    // and chosen.
    click(form->findChild<QWidget*>(QStringLiteral("new-booking-add-client")));
    ASSERT_TRUE(runUntil([&] { return form->state().client.has_value(); }));
    // Exactly two steps in this order: the source is asked first, and the client form then opens
    // with it.
    EXPECT_EQ(steps, (std::vector<std::string>{"source", "client form from Яндекс"}));
    EXPECT_EQ(form->state().client->last_name, "Смирнова");
    // The new client stands first in the form's list as well as being chosen, so the cashier sees
    // the choice without scrolling.
    EXPECT_EQ(form->state().clients.front().last_name, "Смирнова");

    // "Выбрать велосипед": both bikes.
    click(form->findChild<QWidget*>(QStringLiteral("new-booking-choose-bikes")));
    ASSERT_TRUE(runUntil([this] { return picker() != nullptr; }));
    InventoryMultiPicker* inventory = picker();
    // Each tap rebuilds the tiles, so the next one is looked up afresh.
    for (int turn = 0; turn < 2; ++turn) {
        // The loop does not stop at the first match, so the last free tile is taken. On the second
        // turn the tile tapped before is checked and is passed over. Tapping it again would not
        // add a second bike.
        QAbstractButton* tile = nullptr;
        for (QAbstractButton* button : inventory->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QStringLiteral("inventoryPickerTile_")) && !button->isChecked())
                tile = button;
        ASSERT_NE(tile, nullptr) << turn;
        click(tile);
        spinPending();
    }
    // The picker holds the choice itself, and the form receives the bikes only after the button
    // below is pressed.
    EXPECT_EQ(inventory->state().chosen.size(), 2u);
    click(inventory->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
    ASSERT_TRUE(runUntil([&] { return form->state().items.size() == 2; }));

    // A prepayment of 500 in cash.
    auto* prepayment = form->findChild<QLineEdit*>(QStringLiteral("new-booking-prepayment"));
    // The typed digits replace whatever the field holds. Without the selection they would be added
    // to the proposed text and give another amount.
    prepayment->selectAll();
    QTest::keyClicks(prepayment, QStringLiteral("500"));
    ASSERT_TRUE(runUntil([&] { return form->state().prepaymentText == "500"; }));
    // The state and the footer are waited for separately, because the footer's text may follow the
    // state on a later turn.
    auto* footer = form->findChild<QLabel*>(QStringLiteral("new-booking-footer-status"));
    ASSERT_TRUE(runUntil([&] { return footer->text().contains(QStringLiteral("предоплата 500")); }))
        << footer->text().toStdString();
    shot(*form, QStringLiteral("new_booking_form_filled"));

    click(form->findChild<QWidget*>(QStringLiteral("new-booking-create")));
    ASSERT_TRUE(runUntil([this] { return bookingForm() == nullptr; }));
    // Two rows for one booking, because the list shows a row for each bike. The tile below counts
    // the same booking once.
    ASSERT_TRUE(runUntil([this] {
        return bookingsScreen() != nullptr && bookingsScreen()->shownBookings().size() == 2;
    })) << view->state().statusMessage();
    screen = bookingsScreen();
    EXPECT_EQ(view->state().statusMessage(), "Бронь создана в очереди нового API");
    // One booking of two bikes: two rows, one booking on the tiles.
    EXPECT_EQ(screen->metrics()->valueText(0), QStringLiteral("1"));

    // The file: one booking, two items, both bikes reserved, the prepayment,
    // the client, and every event waiting.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.payment_status') || '|' || "
                   "json_extract(payload_json,'$.prepayment_amount') FROM next_entity_cache WHERE "
                   "entity_type='bookings'"),
              std::vector<std::string>{"partial|500.0"});
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type='booking_items'"),
              std::vector<std::string>{"2"});
    // The order by id makes the answer stable. Exactly two rows come back, so this also proves
    // that no further bike was written.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_type='bikes' "
                   "ORDER BY entity_id"),
              (std::vector<std::string>{"reserved", "reserved"}));
    // Exactly one cash row may exist, filed as income from a booking prepayment. A payment written
    // twice would give a second element and fail.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.entity_type') || '|' || json_extract(payload_json,'$.type') "
                   "|| '|' || json_extract(payload_json,'$.amount') FROM next_entity_cache WHERE "
                   "entity_type='cash_operations'"),
              std::vector<std::string>{"booking_prepayment|income|500.0"});
    // The client is reached through the booking's own client_id, so the check covers the link as
    // well as the client. The phone has become +79161234567 from the typed "8 916 123-45-67".
    EXPECT_EQ(rows("SELECT json_extract(c.payload_json,'$.full_name') || '|' || json_extract(c.payload_json,'$.phone') "
                   "FROM next_entity_cache b JOIN next_entity_cache c ON c.entity_type='clients' AND "
                   "json_extract(b.payload_json,'$.client_id') = c.entity_id WHERE b.entity_type='bookings'"),
              std::vector<std::string>{"Смирнова Ольга|+79161234567"});
    // DISTINCT gives one row when all the events share a status. Events in a second status would
    // add a row, and an empty queue would give none, so both cases fail here.
    EXPECT_EQ(rows("SELECT DISTINCT status FROM next_outbox_events"), std::vector<std::string>{"Pending"});
    shots(*host, QStringLiteral("bookings_list"));

    // "История" lists the bookings' unsent changes.
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_history")));
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("local_changes_dialog")) != nullptr; }));
    QDialog* history = shown<QDialog>(QStringLiteral("local_changes_dialog"));
    EXPECT_EQ(history->findChild<QLabel*>(QStringLiteral("local_changes_title"))->text(),
              QStringLiteral("История: брони"));
    EXPECT_NE(history->findChild<QWidget*>(QStringLiteral("local_changes_list")), nullptr);
    // The list and the note for an empty history exclude each other, so both are checked.
    EXPECT_EQ(history->findChild<QWidget*>(QStringLiteral("local_changes_empty")), nullptr);
    history->done(QDialog::Rejected);
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("local_changes_dialog")) == nullptr; }));

    // A manual sync sends them.
    server.route("POST", "/api/sync/push", [](const RecordedRequest& request) {
        // The fake server confirms the id of each event it was sent. Those confirmations let the
        // client take the events off its queue, and the count of pending ones below drops to 0.
        const Json body = request.json();
        Json applied = Json::array();
        for (const Json& event : body["events"]) applied.push_back(event["id"]);
        return FakeResponse::json(200, Json{{"applied", applied}});
    });
    ASSERT_TRUE(runUntil([this] { return !view->state().busy; }));
    settleOnClock(clock, view->runtime().triggers.runManualSync());
    // The events may go out in more than one request, so the bodies of all pushes are joined
    // before the search.
    std::string pushed;
    for (const RecordedRequest& request : server.requests())
        if (request.path == "/api/sync/push") pushed += request.json().dump();
    // The quotes are part of the search text, so a type is found as a whole JSON string and not as
    // a piece of a longer word.
    for (const char* type : {"\"bookings\"", "\"booking_items\"", "\"cash_operations\"", "\"bikes\""})
        EXPECT_NE(pushed.find(type), std::string::npos) << type;
    // Limited to the four types that the booking wrote. Events of other types, such as those of
    // the new client, are left out of this check.
    EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events WHERE status = 'Pending' AND entity_type IN "
                   "('bookings','booking_items','bikes','cash_operations')"),
              std::vector<std::string>{"0"});

    // The row's "Выдать" with one bike: the dialog credits half the prepayment.
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
    // A copy, because the list is rebuilt twice before the issue. The row's name is computed from
    // the record, so the same booking row can be found each time.
    const BookingRecord first = bookingsScreen()->shownBookings().front();
    // The row is searched for at each call and not kept, since a change of theme lies between the
    // two uses. An assertion in here leaves just the lambda, and the wait for the dialog that
    // follows then fails in the test itself.
    const auto issueFirst = [&] {
        QWidget* row = bookingsScreen()->findChild<QWidget*>(BookingsScreen::rowName(first));
        ASSERT_NE(row, nullptr);
        click(row->findChild<QWidget*>(QStringLiteral("booking_issue_button")));
    };
    // The dialog in the dark set: opened, shot and cancelled.
    setDarkMode(true);
    issueFirst();
    ASSERT_TRUE(runUntil([this] { return issueDialog() != nullptr; }));
    shot(*issueDialog(), QStringLiteral("booking_issue_dialog"));
    lookChecked(*issueDialog());
    click(issueDialog()->findChild<QWidget*>(QStringLiteral("booking-issue-cancel")));
    ASSERT_TRUE(runUntil([this] { return issueDialog() == nullptr; }));
    setDarkMode(false);
    // Opening and cancelling the dialog must write nothing to the booking.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE "
                   "entity_type='bookings'"),
              std::vector<std::string>{"reserved"});
    issueFirst();
    ASSERT_TRUE(runUntil([this] { return issueDialog() != nullptr; })) << view->state().statusMessage();
    BookingIssueDialog* issue = issueDialog();
    // Both bikes are ticked when the dialog opens. Unticking one is what makes this a partial
    // issue.
    ASSERT_EQ(issue->state().choice.selectedItemIds.size(), 2u);
    // The boxes carry the inventory number in their names, so the one that does not belong to the
    // first row is the other bike.
    QCheckBox* second = nullptr;
    for (QCheckBox* box : issue->findChildren<QCheckBox*>())
        if (box->objectName() != QStringLiteral("booking-issue-item-%1").arg(first.inventory_id.value_or(0)))
            second = box;
    ASSERT_NE(second, nullptr);
    second->setChecked(false);
    ASSERT_TRUE(runUntil([&] {
        // The label is looked up on each try because the dialog may redraw its amounts. With one
        // bike of two left, the prepayment of 500 is shared and 500 / 2 = 250 is credited. The
        // text has a no-break space before the sign.
        auto* credit = issue->findChild<QLabel*>(QStringLiteral("booking-issue-amount-1"));
        return credit != nullptr && credit->text() == QStringLiteral("250\u00a0₽");
    }));
    shot(*issue, QStringLiteral("booking_issue_dialog"));
    lookChecked(*issue);
    click(issue->findChild<QWidget*>(QStringLiteral("booking-issue-confirm")));
    ASSERT_TRUE(runUntil([this] { return issueDialog() == nullptr; }));
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Бронь выдана в прокат и поставлена в очередь";
    })) << view->state().statusMessage();
    // Adding the client wrote an operation of its own, so that kind is filtered out. What remains
    // must be a single booking_activate, however many bikes were ticked.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.kind') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' AND json_extract(payload_json,'$.kind') <> "
                   "'client_resolve_or_create'"),
              std::vector<std::string>{"booking_activate"});
    // The rentals section comes to the front by itself after the issue and shows the new rental as
    // one group.
    ASSERT_TRUE(runUntil([this] { return rentalsScreen() != nullptr && rentalsScreen()->shownGroups().size() == 1; }));
}

// A partner bike's booking asks for its odometer reading at the issue: the
// rental starts when the cashier confirms the reading, however long the
// dialog stayed open, and its planned end follows that start.
TEST_F(BookingsWindowTest, ABookingIssueStartsAtTheConfirmationOfItsOdometerReading) {
    signIn();
    // The mark is stored under a key made from the server's address, so it has to be built from
    // the fake server's own address. It must be there before the issue begins.
    writeAppMetaValue(*database, odometerCapabilityKey(server.baseUrl()), "1");
    // A booking of a partner's bike for a day (a partner's bike goes out for
    // whole days), everything under server ids.
    ASSERT_NO_FATAL_FAILURE(issueStoredBooking("5a1d0000-0000-4000-8000-000000000040",
                                               "5a1d0000-0000-4000-8000-000000000043",
                                               "5a1d0000-0000-4000-8000-000000000041", 24,
                                               {{"name", "Велосипед партнёра"},
                                                {"partner_id", "5a1d0000-0000-4000-8000-000000000042"},
                                                {"inventory_number", 41}}));
    // Read while the dialog is still open, because the dialog is gone by the time the planned end
    // is checked.
    const std::int64_t minutes = issueDialog()->state().choice.durationMinutes;
    click(issueDialog()->findChild<QWidget*>(QStringLiteral("booking-issue-confirm")));
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("odometer-readings-dialog")) != nullptr; }))
        << view->state().statusMessage();
    QDialog* odometer = shown<QDialog>(QStringLiteral("odometer-readings-dialog"));
    QLineEdit* start = nullptr;
    // The field's name ends in a part that depends on the bike, so it is matched by its beginning.
    // There is one bike and so one such field.
    for (QLineEdit* field : odometer->findChildren<QLineEdit*>())
        if (field->objectName().startsWith(QStringLiteral("odometer-start-"))) start = field;
    ASSERT_NE(start, nullptr);
    QTest::keyClicks(start, QStringLiteral("120"));
    // The cashier reads the odometer for a while before confirming it.
    clock.advance(std::chrono::minutes(7));
    // Taken after the clock has moved and before the click, so it is the moment of confirmation
    // and not that of opening the dialog. If the dialog opened at 12:00, this is 12:07, and a
    // rental of 1440 minutes has to end at 12:07 on the next day.
    const Instant pressed = clock.now();
    click(odometer->findChild<QWidget*>(QStringLiteral("odometer-continue")));
    // The confirmation's own turns run without the clock moving.
    ASSERT_TRUE(turnUntilQuiet());
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Бронь выдана в прокат и поставлена в очередь";
    })) << view->state().statusMessage();
    // The moment of the operation, the start and the planned end are read as one string. The first
    // two have to be the same instant, and the end has to lie the chosen duration after it. A
    // start kept from the opening of the dialog would differ by seven minutes.
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.occurred_at') || '|' || "
                   "json_extract(payload_json,'$.start_time') || '|' || "
                   "json_extract(payload_json,'$.planned_end_time') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' AND json_extract(payload_json,'$.kind') = 'booking_activate'"),
              std::vector<std::string>{pressed.toUtc().toIso8601() + "|" + pressed.toUtc().toIso8601() + "|" +
                                       (pressed + std::chrono::minutes(minutes)).toUtc().toIso8601()});
}

// A promo code on a booking's issue: the code is reserved at the press of
// the issue, and the rental keeps the reservation's moment however long the
// cashier then looks at the discount, so that a retry reserves the same
// rental.
TEST_F(BookingsWindowTest, ABookingIssuedWithAPromoCodeStartsAtTheMomentItsCodeWasReserved) {
    // The stored settings and those the server sends below are the same, revision included, so a
    // refresh during the test changes nothing in them.
    writeAppMetaValue(*database, kPromotionSettingsKey,
                      Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 3}}.dump());
    server.route("GET", "/api/rental-promotions/settings",
                 FakeResponse::json(200, Json{{"contract", "rental_promo.v1"}, {"enabled", true}, {"revision", 3}}));
    // No reservation is left over from earlier work, so the one made in this test is the first the
    // client has to deal with.
    server.route("GET", "/api/rental-promotions/reservations/pending",
                 FakeResponse::json(200, Json{{"reservations", Json::array()}}));
    // The server reachable: its feed has nothing new.
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(3, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    server.route("GET", std::string("/api/rental-promotions/clients/") + kWindowClient,
                 FakeResponse::json(200, Json{{"code", nullptr}}));
    // The server's handler fills both by reference: the bodies of the reservation requests, and
    // the sum left to pay. The test compares them with what the client stored.
    std::vector<Json> reserved;
    std::int64_t netKopecks = 0;
    // The server takes 100 ₽ off the first item.
    server.route("POST", "/api/rental-promotions/reservations",
                 [&reserved, &netKopecks](const RecordedRequest& request) {
                     const Json body = Json::parse(request.body);
                     reserved.push_back(body);
                     Json items = Json::array();
                     std::int64_t grossKopecks = 0;
                     for (const Json& item : body.at("items")) {
                         // The price as sent, "500.00": its kopecks.
                         std::string digits = item.at("price").get<std::string>();
                         // Removing the point turns rubles with two decimals into kopecks:
                         // "500.00" becomes "50000". This needs exactly two digits after the
                         // point.
                         std::erase(digits, '.');
                         // The list of answers is still empty for the first item, so that item
                         // alone carries the discount of 10000 kopecks. A price of 50000 becomes
                         // 40000, and later items keep theirs.
                         const std::int64_t kopecks = std::stoll(digits) - (items.empty() ? 10000 : 0);
                         grossKopecks += std::stoll(digits);
                         // This sum runs on across requests, so a second reservation would add to
                         // it. The check that there was exactly one request keeps the total
                         // meaningful.
                         netKopecks += kopecks;
                         items.push_back(Json{{"item_id", item.at("item_id")},
                                              {"bike_id", item.at("bike_id")},
                                              {"price", formatMoneyTwoDecimals(Money::fromKopecks(kopecks))}});
                     }
                     // The totals have to agree with the items. For one bike at 500.00 the answer
                     // says gross 500.00, discount 100.00 and net 400.00, and the item's price is
                     // 400.00 too.
                     return FakeResponse::json(
                         200, Json{{"schema_version", "rental_promo.v1"},
                                   {"reservation_id", body.at("id")},
                                   {"code", body.at("code")},
                                   {"gross_amount", formatMoneyTwoDecimals(Money::fromKopecks(grossKopecks))},
                                   {"discount_amount", "100.00"},
                                   {"net_amount", formatMoneyTwoDecimals(Money::fromKopecks(grossKopecks - 10000))},
                                   {"items", items}});
                 });
    // The routes are set before the sign-in, so requests that it sets off already find their
    // answers.
    signIn();
    ASSERT_NO_FATAL_FAILURE(issueStoredBooking(
        "5a1d0000-0000-4000-8000-000000000050", "5a1d0000-0000-4000-8000-000000000053",
        "5a1d0000-0000-4000-8000-000000000051", 2, {{"name", "Велосипед по акции"}, {"inventory_number", 51}}));
    const std::int64_t minutes = issueDialog()->state().choice.durationMinutes;
    // The dialog's look-up of the client's own code has its answer (none).
    ASSERT_TRUE(turnUntilQuiet());
    // Proves that the look-up has taken place. Its answer can then no longer arrive while the code
    // is being typed and change the field.
    ASSERT_NE(server.lastRequestTo(std::string("/api/rental-promotions/clients/") + kWindowClient), nullptr);
    auto* code = issueDialog()->findChild<QLineEdit*>(QStringLiteral("booking-issue-promo"));
    ASSERT_NE(code, nullptr);
    // Typed in small letters on purpose. The request below has to carry "SPRING".
    QTest::keyClicks(code, QStringLiteral("spring"));
    // The cashier types the code for a while before pressing the issue.
    clock.advance(std::chrono::minutes(4));
    // The moment that everything later is measured by. It lies four minutes after the typing and
    // three minutes before the final confirmation.
    const Instant pressed = clock.now();
    click(issueDialog()->findChild<QWidget*>(QStringLiteral("booking-issue-confirm")));
    ASSERT_TRUE(turnUntilQuiet());
    ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("promo-confirmation")) != nullptr; }))
        << view->state().statusMessage() << server.requestLog();
    // One press makes one reservation, and its occurred_at is the time of the press.
    ASSERT_EQ(reserved.size(), 1U);
    EXPECT_EQ(reserved[0].value("occurred_at", ""), pressed.toUtc().toIso8601());
    EXPECT_EQ(reserved[0].value("code", ""), "SPRING");
    // The discount is read for a while before "Выдать бронь".
    clock.advance(std::chrono::minutes(3));
    // The confirmation's button is found by its caption among the buttons of the dialog.
    QAbstractButton* issue = nullptr;
    for (QAbstractButton* button :
         shown<QDialog>(QStringLiteral("promo-confirmation"))->findChildren<QAbstractButton*>())
        if (button->text() == QStringLiteral("Выдать бронь")) issue = button;
    ASSERT_NE(issue, nullptr);
    click(issue);
    ASSERT_TRUE(turnUntilQuiet());
    ASSERT_TRUE(runUntil([this] {
        return view->state().statusMessage() == "Бронь выдана в прокат и поставлена в очередь";
    })) << view->state().statusMessage();
    // Three minutes have passed since the press, yet the stored start is still the reserved
    // moment, and the planned end follows from it. Pressed at 12:04 and confirmed at 12:07, the
    // rental starts at 12:04. The total is the server's net sum, for example 40000 kopecks as
    // "400.0".
    EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.occurred_at') || '|' || "
                   "json_extract(payload_json,'$.planned_end_time') || '|' || "
                   "json_extract(payload_json,'$.total_amount') FROM next_entity_cache WHERE "
                   "entity_type='business_operations' AND json_extract(payload_json,'$.kind') = 'booking_activate'"),
              std::vector<std::string>{pressed.toUtc().toIso8601() + "|" +
                                       (pressed + std::chrono::minutes(minutes)).toUtc().toIso8601() + "|" +
                                       std::to_string(netKopecks / 100) + ".0"});
    // The expected total above divides whole kopecks by 100. A remainder would be cut off
    // silently, so it is ruled out here.
    EXPECT_EQ(netKopecks % 100, 0);
    // Confirming the discount must use the existing reservation and not ask for another.
    EXPECT_EQ(reserved.size(), 1U);
}

// The booking's second bike went to repair after it was booked: ending the
// booking gives back only the bike it still holds; the repair stays, and
// nothing about it is queued for the server.
TEST_F(BookingsWindowTest, ANewBookingProposesTheWholeHourAnHourFromNow) {
    signIn();
    static_cast<void>(openSection(&view->state(), AppSection::bookings));
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr; })) << view->state().statusMessage();
    // At 49 minutes past the hour the form proposes the next whole hour.
    CalendarFields at = clock.now().toLocal().fields();
    // The fields are set in local time because the form proposes whole hours of the local clock.
    // In a zone whose offset is not a whole number of hours, a UTC hour would not match.
    at.minute = 49;
    at.second = 0;
    at.microsecond = 0;
    const Instant now = *Instant::fromLocalFields(at);
    // The clock is moved forward and never back, as timers and stored times depend on it. At 12:10
    // it goes to 12:49 of the same hour. At 12:55, or at 12:49 exactly, it goes to 13:49.
    if (now > clock.now())
        clock.setNow(now);
    else
        clock.setNow(now + std::chrono::hours(1));
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
    ASSERT_TRUE(runUntil([this] { return bookingForm() != nullptr; })) << view->state().statusMessage();
    const CalendarFields start = bookingForm()->state().start.toLocal().fields();
    // An hour is added only to find the expected day and hour, and the minutes are compared with
    // zero. At 12:49 this gives 13:49, so the proposed start is 13:00. Taking the day from the sum
    // also covers a clock just before midnight.
    const CalendarFields expected = (clock.now() + std::chrono::hours(1)).toLocal().fields();
    EXPECT_EQ(start.day, expected.day);
    EXPECT_EQ(start.hour, expected.hour);
    EXPECT_EQ(start.minute, 0);
    EXPECT_EQ(start.second, 0);
    // The form has to agree with the shared function that proposes a start. The checks of the
    // single fields above fix the value itself, so an error in that function would not go
    // unnoticed here.
    EXPECT_EQ(bookingForm()->state().start, proposedBookingStart(clock.now()));
}

// Cancelling, marking as a no-show and deleting are run one after another, each on a booking of
// its own. Each booking has a bike "-a" that is still reserved and a bike "-b" that is in repair.
// After each action "-a" must be available and "-b" must be as it was.
TEST_F(BookingsWindowTest, EndingABookingFreesOnlyTheBikesItStillHolds) {
    // A cashier who may delete bookings.
    SessionUser admin;
    admin.id = "21";
    admin.login = "olga";
    admin.role = "cashier";
    // The rights are a JSON text inside the user's record. The "delete" entry is the one the third
    // case depends on.
    admin.permissions = R"({"booking":{"access":true,"create":true,"edit":true,"delete":true}})";
    admin.fullName = "Ольга Смирнова";
    admin.employeeText = kWindowEmployee;
    admin.employeeNumber = employeeNumberOfText(kWindowEmployee);
    admin.active = true;
    // Set before the sign-in, so that the session starts with these rights and the delete action
    // is open to the cashier.
    server.route("GET", "/api/auth/me", FakeResponse::json(200, sessionUserToJson(admin)));
    signIn();
    struct Case {
        const char* action;
        std::string booking;
    };
    const std::vector<Case> cases{{"cancel", "bk-cancel"}, {"no_show", "bk-noshow"}, {"delete", "bk-delete"}};
    // Counts the queued events of the booking itself. The bikes have ids of their own and are
    // checked separately.
    const auto queuedFor = [this](const std::string& booking) {
        return rows("SELECT entity_id FROM next_outbox_events WHERE entity_id = '" + booking + "'").size();
    };
    // All three bookings are written before one reload. The later cases therefore also show that
    // ending one booking leaves the others alone.
    for (const Case& c : cases)
        seedBookingOfBikes(c.booking, {c.booking + "-a", c.booking + "-b"}, {"reserved", "repair"});
    reload();
    ASSERT_NE(openAllBookings(), nullptr);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.action);
        ASSERT_TRUE(runUntil([&] { return shownBooking(c.booking).has_value() && !view->state().busy; }));
        // The wait below looks for an increase over this number, so events already queued for the
        // booking cannot be mistaken for the result of the action.
        const std::size_t queuedBefore = queuedFor(c.booking);
        bookingsScreen()->runRowAction(*shownBooking(c.booking), c.action);
        // Converted to a string because comparing two C strings with == would compare addresses.
        // Deleting is the one action here that asks for confirmation before it runs.
        if (std::string(c.action) == "delete") {
            ASSERT_TRUE(runUntil([] {
                return shown<QDialog>(QStringLiteral("deletionConfirmationDialog")) != nullptr;
            })) << view->state().statusMessage();
            click(shown<QDialog>(QStringLiteral("deletionConfirmationDialog"))
                      ->findChild<QWidget*>(QStringLiteral("deletionConfirm")));
        }
        // The action has run when its change is queued for the server and the
        // window is no longer busy (the list refreshes meanwhile, so whether
        // the row is shown at one moment says nothing).
        ASSERT_TRUE(runUntil([&] { return queuedFor(c.booking) > queuedBefore && !view->state().busy; }))
            << view->state().statusMessage();
        // The pattern takes the booking's id and a dash, so "bk-cancel-%" finds just the two bikes
        // of that booking. The order by id puts "-a" before "-b".
        EXPECT_EQ(rows("SELECT entity_id || '|' || json_extract(payload_json,'$.status') FROM next_entity_cache "
                       "WHERE entity_type='bikes' AND entity_id LIKE '" +
                       c.booking + "-%' ORDER BY entity_id"),
                  (std::vector<std::string>{c.booking + "-a|available", c.booking + "-b|repair"}))
            << view->state().statusMessage();
        // Exactly one event may be queued for the bikes of this booking. One for "-b" would send a
        // change to the bike in repair, and a second one for "-a" would fail here too.
        EXPECT_EQ(rows("SELECT entity_id FROM next_outbox_events WHERE entity_type='bikes' AND entity_id LIKE '" +
                       c.booking + "-%'"),
                  std::vector<std::string>{c.booking + "-a"});
    }
}

// The form's lists are older than the file: a bike rented out or a client
// deleted since (by a pull, another form) refuses the booking when it is
// written, and nothing of it stays.
TEST_F(BookingsWindowTest, ABookingOfABikeTakenOrAClientDeletedSinceTheFormOpenedIsRefused) {
    // In each case the form is filled from good data, the cache is changed behind its back, and
    // the booking is then created. The form's own lists still show the old state, so the refusal
    // has to come from the check made while writing.
    signIn();
    EntityCacheStore& cache = view->runtime().services.entityCache.get();
    struct Case {
        // One way in which the data can change, and the message expected for it. The change
        // receives the open transaction's database and is run while the form is on screen.
        const char* name;
        std::function<void(SqliteDatabase&)> change;
        QString message;
    };
    const std::vector<Case> cases{
        {"bike rented",
         [&](SqliteDatabase& db) {
             // The same bike under the same name, now "rented" and with version 2 instead of 1, as
             // a newer row would arrive. The name matters because the message quotes it.
             cache.upsertEntityCacheRow(db, std::nullopt, kWindowBike, "bikes",
                                        {{"id", kWindowBike},
                                         {"name", "Stels Navigator 500"},
                                         {"category", bikeCategory},
                                         {"status", "rented"},
                                         {"point_id", kWindowPoint}},
                                        2, "upsert");
         },
         QStringLiteral("«Stels Navigator 500» уже не свободен: бронь не создана.")},
        {"client deleted",
         [&](SqliteDatabase& db) {
             // The row is marked by the "delete" operation, with a payload that holds nothing but
             // the id.
             cache.upsertEntityCacheRow(db, std::nullopt, kWindowClient, "clients", {{"id", kWindowClient}}, 2,
                                        "delete");
         },
         QStringLiteral("Клиент не найден в базе или удалён: бронь не создана.")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // Runs at the start of each case to put the point's rows back. The first case leaves the
        // bike rented, and the second one needs it to be available again.
        seedPoint();
        reload();
        static_cast<void>(openSection(&view->state(), AppSection::bookings));
        ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr && !view->state().busy; }));
        click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_new")));
        ASSERT_TRUE(runUntil([this] { return bookingForm() != nullptr; })) << view->state().statusMessage();
        NewBookingDialog* form = bookingForm();
        // The client from the list, the bike from the picker.
        auto* clients = form->findChild<QListWidget*>(QStringLiteral("new-booking-client-list"));
        ASSERT_TRUE(runUntil([&] { return clients->count() > 0; }));
        // A Qt list receives its mouse events on the viewport, and its items are not widgets that
        // could be clicked. The click therefore goes to the middle of the first item's rectangle.
        QTest::mouseClick(clients->viewport(), Qt::LeftButton, {}, clients->visualItemRect(clients->item(0)).center());
        ASSERT_TRUE(runUntil([&] { return form->state().client.has_value(); }));
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-choose-bikes")));
        ASSERT_TRUE(runUntil([this] { return picker() != nullptr; }));
        for (QAbstractButton* button : picker()->findChildren<QAbstractButton*>())
            if (button->objectName().startsWith(QStringLiteral("inventoryPickerTile_"))) click(button);
        spinPending();
        click(picker()->findChild<QWidget*>(QStringLiteral("inventoryPickerChoose")));
        // One bike is enough here. This wait also makes sure that the form has taken it before the
        // cache is changed.
        ASSERT_TRUE(runUntil([&] { return form->state().items.size() == 1; }));

        // The order matters: were the change made before the client and the bike were chosen, the
        // form might not offer them at all, and the check at the writing would not be reached.
        cache.runEntityCacheTransaction(c.change);
        click(form->findChild<QWidget*>(QStringLiteral("new-booking-create")));
        ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("operationErrorDialog")) != nullptr; }))
            << view->state().statusMessage();
        QDialog* error = shown<QDialog>(QStringLiteral("operationErrorDialog"));
        EXPECT_EQ(error->windowTitle(), QStringLiteral("Бронь не создана"));
        // The whole text is compared, so each case must be refused for its own reason and not by
        // the same general error.
        EXPECT_EQ(error->findChild<QLabel*>(QStringLiteral("operationErrorMessage"))->text(), c.message);
        click(error->findChild<QWidget*>(QStringLiteral("operationErrorUnderstood")));
        ASSERT_TRUE(runUntil([] { return shown<QDialog>(QStringLiteral("operationErrorDialog")) == nullptr; }));
        // The refusal leaves no part behind: no booking, no item and no cash entry. The queue
        // below must be empty as well, or the server would hear of a booking that was never made.
        EXPECT_EQ(rows("SELECT COUNT(*) FROM next_entity_cache WHERE entity_type IN "
                       "('bookings','booking_items','cash_operations')"),
                  std::vector<std::string>{"0"});
        EXPECT_EQ(rows("SELECT COUNT(*) FROM next_outbox_events"), std::vector<std::string>{"0"});
        // The bike keeps the status it had just before the attempt: "rented" where the change set
        // it, "Available" where the client was deleted. A half-finished booking would have left
        // "reserved".
        EXPECT_EQ(rows("SELECT json_extract(payload_json,'$.status') FROM next_entity_cache WHERE entity_id='" +
                       std::string(kWindowBike) + "'"),
                  std::vector<std::string>{std::string(c.name) == "bike rented" ? "rented" : "Available"});
        // The form may still be open after the refusal, with its entries kept. It is closed before
        // the next case, which has to start with a new one.
        if (bookingForm() != nullptr) bookingForm()->done(QDialog::Rejected);
        ASSERT_TRUE(runUntil([this] { return bookingForm() == nullptr && !view->state().busy; }));
    }
}

// A booking of two bikes for 500 ₽ is one booking of 500 ₽ on the tiles, and
// each of its rows shows its half; a no-show booking's disabled entries are
// drawn as disabled, in the toolbar and in the row menu.
TEST_F(BookingsWindowTest, TilesCountBookingsOnceAndDisabledEntriesLookDisabled) {
    signIn();
    // An open booking with two bikes and a no-show with one, each with a total of 500. That makes
    // three rows and two bookings, so counting by rows and counting by bookings give different
    // results.
    seedBookingOfBikes("bk-two", {"bk-two-a", "bk-two-b"}, {"reserved", "reserved"});
    seedBookingOfBikes("bk-gone", {"bk-gone-a"}, {"available"}, "no_show");
    reload();
    BookingsScreen* screen = openAllBookings();
    ASSERT_NE(screen, nullptr);
    ASSERT_TRUE(runUntil([&] { return bookingsScreen()->shownBookings().size() == 3; }));
    screen = bookingsScreen();
    EXPECT_EQ(screen->metrics()->valueText(0), QStringLiteral("2"));
    EXPECT_EQ(screen->metrics()->valueText(2), QStringLiteral("1"));
    EXPECT_EQ(screen->metrics()->valueText(5), QStringLiteral("1"));
    // The sum takes each booking once: 500 + 500 = 1 000. Added up over the three rows it would
    // have been 1 500.
    EXPECT_EQ(screen->metrics()->valueText(6), QStringLiteral("1 000 ₽"));
    EXPECT_EQ(screen->findChild<QLabel*>(QStringLiteral("bookings_summary"))->text(),
              QStringLiteral("активно 1 · всего 2"));
    for (const BookingRecord& b : screen->shownBookings()) {
        // The two rows of the open booking each show 500 / 2 = 250. The row of the other booking
        // is left out.
        if (b.local_booking_id.value_or("") != "bk-two") continue;
        QWidget* row = screen->findChild<QWidget*>(BookingsScreen::rowName(b));
        ASSERT_NE(row, nullptr);
        EXPECT_TRUE(row->findChild<QLabel*>(QStringLiteral("booking_client_subtitle"))
                        ->text()
                        .endsWith(QStringLiteral(" · 250 ₽")))
            << row->findChild<QLabel*>(QStringLiteral("booking_client_subtitle"))->text().toStdString();
    }

    // A tap selects a row and the toolbar follows: the open booking can be
    // issued; the no-show one only opened, and its other entries look
    // disabled.
    const auto select = [&](const char* id) {
        // The row is found by the record's name at the time of the call. The wait ends when the
        // booking is selected and the toolbar has followed, which the enabled "open" entry shows.
        // Before that the ink would be measured on the old state.
        click(bookingsScreen()->findChild<QWidget*>(BookingsScreen::rowName(*shownBooking(id))));
        ASSERT_TRUE(runUntil([&] {
            return bookingsScreen() != nullptr && bookingsScreen()->visibleSelection() &&
                   bookingsScreen()->visibleSelection()->local_booking_id == std::optional<std::string>(id) &&
                   bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_open"))->isEnabled();
        })) << view->state().statusMessage();
        screen = bookingsScreen();
    };
    // The ink of an item's label, drawn on the item's own background.
    const auto label = [&](const char* name) {
        QWidget* item = screen->findChild<QWidget*>(QString::fromLatin1(name));
        // The item is returned with the label's rectangle, so darkestInk can draw the item with
        // its background and still look at the text alone.
        return std::make_pair(item, item->findChild<QLabel*>(QStringLiteral("toolbar-action-label"))->geometry());
    };
    const auto ink = [&](const std::pair<QWidget*, QRect>& part) { return darkestInk(part.first, part.second); };
    ASSERT_NO_FATAL_FAILURE(select("bk-two"));
    EXPECT_TRUE(screen->findChild<QWidget*>(QStringLiteral("bookings_issue"))->isEnabled());
    // The reference for the comparisons below. Measuring it in the same run keeps the test free of
    // fixed colours, which depend on the theme and on how the text is drawn.
    const int enabledInk = ink(label("bookings_open"));
    // Enabled entries may differ by less than 20 steps, while disabled ones must be more than 40
    // lighter. With a reference of 30, an enabled label stays under 50 and a disabled one has to
    // be above 70.
    EXPECT_LT(ink(label("bookings_issue")), enabledInk + 20);
    // Copied now, because the record is needed later to find the row whose menu is opened.
    const BookingRecord gone = *shownBooking("bk-gone");
    ASSERT_NO_FATAL_FAILURE(select("bk-gone"));
    EXPECT_FALSE(screen->findChild<QWidget*>(QStringLiteral("bookings_issue"))->isEnabled());
    EXPECT_GT(ink(label("bookings_issue")), enabledInk + 40);
    EXPECT_GT(ink(label("bookings_cancel")), enabledInk + 40);

    // Its row menu: "Выдать бронь", "Не явился" and "Отменить бронь" are
    // disabled and drawn so.
    QWidget* row = screen->findChild<QWidget*>(BookingsScreen::rowName(gone));
    // The event is sent straight to the row, with its centre in the row's own and in screen
    // coordinates, since the menu opens at a screen position.
    QContextMenuEvent press(QContextMenuEvent::Mouse, row->rect().center(), row->mapToGlobal(row->rect().center()));
    QApplication::sendEvent(row, &press);
    QMenu* menu = nullptr;
    // The menu is a popup and is not found as a child of the screen. The application knows which
    // popup is active.
    ASSERT_TRUE(runUntil([&] {
        menu = qobject_cast<QMenu*>(QApplication::activePopupWidget());
        return menu != nullptr && menu->isVisible();
    }));
    // Finds an entry by its object name and gives null if there is none. The cast is needed
    // because both returns of a lambda must have the same type.
    const auto entry = [&](const char* id) {
        for (QAction* action : menu->actions())
            if (action->objectName() == QStringLiteral("context-action-") + QLatin1String(id)) return action;
        return static_cast<QAction*>(nullptr);
    };
    // All four entries have to exist before the lines below use them without a check.
    for (const char* id : {"activate", "no_show", "cancel", "open"}) ASSERT_NE(entry(id), nullptr) << id;
    EXPECT_FALSE(entry("activate")->isEnabled());
    EXPECT_TRUE(entry("open")->isEnabled());
    // The menu draws its text in its own style, so it gets its own reference and does not use the
    // one from the toolbar.
    const int menuInk = darkestInk(menu, menu->actionGeometry(entry("open")));
    for (const char* id : {"activate", "no_show", "cancel"})
        EXPECT_GT(darkestInk(menu, menu->actionGeometry(entry(id))), menuInk + 40) << id;
    // An open popup holds the mouse and the keyboard, so it is closed before the tear-down starts.
    menu->close();
    spinPending();
}

// One shell is taken through a series of reloads, and the totals are carried along. A sound
// belongs to a booking that the previous check did not have, while the card shows what is open and
// not yet closed by the cashier.
TEST_F(BookingsWindowTest, NewWebSiteBookingsSoundAndShowTheirCornerCardOverTheFrame) {
    RecordingChannel channel;
    signIn();
    // Connected after the sign-in, so calls made during it are not in the record and the sounds
    // are counted from 0.
    view->state().windowChannel = &channel;
    seedSecondBike();
    // The sign-in's load was the silent first check: a web-site booking
    // that comes after it sounds once, and a reload that finds it again
    // stays silent.
    EXPECT_EQ(bookingCard(), nullptr);
    // Nothing in the seeded row but its comment text can mark it as a booking from the web site.
    // The later ones use other wordings and a lower-case spelling.
    seedBooking("web-old", kSecondBike, "2026-01-01T08:00:00Z", "SITE_BOOKING: 11");
    reload();
    EXPECT_EQ(channel.sounds(), 1);
    ASSERT_NE(bookingCard(), nullptr);
    // With a single booking there are no others to count, so the label is absent and does not show
    // a zero.
    EXPECT_EQ(bookingCard()->findChild<QLabel*>(QStringLiteral("site_popup_more")), nullptr);
    reload();
    EXPECT_EQ(channel.sounds(), 1);
    // Cancelled it drops out (no card, no sound); open again it is new again.
    seedBooking("web-old", kSecondBike, "2026-01-01T08:00:00Z", "SITE_BOOKING: 11", "cancelled");
    reload();
    EXPECT_EQ(bookingCard(), nullptr);
    // Dropping out makes no sound, but the booking is also forgotten. That is why the same id
    // counts as new when it is open again, and the total goes to 2.
    EXPECT_EQ(channel.sounds(), 1);
    seedBooking("web-old", kSecondBike, "2026-01-01T08:00:00Z", "SITE_BOOKING: 11");
    reload();
    EXPECT_EQ(channel.sounds(), 2);
    ASSERT_NE(bookingCard(), nullptr);
    // A newer one and a cancelled one arrive: one more sound; the newest
    // shows with the count of the rest; the cancelled one never counts.
    seedBooking("web-new", kWindowBike, "2026-01-01T09:30:00Z", "online booking from the form");
    // This one was created at 10:00, later than the 09:30 of the booking before it. If cancelled
    // bookings were considered, it would take the card's title or raise the count of the others to
    // 2.
    seedBooking("web-cancelled", kWindowBike, "2026-01-01T10:00:00Z", "site_booking: 13", "cancelled");
    reload();
    EXPECT_EQ(channel.sounds(), 3);
    QWidget* card = bookingCard();
    ASSERT_NE(card, nullptr);
    EXPECT_EQ(cardText(card, "site_popup_heading"), QStringLiteral("Новая бронь с сайта"));
    // Of the two open bookings, the one created at 09:30 is shown and the one from 08:00 is
    // counted as the rest. Its bike is the fixture's, so the title names that bike.
    EXPECT_EQ(cardText(card, "site_popup_title"), QStringLiteral("Stels Navigator 500"));
    EXPECT_TRUE(cardText(card, "site_popup_client").startsWith(QStringLiteral("Кузнецов Алексей")))
        << cardText(card, "site_popup_client").toStdString();
    // The point, the local start "до " the local end, the prepayment.
    const auto local = [](const char* utc) {
        // The expected text is computed in the time zone of the machine that runs the test, as the
        // card does it. In a zone three hours ahead of UTC, 09:00 becomes "02.01 12:00".
        return QDateTime::fromString(QString::fromLatin1(utc), Qt::ISODate)
            .toLocalTime()
            .toString(QStringLiteral("dd.MM HH:mm"));
    };
    const QString details = cardText(card, "site_popup_details");
    // Compared from the end, because the name of the point stands at the front and belongs to the
    // fixture's data.
    EXPECT_TRUE(details.endsWith(QStringLiteral(" · ") + local("2026-01-02T09:00:00Z") + QStringLiteral(" до ") +
                                 local("2026-01-02T11:00:00Z") + QStringLiteral(" · 300\u00a0₽")))
        << details.toStdString();
    EXPECT_EQ(cardText(card, "site_popup_more"), QStringLiteral("Еще броней с сайта: 1"));
    // It sits in the frame's bottom-right corner, 18 from both edges.
    QWidget* corner = view->findChild<QWidget*>(QStringLiteral("workspace_alerts_corner"));
    ASSERT_NE(corner, nullptr);
    EXPECT_TRUE(corner->isVisible());
    QWidget* content = view->content();
    // The right edge of a QRect is its last pixel, x + width - 1, hence the extra 1. In a content
    // 1000 wide with the last pixel at 981, the gap is 1000 - 981 - 1 = 18. The bottom edge works
    // the same way.
    EXPECT_EQ(content->width() - corner->geometry().right() - 1, 18);
    EXPECT_EQ(content->height() - corner->geometry().bottom() - 1, 18);
    // The training tour's offer would lie over the corner: «Не сейчас».
    for (QPushButton* button : host->findChildren<QPushButton*>())
        if (button->isVisible() && button->text() == QStringLiteral("Не сейчас")) click(button);
    spinPending();
    shots(*host, QStringLiteral("web_site_booking_card"));
    // Restyled in the other theme, the corner keeps its place and size.
    corner = view->findChild<QWidget*>(QStringLiteral("workspace_alerts_corner"));
    // The corner was fetched again after the two changes of theme. A corner that had not been laid
    // out anew would fall outside this range or lose its distance to the edge.
    EXPECT_GE(corner->width(), 330);
    EXPECT_LE(corner->width(), 390);
    EXPECT_EQ(content->width() - corner->geometry().right() - 1, 18);

    // A click on the card: the bookings section with the booking selected,
    // the status line names the bike; the card stays.
    card = bookingCard();
    click(card);
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr; })) << view->state().statusMessage();
    EXPECT_EQ(view->state().statusMessage(), "Открыта онлайн-бронь: Stels Navigator 500");
    // The selection is kept in the shell's state, so it is checked there and does not depend on
    // which rows the list happens to show.
    ASSERT_TRUE(view->state().selectedBooking.has_value());
    EXPECT_EQ(view->state().selectedBooking->local_booking_id.value_or(""), "web-new");
    ASSERT_NE(bookingCard(), nullptr);

    // "Закрыть" shows the older one without a count, then none.
    click(bookingCard()->findChild<QWidget*>(QStringLiteral("site_popup_close")));
    ASSERT_TRUE(runUntil([this] {
        return bookingCard() != nullptr &&
               cardText(bookingCard(), "site_popup_title") == QStringLiteral("Forward Sporting");
    }));
    // The older booking is now the last one, so the card is back to having no count.
    EXPECT_EQ(bookingCard()->findChild<QLabel*>(QStringLiteral("site_popup_more")), nullptr);
    click(bookingCard()->findChild<QWidget*>(QStringLiteral("site_popup_close")));
    ASSERT_TRUE(runUntil([this] { return bookingCard() == nullptr; }));
    // Closed stays closed over a reload; nothing new, no sound.
    reload();
    EXPECT_EQ(bookingCard(), nullptr);
    // The total is still 3. Closing cards makes no sound, and neither does the reload that finds
    // the same bookings again.
    EXPECT_EQ(channel.sounds(), 3);
    // The channel is a local of this test, while the shell lives on until the tear-down. The
    // pointer is cleared so that the shell has no channel to call after this one is gone.
    view->state().windowChannel = nullptr;
}

TEST_F(BookingsWindowTest, AFreeSlotOfTheBoardOpensTheNewBookingFormWithItsBikeAndTime) {
    signIn();
    seedSecondBike();
    reload();
    // The rentals section on its board.
    const std::optional<std::string> user = view->runtime().session.preferences->boundUser();
    // The key of the stored view contains the user, so the preferences must already be bound to
    // the one who signed in.
    ASSERT_TRUE(user.has_value());
    // The row goes directly into the settings table and replaces an earlier choice. The section
    // reads it when it is opened, so it has to be written before the section is opened again.
    database->open()->execute("INSERT OR REPLACE INTO app_meta (key, value) VALUES ('ui.user." + *user +
                              ".rental.view', 'board')");
    // The section is opened again (another section in between) and opens
    // where it was left.
    view->state().applyChange([this] { view->state().selectedSection = AppSection::home; });
    // The turns between the two changes let the home section really appear. Without them both
    // changes could fall into one update, and the rentals section would not be opened anew.
    for (int turn = 0; turn < 3; ++turn) spinPending();
    view->state().applyChange([this] { view->state().selectedSection = AppSection::rental; });
    // The section and its board can both be absent while the frame is being rebuilt, so null is a
    // normal answer that the wait simply tries again.
    const auto board = [this]() -> RentalScheduleBoard* {
        RentalsScreen* list = rentalsScreen();
        return list == nullptr ? nullptr : list->board();
    };
    ASSERT_TRUE(runUntil([&] { return board() != nullptr && board()->isVisible(); }));
    // The board offers the booking road the bookings section bound.
    ASSERT_TRUE(static_cast<bool>(board()->actions().newBookingFromSlot));
    // The record comes from the board's own list, so it is the same one a tap would hand over. If
    // no bike has the name, the record stays as constructed and the check below stops the test.
    InventoryItemRecord bike;
    for (const InventoryItemRecord& each : board()->bikes())
        if (each.name == "Forward Sporting") bike = each;
    ASSERT_EQ(bike.name, "Forward Sporting");
    // A start taken from the clock, usually not a whole hour. The form must keep it exactly as
    // given and not replace it with the time it proposes by itself.
    const Instant start = clock.now() + std::chrono::hours(3);
    // The action is called directly, without a tap on the drawn slot. The last value is the length
    // in minutes: from 15:00 the form has to end at 16:30.
    board()->actions().newBookingFromSlot(NewBookingSlot{bike, start, 90});
    ASSERT_TRUE(runUntil([this] { return bookingForm() != nullptr; })) << view->state().statusMessage();
    NewBookingDialog* form = bookingForm();
    ASSERT_EQ(form->state().items.size(), 1u);
    EXPECT_EQ(form->state().items.front().name, "Forward Sporting");
    EXPECT_EQ(form->state().start, start);
    EXPECT_EQ(form->state().end, start + std::chrono::minutes(90));
    EXPECT_EQ(view->state().statusMessage(), "Новая бронь: выберите клиента, велосипед и время");
    // The form opens over the rentals section, which stays on screen.
    EXPECT_NE(rentalsScreen(), nullptr);
}

TEST_F(BookingsWindowTest, TheBookingsRefreshTakesTheRentalDataAgainAndReportsTheCounts) {
    signIn();
    static_cast<void>(openSection(&view->state(), AppSection::bookings));
    ASSERT_TRUE(runUntil([this] { return bookingsScreen() != nullptr && !view->state().busy; }))
        << view->state().statusMessage();
    // The server has nothing new; the point's snapshot carries no table.
    server.route("GET", "/api/sync/snapshot", FakeResponse::json(200, serving::snapshotAnswer(3, Json::object())));
    server.route("GET", "/api/sync/pull", FakeResponse::json(200, serving::feedPageAnswer(3, {})));
    server.route("POST", "/api/sync/ack", FakeResponse::json(200, serving::acknowledgementAnswer()));
    // Forgets the traffic of the sign-in, so that the search for pull and push below sees just
    // what the button caused.
    server.clearRequests();
    click(bookingsScreen()->findChild<QWidget*>(QStringLiteral("bookings_refresh")));
    const std::string prefix = "Прокат обновлен из Next API: ";
    // The start of the text is enough to know that the refresh is over. The counts behind it are
    // compared afterwards, so a wrong count gives a readable difference and not a timeout.
    ASSERT_TRUE(runUntil([&] { return view->state().statusMessage().rfind(prefix, 0) == 0; }))
        << view->state().statusMessage() << "\n"
        << server.requestLog();
    // The counts are taken from the lists the shell now holds, not written as fixed numbers, so
    // the test does not depend on how many bikes the fixture seeds. "принято 0" follows from the
    // empty page that the pull returns.
    const WorkspaceLists& lists = view->state().lists.workspace;
    EXPECT_EQ(view->state().statusMessage(), prefix + "принято 0, свободно " + std::to_string(lists.freeBikeCount) +
                                                 ", активно " + std::to_string(lists.openRentals.size()));
    // The refresh goes one way: it has to ask the server for changes and must not send the local
    // queue, which is left to a sync.
    bool pulled = false;
    bool pushed = false;
    for (const RecordedRequest& request : server.requests()) {
        pulled = pulled || request.path == "/api/sync/pull";
        pushed = pushed || request.path == "/api/sync/push";
    }
    EXPECT_TRUE(pulled) << server.requestLog();
    EXPECT_FALSE(pushed) << server.requestLog();
}

}  // namespace
}  // namespace nurv::testing
