/*
 * Builds a card that shows whether a partner's contract and payment details allow a payout
 * request, together with the dialog that lists the bikes involved. The card keeps its own copy of
 * the readiness data and derives everything from it once, in its constructor: the chips, the bike
 * count on the button, the notices and the border colour. The notice functions return plain text,
 * and an empty string means that the notice is left out. The equipment button hands another copy
 * of the data to a coroutine that builds and runs the dialog, so neither widget follows later
 * changes and new data needs a new card.
 */
#include "partners/screens/partner_readiness_card.h"

#include "cash/shifts/screens/dialogs/cash_view_parts.h"
#include "partners/model/partner_readiness_texts.h"
#include "partners/model/partner_text_formats.h"
#include "partners/screens/partner_dialog_parts.h"
#include "partners/screens/partner_readiness_card_view.h"
#include "partners/screens/partner_view_parts.h"
#include "rentals/screens/selection/inventory_multi_picker.h"
#include "ui/controls/app_buttons.h"
#include "ui/theme/app_colors.h"

#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include <memory>
#include <utility>

namespace nurv {

namespace {

// A row that wraps its items onto further lines when they do not fit.
class ReadinessFlowRow final : public QWidget {
public:
    // The items arrive without a parent. Reparenting makes the row their owner, so the plain
    // pointers kept in the list need no deletion of their own.
    explicit ReadinessFlowRow(std::vector<QWidget*> items) : items_(std::move(items)) {
        for (QWidget* item : items_) item->setParent(this);
    }
    // A parent layout asks for the height at a given width only when this is true. Otherwise it
    // would reserve the height from sizeHint, and lines wrapped in a narrower card would not fit.
    bool hasHeightForWidth() const override { return true; }
    int heightForWidth(int width) const override { return place(width, false); }
    // Both hints measure the height at a fixed trial width, 480 preferred and 160 at the least,
    // because the height means nothing until a width is chosen.
    QSize sizeHint() const override { return {480, place(480, false)}; }
    QSize minimumSizeHint() const override { return {160, place(160, false)}; }

protected:
    // Items are positioned only here, once the real width is known. The size queries run the same
    // code with `move` off, so measuring and placing cannot disagree.
    void resizeEvent(QResizeEvent*) override { place(width(), true); }

private:
    // Walks the items from left to right and returns the total height. With width 300 and items
    // 140, 120 and 100 wide, each 24 high, the first two stand at x 0 and 150. The third would
    // start at 280 and end at 380, so it wraps to y = 24 + 8 = 32, and the result is 32 + 24 = 56.
    // An empty row gives 0.
    int place(int width, bool move) const {
        int x = 0;
        int y = 0;
        int line = 0;
        for (QWidget* item : items_) {
            // Tests isHidden and not isVisible, because children of a window that has not been
            // shown yet are not visible, and the size hints would come out as zero.
            if (item->isHidden()) continue;
            const QSize size = item->sizeHint();
            // The x > 0 test keeps an item wider than the whole row on its current line. Without
            // it such an item would leave an empty line above itself.
            if (x > 0 && x + size.width() > width) {
                x = 0;
                y += line + 8;
                line = 0;
            }
            // An item too wide for the row is cut to the row's width and does not stick out past
            // the edge.
            if (move) item->setGeometry(x, y, std::min(size.width(), width), size.height());
            x += size.width() + 10;
            // The line is as high as its tallest item, which decides where the next line starts.
            line = std::max(line, size.height());
        }
        return y + line;
    }
    std::vector<QWidget*> items_;
};

}  // namespace

// Maps a tone to the current theme's colour. The switch has no default branch: `normal`, and a
// value not listed, end at the plain text colour below.
QColor readinessToneColor(ReadinessTone tone) {
    const AppColors& colors = currentAppColors();
    switch (tone) {
        case ReadinessTone::secondary:
            return colors.secondary;
        case ReadinessTone::warning:
            return colors.warning;
        case ReadinessTone::muted:
            return colors.textSecondary;
        case ReadinessTone::danger:
            return colors.danger;
        case ReadinessTone::normal:
            break;
    }
    return colors.text;
}

// `done` wins over `pending`, so passing both as true gives a finished chip. With neither set the
// chip turns to the danger colour.
ReadinessChip::ReadinessChip(bool done, bool pending, const QString& text, const QString& objectName) {
    const AppColors& colors = currentAppColors();
    setObjectName(objectName);
    const QColor tone = done ? colors.success : pending ? colors.warning : colors.danger;
    const char* icon = done ? "done" : pending ? "pending" : "blocked";
    // The selector names this one frame on purpose. QLabel is a QFrame too, so a bare QFrame rule
    // would also draw the border and background around the icon and text inside the chip.
    setStyleSheet(QStringLiteral("QFrame#%1 { border: 1px solid %2; border-radius: 13px; background: %3; }")
                      .arg(objectName, tone.name(), colors.surface.name()));
    // The third state is called "missing" in this property, although its icon key is "blocked".
    // Code that looks at the property has to use the former.
    setProperty("tone", done ? "done" : pending ? "pending" : "missing");
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(10, 4, 12, 4);
    layout->setSpacing(6);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(partnerStateIcon(icon, tone).pixmap(16, 16));
    layout->addWidget(iconLabel);
    auto* label = new QLabel(text);
    label->setObjectName(objectName + QStringLiteral("-text"));
    label->setStyleSheet(QStringLiteral("color: %1; font-weight: 700; border: none;").arg(colors.text.name()));
    layout->addWidget(label);
}

ReadinessNotice::ReadinessNotice(const char* icon, ReadinessTone tone, const QString& text, const QString& objectName) {
    setObjectName(objectName);
    const QColor color = readinessToneColor(tone);
    auto* layout = new QHBoxLayout(this);
    layout->setContentsMargins(0, 8, 0, 0);
    layout->setSpacing(8);
    auto* iconLabel = new QLabel;
    iconLabel->setPixmap(partnerStateIcon(icon, color).pixmap(18, 18));
    // Top alignment keeps the icon beside the first line when the text wraps onto several.
    layout->addWidget(iconLabel, 0, Qt::AlignTop);
    auto* label = new QLabel(text);
    // A notice without a name leaves its label unnamed as well, so that unrelated notices do not
    // share the bare name "-text".
    label->setObjectName(objectName.isEmpty() ? QString() : objectName + QStringLiteral("-text"));
    label->setWordWrap(true);
    label->setStyleSheet(QStringLiteral("color: %1;").arg(color.name()));
    layout->addWidget(label, 1);
}

// The tone colours the title and the bike lines, while the empty text is always in the secondary
// colour. Passing no `emptyText` means that an empty list shows only its title with a count of 0,
// so callers who pass none check first that the list has bikes.
PartnerBikeGroup::PartnerBikeGroup(const QString& title, const std::vector<PartnerBikeRef>& bikes,
                                   std::optional<QString> emptyText, ReadinessTone tone, const QString& objectName) {
    setObjectName(objectName);
    const QColor color = readinessToneColor(tone);
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 4, 0, 4);
    layout->setSpacing(4);
    layout->addWidget(cashTextLabel(title + QStringLiteral(" · %1").arg(bikes.size()),
                                    objectName + QStringLiteral("-title"), color, 14, 700));
    if (bikes.empty() && emptyText)
        layout->addWidget(
            cashTextLabel(*emptyText, objectName + QStringLiteral("-empty"), currentAppColors().textSecondary, 13));
    for (const PartnerBikeRef& bike : bikes)
        layout->addWidget(cashTextLabel(partnerQText(bikeRefLabel(bike)), QString(), color, 13));
}

