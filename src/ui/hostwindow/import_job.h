#pragma once

// Importing files and folders (recursively) off the UI thread: the host is
// thread-safe, so a worker thread calls it file by file while the window
// shows the progress and stays responsive. Files the host refuses are
// skipped with the host's reason; the report lists them.

#include <QObject>
#include <QString>
#include <QStringList>
#include <atomic>
#include <memory>
#include <thread>
#include <utility>
#include <vector>

#include "mediahost/api/itunes.h"

namespace hostwindow {

struct ImportReport {
    int added = 0;
    // Path and why it was not added.
    std::vector<std::pair<QString, QString>> skipped;
    bool cancelled = false;
};

class ImportJob : public QObject {
    Q_OBJECT

  public:
    // `playlist` (may be null): a user playlist that takes every imported song.
    ImportJob(std::shared_ptr<IMediaHostControl> control, std::shared_ptr<IITUserPlaylist> playlist,
              QObject* parent = nullptr);
    // Stops the worker (after the file it is on) and waits for it.
    ~ImportJob() override;

    void start(const QStringList& paths);
    void cancel() { cancelled_ = true; }
    bool running() const { return worker_.joinable() && !done_; }
    const ImportReport& report() const { return report_; }

  signals:
    void progress(int done, int total, const QString& file);
    void finished();

  private:
    void run(QStringList paths);
    void importOne(const QString& path, ImportReport& report);

    std::shared_ptr<IMediaHostControl> control_;
    std::shared_ptr<IITUserPlaylist> playlist_;
    std::atomic<bool> cancelled_{false};
    bool done_ = false;
    ImportReport report_;  // handed over when finished
    std::thread worker_;
};

// The files under the paths, folders walked recursively, in name order;
// paths that do not exist are reported as skipped.
QStringList filesToImport(const QStringList& paths, ImportReport& report,
                          const std::atomic<bool>& cancelled);

}  // namespace hostwindow
