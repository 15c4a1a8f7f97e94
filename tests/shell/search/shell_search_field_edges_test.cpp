// The top bar's inline search field against answers that come late: only the
// answer to the text still typed is listed, blanks and one letter ask
// nothing, and a chosen result leaves an empty field without the focus.

#include "navigation/next_frame/shell_search_field.h"

#include "support/fake_clock.h"

#include <gtest/gtest.h>

#include <QApplication>
#include <QCoroFuture>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPromise>
#include <QTest>

#include <memory>

namespace nurv {
namespace {

using SearchAnswer = std::vector<ShellSearchResult>;

// Every search waits for the test to answer it.
struct SlowShellSearch {
    // Each search appends to both lists, so pending[i] is the promise that answers queries[i].
    std::vector<std::string> queries;
    std::vector<std::shared_ptr<QPromise<SearchAnswer>>> pending;
};

// The query is taken by value because the coroutine outlives the call that started it. The task
// suspends until the test finishes the promise, and the list shares ownership of that promise so
// that the test can reach it.
QCoro::Task<SearchAnswer> slowShellSearchAnswer(SlowShellSearch* fake, std::string query) {
    auto promise = std::make_shared<QPromise<SearchAnswer>>();
    promise->start();
    fake->queries.push_back(query);
    fake->pending.push_back(promise);
    QFuture<SearchAnswer> future = promise->future();
    co_return co_await future;
}

void answerShellSearch(const std::shared_ptr<QPromise<SearchAnswer>>& promise, SearchAnswer answer) {
    promise->addResult(std::move(answer));
    // The result has to be added first, since a finished promise accepts no more.
    promise->finish();
    // The waiting coroutine resumes from the event loop, so a few turns are given before the
    // caller looks at the field.
    for (int turn = 0; turn < 5; ++turn) QApplication::processEvents();
}

ShellSearchResult foundClient(const std::string& id, const std::string& title) {
    return {Nurv3SearchKind::client, id, title, "", std::nullopt};
}

// The host widget is declared after the clock, the fake search and the opened list, so it is
// destroyed before them and takes its child field along while they still exist. The callbacks hold
// addresses inside this object, so it must stay where it was built.
struct SearchEdgesFixture {
    testing::FakeClock clock;
    SlowShellSearch search;
    std::vector<std::string> opened;
    QWidget host;
    TopBarSearchField* field = nullptr;