// Returns an empty string unless an edition waits for a signature. With edition 3 waiting, no
// expiry and edition 2 signed, the text says that 3 awaits the partner's signature and that 2
// stays in force meanwhile. An expiry time adds its date after the first part.
std::string readinessAwaitingNoticeText(const PartnerPayoutReadiness& readiness) {
    if (!readiness.awaiting_version) return {};
    std::string text = "Новая редакция " + std::to_string(*readiness.awaiting_version) + " ждёт подписи партнёра";
    if (readiness.awaiting_expires_at) text += " до " + readinessDateTimeText(*readiness.awaiting_expires_at);
    if (readiness.agreement_version)
        return text + ". Пока действует подписанная редакция " + std::to_string(*readiness.agreement_version) + ".";
    // Without a signed edition nothing else is in force.
    return text + ". Подписанной редакции пока нет.";
}

// Bikes outside the signed contract do not block a payout, and the text says so. Only the advice
// depends on the viewer: a partner is told to ask the operator, while staff are told where to
// prepare a new edition.
std::string readinessMissingNoticeText(const PartnerPayoutReadiness& readiness, bool partnerView) {
    if (readiness.missing_bikes.empty()) return {};
    return "Вне подписанного договора: " + bikeRefListText(readiness.missing_bikes) + ". Выплате это не мешает. " +
           (partnerView ? "Попроси оператора подготовить новую редакцию договора."
                        : "Подготовь новую редакцию в «Партнёрские договоры».");
}

