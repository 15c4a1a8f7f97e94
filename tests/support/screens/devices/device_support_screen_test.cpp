// The devices page over fake loaders: an initial list shown at once with no
// request, older records behind their toggle, the 20 s refresh on the clock
// with a request during a running one dropped and a failed one keeping the
// lists under the banner; failed actions are 4 s notices that send no
// refresh, and a running connect keeps its button disabled.

#include "support/screens/devices/device_support_screen.h"
#include "support/devices/support_device_card.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"
#include "core/errors/state_refusal_text.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include <QDialog>
#include <QLabel>
#include <QPushButton>

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "../../../ui/ui_screenshots.h"
#include "support/async_test.h"
#include "support/fake_clock.h"

namespace nurv::testing {
namespace {

SupportDevice computer(const char* id, const char* host, bool online) {
    SupportDevice device;
    device.id = id;
    device.hostname = host;
    device.platform = "Windows 11";
    device.online = online;
    device.diagnostics = Json{{"remote_support_protocol_version", 1}};
    return device;
}

QCoro::Task<void> refused(std::string text) {
    throw StateError(text);
    co_return;
}

class DeviceSupportScreenTest : public ::testing::Test {
protected:
    // Without the super-administrator's work the page is handed no
    // commands, no remote screen and no whole-screen access.
    void open(std::vector<SupportDevice> initial, bool superAdministrator = true) {
        answers.reserve(8);
        DeviceSupportScreenInputs in;
        in.loadDevices = [this] {
            answers.emplace_back();
            return answers.back().wait();
        };
        if (superAdministrator) {
            in.sendCommand = [this](std::string deviceId, std::string command) {
                sent.push_back(deviceId + ":" + command);
                return refused(commandRefusal);
            };
            in.connect = [this](SupportDevice device) {
                connects.push_back(device.id);
                return connectDone.wait();
            };
            in.setUnattendedAccess = [this](std::string, bool) { return refused(accessRefusal); };
        }
        in.log = [this](const std::string& line) { logged.push_back(line); };
        in.initialDevices = std::move(initial);
        in.clock = &clock;
        screen = std::make_unique<DeviceSupportScreen>(std::move(in));
        screen->resize(900, 700);
        screen->show();
        spinPending();
    }
    // The shown widget of the name: a rebuilt part leaves its predecessor
    // hidden until it is deleted.
    template <typename T = QWidget>
    T* find(const char* name) const {
        for (T* widget : screen->findChildren<T*>(QString::fromUtf8(name)))
            if (widget->isVisible()) return widget;
        return nullptr;
    }
    QString textOf(const char* name) const {
        auto* label = find<QLabel>(name);
        return label != nullptr ? label->text() : QString();
    }
    void press(const char* name) {
        auto* button = find<QPushButton>(name);
        ASSERT_NE(button, nullptr) << name;
        ASSERT_TRUE(button->isEnabled()) << name;
        button->click();
        spinPending();
    }
    void answer(std::size_t index, std::vector<SupportDevice> devices) {
        answers.at(index).setValue(std::move(devices));
        spinPending();
    }

