/*
 * Lets a screen outlive the holder showing it, with a property on the screen deciding whether it
 * is detached or destroyed.
 */
#include "shell/screens/kept_screen_holder.h"

#include <QVBoxLayout>

namespace nurv {

KeptScreenHolder::KeptScreenHolder(QWidget* screen) : screen_(screen) {
    setObjectName(QStringLiteral("kept_section_screen"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->addWidget(screen);
    screen->show();
}

KeptScreenHolder::~KeptScreenHolder() {
    if (screen_ && screen_->parentWidget() == this && screen_->property(kKeptSectionScreenProperty).toBool()) {
        screen_->hide();
        // Detached here because the QWidget base destructor, which runs next, deletes remaining
        // children; a screen already moved elsewhere is left alone.
        screen_->setParent(nullptr);
    }
}

void releaseKeptScreen(QWidget* screen) {
    if (screen == nullptr) return;
    screen->setProperty(kKeptSectionScreenProperty, false);
    if (screen->parentWidget() == nullptr) delete screen;
}

}  // namespace nurv
