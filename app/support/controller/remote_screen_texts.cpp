#include "support/controller/remote_screen_texts.h"

#include "core/base/text.h"

#include <QString>

namespace nurv {

namespace {

RemoteScreenBody message(std::string title, std::string text, bool spinner = false) {
    RemoteScreenBody body;
    body.title = std::move(title);
    body.text = std::move(text);
    body.spinner = spinner;
    return body;
}

std::string detailOrStatus(const RemoteScreenFacts& facts) {
    if (facts.detailText && !isBlank(*facts.detailText)) return *facts.detailText;
    return facts.statusText;
}

}  // namespace

std::string remoteSideEndReasonText(RemoteSessionEndReason reason) {
    switch (reason) {
        case RemoteSessionEndReason::consentRevoked:
            return "сотрудник остановил поддержку или закрыл NURV на компьютере точки";
        case RemoteSessionEndReason::connectionFailed:
            return "на компьютере точки сеанс остановлен из-за сбоя соединения или отклонённой команды";
        case RemoteSessionEndReason::peerDisconnected:
            return "компьютер точки больше не видит этот сеанс на сервере";
        case RemoteSessionEndReason::userFinished:
            break;
    }
    return "сеанс закрыт на компьютере точки";
}

bool isRemoteDesktopSession(const RemoteSupportSession& session) { return session.captureScope == "desktop"; }

std::string remoteScreenTitle(const RemoteSupportSession& session) {
    return isRemoteDesktopSession(session) ? "Удалённая поддержка — рабочий стол" : "Удалённая поддержка — окно NURV";
}

std::string remoteSessionNumber(const std::string& sessionId) {
    const QString trimmed = QString::fromStdString(trimText(sessionId));
    return trimmed.left(8).toStdString();
}

std::string remoteSessionNumberLine(const RemoteSupportSession& session) {
    return "Сеанс " + remoteSessionNumber(session.id);
}

RemoteScreenBody remoteScreenBody(const RemoteScreenFacts& facts) {
    const std::string& status = facts.session.status;
    if (status == "pending") {
        RemoteScreenBody body =
            isUnattendedDesktopRequest(facts.session)
                ? message("Подключаемся к рабочему столу",
                          "Для этого устройства суперадминистратор заранее разрешил доступ без подтверждения. На "
                          "компьютере будет виден красный индикатор, а все действия попадут в журнал.",
                          true)
                : message("Ожидаем подтверждения сотрудника",
                          "На рабочем месте появится запрос. Трансляция и управление не начнутся без явного согласия "
                          "сотрудника.",
                          true);
        body.note = facts.pendingNote;
        return body;
    }
    if (status == "rejected") {
        return message("Сотрудник отклонил подключение", "Удалённый доступ к приложению не предоставлен.");
    }
    if (status == "expired") {
        return message("Запрос просрочен", "Создайте новый одноразовый сеанс, если помощь ещё нужна.");
    }
    if (status == "ended") return message("Сеанс завершён", "Трансляция и управление остановлены.");
    if (status != "active") {
        return message("Неизвестное состояние сеанса", "Подключение остановлено из соображений безопасности.");
    }
    if (facts.connectionError) return message("Не удалось подключиться", *facts.connectionError);
    if (facts.hasController && isSessionOver(facts.phase)) {
        if (facts.phase == RemoteSessionPhase::failed) {
            return message("Удалённый сеанс остановлен", detailOrStatus(facts));
        }
        if (facts.phase == RemoteSessionPhase::expired) return message("Срок сеанса истёк", detailOrStatus(facts));
        // The point's end says why beside its one status text.
        if (facts.statusText == kRemoteSideEndedStatus && facts.endReason && !facts.detailText)
            return message("Сеанс завершён", facts.statusText + ": " + remoteSideEndReasonText(*facts.endReason));
        return message("Сеанс завершён", detailOrStatus(facts));
    }
    if (facts.hasController && !facts.starting) {
        RemoteScreenBody body;
        body.kind = RemoteScreenBodyKind::active;
        return body;
    }
    const std::string shared = isRemoteDesktopSession(facts.session) ? "Открывается видеопоток рабочего стола точки."
                                                                     : "Открывается только видеопоток окна NURV.";
    return message("Устанавливаем защищённое соединение", shared, true);
}

std::string remoteScreenActiveBarText(const RemoteScreenFacts& facts) {
    return "УДАЛЁННАЯ ПОДДЕРЖКА АКТИВНА • " + facts.statusText;
}

std::string remoteScreenNoticeLine(const RemoteScreenFacts& facts) {
    if (facts.detailText && !isBlank(*facts.detailText)) return *facts.detailText;
    const bool desktop = isRemoteDesktopSession(facts.session);
    if (facts.videoUsable) {
        return desktop ? "Мышь и клавиатура действуют на показанном рабочем столе компьютера точки."
                       : "Мышь и клавиатура действуют только внутри показанного окна приложения.";
    }
    return desktop ? "Ожидаем видеопоток рабочего стола…" : "Ожидаем видеопоток окна приложения…";
}

std::string remoteScreenMinimizedLine(const RemoteScreenFacts& facts) {
    if (facts.hasController) return facts.statusText;
    return remoteSessionNumberLine(facts.session);
}

}  // namespace nurv
