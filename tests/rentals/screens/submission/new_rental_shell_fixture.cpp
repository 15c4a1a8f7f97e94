#include "new_rental_shell_fixture.h"

#include "core/async/async_time.h"
#include "rentals/screens/submission/submit_new_rental.h"

namespace nurv::testing {

QCoro::Task<std::optional<RentalContractSigningModel>> NewRentalShellTest::showContractSigningDialog(
    RentalContractSigningDialog dialog) {
    ++signingDialogs;
    dialog.clock = &fakeClock();
    signing = std::make_unique<RentalContractSigningSession>(std::move(dialog));
    Completion<std::optional<RentalContractSigningModel>> done;
    signingDone = done;
    signing->onChange = [this] {
        if (closeSigningAfterFirstAnswer) {
            closeSigningDialog();
        } else if (signing->model() && signingModelConfirmed(*signing->model())) {
            RentalContractSigningModel model = *signing->model();
            if (alterConfirmedModel) alterConfirmedModel(model);
            signing->close();
            if (!signingDone->isDone()) signingDone->setValue(std::optional(model));
        }
    };
    signing->open();
    std::optional<RentalContractSigningModel> model = co_await done;
    co_return model;
}

void NewRentalShellTest::closeSigningDialog() {
    if (signing) signing->close();
    if (signingDone && !signingDone->isDone()) signingDone->setValue(std::nullopt);
}

QCoro::Task<void> NewRentalShellTest::runExclusiveBusyAction(std::function<QCoro::Task<void>()> action,
                                                             std::string title) {
    if (busy) co_return;
    busy = true;
    std::string failure;
    try {
        co_await action();
    } catch (const std::exception& error) {
        failure = error.what();
    }
    busy = false;
    if (!failure.empty()) {
        statuses.push_back(failure);
        errors.emplace_back(title, failure);
    }
}

QCoro::Task<void> NewRentalShellTest::pushBusinessOutbox(BusinessOutboxPushLimits limits) {
    ++outboxPushes;
    EXPECT_EQ(limits.rounds, 2);
    EXPECT_EQ(limits.eventsPerRound, 100);
    if (pushHangs) co_await sleepFor(&fakeClock(), std::chrono::seconds(60));
}

QCoro::Task<std::optional<NewRentalSubmission>> NewRentalShellTest::openNewRentalForm(NewRentalFormOpening opening) {
    editorsOpenWhileForm = editorsOpen;
    events.push_back("form");
    openedForms.push_back(opening);
    if (formSubmits) formAnswers.push_back(co_await opening.submit(*formSubmits));
    co_return std::optional<NewRentalSubmission>(formClosesWith);
}

std::optional<bool> NewRentalShellTest::submitAndWait(NewRentalSubmission s) {
    std::optional<bool> created;
    runTask(submitNewRental(this, std::move(s), [&created](bool value) { created = value; }));
    return created;
}

}  // namespace nurv::testing
