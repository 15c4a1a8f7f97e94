/*
 * Checks which status texts count as failures, how long a failure stays on screen, and how the
 * status chips look and measure. The text rule feeds the flash state: a report reaches the screen
 * only if its counter is new and its text reads as a failure. The state is tested alone on a fake
 * clock first, then through its view on a page with the connection and attention chips. The last
 * test measures the chips' text in two fonts.
 */
#include "ui/status/status_error_flash.h"
#include "ui/status/status_chips.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_palette.h"
#include "ui_screenshots.h"

#include "support/fake_clock.h"

#include <QHBoxLayout>
#include <QTest>
#include <QVBoxLayout>

#include <gtest/gtest.h>
#include "support/async_test.h"

namespace nurv {
namespace {

using namespace std::chrono_literals;

// Blanks around the text and letter case do not matter, and a text of blanks only is no failure.
// Some openings switch the rule off even when a failure phrase follows: "Не удалось сохранить
// клиента" counts, "Новый прокат: не удалось напечатать чек" does not.
TEST(IsFailureStatusText, FailureWordsPrefixesAndBlanks) {
    const std::pair<const char*, bool> cases[] = {
        {"Не удалось сохранить клиента", true},
        {"  Клиент не найден  ", true},
        {"Сначала откройте смену", true},
        {"Нет права на удаление", true},
        {"ERROR 500", true},
        {"Касса занята", true},
        {"Клиент сохранён", false},
        {"Новый прокат: не удалось напечатать чек", false},
        {"Фоновая синхронизация: ошибка сети", false},
        {"NURV 3.0: нельзя", false},
        {"next API недоступен", false},
        {"", false},
        {"   ", false},
        {"Долгов нет", false},  // "нет" at the very end has no trailing blank
        {"Долгов нет у клиента", true},
        {"Операция ещё выполняется", true},
    };
    for (const auto& [text, failure] : cases) EXPECT_EQ(isFailureStatusText(text), failure) << text;
}

// Member order matters: the flash is built from the clock, and its callback writes to the counter,
// so both are declared before it. That way they exist when it is constructed and outlive it on
// destruction.
class StatusErrorFlashTest : public ::testing::Test {
protected:
    testing::FakeClock clock;
    int rebuilds = 0;
    StatusErrorFlashState flash{clock, [this] { ++rebuilds; }};
};

TEST_F(StatusErrorFlashTest, AFailureFlashesForFourSecondsAndASecondOneReplacesIt) {
    // The first report only sets the baseline and shows nothing, whatever it says. Without this
    // call the failure below would be taken as the baseline.
    flash.update("Готово", 1);
    // The trailing blank is deliberate: the shown text is expected without it.
    flash.update("Не удалось закрыть смену ", 2);
    ASSERT_TRUE(flash.shownText());
    EXPECT_EQ(*flash.shownText(), "Не удалось закрыть смену");
    clock.advance(2s);
    flash.update("Выберите точку", 3);
    EXPECT_EQ(*flash.shownText(), "Выберите точку");
    // The second failure arrives at 2 s, so it has to last until 6 s. This step stops at 5.999 s,
    // well past the 4 s at which the first flash would have ended, and the next millisecond
    // reaches the limit.
    clock.advance(3999ms);
    EXPECT_EQ(*flash.shownText(), "Выберите точку");  // 4 s from the second report
    clock.advance(1ms);
    EXPECT_FALSE(flash.shownText());
    // Replacing a flash must not leave its old timer behind, so nothing may be scheduled once the
    // last one has ended.
    EXPECT_EQ(clock.pendingCalls(), 0u);
}

TEST_F(StatusErrorFlashTest, OnlyANewCounterShowsAndConfirmationsLeaveAFlashAlone) {
    flash.update("Не удалось", 1);  // the first inputs are the baseline
    EXPECT_FALSE(flash.shownText());
    flash.update("Не удалось", 1);
    EXPECT_FALSE(flash.shownText());
    flash.update("Не удалось", 2);  // the same text reported again flashes again
    EXPECT_TRUE(flash.shownText());
    clock.advance(1s);
    // A new counter with a harmless text neither clears the flash nor prolongs it. The flash began
    // 1 s earlier, so the 3 s step below completes its 4 s.
    flash.update("Клиент сохранён", 3);
    EXPECT_EQ(*flash.shownText(), "Не удалось");
    clock.advance(3s);
    EXPECT_FALSE(flash.shownText());
    // The counter is new and the phrase is there, but the opening excludes the text, so the new
    // counter alone is not enough.
    flash.update("Новый прокат: не удалось", 4);
    EXPECT_FALSE(flash.shownText());
}

TEST(StatusChips, ScreenshotsOfTheConnectionAttentionChipsAndTheFlash) {
    testing::FakeClock clock;
    for (const bool dark : {false, true}) {
        setAppDarkMode(dark);
        QWidget page;
        registerAppPalette(&page, dark);
        testing::fillWithPageBackground(page);
        page.resize(940, 200);
        auto* column = new QVBoxLayout(&page);
        auto* flash = new StatusErrorFlashView(clock, &page);
        // Sets the baseline, as in the state tests; the failure on the next line then has a new
        // counter and is shown.
        flash->setStatus("", 0);
        flash->setStatus("Не удалось закрыть смену: касса занята", 1);
        column->addWidget(flash);
        const std::pair<Nurv3ShellConnection, std::optional<ShellQueueCounts>> states[] = {
            {Nurv3ShellConnection::online, ShellQueueCounts{0, 0}},
            {Nurv3ShellConnection::online, ShellQueueCounts{2, 0}},
            {Nurv3ShellConnection::offline, ShellQueueCounts{5, 0}},
            {Nurv3ShellConnection::checking, std::nullopt},
        };
        auto* first = new QHBoxLayout;
        auto* second = new QHBoxLayout;
        // The first two states go into the upper row and the other two into the lower, where the
        // attention chip joins them. The bound has to follow the length of the table above.
        for (std::size_t i = 0; i < 4; ++i) {
            auto* chip = new ConnectionStatusChip(states[i].first, states[i].second, &page);
            (i < 2 ? first : second)->addWidget(chip);
        }
        auto* attention = new AttentionChip(3, 1400, &page);
        second->addWidget(attention);
        first->addStretch(1);
        second->addStretch(1);
        column->addLayout(first);
        column->addLayout(second);
        page.show();
        ASSERT_TRUE(nurv::testing::waitForWindowExposed(&page));
        EXPECT_TRUE(flash->isVisible());
        EXPECT_EQ(attention->textLabel()->text(), QStringLiteral("Требуют внимания: 3"));
        EXPECT_TRUE(testing::saveScreenshot(
            page, dark ? QStringLiteral("status_chips_dark") : QStringLiteral("status_chips_light")));
        // The picture is taken before this step, while the flash is still visible; 4 s then end it
        // and hide the view.
        clock.advance(4s);
        EXPECT_FALSE(flash->isVisible());
    }
    setAppDarkMode(false);
}

// A connection chip as wide as its hint draws its status whole, in the
// platform's font and the application's (an advance rounded down elided the
// last letters: «Всё отправле…»).
TEST(ConnectionStatusChipTest, AtItsHintTheStatusShowsWhole) {
    const std::pair<Nurv3ShellConnection, std::optional<ShellQueueCounts>> states[] = {
        {Nurv3ShellConnection::online, ShellQueueCounts{0, 0}},
        {Nurv3ShellConnection::online, ShellQueueCounts{21, 0}},
        {Nurv3ShellConnection::offline, ShellQueueCounts{0, 0}},
        {Nurv3ShellConnection::offline, ShellQueueCounts{5, 0}},
        {Nurv3ShellConnection::checking, std::nullopt},
        {Nurv3ShellConnection::signInRequired, ShellQueueCounts{2, 0}},
    };
    // An empty family leaves the chip with its default font, so both fonts go through the same
    // checks.
    for (const QString& family : {QString(), QStringLiteral("Manrope")}) {
        for (const auto& [connection, counts] : states) {
            ConnectionStatusChip chip(connection, counts);
            if (!family.isEmpty()) {
                QFont font = chip.font();
                font.setFamily(family);
                chip.setFont(font);
            }
            // The hint is read only after the font is set, because the width of the text depends
            // on the font.
            chip.resize(chip.sizeHint());
            // elidedText returns its input unchanged when it fits the width. Equality with the
            // full text therefore means that the box inside the chip, not just the chip as a
            // whole, is wide enough.
            const QString drawn =
                QFontMetrics(chip.shownTextFont()).elidedText(chip.text(), Qt::ElideRight, chip.shownTextBox().width());
            EXPECT_EQ(chip.shownText(), chip.text());
            EXPECT_EQ(drawn, chip.text()) << family.toStdString() << " in " << chip.width() << " px";
        }
    }
}

}  // namespace
}  // namespace nurv
