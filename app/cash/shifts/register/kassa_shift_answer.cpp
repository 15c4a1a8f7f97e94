/*
 * Turns the server's reply about a register shift into a KassaShiftAnswer and words the outcome
 * for the cashier. Parsing throws when the shift object is absent, while a field of the wrong type
 * just keeps its default, so the message code has to cope with "unknown" and empty optionals. The
 * result text is chosen from the failure, the not-taken flag and the state, in that order. The
 * cash difference is a separate text that the caller may append.
 */
#include "cash/shifts/register/kassa_shift_answer.h"

#include "core/base/text.h"
#include "core/errors/person_error_text.h"
#include "core/text/money_format.h"

#include <cmath>

namespace nurv {

namespace {

// Only a JSON true counts; 1 or "true" reads as false. The type test comes first because get<bool>
// throws on other types.
bool literalTrue(const Json& object, const char* key) {
    return object.contains(key) && object.at(key).is_boolean() && object.at(key).get<bool>();
}

std::string kassaRubles(Money amount) { return formatRublesExact(amount); }

}  // namespace

KassaShiftAnswer parseKassaShiftAnswer(const Json& answer) {
    if (!answer.is_object() || !answer.contains("shift") || !answer.at("shift").is_object()) {
        throw FormatError("Сервер вернул неполный ответ о смене кассы.");
    }
    const Json& shift = answer.at("shift");
    KassaShiftAnswer parsed;
    // An empty state says no more than a missing one: the default stays.
    if (shift.contains("state") && shift.at("state").is_string() &&
        !shift.at("state").get_ref<const std::string&>().empty())
        parsed.state = shift.at("state").get<std::string>();
    parsed.own = literalTrue(shift, "own");
    parsed.notTaken = literalTrue(shift, "not_taken");
    parsed.changed = literalTrue(shift, "changed");
    // A number sent as text or as a fraction stays unset, and the messages then omit the "(№…)"
    // part.
    if (shift.contains("number") && shift.at("number").is_number_integer()) {
        parsed.number = shift.at("number").get<std::int64_t>();
    }
    // A blank problem is left unset so that the fallback wording "касса не ответила" can take its
    // place.
    if (shift.contains("problem") && shift.at("problem").is_string()) {
        const std::string problem = trimText(shift.at("problem").get<std::string>());
        if (!problem.empty()) parsed.problem = problem;
    }
    // The amount is in whole kopecks: 150050 stands for 1500.50 rubles.
    if (shift.contains("cash_in_box_kopecks") && shift.at("cash_in_box_kopecks").is_number_integer()) {
        parsed.cashInBox = Money::fromKopecks(shift.at("cash_in_box_kopecks").get<std::int64_t>());
    }
    return parsed;
}

// Blank text yields a lone ".". Testing the last byte is enough in UTF-8, where no part of a
// multibyte character equals an ASCII period.
std::string withFinalPeriod(const std::string& text) {
    const std::string trimmed = trimText(text);
    if (!trimmed.empty() && trimmed.back() == '.') return trimmed;
    return trimmed + ".";
}

std::string kassaShiftResultMessage(const std::exception_ptr& failure, bool opening,
                                    const std::optional<KassaShiftAnswer>& answer) {
    const std::string number = answer && answer->number ? " (№" + std::to_string(*answer->number) + ")" : "";
    const std::string openHint = "Откройте её на кассе: без открытой смены касса не примет оплату.";
    const std::string closeHint = "Закройте её на кассе (Z-отчёт).";
    // Tested before the state, since a command not taken would otherwise be worded as a failed
    // opening or closing whenever the state is known.
    if (!failure && answer && answer->notTaken) {
        return opening ? "Терминал не взял команду, смена на кассе пока не открыта: она откроется сама перед первой "
                         "оплатой через терминал."
                       : "Терминал не взял команду, Z-отчёт не снят: NURV снимет его сам, когда откроется смена "
                         "следующего дня.";
    }
    // A known state that is not the requested one, such as "closed" after an opening, is reported
    // with the problem and a hint to act on the register. "unknown" falls through to the wording
    // below.
    if (!failure && answer && answer->state != "unknown") {
        const std::string problem = withFinalPeriod(answer->problem.value_or("касса не ответила"));
        if (opening) {
            if (answer->state == "open") {
                return (answer->changed ? "Смена на кассе открыта" : "Смена на кассе уже открыта") + number + ".";
            }
            return "Смена на кассе не открылась: " + problem + " " + openHint;
        }
        if (answer->state == "closed") {
            return answer->changed ? "Смена на кассе закрыта, Z-отчёт снят" + number + "."
                                   : std::string("Смена на кассе уже закрыта.");
        }
        return "Смена на кассе не закрылась: " + problem + " " + closeHint;
    }
    std::string reason;
    if (!failure) {
        reason = answer && answer->problem ? *answer->problem : "касса не ответила";
    } else {
        // Rethrowing is how the type behind an exception_ptr is found. A server refusal keeps its
        // own message; every other exception is shown as a lost connection.
        try {
            std::rethrow_exception(failure);
        } catch (const KassaServerError& error) {
            reason = personErrorText(error);
        } catch (...) {
            reason = "Нет связи с сервером NURV.";
        }
    }
    return opening ? "Смена на кассе не открыта: " + withFinalPeriod(reason) + " " + openHint
                   : "Смена на кассе не закрыта: " + withFinalPeriod(reason) + " " + closeHint;
}

std::optional<std::string> terminalCashDifferenceMessage(bool opening, const std::optional<KassaShiftAnswer>& answer,
                                                         Money expected) {
    // The hint needs a counted amount and a shift this request changed. A shift that was already
    // open or closed gives none, even if the amounts differ.
    if (!answer || !answer->cashInBox || !answer->changed) return std::nullopt;
    if (answer->state != (opening ? "open" : "closed")) return std::nullopt;
    if (expected == *answer->cashInBox) return std::nullopt;
    const std::string text =
        "На терминале " + kassaRubles(*answer->cashInBox) + ", в кассе NURV " + kassaRubles(expected) + ".";
    // Positive when the drawer holds more than the terminal counts. On opening, 1500 against 1200
    // gives 300 to pay in, and 1500 against 2000 gives -500, shown as 500 to take out.
    const Money d = expected - *answer->cashInBox;
    const std::string difference = kassaRubles(d.isNegative() ? -d : d);
    if (!opening) return text + " Разница " + difference + ": залоги, расходы и выплаты наличными терминал не видит.";
    if (d.isNegative()) return text + " Изымите на терминале " + difference + ": «Кассовые операции» → «Изъять».";
    return text + " Внесите на терминале " + difference + ": «Кассовые операции» → «Внести».";
}

}  // namespace nurv
