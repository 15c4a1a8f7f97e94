#pragma once
// The page of an organisation's own information section: its title and
// menu group, then its blocks as cards in an editable block group
// ("custom_" + section id), which the layout editor reorders and sizes.

#include "navigation/layout/ui_layout_profile.h"

#include <QIcon>
#include <QScrollArea>

namespace nurv {

class CustomSectionView : public QScrollArea {
public:
    explicit CustomSectionView(const CustomSection& section, QWidget* parent = nullptr);
};

// The drawn icon of a block type: a document, a check, a warning, a book;
// none for a heading, which shows its letter.
QIcon customBlockIcon(NurvCustomBlockType type);

}  // namespace nurv
