#include "core/errors/own_refusal_words.h"

#include <array>

namespace nurv {

namespace {

// A refusal is recognised by its first and last words; a refusal that
// carries an id or an amount has them between the two.
struct OwnRefusal {
    std::string_view begins;
    std::string_view ends;
    std::string_view words;
};

const std::array<OwnRefusal, 20> kOwnRefusals = {{
    // Rentals and bookings: the bike or the booking changed since the list was read.
    {"Bike ", " is not available for rental.",
     "Выбранный велосипед уже недоступен для выдачи: его выдали или сняли с проката. Нажмите «Синх» и выберите "
     "другой велосипед."},
    {"Bike ", " is no longer available.",
     "Прокат не возвращён в действующие: велосипед из него уже выдан или недоступен. Нажмите «Синх» и проверьте "
     "велосипед."},
    {"Bike ", " is not available for booking activation.",
     "Бронь не выдана: велосипед из неё уже недоступен. Нажмите «Синх» и проверьте бронь."},
    {"The rejected booking activation is waiting for authoritative reconciliation.", "",
     "Бронь не выдана: прежнюю выдачу этой брони сервер отклонил, и она ещё не сверена. Нажмите «Синх» и "
     "повторите выдачу."},
    {"Booking does not have an active bike item.", "",
     "Бронь не выдана: в ней не осталось велосипедов для выдачи. Нажмите «Синх» и проверьте бронь."},
    {"Selected inventory does not match the live booking items.", "",
     "Бронь не выдана: выбранные велосипеды не совпадают с велосипедами брони. Нажмите «Синх» и выберите их "
     "заново."},
    {"Booking was not found in new API cache", "",
     "Бронь не найдена среди данных с сервера: возможно, её уже удалили. Нажмите «Синх»."},
    {"Booking point is unavailable for the current account.", "",
     "Бронь не выдана: у этой учётной записи нет доступа к точке брони."},
    // Repairs: the client's balance, the warranty's source repair.
    {"Insufficient client balance:", "", "На балансе клиента недостаточно средств для оплаты ремонта."},
    {"Warranty source repair is unavailable.", "",
     "Ремонт, по которому открывается гарантия, не найден. Нажмите «Синх» и повторите."},
    // Clients: the typed phone, a phone taken, a client gone.
    {"A different client already uses phone ", "",
     "Клиент с таким телефоном уже существует. Найдите и откройте его карточку."},
    {"Client phone is invalid or ambiguous for identity creation", "",
     "Телефон клиента не распознан. Проверьте номер и повторите."},
    {"Client phone cannot be normalized", "", "Телефон клиента не распознан. Проверьте номер и повторите."},
    {"Client is not available for blacklist change", "",
     "Клиент не найден среди данных с сервера: возможно, его уже удалили. Нажмите «Синх»."},
    {"Client revision is not available for blacklist change", "",
     "Карточка клиента ещё не получена с сервера. Нажмите «Синх» и повторите."},
    {"Client is not available for deletion", "",
     "Клиент не найден среди данных с сервера: возможно, его уже удалили. Нажмите «Синх»."},
    // Staff: a sign-in that lapsed, an employee not yet received.
    {"Sign in to the new API first", "", "Вход на сервер не выполнен. Войдите в программу заново и повторите."},
    {"Payroll refresh requires an authenticated session", "",
     "Вход на сервер не выполнен. Войдите в программу заново, чтобы обновить зарплату."},
    {"Selected employee is not available in the new API", "",
     "Выбранный сотрудник ещё не получен с сервера. Нажмите «Синх» и повторите."},
    // Cash: the point's drawer not yet received.
    {"Server cash drawer state is missing for point ", "",
     "Состояние кассы точки ещё не получено с сервера. Нажмите «Синх» и повторите."},
}};

}  // namespace

std::optional<std::string> ownRefusalWords(std::string_view text) {
    for (const OwnRefusal& refusal : kOwnRefusals) {
        if (!refusal.ends.empty()) {
            if (text.size() >= refusal.begins.size() + refusal.ends.size() && text.starts_with(refusal.begins) &&
                text.ends_with(refusal.ends))
                return std::string(refusal.words);
            continue;
        }
        // A refusal that ends open (its id or amount follows, perhaps empty
        // and trimmed away) matches by its first words, any other whole.
        std::string_view head = refusal.begins;
        const bool open = head.ends_with(' ') || head.ends_with(':');
        while (head.ends_with(' ')) head.remove_suffix(1);
        if (open ? text.starts_with(head) : text == refusal.begins) return std::string(refusal.words);
    }
    return std::nullopt;
}

}  // namespace nurv
