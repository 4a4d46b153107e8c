#include "ui/hostwindow/host_window_factory.h"

#include <QApplication>
#include <QMetaObject>
#include <QThread>
#include <cstdlib>
#include <memory>

#include "mediahost/api/host.h"
#include "ui/hostwindow/host_window.h"
#include "ui/text/ui_strings.h"

namespace hostwindow {
namespace {

void openHostWindow(const std::shared_ptr<IiTunes>& app) {
    auto* window = new HostWindow(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    window->show();
}

bool hostWindowOpen() {
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (qobject_cast<HostWindow*>(widget) != nullptr && widget->isVisible())
            return true;
    return false;
}

bool haveDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value != nullptr && *value != '\0')
            return true;
    }
    return false;
}

}  // namespace

void registerHostWindowFactory() {
    hostSetWindowFactory([](const std::shared_ptr<IiTunes>& app) {
        auto* qapp = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (qapp == nullptr)
            return;  // no widgets in this process (no display): no window
        if (QThread::currentThread() == qapp->thread())
            openHostWindow(app);
        else  // brought up on another thread: the window is made on the UI thread
            QMetaObject::invokeMethod(
                qapp, [app] { openHostWindow(app); }, Qt::QueuedConnection);
    });
}

int runHostWindowAlone(std::FILE* err) {
    if (!haveDisplay()) {
        std::fprintf(err,
                     "izel library window: no display to open the window on (neither DISPLAY "
                     "nor WAYLAND_DISPLAY is set)\n");
        return 1;
    }
    int argc = 1;
    char name[] = "izel";
    char* argv[] = {name, nullptr};
    QApplication qapp(argc, argv);
    QApplication::setApplicationDisplayName(QString::fromUtf8(kMediaHostName));
    registerHostWindowFactory();
    std::shared_ptr<IiTunes> app;
    const HRESULT hr = hostCreateInstance(app);
    if (hr != S_OK) {
        hostSetWindowFactory(nullptr);
        std::fprintf(err, "izel library window: cannot start the media host: %s\n",
                     hostLastError().c_str());
        if (hr == REGDB_E_CLASSNOTREG)
            std::fprintf(err, "izel library window: run \"izel library init\" first\n");
        return 1;
    }
    if (!hostWindowOpen())
        openHostWindow(app);  // the host was up already: no bring-up opened it
    QApplication::exec();
    hostSetWindowFactory(nullptr);
    if (hostIsRunning())
        app->Quit();  // the application ended another way than by the window
    return 0;
}

}  // namespace hostwindow
