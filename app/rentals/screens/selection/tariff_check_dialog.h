#pragma once
// The notice that stands in place of a rental or booking form while the
// tariff rules refuse its selection: "Проверь категорию и тариф", the
// refusal, "Выбрать инвентарь" (only with an action) and "Закрыть".

#include <QString>

#include <functional>

class QWidget;

namespace nurv {

inline constexpr const char* kTariffCheckTitle = "Проверь категорию и тариф";

// The notice as a widget the caller places in its dialog. "Выбрать
// инвентарь" (objectName "tariffCheckChooseInventory") runs `chooseInventory`
// and is left out without one; "Закрыть" ("tariffCheckClose") runs `close`,
// or without one rejects the dialog the notice stands in (no result).
QWidget* buildTariffCheckDialog(const QString& message, std::function<void()> chooseInventory = {},
                                std::function<void()> close = {}, QWidget* parent = nullptr);

}  // namespace nurv
