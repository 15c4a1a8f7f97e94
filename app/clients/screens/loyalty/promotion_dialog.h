#pragma once
// The promotion dialog: a new promotion with one code or a series
// ("Новый промокод / серия") or the conditions of an existing one ("Условия
// акции"). It only collects and checks the input and closes with the
// campaign object; it sends nothing.

#include "clients/promotions/promo_code_form.h"

#include <QCoroTask>
#include <QDialog>
#include <QPointer>

#include <functional>
#include <optional>

class QVBoxLayout;

namespace nurv {

// Picks a local date and time from the current value (or now); none when
// either step was cancelled.
using PromotionTimePicker = std::function<QCoro::Task<std::optional<Instant>>(QWidget*, std::optional<Instant>)>;

class PromotionDialog : public QDialog {
    Q_OBJECT
public:
    PromotionDialog(PromoCampaignEditorState form, PromotionTimePicker pickTime, QWidget* parent = nullptr);

    const PromoCampaignEditorState& form() const { return form_; }
    // The campaign object once saved.
    const std::optional<Json>& result() const { return result_; }
    // "Создать" / "Сохранить": the checks, then closes with the object.
    void save();
    QCoro::Task<void> chooseTime(bool start);

private:
    void rebuild();
    QWidget* section(const QString& title, QWidget* parent, QVBoxLayout** fields);

    PromoCampaignEditorState form_;
    PromotionTimePicker pickTime_;
    std::optional<Json> result_;
    QWidget* body_ = nullptr;
    QVBoxLayout* bodyLayout_ = nullptr;
};

// The date picker (1 January 2020 to 1 January 2100), then the time picker.
QCoro::Task<std::optional<Instant>> pickPromotionTime(QWidget* context, std::optional<Instant> current);

// Opens the dialog for a new promotion (no campaign) or over a campaign; the
// campaign object, none when cancelled.
QCoro::Task<std::optional<Json>> openPromotionDialog(QPointer<QWidget> context, std::optional<Json> campaign,
                                                     PromotionTimePicker pickTime = pickPromotionTime);

}  // namespace nurv
