/*
 * Renders the signing state as a complete HTML text, choosing heading, hint and colour by the
 * status and adding the QR code and PIN only while there is something to sign. The state is read
 * leniently: a missing or mistyped field becomes an empty text or 0, so a page comes out in place
 * of an error. The page holds no state of its own; each reload shows whatever was rendered last.
 */
#include "rentals/screens/signing/contract_signing_page.h"

#include "core/text/html_text.h"
#include "core/text/qr_code_svg.h"

#include <QByteArray>

#include <cstdint>
#include <vector>

namespace nurv {

namespace {

// Blank text becomes empty, which the page treats as absent. For " 12 " first is 1 and last is 2,
// so two characters are kept.
std::string trimmedPageText(const std::string& text) {
    const auto first = text.find_first_not_of(" \t\r\n");
    if (first == std::string::npos) return {};
    const auto last = text.find_last_not_of(" \t\r\n");
    return text.substr(first, last - first + 1);
}

std::string signingPageText(const Json& state, const char* key) {
    if (!state.is_object()) return {};
    const auto found = state.find(key);
    if (found == state.end()) return {};
    if (found->is_string()) return found->get<std::string>();
    if (found->is_null()) return {};
    // Other types are written as JSON text, so a PIN stored as the number 1234 still shows as
    // 1234.
    return found->dump();
}

std::int64_t signingPageExpiry(const Json& state) {
    if (!state.is_object()) return 0;
    const auto found = state.find("expires_at");
    // 0 stands for no expiry; an expiry given as text or as a fraction also ends up here.
    if (found == state.end() || !found->is_number_integer()) return 0;
    return found->get<std::int64_t>();
}

constexpr const char* kSigningPageTitle = "NURV — подписание договора";

constexpr const char* kSigningPageStyle =
    "body{margin:0;font-family:'Segoe UI',Arial,sans-serif;background:#f2f4f7;color:#1d2733;}"
    "header{padding:18px 28px;font-weight:800;letter-spacing:3px;color:#2f6fde;}"
    "main{max-width:560px;margin:0 auto;padding:12px 24px 32px;text-align:center;}"
    ".card{background:#fff;border-radius:18px;padding:28px;box-shadow:0 6px 24px rgba(0,0,0,.08);}"
    "h1{font-size:28px;margin:0 0 12px;}h1.ok{color:#1e8e3e;}h1.warn{color:#d9730d;}"
    ".client{font-size:20px;margin-bottom:16px;}img.qr{width:300px;height:300px;}"
    ".pin-label{margin-top:16px;color:#5f6b7a;}"
    ".pin{font-size:44px;font-weight:800;letter-spacing:12px;margin:6px 0 12px;}"
    ".hint{font-size:17px;color:#3c4857;}#timer{margin-top:14px;color:#5f6b7a;}";

// Writes the remaining time once per load, and the page's own reload makes it count down. With 125
// seconds left it shows 2:05, and a time already past is held at 0:00. Without the timer element
// the script returns at once.
constexpr const char* kSigningTimerScript =
    "<script>(function(){var t=document.getElementById('timer');if(!t)return;"
    "var left=Math.max(0,parseInt(t.getAttribute('data-expires'),10)-Math.floor(Date.now()/1000));"
    "var s=left%60;t.textContent='Код действует ещё '+Math.floor(left/60)+':'+(s<10?'0':'')+s;})();</script>";

// Has neither the refresh tag nor the script, so once loaded this page stays as it is.
std::string closedSigningPage() {
    std::string html;
    html += "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    // The extra rule for main comes after the shared style, so it adds to it and centres the card
    // on this page only.
    html += std::string("<title>") + kSigningPageTitle + "</title><style>" + kSigningPageStyle +
            "main{display:flex;min-height:90vh;align-items:center;justify-content:center;}</style></head>";
    html += "<body><main><div class=\"card\"><h1>Окно подписания договора закрыто</h1></div></main></body></html>";
    return html;
}

}  // namespace

std::string renderContractSigningPage(const std::string& clientName, const std::string&, const Json& state,
                                      bool closed) {
    if (closed) return closedSigningPage();
    std::string status = signingPageText(state, "status");
    // A state without a status reads as "loading", which no test below names, so it gets the
    // waiting texts, as does any unknown status.
    if (!state.is_object() || !state.contains("status")) status = "loading";
    const std::string url = trimmedPageText(signingPageText(state, "signing_url"));
    const std::string pin = trimmedPageText(signingPageText(state, "pin"));
    const std::int64_t expiry = signingPageExpiry(state);

    // Both parts are required: an awaiting contract whose URL or PIN is still blank is shown as
    // being prepared, not as ready to sign.
    const bool showCode = status == "awaiting_signature" && !url.empty() && !pin.empty();
    const bool done = status == "signed" || status == "applied";
    const bool dead = status == "expired" || status == "superseded";
    const char* heading = done       ? "Договор подписан"
                          : dead     ? "Код больше не действует"
                          : showCode ? "Подпишите договор проката"
                                     : "Готовим договор";
    // The cases are tested in the same order as for the heading, which keeps the two texts in
    // step; a new status has to be added to both.
    const char* hint = done ? "Спасибо! Сотрудник продолжит оформление проката."
                       : dead ? "Обратитесь к сотруднику — он выдаст новый код."
                       : showCode ? "Отсканируйте QR-код камерой телефона, введите PIN, прочитайте договор и "
                                    "подтвердите его."
                                  : "Подождите несколько секунд.";
    const char* headingClass = done ? " class=\"ok\"" : dead ? " class=\"warn\"" : "";

    std::string html;
    html += "<!DOCTYPE html><html lang=\"ru\"><head><meta charset=\"utf-8\">";
    html += "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">";
    html += "<meta http-equiv=\"refresh\" content=\"2\">";
    html +=
        std::string("<title>") + kSigningPageTitle + "</title><style>" + kSigningPageStyle + "</style></head><body>";
    html += "<header>NURV</header><main><div class=\"card\">";
    html += std::string("<h1") + headingClass + ">" + heading + "</h1>";
    const std::string name = trimmedPageText(clientName);
    // The name is escaped so that characters such as < or & appear as text and do not become
    // markup.
    if (!name.empty()) html += "<div class=\"client\">" + escapeHtmlText(name) + "</div>";
    if (showCode) {
        // Base64 keeps the quotes and tags of the SVG from ending the src attribute and needs no
        // second file beside the page.
        const QByteArray svg = QByteArray::fromStdString(qrCodeToSvg(url)).toBase64();
        html += "<img class=\"qr\" alt=\"QR-код для подписания договора\" src=\"data:image/svg+xml;base64," +
                svg.toStdString() + "\">";
        html += "<div class=\"pin-label\">Одноразовый PIN</div>";
        html += "<div class=\"pin\">" + escapeHtmlText(pin) + "</div>";
    }
    html += std::string("<div class=\"hint\">") + hint + "</div>";
    // The timer belongs to the code, so it is left out when no code is shown or the expiry is 0 or
    // negative.
    if (showCode && expiry >= 1) html += "<div id=\"timer\" data-expires=\"" + std::to_string(expiry) + "\"></div>";
    html += "</div></main>";
    // Placed after the card because the script looks up the timer as soon as it runs, when the
    // element must already exist.
    html += kSigningTimerScript;
    html += "</body></html>";
    return html;
}

}  // namespace nurv
