// The odometer readings: the field checks as a table, the readings the form
// hands back (left-out items, normal forms), the dialog driven through its
// fields in both modes, and its screenshots.

#include "rentals/changes/odometer/odometer_readings_form.h"
#include "rentals/changes/screens/odometer_readings_dialog.h"
#include "rentals/operations/inputs/collect_odometer_readings.h"

#include "change_dialog_shots.h"

#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

// The first item has a stored start_km and the second has none. One fixture thus covers both a
// start reading that is already known and one still to be typed.
Json odometerItems() {
    return Json::array(
        {Json::object({{"item_id", "it-1"}, {"label", "Stels Navigator 500 · № 12"}, {"start_km", "1200.00"}}),
         Json::object({{"item_id", "it-2"}, {"label", "Велосипед b1b1"}})});
}

// The start text is judged alone, while the end text is judged together with the start. An empty
// end gives no end error even when the start is malformed, so one bad field yields one message.
TEST(OdometerReadingsFormTest, FieldChecks) {
    struct Case {
        const char* start;
        const char* end;
        std::optional<std::string> startError;
        std::optional<std::string> endError;
    };
    const std::string number = "Нужно неотрицательное число, до 2 знаков после запятой";
    // This message covers two situations: an end that is malformed, and an end given without a
    // usable start to compare it with, as in the row with an empty start and "5".
    const std::string both = "Нужны корректные показания выдачи и возврата";
    const std::string below = "Показание меньше, чем при выдаче";
    // Rows sit on the edges of the rules. An end equal to the start passes and 1199,99 against
    // 1200.00 does not, so the comparison is strict. Ten digits before the separator pass and
    // eleven fail, a comma works like a point, and surrounding blanks and leading zeros are
    // accepted. The pair "10" and "7.005" gets the format message although 7.005 is also below 10,
    // so the format is checked before the order.
    const Case cases[] = {
        {"1200.00", "1199,99", std::nullopt, below},
        {"1200.00", "1200", std::nullopt, std::nullopt},
        {"", "", std::nullopt, std::nullopt},
        {"00012,5", "", std::nullopt, std::nullopt},
        {"12345678901", "", number, std::nullopt},
        {"1.234", "", number, std::nullopt},
        {"-1", "", number, std::nullopt},
        {"10", "12345678901", std::nullopt, both},
        {"10", "7.005", std::nullopt, both},
        {"", "5", std::nullopt, both},
        {" 9999999999.99 ", "9999999999,99", std::nullopt, std::nullopt},
    };
    for (const Case& c : cases) {
        // The texts are streamed into the assertion so that a failure names the row it came from.
        EXPECT_EQ(odometerStartError(c.start), c.startError) << c.start;
        EXPECT_EQ(odometerEndError(c.start, c.end), c.endError) << c.start << " / " << c.end;
    }
}

TEST(OdometerReadingsFormTest, ReadingsLeaveOutItemsWithoutValuesAndWriteTwoDecimals) {
    OdometerReadingsFormState issue = initOdometerReadingsForm(odometerEntriesOf(odometerItems()), false);
    // Typed text goes in under the item's id, just as a field would leave it. "00012,5" comes back
    // as "12.50": zeros dropped, comma turned into a point, padded to two decimals.
    issue.startTexts["it-2"] = "00012,5";
    EXPECT_EQ(odometerFormReadings(issue), Json::array({Json::object({{"item_id", "it-1"}, {"start_km", "1200.00"}}),
                                                        Json::object({{"item_id", "it-2"}, {"start_km", "12.50"}})}));
    // In return mode it-2 has neither a start nor an end, so it is missing from the result and
    // does not appear with empty values.
    OdometerReadingsFormState back = initOdometerReadingsForm(odometerEntriesOf(odometerItems()), true);
    back.endTexts["it-1"] = "1200";
    EXPECT_EQ(odometerFormReadings(back),
              Json::array({Json::object({{"item_id", "it-1"}, {"start_km", "1200.00"}, {"end_km", "1200.00"}})}));
    // One invalid pair withholds the whole result: nullopt means the form cannot be sent, which
    // differs from an empty array, where there is simply nothing to report.
    back.endTexts["it-1"] = "1199,99";
    EXPECT_EQ(odometerFormReadings(back), std::nullopt);
}

