// With no connection to the server, every operation a person makes in the
// cash, rentals, stock, shop and repairs sections through the window is
// stored and queued (its event waits in the outbox, the desk's own rows
// hold it), or refused with a Russian sentence that says what to do; never
// an English text, a code or a confirmation wait that ends in the program's
// own words. Once the server answers again, all that was queued is
// delivered.

#include "standin_admin_steps.h"

#include <QRegularExpression>

namespace nurv::testing {
namespace {

// The only Latin letters a text a person reads may hold: the names of the
// seed's goods and bikes a step shows, and the fixed status words of an
// operation queued for the server ("…в очереди нового API").
const char* const kShownNames[] = {"Stels Navigator 500", "KMC X10", "Author Rival", "нового API"};

// What a person read after one operation: the error dialogs' titles and
// texts, and the status line.
struct ReadTexts {
    std::vector<std::string> errors;
    std::string status;
};

bool readsAsRussian(std::string text) {
    for (const char* name : kShownNames)
        for (std::size_t at = text.find(name); at != std::string::npos; at = text.find(name))
            text.erase(at, std::string(name).size());
    return !QString::fromStdString(text).contains(QRegularExpression(QStringLiteral("[A-Za-z]")));
}

class StandinOfflineOperationsWindowTest : public StandinAdminShopStockTest {
protected:
    void setStandinOnline(bool online) {
        const StandinAnswer answer = callStandin(
            standin.baseUrl(), "POST", online ? "/standin/control/online" : "/standin/control/offline", Json::object());
        ASSERT_EQ(answer.status, 200) << answer.text;
    }
    int waitingEvents() { return std::stoi(one("SELECT COUNT(*) FROM next_outbox_events WHERE status = 'Pending'")); }
    // The error dialogs shown now, read and closed.
    void takeShownErrors(ReadTexts& read) {
        for (QWidget* top : QApplication::topLevelWidgets()) {
            auto* message =
                top->isVisible() ? top->findChild<QLabel*>(QStringLiteral("operationErrorMessage")) : nullptr;
            if (message == nullptr || !message->isVisible()) continue;
            QWidget* dialog = message->window();
            read.errors.push_back(dialog->windowTitle().toStdString() + ": " + message->text().toStdString());
            if (auto* shown = qobject_cast<QDialog*>(dialog)) shown->reject();
        }
    }
    // What follows the operation in the window: its flow ends, and a wait
    // for the server's confirmation runs out on the clock.
    ReadTexts readAfterTheOperation() {
        ReadTexts read;
        runWhileServed([&] {
            takeShownErrors(read);
            return !view->state().busy && !view->runtime().sync.syncFields().manualSyncInProgress &&
                   !cash->flows().cashShiftTransitionInProgress();
        });
        runWhileServed(
            [&] {
                takeShownErrors(read);
                return false;
            },
            80);
        read.status = view->state().statusMessage();
        return read;
    }
    // "Ещё → Закрыть смену" with "Сумма сходится", clicked when it is
    // offered (a refusal may come in its place: the till of a chain the desk
    // cannot project is the server's to read).
    void closeTheShiftOffline() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        if (QWidget* shown = waitShown(QStringLiteral("shift-close-matches"), 50)) click(shown);
    }
    // "Ещё → Открыть смену" with "Сумма сходится" and "Работаю один", each
    // clicked when it is offered (a refusal may come in its place).
    void openTheShiftOffline() {
        ASSERT_NO_FATAL_FAILURE(openSectionOf(AppSection::cash));
        ASSERT_TRUE(runWhileServed([this] { return !view->state().busy; }));
        ASSERT_NO_FATAL_FAILURE(chooseMore("shift"));
        for (const char* name : {"shift-open-matches", "shift-open-colleagues-alone"})
            if (QWidget* shown = waitShown(QString::fromLatin1(name), 50)) click(shown);
    }
};

TEST_F(StandinOfflineOperationsWindowTest, EveryOperationMadeOfflineIsQueuedOrRefusedInRussian) {
    host->resize(1400, 940);
    ASSERT_NO_FATAL_FAILURE(signInAs(QStringLiteral("admin"), QStringLiteral("velo-admin"), std::nullopt));
    ASSERT_NO_FATAL_FAILURE(openTheDaysShift());
    ASSERT_NO_FATAL_FAILURE(syncEverything());
    installShopSale();
    ASSERT_NO_FATAL_FAILURE(toRentals());
    const std::string pair = runningRentalOf(2);
    const std::string single = runningRentalOf(1);
    ASSERT_FALSE(pair.empty());
    ASSERT_FALSE(single.empty());
    ASSERT_NO_FATAL_FAILURE(setStandinOnline(false));

    std::string repair;
    const std::vector<std::pair<std::string, std::function<void()>>> operations = {
        {"«Добавить доход»",
         [&] {
             openSectionOf(AppSection::cash);
             addIncome(QStringLiteral("500"), QStringLiteral("Наличные"));
         }},
        {"«Внести наличные»", [&] { depositCash(QStringLiteral("300")); }},
        {"«Добавить расход»", [&] { addExpense(QStringLiteral("120"), QStringLiteral("Смазка")); }},
        {"«Инкассация»", [&] { encash(QStringLiteral("100")); }},
        {"«Выдать прокат»",
         [&] {
             toRentals();
             EXPECT_FALSE(issueRental(QStringLiteral("2001644")).empty());
         }},
        {"«Вернуть часть»", [&] { EXPECT_FALSE(returnFirstBikeInCash(pair).empty()); }},
        {"«Закрыть прокат»", [&] { queueRentalCloseAsProposed(single); }},
        {"«Вернуть в действующие»", [&] { reopenRental(single); }},
        {"«Изменить» прокат",
         [&] { lowerThePaidRentalRefundingCash(seedId(SeedKind::rental, 101), QStringLiteral("500")); }},
        {"«Списать»", [&] { writeOffPart(kSeedTube, QStringLiteral("1")); }},
        {"«Внести на остатки»", [&] { receivePart(kSeedTube, QStringLiteral("3")); }},
        {"«Переместить на другую точку»",
         [&] { transferPart(kSeedChain, QStringLiteral("Сосновый бор"), QStringLiteral("1")); }},
        {"«Продажи»", [&] { sellParts(kSeedTube, 1); }},
        {"«Продать велосипед»", [&] { sellUsedBike(QStringLiteral("9000")); }},
        {"«Поступление велосипедов»", [&] { receiveNewBikes(QStringLiteral("2")); }},
        {"«Новый ремонт»",
         [&] {
             repair = takeInRepair(QStringLiteral("2001644"), kRepairBike);
             EXPECT_FALSE(repair.empty());
         }},
        {"«Принять предоплату»",
         [&] { prepayRepair(repair, kRepairBike, QStringLiteral("100"), {"income|cash|10000"}); }},
        {"«Выдать велосипед»", [&] { issueRepairInCash(repair, kRepairBike); }},
        {"«Закрыть смену»", [&] { closeTheShiftOffline(); }},
        {"«Открыть смену»", [&] { openTheShiftOffline(); }},
    };
    for (const auto& [name, operate] : operations) {
        SCOPED_TRACE(name);
        const int before = waitingEvents();
        operate();
        const ReadTexts read = readAfterTheOperation();
        const bool queued = waitingEvents() > before;
        std::string shown = "status «" + read.status + "»";
        for (const std::string& error : read.errors) shown += " | " + error;
        EXPECT_TRUE(queued || !read.errors.empty()) << name << " was neither queued nor refused: " << shown;
        for (const std::string& error : read.errors)
            EXPECT_TRUE(readsAsRussian(error)) << name << " showed a text not in Russian: " << error;
        EXPECT_TRUE(readsAsRussian(read.status)) << name << ": " << shown;
        std::printf("[offline] %s: %s, %s\n", name.c_str(), queued ? "queued" : "not queued", shown.c_str());
        if (HasFatalFailure()) return;
    }

    // Back online, all that waited is delivered.
    ASSERT_NO_FATAL_FAILURE(setStandinOnline(true));
    ASSERT_NO_FATAL_FAILURE(syncEverything());
}

}  // namespace
}  // namespace nurv::testing
