// The drawn signing dialog over scripted answers on the fake clock: the code
// and PIN while awaited (and on the customer display of a second monitor),
// the expired code, the kept code of a refresh without it, the receipt wait,
// the confirmed signature and its result, a failed first load, and the
// customer window closed with the dialog. Screenshots light and dark.

#include "rentals/screens/signing/rental_contract_signing_dialog_view.h"

#include "core/platform/memory_customer_display_platform.h"
#include "rentals/screens/signing/contract_signing_window.h"
#include "support/async_test.h"
#include "support/customer_displays.h"
#include "support/fake_clock.h"
#include "support/temp_dir.h"
#include "ui/theme/app_colors.h"
#include "ui_screenshots.h"

#include <QLabel>
#include <QPushButton>
#include <QTest>
#include <QToolButton>

#include <gtest/gtest.h>

#include <deque>
#include <fstream>
#include <sstream>

namespace nurv {
namespace {

// Each test fills answers, calls open() and then moves the dialog on with tick(), reading the
// widgets, the call log and the customer page in between. Time passes only through the fake clock,
// so a poll happens when a test asks for it.
class SigningDialogTest : public testing::TempDirTest {
protected:
    void SetUp() override {
        TempDirTest::SetUp();
        // The page file is written under this directory, which is how a test can see that none was
        // made.
        platform.temporary = tempDir();
        platform.displays = testing::deskAndCustomerDisplays();
    }
    void TearDown() override {
        // The view goes first because its callbacks point into the fixture and its customer page
        // lives in the temporary directory. Dark mode is a setting of the whole application, so it
        // is put back for the tests that follow.
        view.reset();
        setAppDarkMode(false);
        TempDirTest::TearDown();
    }

    // The version is part of the URL, so a reissued code differs from the first. The expiry is
    // fixed when this is called, fifteen minutes from the fake clock's time then, and does not
    // move with later ticks.
    RentalContractSigningModel awaiting(int version = 1) {
        RentalContractSigningModel model;
        model.contract_id = "c-1";
        model.version = version;
        model.document_sha256 = std::string(64, 'a');
        model.signing_url = "https://sign.example/c-1/v" + std::to_string(version);
        model.pin = "4821";
        model.expires_at = clock.now() + std::chrono::minutes(15);
        model.text = "Договор проката № 1\nАрендатор принимает велосипед в исправном состоянии.";
        return model;
    }
    // The expiry inherited from awaiting() stays set, which does no harm since a signed status is
    // not expired by the clock.
    RentalContractSigningModel confirmed() {
        RentalContractSigningModel model = awaiting();
        model.state = RentalContractState::signed_;
        model.signing_url.clear();
        model.pin.clear();
        model.receipt_id = "receipt-1";
        model.accepted_at = clock.now();
        return model;
    }
    // The call is logged before the failure check, so failed calls count too. Answers are used up
    // from the front until one is left, and that one repeats for each later call; the queue must
    // therefore hold at least one when fail is off. The name is taken by value because a coroutine
    // keeps its own copy of such a parameter, while a reference to the caller's temporary could
    // dangle.
    QCoro::Task<RentalContractSigningModel> answer(std::string call) {
        calls.push_back(call);
        // Thrown inside a coroutine, this reaches the dialog when it awaits the task and not when
        // it calls the function.
        if (fail) throw std::runtime_error("connection refused");
        RentalContractSigningModel next = answers.size() > 1 ? answers.front() : answers.back();
        if (answers.size() > 1) answers.pop_front();
        co_return next;
    }
    // Needs answers to be filled beforehand, because the first load runs to its end in here. With
    // withWindow false no factory is set and the dialog has no way to make a customer window.
    void open(bool withWindow = true) {
        RentalContractSigningDialog dialog;
        dialog.clientName = "Иванова Анна Сергеевна";
        dialog.load = [this] { return answer("load"); };
        dialog.refresh = [this] { return answer("refresh"); };
        dialog.reissue = [this] { return answer("reissue"); };
        dialog.clock = &clock;
        if (withWindow) {
            dialog.customerWindowFactory = [this] {
                return createContractSigningWindow(customerWindowOperationsOf(platform, clock));
            };
        }
        // A second open() in one test replaces the earlier view, which is destroyed once the new
        // one has been built.
        view = std::make_unique<RentalContractSigningDialogView>(std::move(dialog));
        view->show();
        view->start();
        settle();
    }
    void settle() {
        // A failed ASSERT leaves this helper but not the calling test, so after a timeout the
        // checks that follow still run and may fail too.
        ASSERT_TRUE(testing::spinUntil([&] { return !view->session().running(); }));
        testing::spinPending();
    }
    // Two seconds is one polling interval: while the dialog polls, one tick adds one entry to
    // calls.
    void tick() {
        clock.advance(std::chrono::seconds(2));
        settle();
    }
    template <typename T>
    T* find(const char* name) {
        // Gives null when no child has that name. shown() takes that as hidden, whereas text() and
        // the clicks need the widget to exist.
        return view->findChild<T*>(QString::fromLatin1(name));
    }
    bool shown(const char* name) {
        QWidget* widget = find<QWidget>(name);
        // isVisible() also depends on the parents, so it says something only after the view itself
        // has been shown.
        return widget != nullptr && widget->isVisible();
    }
    QString text(const char* name) { return find<QLabel>(name)->text(); }
    // Reads the customer page from disk, so it sees what was last written there. It needs an open
    // customer window, or one that was open before the dialog closed.
    std::string page() {
        std::ifstream file(*view->session().customerWindow()->pageFile());
        std::stringstream content;
        content << file.rdbuf();
        return content.str();
    }

