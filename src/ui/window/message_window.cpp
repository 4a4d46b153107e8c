/*
 * Keeps at most one modeless message window per ZelgState. showMessageWindow either stacks a new
 * text onto the open MessageWindowDialog, or creates one and records it in ui.messageWindow; the
 * dialog clears that pointer itself when it finishes or is destroyed. The dialog holds its text in
 * text_ and shows it in a wrapping, selectable label inside a scroll area. Stacking rebuilds text_
 * through stackedMessageText. Accepting first opens the given web address, if one was given.
 */
#include "ui/window/message_window.h"

#include <QDialogButtonBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QVBoxLayout>

#include "ui/text/ui_strings.h"
#include "ui/window/desktop_open.h"
#include "ui/window/main_window.h"
#include "ui/window/zelg_state.h"

namespace {

// Characters of a text, as a user counts them (a surrogate pair is one).
qsizetype characterCount(const QString& text) {
    qsizetype count = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Low surrogates are not counted, so a pair counts once. For example, a letter outside the
        // Basic Multilingual Plane followed by "a" is 3 UTF-16 units but 2 characters.
        if (!text.at(i).isLowSurrogate())
            ++count;
    }
    return count;
}

QString templateText(int id) {
    return QString::fromStdString(dialogText(id));
}

QPushButton* makeButton(int id, QWidget* parent) {
    auto* button = new QPushButton(templateText(id), parent);
    button->setObjectName(QStringLiteral("button%1").arg(id));
    return button;
}

}  // namespace

QString stackedMessageText(const QString& incoming, const QString& shown) {
    // The 1 is the line break that joins the two texts. For example, an incoming text of 1000
    // characters and a shown text of 1047 make 2048, which reaches kMessageWindowCapacity, so only
    // the incoming text is kept.
    if (characterCount(incoming) + 1 + characterCount(shown) >= kMessageWindowCapacity)
        return incoming;
    return incoming + QLatin1Char('\n') + shown;
}

MessageWindowDialog::MessageWindowDialog(QWidget* owner, const QString& text, bool okCancel,
                                         const QString& webAddress)
    : QDialog(owner), okCancel_(okCancel), webAddress_(webAddress) {
    setObjectName(QStringLiteral("messageWindow"));
    setWindowTitle(templateText(5800));
    setModal(false);
    // The dialog deletes itself when closed. That emits destroyed, which clears ui.messageWindow.
    setAttribute(Qt::WA_DeleteOnClose);

    label_ = new QLabel(this);
    label_->setObjectName(QStringLiteral("text5801"));
    label_->setWordWrap(true);
    // Plain text shows markup-like characters in a message as typed.
    label_->setTextFormat(Qt::PlainText);
    label_->setTextInteractionFlags(Qt::TextSelectableByMouse);
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    auto* scroll = new QScrollArea(this);
    scroll->setWidget(label_);
    scroll->setWidgetResizable(true);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setMinimumSize(380, 120);

    // The single OK is centred; the OK/Cancel pair sits at the right.
    auto* buttons = new QHBoxLayout;
    if (okCancel_) {
        QPushButton* ok = makeButton(5803, this);
        QPushButton* cancel = makeButton(5804, this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &MessageWindowDialog::accept);
        connect(cancel, &QPushButton::clicked, this, &MessageWindowDialog::reject);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addWidget(cancel);
    } else {
        QPushButton* ok = makeButton(5802, this);
        ok->setDefault(true);
        connect(ok, &QPushButton::clicked, this, &MessageWindowDialog::accept);
        buttons->addStretch();
        buttons->addWidget(ok);
        buttons->addStretch();
    }
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(scroll, 1);
    layout->addLayout(buttons);
    setText(text);
}

void MessageWindowDialog::setText(const QString& text) {
    text_ = text;
    label_->setText(text);
}

void MessageWindowDialog::stack(const QString& incoming) {
    setText(stackedMessageText(incoming, text_));
    show();
    raise();
    activateWindow();
}

void MessageWindowDialog::keyPressEvent(QKeyEvent* event) {
    // Escape answers as OK in the single-OK form and as Cancel in the other.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        okCancel_ ? reject() : accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

void MessageWindowDialog::accept() {
    if (!webAddress_.isEmpty())
        desktopOpen(webAddress_);
    QDialog::accept();
}

void MessageWindowDialog::reject() {
    QDialog::reject();
}

void showMessageWindow(ZelgState& ui, const QString& text, bool okCancel,
                       const QString& webAddress) {
    if (ui.messageWindow != nullptr) {
        ui.messageWindow->stack(text);
        return;
    }
    auto* window =
        new MessageWindowDialog(ui.mainWindow, text + QLatin1Char('\n'), okCancel, webAddress);
    ui.messageWindow = window;
    // Closed (OK, Cancel, Escape) or gone with its owner: no longer open.
    auto forget = [&ui, window] {
        if (ui.messageWindow == window)
            ui.messageWindow = nullptr;
    };
    QObject::connect(window, &QDialog::finished, window, forget);
    QObject::connect(window, &QObject::destroyed, window, forget);
    window->show();
    window->raise();
}

void closeMessageWindow(ZelgState& ui) {
    if (ui.messageWindow == nullptr)
        return;
    MessageWindowDialog* window = ui.messageWindow;
    // The pointer is cleared before close, so the window's own handlers find nothing left to
    // clear.
    ui.messageWindow = nullptr;
    window->close();
}
