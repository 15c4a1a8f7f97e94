#pragma once
// Whether a button shows one of the application's drawn icons: it has an
// icon, and its shape is none of the style's standard pixmaps (the same
// comparison the legibility check makes).

#include "support/legibility_check.h"

#include <QAbstractButton>

#include <gtest/gtest.h>

namespace nurv::testing {

inline ::testing::AssertionResult showsDrawnIcon(const QAbstractButton* button) {
    if (button == nullptr) return ::testing::AssertionFailure() << "no such button";
    const std::string name = button->objectName().toStdString();
    if (button->icon().isNull()) return ::testing::AssertionFailure() << name << " has no icon";
    if (legibility::isStandardStyleIcon(button->icon(), button->iconSize(), button->style()))
        return ::testing::AssertionFailure() << name << " shows a standard style icon";
    return ::testing::AssertionSuccess();
}

}  // namespace nurv::testing