    testing::FakeClock clock;
    MemoryCustomerDisplayPlatform platform;
    std::deque<RentalContractSigningModel> answers;
    std::vector<std::string> calls;
    bool fail = false;
    // Declared last, so it is destroyed before the clock, platform and answers its callbacks use.
    std::unique_ptr<RentalContractSigningDialogView> view;
};

TEST_F(SigningDialogTest, ShowsTheCodeHereAndOnTheSecondDisplayThenContinuesWithTheConfirmedStatus) {
    RentalContractSigningModel withoutCode = awaiting();
    withoutCode.signing_url.clear();
    withoutCode.pin.clear();
    withoutCode.expires_at.reset();
    // The load gets the code, the first poll an answer without it, and the second poll the
    // confirmed signature, which then stays as the repeating answer.
    answers = {awaiting(), withoutCode, confirmed()};
    open();
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Ожидаем подтверждение клиента"));
    EXPECT_TRUE(shown("rental-contract-qr"));
    EXPECT_EQ(text("rental-contract-pin"), QStringLiteral("4821"));
    EXPECT_TRUE(text("rental-contract-expiry").startsWith(QStringLiteral("Код действует до ")));
    EXPECT_FALSE(shown("rental-contract-continue"));
    EXPECT_FALSE(shown("rental-contract-new-code"));
    EXPECT_TRUE(find<QToolButton>("rental-contract-text-toggle")->text().endsWith(QStringLiteral("версия 1")));
    ASSERT_EQ(platform.launches.size(), 1U);
    // The position is looked up by index, so adding or moving a launch argument before it breaks
    // this check.
    EXPECT_EQ(platform.launches[0].arguments[6], "--window-position=2540,110");
    EXPECT_NE(page().find("Подпишите договор проката"), std::string::npos);
    EXPECT_NE(page().find("Иванова Анна Сергеевна"), std::string::npos);

    // The refresh without the code keeps the code of this version.
    tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "refresh"}));
    EXPECT_EQ(text("rental-contract-pin"), QStringLiteral("4821"));
    EXPECT_TRUE(shown("rental-contract-qr"));

    tick();
    // The second poll brought the signature, so the code disappears here and the customer page
    // changes along with it.
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Договор подписан клиентом"));
    EXPECT_TRUE(text("rental-contract-accepted").startsWith(QStringLiteral("Подтверждено ")));
    EXPECT_FALSE(shown("rental-contract-qr"));
    EXPECT_NE(page().find("Договор подписан"), std::string::npos);
    tick();
    EXPECT_EQ(calls.size(), 3U);  // polling rests
    ASSERT_TRUE(shown("rental-contract-continue"));
    QTest::mouseClick(find<QPushButton>("rental-contract-continue"), Qt::LeftButton);
    // Continue closes the dialog as accepted and hands over the status that was confirmed, receipt
    // included.
    EXPECT_EQ(view->result(), QDialog::Accepted);
    ASSERT_TRUE(view->confirmedStatus().has_value());
    EXPECT_EQ(view->confirmedStatus()->receipt_id, "receipt-1");
    // Closing retired the customer window.
    EXPECT_TRUE(platform.runningProcesses().empty());
    // The page file outlives the browser process and now holds the closed text.
    EXPECT_NE(page().find("Окно подписания договора закрыто"), std::string::npos);
}

