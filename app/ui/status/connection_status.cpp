/*
 * Turns the connection state and the optional queue counts into the top bar's phrase, tooltip and
 * colours. All functions here are stateless: the counts are first reduced to an undelivered total
 * and two special cases, stopped deliveries and unseen refusals, and each text or colour is then
 * chosen from those. The phrase, the tooltip and the colours test the special cases separately, so
 * a change to one order of checks must be matched in the others, or the chip will contradict
 * itself.
 */
#include "ui/status/connection_status.h"

#include "core/base/text.h"
#include "ui/theme/app_palette.h"

namespace nurv {

namespace {

constexpr double kWideBar = 1400;

constexpr const char* kHeldQueueHint = "Какая операция держит отправку и что сделать, сказано в «Журнале действий».";

// Unknown counts read as 0 here, so a caller that must tell "unknown" from "empty" has to test the
// optional itself.
long long pendingOf(const std::optional<ShellQueueCounts>& counts) { return counts ? counts->undelivered() : 0; }

// Online with nothing undelivered but deliveries that stopped.
bool onlyStopped(const std::optional<ShellQueueCounts>& counts) {
    // The connection is not looked at; callers check for online first. Moving work takes
    // precedence: with pending 2 and deadLetters 1 this is false, and the chip reports sending.
    return counts && counts->undelivered() == 0 && counts->deadLetters > 0;
}

// Everything delivered, but the server refused something nobody has seen:
// never "Всё отправлено" over it.
bool refusedUnseen(const std::optional<ShellQueueCounts>& counts) {
    // Requiring deadLetters to be 0 keeps this and onlyStopped from both being true, so stopped
    // deliveries win when both kinds exist.
    return counts && counts->undelivered() == 0 && counts->deadLetters == 0 && counts->unseenRefusals > 0;
}

}  // namespace

std::string formatActionCount(long long n) {
    return std::to_string(n) + " " + russianPlural(n, "действие", "действия", "действий");
}

std::string describeAttentionCount(long long n) {
    return russianPlural(n, "Требует", "Требуют", "Требуют") + " внимания: " + std::to_string(n);
}

std::string describeConnectionStatus(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts) {
    const long long p = pendingOf(counts);
    switch (connection) {
        case Nurv3ShellConnection::online:
            // Without counts nothing can be claimed about delivery, so the phrase states the
            // connection alone.
            if (!counts) return "На связи";
            if (onlyStopped(counts))
                return "Не отправлено · " + formatActionCount(counts->deadLetters) + " · нужна проверка";
            if (refusedUnseen(counts)) return "Сервер отклонил · " + formatActionCount(counts->unseenRefusals);
            // Zero means fully delivered only because both special cases have already returned
            // above.
            if (p == 0) return "Всё отправлено";
            // Events in flight count too: pending 2 and inFlight 1 give "Отправляем · 3 действия".
            return "Отправляем · " + formatActionCount(p);
        case Nurv3ShellConnection::offline:
            if (p == 0) return "Нет связи · действия сохраняются на компьютере";
            return "Нет связи · " + formatActionCount(p) + " " +
                   russianPlural(p, "сохранено", "сохранены", "сохранены") + " на компьютере";
        case Nurv3ShellConnection::signInRequired:
            // Nothing is sent while the server refuses the session.
            if (p == 0) return "Нужен повторный вход";
            return "Нужен повторный вход · в очереди " + formatActionCount(p);
        case Nurv3ShellConnection::checking:
            // Leaves the switch for the checking phrases below, which also serve a value outside
            // the enum.
            break;
    }
    if (p == 0) return "Проверяем связь";
    return "Проверяем связь · в очереди " + formatActionCount(p);
}

std::string describeConnectionTooltip(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts) {
    // Tested before any counts, since the advice is the same whatever is queued.
    if (connection == Nurv3ShellConnection::signInRequired) {
        return "Сервер не принял вход: выйдите и войдите снова, а изменения пока сохранены на компьютере.";
    }
    if (connection == Nurv3ShellConnection::online && onlyStopped(counts))
        return describeAttentionTooltip(counts->deadLetters);
    if (connection == Nurv3ShellConnection::online && refusedUnseen(counts))
        return "Сервер не принял эти действия, они НЕ сохранены на сервере. Что отклонено и что сделать, покажет "
               "сообщение после ближайшей синхронизации.";
    // Reached when neither special case applies; the held-queue hint is appended to the ordinary
    // phrase, after a full stop.
    if (connection == Nurv3ShellConnection::online && counts && counts->stuckFront)
        return describeConnectionStatus(connection, counts) + ". " + kHeldQueueHint;
    return describeConnectionStatus(connection, counts);
}

std::string describeAttentionTooltip(long long deadLetters) {
    return describeAttentionCount(deadLetters) +
           ". Отправка остановлена, действия сохранены на компьютере — нужна проверка администратором. " +
           kHeldQueueHint;
}

std::string attentionChipText(long long deadLetters, double barWidth) {
    // The limit is inclusive: at 1400 three stopped deliveries read "Требуют внимания: 3", at 1399
    // just "3".
    return barWidth >= kWideBar ? describeAttentionCount(deadLetters) : std::to_string(deadLetters);
}

StatusColorPair connectionStatusColors(Nurv3ShellConnection connection, const std::optional<ShellQueueCounts>& counts,
                                       const AppPalette& palette) {
    switch (connection) {
        case Nurv3ShellConnection::online:
            if (onlyStopped(counts) || refusedUnseen(counts)) return {palette.warning, palette.warningTint};
            // Unknown counts also land here as 0, so online without counts is shown in the success
            // colours.
            if (pendingOf(counts) == 0) return {palette.success, palette.successTint};
            return {palette.primaryStrong, palette.primaryTint};
        case Nurv3ShellConnection::offline:
        case Nurv3ShellConnection::signInRequired:
            return {palette.warning, palette.warningTint};
        case Nurv3ShellConnection::checking:
            break;
    }
    // Checking stays muted whatever the queue holds.
    return {palette.textMuted, palette.surfaceSubtle};
}

}  // namespace nurv
