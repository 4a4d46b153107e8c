#include "ui/hostwindow/host_window_factory.h"

#include <QApplication>
#include <QByteArray>
#include <QEvent>
#include <QMetaObject>
#include <QThread>
#include <cstdlib>
#include <memory>
#include <optional>

#include "mediahost/api/host.h"
#include "ui/hostwindow/host_window.h"
#include "ui/text/ui_strings.h"

namespace hostwindow {
namespace {

// What the window showed when it closed, given to the next one: a host
// restart (a new bit rate) closes the window and opens another, which comes
// up where the person left the first, on the same playlist and search.
struct KeptView {
    QByteArray geometry;
    std::optional<ITObjectIDs> playlist;
    QString search;
};

// Writes the window's view into the kept one as the window closes.
class ViewKeeper : public QObject {
  public:
    ViewKeeper(HostWindow* window, std::shared_ptr<KeptView> kept)
        : QObject(window), window_(window), kept_(std::move(kept)) {
        window->installEventFilter(this);
    }

  protected:
    bool eventFilter(QObject* watched, QEvent* event) override {
        if (watched == window_ && event->type() == QEvent::Close && window_->isVisible()) {
            kept_->geometry = window_->saveGeometry();
            kept_->playlist = window_->currentPlaylist().ids;
            kept_->search = window_->searchBox()->text();
        }
        return QObject::eventFilter(watched, event);
    }

  private:
    HostWindow* window_;
    std::shared_ptr<KeptView> kept_;
};

void openHostWindow(const std::shared_ptr<IiTunes>& app, const std::shared_ptr<KeptView>& kept) {
    auto* window = new HostWindow(app);
    window->setAttribute(Qt::WA_DeleteOnClose);
    new ViewKeeper(window, kept);
    // restoreGeometry keeps the window on a screen that is there now.
    if (!kept->geometry.isEmpty())
        window->restoreGeometry(kept->geometry);
    window->show();
    if (kept->playlist && window->showPlaylist(*kept->playlist))
        window->searchBox()->setText(kept->search);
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
    auto kept = std::make_shared<KeptView>();
    hostSetWindowFactory([kept](const std::shared_ptr<IiTunes>& app) {
        auto* qapp = qobject_cast<QApplication*>(QCoreApplication::instance());
        if (qapp == nullptr)
            return;  // no widgets in this process (no display): no window
        if (QThread::currentThread() == qapp->thread())
            openHostWindow(app, kept);
        else  // brought up on another thread: the window is made on the UI thread
            QMetaObject::invokeMethod(
                qapp, [app, kept] { openHostWindow(app, kept); }, Qt::QueuedConnection);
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
        openHostWindow(
            app, std::make_shared<KeptView>());  // the host was up already: no bring-up opened it
    QApplication::exec();
    hostSetWindowFactory(nullptr);
    if (hostIsRunning())
        app->Quit();  // the application ended another way than by the window
    return 0;
}

}  // namespace hostwindow