TEST_F(SigningDialogTest, AnExpiredCodeAsksForANewOneWhilePollingGoesOn) {
    RentalContractSigningModel shortCode = awaiting();
    // With three seconds to live, the code has one second left after the first tick and is one
    // second past its expiry after the second.
    shortCode.expires_at = clock.now() + std::chrono::seconds(3);
    answers = {shortCode};
    open();
    tick();
    EXPECT_TRUE(shown("rental-contract-qr"));
    tick();
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Срок действия кода истёк"));
    EXPECT_FALSE(shown("rental-contract-qr"));
    EXPECT_TRUE(shown("rental-contract-new-code-needed"));
    ASSERT_TRUE(shown("rental-contract-new-code"));
    EXPECT_NE(page().find("Код больше не действует"), std::string::npos);
    const std::size_t before = calls.size();
    tick();
    // An expired code is not a final state, so one more tick still makes one more request.
    EXPECT_EQ(calls.size(), before + 1);
    // The queue is replaced so that the reissue gets version 2, whose fifteen minutes count from
    // the present fake time.
    answers = {awaiting(2)};
    QTest::mouseClick(find<QPushButton>("rental-contract-new-code"), Qt::LeftButton);
    settle();
    EXPECT_EQ(calls.back(), "reissue");
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Ожидаем подтверждение клиента"));
    EXPECT_TRUE(shown("rental-contract-qr"));
    EXPECT_NE(page().find("Подпишите договор проката"), std::string::npos);
}

TEST_F(SigningDialogTest, ASignatureWithoutReceiptKeepsPollingWithoutContinue) {
    RentalContractSigningModel noReceipt = confirmed();
    // Signed but without a receipt is not yet confirmed, so the dialog has to keep asking.
    noReceipt.receipt_id.clear();
    answers = {noReceipt};
    open();
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Проверяем квитанцию подписи"));
    EXPECT_FALSE(shown("rental-contract-continue"));
    tick();
    tick();
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "refresh", "refresh"}));
    // Nothing with a code was shown, so no customer window opened.
    EXPECT_FALSE(view->session().customerWindow());
}

TEST_F(SigningDialogTest, AFailedFirstLoadOffersARetryAndDoesNotPoll) {
    fail = true;
    // The answer is ready from the start but stays unused while fail is set; the retry picks it
    // up.
    answers = {awaiting()};
    open();
    EXPECT_EQ(text("rental-contract-stage"), QStringLiteral("Подготавливаем договор"));
    // The user sees a general connection message and not the text of the exception.
    EXPECT_EQ(text("rental-contract-error"),
              QStringLiteral("Не удалось получить ответ сервера. Проверь подключение и повтори."));
    tick();
    tick();
    // Two intervals pass without a request: polling does not begin until a first status has
    // arrived.
    EXPECT_EQ(calls.size(), 1U);
    fail = false;
    QTest::mouseClick(find<QPushButton>("rental-contract-retry"), Qt::LeftButton);
    settle();
    // The retry repeats the load, not the refresh, because there is no status to refresh yet.
    EXPECT_EQ(calls, (std::vector<std::string>{"load", "load"}));
    EXPECT_FALSE(shown("rental-contract-error"));
    EXPECT_TRUE(shown("rental-contract-qr"));
}

TEST_F(SigningDialogTest, OneMonitorOpensNoCustomerWindowAndPassportNoticeReissues) {
    // Has to come before open(), since the customer window is launched during opening when there
    // is a second display.
    platform.displays.displays.pop_back();
    RentalContractSigningModel withoutPassport = awaiting();
    withoutPassport.passport_omitted = true;
    answers = {withoutPassport};
    open();
    EXPECT_TRUE(shown("rental-contract-qr"));
    EXPECT_TRUE(platform.launches.empty());
    // Not even a page file is written when there is no display to show it on.
    EXPECT_TRUE(std::filesystem::is_empty(tempDir()));
    ASSERT_TRUE(shown("rental-contract-passport-missing"));
    // Despite its name this button asks for a reissue, which the last logged call shows.
    QTest::mouseClick(find<QPushButton>("rental-contract-refresh"), Qt::LeftButton);
    settle();
    EXPECT_EQ(calls.back(), "reissue");
    QTest::mouseClick(find<QToolButton>("rental-contract-close"), Qt::LeftButton);
    // Closing by the cross rejects the dialog and leaves no confirmed status for the caller.
    EXPECT_EQ(view->result(), QDialog::Rejected);
    EXPECT_FALSE(view->confirmedStatus());
}

TEST_F(SigningDialogTest, Screenshots) {
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        const QString theme = dark ? QStringLiteral("_dark") : QStringLiteral("_light");
        calls.clear();
        answers = {awaiting()};
        open(false);
        EXPECT_TRUE(testing::saveScreenshot(*view, QStringLiteral("contract_signing_dialog_code") + theme));
        // The queued answer was built before this jump, so its fifteen-minute expiry is now past;
        // the tick then polls and redraws the dialog as expired.
        clock.setNow(clock.now() + std::chrono::minutes(16));
        tick();
        EXPECT_TRUE(testing::saveScreenshot(*view, QStringLiteral("contract_signing_dialog_expired") + theme));
        answers = {confirmed()};
        // Opened anew instead of polled, so the confirmed picture does not depend on the expired
        // view before it.
        open(false);
        EXPECT_TRUE(testing::saveScreenshot(*view, QStringLiteral("contract_signing_dialog_confirmed") + theme));
    }
}

}  // namespace
}  // namespace nurv
