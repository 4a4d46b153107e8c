// The host window's library work: importing, removing and deleting songs,
// playlists, discs and devices, and conversions.

#include <QDragEnterEvent>
#include <QDropEvent>
#include <QEventLoop>
#include <QMenuBar>
#include <QMimeData>
#include <QStatusBar>
#include <QTimer>
#include <QUrl>
#include <atomic>
#include <functional>
#include <thread>

#include "ui/hostwindow/host_events.h"
#include "ui/hostwindow/host_window.h"
#include "ui/hostwindow/track_table_model.h"

namespace hostwindow {
namespace {

// Builds the count phrase used in every message here: a count of 1 gives "1 song", any other count
// goes through %L1, so 0 gives "0 songs" and 1234 gives "1,234 songs" in an English locale.
QString songsText(size_t count) {
    return count == 1 ? QStringLiteral("1 song") : QStringLiteral("%L1 songs").arg(count);
}

// Wraps a playlist, disc or file name in typographic double quotes for dialog and status texts.
QString quoted(const QString& name) {
    return QStringLiteral("\u201c%1\u201d").arg(name);
}

// Returns null both when the ids no longer resolve to a playlist and when the playlist found is
// not a user playlist (QueryInterface fails), so callers treat a vanished playlist and a smart or
// library playlist the same way.
std::shared_ptr<IITUserPlaylist> userPlaylistOf(IiTunes& app, const PlaylistEntry& entry) {
    std::shared_ptr<IITUserPlaylist> user;
    const auto playlist = playlistByIds(app, entry.ids);
    if (!playlist || playlist->QueryInterface(user) != S_OK)
        return nullptr;
    return user;
}

// The result of get_Name is not checked: if it fails, name stays empty and an empty QString comes
// back.
QString trackName(IITTrack& track) {
    std::string name;
    track.get_Name(name);
    return QString::fromStdString(name);
}

}  // namespace

// ---- Importing --------------------------------------------------------------------

void HostWindow::importPaths(const QStringList& paths, const PlaylistEntry& into) {
    // Nothing is started once the host is quitting, and an empty path list would only flash the
    // work line.
    if (closing_ || paths.isEmpty())
        return;
    // Only one import runs at a time: import_ is replaced further down, and replacing the
    // unique_ptr would destroy a job that is still running.
    if (import_ && import_->running()) {
        prompts_->warn(this, QStringLiteral("Import"),
                       QStringLiteral("An import is in progress. Wait for it to finish, or "
                                      "stop it, before importing more."));
        return;
    }
    std::shared_ptr<IITUserPlaylist> playlist;
    // The playlist stays null unless the target takes songs (a smart playlist or the library, for
    // example), so the job is then given no playlist to add to.
    if (into.takesSongs())
        playlist = userPlaylistOf(*app_, into);
    import_ = std::make_unique<ImportJob>(control_, playlist);
    // Progress turns into a work line with a real total, so the bar fills as done approaches
    // total; the third argument of the signal is ignored.
    connect(import_.get(), &ImportJob::progress, this, [this](int done, int total, const QString&) {
        showWork(QStringLiteral("Importing %L1 of %L2").arg(done).arg(total), done, total);
    });
    connect(import_.get(), &ImportJob::finished, this, &HostWindow::importFinished);
    // A total of 0 shows the bar as busy until the job reports its first progress.
    showWork(QStringLiteral("Looking for songs..."), 0, 0);
    import_->start(paths);
}

// Runs on the job's finished signal: the work line goes first, then the table is read again so the
// added songs show before any message.
void HostWindow::importFinished() {
    endWork();
    const ImportReport& report = import_->report();
    reloadTracks();
    QString text = QStringLiteral("%1 added to the library.").arg(songsText(report.added));
    // A stopped import still reports what it added, for example "Import stopped. 3 songs added to
    // the library."
    if (report.cancelled)
        text = QStringLiteral("Import stopped. ") + text;
    // With nothing skipped, the result is only a status bar message kept for 8 seconds; otherwise
    // a dialog shows it, with each skipped path and its reason on its own line in the details.
    if (report.skipped.empty()) {
        statusBar()->showMessage(text, 8000);
        return;
    }
    QStringList lines;
    for (const auto& [path, reason] : report.skipped)
        lines << QStringLiteral("%1: %2").arg(path, reason);
    // For example 2 skipped files append " 2 files were skipped." to the summary.
    text += report.skipped.size() == 1
                ? QStringLiteral(" 1 file was skipped.")
                : QStringLiteral(" %L1 files were skipped.").arg(report.skipped.size());
    prompts_->inform(this, QStringLiteral("Import"), text, lines.join(QLatin1Char('\n')));
}

// Any drag that carries URLs is accepted here; whether they are local files is only checked on the
// drop.
void HostWindow::dragEnterEvent(QDragEnterEvent* event) {
    if (!closing_ && event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

// Files and folders dropped on the window go into the library, and into the
// shown playlist when it is one of the person's own.
void HostWindow::dropEvent(QDropEvent* event) {
    // Only local files are kept; remote URLs are dropped silently, and a drop with no local file
    // is left unaccepted.
    QStringList paths;
    for (const QUrl& url : event->mimeData()->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    if (paths.isEmpty())
        return;
    event->acceptProposedAction();
    importPaths(paths, current_);
}

// ---- Removing and deleting ---------------------------------------------------------

bool HostWindow::removeSelectionFromPlaylist() {
    // Only a user playlist can lose single entries; library, smart, device and disc views return
    // false before anything is asked.
    if (closing_ || !hasCurrent_ || current_.role != PlaylistRole::User)
        return false;
    std::vector<std::shared_ptr<IITTrack>> tracks;
    // Rows whose track the model cannot give are skipped, so the confirmation counts only tracks
    // that can actually be removed.
    for (int row : selectedRows())
        if (auto track = trackModel_->trackAt(row))
            tracks.push_back(std::move(track));
    if (tracks.empty())
        return false;
    if (!prompts_->confirm(this, QStringLiteral("Remove from Playlist"),
                           QStringLiteral("Remove %1 from the playlist %2? The songs stay in "
                                          "the library.")
                               .arg(songsText(tracks.size()), quoted(current_.name))))
        return false;
    QStringList failed;
    for (const auto& track : tracks)  // reached through this playlist: only this entry goes
        if (track->Delete() != S_OK)
            failed << trackName(*track);
    // The selection is cleared before the reload, so the reload has no selection of the removed
    // rows to carry over.
    table_->clearSelection();
    reloadTracks();
    if (!failed.isEmpty())
        prompts_->warn(this, QStringLiteral("Remove from Playlist"),
                       QStringLiteral("%1 could not be removed.").arg(songsText(failed.size())),
                       failed.join(QLatin1Char('\n')));
    // True when at least one track went: with 3 selected and 1 failure, 1 < 3 gives true; with all
    // 3 failing it gives false.
    return failed.size() < static_cast<qsizetype>(tracks.size());
}

bool HostWindow::deleteSelectionFromLibrary() {
    if (closing_ || !hasCurrent_)
        return false;
    // Ids rather than track objects are taken, because each song is looked up again through the
    // library below.
    const std::vector<ITObjectIDs> ids = selectedIds();
    if (ids.empty())
        return false;
    // Songs shown from a device or a disc are refused with a warning rather than a confirmation,
    // since they have no library entry to delete.
    if (current_.role == PlaylistRole::Device || current_.role == PlaylistRole::Disc) {
        prompts_->warn(this, QStringLiteral("Delete from Library"),
                       QStringLiteral("Songs on %1 are not in the library; they cannot be "
                                      "deleted from it.")
                           .arg(quoted(current_.name)));
        return false;
    }
    if (!prompts_->confirm(this, QStringLiteral("Delete from Library"),
                           QStringLiteral("Delete %1 from the library? They are removed from "
                                          "every playlist too. The files stay on disk.")
                               .arg(songsText(ids.size()))))
        return false;
    QStringList failed;
    for (const ITObjectIDs& track : ids) {
        // Through the library playlist's entry: that is what removes a song
        // from the library, whatever playlist it was selected in.
        const auto entry = libraryEntryOf(*app_, track);
        // A song whose library entry cannot be found counts as a failure like a failed Delete;
        // failures are listed by track id because no track object is at hand.
        if (!entry || entry->Delete() != S_OK)
            failed << QStringLiteral("track %1").arg(track.trackID);
    }
    table_->clearSelection();
    reloadTracks();
    if (!failed.isEmpty())
        prompts_->warn(this, QStringLiteral("Delete from Library"),
                       QStringLiteral("%1 could not be deleted.").arg(songsText(failed.size())),
                       failed.join(QLatin1Char('\n')));
    return failed.size() < static_cast<qsizetype>(ids.size());
}

// ---- Playlists ----------------------------------------------------------------------

bool HostWindow::addToPlaylist(const PlaylistEntry& target,
                               const std::vector<ITObjectIDs>& tracks) {
    if (closing_ || tracks.empty())
        return false;
    const QString title = QStringLiteral("Add to Playlist");
    // Every role except User warns with its own reason and returns false, so only user playlists
    // reach the lookup below.
    switch (target.role) {
        case PlaylistRole::Smart:
            prompts_->warn(this, title,
                           QStringLiteral("%1 is a smart playlist: it holds the songs that match "
                                          "its rule, so songs cannot be added to it.")
                               .arg(quoted(target.name)));
            return false;
        case PlaylistRole::Folder:
            prompts_->warn(this, title,
                           QStringLiteral("%1 is a folder: add songs to one of the playlists "
                                          "inside it.")
                               .arg(quoted(target.name)));
            return false;
        case PlaylistRole::Library:
        case PlaylistRole::Music:
            prompts_->warn(this, title,
                           QStringLiteral("Songs come into the library by importing their files "
                                          "(File > Import Files...)."));
            return false;
        case PlaylistRole::Device:
        case PlaylistRole::Disc:
            prompts_->warn(this, title,
                           QStringLiteral("Songs cannot be added to %1.").arg(quoted(target.name)));
            return false;
        case PlaylistRole::User:
            break;
    }
    // The target may have been deleted since the menu was filled; the sidebar is read again so the
    // stale entry disappears.
    const auto playlist = userPlaylistOf(*app_, target);
    if (!playlist) {
        prompts_->warn(
            this, title,
            QStringLiteral("The playlist %1 no longer exists.").arg(quoted(target.name)));
        reloadSources();
        return false;
    }
    QStringList failed;
    for (const ITObjectIDs& ids : tracks) {
        const auto track = trackByIds(*app_, ids);
        std::shared_ptr<IITTrack> added;
        // A song that no longer resolves is reported with the text of ITUNES_E_OBJECTDELETED, in
        // the same list as a failed AddTrack.
        const HRESULT hr = track ? playlist->AddTrack(track, added) : ITUNES_E_OBJECTDELETED;
        if (hr != S_OK)
            failed << (track ? trackName(*track) : QStringLiteral("a deleted song")) +
                          QStringLiteral(": ") + QString::fromStdString(resultText(hr));
    }
    // The table is read again only when the target playlist is the one being shown.
    if (hasCurrent_ && current_.ids == target.ids)
        reloadTracks();
    if (failed.isEmpty()) {
        statusBar()->showMessage(
            QStringLiteral("%1 added to %2.").arg(songsText(tracks.size()), quoted(target.name)),
            5000);
        return true;
    }
    prompts_->warn(this, title,
                   QStringLiteral("%1 could not be added to %2.")
                       .arg(songsText(failed.size()), quoted(target.name)),
                   failed.join(QLatin1Char('\n')));
    // Partial success counts as success, as in the remove and delete paths: true while fewer
    // tracks failed than were asked for.
    return failed.size() < static_cast<qsizetype>(tracks.size());
}

namespace {

// A new playlist or folder goes into the folder chosen in the sidebar.
void placeInFolder(IiTunes& app, IITPlaylist& created, const PlaylistEntry& current, bool has) {
    std::shared_ptr<IITUserPlaylist> user;
    // The new object moves only when a folder is chosen in the sidebar and the object is a user
    // playlist; otherwise it stays where the host created it.
    if (!has || current.role != PlaylistRole::Folder || created.QueryInterface(user) != S_OK)
        return;
    if (const auto folder = userPlaylistOf(app, current))
        user->put_Parent(folder);
}

}  // namespace

void HostWindow::newPlaylist() {
    if (closing_)
        return;
    const QString name =
        prompts_->askText(this, QStringLiteral("New Playlist"), QStringLiteral("Name:"),
                          QStringLiteral("untitled playlist"));
    // An empty name, which includes a cancelled prompt, creates nothing.
    if (name.isEmpty())
        return;
    std::shared_ptr<IITPlaylist> created;
    const HRESULT hr = app_->CreatePlaylist(name.toStdString(), created);
    if (hr != S_OK || !created) {
        prompts_->warn(this, QStringLiteral("New Playlist"),
                       QStringLiteral("The playlist could not be created: %1.")
                           .arg(QString::fromStdString(resultText(hr))));
        return;
    }
    // The new playlist is placed in its folder before the sidebar is read again, so the reload
    // already shows it inside the folder, and then it is chosen.
    placeInFolder(*app_, *created, current_, hasCurrent_);
    reloadSources();
    showPlaylist(objectIdsOf(*created));
}

void HostWindow::newFolder() {
    if (closing_)
        return;
    const QString name =
        prompts_->askText(this, QStringLiteral("New Playlist Folder"), QStringLiteral("Name:"),
                          QStringLiteral("untitled folder"));
    if (name.isEmpty())
        return;
    std::shared_ptr<IITPlaylist> created;
    const HRESULT hr = app_->CreateFolder(name.toStdString(), created);
    if (hr != S_OK || !created) {
        prompts_->warn(this, QStringLiteral("New Playlist Folder"),
                       QStringLiteral("The folder could not be created: %1.")
                           .arg(QString::fromStdString(resultText(hr))));
        return;
    }
    placeInFolder(*app_, *created, current_, hasCurrent_);
    reloadSources();
    showPlaylist(objectIdsOf(*created));
}

void HostWindow::newSmartPlaylist() {
    if (closing_)
        return;
    QString name;
    std::string rule;
    // Nothing is created when the dialog is cancelled or the name is left empty.
    if (!prompts_->askSmartPlaylist(this, name, rule) || name.isEmpty())
        return;
    std::shared_ptr<IITPlaylist> created;
    const HRESULT hr = control_->CreateSmartPlaylist(name.toStdString(), rule, created);
    if (hr != S_OK || !created) {
        // E_INVALIDARG is taken to mean the host rejected the rule, so the message names the rule;
        // any other failure shows the generic result text.
        prompts_->warn(
            this, QStringLiteral("New Smart Playlist"),
            hr == E_INVALIDARG
                ? QStringLiteral("The rule %1 is not one a smart playlist can use: choose a "
                                 "field, \u201cis\u201d or \u201ccontains\u201d, and a value.")
                      .arg(quoted(QString::fromStdString(rule)))
                : QStringLiteral("The smart playlist could not be created: %1.")
                      .arg(QString::fromStdString(resultText(hr))));
        return;
    }
    placeInFolder(*app_, *created, current_, hasCurrent_);
    reloadSources();
    showPlaylist(objectIdsOf(*created));
}

// ---- Discs and devices ------------------------------------------------------------

// Runs slow host work (reading a disc or a device folder) on another thread
// while the window keeps painting; the window takes no input meanwhile.
void HostWindow::runAside(const QString& what, const std::function<void()>& work) {
    // busy_ stays true, and the central widget and menu bar stay disabled, for the whole time the
    // worker thread runs.
    busy_ = true;
    showWork(what, 0, 0);
    centralWidget()->setEnabled(false);
    menuBar()->setEnabled(false);
    std::atomic<bool> done{false};
    // The worker captures done and work by reference; join() below keeps both alive until the
    // worker has finished.
    std::thread worker([&] {
        work();
        done = true;
    });
    QEventLoop loop;
    QTimer tick;
    connect(&tick, &QTimer::timeout, &loop, [&] {
        if (done)
            loop.quit();
    });
    // The timer checks done every 10 ms, so the loop ends about 10 ms after the work returns.
    tick.start(10);
    // This loop still handles painting, timers and host events but holds user input until it ends.
    loop.exec(QEventLoop::ExcludeUserInputEvents);
    worker.join();
    centralWidget()->setEnabled(true);
    menuBar()->setEnabled(true);
    endWork();
    busy_ = false;
    // The close is queued rather than called here, so it runs after this method and its caller
    // have returned.
    if (closing_)  // the host quit meanwhile: the window goes now
        QMetaObject::invokeMethod(this, &QWidget::close, Qt::QueuedConnection);
}

// Returns the source of the given kind that holds the preferred playlist, otherwise the first
// source of that kind, otherwise null; for example with two discs and a playlist of the second one
// shown, the second disc is returned.
std::shared_ptr<IITSource> HostWindow::sourceOfKind(ITSourceKind kind,
                                                    const PlaylistEntry* preferred) {
    std::shared_ptr<IITSource> first;
    for (const auto& source : sourcesOf(*app_)) {
        ITSourceKind k = ITSourceKindUnknown;
        if (source->get_Kind(k) != S_OK || k != kind)
            continue;
        if (preferred && objectIdsOf(*source).sourceID == preferred->ids.sourceID)
            return source;
        if (!first)
            first = source;
    }
    return first;
}

void HostWindow::insertDiscImage() {
    if (closing_)
        return;
    const QString image = prompts_->chooseFile(
        this, QStringLiteral("Insert Disc Image"),
        QStringLiteral("Disc images (*.cue *.toc *.nrg *.iso *.bin);;All files (*)"));
    if (image.isEmpty())
        return;
    std::shared_ptr<IITSource> disc;
    std::string reason;
    HRESULT hr = S_OK;
    runAside(QStringLiteral("Reading the disc..."),
             [&] { hr = control_->InsertDisc(image.toStdString(), disc, reason); });
    if (hr != S_OK || !disc) {
        prompts_->warn(this, QStringLiteral("Insert Disc Image"),
                       QStringLiteral("The disc image %1 could not be read.").arg(quoted(image)),
                       QString::fromStdString(reason.empty() ? resultText(hr) : reason));
        return;
    }
    reloadSources();
    // The first playlist of the new disc is shown when it has one; otherwise the current view
    // stays.
    const auto playlists = playlistsOf(*disc);
    if (!playlists.empty())
        showPlaylist(objectIdsOf(*playlists.front()));
}

void HostWindow::ejectDisc() {
    if (closing_)
        return;
    // The disc whose playlist is shown is ejected when there is one; otherwise the first audio CD
    // source is ejected.
    const auto disc = sourceOfKind(ITSourceKindAudioCD, hasCurrent_ ? &current_ : nullptr);
    if (!disc) {
        prompts_->warn(this, QStringLiteral("Eject Disc"), QStringLiteral("No disc is inserted."));
        return;
    }
    const HRESULT hr = control_->DetachSource(disc);
    if (hr != S_OK)
        prompts_->warn(this, QStringLiteral("Eject Disc"),
                       QStringLiteral("The disc could not be ejected: %1.")
                           .arg(QString::fromStdString(resultText(hr))));
    // The sidebar is read again even after a failed eject, so it matches what the host now
    // reports.
    reloadSources();
}

void HostWindow::attachDeviceFolder() {
    if (closing_)
        return;
    const QString folder = prompts_->chooseFolder(this, QStringLiteral("Attach Device Folder"));
    if (folder.isEmpty())
        return;
    std::shared_ptr<IITSource> device;
    std::string reason;
    HRESULT hr = S_OK;
    runAside(QStringLiteral("Reading the device..."),
             [&] { hr = control_->AttachDevice(folder.toStdString(), "", device, reason); });
    if (hr != S_OK || !device) {
        prompts_->warn(
            this, QStringLiteral("Attach Device Folder"),
            QStringLiteral("The folder %1 could not be attached as a device.").arg(quoted(folder)),
            QString::fromStdString(reason.empty() ? resultText(hr) : reason));
        return;
    }
    reloadSources();
    const auto playlists = playlistsOf(*device);
    if (!playlists.empty())
        showPlaylist(objectIdsOf(*playlists.front()));
}

void HostWindow::detachDevice() {
    if (closing_)
        return;
    // Attached device folders are looked for as sources of kind ITSourceKindIPod, preferring the
    // one whose playlist is shown.
    const auto device = sourceOfKind(ITSourceKindIPod, hasCurrent_ ? &current_ : nullptr);
    if (!device) {
        prompts_->warn(this, QStringLiteral("Detach Device"),
                       QStringLiteral("No device is attached."));
        return;
    }
    const HRESULT hr = control_->DetachSource(device);
    if (hr != S_OK)
        prompts_->warn(this, QStringLiteral("Detach Device"),
                       QStringLiteral("The device could not be detached: %1.")
                           .arg(QString::fromStdString(resultText(hr))));
    reloadSources();
}

// ---- Conversions ------------------------------------------------------------------

void HostWindow::convertSelection() {
    if (closing_)
        return;
    // Only one batch runs at a time; the queue or the running flag shows that a batch is under
    // way.
    if (converting()) {
        prompts_->warn(this, convertAction_->text(),
                       QStringLiteral("A conversion is in progress. Wait for it to finish, or "
                                      "stop it, before starting another."));
        return;
    }
    // With no usable rows the queue stays empty, and startNextConversion ends at once, emitting
    // conversionsDone with no failures.
    for (int row : selectedRows())
        if (auto track = trackModel_->trackAt(row))
            convertQueue_.push_back(std::move(track));
    // Failures are collected per batch, so the closing warning lists only this batch.
    convertFailures_.clear();
    startNextConversion();
}

void HostWindow::startNextConversion() {
    // Tracks whose conversion cannot start are recorded as failures and skipped, until one starts
    // or the queue is empty.
    while (!convertQueue_.empty() && !closing_) {
        const auto track = convertQueue_.front();
        convertQueue_.pop_front();
        std::shared_ptr<IITConvertOperationStatus> status;
        const HRESULT hr = app_->ConvertTrack2(track, status);
        if (hr != S_OK || !status) {
            convertFailures_ << trackName(*track) + QStringLiteral(": ") +
                                    (hr == E_INVALIDARG ? QStringLiteral("not a file or CD track")
                                                        : QString::fromStdString(resultText(hr)));
            continue;
        }
        convertStatus_ = status;
        convertRunning_ = true;
        // The completion event and the watch timer both lead to conversionEnded, which checks
        // whether the conversion is really over.
        events_->adviseConversion(status);
        showWork(QStringLiteral("Converting %1").arg(quoted(trackName(*track))), 0, 0);
        convertWatch_.start();  // the completion is also looked for, in case it came first
        return;
    }
    // Reached when the queue is drained or the host is quitting; while quitting there is no
    // reload, no warning and no conversionsDone.
    convertRunning_ = false;
    convertWatch_.stop();
    endWork();
    if (closing_)
        return;
    reloadTracks();
    if (!convertFailures_.isEmpty())
        prompts_->warn(
            this, QStringLiteral("Conversion"),
            QStringLiteral("%1 could not be converted.").arg(songsText(convertFailures_.size())),
            convertFailures_.join(QLatin1Char('\n')));
    emit conversionsDone();
}

// The running conversion's completion event, or the watch: when it has
// really ended, note a failure and start the next.
void HostWindow::conversionEnded() {
    // The event and the watch can both fire for one conversion; a late call finds the flag
    // cleared, or finds the next conversion still in progress and returns below.
    if (!convertRunning_ || !convertStatus_)
        return;
    VARIANT_BOOL running = VARIANT_TRUE;
    const HRESULT hr = convertStatus_->get_InProgress(running);
    // Still running: wait for the next event or watch tick.
    if (hr == S_OK && running == VARIANT_TRUE)
        return;
    std::shared_ptr<IITTrackCollection> made;
    int32_t count = 0;
    // An unreadable status, or a conversion that made no track, is recorded as a failure under the
    // name the status reports, with the host's last conversion error or "no track was made".
    if (hr != S_OK || convertStatus_->get_Tracks(made) != S_OK || !made ||
        made->get_Count(count) != S_OK || count == 0) {
        std::string reason, name;
        int32_t done = 0, maximum = 0;
        control_->get_LastConversionError(reason);
        convertStatus_->GetConversionStatus(name, done, maximum);
        convertFailures_ << QString::fromStdString(name) + QStringLiteral(": ") +
                                QString::fromStdString(reason.empty() ? "no track was made"
                                                                      : reason);
    }
    // The finished status is dropped before the next conversion starts, so conversionEnded never
    // looks at it again.
    convertStatus_.reset();
    convertRunning_ = false;
    startNextConversion();
}

}  // namespace hostwindow