std::string readinessReturnedNoticeText(const PartnerPayoutReadiness& readiness) {
    if (readiness.returned_bikes.empty()) return {};
    return "В договоре, но уже не у партнёра: " + bikeRefListText(readiness.returned_bikes) + ".";
}

// Depends only on `can_request_withdrawal`, the flag that also picks the card's border colour, so
// this notice and the warning border appear together. The blockers merely supply the wording.
// Staff also read that their own payout to the partner is not held back by this.
std::string readinessBlockedNoticeText(const PartnerPayoutReadiness& readiness, bool partnerView) {
    if (readiness.can_request_withdrawal) return {};
    const std::string phrases = payoutBlockersPhrase(readiness.blockers);
    if (partnerView) return "Запросить выплату пока нельзя. Нужно " + phrases + ".";
    return "Партнёр не сможет запросить выплату. Нужно " + phrases + ". Твоя выплата партнёру от этого не зависит.";
}

PartnerReadinessCard::PartnerReadinessCard(PartnerPayoutReadiness readiness, bool partnerView, QWidget* parent)
    : QFrame(parent), readiness_(std::move(readiness)) {
    const AppColors& colors = currentAppColors();
    // Reads go through the member, because the `readiness` parameter has already been moved from
    // at this point.
    const PartnerPayoutReadiness& r = readiness_;
    setObjectName(QStringLiteral("partner-readiness-card"));
    setStyleSheet(QStringLiteral("QFrame#partner-readiness-card { background: %1; border: 1px solid %2; "
                                 "border-radius: 12px; }")
                      .arg(colors.surface.name(), (r.can_request_withdrawal ? colors.border : colors.warning).name()));
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(14, 12, 14, 12);
    layout->setSpacing(0);

    std::vector<QWidget*> items;
    QLabel* title = cashTextLabel(QStringLiteral("Договор и реквизиты"), QStringLiteral("partner-readiness-title"),
                                  colors.text, 15, 700);
    // The flow row sizes items by their sizeHint, so the title must stay on one line for its hint
    // to cover the full text width.
    title->setWordWrap(false);
    items.push_back(title);
    // Payment details are either filled in or not, so this chip never takes the pending state.
    items.push_back(new ReadinessChip(
        r.requisites_filled, false,
        r.requisites_filled ? QStringLiteral("Реквизиты заполнены") : QStringLiteral("Реквизиты не заполнены"),
        QStringLiteral("partner-readiness-requisites")));
    // Only the exact states "signed" and "awaiting_signature" get the done and pending looks. Any
    // other state is drawn as missing.
    items.push_back(new ReadinessChip(r.agreement_state == "signed", r.agreement_state == "awaiting_signature",
                                      partnerQText(agreementStatusText(r)),
                                      QStringLiteral("partner-readiness-agreement")));
    const bool present = readinessAgreementPresent(r);
    // A contract is enough for the button even if it lists no bikes, in which case the count is 0.
    // Without a contract the button counts the partner's current bikes, for example 2, and it is
    // left out when there are none.
    if (present || !r.current_bikes.empty()) {
        const QString text = present ? QStringLiteral("Техника в договоре: %1").arg(r.agreement_bikes.size())
                                     : QStringLiteral("Техника партнёра: %1").arg(r.current_bikes.size());
        auto* button = makeAppButton(text, QStringLiteral("partner-readiness-equipment"), AppButtonLook::tonal);
        button->setIcon(pickerBikeIcon(colors.primary, 18));
        QPointer<QWidget> self(this);
        // The readiness is passed by value, so the dialog keeps valid data even if the card is
        // deleted while it is open. Dropping the returned task does not cancel it, since a QCoro
        // task starts at once and runs on by itself.
        connect(button, &QPushButton::clicked, this,
                [self, this] { static_cast<void>(openPartnerReadinessEquipmentDialog(self, readiness_)); });
        items.push_back(button);
    }
    layout->addWidget(new ReadinessFlowRow(std::move(items)));
    // The four notices are independent and several can stand together. Their order here is their
    // order on the card.
    if (const std::string text = readinessAwaitingNoticeText(r); !text.empty())
        layout->addWidget(new ReadinessNotice("pending", ReadinessTone::secondary, partnerQText(text),
                                              QStringLiteral("partner-readiness-awaiting")));
    if (const std::string text = readinessMissingNoticeText(r, partnerView); !text.empty())
        layout->addWidget(new ReadinessNotice("warning", ReadinessTone::warning, partnerQText(text),
                                              QStringLiteral("partner-readiness-missing")));
    if (const std::string text = readinessReturnedNoticeText(r); !text.empty())
        layout->addWidget(new ReadinessNotice("info", ReadinessTone::muted, partnerQText(text),
                                              QStringLiteral("partner-readiness-returned")));
    if (const std::string text = readinessBlockedNoticeText(r, partnerView); !text.empty())
        layout->addWidget(new ReadinessNotice("blocked", ReadinessTone::danger, partnerQText(text),
                                              QStringLiteral("partner-readiness-blocked")));
}

