// The customer display's signing page and the QR image: the heading, hint
// and parts shown per status, the escaping of the client's name, the timer,
// the closed page, and a QR code that a scanner reads back.

#include "rentals/screens/signing/contract_signing_page.h"

#include "support/qr_scan.h"

#include <QByteArray>
#include <QRegularExpression>
#include <QStandardPaths>

#include <gtest/gtest.h>

#include <string>

namespace nurv {
namespace {

bool contains(const std::string& html, const std::string& part) { return html.find(part) != std::string::npos; }

// The expiry is taken as Json rather than a number so that a row can also pass a string such as
// "soon". The four keys are the ones buildSigningPageState fills.
Json pageState(const std::string& status, const std::string& url, const std::string& pin, Json expires) {
    return Json{{"status", status}, {"signing_url", url}, {"pin", pin}, {"expires_at", expires}};
}

TEST(ContractSigningPageTest, HeadingHintAndPartsPerStatus) {
    // headingClass is raw markup pasted right after "<h1", so it carries its own leading space and
    // an empty one means a heading without a class. One flag, code, covers both the QR image and
    // the PIN, as the two appear together; the timer has its own flag because a code can be shown
    // without it.
    struct Case {
        const char* name;
        Json state;
        const char* heading;
        const char* headingClass;
        bool code;
        bool timer;
    };
    const std::string url = "https://sign.example/c/1";
    // The status decides first: "expired with code" still passes a URL, a PIN and an expiry, yet
    // code and timer are both hidden. Within awaiting_signature a PIN of two spaces counts as
    // missing and gives the preparing heading, and an expiry of 0 or of a non-number drops the
    // timer but keeps the code.
    const Case cases[] = {
        {"code", pageState("awaiting_signature", url, "4821", 1767226200), "Подпишите договор проката", "", true, true},
        {"empty pin", pageState("awaiting_signature", url, "  ", 1767226200), "Готовим договор", "", false, false},
        {"expired with code", pageState("expired", url, "4821", 1767226200), "Код больше не действует",
         " class=\"warn\"", false, false},
        {"superseded", pageState("superseded", url, "4821", 0), "Код больше не действует", " class=\"warn\"", false,
         false},
        {"signed", pageState("signed", "", "", 0), "Договор подписан", " class=\"ok\"", false, false},
        {"applied", pageState("applied", "", "", 0), "Договор подписан", " class=\"ok\"", false, false},
        {"no timer at 0", pageState("awaiting_signature", url, "4821", 0), "Подпишите договор проката", "", true,
         false},
        {"timer not a number", pageState("awaiting_signature", url, "4821", "soon"), "Подпишите договор проката", "",
         true, false},
        {"unknown status", pageState("drafting", url, "4821", 0), "Готовим договор", "", false, false},
        {"nothing", Json::object(), "Готовим договор", "", false, false},
    };
    for (const Case& c : cases) {
        const std::string html = renderContractSigningPage("Иван Петров", "+79990000000", c.state, false);
        // The whole element is matched, so a wrong class fails as well as a wrong text. The signed
        // row looks for <h1 class="ok">Договор подписан</h1>.
        EXPECT_TRUE(contains(html, std::string("<h1") + c.headingClass + ">" + c.heading + "</h1>")) << c.name;
        // Comparing with the flag checks both directions: a part that should be hidden fails the
        // row just as a missing one does.
        EXPECT_EQ(contains(html, "data:image/svg+xml;base64,"), c.code) << c.name;
        EXPECT_EQ(contains(html, "Одноразовый PIN"), c.code) << c.name;
        EXPECT_EQ(contains(html, "id=\"timer\""), c.timer) << c.name;
        // The two-second reload is expected for each status here, the signed ones included; the
        // page rendered as closed is the one without it.
        EXPECT_TRUE(contains(html, "<meta http-equiv=\"refresh\" content=\"2\">")) << c.name;
        // The URL reaches the page only inside the QR image; the phone never.
        EXPECT_FALSE(contains(html, url)) << c.name;
        // The digits are searched without the plus, so the check does not depend on how that sign
        // would be written in HTML.
        EXPECT_FALSE(contains(html, "79990000000")) << c.name;
    }
    // Relies on row order: the first row has to stay the one with both a code and a timer.
    const std::string withCode = renderContractSigningPage("", "", cases[0].state, false);
    EXPECT_TRUE(contains(withCode, "data-expires=\"1767226200\""));
    EXPECT_TRUE(contains(withCode, "alt=\"QR-код для подписания договора\""));
    EXPECT_TRUE(contains(withCode, "<title>NURV — подписание договора</title>"));
    EXPECT_TRUE(contains(withCode, "Отсканируйте QR-код камерой телефона"));
}

TEST(ContractSigningPageTest, TheClientNameAndPinAreWrittenAsText) {
    // The status is awaiting_signature because the PIN is printed just in that state, and the
    // markup in it can be checked only when it is printed.
    const Json state = pageState("awaiting_signature", "https://sign.example/x", "<b>12</b>", 0);
    const std::string html = renderContractSigningPage("  <script>alert('x')</script> Иван ", "", state, false);
    // The apostrophe and the slash are escaped too: "</script>" has to come out as
    // "&lt;&#47;script&gt;".
    EXPECT_TRUE(contains(html, "&lt;script&gt;alert(&#39;x&#39;)&lt;&#47;script&gt; Иван"));
    EXPECT_TRUE(contains(html, "&lt;b&gt;12&lt;&#47;b&gt;"));
    // The search goes on to "alert" so that it matches the name's markup and not a script element
    // the page may have of its own.
    EXPECT_FALSE(contains(html, "<script>alert"));
    // No name: no name element.
    EXPECT_FALSE(contains(renderContractSigningPage("   ", "", state, false), "class=\"client\""));
}

TEST(ContractSigningPageTest, TheClosedPageDoesNotReload) {
    // The last argument marks the page as closed. The same empty state with false gives the
    // preparing heading, so the flag outranks the state.
    const std::string html = renderContractSigningPage("", "", Json::object(), true);
    EXPECT_TRUE(contains(html, "Окно подписания договора закрыто"));
    EXPECT_TRUE(contains(html, "<title>NURV — подписание договора</title>"));
    // The bare word is searched, so a reload with another interval would fail as well.
    EXPECT_FALSE(contains(html, "refresh"));
}

TEST(ContractSigningPageTest, AOneCharacterTextIsAVersionOneCode) {
    const std::string svg = qrCodeToSvg("A");
    // A version 1 code is 21 modules wide, and a quiet zone of 4 on each side makes 4 + 21 + 4 =
    // 29.
    EXPECT_TRUE(contains(svg, "viewBox=\"0 0 29 29\"")) << svg.substr(0, 200);
    EXPECT_TRUE(contains(svg, "shape-rendering=\"crispEdges\""));
    EXPECT_TRUE(contains(svg, "<rect width=\"29\" height=\"29\" fill=\"#fff\"/>"));
    // The top-left finder pattern's first module sits at the quiet zone's edge.
    EXPECT_TRUE(contains(svg, "d=\"M4 4h1v1h-1zM5 4h1v1h-1z"));
    // Every square lies inside the 21 modules after the quiet zone.
    const QRegularExpression square(QStringLiteral("M(\\d+) (\\d+)h1v1h-1z"));
    // Each dark module is its own one-by-one square in the path, so the matches give the column
    // and row of each of them.
    auto it = square.globalMatch(QString::fromStdString(svg));
    int squares = 0;
    while (it.hasNext()) {
        const auto match = it.next();
        const int c = match.captured(1).toInt();
        const int r = match.captured(2).toInt();
        // Modules start at 4, after the quiet zone, and end before 4 + 21 = 25.
        EXPECT_TRUE(c >= 4 && c < 25 && r >= 4 && r < 25) << c << "," << r;
        ++squares;
    }
    // Without a lower bound the loop above would pass on an image with no squares. The code has 21
    // * 21 = 441 modules, and well over 100 of them are dark.
    EXPECT_GT(squares, 100);
}

TEST(ContractSigningPageTest, AScannerReadsTheCodeBack) {
    // A missing scanner fails the test instead of skipping it, so the read-back cannot silently go
    // unchecked. GTEST_FAIL also returns from the test here.
    if (QStandardPaths::findExecutable(QStringLiteral("zbarimg")).isEmpty()) GTEST_FAIL() << "zbarimg is missing";
    // The three texts cover the shortest code, a URL whose query has an ampersand, and Cyrillic
    // letters that take two bytes each in UTF-8. The scanned text has to equal the input byte for
    // byte.
    for (const std::string& text : {std::string("A"), std::string("https://sign.example/c/0f1e2d3c?pin=1&lang=ru"),
                                    std::string("https://подпись.example/договор/42")}) {
        EXPECT_EQ(testing::scanQrSvg(qrCodeToSvg(text)), text);
    }
}

}  // namespace
}  // namespace nurv
