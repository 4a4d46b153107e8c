#pragma once

// The message window: a modeless window that shows texts the user should
// read (issues a run raised, error reports), the newest on top of the ones
// still shown. One exists at a time.

#include <QDialog>
#include <QString>

class QLabel;
class QPushButton;
struct ZelgState;

// The most characters the window's text holds: a new text is stacked on the
// shown one only while the two together stay below it.
inline constexpr int kMessageWindowCapacity = 2048;

// The text the window shows after `incoming` arrives while it shows `shown`:
// "incoming\nshown", or `incoming` alone when the two together would reach
// the capacity (counted in characters, not UTF-16 units).
QString stackedMessageText(const QString& incoming, const QString& shown);

class MessageWindowDialog : public QDialog {
    Q_OBJECT
  public:
    // okCancel: the OK/Cancel form instead of the single centred OK.
    // webAddress: opened in the browser when OK is pressed (may be empty).
    MessageWindowDialog(QWidget* owner, const QString& text, bool okCancel,
                        const QString& webAddress);

    QString text() const { return text_; }
    bool okCancel() const { return okCancel_; }
    // Puts `incoming` on top of the text shown and brings the window up.
    void stack(const QString& incoming);

  protected:
    void keyPressEvent(QKeyEvent* event) override;

  private:
    void accept() override;
    void reject() override;
    void setText(const QString& text);

    QLabel* label_ = nullptr;
    QString text_;
    bool okCancel_ = false;
    QString webAddress_;
};

// Shows `text` in the message window: stacked on the open one, or in a new
// one (the text followed by a line break). The window is shown when this
// returns.
void showMessageWindow(ZelgState& ui, const QString& text, bool okCancel = false,
                       const QString& webAddress = QString());

// Closes the message window when it is open.
void closeMessageWindow(ZelgState& ui);
