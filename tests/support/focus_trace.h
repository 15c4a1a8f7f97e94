#pragma once
// Which widgets took the keyboard while a test watched.

#include <QApplication>
#include <QMetaObject>
#include <QWidget>

#include <string>

namespace nurv::testing {

// The widgets other than `kept` that took the keyboard while the test
// watched, by name. The kept field may lose it for the span of one rebuild
// (Qt clears the focus of a widget moved between parents) and get it back.
class FocusTrace {
public:
    explicit FocusTrace(QWidget* kept) {
        connection_ = QObject::connect(qApp, &QApplication::focusChanged, [this, kept](QWidget*, QWidget* now) {
            if (now == nullptr || now == kept) return;
            const QString name = now->objectName();
            taken_ += (name.isEmpty() ? QString::fromLatin1(now->metaObject()->className()) : name).toStdString() + " ";
        });
    }
    ~FocusTrace() { QObject::disconnect(connection_); }
    FocusTrace(const FocusTrace&) = delete;
    FocusTrace& operator=(const FocusTrace&) = delete;
    const std::string& taken() const { return taken_; }

private:
    QMetaObject::Connection connection_;
    std::string taken_;
};

}  // namespace nurv::testing
