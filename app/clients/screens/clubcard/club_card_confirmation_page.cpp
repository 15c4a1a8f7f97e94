/*
 * Renders the customer's confirmation page as one HTML string from the name, phone and access
 * state. `renderClubCardConfirmationPage` reads the state through the lenient helpers,
 * `pageHeading` picks the wording, and `documentHead` adds the styles and the reload. The
 * heading's CSS class does double duty: an empty one also tells the renderer that a code may be
 * shown. Expiry and attempts travel to the countdown script in data attributes of the `timer`
 * element, so their names must agree in both places.
 */
#include "clients/screens/clubcard/club_card_confirmation_page.h"

#include "clients/screens/clubcard/club_card_access_state.h"
#include "core/base/text.h"

#include <QByteArray>

namespace nurv {
namespace {

// The `ok` and `warn` rules belong to the classes `pageHeading` returns; renaming one side alone
// loses the heading's colour.
constexpr const char* kStyle =
    "body{margin:0;min-height:100vh;display:flex;align-items:center;justify-content:center;"
    "background:#eef3f6;font-family:system-ui,-apple-system,'Segoe UI',sans-serif;color:#17323f}"
    ".card{background:#fff;border-radius:24px;box-shadow:0 12px 40px rgba(20,50,70,.14);padding:40px;"
    "max-width:680px;width:calc(100% - 48px);text-align:center;box-sizing:border-box}"
    ".brand{font-size:18px;font-weight:900;letter-spacing:.2em;color:#0f8b8d}"
    "h1{font-size:34px;margin:16px 0}h1.ok{color:#1e8e3e}h1.warn{color:#b36b00}"
    ".client{font-size:20px;font-weight:700}.phone{display:block;font-weight:400;color:#6b7c86;margin-top:4px}"
    ".qr{width:min(360px,72vw);height:min(360px,72vw);background:#fff;border:1px solid #d8e2e8;"
    "border-radius:16px;margin:24px auto;display:block}"
    ".pin{background:#e8f1fd;border-radius:16px;font-size:44px;font-weight:900;letter-spacing:.3em;"
    "padding:16px;margin:16px 0}"
    ".hint{font-size:18px;color:#4f6b80;margin-top:16px}.meta{font-size:15px;color:#7b8a93;margin-top:12px}";

// Runs once per load and sets no timer of its own: the page's reload every 2 s is what moves the
// countdown. The time left comes from the clock of the machine showing the page, so 125 seconds
// read "2:05" and a past or zero expiry "0:00". If the script does not run, the attempts written
// in the markup stay visible.
constexpr const char* kCountdown =
    "<script>window.addEventListener('load',function(){var t=document.getElementById('timer');if(!t)return;"
    "var e=parseInt(t.getAttribute('data-expires')||'0',10)||0;"
    "var left=Math.max(0,e-Math.floor(Date.now()/1000));var s=left%60;"
    "t.textContent='Код действует ещё '+Math.floor(left/60)+':'+(s<10?'0':'')+s+' · попыток: '+"
    "t.getAttribute('data-attempts');});</script>";

// Holds bare pointers and owns nothing, so it may be filled only with string literals or other
// text that outlives the rendering.
struct PageHeading {
    const char* cssClass;
    const char* heading;
    const char* hint;
};

PageHeading pageHeading(const std::string& status, const Json& state, std::int64_t attempts) {
    const bool loading = status == "loading";
    const bool unavailable = status == "service_unavailable";
    // Expiry is taken from the boolean flag alone. `expires_at` is not compared with a clock here;
    // it only feeds the countdown.
    const Json* expired = findMember(state, "expired");
    const bool spent = loading || unavailable || status == "blocked" ||
                       (expired != nullptr && expired->is_boolean() && expired->get<bool>()) || attempts < 1;
    // Must come before the spent test: an active profile may carry no `attempts_left`, which reads
    // as 0 and would tell a confirmed client that the code no longer works.
    if (isClubCardAccessConfirmed(state))
        return {"ok", "Профиль подтверждён", "Клубная карта активирована. Можно продолжить оформление."};
    if (loading) return {"", "Получаем QR-код", "Подождите, запрашиваем код активации на сервере."};
    if (unavailable) {
        return {"warn", "QR временно недоступен",
                "Карта сохранена. Сотрудник повторит получение QR после восстановления сервиса."};
    }
    // Loading and unavailable have been answered above, so what arrives here is a blocked access,
    // an expired code or one with no attempts left.
    if (spent) return {"warn", "Код больше не действует", "Обратитесь к сотруднику — он выдаст новый код."};
    return {"", "Подтвердите профиль", "Отсканируйте QR-код камерой телефона или введите одноразовый PIN."};
}

// The title goes into the markup unescaped, so callers must pass fixed text and never client data.
std::string documentHead(const char* title, bool reloading) {
    std::string head =
        "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">"
        "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    if (reloading) head += "<meta http-equiv=\"refresh\" content=\"2\">";
    head += std::string("<title>") + title + "</title><style>" + kStyle + "</style></head>";
    return head;
}

}  // namespace

std::string maskPhoneForCustomer(const std::string& phone) {
    const std::string digits = digitsOnly(phone);
    const std::size_t n = digits.size();
    // Too few digits to mask. The return also guards the arithmetic below, where `n - 4` would
    // wrap around for a shorter number.
    if (n < 7) return trimText(phone);
    const std::string lastFour = digits.substr(n - 4, 2) + "-" + digits.substr(n - 2);
    if (n < 10) return "***-" + lastFour;
    // For "+7 912 123-45-67" there are 11 digits: the last ten are 9121234567, the one before them
    // gives "+7", and the result is "+7 (912) ***-45-67".
    const std::string ten = digits.substr(n - 10);
    const std::string prefix = n > 10 ? "+" + digits.substr(0, n - 10) : std::string();
    return prefix + " (" + ten.substr(0, 3) + ") ***-" + lastFour;
}

std::string renderClubCardConfirmationPage(const std::string& clientName, const std::string& phone, const Json& state,
                                           bool finished) {
    // The closing page ignores the state and carries no name, phone or code. It also has no
    // reload, so a browser left open stops reading the file again.
    if (finished) {
        return documentHead("NURV — подтверждение завершено", false) +
               "<body><main class=\"card\"><div class=\"brand\">NURV</div><h1>Окно подтверждения закрыто</h1>"
               "</main></body></html>";
    }
    const Json* statusValue = findMember(state, "status");
    const std::string status =
        statusValue == nullptr ? std::string("pending_activation") : clubCardAccessStatusOf(state);
    // The PIN is escaped here because it goes into the markup as text. The QR document stays raw,
    // since it is encoded as a whole further down.
    const std::string pin = escapeHtmlText(clubCardText(state, "pin"));
    const std::string qr = clubCardText(state, "qr_svg");
    const std::int64_t expires = clubCardWholeNumber(state, "expires_at");
    const std::int64_t attempts = clubCardWholeNumber(state, "attempts_left");
    const PageHeading heading = pageHeading(status, state, attempts);
    // The empty class is shared by a usable code and by loading, so loading is excluded by name. A
    // confirmed, unavailable or spent state hides the QR, PIN and countdown even if it still
    // carries them. Comparing with a `std::string` compares the characters, not the pointers.
    const bool codeShown = heading.cssClass == std::string() && status != "loading";

    std::string page = documentHead("NURV — подтверждение профиля", true);
    page += "<body><main class=\"card\"><div class=\"brand\">NURV</div>";
    page += std::string("<h1 class=\"") + heading.cssClass + "\">" + heading.heading + "</h1>";
    page += "<div class=\"client\">" + escapeHtmlText(trimText(clientName)) + "<span class=\"phone\">" +
            escapeHtmlText(maskPhoneForCustomer(phone)) + "</span></div>";
    if (codeShown && !qr.empty()) {
        // The size is passed explicitly, so the bytes are taken in full. Base64 output has no
        // quotes or angle brackets and cannot end the attribute it stands in.
        const QByteArray bytes(qr.data(), static_cast<qsizetype>(qr.size()));
        page += "<img class=\"qr\" src=\"data:image/svg+xml;base64," + bytes.toBase64().toStdString() +
                "\" alt=\"QR-код подтверждения\">";
    }
    if (codeShown && !pin.empty()) page += "<div class=\"pin\">" + pin + "</div>";
    page += std::string("<div class=\"hint\">") + heading.hint + "</div>";
    if (codeShown) {
        const std::string attemptsText = std::to_string(attempts);
        page += "<div class=\"meta\" id=\"timer\" data-expires=\"" + std::to_string(expires) + "\" data-attempts=\"" +
                attemptsText + "\">Попыток: " + attemptsText + "</div>";
    }
    // Added to every running page; where no `timer` element was written the script returns at
    // once.
    page += kCountdown;
    page += "</main></body></html>";
    return page;
}

}  // namespace nurv
