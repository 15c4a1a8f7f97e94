// The signed contract view over scripted loads on the fake clock: the saved
// copy first with its notices, the server's answer, a rental without a
// contract, an offline failure keeping the copy, access lost within 250 ms
// (also while a load runs), the money and time texts, and screenshots.

#include "rentals/screens/contracts/signed_contract_view.h"

#include "core/base/errors.h"

#include "core/async/async_completion.h"
#include "support/async_test.h"
#include "support/fake_clock.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTabWidget>

#include <gtest/gtest.h>

namespace nurv {
namespace {

// Drives a SignedContractView with a scripted load function and checks its notices, tabs and
// central text. The fixture's open() builds and starts a view, which first asks for the saved copy
// and then for the server's answer, and the loads read the fixture's fields as they run. Tests
// therefore set the fields before open(), or hold the server load at a gate and change them while
// it waits. The check of access runs on the fake clock and needs the test to advance it. The
// sample's digest is filler and does not fit its document.
LoadedRentalContract sampleContract(bool savedCopy) {
    LoadedRentalContract contract;
    contract.offer.contract_id = "c-1";
    contract.offer.version = 2;
    contract.offer.state = "signed";
    contract.offer.document_sha256 = std::string(64, 'c');
    contract.offer.document =
        Json{{"text", "Договор проката № 7\n1. Арендатор принимает велосипед в исправном состоянии."},
             {"terms",
              {{"client_name", "Иванова Анна"},
               {"point_name", "Набережная"},
               {"start_time", "2026-03-01T09:00:00Z"},
               {"planned_end_time", "2026-03-01T11:00:00Z"},
               {"total_amount", 1234567.5},
               {"paid_amount", "0"},
               {"items", Json::array({Json{{"bike_name", "Stels Navigator"},
                                           {"inventory_number", "007"},
                                           {"serial_number", "SN-1"},
                                           {"price", 1500}},
                                      Json{{"bike_name", "Шлем"}, {"price", "12345.5"}}})}}}};
    contract.offer.receipt = Json{{"id", "receipt-1"}, {"accepted_at", "2026-03-01T09:05:00Z"}};
    contract.savedAt = *Instant::parseIso8601("2026-03-01T09:06:00Z");
    // The one field in which a saved copy and a server answer from this function differ, so a
    // difference in the notices comes from it.
    contract.savedCopy = savedCopy;
    return contract;
}

TEST(SignedContractTextsTest, MoneyAndTimeTexts) {
    // Text that holds a number is treated like the number. 999.999 rounds to 1000.00, the carry
    // opens a new group of thousands and zero kopecks are left out, which gives "1 000 ₽". "1e400"
    // is beyond the range of a double and gives the dash, as do null and plain words.
    const std::pair<Json, const char*> money[] = {
        {Json(1234567.5), "1 234 567,50 ₽"},
        {Json(1500), "1 500 ₽"},
        {Json("12345.5"), "12 345,50 ₽"},
        {Json(0), "0 ₽"},
        {Json("abc"), "—"},
        {Json(), "—"},
        {Json("1e400"), "—"},
        // Past the bound of money: no amount, never hundreds of digits.
        {Json(1e300), "—"},
        {Json(999.999), "1 000 ₽"},
        {Json(-2500.25), "-2 500,25 ₽"},
    };
    for (const auto& [value, text] : money) EXPECT_EQ(formatContractMoney(value), text) << value.dump();
    EXPECT_EQ(formatContractTime(Json("not a time")), "—");
    EXPECT_EQ(formatContractTime(Json()), "—");
    // The view shows local time, so the expected text is worked out in the machine's own zone. In
    // UTC it would be "01.03.2026 09:05"; a fixed string would fail elsewhere.
    const CalendarFields local = Instant::parseIso8601("2026-03-01T09:05:00Z")->toLocal().fields();
    char expected[32];
    std::snprintf(expected, sizeof expected, "%02d.%02d.%04d %02d:%02d", local.day, local.month, local.year, local.hour,
                  local.minute);
    EXPECT_EQ(formatContractTime(Json("2026-03-01T09:05:00Z")), expected);
}

class SignedContractViewTest : public ::testing::Test {
protected:
    // The view goes while the fields its functions read still exist. Dark mode is not a property
    // of the view, so it is switched back for the tests that follow.
    void TearDown() override {
        view.reset();
        setAppDarkMode(false);
    }
    // May be called several times in one test: the new view replaces the old one, while loads and
    // log keep growing. On return both loads have run, unless the server load is held at the gate.
    void open() {
        SignedContractViewInputs inputs;
        inputs.load = [this](bool online) -> QCoro::Task<std::optional<LoadedRentalContract>> {
            loads.push_back(online);
            // Only the server load waits here, so the saved copy is already on screen while it is
            // held. The fields below are read after the wait, so a held load ends with what they
            // contain at its release.
            if (online && holdOnline) co_await gate;
            if (online && onlineOther) std::rethrow_exception(onlineOther);
            // The saved copy's failure has its own text, "нет копии", and is never transient. If
            // that text appeared in the view, a test expecting the server's message would notice.
            if (online ? onlineFails : offlineFails) {
                throw RentalContractLoadError(online ? onlineMessage : "нет копии", online && onlineTransient);
            }
            // Copies the fixture's answer, so that returning it leaves the field intact for
            // another load.
            std::optional<LoadedRentalContract> result = online ? onlineAnswer : offlineAnswer;
            co_return result;
        };
        inputs.accessAllowed = [this] { return allowed; };
        inputs.clock = &clock;
        inputs.log = [this](const std::string& line) { log.push_back(line); };
        view = std::make_unique<SignedContractView>(std::move(inputs));
        view->show();
        view->start();
        testing::spinPending();
    }
    // A missing label and an empty one both give an empty string, so an empty result means that
    // the notice shows nothing, not that its label is absent.
    QString noticeText(const char* name) {
        auto* label = view->findChild<QLabel*>(QString::fromLatin1(name) + QStringLiteral("-text"));
        return label != nullptr ? label->text() : QString();
    }
    QString placeholder() { return view->findChild<QLabel*>(QStringLiteral("signed-contract-placeholder"))->text(); }
    // isVisible() is true only when the parents are shown as well, which is why open() calls
    // show().
    bool tabsShown() { return view->findChild<QTabWidget*>(QStringLiteral("signed-contract-tabs"))->isVisible(); }

