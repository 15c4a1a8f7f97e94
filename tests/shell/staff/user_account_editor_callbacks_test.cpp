/*
 * Checks that opening the account editor replaces the whole form within a single state change and
 * shows the dialog only afterwards. The fake host writes each call to one log, with brackets
 * around a change, so a single comparison covers both the order and the nesting. The form fields
 * are then compared with the sample user.
 */
#include "shell/staff/user_account_editor_callbacks.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Records every step in order; a step done inside a state change is marked.
class FakeEditorHost final : public UserAccountEditorHost {
public:
    void applyChange(const std::function<void()>& change) override {
        log.push_back("change{");
        // The flag is up only while the callback runs, which lets postStatus() tell a notice
        // posted within the change from one posted outside it.
        inChange = true;
        change();
        inChange = false;
        log.push_back("}");
    }
    StaffEditorForm& staffEditor() override { return form; }
    void postStatus(std::string message) override {
        log.push_back(inChange ? "status" : "status outside a change");
        notice = std::move(message);
    }
    QCoro::Task<void> showUserAccountEditorDialog(QString title, int width) override {
        log.push_back("dialog " + title.toStdString() + " " + std::to_string(width));
        // The dialog ends at once, so the task under test can run to its end with no user to close
        // anything.
        co_return;
    }

    StaffEditorForm form;
    std::vector<std::string> log;
    std::string notice;
    bool inChange = false;
};

UserRecord sampleUser() {
    UserRecord user;
    user.id = 12;
    user.username = "ivanova";
    user.fullname = "Иванова Анна";
    user.role = "manager";
    user.employee_id = 40;
    // Only clients is granted here, so the test can look at one section that is present and one,
    // cash, that is absent and must come out without access.
    user.permissions = R"({"__complete":true,"clients":{"access":true,"create":true}})";
    return user;
}

TEST(UserAccountEditorCallbacksTest, OpeningFillsTheFormInOneChangeThenShowsTheDialog) {
    FakeEditorHost host;
    // Leftovers of an earlier edit: opening must clear the typed password and the link flag, not
    // just fill in the fields the user record has.
    host.form.accountPassword = "typed before";
    host.form.employeeLinkChanged = true;
    testing::runTask(openUserAccountEditor(&host, sampleUser()));

    // Any second change, a notice after the closing bracket or a dialog opened too early would
    // alter this list.
    const std::vector<std::string> expected = {"change{", "status", "}", "dialog Редактирование пользователя 760"};
    EXPECT_EQ(host.log, expected);
    ASSERT_TRUE(host.form.editedAccount.has_value());
    EXPECT_EQ(host.form.editedAccount->id, 12);
    EXPECT_EQ(host.form.accountLogin, "ivanova");
    EXPECT_EQ(host.form.accountPassword, "");
    EXPECT_EQ(host.form.accountRole, "manager");
    EXPECT_EQ(host.form.linkedEmployeeId, 40);
    EXPECT_FALSE(host.form.employeeLinkChanged);
    EXPECT_TRUE(sectionRightOf(host.form.rightsMatrix, "clients").create);
    EXPECT_FALSE(sectionRightOf(host.form.rightsMatrix, "cash").access);
    EXPECT_EQ(host.notice, "Выбран пользователь: ivanova");
}

}  // namespace
}  // namespace nurv
