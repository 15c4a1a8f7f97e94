#include "ui/screen_state/screen_state.h"

#include "../../navigation/preference_store_fixture.h"
#include "support/fake_clock.h"

#include <QLineEdit>
#include <QTest>
#include <QVariantList>

#include <gtest/gtest.h>

#include <set>
#include "support/async_test.h"

namespace nurv {
namespace {

Instant fifthOfMarchLocal() { return *Instant::fromLocalFields({2025, 3, 5, 10, 30, 0, 0}); }

class ScreenStateTest : public testing::PreferenceStoreTest {
protected:
    void SetUp() override {
        PreferenceStoreTest::SetUp();
        context.clock = &clock;
    }
    std::unique_ptr<ScreenState> create(std::string_view name) { return createScreenState(name, context); }

    testing::FakeClock clock{fifthOfMarchLocal()};
    ScreenStateContext context;
};

TEST_F(ScreenStateTest, InitialValuesAndTheirPreferenceKeys) {
    const struct {
        const char* state;
        const char* field;
        QVariant value;
        const char* key;  // "" for none
    } cases[] = {
        {"RentalsScreenState", "view", QStringLiteral("list"), "rental.view"},
        {"RentalsScreenState", "sortKey", QStringLiteral("start"), "rental.sort.key"},
        {"RentalsScreenState", "ascending", false, "rental.sort.asc"},
        {"RentalsScreenState", "boardZoom", 1.0, "rental.schedule.zoom"},
        {"RentalsScreenState", "boardCreationMode", QStringLiteral("rental"), ""},
        {"ClientsListScreenState", "sortKey", QString(), "clients.sort.key"},
        {"ClientsListScreenState", "ascending", true, "clients.sort.asc"},
        {"PartsListScreenState", "hideZeroStock", false, "parts.hide_zero"},
        {"ServiceCatalogScreenState", "ascending", true, "services.sort.asc"},
        {"RepairsListScreenState", "sortKey", QString(), "repair.sort.key"},
        {"CashScreenState", "sortKey", QStringLiteral("date"), "cash.sort.key"},
        {"CashScreenState", "ascending", false, "cash.sort.asc"},
        {"ActivityAuditScreenState", "sortColumn", QStringLiteral("date"), ""},
        {"ActivityAuditScreenState", "ascending", false, ""},
        {"PersonalSettingsState", "startSection", QStringLiteral("home"), "workspace.start"},
        {"PersonalSettingsState", "loading", true, ""},
        {"NavigationSidebarState", "expanded", true, "navigation.expanded"},
        {"ShopScreenState", "section", QStringLiteral("all"), "shop.section"},
        {"AppearanceSettingsState", "selectedSection", QStringLiteral("interface"), ""},
        {"AppearanceSettingsState", "interfaceScaleLabel", QStringLiteral("100%"), ""},
        {"RentalExtensionDialogState", "extensionSteps", 1, ""},
        {"RentalExtensionDialogState", "paymentChoice", QStringLiteral("transfer"), ""},
        {"RentalAnnulmentDialogState", "annulmentKind", QStringLiteral("test"), ""},
        {"NewRentalFormState", "paymentMethod", QStringLiteral("cash"), ""},
        {"BookingIssueDialogState", "paymentMethodLabel", QStringLiteral("Карта"), ""},
        {"SettingsProfileEditorState", "validityDays", 90, ""},
        {"SettingsProfileEditorState", "statusText", QStringLiteral("Подключаемся к серверу настроек…"), ""},
        {"InventoryMultiPickerState", "statusFilter", QStringLiteral("free"), ""},
        {"DurationWheelPickerState", "lastScrollDirection", 1, ""},
        {"MandatoryUpdateDialogState", "statusText", QStringLiteral("Готовлю обязательное обновление..."), ""},
        {"PartnerFleetStatsState", "periodLabel", QStringLiteral("Всё время"), ""},
        {"RemoteScreenViewerState", "windowMode", QStringLiteral("normal"), ""},
        {"SelectFieldState", "menuOpensBelow", true, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + "." + c.field);
        auto state = create(c.state);
        EXPECT_EQ(state->value(c.field), c.value);
        EXPECT_EQ(state->preferenceKeyOf(c.field).value_or(""), c.key);
    }
}

TEST_F(ScreenStateTest, InitialTextsOfControllers) {
    const struct {
        const char* state;
        const char* text;
        const char* initial;
    } cases[] = {
        {"RentalExtensionDialogState", "basis", "Клиент оплатил продление переводом"},
        {"LayoutChangeReasonDialogState", "reason", "Настройка интерфейса Windows для сотрудников"},
        {"CategoryTariffFormState", "tariffName", "Основной тариф"},
        {"CategoryTariffFormState", "text3", "60"},
        {"CategoryTariffFormState", "text6", "30"},
        {"PromoCodeFormState", "text4", "10"},
        {"AppearanceSettingsState", "referralSources",
         "2ГИС\nЯндекс\nИнтернет\nВК\nСарафан\nПроходили мимо\nСвой вариант ответа"},
        {"CashScreenState", "periodFrom", ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.state) + "." + c.text);
        EXPECT_EQ(create(c.state)->text(c.text).text(), QString::fromUtf8(c.initial));
    }
    EXPECT_EQ(create("PromoCodeFormState")->textNames().size(), 6u);
    EXPECT_EQ(create("NewClientDialogState")->textNames().size(), 5u);
    EXPECT_EQ(create("DepositReturnDialogState")->focusNode().label(), "nurv3-search");
    EXPECT_EQ(create("RentalsScreenState")->scrollControllerCount(), 4u);
    EXPECT_EQ(rentalExtensionBasisText("cash"), "Клиент оплатил продление наличными");
    EXPECT_EQ(rentalExtensionBasisText("later"), "Продление согласовано с клиентом, оплата позже");
}

TEST_F(ScreenStateTest, PeriodsDefaultToTodayOrTheStoredFilter) {
    for (const char* name : {"RentalsScreenState", "BookingsScreenState", "RepairsListScreenState"}) {
        SCOPED_TRACE(name);
        auto state = create(name);  // no preference store at all
        EXPECT_EQ(state->text("periodFrom").text(), QStringLiteral("05.03.2025"));
        EXPECT_EQ(state->text("periodTo").text(), QStringLiteral("05.03.2025"));
    }
    context.preferences = store.get();
    store->persistListFilterValue("rental.date.from", "01.02.2025");  // nobody signed in: not kept
    EXPECT_EQ(create("RentalsScreenState")->text("periodFrom").text(), QStringLiteral("05.03.2025"));

    store->bindPreferenceUser(std::string("4"));
    store->persistListFilterValue("rental.date.from", "01.02.2025");
    store->persistListFilterValue("bookings.date.to", "не дата");  // taken unchanged
    auto rentals = create("RentalsScreenState");
    EXPECT_EQ(rentals->text("periodFrom").text(), QStringLiteral("01.02.2025"));
    EXPECT_EQ(rentals->text("periodTo").text(), QStringLiteral("05.03.2025"));
    EXPECT_EQ(create("BookingsScreenState")->text("periodTo").text(), QStringLiteral("не дата"));
}

TEST_F(ScreenStateTest, EmployeeStatisticsPeriod) {
    context.preferences = store.get();
    store->bindPreferenceUser(std::string("4"));
    EXPECT_EQ(create("EmployeeControlStatsState")->value("periodDays"), 1);  // missing key
    const struct {
        const char* stored;
        int days;
    } cases[] = {{"7", 7}, {"90", 90}, {"1", 1}, {"30", 30}, {"14", 1}, {"семь", 1}, {"", 1}, {"7d", 1}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.stored);
        store->persistListFilterValue("superadmin.employee_control.days", c.stored);
        EXPECT_EQ(create("EmployeeControlStatsState")->value("periodDays"), c.days);
    }
}

