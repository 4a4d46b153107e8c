#pragma once

// Stand-ins for the painted parts of a skinned window, for the keyboard and
// for screen readers. A skinned window paints its buttons, texts, progress
// and slider into one picture; each stand-in is a child widget placed over
// one part of that picture. It paints nothing of its own (a button only its
// focus ring) and lets the mouse through to the window, so pointing and
// clicking work exactly as before. Through the stand-ins the window gets a
// focus chain (Tab, Shift+Tab), keys that press (Space, Enter, the arrows on
// the slider) and Qt's accessible interfaces: push buttons with a name, a
// description, their state and a press action; static texts whose changes
// are announced; a progress bar and a slider whose value changes are
// announced.

#include <QAbstractButton>
#include <QLabel>
#include <QProgressBar>
#include <QRect>
#include <QSlider>
#include <QString>

// A painted button. `clicked` is emitted for Space, Enter and Return and for
// an accessible press action.
class SkinButton : public QAbstractButton {
    Q_OBJECT
  public:
    // `name`: what the button does, for screen readers; `description`: the
    // longer text (its tooltip), may be empty.
    SkinButton(const QString& name, const QString& description, QWidget* parent);

    // Covers `inclusiveRect` (a skin region's rectangle, right and bottom
    // inclusive); an empty rectangle hides the button.
    void placeOver(const QRect& inclusiveRect);
    // The focus ring shows while the button has the focus, unless it got the
    // focus from the window becoming active or a click and no key has been
    // pressed on it since.
    bool ringShown() const { return ringShown_ && hasFocus(); }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    bool hitButton(const QPoint& pos) const override;

  private:
    bool ringShown_ = false;
};

// A painted text: its accessible name is the text shown, and a change is
// announced. Not in the focus chain.
class SkinText : public QLabel {
    Q_OBJECT
  public:
    SkinText(const QString& objectName, QWidget* parent);
    // Covers `rect` (a window rectangle); an empty rectangle hides it.
    void placeOver(const QRect& rect);
    // Sets the text when it differs from the one held.
    void showText(const QString& text);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A painted progress display, 0..100 %: a change of value is announced.
class SkinProgress : public QProgressBar {
    Q_OBJECT
  public:
    SkinProgress(const QString& name, QWidget* parent);
    void placeOver(const QRect& rect);
    // Sets the value when it differs from the one held.
    void showPercent(int percent);

  protected:
    void paintEvent(QPaintEvent* event) override;
};

// A painted horizontal slider, 0..100: the arrows, Page Up/Down, Home and End
// move it (steps of 5 and 20) and emit valueChanged; showValue() moves it
// silently.
class SkinSliderControl : public QSlider {
    Q_OBJECT
  public:
    SkinSliderControl(const QString& name, QWidget* parent);
    void placeOver(const QRect& inclusiveRect);
    void showValue(int value);
    bool ringShown() const { return hasFocus() && ringShown_; }

  protected:
    void paintEvent(QPaintEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void focusInEvent(QFocusEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;

  private:
    bool ringShown_ = false;
};

// Draws the focus ring around `area` (window or widget coordinates) so that
// it shows on any skin: a dark outer line and a light inner one.
class QPainter;
void paintFocusRing(QPainter& painter, const QRect& area);
