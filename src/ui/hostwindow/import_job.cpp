/*
 * Runs a file import on a worker thread. filesToImport turns the given paths into a list of files,
 * walking folders recursively and noting paths that are missing. run then hands each file to
 * importOne, which counts new tracks, records refused files and puts tracks into the playlist when
 * one was given. Progress and the final report return to the object's own thread through queued
 * invocations, so report_ and done_ are written only there. The cancelled_ flag stops both the
 * folder walk and the import loop, and the destructor sets it before joining.
 */
#include "ui/hostwindow/import_job.h"

#include <QMetaObject>
#include <algorithm>
#include <chrono>
#include <filesystem>

#include "ui/hostwindow/host_access.h"

namespace hostwindow {
namespace {

// Progress is posted to the window at most this often (and for the last file).
constexpr auto kProgressEvery = std::chrono::milliseconds(100);

}  // namespace

// Cancelling stops the folder walk in progress, but the remaining paths are still checked. A path
// that exists and is not a folder is kept exactly as given, with no file-type check.
QStringList filesToImport(const QStringList& paths, ImportReport& report,
                          const std::atomic<bool>& cancelled) {
    namespace fs = std::filesystem;
    QStringList files;
    for (const QString& path : paths) {
        const fs::path p = path.toStdString();
        std::error_code ec;
        // Because of ec, a path that cannot be read gives false here instead of throwing, and
        // falls through to the exists check.
        if (fs::is_directory(p, ec)) {
            std::vector<std::string> found;
            // increment(ec) is used instead of ++ so that a read error cannot throw. The loop ends
            // on the first error, on cancel, or at the end of the walk. Subfolders the process may
            // not open are skipped without ending the walk.
            for (auto it = fs::recursive_directory_iterator(
                     p, fs::directory_options::skip_permission_denied, ec);
                 !ec && !cancelled && it != fs::recursive_directory_iterator(); it.increment(ec))
                if (it->is_regular_file(ec))
                    found.push_back(it->path().string());
            // A folder that was only partly read still contributes every file found before the
            // error, plus one skipped entry for the folder itself.
            if (ec)
                report.skipped.emplace_back(
                    path, QStringLiteral("the folder could not be read to the end: %1")
                              .arg(QString::fromStdString(ec.message())));
            // Sorting whole path strings puts /m/a/2.mp3 before /m/b/1.mp3. Files from separate
            // arguments stay in argument order.
            std::sort(found.begin(), found.end());
            for (const std::string& file : found)
                files << QString::fromStdString(file);
        } else if (fs::exists(p, ec)) {
            files << path;
        } else {
            report.skipped.emplace_back(path, QStringLiteral("no such file or folder"));
        }
    }
    return files;
}

ImportJob::ImportJob(std::shared_ptr<IMediaHostControl> control,
                     std::shared_ptr<IITUserPlaylist> playlist, QObject* parent)
    : QObject(parent), control_(std::move(control)), playlist_(std::move(playlist)) {}

ImportJob::~ImportJob() {
    cancelled_ = true;
    if (worker_.joinable())
        worker_.join();
}

void ImportJob::start(const QStringList& paths) {
    // A second start is ignored even after the first run has finished, because the thread stays
    // joinable until the destructor joins it.
    if (worker_.joinable())
        return;
    // paths is captured by copy, so the caller's list may change or go away while the worker runs.
    worker_ = std::thread([this, paths] { run(paths); });
}

void ImportJob::run(QStringList paths) {
    ImportReport report;
    const QStringList files = filesToImport(paths, report, cancelled_);
    const int total = static_cast<int>(files.size());
    // Starting one interval in the past makes the first file post progress immediately.
    auto last = std::chrono::steady_clock::now() - kProgressEvery;
    for (int i = 0; i < total && !cancelled_; ++i) {
        const auto now = std::chrono::steady_clock::now();
        // At 100 ms spacing, a fast import of 1000 files posts only a few progress signals. Each
        // signal carries the index of the file about to be imported, so done counts the files
        // already finished.
        if (now - last >= kProgressEvery) {
            last = now;
            QMetaObject::invokeMethod(
                this, [this, i, total, file = files[i]] { emit progress(i, total, file); },
                Qt::QueuedConnection);
        }
        importOne(files[i], report);
    }
    report.cancelled = cancelled_;
    // The report is moved into the lambda and only then into report_ on the object's thread. As a
    // result, running() turns false and report() is complete before the closing progress(total,
    // total) and finished are emitted.
    QMetaObject::invokeMethod(
        this,
        [this, total, report = std::move(report)]() mutable {
            report_ = std::move(report);
            done_ = true;
            emit progress(total, total, QString());
            emit finished();
        },
        Qt::QueuedConnection);
}

void ImportJob::importOne(const QString& path, ImportReport& report) {
    std::shared_ptr<IITTrack> track;
    std::string reason;
    // The branches below treat S_OK as a new track and S_FALSE as a track already in the library.
    // Any other code is a refusal, with an optional reason.
    const HRESULT hr = control_->ImportFile(path.toStdString(), track, reason);
    if (hr == S_OK || hr == S_FALSE) {
        if (hr == S_OK)
            ++report.added;
        else
            report.skipped.emplace_back(path, QStringLiteral("already in the library"));
        // Both new and already-present tracks are added to the playlist when one was given and the
        // host returned a track.
        std::shared_ptr<IITTrack> added;
        if (playlist_ && track)
            playlist_->AddTrack(track, added);
        return;
    }
    // When the host gave no reason, the text for the HRESULT is used instead.
    report.skipped.emplace_back(path,
                                QString::fromStdString(reason.empty() ? resultText(hr) : reason));
}

}  // namespace hostwindow
