#include "ui/window/host_window_hook.h"

#include <QApplication>
#include <QWidget>

#include "ui/hostwindow/host_window.h"
#include "ui/hostwindow/host_window_factory.h"
#include "ui/window/zelg_state.h"

void registerHostWindowFactory(ZelgState& ui) {
    // From here on every bring-up of the host (the engine's, and the one
    // after a bit-rate change) opens the media host's own window beside ours.
    if (ui.withHostWindow)
        hostwindow::registerHostWindowFactory();
}

QWidget* shownHostWindow() {
    for (QWidget* widget : QApplication::topLevelWidgets()) {
        if (qobject_cast<hostwindow::HostWindow*>(widget) != nullptr && widget->isVisible())
            return widget;
    }
    return nullptr;
}
