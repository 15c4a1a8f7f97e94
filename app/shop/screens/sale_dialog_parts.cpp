/*
 * Supplies the controls the sale dialogs are built from and the coroutine that runs such a dialog.
 * The make functions create a styled control under a given key, and the matching set functions
 * fill it on each redraw without reporting the change as a user's choice. showSaleDialogFrame()
 * ties a view to its state: it installs the redraw and close callbacks through the binding, waits
 * for the dialog to finish and then clears them. Callers therefore test those callbacks before
 * use, and the bound state has to outlive the wait.
 */
#include "shop/screens/sale_dialog_parts.h"

#include "core/base/text.h"
#include "core/search/search_query_matcher.h"
#include "core/text/money_format.h"
#include "core/words/payment_method_catalog.h"
#include "rentals/operations/rules/payment_method_choices.h"
#include "shop/sale/quick_sale_rules.h"
#include "shop/sale/shop_sale_flow.h"
#include "shop/screens/shop_view_style.h"
#include "ui/forms/field_refusal_line.h"
#include "ui/theme/app_colors.h"

#include <QDialog>
#include <QFrame>
#include <QHBoxLayout>
#include <QLineEdit>
#include <QScrollArea>
#include <QSignalBlocker>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <memory>

namespace nurv {
namespace {

constexpr int kMostScrollHeight = 700;

// A scroll area as high as its view needs (up to 700 px), asked each time
// the view's layout changes: the theme's sizes reach the view only once the
// dialog shows, after the frame was built.
class FittingScrollArea : public QScrollArea {
public:
    // Asks for the view's height plus 8 px, capped at 700: a view of 420 gets 428 and needs no
    // scrolling, while one of 800 gets 700 and scrolls. Without a view the height is 0.
    QSize minimumSizeHint() const override {
        const QWidget* view = widget();
        // Wrapped lines (a refusal under a narrow field) count at the width
        // they are laid out in.
        int height = view == nullptr ? 0 : view->sizeHint().height();
        if (view != nullptr && view->hasHeightForWidth() && viewport()->width() > 0)
            height = std::max(height, view->heightForWidth(viewport()->width()));
        const int needed = view == nullptr ? 0 : std::min(height + 8, kMostScrollHeight);
        return {QScrollArea::minimumSizeHint().width(), needed};
    }
    // QScrollArea limits its own preferred size, so a tall view would otherwise get a hint below
    // the minimum computed above.
    QSize sizeHint() const override { return QScrollArea::sizeHint().expandedTo(minimumSizeHint()); }

protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        // QScrollArea filters the events of the widget it holds, which is how the view's layout
        // changes arrive here. updateGeometry() makes the surrounding layout ask for the hints
        // again; without it the height would stay as first computed.
        if (watched == widget() && event->type() == QEvent::LayoutRequest) updateGeometry();
        return QScrollArea::eventFilter(watched, event);
    }
};

}  // namespace

QComboBox* makeSaleCombo(const QString& key, std::function<void(const QVariant&)> onChosen, QWidget* parent) {
    auto* combo = new QComboBox(parent);
    combo->setObjectName(key);
    // activated reports only a choice made by the user, including picking the current item again,
    // so filling the combo from code does not call onChosen.
    QObject::connect(combo, &QComboBox::activated, combo, [combo, onChosen = std::move(onChosen)](int index) {
        if (onChosen) onChosen(combo->itemData(index));
    });
    return combo;
}

void setSaleComboItems(QComboBox* combo, const SaleComboItems& items, const QVariant& current) {
    // Clearing and refilling changes the current index several times; the blocker keeps those
    // steps from reaching listeners.
    const QSignalBlocker blocker(combo);
    combo->clear();
    for (const auto& [label, value] : items) combo->addItem(label, value);
    // The index is always set, because adding to an empty combo selects the first item by itself.
    // findData() gives -1 for a value not in the list: with ids 3 and 7 and a current 9, nothing
    // is selected.
    combo->setCurrentIndex(current.isValid() ? combo->findData(current) : -1);
}

SaleComboItems salePointItems(const std::vector<RentalPoint>& points) {
    SaleComboItems items;
    for (const RentalPoint& point : points) {
        // Stored as qlonglong, the type the dialogs use when they pass the current id to
        // setSaleComboItems().
        items.emplace_back(QString::fromStdString(point.name), QVariant::fromValue<qlonglong>(point.id));
    }
    return items;
}

SaleComboItems saleEmployeeItems(const std::vector<EmployeeRecord>& employees) {
    SaleComboItems items;
    for (const EmployeeRecord& employee : employees) {
        items.emplace_back(QString::fromStdString(saleEmployeeLabel(employee)),
                           QVariant::fromValue<qlonglong>(employee.id));
    }
    return items;
}

