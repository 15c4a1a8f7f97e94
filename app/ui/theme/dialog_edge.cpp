#include "ui/theme/dialog_edge.h"

#include "ui/theme/app_colors.h"

#include <QApplication>
#include <QDialog>
#include <QEvent>
#include <QPainter>
#include <QWidget>

namespace nurv {

namespace {

const char* const kEdgeName = "dialog-edge";

// The line along the dialog's border, over its content.
class DialogEdge final : public QWidget {
public:
    explicit DialogEdge(QDialog* dialog) : QWidget(dialog) {
        setObjectName(QString::fromLatin1(kEdgeName));
        setAttribute(Qt::WA_TransparentForMouseEvents);
        setAttribute(Qt::WA_NoSystemBackground);
        setFocusPolicy(Qt::NoFocus);
        // It draws nothing but the edge: no text lies under it.
        setProperty("drawsEdgeOnly", true);
        setGeometry(dialog->rect());
        dialog->installEventFilter(this);
        raise();
    }
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == parentWidget()) {
            if (event->type() == QEvent::Resize) setGeometry(parentWidget()->rect());
            if (event->type() == QEvent::Resize || event->type() == QEvent::ChildAdded || event->type() == QEvent::Show)
                raise();
        }
        return false;
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter p(this);
        p.setPen(QPen(currentAppColors().borderStrong, 1));
        p.setBrush(Qt::NoBrush);
        p.drawRect(rect().adjusted(0, 0, -1, -1));
    }
};

}  // namespace

DialogEdgeWatch::DialogEdgeWatch(QObject* parent) : QObject(parent) {
    if (qApp) qApp->installEventFilter(this);
}

DialogEdgeWatch::~DialogEdgeWatch() {
    if (qApp) qApp->removeEventFilter(this);
}

bool DialogEdgeWatch::eventFilter(QObject* watched, QEvent* event) {
    if (event->type() != QEvent::Show) return false;
    auto* dialog = qobject_cast<QDialog*>(watched);
    if (dialog == nullptr || !dialog->isWindow()) return false;
    if (dialog->findChild<QWidget*>(QString::fromLatin1(kEdgeName), Qt::FindDirectChildrenOnly) == nullptr) {
        auto* edge = new DialogEdge(dialog);
        edge->show();
    }
    return false;
}

}  // namespace nurv
