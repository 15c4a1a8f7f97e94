#pragma once
// Chooses an entry of a drop-down field as a person does: a click opens its
// menu, a click on the row chooses it.

#include "ui/fields/select_field.h"
#include "ui/fields/select_menu_panel.h"

#include <QAbstractButton>
#include <QTest>

#include <functional>

#include "support/async_test.h"

namespace nurv::testing {

// The open menu's row that `pick` names (the row's index and text).
inline bool chooseSelectRow(SelectField* field,
                            const std::function<bool(int index, const QAbstractButton& row)>& pick) {
    if (field == nullptr) return false;
    field->openSelectFieldMenu();
    SelectMenuPanel* panel = nullptr;
    const bool opened = spinUntil([&] {
        for (SelectMenuPanel* p : field->window()->findChildren<SelectMenuPanel*>())
            if (!p->closing()) panel = p;
        return panel != nullptr;
    });
    if (!opened) return false;
    for (int index = 0;; ++index) {
        auto* row = panel->findChild<QAbstractButton*>(QStringLiteral("select-menu-item-%1").arg(index));
        if (row == nullptr) return false;
        if (!pick(index, *row)) continue;
        QTest::mouseClick(row, Qt::LeftButton);
        spinPending();
        return true;
    }
}

inline bool chooseSelectEntry(SelectField* field, int index) {
    return chooseSelectRow(field, [index](int i, const QAbstractButton&) { return i == index; });
}

// The entry whose row reads `text`.
inline bool chooseSelectEntry(SelectField* field, const QString& text) {
    return chooseSelectRow(field, [&text](int, const QAbstractButton& row) { return row.text() == text; });
}

}  // namespace nurv::testing
