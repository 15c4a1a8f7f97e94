#include "shell/staff/user_account_editor_callbacks.h"

#include "support/async_test.h"

#include <gtest/gtest.h>

#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

namespace nurv {
namespace {

// Records every step in order; a step done inside a state change is marked.
class FakeEditorHost final : public UserAccountEditorHost {
public:
    void applyChange(const std::function<void()>& change) override {
        log.push_back("change{");
        inChange = true;
        change();
        inChange = false;
        log.push_back("}");
    }
    UserAccountEditorState& userEditor() override { return editor; }
    void fillUserEditor(const UserRecord& user) override {
        mustBeInChange("fill");
        editor.selectedUser = user;
        editor.role = user.role.empty() ? "user" : user.role;
        editor.employeeId = user.employee_id;
        editor.employeeChosenByHand = false;
        notice = "Выбран пользователь: " + user.fullname;
    }
    void setUserEditorPoints(const std::vector<RentalPoint>& points) override {
        mustBeInChange("points");
        editor.points = points;
    }
    void clearUserEditor() override {
        mustBeInChange("clear");
        editor = UserAccountEditorState{};
    }
    QCoro::Task<void> saveUserAccountFromEditor() override {
        log.push_back("save");
        if (!signedInAsAdmin) throw std::runtime_error("Сохранять пользователей может только администратор");
        saved.push_back(editor);
        co_return;
    }
    void refreshDialogIfWorkspaceMounted() override { log.push_back("refresh"); }
    QCoro::Task<void> showUserAccountEditorDialog(QString title, int width,
                                                  UserAccountEditorCallbacks callbacks) override {
        log.push_back("dialog " + title.toStdString() + " " + std::to_string(width));
        shown = std::move(callbacks);
        co_return;
    }

    void mustBeInChange(const std::string& step) { log.push_back(inChange ? step : step + " outside a change"); }

