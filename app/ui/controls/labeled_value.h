#pragma once
// Label-and-value views of summaries: a centred label over its value, a
// row of label and bold value, and the metric box with its count chip.

#include <QString>
#include <QWidget>

#include <variant>

namespace nurv {

class LabeledValue : public QWidget {
    Q_OBJECT
public:
    LabeledValue(const QString& label, const QString& value, QWidget* parent = nullptr);
};

class LabelValueRow : public QWidget {
    Q_OBJECT
public:
    LabelValueRow(const QString& label, const QString& value, QWidget* parent = nullptr);
};

class LabeledCountBox : public QWidget {
    Q_OBJECT
public:
    LabeledCountBox(const QString& label, std::variant<long long, QString> value, QWidget* parent = nullptr);
};

// The new version beside the current one (the application's version).
class VersionChangeBadge : public QWidget {
    Q_OBJECT
public:
    explicit VersionChangeBadge(const QString& newVersion, QWidget* parent = nullptr);
};

}  // namespace nurv
