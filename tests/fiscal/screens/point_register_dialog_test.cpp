// The point register choice: the devices answer read leniently, labels and
// short serials, the last receipt line, the failure texts of the devices
// request, the dialog's result, and the dialog over a scripted list (a
// register of another point cannot be chosen, a register at the point sets
// "Патент", "Готово" returns {device, tax_system}), light and dark.

#include "fiscal/screens/point_register_dialog.h"
#include "core/base/errors.h"
#include "core/text/money.h"
#include "core/text/money_format.h"
#include "fiscal/settings/kassa_devices.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui/theme/app_theme.h"

#include "support/async_test.h"
#include "support/clock_drive.h"
#include "support/shown_widget.h"
#include "ui_screenshots.h"

#include <gtest/gtest.h>
#include <QApplication>
#include <QComboBox>
#include <QDialog>
#include <QLabel>
#include <QPushButton>
#include <QStandardItemModel>

#include <memory>
#include <string>
#include <vector>

namespace nurv {
namespace {

using testing::shownWidget;

// One scripted answer shared by the parsing, result and dialog tests. It mixes good and bad
// entries on purpose: the second register has no provider, the last list entry is a plain string,
// and the second problem has a code but no message.
const Json kAnswer = {
    {"devices",
     Json::array({
         Json{{"id", 7},
              {"serial", "00112233"},
              {"model", "Смарт-касса"},
              {"provider", "aqsi"},
              {"last_receipt", {{"at", "2026-03-05T07:04:00Z"}, {"sum_kopecks", 123450}}}},
         Json{{"id", 8}, {"serial", "99887766"}, {"bound_to", {{"record_id", "pt_other"}, {"title", "Набережная"}}}},
         Json{{"id", 3}, {"serial", "CL-0001"}, {"provider", "orange_data"}, {"shared", true}},
         "not a device",
     })},
    {"problems", Json::array({Json{{"message", "Провайдер Ferma не ответил."}}, Json{{"code", "x"}}})}};

TEST(KassaDevices, TheAnswerAndTheTexts) {
    const KassaDevicesAnswer answer = parseKassaDevicesAnswer(kAnswer);
    // Four entries give three devices: the string is skipped and does not fail the whole answer.
    // The problem without a message is dropped in the same way.
    ASSERT_EQ(answer.devices.size(), 3u);
    EXPECT_EQ(answer.problems, (std::vector<std::string>{"Провайдер Ferma не ответил."}));
    EXPECT_EQ(answer.devices[1].provider, "aqsi");  // none given
    // The key is provider and id joined by a colon. A missing provider reads as aqsi and a missing
    // id as 0, hence "aqsi:0".
    EXPECT_EQ(kassaDeviceKey(readKassaDevice(Json{{"serial", "1"}})), "aqsi:0");
    // Without a model the label falls back to "Касса". The orange_data register keeps its whole
    // serial instead of the last four characters.
    EXPECT_EQ(kassaDeviceLabel(answer.devices[0]), "Смарт-касса …2233");
    EXPECT_EQ(kassaDeviceLabel(answer.devices[1]), "Касса …7766");
    EXPECT_EQ(kassaDeviceLabel(answer.devices[2]), "Облачная касса · CL-0001");
    EXPECT_EQ(shortDeviceSerial("1234"), "1234");
    EXPECT_EQ(shortDeviceSerial("12345678"), "…5678");
    // The instant is built in UTC, as the answer gives it, and the expected text goes through the
    // same local formatter, so the check holds in any time zone.
    const QDateTime at = QDateTime(QDate(2026, 3, 5), QTime(7, 4), Qt::UTC);
    EXPECT_EQ(lastReceiptText(answer.devices[0]),
              "последний чек " + formatLocalDateTimeShort(at) + ", " + formatRublesExact(Money::fromKopecks(123450)));
    // Without an amount the line ends after the time, with no trailing comma.
    KassaDevice noAmount = answer.devices[0];
    noAmount.lastReceiptKopecks.reset();
    EXPECT_EQ(lastReceiptText(noAmount), "последний чек " + formatLocalDateTimeShort(at));
    // A failed reading must not look like a register with no receipts, so the two have different
    // texts. The raw "timeout" is not shown.
    KassaDevice unread;
    unread.lastReceiptError = "timeout";
    EXPECT_EQ(lastReceiptText(unread), "чеки не прочитаны");
    EXPECT_EQ(lastReceiptText(KassaDevice{}), "чеков нет");
    // A local time goes in here, so the digits can be written out literally whatever the machine's
    // zone.
    EXPECT_EQ(formatLocalDateTimeShort(QDateTime(QDate(2026, 1, 2), QTime(3, 4), Qt::LocalTime)), "02.01.2026 03:04");
}

TEST(KassaDevices, FailureTexts) {
    struct Case {
        const char* name;
        // An exception_ptr lets HTTP errors and a plain runtime_error stand in one table.
        std::exception_ptr failure;
        std::string text;
    };
    // The server's own message is trimmed and closed with a full stop: "  Касса занята " becomes
    // "Касса занята.". A known code is recognised both inside a JSON body and as the bare body
    // text. The runtime_error, which is no HTTP answer, reads as a lost connection.
    const std::vector<Case> cases = {
        {"a detail message",
         std::make_exception_ptr(ApiHttpError(409, R"({"detail":{"code":"kassa_busy","message":"  Касса занята "}})")),
         "Касса занята."},
        {"a key missing in the body", std::make_exception_ptr(ApiHttpError(502, R"({"error":"kassa_key_missing"})")),
         "касса не подключена: подключите её в «Подключение касс»."},
        {"a provider error", std::make_exception_ptr(ApiHttpError(400, "kassa_provider_error")),
         "провайдер кассы не ответил, попробуйте позже."},
        {"no network", std::make_exception_ptr(std::runtime_error("connection refused")), "нет связи с сервером."},
    };
    for (const Case& c : cases) EXPECT_EQ(describeKassaDevicesError(c.failure), c.text) << c.name;
}

TEST(KassaDevices, TheDialogResult) {
    const std::vector<KassaDevice> listed = parseKassaDevicesAnswer(kAnswer).devices;
    // Id 44 is not in the scripted list, so the "stored register" case below can be resolved only
    // through this value.
    const std::optional<KassaDevice> stored = boundKassaDevice(Json{{"device", {{"id", 44}, {"serial", "S-44"}}}});
    ASSERT_TRUE(stored);
    EXPECT_EQ(stored->provider, "aqsi");
    // An id given as text is not converted: the record then counts as having no register.
    EXPECT_FALSE(boundKassaDevice(Json{{"device", {{"id", "44"}}}}));
    struct Case {
        const char* name;
        PointRegisterSelection selection;
        // An empty optional means the selection cannot be returned. That differs from an object
        // whose device is null, which is a valid choice of no register.
        std::optional<Json> result;
    };
    // A register needs a tax system, while no register is accepted without one. For "aqsi:7" the
    // result takes provider, id and serial from the list and leaves out model and last receipt.
    // "aqsi:99" is neither listed nor stored, so nothing is returned.
    const std::vector<Case> cases = {
        {"no register keeps the tax system", {std::nullopt, 2}, Json{{"device", nullptr}, {"tax_system", 2}}},
        {"no register, no tax system",
         {std::nullopt, std::nullopt},
         Json{{"device", nullptr}, {"tax_system", nullptr}}},
        {"a listed register",
         {std::string("aqsi:7"), 32},
         Json{{"device", {{"provider", "aqsi"}, {"id", 7}, {"serial", "00112233"}}}, {"tax_system", 32}}},
        {"the stored register",
         {std::string("aqsi:44"), 1},
         Json{{"device", {{"provider", "aqsi"}, {"id", 44}, {"serial", "S-44"}}}, {"tax_system", 1}}},
        {"no tax system", {std::string("orange_data:3"), std::nullopt}, std::nullopt},
        {"an unknown key", {std::string("aqsi:99"), 32}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(pointKassaDialogResult(c.selection, listed, stored), c.result) << c.name;
    // The starting key needs only provider and id, so a record without a serial still selects its
    // register.
    const PointRegisterSelection start =
        initPointRegisterSelection(Json{{"device", {{"id", 3}, {"provider", "orange_data"}}}, {"tax_system", 2}});
    EXPECT_EQ(start.deviceKey, std::string("orange_data:3"));
    EXPECT_EQ(start.taxSystem, 2);
}

class PointRegisterDialogTest : public ::testing::Test {
protected:
    void SetUp() override {
        window = std::make_unique<QWidget>();
        window->resize(900, 700);
        window->show();
    }
    // A test stopped by a failed ASSERT can leave its dialog open. The dialog is rejected first
    // and the event loop drained, so its task can finish while the parent window still exists.
    // Dark mode is application-wide and must not leak into the next test.
    void TearDown() override {
        for (QWidget* top : QApplication::topLevelWidgets())
            if (auto* dialog = qobject_cast<QDialog*>(top); dialog != nullptr && dialog->isVisible()) dialog->reject();
        testing::turnUntilQuiet();
        window.reset();
        setAppDarkMode(false);
    }
    static KassaDevicesLoader scripted() {
        // The lambda captures nothing, which matters for a coroutine: its frame does not keep the
        // lambda object alive, so captures could dangle after a suspension.
        return []() -> QCoro::Task<KassaDevicesAnswer> { co_return parseKassaDevicesAnswer(kAnswer); };
    }
    std::unique_ptr<QWidget> window;
};

TEST_F(PointRegisterDialogTest, ARegisterAtThePointSetsPatentAndIsReturned) {
    // The extra "note" field checks that the dialog hands back parts of the record it does not
    // edit.
    testing::StartedTask<std::optional<Json>> choosing(buildPointKassaDialog(
        window.get(), "pt_centre", "Центр", Json{{"device", nullptr}, {"note", "keep"}}, scripted()));
    auto* device = shownWidget<QComboBox>(QStringLiteral("kassa-device"));
    ASSERT_NE(device, nullptr);
    auto* model = qobject_cast<QStandardItemModel*>(device->model());
    ASSERT_NE(model, nullptr);
    // Row 0 is the choice of no register, so device i of the answer stands at row i + 1.
    ASSERT_EQ(model->rowCount(), 4);
    EXPECT_EQ(model->item(0)->text(), QStringLiteral("Нет кассы — деньги принимают вручную"));
    EXPECT_EQ(model->item(2)->text(), QStringLiteral("Касса …7766 — уже у точки «Набережная»"));
    // Device 8 is bound to pt_other while the dialog is open for pt_centre: it stays visible but
    // cannot be picked.
    EXPECT_FALSE(model->item(2)->isEnabled());
    EXPECT_EQ(model->item(3)->text(), QStringLiteral("Облачная касса · CL-0001 · облачная: чек уходит покупателю"));
    EXPECT_NE(shownWidget<QLabel>(QStringLiteral("kassa-devices-problem")), nullptr);
    auto* save = shownWidget<QPushButton>(QStringLiteral("kassa-save"));
    EXPECT_TRUE(save->isEnabled());  // no register: device null
    device->setCurrentIndex(1);
    // setCurrentIndex does not emit activated, which Qt sends for a user's choice, so the test
    // emits it itself.
    emit device->activated(1);
    // The object name ends in the selected code. The record had no tax system, so finding 32 here
    // shows that picking the register set it.
    ASSERT_NE(shownWidget<QComboBox>(QStringLiteral("kassa-tax-system-32")), nullptr);
    EXPECT_EQ(shownWidget<QComboBox>(QStringLiteral("kassa-tax-system-32"))->currentText(), QStringLiteral("Патент"));
    ASSERT_TRUE(save->isEnabled());
    save->click();
    ASSERT_TRUE(testing::spinUntil([&] { return choosing.done(); }));
    EXPECT_EQ(*choosing.result(), (Json{{"device", {{"provider", "aqsi"}, {"id", 7}, {"serial", "00112233"}}},
                                        {"note", "keep"},
                                        {"tax_system", 32}}));
}

TEST_F(PointRegisterDialogTest, AFailedListKeepsTheStoredRegister) {
    KassaDevicesLoader failing = []() -> QCoro::Task<KassaDevicesAnswer> {
        throw std::runtime_error("connection refused");
        // The co_return is never reached, but it makes the lambda a coroutine, so the exception is
        // delivered through the task and not thrown at the call.
        co_return KassaDevicesAnswer{};
    };
    testing::StartedTask<std::optional<Json>> choosing(
        buildPointKassaDialog(window.get(), "pt_centre", "Центр",
                              Json{{"device", {{"id", 44}, {"serial", "S-44"}}}, {"tax_system", 1}}, failing));
    auto* error = shownWidget<QLabel>(QStringLiteral("kassa-devices-error"));
    ASSERT_NE(error, nullptr);
    EXPECT_EQ(error->text(), QStringLiteral("Список касс не получен: нет связи с сервером."));
    auto* device = shownWidget<QComboBox>(QStringLiteral("kassa-device"));
    // With no list at all, the stored register still has its own row and stays selected, so saving
    // cannot silently unbind it.
    EXPECT_EQ(device->currentText(), QStringLiteral("Касса S-44 — сейчас у этой точки (нет в списке касс)"));
    shownWidget<QPushButton>(QStringLiteral("kassa-save"))->click();
    ASSERT_TRUE(testing::spinUntil([&] { return choosing.done(); }));
    EXPECT_EQ(choosing.result()->at("device").at("id"), 44);
}

TEST_F(PointRegisterDialogTest, Screenshots) {
    for (const bool dark : {false, true}) {
        // The mode, palette and theme are set before the dialog is built, so it is drawn in the
        // right colours from the start.
        setAppDarkMode(dark);
        registerAppPalette(window.get(), dark);
        applyActiveTheme(window.get());
        testing::StartedTask<std::optional<Json>> choosing(buildPointKassaDialog(
            window.get(), "pt_centre", "Центр",
            Json{{"device", {{"id", 7}, {"provider", "aqsi"}, {"serial", "00112233"}}}, {"tax_system", 2}},
            scripted()));
        auto* dialog = shownWidget<QDialog>(QStringLiteral("kassa-point-dialog"));
        ASSERT_NE(dialog, nullptr);
        ASSERT_NE(shownWidget<QComboBox>(QStringLiteral("kassa-device")), nullptr);
        // Pending events are worked off first, so that the picture shows the settled layout.
        testing::turnUntilQuiet();
        EXPECT_TRUE(testing::saveScreenshot(
            *dialog, dark ? QStringLiteral("kassa_point_dialog_dark") : QStringLiteral("kassa_point_dialog_light")));
        dialog->reject();
        // The task must end before the next pass, or the lookup by object name could find the old
        // dialog.
        ASSERT_TRUE(testing::spinUntil([&] { return choosing.done(); }));
    }
}

}  // namespace
}  // namespace nurv
