#pragma once
// The content of the staff dialogs: the employee part (card, data, points,
// save) and the account part (login data, role, employee link, rights,
// cancel and save). It edits the shell's staff editor form in place: typed
// text goes straight into the form, every choice to the form's handlers.

#include "cache/records/employee_record.h"
#include "cache/store/rental_point.h"
#include "navigation/catalog/catalog_tables.h"
#include "session/workspace/staff_editor_form.h"
#include "staff/screens/section_rights_block.h"

#include <QScrollArea>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace nurv {

struct EmployeeEditorConfig {
    StaffEditorForm* form = nullptr;
    std::vector<EmployeeRecord> employees;
    std::vector<RentalPoint> points;
    bool busy = false;
    QString caption;
    bool employeePart = false;
    bool accountPart = false;
    bool framed = false;
    bool pointsFlag = false;
    bool fullEmployeeData = true;
    bool superAdmin = false;
    bool mayCreateAccount = false;
    bool mayEditAccount = false;
    std::vector<PermissionSectionRow> rightsRows;
    std::function<void()> saveEmployee;
    std::function<void()> saveAccount;
    std::function<void()> cancel;
    std::function<void(std::optional<RentalPoint>)> primaryPointChosen;
    std::function<void(std::vector<RentalPoint>)> pointsChanged;
    std::function<void(std::string)> roleChosen;
    std::function<void(std::optional<std::int64_t>)> linkedEmployeeChosen;
    SectionRightChange rightsChanged;
};

// The role selector's entries (value, label) for the form's role.
std::vector<std::pair<std::string, std::string>> accountRoleEntries(const std::string& role, bool superAdmin);

class EmployeeEditorForm : public QScrollArea {
    Q_OBJECT
public:
    explicit EmployeeEditorForm(EmployeeEditorConfig config, QWidget* parent = nullptr);

protected:
    // Once laid out, the window around it grows (up to its limit) by what
    // the form lacks, so that its button at the end is not cut.
    void showEvent(QShowEvent* event) override;

private:
    void growWindowToContent();
};

}  // namespace nurv
