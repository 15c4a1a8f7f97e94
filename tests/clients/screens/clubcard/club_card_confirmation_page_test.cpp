// The customer display's confirmation page for each access state, the
// masked phone, the escaped client data, and which QR documents are drawn.

#include "clients/screens/clubcard/club_card_confirmation_page.h"
#include "clients/screens/clubcard/club_card_qr_image.h"

#include <QByteArray>

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

// Checks the page renderer and the QR drawing by their output alone: a name, a phone and a JSON
// state go in, and the returned HTML is searched for exact fragments with this helper. The search
// is literal and case-sensitive, so a changed attribute order, quote or space in the markup fails
// a test even when the page looks the same. The phone mask, the escaping and the SVG check are
// also called directly on tables of inputs. The tests share no state, so they can run in any
// order.
bool pageHas(const std::string& page, const std::string& part) { return page.find(part) != std::string::npos; }

TEST(ClubCardConfirmationPage, EachStateWithItsHeadingAndParts) {
    const std::string svg = "<svg xmlns=\"http://www.w3.org/2000/svg\"/>";
    // The page embeds the QR as a base64 data URI. Encoding the same bytes here means the renderer
    // has to pass the SVG on unchanged.
    const std::string svgSource =
        "data:image/svg+xml;base64," + QByteArray::fromStdString(svg).toBase64().toStdString();
    const struct {
        const char* what;
        // The status is trimmed and compared without case, so " Active " counts as active. A
        // missing attempts_left is treated like a dead code, while an expires_at in the past (5)
        // without the expired flag still leaves the PIN and the timer on the page.
        Json state;
        std::string heading;
        // Each flag is checked both ways: true means the fragment must be on the page, false that
        // it must be absent.
        bool qr, pin, timer;
    } cases[] = {
        {"loading", Json{{"status", "loading"}}, "<h1 class=\"\">Получаем QR-код</h1>", false, false, false},
        {"usable", Json{{"pin", "123456"}, {"qr_svg", svg}, {"attempts_left", 3}, {"expires_at", 1800000000}},
         "<h1 class=\"\">Подтвердите профиль</h1>", true, true, true},
        {"usable without QR", Json{{"status", "missing"}, {"pin", "123456"}, {"attempts_left", 3}},
         "<h1 class=\"\">Подтвердите профиль</h1>", false, true, true},
        {"expired with attempts", Json{{"pin", "123456"}, {"qr_svg", svg}, {"attempts_left", 3}, {"expired", true}},
         "<h1 class=\"warn\">Код больше не действует</h1>", false, false, false},
        {"past time alone", Json{{"pin", "123456"}, {"attempts_left", 3}, {"expires_at", 5}},
         "<h1 class=\"\">Подтвердите профиль</h1>", false, true, true},
        {"no attempts key", Json{{"pin", "123456"}}, "<h1 class=\"warn\">Код больше не действует</h1>", false, false,
         false},
        {"unavailable", Json{{"status", "service_unavailable"}}, "<h1 class=\"warn\">QR временно недоступен</h1>",
         false, false, false},
        {"syncing", Json{{"status", "syncing"}, {"pin", "1"}}, "<h1 class=\"ok\">Профиль подтверждён</h1>", false,
         false, false},
        {"active", Json{{"status", " Active "}}, "<h1 class=\"ok\">Профиль подтверждён</h1>", false, false, false},
    };
    for (const auto& c : cases) {
        const std::string page = renderClubCardConfirmationPage("Иван Петров", "+7 912 123-45-67", c.state);
        EXPECT_TRUE(pageHas(page, c.heading)) << c.what;
        EXPECT_EQ(pageHas(page, "<img class=\"qr\" src=\"" + svgSource + "\" alt=\"QR-код подтверждения\">"), c.qr)
            << c.what;
        EXPECT_EQ(pageHas(page, "<div class=\"pin\">123456</div>"), c.pin) << c.what;
        EXPECT_EQ(pageHas(page, "id=\"timer\""), c.timer) << c.what;
        // The reload every 2 seconds is expected in each of these states, the confirmed ones
        // included; only the finished page below goes without it.
        EXPECT_TRUE(pageHas(page, "<meta http-equiv=\"refresh\" content=\"2\">")) << c.what;
        EXPECT_TRUE(pageHas(page, "<title>NURV — подтверждение профиля</title>")) << c.what;
    }
    // The timer element carries the raw numbers in data attributes next to the visible text, so
    // expires_at 1800000000 and attempts_left 2 must both arrive there unformatted.
    const std::string usable = renderClubCardConfirmationPage(
        "Иван", "", Json{{"pin", "1"}, {"attempts_left", 2}, {"expires_at", 1800000000}});
    EXPECT_TRUE(pageHas(usable, "data-expires=\"1800000000\" data-attempts=\"2\">Попыток: 2</div>"));

    // The last argument asks for the finished page, which replaces the normal page for the same
    // active status.
    const std::string finished = renderClubCardConfirmationPage("Иван", "", Json{{"status", "active"}}, true);
    EXPECT_TRUE(pageHas(finished, "Окно подтверждения закрыто"));
    EXPECT_TRUE(pageHas(finished, "<title>NURV — подтверждение завершено</title>"));
    // The bare word is searched, not the whole meta tag, so no form of refresh may appear: this
    // page has to stay as it is.
    EXPECT_FALSE(pageHas(finished, "refresh"));
}

