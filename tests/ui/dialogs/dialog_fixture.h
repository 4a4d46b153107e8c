#pragma once

// The iZEL window started for real (see window_fixture.h) with a way to work
// a modal dialog the window opens: the dialog is handed to a function once
// it is up, and the call that opened it returns when it has closed.

#include <QApplication>
#include <QTimer>
#include <functional>

#include "ui/window/window_fixture.h"

class DialogTest : public WindowTest {
  protected:
    // Runs `open` (which opens a modal dialog of type Dialog and returns when
    // it closes) and, once the dialog is up, `work` on it. False when no such
    // dialog came up.
    template <typename Dialog>
    bool workDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& work) {
        bool seen = false;
        QTimer::singleShot(0, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr)
                return;
            seen = true;
            work(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        open();
        return seen;
    }
};
