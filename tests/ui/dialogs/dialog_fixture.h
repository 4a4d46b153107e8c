#pragma once

// The iZEL window started for real (see window_fixture.h) with a way to work
// a modal dialog the window opens: the dialog is handed to a function once
// it is up.

#include <QApplication>
#include <QTimer>
#include <functional>

#include "ui/window/window_fixture.h"

class DialogTest : public WindowTest {
  protected:
    // Runs `open` (which opens a modal dialog of type Dialog and returns when
    // it closes, or does something after which the dialog comes up) and,
    // once the dialog is up, `work` on it; the dialog is closed afterwards
    // if `work` left it open. False when no such dialog came up.
    template <typename Dialog>
    bool workDialog(const std::function<void()>& open, const std::function<void(Dialog&)>& work) {
        bool seen = false;
        QTimer poll;
        poll.setInterval(20);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            auto* dialog = qobject_cast<Dialog*>(QApplication::activeModalWidget());
            if (dialog == nullptr || seen)
                return;
            seen = true;
            poll.stop();
            work(*dialog);
            if (dialog->isVisible())
                dialog->reject();
        });
        poll.start();
        open();
        return seen;
    }
};
