#pragma once
// «Права по разделам»: the rights matrix of the account editor, one line of
// four check boxes per section, and the four ready-made sets. It stores
// nothing: every change goes to the change handler with the section key and
// the four new flags.

#include "navigation/catalog/catalog_tables.h"
#include "session/access/section_rights_matrix.h"

#include <QWidget>

class QLabel;

#include <functional>
#include <string>
#include <vector>

namespace nurv {

// A wrapped label of the staff editors in the theme's colour role.
QLabel* staffTextLabel(const QString& text, const QString& objectName, const QColor& color, int size = 13,
                       int weight = 400);

using SectionRightChange = std::function<void(const std::string& key, SectionPermission flags)>;

struct SectionRightsBlockInputs {
    std::string role;
    SectionRightsMatrix rights;
    bool busy = false;
    // The rows of the delivered menu; empty: the fixed 29 sections.
    std::vector<PermissionSectionRow> menuRows;
    SectionRightChange change;
};

// The flags a row shows: all for a super-administrator role word.
SectionPermission shownSectionRight(const SectionRightsBlockInputs& inputs, const std::string& key);
// The work-shift ready-made set of one section key.
SectionPermission workShiftRight(const std::string& key);
// The rows shown: the menu's, else the fixed sections without a group.
std::vector<PermissionSectionRow> sectionRightsRows(const std::vector<PermissionSectionRow>& menuRows);

class SectionRightsBlock : public QWidget {
    Q_OBJECT
public:
    explicit SectionRightsBlock(SectionRightsBlockInputs inputs, QWidget* parent = nullptr);
};

}  // namespace nurv
