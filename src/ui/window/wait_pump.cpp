/*
 * Runs one pass of the Qt event loop with an application-wide filter installed. The filter eats
 * mouse, key, shortcut, wheel, context-menu, touch and tablet input, while every other event is
 * delivered. The filter lives only for that pass, as a scoped InputDropper that removes itself on
 * destruction.
 */
#include "ui/window/wait_pump.h"

#include <QCoreApplication>
#include <QEvent>
#include <QThread>

namespace {

bool isPersonsInput(QEvent::Type type) {
    switch (type) {
        case QEvent::MouseButtonPress:
        case QEvent::MouseButtonRelease:
        case QEvent::MouseButtonDblClick:
        case QEvent::KeyPress:
        case QEvent::KeyRelease:
        case QEvent::ShortcutOverride:
        case QEvent::Shortcut:
        case QEvent::Wheel:
        case QEvent::ContextMenu:
        case QEvent::TouchBegin:
        case QEvent::TouchUpdate:
        case QEvent::TouchEnd:
        case QEvent::TouchCancel:
        case QEvent::TabletPress:
        case QEvent::TabletRelease:
            return true;
        default:
            return false;
    }
}

// Swallows the person's input for every object of the application while it
// is installed.
class InputDropper : public QObject {
  public:
    explicit InputDropper(QCoreApplication* app) : app_(app) { app_->installEventFilter(this); }
    ~InputDropper() override { app_->removeEventFilter(this); }
    InputDropper(const InputDropper&) = delete;
    InputDropper& operator=(const InputDropper&) = delete;

  protected:
    // Returning true keeps the event from reaching its receiver. Every other event type passes
    // through.
    bool eventFilter(QObject*, QEvent* event) override { return isPersonsInput(event->type()); }

  private:
    QCoreApplication* app_;
};

}  // namespace

void pumpDroppingInput() {
    QCoreApplication* app = QCoreApplication::instance();
    // Events may only be processed on the application's own thread. From any other thread, or
    // without an application, this returns without pumping.
    if (app == nullptr || QThread::currentThread() != app->thread())
        return;
    const InputDropper dropper(app);
    QCoreApplication::processEvents(QEventLoop::AllEvents);
}
