#include "ui/skin/skin_controls.h"

#include <QFocusEvent>
#include <QKeyEvent>
#include <QPainter>
#include <QPen>

namespace {

// The focus ring's lines: dark outside, light inside, each this wide.
constexpr int kRingLine = 2;
// Dark outer and light inner lines keep the ring visible on both light and dark art.
const QColor kRingOuter(0, 0, 0);
const QColor kRingInner(255, 214, 10);

// Slider steps.
constexpr int kSliderStep = 5;
// The slider's range is 0 to 100, so arrows move 5 and page keys 20, i.e. five page steps end to
// end.
constexpr int kSliderPage = 20;

// Focus that came from the keyboard (or a shortcut) shows the ring; focus
// given back after a popup keeps what was shown; anything else (the window
// becoming active, a click) hides it until a key is pressed.
bool ringAfter(Qt::FocusReason reason, bool shown) {
    // A click, for example, gives Qt::MouseFocusReason and falls to the default, hiding the ring.
    switch (reason) {
        case Qt::TabFocusReason:
        case Qt::BacktabFocusReason:
        case Qt::ShortcutFocusReason:
            return true;
        case Qt::PopupFocusReason:
            return shown;
        default:
            return false;
    }
}

// A stand-in neither takes the mouse nor fills its background: the window
// under it paints and handles the pointer.
void makeStandIn(QWidget* widget) {
    widget->setAttribute(Qt::WA_TransparentForMouseEvents);
    widget->setAutoFillBackground(false);
}

void placeInclusive(QWidget* widget, const QRect& inclusiveRect) {
    // An empty rectangle means the skin has no place for the control, so it is hidden and cannot
    // take focus.
    if (inclusiveRect.isEmpty()) {
        widget->hide();
        return;
    }
    widget->setGeometry(inclusiveRect);
    widget->show();
}

}  // namespace

// Both lines are kRingLine wide and drawn without antialiasing; for a 32x24 widget the outer rect
// is (1,1,30,22) and the inner one (3,3,26,18), so the inner line sits just inside the outer one.
void paintFocusRing(QPainter& painter, const QRect& area) {
    painter.save();
    painter.setRenderHint(QPainter::Antialiasing, false);
    painter.setBrush(Qt::NoBrush);
    QPen pen(kRingOuter, kRingLine);
    pen.setJoinStyle(Qt::MiterJoin);
    painter.setPen(pen);
    const int half = kRingLine / 2;
    painter.drawRect(area.adjusted(half, half, -half, -half));
    pen.setColor(kRingInner);
    painter.setPen(pen);
    // Inset by a further kRingLine, the light line starts where the dark line ends.
    painter.drawRect(
        area.adjusted(half + kRingLine, half + kRingLine, -half - kRingLine, -half - kRingLine));
    painter.restore();
}

// ---- SkinButton ----

