/*
 * Pins the Russian wording and the colours that the status helpers derive from a connection state
 * and optional queue counts. The tests call free functions and compare their results with
 * literals, so no widget is built and no application state is set up. The plural helper comes
 * first because its noun forms turn up again inside the longer status lines. The text and the
 * colour of a state are tested apart but have to agree: a line that reports unsent or refused work
 * must not come with the success colour.
 */
#include "ui/status/connection_status.h"
#include "ui/theme/app_palette.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

using C = Nurv3ShellConnection;

// The noun follows the last digit, except that 11 to 14 take the "many" form. So 21 ends in 1 and
// gives "действие", while 112 ends in 2 but has 12 as its last two digits and gives "действий".
// Zero also takes the "many" form.
TEST(FormatActionCount, RussianPluralForms) {
    const std::pair<long long, std::string> cases[] = {
        {1, "1 действие"},     {3, "3 действия"}, {5, "5 действий"},   {11, "11 действий"}, {21, "21 действие"},
        {112, "112 действий"}, {0, "0 действий"}, {14, "14 действий"}, {22, "22 действия"},
    };
    for (const auto& [n, text] : cases) EXPECT_EQ(formatActionCount(n), text);
}

// Here the verb changes rather than the noun, and two forms are enough: 1 and 21 are singular, 3
// and 11 plural. A check for a last digit of 1 alone would get 11 wrong.
TEST(DescribeAttentionCount, OneAgainstFewAndMany) {
    EXPECT_EQ(describeAttentionCount(1), "Требует внимания: 1");
    EXPECT_EQ(describeAttentionCount(3), "Требуют внимания: 3");
    EXPECT_EQ(describeAttentionCount(11), "Требуют внимания: 11");
    EXPECT_EQ(describeAttentionCount(21), "Требует внимания: 21");
    EXPECT_EQ(describeAttentionTooltip(1),
              "Требует внимания: 1. Отправка остановлена, действия сохранены на компьютере — нужна проверка "
              "администратором. Какая операция держит отправку и что сделать, сказано в «Журнале действий».");
    // The second argument decides how much is written: at 1200 the chip holds the bare number, at
    // 1400 the whole sentence.
    EXPECT_EQ(attentionChipText(1, 1200), "1");
    EXPECT_EQ(attentionChipText(3, 1400), "Требуют внимания: 3");
}

