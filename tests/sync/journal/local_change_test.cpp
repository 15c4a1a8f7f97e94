/*
 * Pins the Russian texts and icons shown for a locally recorded change. The first tests check the
 * lookups that turn a status, section key, action key or error into one label or reason. The later
 * tests build a LocalChangeEntry and check the row, the detail lines and the copy text, where
 * those same labels and reasons are combined. The expected times hold only when the test process
 * runs in Moscow time, because the entries store a UTC instant.
 */
#include "sync/journal/local_change_labels.h"
#include "sync/journal/local_change_reason.h"
#include "sync/journal/local_change_texts.h"

#include <gtest/gtest.h>

namespace nurv {
namespace {

// 2026-03-05 07:04 UTC is 10:04 in the test main's Moscow time.
Instant at() { return *Instant::parseIso8601("2026-03-05T07:04:00Z"); }

// Builds a client entry with every text filled in, so a test changes just the fields it is about.
// The source is not set here: a test whose outcome depends on it, as with the status Failed, must
// assign it afterwards.
LocalChangeEntry entry(const std::string& status, std::optional<std::string> error = std::nullopt,
                       std::optional<std::string> detail = std::nullopt) {
    LocalChangeEntry e;
    e.actionKey = "client.upsert";
    e.sectionKey = "clients";
    e.status = status;
    e.time = at();
    e.summary = "Иванов Иван";
    e.dataText = "+7 900 000-00-00";
    // A missing error stays nullopt instead of becoming an empty string, so the tests can tell "no
    // error" from "blank error".
    e.errorText = std::move(error);
    e.errorDetail = std::move(detail);
    return e;
}

// The label needs both status and source, while the icon and the problem flag are computed from
// the status alone. That is why Failed has two labels, «Ожидает повторно» for clientPhoto and «Не
// принято» for legacyOperation, but one icon.
TEST(LocalChangeLabelsTest, StateLabelsIconsAndProblems) {
    const struct {
        std::string status;
        LocalChangeSource source;
        std::string label;
        LocalChangeIcon icon;
    } cases[] = {
        {"Pending", LocalChangeSource::outboxEvent, "В очереди", LocalChangeIcon::inProgress},
        {"Sending", LocalChangeSource::outboxEvent, "Отправляется", LocalChangeIcon::inProgress},
        {"Applied", LocalChangeSource::legacyOperation, "Применено", LocalChangeIcon::applied},
        {"Failed", LocalChangeSource::clientPhoto, "Ожидает повторно", LocalChangeIcon::problem},
        // A legacy row is Failed only once it is final.
        {"Failed", LocalChangeSource::legacyOperation, "Не принято", LocalChangeIcon::problem},
        {" failed ", LocalChangeSource::legacyOperation, "Не принято", LocalChangeIcon::problem},
        {"Rejected", LocalChangeSource::outboxEvent, "Не принято", LocalChangeIcon::problem},
        {" DeadLetter ", LocalChangeSource::outboxEvent, "Нужен разбор", LocalChangeIcon::problem},
        {"RejectedPendingReconcile", LocalChangeSource::outboxEvent, "Отклонено · сверка", LocalChangeIcon::problem},
        {"ReceiptIdentityMismatch", LocalChangeSource::outboxEvent, "Конфликт квитанции", LocalChangeIcon::problem},
        {"ReceiptProbeInFlight", LocalChangeSource::outboxEvent, "Проверяется", LocalChangeIcon::inProgress},
        {"SUPERSEDED", LocalChangeSource::outboxEvent, "Заменено", LocalChangeIcon::inProgress},
        {"Cancelled", LocalChangeSource::outboxEvent, "Отменено", LocalChangeIcon::problem},
        {"canceled", LocalChangeSource::outboxEvent, "Отменено", LocalChangeIcon::problem},
        {"ReceiptVerifiedAbsent", LocalChangeSource::outboxEvent, "Будет отправлено снова",
         LocalChangeIcon::inProgress},
        // An unknown status word is not shown as it is stored.
        {" Odd ", LocalChangeSource::outboxEvent, "Неизвестно", LocalChangeIcon::inProgress},
        {"Queued", LocalChangeSource::legacyOperation, "Неизвестно", LocalChangeIcon::inProgress},
        {"  ", LocalChangeSource::outboxEvent, "Неизвестно", LocalChangeIcon::inProgress},
        {"", LocalChangeSource::legacyOperation, "Неизвестно", LocalChangeIcon::inProgress},
    };
    // The padded and differently cased rows fix that a status is matched after trimming and
    // without regard to case: " failed " must give the same result as "Failed".
    for (const auto& c : cases) {
        EXPECT_EQ(localChangeStateLabel(c.status, c.source), c.label) << c.status;
        EXPECT_EQ(localChangeIcon(c.status), c.icon) << c.status;
        // The flag has no column of its own. It is compared with the icon column, so
        // isProblemState and localChangeIcon must agree for each status: true for Cancelled, false
        // for Superseded.
        EXPECT_EQ(isProblemState(c.status), c.icon == LocalChangeIcon::problem) << c.status;
    }
}

// Section keys are trimmed and matched without regard to case, and several keys may share a label,
// as income and cash_income do. An empty key still gets the neutral «Данные», so a row is not left
// without a section.
TEST(LocalChangeLabelsTest, SectionAndActionLabels) {
    const std::pair<const char*, const char*> sections[] = {
        {"rentals", "Прокат"},
        {"inventory", "Инвентарь"},
        {" Clients ", "Клиенты"},
        {"bookings", "Брони"},
        {"repairs", "Ремонт"},
        {"services", "Услуги"},
        {"parts", "Запчасти"},
        {"employees", "Сотрудники"},
        {"users", "Пользователи"},
        {"cash_income", "Доходы кассы"},
        {"income", "Доходы кассы"},
        {"cash_expense", "Расходы кассы"},
        {"expenses", "Расходы кассы"},
        {"expense", "Расходы кассы"},
        {"cash_operations", "Касса"},
        {"business_operations", "Рабочая операция"},
        {"shifts", "Смены"},
        {"cash_shifts", "Смены"},
        {"points", "Точки"},
        {"client_photo_outbox", "Данные"},
        {"", "Данные"},
    };
    for (const auto& [key, label] : sections) EXPECT_EQ(localChangeSectionLabel(key), label) << key;
    // Singular and plural prefixes are not interchangeable in general. Both booking.patch and
    // bookings.patch are known, yet clients.patch gets the generic «Операция» although
    // client.upsert has its own label.
    const std::pair<const char*, const char*> actions[] = {
        {"client.upsert", "Клиент: сохранение"},
        {"booking.create", "Бронь: создание"},
        {"booking.patch", "Бронь: изменение"},
        {"bookings.update", "Бронь: изменение"},
        {"bookings.patch", "Бронь: изменение"},
        {"bookings.upsert", "Бронь: сохранение"},
        {"rental.create", "Прокат: создание"},
        {"rental.close", "Прокат: закрытие"},
        {"repair.create", "Ремонт: создание"},
        {"Repair.Patch ", "Ремонт: изменение"},
        {"table.create", "Создание записи"},
        {"table.patch", "Изменение записи"},
        {"table.delete", "Удаление записи"},
        {"income.upsert", "Доход"},
        {"income.create", "Доход"},
        {"income.delete", "Удаление дохода"},
        {"expense.upsert", "Расход"},
        {"expense.create", "Расход"},
        {"expense.delete", "Удаление расхода"},
        {"cash_shifts.upsert", "Изменение смены"},
        {"client.photo", "Фото клиента"},
        {"clients.patch", "Операция"},
        {"", "Операция"},
    };
    for (const auto& [key, label] : actions) EXPECT_EQ(localChangeActionLabel(key), label) << key;
}

// Covers how the error and the detail are combined into one reason. A known code in the detail
// wins over an unknown error: "x" with the code parent_missing gives the parent text, not "x".
TEST(LocalChangeReasonTest, KnownReasonsSimplifiedTextsAndDetails) {
    const std::string timeout =
        "Сервер не успел подтвердить операцию. Данные сохранены в очереди, повторная отправка выполнится "
        "автоматически.";
    // Shown in place of raw JSON, so a user does not see braces and keys. The same text serves a
    // JSON error and a detail whose reason is an object instead of a string.
    const std::string jsonText = "Сервер не принял операцию. Подробности сохранены для диагностики.";
    const struct {
        std::optional<std::string> error;
        std::optional<std::string> detail;
        std::string reason;
    } cases[] = {
        {"INVALID_INITIAL_REVISION", std::nullopt,
         "Бронь не была принята сервером: она успела измениться до первой синхронизации. Данные сохранены и будут "
         "отправлены повторно автоматически."},
        {"x", R"({"code":"parent_missing"})",
         "Позиция брони не была принята, потому что сервер ещё не получил саму бронь. Она будет отправлена повторно "
         "вместе с бронью."},
        {std::nullopt, "same_business_key",
         "Сервер ошибочно принял эту бронь за повтор другой брони с тем же клиентом и временем. Данные сохранены и "
         "будут отправлены повторно автоматически."},
        {"server_revision_not_advanced", std::nullopt,
         "На сервере уже есть более новая версия этой записи. Обновите данные и повторите изменение."},
        {"Request Timed Out", std::nullopt, timeout},
        {"HttpTimeoutError: timeout", std::nullopt, timeout},
        {"  line one\r\n\r\nline two\n ", std::nullopt, "line one line two"},
        {R"({"error":"boom"})", std::nullopt, jsonText},
        {"  ", std::nullopt, ""},
        {std::nullopt, std::nullopt, ""},
        {std::nullopt, R"({"message":" ","error":"stock\nlow","reason":"x"})", "stock low"},
        {std::nullopt, R"({"reason":{"a":1}})", jsonText},
        {std::nullopt, R"({"other":1})", ""},
        {std::nullopt, "[1,2]", ""},
        {std::nullopt, "not json", ""},
    };
    // Unknown plain text is treated differently by place. In the error it is shown with line
    // breaks folded to single spaces, so "line one\r\n\r\nline two" reads "line one line two". In
    // the detail, "not json" gives an empty reason. In a JSON detail a blank message is skipped
    // and error is taken before reason, which yields "stock low" and not "x".
    for (const auto& c : cases) {
        // The dash marks nullopt in the failure output, which keeps it distinct from a blank
        // string.
        EXPECT_EQ(localChangeReasonText(c.error, c.detail), c.reason)
            << c.error.value_or("-") << " / " << c.detail.value_or("-");
    }
}

// Follows one known code, rental_not_active, through each output. The sentence must be the same
// everywhere, while the words put before it differ: «Не принято» in the row, «Почему не принято»
// in the tooltip and details, «Причина» in the copy text.
TEST(LocalChangeTextsTest, ARejectedEntryShowsItsReasonEverywhere) {
    const LocalChangeEntry e = entry("Rejected", "rental_not_active");
    const std::string rejection =
        "Закрытый прокат нельзя редактировать напрямую. Администратор с правом редактирования проката должен сначала "
        "выбрать «Вернуть в действующие».";
    EXPECT_EQ(localChangeRejectionText(e), rejection);

    const LocalChangeRowTexts row = localChangeRowTexts(e);
    EXPECT_EQ(row.icon, LocalChangeIcon::problem);
    EXPECT_EQ(row.actionLabel, "Клиент: сохранение");
    EXPECT_EQ(row.sectionLabel, "Клиенты");
    EXPECT_EQ(row.summary, "Иванов Иван");
    EXPECT_EQ(row.secondLine, "Не принято: " + rejection);
    // The tooltip is summary, data and reason joined by line breaks, in that order.
    EXPECT_EQ(row.tooltip, "Иванов Иван\n+7 900 000-00-00\nПочему не принято: " + rejection);
    EXPECT_EQ(row.stateLabel, "Не принято");
    // 07:04 UTC plus three hours is 10:04. The format is day, month and time, without the year.
    EXPECT_EQ(row.timeText, "05.03 10:04");

    const std::vector<DetailLine> lines = localChangeDetailLines(e);
    // Must be an ASSERT: the loop below indexes expected by the size of lines, so a seventh line
    // would read past the end of the array.
    ASSERT_EQ(lines.size(), 6u);
    const std::pair<const char*, std::string> expected[] = {
        {"Действие", "Клиент: сохранение · Клиенты"},
        {"Что изменилось", "Иванов Иван"},
        {"Данные", "+7 900 000-00-00"},
        {"Почему не принято", rejection},
        {"Состояние", "Не принято"},
        {"Время", "05.03 10:04"},
    };
    for (std::size_t i = 0; i < lines.size(); ++i) {
        EXPECT_EQ(lines[i].label, expected[i].first);
        EXPECT_EQ(lines[i].value, expected[i].second) << lines[i].label;
        // Index 3 is the reason, the single line that is emphasized.
        EXPECT_EQ(lines[i].emphasized, i == 3) << lines[i].label;
    }
    // Summary and data are copied without a label, unlike in the detail lines; the reason, state
    // and time keep theirs.
    EXPECT_EQ(localChangeCopyText(e), "Клиент: сохранение · Клиенты\nИванов Иван\n+7 900 000-00-00\nПричина: " +
                                          rejection + "\nСостояние: Не принято\nВремя: 05.03 10:04");
}

// JSON in the error is not unpacked: "something odd" is dropped for the general message, whereas
// an error string inside a JSON detail is shown. The row's prefix also stays «Не принято» while
// the state label reads «Нужен разбор», so the prefix is not taken from the label.
TEST(LocalChangeTextsTest, AJsonErrorFallsBackToTheDiagnosticsMessage) {
    const LocalChangeEntry e = entry(" DeadLetter ", R"({"error":"something odd"})");
    const LocalChangeRowTexts row = localChangeRowTexts(e);
    EXPECT_EQ(row.secondLine, "Не принято: Сервер не принял операцию. Подробности сохранены для диагностики.");
    EXPECT_EQ(row.stateLabel, "Нужен разбор");
    EXPECT_EQ(row.icon, LocalChangeIcon::problem);
}

TEST(LocalChangeTextsTest, AnEntryWithoutErrorOrDataHasNoSuchLines) {
    LocalChangeEntry e = entry("Pending");
    // The helper fills both texts, so they have to be emptied to reach the case with nothing to
    // show.
    e.dataText.clear();
    e.summary.clear();
    const LocalChangeRowTexts row = localChangeRowTexts(e);
    EXPECT_EQ(row.secondLine, "");
    EXPECT_EQ(row.tooltip, "");
    EXPECT_EQ(row.icon, LocalChangeIcon::inProgress);

    const std::vector<DetailLine> lines = localChangeDetailLines(e);
    // The data and reason lines disappear when empty, but «Что изменилось» stays even with an
    // empty summary, which leaves four lines. The check also guards the fixed indexes that follow.
    ASSERT_EQ(lines.size(), 4u);
    EXPECT_EQ(lines[0].label, "Действие");
    EXPECT_EQ(lines[1].label, "Что изменилось");
    EXPECT_EQ(lines[2].label, "Состояние");
    EXPECT_EQ(lines[3].label, "Время");
    // Here the empty summary is left out altogether, so the copied text has no blank line between
    // the action and the state.
    EXPECT_EQ(localChangeCopyText(e), "Клиент: сохранение · Клиенты\nСостояние: В очереди\nВремя: 05.03 10:04");

    // With data but no reason the row's second line is the data text.
    e.dataText = "данные";
    e.source = LocalChangeSource::legacyOperation;
    e.status = "Applied";
    // Data stands without a prefix; «Не принято: » is put only before a reason.
    EXPECT_EQ(localChangeRowTexts(e).secondLine, "данные");
    EXPECT_EQ(localChangeRowTexts(e).icon, LocalChangeIcon::applied);
}

// Combines the source-dependent label with an error that is already readable text. Such text
// matches no known code and passes through unchanged.
TEST(LocalChangeTextsTest, AFinalLegacyFailureReadsAsNotTaken) {
    LocalChangeEntry e = entry("Failed", "Некорректный телефон клиента");
    // Without this source the status Failed would not be certain to read «Не принято»; for a
    // client photo it means waiting for another attempt.
    e.source = LocalChangeSource::legacyOperation;
    e.actionKey = "table.patch";
    e.sectionKey = "rentals";
    const LocalChangeRowTexts row = localChangeRowTexts(e);
    EXPECT_EQ(row.stateLabel, "Не принято");
    EXPECT_EQ(row.secondLine, "Не принято: Некорректный телефон клиента");
    // The label of table.patch names no kind of record, so the section after the dot is what tells
    // the reader that a rental was changed.
    EXPECT_EQ(localChangeCopyText(e),
              "Изменение записи · Прокат\nИванов Иван\n+7 900 000-00-00\nПричина: Некорректный телефон клиента\n"
              "Состояние: Не принято\nВремя: 05.03 10:04");
}

}  // namespace
}  // namespace nurv