SaleComboItems salePaymentItems() {
    // The stored words are the values the sale records take (their codes
    // follow from them); each is shown by the organisation's name.
    SaleComboItems items;
    for (const char* word : {"Наличные", "Карта", "Перевод", "Онлайн"})
        items.emplace_back(QString::fromStdString(paymentMethodName(word)), QString::fromUtf8(word));
    return items;
}

QScrollArea* makeSaleListBox(const QString& key, QWidget* parent) {
    auto* box = new QScrollArea(parent);
    box->setObjectName(key);
    box->setWidgetResizable(true);
    box->setFrameShape(QFrame::NoFrame);
    // The selector names this one area by its key, so scroll areas nested inside do not get the
    // border too.
    box->setStyleSheet(QStringLiteral("QScrollArea#%1 { border: 1px solid %2; border-radius: 8px; background: "
                                      "transparent; }")
                           .arg(key, shopRgba(currentAppColors().border)));
    box->viewport()->setAutoFillBackground(false);
    return box;
}

QString saleRubles(Money amount) { return QString::fromStdString(formatRublesExact(amount)); }

QWidget* captionedField(const QString& caption, QWidget* field, QWidget* parent) {
    auto* box = new QWidget(parent);
    auto* column = new QVBoxLayout(box);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* label = new QLabel(caption, box);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().textSecondary)));
    column->addWidget(label);
    // The field moves under the new box whatever parent it was made with, so it is shown, hidden
    // and destroyed with its caption.
    field->setParent(box);
    column->addWidget(field);
    return box;
}

QLabel* makeSaleErrorLine(const QString& key, QWidget* parent) {
    auto* line = new QLabel(parent);
    line->setObjectName(key);
    line->setWordWrap(true);
    line->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(currentAppColors().danger)));
    // Hidden from the start, so an empty line takes no room in the layout until setSaleErrorLine()
    // gives it a text.
    line->hide();
    return line;
}

void setSaleErrorLine(QLabel* line, const std::string& text) {
    line->setText(QString::fromStdString(text));
    line->setVisible(!text.empty());
}

QLabel* makeSaleNote(const QString& key, bool warning, QWidget* parent) {
    auto* note = new QLabel(parent);
    note->setObjectName(key);
    note->setWordWrap(true);
    const AppColors& colors = currentAppColors();
    if (warning) {
        note->setStyleSheet(QStringLiteral("color: %1; font-weight: bold;").arg(shopRgba(colors.warning)));
    } else {
        QFont font = note->font();
        // Ordinary notes are set a tenth smaller than the label's font, for example 9 pt instead
        // of 10; warnings keep the full size and are bold.
        font.setPointSizeF(font.pointSizeF() * 0.9);
        note->setFont(font);
        note->setStyleSheet(QStringLiteral("color: %1;").arg(shopRgba(colors.textSecondary)));
    }
    return note;
}

ClientQueryMatcher saleClientMatcher() {
    // Works in two steps: a query gives a predicate, which is then applied to single clients. The
    // query is copied into a string because a string_view does not own its characters and the
    // predicate may be used after they are gone.
    return [](std::string_view query) {
        const std::string q(query);
        return [q](const ClientRecord& client) {
            return matchesSearchQuery(q, {clientDisplayName(client), client.phone, client.phone_normalized});
        };
    };
}

void clearSaleLayout(QLayout* layout) {
    // takeAt() hands over the item but not the widget in it, so the two are disposed of
    // separately. The function suits widgets added straight to the layout, as fillGrid() does.
    while (QLayoutItem* item = layout->takeAt(0)) {
        if (QWidget* old = item->widget()) {
            old->hide();
            old->setParent(nullptr);
            // Deletion waits for the event loop because a redraw can start inside a click on one
            // of these very widgets, which must still exist when its handler returns. Hiding and
            // detaching take it out of view at once.
            old->deleteLater();
        }
        delete item;
    }
}

