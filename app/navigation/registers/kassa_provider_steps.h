#pragma once
// The connection instructions of one register provider: its numbered steps,
// the address of its personal cabinet and its note.

#include "navigation/registers/kassa_requests.h"

#include <QWidget>

namespace nurv {

class KassaProviderStepsView : public QWidget {
    Q_OBJECT
public:
    explicit KassaProviderStepsView(const KassaProviderSteps& provider, QWidget* parent = nullptr);
};

}  // namespace nurv
