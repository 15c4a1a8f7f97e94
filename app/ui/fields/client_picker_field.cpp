#include "ui/fields/client_picker_field.h"

#include "core/base/text.h"
#include "core/text/money_format.h"
#include "ui/controls/app_buttons.h"
#include "ui/controls/app_icons.h"
#include "ui/controls/drawn_icon_label.h"
#include "ui/screen_state/screen_input_rules.h"
#include "ui/screen_state/screen_state.h"
#include "ui/theme/app_colors.h"
#include "ui/theme/app_theme.h"

#include <QApplication>
#include <QGraphicsDropShadowEffect>
#include <QHBoxLayout>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPainter>
#include <QPainterPath>
#include <QPixmap>
#include <QToolButton>
#include <QVBoxLayout>

#include <algorithm>
#include <numeric>

namespace nurv {

QString comparableTextIgnoringCase(std::string_view text) {
    return QString::fromUtf8(text.data(), qsizetype(text.size())).trimmed().toLower();
}

int compareComparableTexts(const QString& a, const QString& b) {
    const int c = QString::compare(a, b, Qt::CaseSensitive);
    return c < 0 ? -1 : (c > 0 ? 1 : 0);
}

int compareTextIgnoringCase(std::string_view a, std::string_view b) {
    return compareComparableTexts(comparableTextIgnoringCase(a), comparableTextIgnoringCase(b));
}

ClientPickerSortKeys clientPickerSortKeys(const std::vector<ClientRecord>& clients) {
    ClientPickerSortKeys keys;
    keys.names.reserve(clients.size());
    for (const ClientRecord& client : clients)
        keys.names.push_back(comparableTextIgnoringCase(clientDisplayName(client)));
    return keys;
}

std::vector<ClientRecord> clientPickerResults(std::string_view query, const std::vector<ClientRecord>& clients,
                                              const ClientQueryMatcher& matcher, const ClientPickerSortKeys* keys) {
    const std::string trimmed = trimText(query);
    if (trimmed.empty() || !matcher) return {};
    if (keys != nullptr && keys->names.size() != clients.size()) keys = nullptr;
    const auto matches = matcher(trimmed);
    std::vector<std::size_t> found;
    for (std::size_t i = 0; i < clients.size(); ++i) {
        if (matches(clients[i])) found.push_back(i);
    }
    // Without prepared keys each matching name is lower-cased once here.
    std::vector<QString> own;
    if (keys == nullptr) {
        own.reserve(found.size());
        for (const std::size_t i : found) own.push_back(comparableTextIgnoringCase(clientDisplayName(clients[i])));
    }
    const auto keyOf = [&](std::size_t at) -> const QString& { return keys ? keys->names[found[at]] : own[at]; };
    std::vector<std::size_t> order(found.size());
    std::iota(order.begin(), order.end(), std::size_t{0});
    // Only the first 12 are ordered; equal names keep the list's order.
    const std::size_t shown = std::min(order.size(), kClientPickerResultLimit);
    std::partial_sort(order.begin(), order.begin() + static_cast<std::ptrdiff_t>(shown), order.end(),
                      [&](std::size_t a, std::size_t b) {
                          const int c = compareComparableTexts(keyOf(a), keyOf(b));
                          return c != 0 ? c < 0 : a < b;
                      });
    std::vector<ClientRecord> results;
    results.reserve(shown);
    for (std::size_t i = 0; i < shown; ++i) results.push_back(clients[found[order[i]]]);
    return results;
}

QString clientPickerRowDetail(const ClientRecord& client) {
    const std::string& phone = trimText(client.phone).empty() ? client.phone_normalized : client.phone;
    return QString::fromStdString(phone + " · бонусы " + formatRublesExact(client.bonus_balance) + " · долг " +
                                  formatRublesExact(client.debt_balance));
}

QString clientPickerHelperText(const std::optional<ClientRecord>& selected) {
    if (!selected) return QStringLiteral("Результаты появляются сразу из локальной базы");
    return QString::fromStdString("Бонусы " + formatRublesExact(selected->bonus_balance) + " · долг " +
                                  formatRublesExact(selected->debt_balance));
}

namespace {

// The results panel: rounded, raised, on `surface`, its rows clipped to
// the corners.
class PickerPanel : public QWidget {
public:
    explicit PickerPanel(QWidget* parent) : QWidget(parent) {
        setObjectName(QStringLiteral("client-picker-panel"));
        auto* shadow = new QGraphicsDropShadowEffect(this);
        shadow->setBlurRadius(20);
        shadow->setOffset(0, 4);
        shadow->setColor(QColor(0, 0, 0, 70));
        setGraphicsEffect(shadow);
    }

protected:
    void paintEvent(QPaintEvent*) override {
        QPainter painter(this);
        painter.setRenderHint(QPainter::Antialiasing);
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        painter.fillPath(path, currentAppColors().surface);
    }
    void resizeEvent(QResizeEvent*) override {
        QPainterPath path;
        path.addRoundedRect(QRectF(rect()), 12, 12);
        setMask(QRegion(path.toFillPolygon().toPolygon()));
    }
};

constexpr int kRowHeight = 52;

// A person outline: the head and the shoulders.
QIcon personOutlineIcon(const QColor& colour) {
    QPixmap pixmap(40, 40);
    pixmap.setDevicePixelRatio(2);
    pixmap.fill(Qt::transparent);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    painter.setPen(QPen(colour, 1.6));
    painter.drawEllipse(QRectF(6.5, 2.5, 7, 7));
    painter.drawArc(QRectF(3, 11, 14, 12), 0, 180 * 16);
    return QIcon(pixmap);
}

}  // namespace

ClientPickerField::ClientPickerField(ClientPickerInputs inputs, QWidget* parent)
    : QWidget(parent), inputs_(std::move(inputs)) {
    setObjectName(QStringLiteral("client-picker-field"));
    state_ = createScreenState("ClientPickerFieldState", {});
    // Start-up: the controller with the held client's label, the focus node
    // without a label; the release gives back the controller, then the node.
    controller_ = std::make_unique<StateTextController>(
        inputs_.selected ? QString::fromStdString(clientDisplayLabel(*inputs_.selected)) : QString());
    focus_ = std::make_unique<StateFocusNode>(std::string());
    state_->assignLate("textController", true);
    state_->assignLate("focusNode", true);
    state_->attachDetach("textController", [c = controller_.get()] { c->release(); });
    state_->attachDetach("focusNode", [f = focus_.get()] { f->release(); });

    const AppColors& colors = currentAppColors();
    auto* column = new QVBoxLayout(this);
    column->setContentsMargins(0, 0, 0, 0);
    column->setSpacing(4);
    auto* caption = new QLabel(QStringLiteral("Клиент (бонусы и долг)"), this);
    caption->setObjectName(QStringLiteral("client-picker-label"));
    caption->setStyleSheet(QStringLiteral("color:%1;").arg(colors.textSecondary.name()));
    column->addWidget(caption);
    auto* box = new QWidget(this);
    box->setObjectName(QStringLiteral("client-picker-box"));
    box->setAttribute(Qt::WA_StyledBackground);
    box->setStyleSheet(QStringLiteral("#client-picker-box{border:1px solid %1;border-radius:12px;background:%2;}")
                           .arg(colors.borderStrong.name(), colors.fieldFill.name()));
    auto* row = new QHBoxLayout(box);
    row->setContentsMargins(10, 2, 6, 2);
    row->addWidget(drawnIconLabel(appSearchIcon(), colors.textMuted, 16, box));
    input_ = new QLineEdit(box);
    input_->setObjectName(inputs_.fieldKey.isEmpty() ? QStringLiteral("client-picker-input") : inputs_.fieldKey);
    input_->setPlaceholderText(QStringLiteral("Начните вводить ФИО или телефон"));
    input_->setFrame(false);
    input_->setStyleSheet(QStringLiteral("background:transparent;color:%1;").arg(colors.text.name()));
    input_->setMinimumHeight(36);
    bindTextField(*input_, *controller_);
    bindFocusNode(*input_, *focus_);
    input_->installEventFilter(this);
    row->addWidget(input_, 1);
    clear_ = new QToolButton(box);
    clear_->setObjectName(QStringLiteral("client-picker-clear"));
    clear_->setText(QStringLiteral("✕"));
    showGlyphAsDrawnIcon(clear_, currentAppColors().textSecondary, 14);
    clear_->setToolTip(QStringLiteral("Очистить клиента"));
    clear_->setAutoRaise(true);
    row->addWidget(clear_);
    column->addWidget(box);
    helper_ = new QLabel(this);
    helper_->setObjectName(QStringLiteral("client-picker-helper"));
    helper_->setStyleSheet(QStringLiteral("color:%1;font-size:12px;").arg(colors.textMuted.name()));
    column->addWidget(helper_);

    connect(input_, &QLineEdit::textEdited, this, &ClientPickerField::edited);
    connect(input_, &QLineEdit::returnPressed, this, [this] {
        if (panelOpen() && list_->currentRow() >= 0) choose(list_->currentRow());
    });
    connect(clear_, &QToolButton::clicked, this, &ClientPickerField::clearClientPicker);
    refresh();
}

ClientPickerField::~ClientPickerField() {
    delete panel_;
    state_->release();
}

void ClientPickerField::setInputs(ClientPickerInputs inputs) {
    const std::optional<ClientRecord> before = std::move(inputs_.selected);
    inputs_ = std::move(inputs);
    const std::optional<std::int64_t> beforeId = before ? std::optional(before->id) : std::nullopt;
    const std::optional<std::int64_t> afterId = inputs_.selected ? std::optional(inputs_.selected->id) : std::nullopt;
    // The same id keeps the text, even when the record's other fields
    // changed.
    if (beforeId != afterId) {
        const auto text = clientPickerTextAfterChange(
            before ? std::optional(clientDisplayLabel(*before)) : std::nullopt,
            inputs_.selected ? std::optional(clientDisplayLabel(*inputs_.selected)) : std::nullopt,
            input_->text().toStdString());
        if (text) setClientPickerText(QString::fromStdString(*text));
    }
    refresh();
}

bool ClientPickerField::panelOpen() const { return panel_ != nullptr && panel_->isVisible(); }
QWidget* ClientPickerField::panel() const { return panel_; }
int ClientPickerField::highlighted() const { return list_ != nullptr ? list_->currentRow() : -1; }

void ClientPickerField::setClientPickerText(const QString& text) {
    controller_->setText(text);
    input_->setCursorPosition(int(text.size()));
}

void ClientPickerField::edited(const QString& text) {
    if (inputs_.selected && trimText(text.toStdString()) != trimText(clientDisplayLabel(*inputs_.selected))) {
        if (inputs_.onChanged) inputs_.onChanged(std::nullopt);
    }
    refresh();
}

void ClientPickerField::clearClientPicker() {
    setClientPickerText(QString());
    if (inputs_.onChanged) inputs_.onChanged(std::nullopt);
    if (inputs_.enabled) focus_->requestFocus();
    refresh();
}

void ClientPickerField::refresh() {
    input_->setEnabled(inputs_.enabled);
    const bool hasText = !input_->text().trimmed().isEmpty();
    clear_->setVisible(hasText);
    clear_->setEnabled(inputs_.enabled);
    helper_->setText(clientPickerHelperText(inputs_.selected));
    static const std::vector<ClientRecord> none;
    // The sort keys follow the list's identity (lists come as shared
    // immutable vectors), made at the first keystroke on a new list.
    if (hasText && inputs_.clients && inputs_.clients != keyedClients_) {
        sortKeys_ = clientPickerSortKeys(*inputs_.clients);
        keyedClients_ = inputs_.clients;
    }
    const ClientPickerSortKeys* keys = inputs_.clients && inputs_.clients == keyedClients_ ? &sortKeys_ : nullptr;
    results_ = clientPickerResults(input_->text().toStdString(), inputs_.clients ? *inputs_.clients : none,
                                   inputs_.matcher, keys);
    if (results_.empty() || !input_->hasFocus() || !inputs_.enabled) {
        closePanel();
        return;
    }
    if (panel_ == nullptr) {
        panel_ = new PickerPanel(window());
        auto* layout = new QVBoxLayout(panel_);
        layout->setContentsMargins(0, 0, 0, 0);
        list_ = new QListWidget(panel_);
        list_->setObjectName(QStringLiteral("client-picker-results"));
        list_->setFocusPolicy(Qt::NoFocus);
        list_->setFrameShape(QFrame::NoFrame);
        list_->setSpacing(0);
        layout->addWidget(list_);
        connect(list_, &QListWidget::itemClicked, this, [this](QListWidgetItem* item) { choose(list_->row(item)); });
    }
    // The panel lies over the window, outside the themed content: it takes
    // the active theme itself (its scroll bar among it).
    applyActiveTheme(panel_);
    list_->setStyleSheet(QStringLiteral("QListWidget{background:transparent;color:%1;}"
                                        "QListWidget::item:selected{background:%2;color:%1;}")
                             .arg(currentAppColors().text.name(), currentAppColors().primarySoft.name()));
    list_->clear();
    for (const ClientRecord& client : results_) {
        auto* item = new QListWidgetItem(
            personOutlineIcon(currentAppColors().textMuted),
            QString::fromStdString(clientDisplayName(client)) + QStringLiteral("\n") + clientPickerRowDetail(client));
        item->setSizeHint(QSize(0, kRowHeight));
        list_->addItem(item);
    }
    list_->setCurrentRow(0);
    placePanel();
    panel_->show();
    panel_->raise();
}

void ClientPickerField::placePanel() {
    if (panel_ == nullptr) return;
    QWidget* box = input_->parentWidget();
    const int width = box->width() > 0 ? box->width() : kClientPickerUnboundedWidth;
    const int height = std::min(kClientPickerPanelMaxHeight, int(results_.size()) * kRowHeight + 4);
    panel_->setGeometry(QRect(box->mapTo(window(), QPoint(0, box->height())), QSize(width, height)));
}

void ClientPickerField::closePanel() {
    if (panel_ != nullptr) panel_->hide();
}

void ClientPickerField::choose(int row) {
    if (row < 0 || row >= int(results_.size())) return;
    const ClientRecord client = results_[std::size_t(row)];
    setClientPickerText(QString::fromStdString(clientDisplayLabel(client)));
    closePanel();
    results_.clear();
    if (inputs_.onChanged) inputs_.onChanged(client);
}

bool ClientPickerField::eventFilter(QObject* watched, QEvent* event) {
    if (watched == input_ && event->type() == QEvent::KeyPress && panelOpen()) {
        auto* key = static_cast<QKeyEvent*>(event);
        if (key->key() == Qt::Key_Down || key->key() == Qt::Key_Up) {
            const int step = key->key() == Qt::Key_Down ? 1 : -1;
            list_->setCurrentRow(std::clamp(list_->currentRow() + step, 0, list_->count() - 1));
            return true;
        }
        if (key->key() == Qt::Key_Escape) {
            closePanel();
            return true;
        }
    }
    if (watched == input_ && event->type() == QEvent::FocusOut) closePanel();
    if (watched == input_ && event->type() == QEvent::FocusIn)
        QMetaObject::invokeMethod(
            this, [this] { refresh(); }, Qt::QueuedConnection);
    return QWidget::eventFilter(watched, event);
}

void ClientPickerField::resizeEvent(QResizeEvent* event) {
    QWidget::resizeEvent(event);
    placePanel();
}

}  // namespace nurv