SaleClientRow::SaleClientRow(const QString& pickerKey, const QString& prefix, const QString& noteKey,
                             std::vector<ClientRecord> clients,
                             std::function<void(std::optional<ClientRecord>)> onClient,
                             std::function<void(const std::string&)> onBonusText, QWidget* parent)
    : QWidget(parent),
      pickerKey_(pickerKey),
      clients_(std::make_shared<const std::vector<ClientRecord>>(std::move(clients))),
      onClient_(std::move(onClient)) {
    auto* row = new QHBoxLayout(this);
    row->setContentsMargins(0, 0, 0, 0);
    // inputs() reads pickerKey_, clients_ and onClient_, all of which the initializer list has set
    // by now.
    picker_ = new ClientPickerField(inputs(std::nullopt, false), this);
    picker_->setObjectName(prefix + QStringLiteral("-client"));
    row->addWidget(picker_, 2);
    auto* bonusBox = new QWidget(this);
    auto* bonusColumn = new QVBoxLayout(bonusBox);
    bonusColumn->setContentsMargins(0, 0, 0, 0);
    bonusColumn->setSpacing(2);
    bonus_ = new QLineEdit(bonusBox);
    bonus_->setObjectName(prefix + QStringLiteral("-bonus"));
    bonus_->setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    QObject::connect(bonus_, &QLineEdit::textEdited, this, [onBonusText = std::move(onBonusText)](const QString& text) {
        if (onBonusText) onBonusText(text.toStdString());
    });
    bonusColumn->addWidget(captionedField(QStringLiteral("Списать бонусов"), bonus_, bonusBox));
    bonusRefusal_ = makeFieldRefusalLine(prefix + QStringLiteral("-bonus-error"), bonusBox);
    bonusColumn->addWidget(bonusRefusal_);
    note_ = makeSaleNote(noteKey, false, bonusBox);
    bonusColumn->addWidget(note_);
    row->addWidget(bonusBox, 1);
}

ClientPickerInputs SaleClientRow::inputs(const std::optional<ClientRecord>& client, bool busy) const {
    ClientPickerInputs in;
    in.fieldKey = pickerKey_;
    // Only the shared pointer is copied, so presenting the row again does not copy the client
    // list. That list is fixed when the row is made.
    in.clients = clients_;
    in.selected = client;
    in.enabled = !busy;
    in.onChanged = onClient_;
    in.matcher = saleClientMatcher();
    return in;
}

void SaleClientRow::present(const std::optional<ClientRecord>& client, bool busy, const std::string& bonusText,
                            bool bonusEnabled, const std::optional<std::string>& bonusRefusal, const QString& note) {
    picker_->setInputs(inputs(client, busy));
    const QString text = QString::fromStdString(bonusText);
    // Skipped when equal, so the cursor stays in place while the user types. setText() does not
    // emit textEdited, so writing here does not call onBonusText again.
    if (bonus_->text() != text) bonus_->setText(text);
    // The field opens only when the caller allows bonuses and nothing is running.
    bonus_->setEnabled(bonusEnabled && !busy);
    showFieldRefusal(bonusRefusal_, bonusRefusal);
    note_->setText(note);
}

QCoro::Task<void> showSaleDialogFrame(QPointer<QWidget> parent, QString title, double width,
                                      std::function<QWidget*()> makeContent, std::function<void(QWidget*)> refresh,
                                      SaleDialogBinding binding, bool scrolling) {
    // Leaves the binding untouched, so mounted and the callbacks keep the values they had.
    if (!parent) co_return;
    // A shared slot for the view, filled when the builder runs. The QPointer inside turns null
    // once the view is destroyed, which makes a late redraw or close do nothing.
    auto content = std::make_shared<QPointer<QWidget>>();
    // The frame names its body itself: the view goes inside one, scrolling
    // when asked.
    DialogContentBuilder builder = [content, makeContent, scrolling](DialogRebuild) -> QWidget* {
        QWidget* made = makeContent();
        *content = made;
        auto* body = new QWidget();
        auto* column = new QVBoxLayout(body);
        // The dialog's frame leaves its body edge to edge; the sale views
        // keep clear of it.
        column->setContentsMargins(14, 12, 14, 14);
        // The view goes in directly and has to handle its own overflow.
        if (!scrolling) {
            column->addWidget(made);
            return body;
        }
        auto* scroll = new FittingScrollArea;
        scroll->setParent(body);
        scroll->setFrameShape(QFrame::NoFrame);
        scroll->setWidgetResizable(true);
        scroll->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // The dialog's own background shows through in both themes.
        scroll->setStyleSheet(QStringLiteral("QScrollArea { background: transparent; }"));
        scroll->viewport()->setAutoFillBackground(false);
        scroll->setWidget(made);
        // setWidget turns the view's own background on.
        made->setAutoFillBackground(false);
        column->addWidget(scroll);
        return body;
    };
    *binding.redraw = [content, refresh] {
        if (!content->isNull()) refresh(content->data());
    };
    *binding.close = [content] {
        if (content->isNull()) return;
        // The view sits inside the dialog's window, so the dialog is found from there; rejecting
        // it ends the wait below.
        if (auto* dialog = qobject_cast<QDialog*>(content->data()->window())) dialog->reject();
    };
    *binding.mounted = true;
    ActionDialogOptions options;
    // The same value as width and upper limit keeps the dialog from growing wider than the caller
    // asked.
    options.width = width;
    options.maxWidth = width;
    // The callbacks are in place before this wait, so the view can redraw and close while it is
    // open; the lines after it run once the dialog is done.
    co_await showActionDialog(parent, builder, title, options);
    *binding.mounted = false;
    *binding.redraw = nullptr;
    *binding.close = nullptr;
}

}  // namespace nurv