    testing::FakeClock clock;
    std::optional<LoadedRentalContract> offlineAnswer;
    std::optional<LoadedRentalContract> onlineAnswer;
    bool offlineFails = false;
    bool onlineFails = false;
    bool onlineTransient = true;
    std::string onlineMessage = "Нет соединения с сервером.";
    bool holdOnline = false;
    Completion<void> gate;
    bool allowed = true;
    // One entry per load in the order of the calls: false for the saved copy, true for the server.
    std::vector<bool> loads;
    // A failure of another kind than the loader's on the server load.
    std::exception_ptr onlineOther;
    std::vector<std::string> log;
    std::unique_ptr<SignedContractView> view;
};

TEST_F(SignedContractViewTest, TheSavedCopyStaysWithBothNoticesWhenTheServerCannotBeReached) {
    offlineAnswer = sampleContract(true);
    onlineFails = true;
    open();
    EXPECT_EQ(loads, (std::vector<bool>{false, true}));
    ASSERT_TRUE(view->contract());
    EXPECT_TRUE(tabsShown());
    EXPECT_TRUE(noticeText("signed-contract-saved-copy").startsWith(QStringLiteral("Сохранённая копия • ")));
    EXPECT_TRUE(noticeText("signed-contract-saved-copy")
                    .endsWith(QStringLiteral(". Актуальность статуса без связи не подтверждена.")));
    EXPECT_EQ(noticeText("signed-contract-error"), QStringLiteral("Нет соединения с сервером."));
    // The refresh button must be usable again after the failed load, so that the person can retry.
    EXPECT_TRUE(view->findChild<QPushButton*>(QStringLiteral("signed-contract-refresh"))->isEnabled());
    // Item names count from 0, so this is the second item, the one without an inventory or serial
    // number.
    auto* items = view->findChild<QWidget*>(QStringLiteral("signed-contract-item-1"));
    ASSERT_NE(items, nullptr);
    // The second item has neither numbers: its name and price only.
    QStringList texts;
    for (const QLabel* label : items->findChildren<QLabel*>()) {
        if (!label->text().isEmpty()) texts << label->text();
    }
    EXPECT_EQ(texts, (QStringList{QStringLiteral("Шлем"), QStringLiteral("12 345,50 ₽")}));
}

TEST_F(SignedContractViewTest, LoadOutcomesInTheCentre) {
    struct Case {
        const char* name;
        bool offlineFails;
        bool onlineFails;
        bool transient;
        bool online;
        const char* centre;
    };
    // In the first case both loads fail and the server's message takes the centre. In the second
    // the server load succeeds with an empty result, which means that there is no contract. In the
    // third a saved copy was found, but a lasting refusal removes it, whereas a transient one
    // would leave it on screen.
    const Case cases[] = {
        {"offline, no copy", true, true, true, false, "Нет соединения с сервером."},
        {"no contract", true, false, false, false, "У этого проката нет подписанного электронного договора."},
        {"copy refused by a lasting error", false, true, false, false,
         "Договор недоступен для этой учётной записи или точки."},
    };
    for (const Case& c : cases) {
        offlineAnswer = c.offlineFails ? std::nullopt : std::optional(sampleContract(true));
        offlineFails = c.offlineFails;
        onlineFails = c.onlineFails;
        onlineTransient = c.transient;
        onlineMessage = c.onlineFails && !c.transient ? "Договор недоступен для этой учётной записи или точки."
                                                      : "Нет соединения с сервером.";
        onlineAnswer.reset();
        open();
        EXPECT_FALSE(view->contract()) << c.name;
        EXPECT_EQ(placeholder(), QString::fromUtf8(c.centre)) << c.name;
    }
    // The server's copy replaces the saved one and drops its notice.
    offlineAnswer = sampleContract(true);
    // The last case left this set, and the server has to answer now.
    onlineFails = false;
    onlineAnswer = sampleContract(false);
    // Set on the server's answer only; the saved copy does not have it, so the notice below must
    // come from the new contract.
    onlineAnswer->annulled = true;
    open();
    ASSERT_TRUE(view->contract());
    EXPECT_TRUE(noticeText("signed-contract-saved-copy").isEmpty());
    EXPECT_EQ(noticeText("signed-contract-annulled"),
              QStringLiteral("Прокат аннулирован. Договор сохранён для истории."));
}

// The fixed sentence stands for a failure of another kind; its own text is
// logged.
TEST_F(SignedContractViewTest, AFailureOfAnotherKindIsToldByItsSentenceAndLogged) {
    // With no saved copy to keep, the sentence goes to the centre, where the test reads it.
    offlineFails = true;
    onlineOther = std::make_exception_ptr(StateError("contract view cursor missing"));
    open();
    EXPECT_FALSE(view->contract());
    EXPECT_EQ(placeholder(), QStringLiteral("Не удалось проверить договор. Обнови данные и попробуй ещё раз."));
    EXPECT_EQ(log, std::vector<std::string>{"signed_contract:check_failed contract view cursor missing"});
}

TEST_F(SignedContractViewTest, LostAccessBlanksTheViewForGoodAndDropsALateLoad) {
    offlineAnswer = sampleContract(true);
    // Keeps the server load unfinished, so that access is lost while the view is still busy.
    holdOnline = true;
    open();
    ASSERT_TRUE(view->contract());
    EXPECT_TRUE(view->busy());
    allowed = false;
    // At 249 ms the check has not run yet and the contract is still shown. One more millisecond
    // reaches 250 and blanks the view.
    clock.advance(std::chrono::milliseconds(249));
    EXPECT_TRUE(view->contract());
    clock.advance(std::chrono::milliseconds(1));
    EXPECT_FALSE(view->contract());
    EXPECT_TRUE(view->accessLost());
    EXPECT_EQ(placeholder(), QStringLiteral("Доступ изменился. Закрой окно и открой договор заново."));
    EXPECT_FALSE(view->findChild<QPushButton*>(QStringLiteral("signed-contract-refresh"))->isEnabled());
    // A good answer is ready for the held load, so if the view stays empty, it is because the view
    // dropped the answer.
    onlineAnswer = sampleContract(false);
    allowed = true;  // access back: still lost
    gate.setValue();
    testing::spinPending();
    EXPECT_FALSE(view->contract());
    clock.advance(std::chrono::seconds(1));
    EXPECT_FALSE(view->contract());
    // Still the two loads of open(): neither the return of access nor another second on the clock
    // starts a new one.
    EXPECT_EQ(loads.size(), 2U);
}

TEST_F(SignedContractViewTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // Set before open(), so that the view is built under the theme it is pictured in. The
        // failed server load keeps the copy, so the picture has both notices.
        setAppDarkMode(dark);
        offlineAnswer = sampleContract(true);
        onlineFails = true;
        open();
        view->resize(880, 700);
        EXPECT_TRUE(testing::saveScreenshot(
            *view, dark ? QStringLiteral("signed_contract_view_dark") : QStringLiteral("signed_contract_view_light")));
    }
}

}  // namespace
}  // namespace nurv
