// The main window's stand-ins for the keyboard and screen readers: a button
// over each painted button, the status lines and the progress, the focus
// chain through them and the list, and the menu keys.
#include <QApplication>
#include <QEvent>
#include <QFocusEvent>
#include <QKeyEvent>
#include <QMenu>
#include <QPainter>
#include <QShortcut>

#include "engine/zelp_engine.h"
#include "ui/skin/skin_controls.h"
#include "ui/skin/skin_ids.h"
#include "ui/skin/skin_object.h"
#include "ui/text/ui_strings.h"
#include "ui/window/details_list.h"
#include "ui/window/main_window.h"
#include "ui/window/message_window.h"
#include "ui/window/zelg_state.h"

namespace {

QString text(int id) {
    return QString::fromStdString(uiString(id));
}

// The painted buttons: region, accessible name (the button's tooltip, which
// says what it does), whether Tab reaches it. In focus order.
struct ButtonSpec {
    int region;
    int name;
    bool inFocusChain;
};
constexpr ButtonSpec kButtons[] = {
    {MAIN_REGION_SELECTED, 1508, true}, {MAIN_REGION_ALL, 1507, true},
    {MAIN_REGION_CD, 1506, true},       {MAIN_REGION_STOP, 1502, true},
    {MAIN_REGION_MENU, 1500, true},     {MAIN_REGION_MINIMIZE, 1503, false},
    {MAIN_REGION_CLOSE, 1504, false},   {MAIN_REGION_LOGO, 1505, false},
};

// The accessible name of the list of songs a run would enhance.
constexpr const char* kListName = "Songs to enhance";

// How far outside the list its focus ring lies.
constexpr int kListRingMargin = 4;

// The area the progress frames cover (the first frame's).
QRect progressArea(const SkinObject& skin) {
    const SkinElement* frame = skin.element(MAIN_PROGRESS_BASE + 1);
    return frame != nullptr ? frame->area() : QRect();
}

}  // namespace

void MainWindow::createControls() {
    for (const ButtonSpec& spec : kButtons) {
        auto* button = new SkinButton(text(spec.name), QString(), this);
        button->setObjectName(QStringLiteral("button%1").arg(spec.region));
        if (!spec.inFocusChain)
            button->setFocusPolicy(Qt::NoFocus);
        // The run buttons wait for the first tick to say whether they can be
        // pressed.
        button->setEnabled(spec.region != MAIN_REGION_SELECTED && spec.region != MAIN_REGION_ALL &&
                           spec.region != MAIN_REGION_CD && spec.region != MAIN_REGION_STOP);
        const int region = spec.region;
        connect(button, &SkinButton::clicked, this, [this, region] { pressRegion(region); });
        buttons_.emplace_back(region, button);
    }
    status1_ = new SkinText(QStringLiteral("status1"), this);
    status2_ = new SkinText(QStringLiteral("status2"), this);
    progress_ = new SkinProgress(QStringLiteral("Progress"), this);
    // Tab leaves the list (the arrows scroll it).
    detailsList_->setFocusPolicy(Qt::TabFocus);
    detailsList_->setTabKeyNavigation(false);
    detailsList_->setAccessibleName(QString::fromLatin1(kListName));
    detailsList_->installEventFilter(this);
    // Tab order: the buttons in their order, then the list.
    QWidget* previous = nullptr;
    for (const auto& [region, button] : buttons_) {
        if (previous != nullptr && button->focusPolicy() != Qt::NoFocus)
            setTabOrder(previous, button);
        if (button->focusPolicy() != Qt::NoFocus)
            previous = button;
    }
    setTabOrder(previous, detailsList_);
    for (const QKeySequence& keys :
         {QKeySequence(Qt::Key_F10), QKeySequence(Qt::SHIFT | Qt::Key_F10),
          QKeySequence(Qt::Key_Menu)}) {
        auto* shortcut = new QShortcut(keys, this);
        connect(shortcut, &QShortcut::activated, this, &MainWindow::openMenuFromKeyboard);
    }
}