namespace {

// Uses the same contract test as the card's button, so the first group lists the very bikes that
// the button counted. Both variants of that group share one object name, because only one of them
// is ever built.
QWidget* equipmentBody(const PartnerPayoutReadiness& r) {
    QVBoxLayout* layout = nullptr;
    QWidget* column = cashDialogColumn(layout);
    const bool present = readinessAgreementPresent(r);
    layout->addWidget(cashTextLabel(
        present ? partnerQText(agreementStatusText(r)) +
                      QStringLiteral(". В договоре перечислена техника на день его подготовки.")
                : QStringLiteral("Договора пока нет. Эта техника войдёт в договор, когда его подготовят."),
        QStringLiteral("equipment-intro"), currentAppColors().textSecondary, 13));
    if (present) {
        layout->addWidget(new PartnerBikeGroup(QStringLiteral("В договоре"), r.agreement_bikes,
                                               QStringLiteral("В договоре техника не указана."), ReadinessTone::normal,
                                               QStringLiteral("equipment-group-main")));
    } else {
        layout->addWidget(new PartnerBikeGroup(QStringLiteral("Сейчас у партнёра"), r.current_bikes,
                                               QStringLiteral("Техники у партнёра нет."), ReadinessTone::normal,
                                               QStringLiteral("equipment-group-main")));
    }
    // The two groups of differences appear only when they have bikes, which is why they pass no
    // empty text.
    if (!r.missing_bikes.empty())
        layout->addWidget(new PartnerBikeGroup(QStringLiteral("Вне подписанного договора"), r.missing_bikes,
                                               std::nullopt, ReadinessTone::warning,
                                               QStringLiteral("equipment-group-missing")));
    if (!r.returned_bikes.empty())
        layout->addWidget(new PartnerBikeGroup(QStringLiteral("В договоре, но уже не у партнёра"), r.returned_bikes,
                                               std::nullopt, ReadinessTone::muted,
                                               QStringLiteral("equipment-group-returned")));
    // The stretch takes up the spare height, so short lists stay at the top of the fixed-size
    // scroll area.
    layout->addStretch(1);
    QScrollArea* scroll = cashScrollArea(column);
    scroll->setFixedSize(520, 440);
    return scroll;
}

}  // namespace

// The body and the button are created while the base class is being initialised, before this
// constructor's own body runs. All texts are taken from `readiness` right here and no reference to
// it is kept.
PartnerReadinessEquipmentDialog::PartnerReadinessEquipmentDialog(const PartnerPayoutReadiness& readiness,
                                                                 QWidget* parent)
    : BrandedDialog(BrandedDialogParts{readinessAgreementPresent(readiness) ? QStringLiteral("Техника в договоре")
                                                                            : QStringLiteral("Техника партнёра"),
                                       QString(),
                                       pickerBikeIcon(currentAppColors().primary, 24),
                                       equipmentBody(readiness),
                                       {makeAppButton(QStringLiteral("Закрыть"), QStringLiteral("equipment-close"),
                                                      AppButtonLook::filled)},
                                       std::nullopt},
                    parent) {
    setObjectName(QStringLiteral("partner-readiness-equipment-dialog"));
    setWindowTitle(readinessAgreementPresent(readiness) ? QStringLiteral("Техника в договоре")
                                                        : QStringLiteral("Техника партнёра"));
    setModal(true);
    // The button went straight into the base class's parts, so it has to be found again by name.
    // This name must match the one given to makeAppButton above, or the button would do nothing.
    connect(findChild<QPushButton*>(QStringLiteral("equipment-close")), &QPushButton::clicked, this,
            [this] { reject(); });
}

QWidget* buildPartnerReadinessCard(const PartnerPayoutReadiness& readiness, bool partnerView, QWidget* parent) {
    return new PartnerReadinessCard(readiness, partnerView, parent);
}

// Takes the readiness by value because a coroutine can outlive its caller's variables, and a
// reference could dangle after the first suspension.
QCoro::Task<void> openPartnerReadinessEquipmentDialog(QPointer<QWidget> parent, PartnerPayoutReadiness readiness) {
    auto dialog = std::make_unique<PartnerReadinessEquipmentDialog>(readiness);
    co_await runPartnerDialog(parent, std::move(dialog), 580);
}

}  // namespace nurv