TEST_F(ScreenStateTest, ComputedClockValuesAndFreshIdentifiers) {
    clock.setNow(Instant::fromMicrosSinceEpoch(1741170600123999));
    EXPECT_EQ(create("ClubCardAccessPanelState")->value("clockBase").toLongLong(), 1741170600);
    EXPECT_EQ(create("RentalsScreenState")->value("currentTimeMark").toLongLong(), 1741170600123999);

    auto first = create("NewRentalFormState");
    auto second = create("NewRentalFormState");
    const std::set<QString> ids{first->value("submissionId").toString(), first->value("secondSubmissionId").toString(),
                                second->value("submissionId").toString(),
                                second->value("secondSubmissionId").toString()};
    EXPECT_EQ(ids.size(), 4u);
    EXPECT_EQ(first->value("submissionId").toString().size(), 36);
}

TEST_F(ScreenStateTest, LateFieldsRaiseUntilStartUpAssignsThem) {
    auto rentals = create("RentalsScreenState");
    EXPECT_FALSE(rentals->isAssigned("shownBoardDay"));
    try {
        (void)rentals->late("shownBoardDay");
        FAIL() << "no late-initialisation error";
    } catch (const ScreenStateLateFieldError& error) {
        EXPECT_NE(std::string(error.what()).find("shownBoardDay"), std::string::npos);
    }
    rentals->assignLate("shownBoardDay", QStringLiteral("05.03.2025"));
    EXPECT_EQ(rentals->late("shownBoardDay"), QStringLiteral("05.03.2025"));
    EXPECT_THROW((void)rentals->late("noSuchField"), ArgumentError);
    EXPECT_THROW((void)rentals->value("shownBoardDay"), ArgumentError);
    EXPECT_EQ(create("NewRentalFormState")->value("flag1"), true);
    EXPECT_THROW((void)create("NewBookingFormState")->late("late11"), ScreenStateLateFieldError);
    EXPECT_THROW((void)create("NoSuchState"), ArgumentError);
}

