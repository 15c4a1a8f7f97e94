/*
 * Builds a row of buttons and a stack of pages from one list, and switches between them by key.
 * pages_, entries_ and built_ run in parallel: one index names a page, its button and its widget,
 * so they must grow together. Both a click and the constructor's first choice go through select(),
 * which fills the widget slot if needed, raises the widget and has restyleStrip() repaint the
 * buttons.
 */
#include "navigation/settings/control_centre_screen.h"

#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QPushButton>
#include <QStackedWidget>
#include <QVBoxLayout>

namespace nurv {

ControlCentreScreen::ControlCentreScreen(std::vector<ControlCentrePage> pages, QWidget* parent)
    : QWidget(parent), pages_(std::move(pages)) {
    setObjectName(QStringLiteral("superadmin-control-centre"));
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(0);
    auto* strip = new QWidget;
    strip->setObjectName(QStringLiteral("superadmin-nav"));
    auto* row = new QHBoxLayout(strip);
    row->setContentsMargins(16, 10, 16, 0);
    row->setSpacing(6);
    stack_ = new QStackedWidget;
    for (const ControlCentrePage& page : pages_) {
        auto* entry = new QPushButton(page.title);
        entry->setObjectName(QStringLiteral("superadmin-nav-") + QString::fromStdString(page.key));
        entry->setCursor(Qt::PointingHandCursor);
        const std::string key = page.key;
        connect(entry, &QPushButton::clicked, this, [this, key] { select(key); });
        row->addWidget(entry);
        entries_.push_back(entry);
        // A null slot means the page is not built yet; select() fills it.
        built_.push_back(nullptr);
    }
    row->addStretch(1);
    if (pages_.size() > 1)
        column->addWidget(strip);
    else
        strip->hide();
    column->addWidget(stack_, 1);
    // Comes last because select() needs stack_ and the filled vectors. Without pages the stack and
    // the selected key stay empty.
    if (!pages_.empty()) select(pages_.front().key);
}

// An unknown key changes nothing; among equal keys the first page wins.
void ControlCentreScreen::select(const std::string& key) {
    for (std::size_t i = 0; i < pages_.size(); ++i) {
        if (pages_[i].key != key) continue;
        if (built_[i] == nullptr) {
            built_[i] = pages_[i].build ? pages_[i].build() : nullptr;
            // A missing builder or a null result gives a blank widget, so the slot is filled and
            // the builder is not asked again.
            if (built_[i] == nullptr) built_[i] = new QWidget;
            stack_->addWidget(built_[i]);
        }
        // Set before restyleStrip(), which finds the chosen button by this key.
        selected_ = key;
        stack_->setCurrentWidget(built_[i]);
        restyleStrip();
        return;
    }
}

void ControlCentreScreen::restyleStrip() {
    const AppColors& colors = currentAppColors();
    for (std::size_t i = 0; i < entries_.size(); ++i) {
        const bool chosen = pages_[i].key == selected_;
        entries_[i]->setStyleSheet(
            QStringLiteral("QPushButton { padding: 6px 14px; border-radius: 16px; border: 1px solid %1; "
                           "background: %2; color: %3; font-weight: %4; }")
                .arg(chosen ? colors.primary.name() : colors.border.name(),
                     chosen ? colors.primarySoft.name() : colors.surface.name(), colors.text.name(),
                     chosen ? QStringLiteral("700") : QStringLiteral("500")));
    }
}

}  // namespace nurv
