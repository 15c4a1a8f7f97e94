// The chosen client's photo rows in the new-rental form: asked once while
// the form holds none of that client's, merged in when they come, the
// loading marker set meanwhile and cleared at the end, also after a failure.

#include "local_time.h"
#include "rentals/screens/form/new_rental_form.h"

#include "core/async/async_completion.h"
#include "support/fake_clock.h"

#include <QApplication>

#include <gtest/gtest.h>

#include <stdexcept>

namespace nurv {
namespace {

// Local ids serve as the rows' identity in these tests, so each row gets its own.
ClientPhotoOutboxRow formPhotoRow(const std::string& localId, std::int64_t clientId) {
    ClientPhotoOutboxRow row;
    row.local_id = localId;
    row.client_id = clientId;
    row.photo_kind = "face";
    return row;
}

// Keeps the order of the rows, so the comparisons below check where merged rows land as well as
// which ones are present.
std::vector<std::string> localIdsOf(const std::vector<ClientPhotoOutboxRow>& rows) {
    std::vector<std::string> ids;
    for (const ClientPhotoOutboxRow& row : rows) ids.push_back(row.local_id);
    return ids;
}

class NewRentalFormClientPhotosTest : public ::testing::Test {
protected:
    static ClientRecord formClient(std::int64_t id, const char* lastName) {
        ClientRecord c;
        c.id = id;
        c.last_name = lastName;
        c.first_name = "Ирина";
        c.phone_normalized = "+7999000112" + std::to_string(id);
        return c;
    }
    // The one photo row held from the start belongs to client 2, so client 1 is the one whose rows
    // must be loaded. The loader notes the id at once and then waits on the fixture's completion,
    // which leaves each test to decide when the load ends and how.
    std::unique_ptr<NewRentalForm> makeForm() {
        NewRentalFormInputs in;
        in.clients = {formClient(1, "Морозова"), formClient(2, "Лебедева")};
        in.clientPhotos = {formPhotoRow("held-2", 2)};
        in.point = RentalPoint{3, "Центр"};
        in.start = testing::localAt(2026, 6, 1, 10, 0);
        in.hours = 1;
        NewRentalFormCallbacks callbacks;
        callbacks.showNotice = [](QWidget*, std::string, std::string, std::string) -> QCoro::Task<void> { co_return; };
        callbacks.loadClientPhotoRows = [this](ClientRecord client) {
            asked.push_back(client.id);
            return answer.wait();
        };
        auto form = std::make_unique<NewRentalForm>(newRentalFormInitialState(in, clock), NewRentalFormContext{},
                                                    std::move(callbacks), clock, WheelStepping::Tick{});
        form->show();
        return form;
    }
    static void spin() {
        for (int i = 0; i < 8; ++i) QApplication::processEvents();
    }

    testing::FakeClock clock;
    std::vector<std::int64_t> asked;
    Completion<std::vector<ClientPhotoOutboxRow>> answer;
};

TEST_F(NewRentalFormClientPhotosTest, AChosenClientsRowsAreLoadedOnceAndMergedIn) {
    std::unique_ptr<NewRentalForm> form = makeForm();
    form->selectRentalClient(form->state().clients[0]);
    // Checked before any event is processed: both the request and the loading marker must be in
    // place by the time selectRentalClient returns.
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
    EXPECT_EQ(form->state().photosLoadingClientId, std::optional<std::int64_t>(1));
    answer.setValue({formPhotoRow("srv:d1", 1), formPhotoRow("local-7", 1)});
    spin();
    // The loaded rows follow the held one in the order they came. The row of the other client
    // survives the merge.
    EXPECT_EQ(localIdsOf(form->state().clientPhotos), (std::vector<std::string>{"held-2", "srv:d1", "local-7"}));
    EXPECT_EQ(form->state().photosLoadingClientId, std::nullopt);
    // Chosen again, or a client whose rows the form holds: nothing asked.
    form->selectRentalClient(form->state().clients[0]);
    form->selectRentalClient(form->state().clients[1]);
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
}

TEST_F(NewRentalFormClientPhotosTest, AFailedLoadClearsTheMarkerAndKeepsTheRows) {
    std::unique_ptr<NewRentalForm> form = makeForm();
    form->selectRentalClient(form->state().clients[0]);
    ASSERT_EQ(form->state().photosLoadingClientId, std::optional<std::int64_t>(1));
    // The completion hands this error to the waiting load as an exception. The form must catch it,
    // clear the marker and leave the held row untouched.
    answer.setError(std::make_exception_ptr(std::runtime_error("нет связи")));
    spin();
    EXPECT_EQ(form->state().photosLoadingClientId, std::nullopt);
    EXPECT_EQ(localIdsOf(form->state().clientPhotos), std::vector<std::string>{"held-2"});
}

TEST_F(NewRentalFormClientPhotosTest, RowsThatComeAfterTheFormClosedChangeNothing) {
    std::unique_ptr<NewRentalForm> form = makeForm();
    form->selectRentalClient(form->state().clients[0]);
    // The form is destroyed while its load is still waiting. The completion belongs to the fixture
    // and outlives it, so the value set next resumes a load whose form is gone; touching that
    // form's state then would be a use after destruction.
    form.reset();
    answer.setValue({formPhotoRow("srv:late", 1)});
    spin();
    EXPECT_EQ(asked, std::vector<std::int64_t>{1});
}

}  // namespace
}  // namespace nurv