SkinButton::SkinButton(const QString& name, const QString& description, QWidget* parent)
    : QAbstractButton(parent) {
    // TabFocus only, so a click never focuses the button, even though the mouse already passes
    // through it.
    makeStandIn(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(name);
    setAccessibleDescription(description);
    setText(name);
    hide();
}

void SkinButton::placeOver(const QRect& inclusiveRect) {
    placeInclusive(this, inclusiveRect);
}

// Returning false means no mouse press ever activates this button; keyboard clicks still work
// through click().
bool SkinButton::hitButton(const QPoint&) const {
    // The window under the button takes every click.
    return false;
}

void SkinButton::paintEvent(QPaintEvent*) {
    if (!ringShown())
        return;
    QPainter painter(this);
    paintFocusRing(painter, rect());
}

void SkinButton::keyPressEvent(QKeyEvent* event) {
    // Any key, even one that does nothing, shows the ring, since it proves keyboard use.
    if (!ringShown_) {
        ringShown_ = true;
        update();
    }
    // The keypad Enter key carries Qt::KeypadModifier, so that one modifier is masked off;
    // auto-repeat is skipped so holding the key clicks once.
    if ((event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) &&
        (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier && !event->isAutoRepeat()) {
        click();
        return;
    }
    // Other keys, such as Space, get QAbstractButton's usual handling.
    QAbstractButton::keyPressEvent(event);
}

void SkinButton::focusInEvent(QFocusEvent* event) {
    // Passing the current value lets focus returning from a popup keep whatever was shown.
    ringShown_ = ringAfter(event->reason(), ringShown_);
    QAbstractButton::focusInEvent(event);
    update();
}

void SkinButton::focusOutEvent(QFocusEvent* event) {
    // Keeping the flag when focus leaves for a popup is what lets ringAfter restore it on return.
    if (event->reason() != Qt::PopupFocusReason)
        ringShown_ = false;
    QAbstractButton::focusOutEvent(event);
    update();
}

// ---- SkinText ----

SkinText::SkinText(const QString& objectName, QWidget* parent) : QLabel(parent) {
    makeStandIn(this);
    setObjectName(objectName);
    setFocusPolicy(Qt::NoFocus);
    hide();
}

void SkinText::placeOver(const QRect& rect) {
    if (rect.isEmpty()) {
        hide();
        return;
    }
    setGeometry(rect);
    show();
}

void SkinText::showText(const QString& shown) {
    // Calls setText only when the text is different, so repeating the same text does nothing.
    if (text() != shown)
        setText(shown);
}

// Drawing nothing leaves the skin's painted text visible through the transparent widget.
void SkinText::paintEvent(QPaintEvent*) {
    // The skin paints the text.
}

// ---- SkinProgress ----

SkinProgress::SkinProgress(const QString& name, QWidget* parent) : QProgressBar(parent) {
    makeStandIn(this);
    setFocusPolicy(Qt::NoFocus);
    setAccessibleName(name);
    // The range matches showPercent's 0 to 100 percentages.
    setRange(0, 100);
    setValue(0);
    hide();
}

void SkinProgress::placeOver(const QRect& rect) {
    if (rect.isEmpty()) {
        hide();
        return;
    }
    setGeometry(rect);
    show();
}

void SkinProgress::showPercent(int percent) {
    if (value() != percent)
        setValue(percent);
}

void SkinProgress::paintEvent(QPaintEvent*) {
    // The skin paints the progress frames.
}

// ---- SkinSliderControl ----

SkinSliderControl::SkinSliderControl(const QString& name, QWidget* parent)
    : QSlider(Qt::Horizontal, parent) {
    makeStandIn(this);
    setFocusPolicy(Qt::TabFocus);
    setAccessibleName(name);
    setRange(0, 100);
    setSingleStep(kSliderStep);
    setPageStep(kSliderPage);
    hide();
}

void SkinSliderControl::placeOver(const QRect& inclusiveRect) {
    placeInclusive(this, inclusiveRect);
}

void SkinSliderControl::showValue(int shown) {
    if (value() == shown)
        return;
    // Signals are blocked so a value pushed in by the window does not emit valueChanged as if the
    // user had moved the slider; the earlier blocked state is restored rather than assumed.
    const bool blocked = blockSignals(true);
    setValue(shown);
    blockSignals(blocked);
}

void SkinSliderControl::paintEvent(QPaintEvent*) {
    if (!ringShown())
        return;
    QPainter painter(this);
    paintFocusRing(painter, rect());
}

void SkinSliderControl::keyPressEvent(QKeyEvent* event) {
    // As with SkinButton, any key shows the ring before QSlider handles the step.
    if (!ringShown_) {
        ringShown_ = true;
        update();
    }
    QSlider::keyPressEvent(event);
}

void SkinSliderControl::focusInEvent(QFocusEvent* event) {
    ringShown_ = ringAfter(event->reason(), ringShown_);
    QSlider::focusInEvent(event);
    update();
}

void SkinSliderControl::focusOutEvent(QFocusEvent* event) {
    if (event->reason() != Qt::PopupFocusReason)
        ringShown_ = false;
    QSlider::focusOutEvent(event);
    update();
}