TEST(OdometerReadingsDialogTest, TheReturnDialogShowsErrorsAndContinuesWithValidReadings) {
    QWidget window;
    window.resize(900, 900);
    std::optional<Json> readings;
    bool done = false;
    // The lambda is a coroutine that captures by reference, and its captures live in the lambda
    // object. Both run and the locals it refers to must therefore outlive the task; calling a
    // temporary lambda here would leave the resumed coroutine with dangling captures.
    const auto run = [&]() -> QCoro::Task<void> {
        readings = co_await showOdometerReadingsDialog(QPointer<QWidget>(&window), odometerItems(), true);
        done = true;
    };
    // The task starts at once and runs until it waits for the dialog. That is why the dialog can
    // be looked up on the next line without turning the event loop.
    auto task = run();
    OdometerReadingsDialog* dialog =
        window.findChild<OdometerReadingsDialog*>(QStringLiteral("odometer-readings-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Одометр при возврате"));
    auto* start = testing::changeDialogPart<QLineEdit>(*dialog, "odometer-start-it-1");
    // A start reading that is already stored is shown but locked, while the item without one can
    // still be filled in.
    EXPECT_TRUE(start->isReadOnly());
    EXPECT_FALSE(testing::changeDialogPart<QLineEdit>(*dialog, "odometer-start-it-2")->isReadOnly());
    auto* end = testing::changeDialogPart<QLineEdit>(*dialog, "odometer-end-it-1");
    QTest::keyClicks(end, QStringLiteral("1199,99"));
    auto* error = testing::changeDialogPart<QLabel>(*dialog, "odometer-end-error-it-1");
    EXPECT_EQ(error->text(), QStringLiteral("Показание меньше, чем при выдаче"));
    // With the error showing, the button must not finish the dialog, so the coroutine stays
    // suspended and done stays false.
    testing::changeDialogPart<QPushButton>(*dialog, "odometer-continue")->click();
    EXPECT_FALSE(done);
    // Key clicks add to the text already in the field, so without clearing it the next entry would
    // be read as "1199,991250".
    end->clear();
    QTest::keyClicks(end, QStringLiteral("1250"));
    EXPECT_TRUE(error->text().isEmpty());
    testing::changeDialogPart<QPushButton>(*dialog, "odometer-continue")->click();
    // Closing the dialog resumes the coroutine through the event loop, so the test spins until
    // done is set and reads readings only after that.
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(readings,
              Json::array({Json::object({{"item_id", "it-1"}, {"start_km", "1200.00"}, {"end_km", "1250.00"}})}));
}

TEST(OdometerReadingsDialogTest, BackClosesWithoutReadingsAndTheIssueDialogHasNoReturnFields) {
    QWidget window;
    // Starts as an empty array, so the nullopt expected at the end can only have been assigned
    // from the dialog's answer.
    std::optional<Json> readings = Json::array();
    bool done = false;
    const auto run = [&]() -> QCoro::Task<void> {
        readings = co_await showOdometerReadingsDialog(QPointer<QWidget>(&window), odometerItems(), false);
        done = true;
    };
    auto task = run();
    auto* dialog = window.findChild<OdometerReadingsDialog*>(QStringLiteral("odometer-readings-dialog"));
    ASSERT_NE(dialog, nullptr);
    EXPECT_EQ(dialog->windowTitle(), QStringLiteral("Одометр при выдаче"));
    // Looked up with findChild directly, because a null result is the expected outcome here.
    EXPECT_EQ(dialog->findChild<QLineEdit*>(QStringLiteral("odometer-end-it-1")), nullptr);
    testing::changeDialogPart<QPushButton>(*dialog, "odometer-back")->click();
    ASSERT_TRUE(testing::spinUntil([&] { return done; }));
    EXPECT_EQ(readings, std::nullopt);
}

// Without the server's capability no dialog opens and the caller goes on
// with no readings; a changed login drops the dialog's answer.
TEST(OdometerReadingsDialogTest, TheCapabilityAndTheLoginDecideWhetherReadingsCount) {
    OdometerReadingsContext context;
    std::optional<std::string> flag;
    std::int64_t generation = 1;
    int shown = 0;
    // The flag is captured by reference, so the test can change the capability between calls
    // without building a new context. The expected key ends in the server address, which ties the
    // capability to one server.
    context.readAppMetaValue = [&](const std::string& key) {
        EXPECT_EQ(key, "rental.odometer.capability.v1.http://server");
        return flag;
    };
    context.serverBaseAddress = "http://server";
    context.hasWindowContext = [] { return true; };
    context.loginGeneration = [&] { return generation; };
    context.showOdometerDialog = [&](Json, bool) -> QCoro::Task<std::optional<Json>> {
        ++shown;
        ++generation;
        co_return Json::array();
    };
    // A missing value and "0" both count as no capability. The result is an empty array, not
    // nullopt, so the caller can tell "go on without readings" from "stop".
    for (const std::optional<std::string>& value : {std::optional<std::string>(), std::optional<std::string>("0")}) {
        flag = value;
        EXPECT_EQ(testing::runTask(collectOdometerReadings(&context, odometerItems(), true)), Json::array());
    }
    EXPECT_EQ(shown, 0);
    flag = "1";
    // The dialog is shown once and answers with an empty array, but the generation went from 1 to
    // 2 meanwhile, so the answer is replaced by nullopt.
    EXPECT_EQ(testing::runTask(collectOdometerReadings(&context, odometerItems(), true)), std::nullopt);
    EXPECT_EQ(shown, 1);
}

TEST(OdometerReadingsDialogTest, Screenshots) {
    testing::shootChangeDialog(QStringLiteral("odometer_dialog_issue"), [](QWidget* window) {
        Json items = odometerItems();
        // Without the stored start both items look alike, so the picture shows the issue dialog
        // with nothing filled in beforehand.
        items[0].erase("start_km");
        return std::make_unique<OdometerReadingsDialog>(items, false, window);
    });
    testing::shootChangeDialog(QStringLiteral("odometer_dialog_return"), [](QWidget* window) {
        auto dialog = std::make_unique<OdometerReadingsDialog>(odometerItems(), true, window);
        // An end below the start of 1200.00 is typed first, so that the picture includes the error
        // text.
        QTest::keyClicks(dialog->findChild<QLineEdit*>(QStringLiteral("odometer-end-it-1")), QStringLiteral("1199,99"));
        return dialog;
    });
}

}  // namespace
}  // namespace nurv
