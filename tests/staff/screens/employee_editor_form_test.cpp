// The editor view's parts by what the dialog hands it: the administrator's
// limits, the partner's employee link, points only, the rights matrix rules.

#include "staff/screens/employee_editor_form.h"

#include "ui/fields/select_field.h"

#include <QCheckBox>
#include <QLabel>
#include <QPushButton>
#include <QTest>

#include <gtest/gtest.h>

#include <memory>

namespace nurv {
namespace {

// Builds the editor view from a form and a config, then looks up its child widgets by object name
// to see which exist, which are enabled and what they show. The account tests start from a config
// with the create and edit rights granted and vary only the super administrator flag, the role or
// the busy state; the employee test fills in its own. The config holds the form by pointer, so
// each test declares the form before the view and keeps it alive longer. Changes to the rights are
// observed through the rightsChanged callback.
EmployeeEditorConfig accountConfig(StaffEditorForm& form, bool superAdmin) {
    EmployeeEditorConfig config;
    config.form = &form;
    config.accountPart = true;
    config.superAdmin = superAdmin;
    config.mayCreateAccount = true;
    config.mayEditAccount = true;
    return config;
}

// Searches the whole widget tree and gives null when no child has both this name and this type. A
// null result is therefore how the tests show that a part was not built at all.
template <typename T>
T* part(QWidget& root, const char* name) {
    return root.findChild<T*>(QString::fromLatin1(name));
}

TEST(EmployeeEditorFormTest, AnAdministratorKeepsTheRoleLinkAndRightsOfAnExistingAccount) {
    StaffEditorForm form;
    UserRecord existing;
    existing.id = 4;
    form.editedAccount = existing;
    EmployeeEditorForm view(accountConfig(form, false));
    EXPECT_FALSE(part<SelectField>(view, "account-role")->isEnabled());
    EXPECT_FALSE(part<SelectField>(view, "account-employee")->isEnabled());
    EXPECT_NE(part<QLabel>(view, "account-rights-locked"), nullptr);
    // For an administrator the rights block is not merely disabled but left out, and a label
    // stands in its place.
    EXPECT_EQ(part<QWidget>(view, "section-rights-block"), nullptr);
    EXPECT_EQ(part<QPushButton>(view, "account-save")->text(), QStringLiteral("Сохранить пользователя"));
    const auto entries = accountRoleEntries("user", false);
    EXPECT_EQ(entries.size(), 3u);  // no partner entry
}

TEST(EmployeeEditorFormTest, APartnerAccountIsNeverLinked) {
    StaffEditorForm form;
    form.accountRole = "partner";
    EmployeeEditorForm view(accountConfig(form, true));
    // The role can still be changed here, so the disabled employee link comes from the partner
    // role and not from limits on the user.
    EXPECT_TRUE(part<SelectField>(view, "account-role")->isEnabled());
    EXPECT_FALSE(part<SelectField>(view, "account-employee")->isEnabled());
}

TEST(EmployeeEditorFormTest, ASuperAdministratorRoleTicksEveryBoxAndHidesTheSets) {
    StaffEditorForm form;
    form.accountRole = "super_admin";
    EmployeeEditorForm view(accountConfig(form, true));
    // The object name holds the section key and the number of the box in its row: 0 is access, 1
    // is create.
    auto* access = part<QCheckBox>(view, "section-right-cash-0");
    ASSERT_NE(access, nullptr);
    EXPECT_TRUE(access->isChecked());
    EXPECT_FALSE(access->isEnabled());
    // The create box of a control row is the exception and stays unticked under this role too.
    EXPECT_FALSE(part<QCheckBox>(view, "section-right-control_users-1")->isChecked());
    EXPECT_EQ(part<QPushButton>(view, "employee-shift-permission-preset"), nullptr);
}

TEST(EmployeeEditorFormTest, RightsChangesGoToTheHandlerByTheRowRules) {
    StaffEditorForm form;
    form.accountRole = "user";
    form.rightsMatrix["clients"] = {true, true, true, false};
    std::vector<std::pair<std::string, SectionPermission>> sent;
    EmployeeEditorConfig config = accountConfig(form, true);
    // The handler receives the flags of the whole row, not just the box that was clicked.
    config.rightsChanged = [&](const std::string& key, SectionPermission flags) { sent.emplace_back(key, flags); };
    EmployeeEditorForm view(config);
    // Create of a row without access cannot change; access of a control row can.
    EXPECT_FALSE(part<QCheckBox>(view, "section-right-cash-1")->isEnabled());
    EXPECT_FALSE(part<QCheckBox>(view, "section-right-control_users-1")->isEnabled());
    // Taking away access clears the rest of the row as well: {true, true, true, false} is sent as
    // none.
    part<QCheckBox>(view, "section-right-clients-0")->click();
    ASSERT_EQ(sent.size(), 1u);
    EXPECT_EQ(sent[0].second, SectionPermission::none());
    sent.clear();
    part<QPushButton>(view, "permission-preset-full")->click();
    // The preset sends one change for each section row, 29 in all, and not a single combined one.
    EXPECT_EQ(sent.size(), 29u);
    EXPECT_EQ(sent.back().first, "control_diagnostics");
    EXPECT_EQ(sent.back().second, SectionPermission::all());
}

TEST(EmployeeEditorFormTest, AnAdministratorOpeningAnEmployeeChangesOnlyItsPoints) {
    StaffEditorForm form;
    EmployeeRecord employee;
    employee.id = 3;
    employee.name = "Анна";
    form.editedEmployee = employee;
    EmployeeEditorConfig config;
    config.form = &form;
    config.employeePart = true;
    config.framed = true;
    config.pointsFlag = true;
    // This is what narrows the form to the points: the name field is not built and the save button
    // says that it saves points.
    config.fullEmployeeData = false;
    config.points = {RentalPoint{1, "Центр", std::string("p-1")}};
    EmployeeEditorForm view(config);
    EXPECT_NE(part<QWidget>(view, "employee-card"), nullptr);
    EXPECT_NE(part<QWidget>(view, "employee-points-selector"), nullptr);
    EXPECT_EQ(part<QWidget>(view, "employee-name"), nullptr);
    EXPECT_EQ(part<QPushButton>(view, "employee-save")->text(), QStringLiteral("Сохранить точки"));
}

TEST(EmployeeEditorFormTest, WhileBusyNothingReacts) {
    StaffEditorForm form;
    EmployeeEditorConfig config = accountConfig(form, true);
    config.busy = true;
    int changes = 0;
    config.rightsChanged = [&](const std::string&, SectionPermission) { ++changes; };
    EmployeeEditorForm view(config);
    EXPECT_FALSE(part<QCheckBox>(view, "section-right-clients-0")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(view, "permission-preset-full")->isEnabled());
    EXPECT_FALSE(part<QPushButton>(view, "account-save")->isEnabled());
    // No box is clicked in this test, so the zero shows that building the view does not send
    // changes by itself.
    EXPECT_EQ(changes, 0);
}

}  // namespace
}  // namespace nurv
