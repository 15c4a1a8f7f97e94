#pragma once
// The word-wrapped text of a list card. A page holds hundreds of them and
// its layout asks each for its height at several widths: the label measures
// each width once (ui/kit/measured_label.h), its heights the label's own.

#include "ui/kit/measured_label.h"

namespace nurv {

class PartnerCardText final : public MeasuredLabel {
    Q_OBJECT
public:
    explicit PartnerCardText(const QString& text, QWidget* parent = nullptr) : MeasuredLabel(text, parent) {}
};

}  // namespace nurv
