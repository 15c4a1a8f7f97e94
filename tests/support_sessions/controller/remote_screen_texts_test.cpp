// What the remote screen shows: the panel's place in each mode, the session
// number, the body by the first rule that applies, and the texts that follow
// what the session shares.

#include "support/controller/remote_screen_texts.h"
#include "support/controller/remote_screen_mode.h"

#include <gtest/gtest.h>

#include <vector>

namespace nurv::testing {
namespace {

TEST(RemoteScreenModeTest, ThePanelStandsWhereItsModeSays) {
    struct Case {
        RemoteScreenMode mode;
        int width;
        int height;
        RemoteScreenPanelRect expected;
    };
    using M = RemoteScreenMode;
    const std::vector<Case> cases = {
        {M::normal, 1600, 1000, {300, 20, 1280, 820}},
        {M::normal, 1000, 600, {20, 20, 960, 560}},
        {M::normal, 30, 30, {10, 20, 0, 0}},
        {M::fullscreen, 1280, 720, {0, 0, 1280, 720}},
        {M::minimized, 1280, 720, {828, 644, 440, 64}},
        {M::minimized, 300, 200, {12, 124, 276, 64}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(remoteScreenPanelRect(c.mode, c.width, c.height), c.expected)
            << remoteScreenModeWord(c.mode) << " " << c.width;
    }
    EXPECT_EQ(modeAfterFullscreenKey(M::normal), M::fullscreen);
    EXPECT_EQ(modeAfterFullscreenKey(M::fullscreen), M::normal);
    EXPECT_EQ(modeAfterFullscreenKey(M::minimized), M::fullscreen);
}

RemoteScreenFacts factsWith(const std::string& status) {
    RemoteScreenFacts facts;
    facts.session.id = "  0123456789abcdef0123456789abcdef0123  ";
    facts.session.status = status;
    facts.session.accessMode = "interactive";
    facts.session.captureScope = "application";
    return facts;
}

TEST(RemoteScreenTextsTest, TheBodyFollowsTheFirstRuleThatApplies) {
    struct Case {
        const char* name;
        RemoteScreenFacts facts;
        std::string title;
        bool spinner;
    };
    RemoteScreenFacts unattended = factsWith("pending");
    unattended.session.accessMode = "unattended";
    unattended.session.captureScope = "desktop";
    RemoteScreenFacts rejectedWithError = factsWith("rejected");
    rejectedWithError.connectionError = "Не удалось установить защищённое соединение.";
    RemoteScreenFacts connectionError = factsWith("active");
    connectionError.connectionError = "Срок разрешённого сеанса уже истёк.";
    connectionError.hasController = true;
    connectionError.phase = RemoteSessionPhase::failed;
    RemoteScreenFacts failed = factsWith("active");
    failed.hasController = true;
    failed.phase = RemoteSessionPhase::failed;
    failed.statusText = "Удалённый сеанс остановлен";
    failed.detailText = "Команда управления не была отправлена";
    RemoteScreenFacts expired = failed;
    expired.phase = RemoteSessionPhase::expired;
    RemoteScreenFacts ended = failed;
    ended.phase = RemoteSessionPhase::ended;
    RemoteScreenFacts active = factsWith("active");
    active.hasController = true;
    active.phase = RemoteSessionPhase::waitingForPeer;
    RemoteScreenFacts starting = active;
    starting.starting = true;
    const std::vector<Case> cases = {
        {"pending", factsWith("pending"), "Ожидаем подтверждения сотрудника", true},
        {"unattended", unattended, "Подключаемся к рабочему столу", true},
        {"rejected", rejectedWithError, "Сотрудник отклонил подключение", false},
        {"expired request", factsWith("expired"), "Запрос просрочен", false},
        {"ended", factsWith("ended"), "Сеанс завершён", false},
        {"unknown", factsWith("paused"), "Неизвестное состояние сеанса", false},
        {"connection error", connectionError, "Не удалось подключиться", false},
        {"failed", failed, "Удалённый сеанс остановлен", false},
        {"expired controller", expired, "Срок сеанса истёк", false},
        {"ended controller", ended, "Сеанс завершён", false},
        {"starting", starting, "Устанавливаем защищённое соединение", true},
        {"no controller yet", factsWith("active"), "Устанавливаем защищённое соединение", true},
    };
    for (const Case& c : cases) {
        const RemoteScreenBody body = remoteScreenBody(c.facts);
        EXPECT_EQ(body.kind, RemoteScreenBodyKind::message) << c.name;
        EXPECT_EQ(body.title, c.title) << c.name;
        EXPECT_EQ(body.spinner, c.spinner) << c.name;
    }
    EXPECT_EQ(remoteScreenBody(failed).text, "Команда управления не была отправлена");
    failed.detailText.reset();
    EXPECT_EQ(remoteScreenBody(failed).text, "Удалённый сеанс остановлен");
    EXPECT_EQ(remoteScreenBody(connectionError).text, "Срок разрешённого сеанса уже истёк.");
    EXPECT_EQ(remoteScreenBody(active).kind, RemoteScreenBodyKind::active);

    RemoteScreenFacts noted = factsWith("pending");
    noted.pendingNote = "Не удалось проверить подтверждение сотрудника.";
    EXPECT_EQ(remoteScreenBody(noted).note, noted.pendingNote);
    EXPECT_EQ(remoteScreenBody(noted).text,
              "На рабочем месте появится запрос. Трансляция и управление не начнутся без явного согласия сотрудника.");
}

TEST(RemoteScreenTextsTest, AnEndByThePointSaysWhyBesideItsStatus) {
    RemoteScreenFacts ended = factsWith("active");
    ended.hasController = true;
    ended.phase = RemoteSessionPhase::ended;
    ended.statusText = kRemoteSideEndedStatus;
    struct Case {
        RemoteSessionEndReason reason;
        std::string text;
    };
    const std::string status = kRemoteSideEndedStatus;
    for (const Case& c : std::vector<Case>{
             {RemoteSessionEndReason::consentRevoked,
              status + ": сотрудник остановил поддержку или закрыл NURV на компьютере точки"},
             {RemoteSessionEndReason::connectionFailed,
              status + ": на компьютере точки сеанс остановлен из-за сбоя соединения или отклонённой команды"},
             {RemoteSessionEndReason::peerDisconnected,
              status + ": компьютер точки больше не видит этот сеанс на сервере"},
             {RemoteSessionEndReason::userFinished, status + ": сеанс закрыт на компьютере точки"}}) {
        ended.endReason = c.reason;
        const RemoteScreenBody body = remoteScreenBody(ended);
        EXPECT_EQ(body.title, "Сеанс завершён");
        EXPECT_EQ(body.text, c.text);
    }
    // An end of this side's own keeps its status; a detail stays as it was.
    ended.statusText = "Сеанс завершён";
    EXPECT_EQ(remoteScreenBody(ended).text, "Сеанс завершён");
    ended.statusText = kRemoteSideEndedStatus;
    ended.detailText = "Сервер завершил сеанс";
    EXPECT_EQ(remoteScreenBody(ended).text, "Сервер завершил сеанс");
}

TEST(RemoteScreenTextsTest, WindowAndDesktopSessionsAreNamedForWhatTheyShare) {
    RemoteScreenFacts window = factsWith("active");
    RemoteScreenFacts desktop = window;
    desktop.session.captureScope = "desktop";
    EXPECT_EQ(remoteScreenTitle(window.session), "Удалённая поддержка — окно NURV");
    EXPECT_EQ(remoteScreenTitle(desktop.session), "Удалённая поддержка — рабочий стол");
    EXPECT_EQ(remoteScreenBody(window).text, "Открывается только видеопоток окна NURV.");
    EXPECT_EQ(remoteScreenBody(desktop).text, "Открывается видеопоток рабочего стола точки.");
    EXPECT_EQ(remoteScreenNoticeLine(window), "Ожидаем видеопоток окна приложения…");
    EXPECT_EQ(remoteScreenNoticeLine(desktop), "Ожидаем видеопоток рабочего стола…");
    window.videoUsable = desktop.videoUsable = true;
    EXPECT_EQ(remoteScreenNoticeLine(window), "Мышь и клавиатура действуют только внутри показанного окна приложения.");
    EXPECT_EQ(remoteScreenNoticeLine(desktop),
              "Мышь и клавиатура действуют на показанном рабочем столе компьютера точки.");
    desktop.detailText = "Связь прервалась — восстанавливаем соединение…";
    EXPECT_EQ(remoteScreenNoticeLine(desktop), "Связь прервалась — восстанавливаем соединение…");
}

TEST(RemoteScreenTextsTest, TheSessionNumberIsTheIdCutToEightCharacters) {
    RemoteScreenFacts facts = factsWith("pending");
    EXPECT_EQ(remoteSessionNumber(facts.session.id), "01234567");
    EXPECT_EQ(remoteSessionNumber(" abc "), "abc");
    EXPECT_EQ(remoteScreenMinimizedLine(facts), "Сеанс 01234567");
    facts.hasController = true;
    facts.statusText = "Удалённое управление активно";
    EXPECT_EQ(remoteScreenMinimizedLine(facts), "Удалённое управление активно");
    EXPECT_EQ(remoteScreenActiveBarText(facts), "УДАЛЁННАЯ ПОДДЕРЖКА АКТИВНА • Удалённое управление активно");
}

}  // namespace
}  // namespace nurv::testing
