#include "ui/dialogs/wrapped_text_fit.h"

#include <QEvent>
#include <QLayout>
#include <QPointer>
#include <QWidget>

#include <algorithm>

namespace nurv {

namespace {

constexpr const char* kFitWatchName = "nurvWrappedTextFit";

// Only a layout that wraps: a dialog without one keeps the height it was
// given (its size hint when shown, or a height its owner chose).
void growIfWrapping(QWidget& dialog) {
    if (dialog.layout() != nullptr && dialog.layout()->hasHeightForWidth()) growToWrappedContent(dialog);
}

class WrappedTextFit final : public QObject {
public:
    explicit WrappedTextFit(QWidget* dialog) : QObject(dialog), dialog_(dialog) {
        setObjectName(QString::fromLatin1(kFitWatchName));
        dialog->installEventFilter(this);
    }

    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched != dialog_ || dialog_.isNull()) return false;
        // Show comes before the window is mapped; a layout request after
        // the layout has taken it (so the filter measures the new content).
        if (event->type() == QEvent::Show) {
            growIfWrapping(*dialog_);
        } else if (event->type() == QEvent::LayoutRequest && dialog_->isVisible()) {
            QPointer<QWidget> dialog = dialog_;
            QMetaObject::invokeMethod(
                this,
                [dialog] {
                    if (!dialog.isNull() && dialog->isVisible()) growIfWrapping(*dialog);
                },
                Qt::QueuedConnection);
        }
        return false;
    }

private:
    QPointer<QWidget> dialog_;
};

}  // namespace

int wrappedContentHeight(const QWidget& widget) {
    QLayout* layout = widget.layout();
    if (layout == nullptr) return 0;
    layout->activate();
    return layout->hasHeightForWidth() ? layout->totalHeightForWidth(widget.width()) : layout->totalSizeHint().height();
}

void growToWrappedContent(QWidget& widget) {
    const int needed = std::min(wrappedContentHeight(widget), widget.maximumHeight());
    if (widget.height() < needed) widget.resize(widget.width(), needed);
}

void fitDialogToWrappedText(QWidget* dialog) {
    if (dialog == nullptr) return;
    if (dialog->findChild<QObject*>(QString::fromLatin1(kFitWatchName), Qt::FindDirectChildrenOnly) == nullptr)
        new WrappedTextFit(dialog);
    // The style sheet's fonts decide how the texts wrap.
    dialog->ensurePolished();
    growIfWrapping(*dialog);
}

}  // namespace nurv
