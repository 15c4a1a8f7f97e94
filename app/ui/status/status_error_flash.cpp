/*
 * Decides whether a status text reads as a failure and keeps such a text for
 * `kStatusFlashDuration`. `update` compares the change counter with the last one, passes new texts
 * to `isFailureStatusText` and, on a match, stores the text and schedules its removal; both steps
 * run `onChanged_`. An ordinary text leaves a running flash alone.
 */
#include "ui/status/status_error_flash.h"

#include "core/base/text.h"

#include <array>

namespace nurv {

namespace {

// Lower-case fragments, matched anywhere in the lowered text: `нужн` finds both `нужно` and
// `нужна`. The size must equal the number of entries, as a spare slot would be an empty view,
// which `find` locates in any text.
constexpr std::array<std::string_view, 38> kFailureWords = {
    "не удалось",      "не найден",    "нельзя",         "нет ",         "нет права",       "выберите",
    "сначала",         "укажите",      "введите",        "добавьте",     "заполните",       "нужн",
    "требует",         "не может",     "может только",   "можно только", "доступна только", "доступен только",
    "недоступ",        "не подтвержд", "запрещ",         "заблок",       "прерван",         "ошибк",
    "error",           "уже занят",    "уже существует", "уже в смене",  "не в этой смене", "не привязан",
    "не относится",    "не записано",  "не обновил",     "не запущена",  "не опубликована", "пока не включено",
    "ещё выполняется", "занята",
};

constexpr std::array<std::string_view, 5> kExcludedPrefixes = {
    "новый прокат:", "новая бронь:", "next api", "фоновая синхронизация", "nurv 3.0:",
};

}  // namespace

bool isFailureStatusText(std::string_view text) {
    const std::string lowered = toLowerText(trimText(text));
    if (lowered.empty()) return false;
    for (std::string_view prefix : kExcludedPrefixes) {
        if (lowered.rfind(prefix, 0) == 0) return false;
    }
    for (std::string_view word : kFailureWords) {
        if (lowered.find(word) != std::string::npos) return true;
    }
    return false;
}

StatusErrorFlashState::StatusErrorFlashState(Clock& clock, std::function<void()> onChanged)
    : clock_(clock), onChanged_(std::move(onChanged)) {}

void StatusErrorFlashState::update(const std::string& statusText, long long changeCounter) {
    // The first inputs only set the baseline: a rebuild never re-shows a text.
    const bool first = !counter_.has_value();
    if (!first && *counter_ == changeCounter) return;
    counter_ = changeCounter;
    if (first || !isFailureStatusText(statusText)) return;
    // A failure 3 s into a flash restarts the full time, so the new text goes at 7 s rather than
    // with the old timer.
    hide_.cancel();
    shown_ = trimText(statusText);
    hide_ = ScheduledCall(clock_, kStatusFlashDuration, [this] {
        shown_.reset();
        if (onChanged_) onChanged_();
    });
    if (onChanged_) onChanged_();
}

}  // namespace nurv
