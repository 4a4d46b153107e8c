#include "ui/window/window_stacking.h"

#include <QGuiApplication>
#include <QPointer>
#include <QWidget>
#include <QWindow>

namespace {

bool isDialogWindow(const QWindow* window) {
    const Qt::WindowType type = window->type();
    return type == Qt::Dialog || type == Qt::Sheet || window->modality() != Qt::NonModal;
}

// The widget's wish (its own flags) with the window's current state.
void showOnTop(QWidget* window, bool onTop) {
    QWindow* handle = window->windowHandle();
    if (handle == nullptr || handle->flags().testFlag(Qt::WindowStaysOnTopHint) == onTop)
        return;
    // Changed on the native window alone: the widget keeps its setting, and
    // the window is neither hidden nor activated.
    handle->setFlag(Qt::WindowStaysOnTopHint, onTop);
}

}  // namespace

bool isOtherWindowsDialog(const QWindow* focused, const QWindow* own) {
    if (focused == nullptr || own == nullptr || focused == own || !isDialogWindow(focused))
        return false;
    for (const QWindow* parent = focused->transientParent(); parent != nullptr;
         parent = parent->transientParent()) {
        if (parent == own)
            return false;
    }
    return true;
}

void yieldOnTopToOtherDialogs(QWidget* window) {
    QPointer<QWidget> guarded(window);
    QObject::connect(
        qGuiApp, &QGuiApplication::focusWindowChanged, window, [guarded](QWindow* focused) {
            if (guarded == nullptr || guarded->windowHandle() == nullptr)
                return;
            const bool wanted = guarded->windowFlags().testFlag(Qt::WindowStaysOnTopHint);
            if (focused == nullptr)
                return;  // the focus left the program: keep as it is
            showOnTop(guarded, wanted && !isOtherWindowsDialog(focused, guarded->windowHandle()));
        });
}
