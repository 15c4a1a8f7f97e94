// A refused repair or client action, run through the shell's own wrappers of
// the busy guard, shows the error dialog with the action's title and the
// person's text of the failure, and logs "operation:error title=…" with the
// raw failure.

#include "clients/screens/section/shell_client_cards.h"
#include "core/base/errors.h"
#include "repairs/screens/workspace/shell_repair_editor.h"
#include "shell/screens/operation_error_dialog.h"

#include "clients_section_fixture.h"

#include <QApplication>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <algorithm>
#include <exception>
#include <functional>
#include <string>
#include <vector>

namespace nurv::testing {
namespace {

// Returns the visible error dialog, or null while there is none, so it serves both as the
// condition that runUntil polls and as the way to fetch the dialog. The visibility test matters
// between cases: a dialog dismissed earlier may still be a top-level widget and must not be taken
// for the next one.
OperationErrorDialog* openErrorDialog() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (auto* dialog = qobject_cast<OperationErrorDialog*>(widget); dialog != nullptr && dialog->isVisible())
            return dialog;
    }
    return nullptr;
}

// The unreachable co_return makes this function a coroutine. Without it the rethrow would escape
// from the call itself, before a task existed; with it the failure is kept in the returned task
// and reaches whoever awaits it.
QCoro::Task<void> refuseWith(std::exception_ptr failure) {
    std::rethrow_exception(failure);
    co_return;
}

struct RefusedActionCase {
    std::string name;
    // Runs the action through one of the wrappers with the title.
    std::function<QCoro::Task<void>(std::function<QCoro::Task<void>()>, std::string)> run;
    std::string title;
    std::exception_ptr failure;
    // For a StateError this is the same text that the log gets. For an ApiHttpError the two
    // differ: the 409 case shows the message taken out of the JSON answer, but logs "API 409: "
    // followed by the whole answer.
    std::string shown;
    std::string logged;
};

class RefusedActionDialogWindowTest : public ClientsSectionWindowTest {};

TEST_F(RefusedActionDialogWindowTest, TheWrappersShowTheDialogWithTheTitleAndLogIt) {
    ASSERT_NO_FATAL_FAILURE(signIn("cashier"));
    // The clients section's own cards and a repair editor over the window's runtime.
    ShellRepairEditor road(view->runtime());
    ShellClientCards& cards = screen()->cards();
    // Both lambdas have one signature, so the table can pair a failure with either wrapper.
    const auto throughRepairEditor = [&road](std::function<QCoro::Task<void>()> action, std::string title) {
        return road.runExclusiveBusyAction(std::move(action), std::move(title));
    };
    const auto throughClientCards = [&cards](std::function<QCoro::Task<void>()> action, std::string title) {
        return cards.runExclusiveBusyAction(std::move(action), std::move(title));
    };
    const std::string rawAnswer = R"({"detail":{"code":"repair_not_ready","message":"Ремонт ещё не готов к выдаче"}})";
    const std::vector<RefusedActionCase> cases = {
        {"repair refused", throughRepairEditor, "Ремонт не выдан",
         std::make_exception_ptr(StateError("Сначала закройте все работы ремонта.")),
         "Сначала закройте все работы ремонта.",
         "operation:error title=Ремонт не выдан error=Сначала закройте все работы ремонта."},
        {"repair refused by the server", throughRepairEditor, "Ремонт не выдан",
         std::make_exception_ptr(ApiHttpError(409, rawAnswer)), "Ремонт ещё не готов к выдаче",
         "operation:error title=Ремонт не выдан error=API 409: " + rawAnswer},
        {"client refused", throughClientCards, "Клиент не сохранён",
         std::make_exception_ptr(StateError("Укажите телефон клиента.")), "Укажите телефон клиента.",
         "operation:error title=Клиент не сохранён error=Укажите телефон клиента."},
        {"client refused by the server", throughClientCards, "Клиент не удалён",
         std::make_exception_ptr(ApiHttpError(404, R"({"detail":"Not Found"})")),
         "Запись не найдена на сервере: возможно, её уже удалили.",
         R"(operation:error title=Клиент не удалён error=API 404: {"detail":"Not Found"})"},
    };
    for (const RefusedActionCase& c : cases) {
        // The cases share one log, so an entry left by an earlier case could otherwise satisfy the
        // search below.
        log.clear();
        const std::exception_ptr failure = c.failure;
        std::function<QCoro::Task<void>()> action = [failure] { return refuseWith(failure); };
        StartedTask<void> run(c.run(std::move(action), c.title));
        // The dialog appears while the action is still running, so the event loop has to turn
        // until it is found. A failed wait ends the test here, before the null pointer would be
        // used.
        ASSERT_TRUE(runUntil([] { return openErrorDialog() != nullptr; })) << c.name;
        OperationErrorDialog* dialog = openErrorDialog();
        EXPECT_EQ(dialog->windowTitle().toStdString(), c.title) << c.name;
        auto* message = dialog->findChild<QLabel*>(QStringLiteral("operationErrorMessage"));
        ASSERT_NE(message, nullptr) << c.name;
        EXPECT_EQ(message->text().toStdString(), c.shown) << c.name;
        EXPECT_NE(std::find(log.begin(), log.end(), c.logged), log.end()) << c.name;
        auto* understood = dialog->findChild<QPushButton*>(QStringLiteral("operationErrorUnderstood"));
        ASSERT_NE(understood, nullptr) << c.name;
        // The click dismisses the dialog, after which the wrapper's task is expected to finish;
        // waiting for it before the next case keeps two actions from overlapping.
        QTest::mouseClick(understood, Qt::LeftButton);
        ASSERT_TRUE(runUntil([&] { return run.done(); })) << c.name;
        run.result();
        // A refusal has to release the busy guard just as a success would.
        EXPECT_FALSE(view->state().busy) << c.name;
    }
}

}  // namespace
}  // namespace nurv::testing
