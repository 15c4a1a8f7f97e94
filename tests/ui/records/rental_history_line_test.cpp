#include "ui/records/rental_history_line.h"
#include "ui/records/client_passport_field.h"

#include "support/fake_clock.h"

#include <QLabel>
#include <QTest>

#include <gtest/gtest.h>

namespace nurv {
namespace {

RentalRecord rental(std::string status, std::optional<std::string> start, std::optional<std::string> end = {},
                    std::optional<std::string> closed = {}) {
    RentalRecord r;
    r.status = std::move(status);
    r.start_time = std::move(start);
    r.end_time = std::move(end);
    r.closed_at = std::move(closed);
    r.client_name = "  Иван Петров ";
    return r;
}

// 2026-01-01 in the test main's Moscow time zone.
testing::FakeClock clock;

TEST(FormatShortDateTime, YearOnlyWhenNotTheCurrentOne) {
    EXPECT_EQ(formatShortDateTime(std::string("2026-07-05T11:03:00Z"), clock), "05.07 14:03");
    EXPECT_EQ(formatShortDateTime(std::string("2024-12-28T06:30:00Z"), clock), "28.12.2024 09:30");
    EXPECT_EQ(formatShortDateTime(std::string("вчера"), clock), "");
    EXPECT_EQ(formatShortDateTime(std::nullopt, clock), "");
}

TEST(DescribeRentalPeriod, OpenCancelledAndReturned) {
    EXPECT_EQ(describeRentalPeriod(rental(" Active ", "2026-07-05T11:03:00Z", "2026-07-05T13:00:00Z"), clock),
              "Сейчас в прокате · взял 05.07 14:03 · сдаст 05.07 16:00");
    EXPECT_EQ(describeRentalPeriod(rental("open", "2026-07-05T11:03:00Z"), clock),
              "Сейчас в прокате · взял 05.07 14:03 · сдаст без срока");
    EXPECT_EQ(describeRentalPeriod(rental("  CanceLed ", "2026-07-05T11:03:00Z"), clock), "05.07 14:03 · отменён");
    EXPECT_EQ(describeRentalPeriod(rental("closed", "2026-07-05T11:03:00Z"), clock), "05.07 14:03 → сдал —");
    EXPECT_EQ(describeRentalPeriod(rental("closed", "2026-07-05T11:03:00Z", "2026-07-05T13:00:00Z"), clock),
              "05.07 14:03 → сдал 05.07 16:00");
    EXPECT_EQ(describeRentalPeriod(
                  rental("closed", "2025-07-05T11:03:00Z", "2025-07-05T13:00:00Z", "2025-07-05T12:15:00Z"), clock),
              "05.07.2025 14:03 → сдал 05.07.2025 15:15");
}

TEST(RentalHistoryLine, OpenRentalIsBoldWithTheClientBelowAndTapsReachTheHandler) {
    int taps = 0;
    RentalHistoryLine line(
        rental("active", "2026-07-05T11:03:00Z"), [&] { ++taps; }, clock);
    line.show();
    auto* text = line.findChild<QLabel*>(QStringLiteral("rental-history-text"));
    EXPECT_TRUE(text->font().bold());
    EXPECT_TRUE(text->text().endsWith(QStringLiteral("\nИван Петров")));
    EXPECT_TRUE(line.findChild<QLabel*>(QStringLiteral("rental-history-icon"))->property("open").toBool());
    QTest::mouseClick(&line, Qt::LeftButton);
    EXPECT_EQ(taps, 1);
}

TEST(ClientPassportField, LockedIsReadOnlyWithTheAdministratorExplanation) {
    ClientPassportField locked(new QPlainTextEdit(QStringLiteral("4510 123456")), true, true);
    EXPECT_TRUE(locked.editor()->isReadOnly());
    EXPECT_NE(locked.findChild<QLabel*>(QStringLiteral("passport-locked-icon")), nullptr);
    EXPECT_EQ(locked.explanation()->text(),
              QStringLiteral("Паспорт заполнен. Изменить или стереть его может администратор."));
    ClientPassportField open(new QPlainTextEdit, false, false);
    EXPECT_FALSE(open.editor()->isReadOnly());
    EXPECT_FALSE(open.editor()->isEnabled());
    EXPECT_NE(open.findChild<QLabel*>(QStringLiteral("passport-badge-icon")), nullptr);
}

}  // namespace
}  // namespace nurv
