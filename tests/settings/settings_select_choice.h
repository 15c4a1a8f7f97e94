#pragma once
// Chooses an entry of a drop-down field as a person does: a click opens its
// menu, a click on the row chooses it.

#include "ui/fields/select_field.h"
#include "ui/fields/select_menu_panel.h"

#include <QAbstractButton>
#include <QTest>

#include "support/async_test.h"

namespace nurv::testing {

inline bool chooseSelectEntry(SelectField* field, int index) {
    if (field == nullptr) return false;
    field->openSelectFieldMenu();
    SelectMenuPanel* panel = nullptr;
    const bool opened = spinUntil([&] {
        for (SelectMenuPanel* p : field->window()->findChildren<SelectMenuPanel*>())
            if (!p->closing()) panel = p;
        return panel != nullptr;
    });
    if (!opened) return false;
    auto* row = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(index));
    if (row == nullptr) return false;
    QTest::mouseClick(row, Qt::LeftButton);
    spinPending();
    return true;
}

}  // namespace nurv::testing
