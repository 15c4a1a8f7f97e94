#pragma once
// The dialog after a failed client creation: the failure's message for
// people and one "ОК" button.

#include <QDialog>
#include <QWidget>

#include <memory>
#include <string_view>

namespace nurv {

std::unique_ptr<QDialog> buildClientCreationFailedDialog(std::string_view error, QWidget* parent = nullptr);

}  // namespace nurv