    FakeClock clock;
    std::vector<Completion<std::vector<SupportDevice>>> answers;
    std::vector<std::string> sent;
    std::vector<std::string> connects;
    Completion<void> connectDone;
    std::string commandRefusal = "Нет связи с сервером";
    std::string accessRefusal = "Доступ запрещён";
    std::vector<std::string> logged;
    std::unique_ptr<DeviceSupportScreen> screen;
};

TEST_F(DeviceSupportScreenTest, TheListRefreshesOnTheClockAndKeepsItselfOverAFailure) {
    open({computer("d1", "KASSA-1", true)});
    EXPECT_NE(find("support-device-card-d1"), nullptr);
    EXPECT_TRUE(answers.empty()) << "an initial list needs no request";

    clock.advance(std::chrono::seconds(19));
    EXPECT_TRUE(answers.empty());
    clock.advance(std::chrono::seconds(1));
    ASSERT_EQ(answers.size(), 1u);
    screen->refresh();
    EXPECT_EQ(answers.size(), 1u) << "a refresh during a running one is dropped";

    // An offline registration without a remote support id is an older record.
    answer(0, {computer("d1", "KASSA-1", true), computer("d2", "KASSA-2", false)});
    EXPECT_NE(find("support-device-card-d1"), nullptr);
    EXPECT_EQ(find("support-device-card-d2"), nullptr);
    EXPECT_EQ(textOf("support-devices-others-text"),
              QStringLiteral("Показан 1 рабочий компьютер. Старые установки и другие типы устройств скрыты."));
    auto* toggle = find<QPushButton>("toggle-other-support-devices");
    ASSERT_NE(toggle, nullptr);
    EXPECT_TRUE(toggle->text().endsWith(QStringLiteral("Прочие записи: 1"))) << toggle->text().toStdString();
    press("toggle-other-support-devices");
    EXPECT_NE(find("support-device-card-d2"), nullptr);
    EXPECT_EQ(textOf("support-devices-others-text"),
              QStringLiteral("Показаны рабочие компьютеры и старые регистрации."));

    // A failed refresh keeps both lists, and the others still shown, under
    // the banner; «Повторить» refreshes again and clears it.
    clock.advance(std::chrono::seconds(20));
    ASSERT_EQ(answers.size(), 2u);
    answers[1].setError(std::make_exception_ptr(StateError("Сервер недоступен")));
    spinPending();
    EXPECT_EQ(textOf("support-devices-error-text"),
              QStringLiteral("Не удалось получить список устройств: Сервер недоступен"));
    EXPECT_NE(find("support-device-card-d1"), nullptr);
    EXPECT_NE(find("support-device-card-d2"), nullptr);
    press("support-devices-retry");
    ASSERT_EQ(answers.size(), 3u);
    answer(2, {computer("d1", "KASSA-1", true)});
    EXPECT_EQ(find("support-devices-error"), nullptr);
    EXPECT_EQ(find("support-device-card-d2"), nullptr);

    screen.reset();
    clock.advance(std::chrono::seconds(60));
    EXPECT_EQ(answers.size(), 3u) << "a closed page stops its timer";
}

// A page handed none of the super-administrator's work (an administrator
// who may see the computers) offers no support command, no connecting and
// no whole-screen access on a card, only its diagnostics reports.
TEST_F(DeviceSupportScreenTest, WithoutTheSuperAdministratorsWorkACardOffersOnlyItsReports) {
    for (const bool superAdministrator : {true, false}) {
        open({computer("d1", "KASSA-1", true)}, superAdministrator);
        ASSERT_NE(find("support-device-card-d1"), nullptr);
        EXPECT_NE(find<QPushButton>("support-device-reports-d1"), nullptr);
        for (const SupportCommandEntry& entry : kSupportCommandButtons) {
            const std::string name = std::string("support-command-") + entry.command + "-d1";
            EXPECT_EQ(find<QPushButton>(name.c_str()) != nullptr, superAdministrator) << name;
        }
        EXPECT_EQ(find<QPushButton>("support-device-access-d1") != nullptr, superAdministrator);
        EXPECT_EQ(find<QPushButton>("support-device-connect-d1") != nullptr, superAdministrator);
        screen.reset();
    }
}

// A page of the centre hidden behind another asks nothing on its ticks; shown
// again it refreshes once, then keeps its 20 s.
TEST_F(DeviceSupportScreenTest, AHiddenPageAsksNothingAndRefreshesOnceShownAgain) {
    open({computer("d1", "KASSA-1", true)});
    screen->hide();
    clock.advance(std::chrono::seconds(60));
    EXPECT_TRUE(answers.empty()) << "a hidden page asks nothing";
    screen->show();
    spinPending();
    ASSERT_EQ(answers.size(), 1u);
    answer(0, {computer("d1", "KASSA-1", true)});
    screen->show();
    spinPending();
    EXPECT_EQ(answers.size(), 1u) << "a page shown without a missed tick asks nothing";
    clock.advance(std::chrono::seconds(20));
    ASSERT_EQ(answers.size(), 2u);
    answer(1, {computer("d1", "KASSA-1", true)});
}

// What the point computer reports goes on its card as staff read it: the
// cash as money, the last sync error in words, never its code.
TEST_F(DeviceSupportScreenTest, ACardShowsReportedCashAsMoneyAndTheLastErrorInWords) {
    SupportDevice device = computer("d1", "kassa-1", true);
    device.diagnostics["displayed_cash"] = "7550.0";
    device.diagnostics["cash_server"] = 7550;
    device.lastSyncError = "state_error";
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        open({device});
        applyAppTheme(screen.get(), applyThemeModeRefinements(buildAppTheme(currentAppColors()), dark, false));
        fillWithPageBackground(*screen);
        spinPending();
        QStringList values;
        for (QLabel* value : screen->findChildren<QLabel*>(QStringLiteral("support-device-cell-value")))
            if (value->isVisible()) values << value->text();
        EXPECT_EQ(values.count(QStringLiteral("7\u00A0550\u00A0₽")), 2)
            << values.join(QStringLiteral(" | ")).toStdString();
        EXPECT_EQ(textOf("support-device-error"), QStringLiteral("Последняя ошибка: приложение прервало операцию"));
        EXPECT_TRUE(saveScreenshot(
            *screen, dark ? QStringLiteral("support_device_card_dark") : QStringLiteral("support_device_card_light")));
        screen.reset();
    }
    setAppDarkMode(false);
}

// The whole-computer access state is a sentence: it wraps whole on the card,
// where a two-line cell cut it after «в настройках самого компьют…».
TEST_F(DeviceSupportScreenTest, TheWholeComputerAccessStateIsShownWhole) {
    SupportDevice device = computer("d1", "kassa-1", true);
    device.remoteUnattendedEnabled = true;
    device.diagnostics["remote_unattended_opted_in"] = false;
    open({device});
    const QString sentence = QStringLiteral("разрешён, но не включён в настройках самого компьютера");
    QLabel* shown = nullptr;
    for (QLabel* value : screen->findChildren<QLabel*>(QStringLiteral("support-device-cell-value")))
        if (value->isVisible() && value->text() == sentence) shown = value;
    ASSERT_NE(shown, nullptr);
    EXPECT_GE(shown->height(), shown->heightForWidth(shown->width()));
    EXPECT_TRUE(saveScreenshot(*screen, QStringLiteral("support_device_card_access_state")));
}

TEST_F(DeviceSupportScreenTest, AnEmptyInitialListWaitsForTheFirstLoad) {
    open({});
    ASSERT_EQ(answers.size(), 1u);
    EXPECT_NE(find("support-devices-progress"), nullptr);
    auto* refresh = find<QPushButton>("support-devices-refresh");
    ASSERT_NE(refresh, nullptr);
    EXPECT_FALSE(refresh->isEnabled());
    answer(0, {});
    EXPECT_EQ(find("support-devices-progress"), nullptr);
    EXPECT_NE(find("support-devices-empty"), nullptr);
    EXPECT_TRUE(refresh->isEnabled());
}

TEST_F(DeviceSupportScreenTest, FailedActionsAreFourSecondNoticesAndSendNoRefresh) {
    open({computer("d1", "KASSA-1", true)});

    press("support-command-force_sync-d1");
    EXPECT_EQ(sent, std::vector<std::string>{"d1:force_sync"});
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось отправить команду: Нет связи с сервером"));
    EXPECT_TRUE(screen->state().commandsInFlight.empty());
    clock.advance(std::chrono::milliseconds(3999));
    EXPECT_FALSE(screen->noticeText().isEmpty());
    clock.advance(std::chrono::milliseconds(1));
    spinPending();
    EXPECT_TRUE(screen->noticeText().isEmpty());

    press("support-device-access-d1");
    auto* confirm = screen->findChild<QDialog*>(QStringLiteral("unattended-access-confirm"));
    ASSERT_NE(confirm, nullptr);
    EXPECT_TRUE(confirm->isVisible());
    auto* yes = confirm->findChild<QPushButton*>(QStringLiteral("unattended-access-confirm-yes"));
    ASSERT_NE(yes, nullptr);
    EXPECT_EQ(yes->text(), QStringLiteral("Разрешить"));
    yes->click();
    spinPending();
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось изменить доступ: Доступ запрещён"));
    EXPECT_TRUE(screen->state().accessChangesInFlight.empty());

    // The connect runs for as long as the remote screen is open: its button
    // stays disabled, and its failure is the page's notice.
    press("support-device-connect-d1");
    auto* connect = find<QPushButton>("support-device-connect-d1");
    ASSERT_NE(connect, nullptr);
    EXPECT_FALSE(connect->isEnabled());
    screen->connectDevice(computer("d1", "KASSA-1", true));
    EXPECT_EQ(connects.size(), 1u) << "one connect per computer at a time";
    connectDone.setError(std::make_exception_ptr(StateError("Устройство не ответило")));
    spinPending();
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось начать удалённую поддержку: Устройство не ответило"));
    EXPECT_TRUE(screen->state().connectsInFlight.empty());
    EXPECT_TRUE(answers.empty()) << "failed actions leave the list as it was";
}

// The program's own English refusal reads as a Russian sentence on the
// notice; the page's log keeps its text.
TEST_F(DeviceSupportScreenTest, AnEnglishRefusalIsToldInRussianAndItsTextGoesToTheLog) {
    commandRefusal = "support command channel is closed";
    accessRefusal = "unattended access flag is unknown";
    open({computer("d1", "KASSA-1", true)});
    const QString general = QString::fromStdString(stateRefusalForPerson(StateError("x"), "x"));

    press("support-command-force_sync-d1");
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось отправить команду: ") + general);
    press("support-device-access-d1");
    auto* confirm = screen->findChild<QDialog*>(QStringLiteral("unattended-access-confirm"));
    ASSERT_NE(confirm, nullptr);
    confirm->findChild<QPushButton*>(QStringLiteral("unattended-access-confirm-yes"))->click();
    spinPending();
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось изменить доступ: ") + general);
    press("support-device-connect-d1");
    connectDone.setError(std::make_exception_ptr(StateError("peer offer has no video track")));
    spinPending();
    EXPECT_EQ(screen->noticeText(), QStringLiteral("Не удалось начать удалённую поддержку: ") + general);

    EXPECT_EQ(logged, (std::vector<std::string>{"support command force_sync failed: support command channel is closed",
                                                "unattended access change failed: unattended access flag is unknown",
                                                "remote connect failed: peer offer has no video track"}));
}

}  // namespace
}  // namespace nurv::testing
