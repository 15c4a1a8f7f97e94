/*
 * Checks the password change dialog without a window or a server: its model gets a submit
 * operation that only records what it is given. Saving first validates the three fields and shows
 * a problem without submitting; a valid input goes to the operation, whose end either closes the
 * dialog with true or shows an error text. While the operation runs, the dialog is busy and takes
 * neither a second save nor a cancel. The last test covers the rule that decides who is offered
 * the dialog.
 */
#include "session/signin/password_change_dialog.h"
#include "session/records/login_record.h"

#include "core/async/async_completion.h"
#include "core/base/errors.h"

#include <gtest/gtest.h>

#include "support/async_test.h"

namespace nurv {
namespace {

using testing::runTask;
using testing::StartedTask;

// Shared between a test and its submit operation: the test sets failWith and hold beforehand and
// reads calls afterwards.
struct SubmitLog {
    std::vector<std::pair<std::string, std::string>> calls;
    std::exception_ptr failWith;
    std::optional<Completion<void>> hold;  // the operation waits for it
};

QCoro::Task<void> recordSubmit(SubmitLog* log, std::string current, std::string next) {
    // Recorded before any wait or failure, so a test can count a call that is still held or that
    // ends with an error.
    log->calls.emplace_back(std::move(current), std::move(next));
    if (log->hold) co_await log->hold->wait();
    if (log->failWith) std::rethrow_exception(log->failWith);
}

class PasswordDialogTest : public ::testing::Test {
protected:
    PasswordChangeDialogModel makeModel() {
        // The operation points into the fixture and not into the model, so it can finish after the
        // model is gone.
        return PasswordChangeDialogModel([this](std::string current, std::string next) {
            return recordSubmit(&log, std::move(current), std::move(next));
        });
    }
    static void fill(PasswordChangeDialogModel& model, const std::string& current, const std::string& next,
                     const std::string& repeat) {
        model.setCurrentPassword(current);
        model.setNewPassword(next);
        model.setRepeatedPassword(repeat);
    }
    SubmitLog log;
};

TEST_F(PasswordDialogTest, ProblemIsShownAndNothingSent) {
    PasswordChangeDialogModel model = makeModel();
    // 11 characters, long enough, so the trailing space is the problem found.
    fill(model, "old", "1234567890 ", "1234567890 ");
    runTask(model.savePasswordChange());
    EXPECT_EQ(model.problem(), "Новый пароль не должен начинаться или заканчиваться пробелом.");
    EXPECT_TRUE(log.calls.empty());
    EXPECT_TRUE(model.isOpen());
    EXPECT_FALSE(model.busy());
}

TEST_F(PasswordDialogTest, SuccessClosesWithTrue) {
    PasswordChangeDialogModel model = makeModel();
    // 9 characters, one below the minimum of 10, so the first save only shows a problem. The
    // dialog stays open, and the corrected password goes through.
    fill(model, "old", "123456789", "123456789");
    runTask(model.savePasswordChange());
    ASSERT_TRUE(model.problem().has_value());
    model.setNewPassword("1234567890");
    model.setRepeatedPassword("1234567890");
    runTask(model.savePasswordChange());
    // One call with the corrected password: the first attempt never reached the operation.
    EXPECT_EQ(log.calls, (std::vector<std::pair<std::string, std::string>>{{"old", "1234567890"}}));
    EXPECT_EQ(model.result(), true);
    EXPECT_FALSE(model.problem().has_value());
    // A closed dialog sends nothing more.
    runTask(model.savePasswordChange());
    EXPECT_EQ(log.calls.size(), 1u);
}

TEST_F(PasswordDialogTest, FailureShowsItsTextAndAllowsAnotherTry) {
    // The text shown is chosen by the code inside the error body.
    log.failWith = std::make_exception_ptr(ApiHttpError(400, R"({"detail":{"code":"new_password_is_login"}})"));
    PasswordChangeDialogModel model = makeModel();
    fill(model, "old", "1234567890", "1234567890");
    runTask(model.savePasswordChange());
    EXPECT_EQ(model.problem(), "Пароль не должен совпадать с логином.");
    EXPECT_TRUE(model.isOpen());
    EXPECT_FALSE(model.busy());
    EXPECT_TRUE(model.canSave());

    // An error that is not an HTTP answer is shown as a lost connection, not with its own text.
    log.failWith = std::make_exception_ptr(StateError("Устройство ещё не зарегистрировано."));
    runTask(model.savePasswordChange());
    EXPECT_EQ(model.problem(), "Пароль не изменён: нет связи с сервером. Попробуйте ещё раз.");
    EXPECT_EQ(log.calls.size(), 2u);
}

TEST_F(PasswordDialogTest, BusyDialogIgnoresSaveAndCancel) {
    // Keeps the submit operation waiting until setValue(), so the busy state can be looked at.
    log.hold.emplace();
    PasswordChangeDialogModel model = makeModel();
    fill(model, "old", "1234567890", "1234567890");
    model.setCurrentPassword("old");
    StartedTask<void> first(model.savePasswordChange());
    ASSERT_TRUE(model.busy());
    EXPECT_EQ(model.saveLabel(), "Сохраняем…");
    EXPECT_FALSE(model.fieldsEnabled());
    EXPECT_FALSE(model.canCancel());
    model.cancel();
    // The second save ends at once without submitting, and the cancel before it leaves the dialog
    // open. Only one call is recorded in the end.
    StartedTask<void> second(model.savePasswordChange());
    EXPECT_TRUE(second.done());
    EXPECT_TRUE(model.isOpen());
    log.hold->setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return first.done(); }));
    EXPECT_EQ(log.calls.size(), 1u);
    EXPECT_EQ(model.result(), true);
}

TEST_F(PasswordDialogTest, CancelClosesWithFalse) {
    PasswordChangeDialogModel model = makeModel();
    EXPECT_EQ(model.saveLabel(), "Сменить пароль");
    model.cancel();
    EXPECT_EQ(model.result(), false);
    // A cancelled dialog is closed for good and cannot save.
    EXPECT_FALSE(model.canSave());
}

TEST_F(PasswordDialogTest, ModelMayBeDroppedWhileSaving) {
    log.hold.emplace();
    auto model = std::make_unique<PasswordChangeDialogModel>(makeModel());
    fill(*model, "old", "1234567890", "1234567890");
    StartedTask<void> running(model->savePasswordChange());
    // Destroys the model while its save is suspended. The coroutine must not touch the model when
    // it resumes, and it must end without an error.
    model.reset();
    log.hold->setValue();
    ASSERT_TRUE(testing::spinUntil([&] { return running.done(); }));
    EXPECT_NO_THROW(running.result());
}

TEST(PasswordChangeOffer, OnlyNextBackendNonPartners) {
    LoginRecord login;
    login.role = "employee";
    EXPECT_TRUE(isPasswordChangeOffered(&login, BackendKind::next));
    EXPECT_FALSE(isPasswordChangeOffered(&login, BackendKind::legacy));
    EXPECT_FALSE(isPasswordChangeOffered(nullptr, BackendKind::next));
    // The blank and the capital letter do not hide the partner role. A missing login record or the
    // legacy backend also means no offer.
    login.role = " Partner";
    EXPECT_FALSE(isPasswordChangeOffered(&login, BackendKind::next));
}

}  // namespace
}  // namespace nurv
