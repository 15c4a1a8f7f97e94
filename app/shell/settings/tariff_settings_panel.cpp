/*
 * Swaps a panel's whole content whenever a registry store reports a change. The constructor builds
 * the content once and only then subscribes; the destructor unsubscribes, so no notice reaches a
 * destroyed panel.
 */
#include "shell/settings/tariff_settings_panel.h"

#include <QVBoxLayout>

namespace nurv {

RegistryFollowingPanel::RegistryFollowingPanel(CategoryRegistryNotices& store, std::function<QWidget*()> content,
                                               QWidget* parent)
    : QWidget(parent), store_(store), content_(std::move(content)) {
    setObjectName(QStringLiteral("tariff_settings_panel"));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    rebuild();
    listener_ = store_.addChangeListener([this] { rebuild(); });
}

RegistryFollowingPanel::~RegistryFollowingPanel() { store_.removeChangeListener(listener_); }

void RegistryFollowingPanel::rebuild() {
    // The factory must return a new widget on each call, since the one shown before is deleted
    // below.
    QWidget* next = content_();
    if (shown_ != nullptr) {
        // replaceWidget hands back the old layout item, which the caller must delete; the widget
        // itself is not deleted with it. It goes through deleteLater because a notice may arrive
        // from inside one of its own handlers.
        delete layout()->replaceWidget(shown_, next);
        shown_->hide();
        shown_->deleteLater();
    } else {
        layout()->addWidget(next);
    }
    shown_ = next;
}

QWidget* buildTariffSettingsPanel(const std::function<CategoryRegistryNotices*()>& published,
                                  std::function<QWidget*()> content) {
    if (CategoryRegistryNotices* store = published ? published() : nullptr) {
        return new RegistryFollowingPanel(*store, std::move(content));
    }
    return content();
}

}  // namespace nurv
