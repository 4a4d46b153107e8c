/*
 * Shows a frameless, skinned splash window while the engine starts. bringUpInitializingWindow
 * builds it on the main window, loads the Init skin, records it in ui.initializingWindow, places
 * it at the main window's saved position and forces a paint. closeInitializingWindow clears that
 * pointer before closing, and WA_DeleteOnClose then deletes the window. A destroyed handler also
 * clears the pointer when the window goes another way, such as by Escape.
 */
#include "ui/window/initializing_window.h"

#include <QCoreApplication>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QWindow>
#include <string>

#include "platform/settings_paths.h"
#include "platform/status.h"
#include "ui/skin/skin_loader.h"
#include "ui/skin/skin_object.h"
#include "ui/window/main_window.h"
#include "ui/window/message_box.h"
#include "ui/window/window_placement.h"
#include "ui/window/window_settings.h"
#include "ui/window/zelg_state.h"

InitializingWindow::InitializingWindow(QWidget* owner) : QWidget(owner) {
    setObjectName(QStringLiteral("initializingWindow"));
    setWindowFlags(Qt::Window | Qt::FramelessWindowHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setAttribute(Qt::WA_OpaquePaintEvent);
    setWindowTitle(QStringLiteral("iZEL"));
}

InitializingWindow::~InitializingWindow() = default;

bool InitializingWindow::loadSkin(const QString& initFolder, QString& message) {
    std::unique_ptr<SkinObject> loaded;
    if (skinLoadInit(initFolder, loaded, message) != OKAY)
        return false;
    // Repaints only the area the skin reports as changed; the window takes the skin's size and
    // shape, so the parts outside the shape are not part of the window.
    skin_ = std::move(loaded);
    skin_->setRedrawHandler([this](const QRect& area) { update(area); });
    setFixedSize(skin_->size());
    setMask(skin_->windowShape());
    return true;
}

void InitializingWindow::paintEvent(QPaintEvent* event) {
    QPainter painter(this);
    // Copies the damaged rectangle from the skin's frame at the same position; with no skin
    // nothing is drawn.
    if (skin_)
        painter.drawImage(event->rect(), skin_->frame(), event->rect());
}

void InitializingWindow::mousePressEvent(QMouseEvent* event) {
    // The whole picture drags the window.
    if (event->button() == Qt::LeftButton && windowHandle() != nullptr) {
        windowHandle()->startSystemMove();
        return;
    }
    QWidget::mousePressEvent(event);
}

void InitializingWindow::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape) {
        close();
        return;
    }
    QWidget::keyPressEvent(event);
}

void bringUpInitializingWindow(ZelgState& ui) {
    // Only one at a time: while one is open this does nothing.
    if (ui.initializingWindow != nullptr)
        return;
    std::string initFolder;
    itunesZelpGetFolder(FOLDER_INIT, initFolder);
    auto* window = new InitializingWindow(ui.mainWindow);
    QString message;
    if (!window->loadSkin(QString::fromStdString(initFolder), message)) {
        if (!message.isEmpty())
            showMessageBox(ui.mainWindow, message);
        // Not yet recorded in ui nor shown, so it is deleted directly.
        delete window;
        return;
    }
    ui.initializingWindow = window;
    QObject::connect(window, &QObject::destroyed, window, [&ui, window] {
        if (ui.initializingWindow == window)
            ui.initializingWindow = nullptr;
    });
    int x = -1, y = -1;
    // x and y stay -1 unless readWindowPosition sets them; the splash goes where the main window
    // will appear.
    readWindowPosition(ui.engine, x, y);
    placeWindowFirstTime(window, x, y);
    window->show();
    window->raise();
    // Painted now: the engine's start keeps this thread busy for a while.
    QCoreApplication::processEvents(QEventLoop::ExcludeUserInputEvents);
}

void closeInitializingWindow(ZelgState& ui) {
    if (ui.initializingWindow == nullptr)
        return;
    InitializingWindow* window = ui.initializingWindow;
    // Cleared before close(), so the destroyed handler finds nothing to clear and a second call
    // does nothing.
    ui.initializingWindow = nullptr;
    window->close();
}
