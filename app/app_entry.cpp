#include "app_entry.h"

#include <QLabel>
#include <QVBoxLayout>
#include <QWidget>

// Scaffolding: until the root view exists, the entry point mounts a plain
// placeholder view titled "NURV" into the host's window.
int nurv_app_main(int argc, const char* const* argv, nurv::AppWindowChannel* channel) {
    (void)argc;
    (void)argv;
    if (channel == nullptr || channel->contentHost() == nullptr) {
        return 2;
    }
    QWidget* host = channel->contentHost();
    host->window()->setWindowTitle(QStringLiteral("NURV"));
    auto* placeholder = new QLabel(QStringLiteral("NURV"), host);
    placeholder->setObjectName(QStringLiteral("scaffoldPlaceholder"));
    placeholder->setAlignment(Qt::AlignCenter);
    if (host->layout() == nullptr) {
        new QVBoxLayout(host);
    }
    host->layout()->addWidget(placeholder);
    return 0;
}