TEST(ClubCardConfirmationPage, ClientDataIsText) {
    // The name has a space at both ends and the expected div has none, so the name is trimmed
    // before it is escaped.
    const std::string page = renderClubCardConfirmationPage(" <script>alert('x')</script> ", "<b>12</b>",
                                                            Json{{"status", "loading"}, {"pin", "<i>"}});
    EXPECT_TRUE(pageHas(page, "<div class=\"client\">&lt;script&gt;alert(&#39;x&#39;)&lt;&#47;script&gt;<span"));
    // The search includes "alert" so that a script tag belonging to the page itself would not fail
    // the check.
    EXPECT_FALSE(pageHas(page, "<script>alert"));
    EXPECT_TRUE(pageHas(page, "<span class=\"phone\">&lt;b&gt;12&lt;&#47;b&gt;</span>"));
    // Text that is already escaped is escaped again: "&amp;" becomes "&amp;amp;". A caller must
    // therefore escape a text once only.
    EXPECT_EQ(escapeHtmlText("a & b < c > d \" e ' f / &amp;"),
              "a &amp; b &lt; c &gt; d &quot; e &#39; f &#47; &amp;amp;");
}

TEST(ClubCardConfirmationPage, PhonesAreMasked) {
    // Ten or more digits are split from the right: "+375 29 123-45-67" has the digits
    // 375291234567, whose last ten give 529 and the ending 45-67, leaving 37 as the prefix. With
    // exactly ten the prefix is empty and the space before the bracket stays. Seven or nine digits
    // show the last four alone, and five are returned trimmed but unmasked.
    const struct {
        std::string phone;
        std::string masked;
    } cases[] = {
        {"+7 912 123-45-67", "+7 (912) ***-45-67"},
        {"89121234567", "+8 (912) ***-45-67"},
        {"9121234567", " (912) ***-45-67"},
        {"+375 29 123-45-67", "+37 (529) ***-45-67"},
        {"1234567", "***-45-67"},
        {"123456789", "***-67-89"},
        {" 12345 ", "12345"},
        {"", ""},
    };
    for (const auto& c : cases) EXPECT_EQ(maskPhoneForCustomer(c.phone), c.masked) << c.phone;
}

TEST(ClubCardQrImage, OnlyASelfContainedDocumentIsDrawn) {
    const std::string square =
        "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"0 0 2 2\"><rect width=\"1\" height=\"1\"/></svg>";
    const struct {
        std::string svg;
        // References inside the document ("#a", "url(#g)") and data URIs are accepted. Web and
        // file addresses, scripts, event attributes, a DOCTYPE with an entity, another root
        // element and malformed XML are refused.
        bool drawn;
    } cases[] = {
        {square, true},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" xmlns:xlink=\"http://www.w3.org/1999/xlink\"><defs><rect id=\"a\" "
         "width=\"1\" height=\"1\"/></defs><use xlink:href=\"#a\" fill=\"url(#g)\"/></svg>",
         true},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"data:image/png;base64,AAAA\"/></svg>", true},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"https://example.org/x.png\"/></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><image href=\"file:///etc/passwd\"/></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><rect fill=\"url(https://example.org/p)\"/></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><script>alert(1)</script></svg>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\" onload=\"alert(1)\"/>", false},
        {"<svg xmlns=\"http://www.w3.org/2000/svg\"><style>rect{fill:url(http://x/y)}</style></svg>", false},
        {"<!DOCTYPE svg [<!ENTITY e SYSTEM \"file:///etc/passwd\">]><svg>&e;</svg>", false},
        {"<html/>", false},
        {"not xml", false},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(isSelfContainedSvg(c.svg), c.drawn) << c.svg;
        // The drawing must agree with the check: a refused document gives a null image, which a
        // caller can test for.
        EXPECT_EQ(!drawClubCardQr(c.svg, 40).isNull(), c.drawn) << c.svg;
    }
    // The square's top-left quarter is drawn black on white.
    const QImage image = drawClubCardQr(square, 40);
    // The 2 by 2 view box drawn at 40 gives 20 pixels to a unit, so (5, 5) lies inside the 1 by 1
    // rectangle, which SVG fills black by default, and (35, 35) lies outside it. The document
    // draws no background, so the white comes from the drawing code.
    EXPECT_EQ(image.pixelColor(5, 5), QColor(Qt::black));
    EXPECT_EQ(image.pixelColor(35, 35), QColor(Qt::white));
}

}  // namespace
}  // namespace nurv