    SearchEdgesFixture() {
        SlowShellSearch* fake = &search;
        field = new TopBarSearchField(
            clock, [fake](std::string query) { return slowShellSearchAnswer(fake, std::move(query)); },
            [this](const ShellSearchResult& result) { opened.push_back(result.id); }, &host);
        field->setGeometry(10, 10, 300, 42);
        host.resize(480, 600);
        host.show();
        QApplication::processEvents();
    }
    // Searches still waiting end before the field goes.
    ~SearchEdgesFixture() {
        // Promises that a test has already answered are skipped; the others get an empty answer,
        // and the event turns let their coroutines run to the end.
        for (const auto& promise : search.pending)
            if (!promise->future().isFinished()) answerShellSearch(promise, {});
    }
    // Events go straight to the line edit, so typing works without the focus. The key code is 0,
    // and the character travels in the event's text alone.
    void type(const QString& text) {
        for (const QChar c : text) {
            QKeyEvent press(QEvent::KeyPress, 0, Qt::NoModifier, QString(c));
            QApplication::sendEvent(field->lineEdit(), &press);
        }
    }
};

TEST(ShellSearchFieldEdges, ALateAnswerToAnOlderTextIsNotListed) {
    SearchEdgesFixture f;
    f.type(QStringLiteral("пе"));
    f.clock.advance(kShellSearchDelay);
    f.type(QStringLiteral("т"));
    f.clock.advance(kShellSearchDelay);
    ASSERT_EQ(f.search.queries, (std::vector<std::string>{"пе", "пет"}));
    // The answer for "пе" arrives after "пет" was asked: dropped.
    answerShellSearch(f.search.pending[0], {foundClient("client:next:1", "Пеева")});
    EXPECT_TRUE(f.field->results().empty());
    // The panel may not have been created yet, so a null pointer passes as well as a hidden panel.
    EXPECT_TRUE(f.field->resultsPanel() == nullptr || !f.field->resultsPanel()->isVisible());
    answerShellSearch(f.search.pending[1], {foundClient("client:next:2", "Петров")});
    ASSERT_EQ(f.field->results().size(), 1u);
    EXPECT_EQ(f.field->results()[0].id, "client:next:2");
    // An answer that comes after the text changed again is dropped too.
    f.type(QStringLiteral("р"));
    f.clock.advance(kShellSearchDelay);
    ASSERT_EQ(f.search.pending.size(), 3u);
    // The clock is not advanced after this letter, so no fourth search starts. The text is now
    // "петро" while the pending answer belongs to "петр", and that difference alone must be enough
    // to drop it.
    f.type(QStringLiteral("о"));
    answerShellSearch(f.search.pending[2], {foundClient("client:next:3", "Петрунин")});
    EXPECT_EQ(f.field->results()[0].id, "client:next:2") << "still the answer to «пет»";
}

// Letters are counted without the blanks around them: " ё " is three characters but one letter,
// while " 42" has two left. "ё" takes two bytes in UTF-8, so counting bytes would wrongly let it
// ask.
TEST(ShellSearchFieldEdges, BlanksAndOneLetterAskNothing) {
    struct Case {
        QString typed;
        bool asks;
    };
    const std::vector<Case> cases = {
        {QStringLiteral("ё"), false}, {QStringLiteral(" ё "), false}, {QStringLiteral("   "), false},
        {QStringLiteral("ёж"), true}, {QStringLiteral(" 42"), true},
    };
    for (const Case& c : cases) {
        // A new fixture for each row keeps typed text and recorded queries from carrying over.
        SearchEdgesFixture f;
        f.type(c.typed);
        // The rows that do ask show that one second outlasts the delay, so silence in the other
        // rows is not just a search still to come.
        f.clock.advance(std::chrono::seconds(1));
        EXPECT_EQ(!f.search.queries.empty(), c.asks) << c.typed.toStdString();
    }
}

TEST(ShellSearchFieldEdges, AChosenResultLeavesAnEmptyFieldWithoutTheFocus) {
    SearchEdgesFixture f;
    f.host.activateWindow();
    // The focus is given first so that its loss after the choice can be seen.
    f.field->lineEdit()->setFocus();
    f.type(QStringLiteral("ив"));
    f.clock.advance(kShellSearchDelay);
    ASSERT_EQ(f.search.pending.size(), 1u);
    answerShellSearch(f.search.pending[0],
                      {foundClient("client:next:5", "Иван"), foundClient("client:next:6", "Ивлев")});
    ASSERT_TRUE(f.field->resultsPanel() && f.field->resultsPanel()->isVisible());
    // The first result is already current when the list appears, so one step down and Return open
    // the second, "client:next:6".
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Down);
    QTest::keyClick(f.field->lineEdit(), Qt::Key_Return);
    EXPECT_EQ(f.opened, std::vector<std::string>{"client:next:6"});
    EXPECT_TRUE(f.field->lineEdit()->text().isEmpty());
    EXPECT_FALSE(f.field->lineEdit()->hasFocus());
    EXPECT_FALSE(f.field->resultsPanel()->isVisible());
    // Typing the same text again asks again: the remembered query was reset.
    f.type(QStringLiteral("ив"));
    f.clock.advance(kShellSearchDelay);
    EXPECT_EQ(f.search.queries, (std::vector<std::string>{"ив", "ив"}));
}

}  // namespace
}  // namespace nurv