// Several rules can fit one row, so their order is part of the contract. The connection is decided
// before the counts, and online the order is sending, then stopped, then refused, then all sent.
TEST(DescribeConnectionStatus, FirstMatchingRuleWins) {
    struct Case {
        C connection;
        // An empty optional differs from zero counts: online, nullopt gives only "На связи", while
        // {0, 0} allows "Всё отправлено". The first and third counts are added together, so {1, 0,
        // 2} reads as 3 actions. The second, stopped deliveries, stays out of that sum: offline
        // {0, 1, 1} reads as 1.
        std::optional<ShellQueueCounts> counts;
        std::string text;
    };
    const Case cases[] = {
        {C::online, std::nullopt, "На связи"},
        {C::online, ShellQueueCounts{0, 0}, "Всё отправлено"},
        {C::online, ShellQueueCounts{1, 0}, "Отправляем · 1 действие"},
        {C::online, ShellQueueCounts{2, 4}, "Отправляем · 2 действия"},
        {C::online, ShellQueueCounts{0, 0, 1}, "Отправляем · 1 действие"},
        {C::online, ShellQueueCounts{1, 0, 2}, "Отправляем · 3 действия"},
        // Stopped deliveries alone say what to do, never "all sent".
        {C::online, ShellQueueCounts{0, 1}, "Не отправлено · 1 действие · нужна проверка"},
        // A refusal nobody has seen: never "Всё отправлено" over it, while
        // sending and stopped deliveries say their own.
        {C::online, ShellQueueCounts{0, 0, 0, 2}, "Сервер отклонил · 2 действия"},
        {C::online, ShellQueueCounts{1, 0, 0, 2}, "Отправляем · 1 действие"},
        {C::online, ShellQueueCounts{0, 1, 0, 2}, "Не отправлено · 1 действие · нужна проверка"},
        {C::offline, ShellQueueCounts{0, 0, 0, 2}, "Нет связи · действия сохраняются на компьютере"},
        {C::offline, ShellQueueCounts{0, 1, 1}, "Нет связи · 1 действие сохранено на компьютере"},
        {C::offline, std::nullopt, "Нет связи · действия сохраняются на компьютере"},
        {C::offline, ShellQueueCounts{0, 0}, "Нет связи · действия сохраняются на компьютере"},
        {C::offline, ShellQueueCounts{1, 0}, "Нет связи · 1 действие сохранено на компьютере"},
        {C::offline, ShellQueueCounts{3, 0}, "Нет связи · 3 действия сохранены на компьютере"},
        {C::offline, ShellQueueCounts{5, 0}, "Нет связи · 5 действий сохранены на компьютере"},
        {C::offline, ShellQueueCounts{11, 0}, "Нет связи · 11 действий сохранены на компьютере"},
        {C::offline, ShellQueueCounts{12, 0}, "Нет связи · 12 действий сохранены на компьютере"},
        {C::offline, ShellQueueCounts{21, 0}, "Нет связи · 21 действие сохранено на компьютере"},
        {C::offline, ShellQueueCounts{22, 0}, "Нет связи · 22 действия сохранены на компьютере"},
        {C::offline, ShellQueueCounts{112, 0}, "Нет связи · 112 действий сохранены на компьютере"},
        {C::checking, ShellQueueCounts{0, 0}, "Проверяем связь"},
        {C::checking, std::nullopt, "Проверяем связь"},
        {C::checking, ShellQueueCounts{4, 0}, "Проверяем связь · в очереди 4 действия"},
        // A refused session never reads as sent.
        {C::signInRequired, ShellQueueCounts{0, 0}, "Нужен повторный вход"},
        {C::signInRequired, std::nullopt, "Нужен повторный вход"},
        {C::signInRequired, ShellQueueCounts{3, 0}, "Нужен повторный вход · в очереди 3 действия"},
    };
    for (const Case& c : cases) EXPECT_EQ(describeConnectionStatus(c.connection, c.counts), c.text);
    // Tooltips are checked where they matter most: all sent repeats the short status, while a
    // refusal and a lost session spell out whether the data reached the server.
    EXPECT_EQ(describeConnectionTooltip(C::online, ShellQueueCounts{0, 0}), "Всё отправлено");
    EXPECT_EQ(describeConnectionTooltip(C::online, ShellQueueCounts{0, 0, 0, 1}),
              "Сервер не принял эти действия, они НЕ сохранены на сервере. Что отклонено и что сделать, покажет "
              "сообщение после ближайшей синхронизации.");
    EXPECT_EQ(describeConnectionTooltip(C::signInRequired, ShellQueueCounts{0, 0}),
              "Сервер не принял вход: выйдите и войдите снова, а изменения пока сохранены на компьютере.");
}

TEST(ConnectionStatusColors, SuccessOnlyOnlineWithNothingPending) {
    // Despite its name this optional holds a value, a default set of counts. The absent case is
    // passed separately as std::nullopt, and online both end in the success colours.
    const std::optional<ShellQueueCounts> none = ShellQueueCounts{};
    // The palette is an argument, so both themes are checked without switching the application's
    // mode.
    for (const AppPalette* palette : {&lightAppPalette(), &darkAppPalette()}) {
        EXPECT_EQ(connectionStatusColors(C::online, none, *palette).state, palette->success);
        EXPECT_EQ(connectionStatusColors(C::online, std::nullopt, *palette).soft, palette->successTint);
        EXPECT_EQ(connectionStatusColors(C::online, ShellQueueCounts{1, 0}, *palette).state, palette->primaryStrong);
        EXPECT_EQ(connectionStatusColors(C::online, ShellQueueCounts{0, 0, 1}, *palette).state, palette->primaryStrong);
        // Stopped and refused actions share the warning colour, although their texts differ;
        // sending uses the strong primary instead.
        EXPECT_EQ(connectionStatusColors(C::online, ShellQueueCounts{0, 2}, *palette).state, palette->warning);
        EXPECT_EQ(connectionStatusColors(C::online, ShellQueueCounts{0, 0, 0, 1}, *palette).state, palette->warning);
        EXPECT_EQ(connectionStatusColors(C::offline, none, *palette).soft, palette->warningTint);
        EXPECT_EQ(connectionStatusColors(C::signInRequired, none, *palette).state, palette->warning);
        EXPECT_EQ(connectionStatusColors(C::checking, none, *palette).state, palette->textMuted);
        EXPECT_EQ(connectionStatusColors(C::checking, ShellQueueCounts{3, 0}, *palette).soft, palette->surfaceSubtle);
    }
    // The loop compares results with fields of the same palette and would still pass if a shade
    // changed. These literals tie one colour of each palette to a fixed value.
    EXPECT_EQ(lightAppPalette().success, QColor(0x08, 0x69, 0x4C));
    EXPECT_EQ(darkAppPalette().primaryTint, QColor(0x12, 0x38, 0x4A));
}

}  // namespace
}  // namespace nurv