void MainWindow::placeControls() {
    for (const auto& [regionId, button] : buttons_) {
        const SkinRegion* region = skin_->region(regionId);
        button->placeOver(region != nullptr && region->defined ? region->rect : QRect());
    }
    const SkinElement* line1 = skin_->element(MAIN_TEXT_STATUS1);
    const SkinElement* line2 = skin_->element(MAIN_TEXT_STATUS2);
    status1_->placeOver(line1 != nullptr ? line1->textRect : QRect());
    status2_->placeOver(line2 != nullptr ? line2->textRect : QRect());
    progress_->placeOver(progressArea(*skin_));
    // Stand-ins lie over the painted parts, the list and the percentage
    // above them.
    detailsList_->raise();
    percentage_->raise();
}

SkinButton* MainWindow::button(int regionId) const {
    for (const auto& [region, button] : buttons_) {
        if (region == regionId)
            return button;
    }
    return nullptr;
}

void MainWindow::pressRegion(int regionId) {
    const SkinRegion* region = skin_ ? skin_->region(regionId) : nullptr;
    if (region == nullptr || !region->defined)
        return;
    if (regionId == MAIN_REGION_MENU) {
        openMenuFromKeyboard();
        return;
    }
    clickAt(region->rect.center());
}

// What can be pressed follows what the pictures show: a greyed or hidden
// button is unavailable (and left out of the focus chain). STOP is made
// available before the others are taken away, so the focus a run takes from
// ENHANCE moves on to it.
void MainWindow::updateControlStates(bool idle, bool playbackOpen, int toProcess) {
    const bool canStart = idle && !playbackOpen;
    const std::pair<int, bool> states[] = {
        {MAIN_REGION_STOP, !idle},
        {MAIN_REGION_SELECTED, canStart && toProcess > 0},
        {MAIN_REGION_ALL, canStart},
        {MAIN_REGION_CD, canStart},
    };
    for (const auto& [region, enabled] : states) {
        SkinButton* stand = button(region);
        if (stand != nullptr && stand->isEnabled() != enabled)
            stand->setEnabled(enabled);
    }
}

void MainWindow::showStatusForReaders(const QString& line1, const QString& line2) {
    status1_->showText(line1);
    status2_->showText(line2);
}

void MainWindow::showProgressForReaders(int percent) {
    progress_->showPercent(percent);
}

void MainWindow::openMenuFromKeyboard() {
    const SkinRegion* region = skin_ ? skin_->region(MAIN_REGION_MENU) : nullptr;
    const QPoint at = region != nullptr && region->defined ? region->rect.bottomLeft() : QPoint();
    QMenu* menu = buildMenu();
    // The first command is active, so Enter works at once.
    if (!menu->actions().isEmpty())
        menu->setActiveAction(menu->actions().first());
    menu->exec(mapToGlobal(at));
    delete menu;
}

QRect MainWindow::listRingArea() const {
    return detailsList_->geometry().adjusted(-kListRingMargin, -kListRingMargin, kListRingMargin,
                                             kListRingMargin);
}

void MainWindow::paintListRing(QPainter& painter) {
    if (listRingShown_ && detailsList_->hasFocus() && detailsList_->isVisible())
        paintFocusRing(painter, listRingArea());
}

bool MainWindow::eventFilter(QObject* watched, QEvent* event) {
    if (watched == detailsList_) {
        if (event->type() == QEvent::FocusIn) {
            const auto reason = static_cast<QFocusEvent*>(event)->reason();
            listRingShown_ = reason == Qt::TabFocusReason || reason == Qt::BacktabFocusReason ||
                             (reason == Qt::PopupFocusReason && listRingShown_);
            update(listRingArea());
        } else if (event->type() == QEvent::FocusOut) {
            if (static_cast<QFocusEvent*>(event)->reason() != Qt::PopupFocusReason)
                listRingShown_ = false;
            update(listRingArea());
        } else if (event->type() == QEvent::KeyPress && !listRingShown_) {
            listRingShown_ = true;
            update(listRingArea());
        }
    }
    return QWidget::eventFilter(watched, event);
}

void MainWindow::keyPressEvent(QKeyEvent* event) {
    // Escape closes the message window over this one, when it is open.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier &&
        ui_.messageWindow != nullptr) {
        closeMessageWindow(ui_);
        return;
    }
    QWidget::keyPressEvent(event);
}