    UserAccountEditorState editor;
    std::vector<std::string> log;
    std::string notice;
    bool inChange = false;
    bool signedInAsAdmin = true;
    std::vector<UserAccountEditorState> saved;
    UserAccountEditorCallbacks shown;
};

UserRecord sampleUser() {
    UserRecord user;
    user.id = 12;
    user.username = "ivanova";
    user.fullname = "Иванова Анна";
    user.role = "manager";
    user.employee_id = 40;
    return user;
}

TEST(UserAccountEditorCallbacksTest, OpeningSelectsTheUserThenShowsTheDialog) {
    FakeEditorHost host;
    testing::runTask(openUserAccountEditor(&host, sampleUser()));

    const std::vector<std::string> expected = {"change{", "fill", "}", "dialog Редактирование пользователя 760"};
    EXPECT_EQ(host.log, expected);
    ASSERT_TRUE(host.editor.selectedUser.has_value());
    EXPECT_EQ(host.editor.selectedUser->id, 12);
    EXPECT_EQ(host.notice, "Выбран пользователь: Иванова Анна");
    EXPECT_TRUE(host.shown.employeeChosen && host.shown.roleChanged && host.shown.pointsChanged &&
                host.shown.pointChanged && host.shown.newUser && host.shown.save);
}

TEST(UserAccountEditorCallbacksTest, EachChangeRunsInAStateChangeThenRebuildsTheDialog) {
    const RentalPoint park{2, "Парк", std::string("p-2")};
    const RentalPoint station{3, "Вокзал", std::nullopt};
    struct Case {
        const char* name;
        std::function<void(const UserAccountEditorCallbacks&)> call;
        std::function<void(const UserAccountEditorState&)> check;
        std::vector<std::string> log = {"change{", "}", "refresh"};
    };
    const std::vector<Case> cases = {
        {"employee chosen", [](const auto& c) { c.employeeChosen(77); },
         [](const UserAccountEditorState& e) {
             EXPECT_EQ(e.employeeId, 77);
             EXPECT_TRUE(e.employeeChosenByHand);
             EXPECT_EQ(e.role, "manager");
         }},
        {"no employee chosen", [](const auto& c) { c.employeeChosen(std::nullopt); },
         [](const UserAccountEditorState& e) {
             EXPECT_FALSE(e.employeeId.has_value());
             EXPECT_TRUE(e.employeeChosenByHand);
         }},
        {"role changed keeps the employee", [](const auto& c) { c.roleChanged("admin"); },
         [](const UserAccountEditorState& e) {
             EXPECT_EQ(e.role, "admin");
             EXPECT_EQ(e.employeeId, 40);
             EXPECT_FALSE(e.employeeChosenByHand);
         }},
        {"partner clears the employee", [](const auto& c) { c.roleChanged("partner"); },
         [](const UserAccountEditorState& e) {
             EXPECT_EQ(e.role, "partner");
             EXPECT_FALSE(e.employeeId.has_value());
             EXPECT_TRUE(e.employeeChosenByHand);
         }},
        {"partner in other case and blanks", [](const auto& c) { c.roleChanged(" Partner "); },
         [](const UserAccountEditorState& e) { EXPECT_FALSE(e.employeeId.has_value()); }},
        {"points replaced",
         [&](const auto& c) {
             c.pointsChanged({station, park});
         },
         [](const UserAccountEditorState& e) {
             ASSERT_EQ(e.points.size(), 2u);
             EXPECT_EQ(e.points[0].id, 3);
             EXPECT_EQ(e.points[1].id, 2);
         },
         {"change{", "points", "}", "refresh"}},
        {"point changed", [&](const auto& c) { c.pointChanged(park); },
         [](const UserAccountEditorState& e) {
             ASSERT_TRUE(e.point.has_value());
             EXPECT_EQ(e.point->id, 2);
         }},
        {"point cleared", [](const auto& c) { c.pointChanged(std::nullopt); },
         [](const UserAccountEditorState& e) { EXPECT_FALSE(e.point.has_value()); }},
        {"new user",
         [](const auto& c) { c.newUser(); },
         [](const UserAccountEditorState& e) {
             EXPECT_FALSE(e.selectedUser.has_value());
             EXPECT_EQ(e.role, "user");
             EXPECT_FALSE(e.employeeId.has_value());
             EXPECT_FALSE(e.employeeChosenByHand);
         },
         {"change{", "clear", "}", "refresh"}},
    };
    for (const Case& c : cases) {
        FakeEditorHost host;
        testing::runTask(openUserAccountEditor(&host, sampleUser()));
        host.editor.points = {park};
        host.editor.point = station;
        host.log.clear();

        c.call(host.shown);
        c.check(host.editor);
        EXPECT_EQ(host.log, c.log) << c.name;
    }
}

TEST(UserAccountEditorCallbacksTest, SaveStoresTheEditorThenRebuilds) {
    FakeEditorHost host;
    testing::runTask(openUserAccountEditor(&host, sampleUser()));
    host.shown.roleChanged("partner");
    host.log.clear();

    testing::runTask(host.shown.save());

    EXPECT_EQ(host.log, (std::vector<std::string>{"save", "refresh"}));
    ASSERT_EQ(host.saved.size(), 1u);
    EXPECT_EQ(host.saved[0].role, "partner");
    EXPECT_FALSE(host.saved[0].employeeId.has_value());
}

TEST(UserAccountEditorCallbacksTest, RefusedSaveStillRebuildsAndReachesTheDialog) {
    FakeEditorHost host;
    host.signedInAsAdmin = false;
    testing::runTask(openUserAccountEditor(&host, sampleUser()));
    host.log.clear();

    EXPECT_THROW(testing::runTask(host.shown.save()), std::runtime_error);
    EXPECT_EQ(host.log, (std::vector<std::string>{"save", "refresh"}));
    EXPECT_TRUE(host.saved.empty());
    EXPECT_EQ(host.editor.selectedUser->id, 12);  // nothing of the editor is lost
}

}  // namespace
}  // namespace nurv