// Every name a release step gives must be something the row creates or that
// start-up attaches; names are unique.
TEST(ScreenStateTableTest, RowsAreConsistent) {
    std::set<std::string> names;
    for (const ScreenStateRow& row : screenStateTable()) {
        SCOPED_TRACE(row.name);
        EXPECT_TRUE(names.insert(row.name).second);
        for (const ReleaseStep& step : row.release) {
            if (step.kind == ReleaseKind::textController) {
                EXPECT_TRUE(std::any_of(row.texts.begin(), row.texts.end(), [&](const TextSeed& t) {
                    return t.name == step.name;
                })) << step.name;
            }
            if (step.kind == ReleaseKind::allTextControllers) {
                EXPECT_FALSE(row.texts.empty());
            }
            if (step.kind == ReleaseKind::scrollControllers) {
                EXPECT_GT(row.scrollControllers, 0);
            }
            if (step.kind == ReleaseKind::focusNode) {
                EXPECT_NE(std::find(row.focusNodes.begin(), row.focusNodes.end(), step.name), row.focusNodes.end());
            }
        }
    }
    EXPECT_GT(names.size(), 100u);
}

TEST_F(ScreenStateTest, ReleaseGivesBackWhatTheRowListsOnce) {
    auto rentals = create("RentalsScreenState");
    int fired = 0;
    rentals->attachTimer("timer", std::make_unique<ScheduledCall>(clock, std::chrono::seconds(30), [&] { ++fired; }));
    std::function<void()> release = rentals->releaser();
    release();
    release();  // a second release finds nothing left
    clock.advance(std::chrono::minutes(5));
    EXPECT_EQ(fired, 0);
    EXPECT_FALSE(rentals->mounted());
    for (const std::string& name : rentals->textNames()) EXPECT_TRUE(rentals->text(name).released()) << name;
    for (std::size_t i = 0; i < 4; ++i) EXPECT_TRUE(rentals->scrollController(i).released());

    auto grid = create("ScheduleMonthGridState");
    grid->release();
    EXPECT_EQ(grid->value("requestGeneration"), 1);  // a late load sees another generation

    auto tariffs = create("TariffEditorDialogState");
    tariffs->release();  // nothing attached by start-up: the detach step is skipped
    EXPECT_TRUE(tariffs->text("newCategoryName").released());

    auto annulment = create("RentalAnnulmentDialogState");  // releases nothing of its own
    annulment->release();
    EXPECT_FALSE(annulment->text("reason").released());
}

TEST_F(ScreenStateTest, ReleaseRunsInTheRowsOrder) {
    auto viewer = create("RemoteScreenViewerState");
    std::vector<std::string> order;
    for (const char* name : {"session", "controlSession", "keyboardHandler"}) {
        viewer->attachDetach(name, [&order, name] { order.emplace_back(name); });
    }
    int fired = 0;
    viewer->attachTimer("timer1", std::make_unique<ScheduledCall>(clock, std::chrono::seconds(1), [&] { ++fired; }));
    viewer->attachDetach("focusProbe", [] {});
    viewer->release();
    clock.advance(std::chrono::seconds(5));
    EXPECT_EQ(fired, 0);
    EXPECT_EQ(order, (std::vector<std::string>{"keyboardHandler", "controlSession", "session"}));
    EXPECT_TRUE(viewer->focusNode().released());
}

TEST_F(ScreenStateTest, ViewsBindToTheControllers) {
    auto state = create("KnowledgeBaseState");
    QLineEdit field;
    bindTextField(field, state->text("search"));
    field.setText(QStringLiteral("велосипед"));
    EXPECT_EQ(state->text("search").text(), QStringLiteral("велосипед"));
    state->text("search").setText(QStringLiteral("шлем"));
    EXPECT_EQ(field.text(), QStringLiteral("шлем"));

    auto search = create("DepositReturnDialogState");
    QWidget window;
    auto* input = new QLineEdit(&window);
    new QLineEdit(&window);
    bindFocusNode(*input, search->focusNode());
    window.show();
    ASSERT_TRUE(nurv::testing::waitForWindowExposed(&window));
    window.activateWindow();
    search->focusNode().requestFocus();
    EXPECT_TRUE(input->hasFocus());
}

}  // namespace
}  // namespace nurv
