/*
 * Main window over the media host. It shows a tree of sources and playlists, a table of the chosen
 * playlist's songs (filtered by the search field), a player bar, and a status bar with the song
 * count and the progress of any work. Selection flows both ways: at start the host's selected
 * tracks decide the playlist shown and its rows, and afterwards every table selection change is
 * written to the host by pushSelection, with each playlist's rows remembered in viewSelections_.
 * Host events come through HostEvents; library changes are batched in pendingChange_ and applied
 * after a short single-shot delay. closing_ is checked by every reload and push once the window
 * starts closing.
 */
#include "ui/hostwindow/host_window.h"

#include <QCloseEvent>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QMenu>
#include <QMenuBar>
#include <QMimeData>
#include <QScrollBar>
#include <QSignalBlocker>
#include <QSplitter>
#include <QStatusBar>
#include <QToolButton>
#include <QVBoxLayout>
#include <algorithm>
#include <unordered_set>
#include <utility>

#include "ui/hostwindow/host_events.h"
#include "ui/hostwindow/player_bar.h"
#include "ui/hostwindow/track_table_model.h"
#include "ui/text/ui_strings.h"

namespace hostwindow {
namespace {

// How often the window looks whether the library changed under it (songs
// added or removed by an iZEL run, a disc or a device attached elsewhere).
// Changes the host reports within this time are read at once.
constexpr int kLibraryChangeDelayMs = 100;

// Widths that fit the columns' usual contents at the default font.
constexpr int kColumnWidths[ColumnCount] = {230, 150, 170, 50, 120, 72, 86, 90, 46};

// At a day or more the total is shown in days with one decimal. For example, 36 hours is
// 129,600,000 ms, shown as "1.5 days". Below a day, durationText formats it.
QString totalTimeText(int64_t ms) {
    constexpr int64_t kDay = 24LL * 3600 * 1000;
    if (ms >= kDay)
        return QStringLiteral("%1 days").arg(static_cast<double>(ms) / kDay, 0, 'f', 1);
    return durationText(ms);
}

// The songs of a playlist, or those its search finds; null when the host
// has none to give (the playlist was deleted, the host is busy).
std::shared_ptr<IITTrackCollection> songsOf(IiTunes& app, const PlaylistEntry& playlist,
                                            const QString& search) {
    std::shared_ptr<IITTrackCollection> tracks;
    // The playlist is looked up again by its ids on each call, so one that has since been deleted
    // gives null rather than a stale object.
    const auto found = playlistByIds(app, playlist.ids);
    if (!found)
        return nullptr;
    // Trimming means a search of only spaces lists the whole playlist.
    const std::string text = search.trimmed().toStdString();
    // Search matches the fields the host treats as visible. Any result other than S_OK, including
    // busy, gives null.
    const HRESULT hr = text.empty() ? found->get_Tracks(tracks)
                                    : found->Search(text, ITPlaylistSearchFieldVisible, tracks);
    return hr == S_OK ? tracks : nullptr;
}

}  // namespace

HostWindow::HostWindow(std::shared_ptr<IiTunes> app, std::unique_ptr<UserPrompts> prompts,
                       QWidget* parent)
    : QMainWindow(parent),
      app_(std::move(app)),
      prompts_(prompts ? std::move(prompts) : std::make_unique<DialogPrompts>()),
      events_(new HostEvents(this)),
      sourceModel_(new SourceListModel(this)),
      trackModel_(nullptr) {
    // control_ is queried before the track model is built because the model takes it.
    app_->QueryInterface(control_);
    trackModel_ = new TrackTableModel(control_, this);
    setWindowTitle(QString::fromUtf8(kMediaHostName));
    setAcceptDrops(true);
    // The widgets must exist before connectParts and buildMenus wire them. buildContextMenu reuses
    // the actions that buildMenus creates, so it must come after.
    buildWidgets();
    connectParts();
    buildMenus();
    buildContextMenu();

    // Events are queued to this thread, so none can reach the connections below before the
    // constructor returns.
    events_->adviseApplication(app_);
    connect(events_, &HostEvents::aboutToQuit, this, &HostWindow::hostQuitting);
    connect(events_, &HostEvents::playerStarted, player_, &PlayerBar::refresh);
    connect(events_, &HostEvents::conversionChanged, this,
            [this](const QString& name, int done, int maximum) {
                showWork(QStringLiteral("Converting \u201c%1\u201d").arg(name), done, maximum);
            });
    connect(events_, &HostEvents::conversionFinished, this, &HostWindow::conversionEnded);
    // While running, each 250 ms tick calls conversionEnded, the same slot the finished event
    // uses.
    convertWatch_.setInterval(250);
    connect(&convertWatch_, &QTimer::timeout, this, &HostWindow::conversionEnded);
    connect(events_, &HostEvents::libraryChanged, this, &HostWindow::libraryChanged);
    libraryChangeDelay_.setSingleShot(true);
    libraryChangeDelay_.setInterval(kLibraryChangeDelayMs);
    connect(&libraryChangeDelay_, &QTimer::timeout, this, &HostWindow::applyLibraryChange);

    // This also performs the first reloadSources, so the tree and table are filled here.
    adoptHostSelection();
    updateEncoderActions();
    resize(1280, 760);
}

HostWindow::~HostWindow() {
    // Detaching first ensures no queued host event reaches the window while it is being torn down.
    events_->detach();
    import_.reset();  // stops and waits for its worker
}

void HostWindow::buildWidgets() {
    player_ = new PlayerBar(app_, this);
    search_ = new QLineEdit(this);
    search_->setPlaceholderText(QStringLiteral("Search"));
    search_->setClearButtonEnabled(true);
    search_->setMaximumWidth(260);
    search_->setToolTip(QStringLiteral("Search the songs of this playlist"));
    search_->setAccessibleName(QStringLiteral("Search"));
    // The field's one button is its clear button.
    for (QToolButton* button : search_->findChildren<QToolButton*>())
        button->setAccessibleName(QStringLiteral("Clear Search"));
    auto* top = new QHBoxLayout;
    top->addWidget(player_, 1);
    top->addWidget(search_);

    sources_ = new QTreeView(this);
    sources_->setModel(sourceModel_);
    sources_->setHeaderHidden(true);
    sources_->setDragDropMode(QAbstractItemView::DropOnly);
    sources_->setDropIndicatorShown(true);
    sources_->setAcceptDrops(true);
    sources_->setMinimumWidth(180);

    table_ = new QTableView(this);
    table_->setModel(trackModel_);
    table_->setSelectionBehavior(QAbstractItemView::SelectRows);
    table_->setSelectionMode(QAbstractItemView::ExtendedSelection);
    table_->setAlternatingRowColors(true);
    table_->setShowGrid(false);
    table_->setWordWrap(false);
    table_->setDragEnabled(true);
    table_->setDragDropMode(QAbstractItemView::DragOnly);
    table_->setContextMenuPolicy(Qt::CustomContextMenu);
    table_->verticalHeader()->hide();
    // A row is one text line plus 6 pixels.
    table_->verticalHeader()->setDefaultSectionSize(table_->fontMetrics().height() + 6);
    table_->horizontalHeader()->setHighlightSections(false);
    // With the indicator at -1, enabling sorting leaves the rows in the order the model gives
    // until the person clicks a header.
    table_->horizontalHeader()->setSortIndicator(-1, Qt::AscendingOrder);
    table_->setSortingEnabled(true);
    // kColumnWidths has one entry per column, ColumnCount in all.
    for (int column = 0; column < ColumnCount; ++column)
        table_->setColumnWidth(column, kColumnWidths[column]);

    auto* splitter = new QSplitter(this);
    splitter->addWidget(sources_);
    splitter->addWidget(table_);
    splitter->setStretchFactor(1, 1);
    // 190 + 1090 adds up to the window's starting width of 1280.
    splitter->setSizes({190, 1090});

    auto* central = new QWidget(this);
    auto* layout = new QVBoxLayout(central);
    layout->addLayout(top);
    layout->addWidget(splitter, 1);
    setCentralWidget(central);

    statusCount_ = new QLabel(this);
    statusCount_->setAlignment(Qt::AlignCenter);
    statusWork_ = new QLabel(this);
    progress_ = new QProgressBar(this);
    progress_->setMaximumWidth(220);
    progress_->setTextVisible(true);
    stop_ = new QToolButton(this);
    stop_->setText(QStringLiteral("Stop"));
    stop_->setToolTip(QStringLiteral("Stop the import or the conversions"));
    statusBar()->addWidget(statusCount_, 1);
    statusBar()->addPermanentWidget(statusWork_);
    statusBar()->addPermanentWidget(progress_);
    statusBar()->addPermanentWidget(stop_);
    // The work label, progress bar and Stop button stay hidden until some work is shown.
    endWork();
    connect(stop_, &QToolButton::clicked, this, [this] {
        if (import_)
            import_->cancel();
        // The waiting conversions are dropped as well as the running one being stopped.
        convertQueue_.clear();
        if (convertStatus_)
            convertStatus_->StopConversion();
    });
}

// What each part does when the person acts on it.
void HostWindow::connectParts() {
    // currentChanged also follows keyboard moves. reloadSources blocks this model's signals, so a
    // reload does not come through here.
    connect(sources_->selectionModel(), &QItemSelectionModel::currentChanged, this,
            [this](const QModelIndex& index) { playlistChosen(index); });
    connect(table_->selectionModel(), &QItemSelectionModel::selectionChanged, this, [this] {
        // The selection is remembered before it is pushed, so the playlist's memory already holds
        // the new rows; updateActions then enables the menus to match.
        rememberViewSelection();
        pushSelection();
        updateActions();
    });
    // Each keystroke reads the playlist again through the host's Search.
    connect(search_, &QLineEdit::textChanged, this, [this] { showTracks(); });
    connect(trackModel_, &TrackTableModel::loadingFinished, this, &HostWindow::updateStatus);
    connect(trackModel_, &QAbstractItemModel::modelReset, this, &HostWindow::updateStatus);
    connect(table_, &QTableView::doubleClicked, this, &HostWindow::rowActivated);
    connect(table_, &QWidget::customContextMenuRequested, this, &HostWindow::showContextMenu);
    connect(player_, &PlayerBar::currentTrackChanged, trackModel_,
            &TrackTableModel::setCurrentTrack);
    connect(player_, &PlayerBar::playWanted, this, &HostWindow::playSelection);
    connect(sourceModel_, &SourceListModel::tracksDropped, this,
            [this](const PlaylistEntry& target, const std::vector<ITObjectIDs>& tracks) {
                addToPlaylist(target, tracks);
            });
    connect(sourceModel_, &SourceListModel::filesDropped, this,
            [this](const PlaylistEntry& target, const QStringList& paths) {
                importPaths(paths, target);
            });
}

void HostWindow::buildMenus() {
    QMenu* file = menuBar()->addMenu(QStringLiteral("&File"));
    file->addAction(QStringLiteral("&New Playlist"), QKeySequence::New, this,
                    &HostWindow::newPlaylist);
    file->addAction(QStringLiteral("New Playlist &Folder"), this, &HostWindow::newFolder);
    file->addAction(QStringLiteral("New &Smart Playlist..."), this, &HostWindow::newSmartPlaylist);
    file->addSeparator();
    file->addAction(QStringLiteral("&Import Files..."), QKeySequence(QStringLiteral("Ctrl+O")),
                    this, [this] {
                        const QStringList files = prompts_->chooseFiles(
                            this, QStringLiteral("Import Files"),
                            QStringLiteral("Audio files (*.mp3 *.m4a *.m4p *.mp4 *.aac *.wav "
                                           "*.aif *.aiff *.flac);;All files (*)"));
                        // A cancelled dialog gives an empty list, and nothing is imported.
                        if (!files.isEmpty())
                            importPaths(files, current_);
                    });
    file->addAction(QStringLiteral("Import F&older..."), this, [this] {
        const QString folder = prompts_->chooseFolder(this, QStringLiteral("Import Folder"));
        if (!folder.isEmpty())
            importPaths({folder}, current_);
    });
    file->addSeparator();
    addToPlaylistMenu_ = file->addMenu(QStringLiteral("&Add to Playlist"));
    connect(addToPlaylistMenu_, &QMenu::aboutToShow, this,
            [this] { fillAddToPlaylistMenu(addToPlaylistMenu_); });
    removeAction_ = file->addAction(QStringLiteral("&Remove from Playlist"), this,
                                    &HostWindow::removeSelectionFromPlaylist);
    deleteAction_ = file->addAction(QStringLiteral("&Delete from Library"), this,
                                    &HostWindow::deleteSelectionFromLibrary);
    // The Delete key in the table: out of the playlist shown when it is one
    // of the person's own, else out of the library (each asks first).
    auto* deleteKey = new QAction(this);
    deleteKey->setShortcut(QKeySequence::Delete);
    // WidgetShortcut limits Delete to the table having focus, so the key still edits text in the
    // search field.
    deleteKey->setShortcutContext(Qt::WidgetShortcut);
    table_->addAction(deleteKey);
    connect(deleteKey, &QAction::triggered, this, [this] {
        if (hasCurrent_ && current_.role == PlaylistRole::User)
            removeSelectionFromPlaylist();
        else
            deleteSelectionFromLibrary();
    });
    file->addSeparator();
    convertAction_ =
        file->addAction(QStringLiteral("Create &Version"), this, &HostWindow::convertSelection);
    QMenu* encoders = file->addMenu(QStringLiteral("&Encoder"));
    // The names are string literals, so the captured pointers stay valid. They must match the
    // host's encoder names, since updateEncoderActions checks actions by comparing text.
    for (const char* name : {"AAC Encoder", "MP3 Encoder", "WAV Encoder"}) {
        QAction* action = encoders->addAction(QString::fromLatin1(name));
        action->setCheckable(true);
        connect(action, &QAction::triggered, this,
                [this, name] { chooseEncoder(QString::fromLatin1(name)); });
        encoderActions_.push_back(action);
    }
    connect(encoders, &QMenu::aboutToShow, this, &HostWindow::updateEncoderActions);
    file->addSeparator();
    file->addAction(QStringLiteral("Insert Disc &Image..."), this, &HostWindow::insertDiscImage);
    ejectAction_ = file->addAction(QStringLiteral("E&ject Disc"), this, &HostWindow::ejectDisc);
    file->addAction(QStringLiteral("Attach De&vice Folder..."), this,
                    &HostWindow::attachDeviceFolder);
    detachAction_ =
        file->addAction(QStringLiteral("De&tach Device"), this, &HostWindow::detachDevice);
    file->addSeparator();
    file->addAction(QStringLiteral("&Close Window"), QKeySequence::Close, this, &QWidget::close);

    QMenu* controls = menuBar()->addMenu(QStringLiteral("&Controls"));
    // The shortcut clicks the player bar's own button, so both behave alike.
    controls->addAction(QStringLiteral("&Play/Pause"), QKeySequence(Qt::CTRL | Qt::Key_Space),
                        player_->playButton(), &QPushButton::click);
    controls->addAction(QStringLiteral("&Stop"), QKeySequence(Qt::CTRL | Qt::Key_Period), this,
                        [this] {
                            app_->Stop();
                            player_->refresh();
                        });
    controls->addSeparator();
    controls->addAction(QStringLiteral("Show &Current Song"), QKeySequence(Qt::CTRL | Qt::Key_L),
                        this, [this] {
                            const int row = trackModel_->rowOfTrack(trackModel_->currentTrack());
                            // A negative row means the current song is not in the table, for
                            // example because another playlist or search is shown.
                            if (row >= 0)
                                table_->scrollTo(trackModel_->index(row, 0));
                        });
    QMenu* view = menuBar()->addMenu(QStringLiteral("&View"));
    view->addAction(QStringLiteral("&Refresh"), QKeySequence::Refresh, this, [this] {
        reloadSources();
        // Sources are reloaded before the tracks, which are read again with the cache forgotten.
        reloadTracks(true);
    });
    view->addAction(QStringLiteral("&Search"), QKeySequence::Find, this, [this] {
        search_->setFocus();
        search_->selectAll();
    });
}

void HostWindow::buildContextMenu() {
    contextMenu_ = new QMenu(this);
    contextMenu_->addAction(QStringLiteral("Play"), this, &HostWindow::playSelection);
    contextMenu_->addSeparator();
    QMenu* add = contextMenu_->addMenu(QStringLiteral("Add to Playlist"));
    // The submenu is emptied and filled again each time it opens, so it follows the current
    // playlists.
    connect(add, &QMenu::aboutToShow, this, [this, add] { fillAddToPlaylistMenu(add); });
    // These actions are shared with the File menu, so the enabling done by updateActions and the
    // encoder text applied by updateEncoderActions hold in both menus.
    contextMenu_->addAction(removeAction_);
    contextMenu_->addAction(deleteAction_);
    contextMenu_->addSeparator();
    contextMenu_->addAction(convertAction_);
}

void HostWindow::showContextMenu(const QPoint& where) {
    // With no row selected, no menu opens.
    if (!selectedRows().empty())
        contextMenu_->popup(table_->viewport()->mapToGlobal(where));
}

void HostWindow::fillAddToPlaylistMenu(QMenu* menu) {
    menu->clear();
    for (const PlaylistEntry& entry : sourceModel_->entries()) {
        // Entries that take no songs are skipped, as is the playlist shown, so songs are never
        // offered to the playlist they are already in.
        if (!entry.takesSongs() || (hasCurrent_ && entry.ids == current_.ids))
            continue;
        menu->addAction(entry.name, this, [this, entry] { addToPlaylist(entry, selectedIds()); });
    }
    // The disabled item keeps the submenu from opening empty.
    if (menu->isEmpty())
        menu->addAction(QStringLiteral("No playlists"))->setEnabled(false);
}

// ---- What is shown ----------------------------------------------------------------

void HostWindow::reloadSources() {
    if (closing_)
        return;
    // The ids are kept because the reload replaces every entry.
    const ITObjectIDs keep = hasCurrent_ ? current_.ids : ITObjectIDs{};
    {
        // Blocking signals keeps the model reset from calling playlistChosen, which would clear
        // the search and read the tracks again.
        const QSignalBlocker block(sources_->selectionModel());
        sourceModel_->reload(*app_);
    }
    sources_->expandAll();
    // If the shown playlist still exists it is reselected without reading its songs again.
    // Otherwise the Library is chosen and read through playlistChosen; if even that is missing,
    // entryAt fails and nothing is shown.
    QModelIndex index = hasCurrent_ ? sourceModel_->indexOf(keep) : QModelIndex();
    const bool same = index.isValid();
    if (!index.isValid())
        index = sourceModel_->indexOfRole(PlaylistRole::Library);
    {
        const QSignalBlocker block(sources_->selectionModel());
        sources_->setCurrentIndex(index);
    }
    sources_->viewport()->update();
    if (same)
        sourceModel_->entryAt(index, current_);  // a renamed playlist keeps its ids
    else
        playlistChosen(index);
    updateActions();
}

bool HostWindow::showPlaylist(const ITObjectIDs& playlistIds) {
    const QModelIndex index = sourceModel_->indexOf(playlistIds);
    if (!index.isValid())
        return false;
    // Not blocked, so playlistChosen runs. The result is true only if that made the playlist
    // current, which a heading does not. A track's ids also work, since their track and database
    // parts are dropped for the comparison.
    sources_->setCurrentIndex(index);
    return hasCurrent_ &&
           current_.ids == ITObjectIDs{playlistIds.sourceID, playlistIds.playlistID, 0, 0};
}

void HostWindow::playlistChosen(const QModelIndex& index) {
    PlaylistEntry entry;
    if (!sourceModel_->entryAt(index, entry))
        return;  // a heading
    current_ = entry;
    hasCurrent_ = true;
    {
        // Cleared under a blocker so textChanged does not read the tracks as well; showTracks
        // below reads them once.
        const QSignalBlocker block(search_);
        search_->clear();
    }
    showTracks();
    updateActions();
}

void HostWindow::showTracks() {
    if (closing_)
        return;
    // With no playlist chosen, the table is given null.
    trackModel_->setTracks(hasCurrent_ ? songsOf(*app_, current_, search_->text()) : nullptr);
    // The reset cleared the table's selection: the view's own comes back.
    restoreSelection(viewSelection());
    updateStatus();
}

void HostWindow::rememberViewSelection() {
    if (!hasCurrent_)
        return;
    std::vector<int32_t> selected;
    for (const ITObjectIDs& ids : selectedIds())
        selected.push_back(ids.trackID);
    // Only track ids are stored, keyed by source and playlist, so each playlist gets back its own
    // rows when shown again.
    viewSelections_[{current_.ids.sourceID, current_.ids.playlistID}] = std::move(selected);
}

std::vector<int32_t> HostWindow::viewSelection() const {
    if (!hasCurrent_)
        return {};
    const auto found = viewSelections_.find({current_.ids.sourceID, current_.ids.playlistID});
    return found != viewSelections_.end() ? found->second : std::vector<int32_t>{};
}

void HostWindow::adoptHostSelection() {
    std::shared_ptr<IITTrackCollection> selected;
    ITObjectIDs view;
    if (app_->get_SelectedTracks(selected) == S_OK) {
        // The playlist of the first selected track becomes the view, and tracks from any other
        // playlist are skipped. For example, tracks in playlists 5, 5 and 7 give playlist 5 with
        // two rows.
        for (const auto& track : itemsOf(selected)) {
            const ITObjectIDs ids = objectIdsOf(*track);
            if (view.playlistID == 0)
                view = ITObjectIDs{ids.sourceID, ids.playlistID, 0, 0};
            if (ids.sourceID == view.sourceID && ids.playlistID == view.playlistID)
                viewSelections_[{view.sourceID, view.playlistID}].push_back(ids.trackID);
        }
    }
    // The first playlist shown on the way must not replace the host's
    // selection with its own empty one.
    adopting_ = view.playlistID != 0;
    reloadSources();
    adopting_ = false;
    // showPlaylist leads through showTracks to restoreSelection, which pushes the adopted rows
    // back to the host; when the playlist is already shown, the push is done directly.
    if (view.playlistID != 0 && !(hasCurrent_ && current_.ids == view))
        showPlaylist(view);
    else
        pushSelection();
}

void HostWindow::reloadTracks(bool forgetCache, const std::vector<int32_t>& changed) {
    if (closing_ || !hasCurrent_)
        return;
    // The rows come from the table itself rather than viewSelections_, since the same playlist
    // stays shown.
    std::vector<int32_t> selected;
    for (const ITObjectIDs& ids : selectedIds())
        selected.push_back(ids.trackID);
    // forgetCache and the changed ids go to the model, which decides what to read again.
    trackModel_->setTracks(songsOf(*app_, current_, search_->text()), forgetCache, changed);
    restoreSelection(selected);
    updateStatus();
}

// Selects again the rows of songs that were selected before a reload (those
// still there); the host is told when that differs from what it has.
void HostWindow::restoreSelection(const std::vector<int32_t>& trackIds) {
    if (trackIds.empty()) {
        // With nothing wanted, the table's current selection (empty after a reset) is still pushed
        // so the host matches.
        pushSelection();
        return;
    }
    // The set gives quick lookups and makes duplicate ids harmless.
    const std::unordered_set<int32_t> wanted(trackIds.begin(), trackIds.end());
    QItemSelection selection;
    for (int row = 0; row < trackModel_->rowCount(); ++row) {
        if (wanted.count(trackModel_->idsAt(row).trackID) != 0)
            selection.select(trackModel_->index(row, 0), trackModel_->index(row, ColumnCount - 1));
    }
    // ClearAndSelect replaces any selection rather than adding to it.
    table_->selectionModel()->select(selection, QItemSelectionModel::ClearAndSelect);
    pushSelection();
}

std::vector<int> HostWindow::selectedRows() const {
    std::vector<int> rows;
    for (const QModelIndex& index : table_->selectionModel()->selectedRows())
        rows.push_back(index.row());
    // Sorted ascending, so ids come out in table order and the first entry is the topmost row.
    std::sort(rows.begin(), rows.end());
    return rows;
}

std::vector<ITObjectIDs> HostWindow::selectedIds() const {
    std::vector<ITObjectIDs> ids;
    for (int row : selectedRows())
        ids.push_back(trackModel_->idsAt(row));
    return ids;
}

// The host's selection is the table's, at once, with the ids of the
// playlist shown (the tracks are reached through it).
void HostWindow::pushSelection() {
    // adopting_ stops the start-up reload from overwriting the host's selection before it has been
    // taken in.
    if (closing_ || !control_ || adopting_)
        return;
    std::vector<std::shared_ptr<IITTrack>> tracks;
    std::vector<ITObjectIDs> ids;
    for (int row : selectedRows()) {
        // Rows whose track cannot be had are left out of both lists, so ids and tracks stay
        // matched.
        if (auto track = trackModel_->trackAt(row)) {
            ids.push_back(trackModel_->idsAt(row));
            tracks.push_back(std::move(track));
        }
    }
    // The host keeps its selection on disk: the same selection again (a
    // reload, each keystroke of a search with nothing selected) is not
    // written again.
    if (pushedSelection_ && ids == *pushedSelection_)
        return;
    // pushedSelection_ changes only on success, so a failed write is tried again on the next push.
    if (control_->SetSelection(tracks) == S_OK)
        pushedSelection_ = std::move(ids);
}

void HostWindow::updateStatus() {
    const int count = trackModel_->rowCount();
    // %L1 groups digits by locale, so 1234 in English reads "1,234 songs".
    QString text = count == 1 ? QStringLiteral("1 song") : QStringLiteral("%L1 songs").arg(count);
    // The total time appears only once every row is loaded, since a partial sum would be too
    // small.
    if (count > 0 && trackModel_->allLoaded())
        text +=
            QStringLiteral(", %1 total time").arg(totalTimeText(trackModel_->totalDurationMs()));
    statusCount_->setText(text);
}

void HostWindow::showWork(const QString& text, int done, int total) {
    statusWork_->setText(text);
    progress_->setRange(0, std::max(total, 0));  // 0 to 0: busy, no figure yet
    // A negative total is treated as 0. For example, done 5 with total -1 gives a range of 0 to 0
    // and a value of 0.
    progress_->setValue(std::clamp(done, 0, std::max(total, 0)));
    statusWork_->show();
    progress_->show();
    stop_->show();
}

void HostWindow::endWork() {
    statusWork_->clear();
    statusWork_->hide();
    progress_->hide();
    stop_->hide();
}

QString HostWindow::statusText() const {
    // The work text, when there is any, follows the count after " | ".
    QString text = statusCount_->text();
    if (!statusWork_->text().isEmpty())
        text += QStringLiteral(" | ") + statusWork_->text();
    return text;
}

void HostWindow::updateActions() {
    const bool any = !selectedRows().empty();
    // Songs can be removed only from the person's own playlists, and deleted from the library
    // unless a device or disc is shown.
    removeAction_->setEnabled(any && hasCurrent_ && current_.role == PlaylistRole::User);
    deleteAction_->setEnabled(any && hasCurrent_ && current_.role != PlaylistRole::Device &&
                              current_.role != PlaylistRole::Disc);
    convertAction_->setEnabled(any);
    bool disc = false, device = false;
    for (const PlaylistEntry& entry : sourceModel_->entries()) {
        disc = disc || entry.role == PlaylistRole::Disc;
        device = device || entry.role == PlaylistRole::Device;
    }
    // Eject and Detach are enabled when any disc or device entry exists, whatever is shown.
    ejectAction_->setEnabled(disc);
    detachAction_->setEnabled(device);
}

void HostWindow::updateEncoderActions() {
    std::shared_ptr<IITEncoder> encoder;
    std::string name, format;
    // On failure the previous checks and text stay as they were.
    if (closing_ || app_->get_CurrentEncoder(encoder) != S_OK || !encoder)
        return;
    encoder->get_Name(name);
    encoder->get_Format(format);
    for (QAction* action : encoderActions_)
        action->setChecked(action->text() == QString::fromStdString(name));
    // The action is named after the encoder's format; for example, a format of "MP3" gives "Create
    // MP3 Version".
    convertAction_->setText(
        QStringLiteral("Create %1 Version").arg(QString::fromStdString(format)));
}

void HostWindow::chooseEncoder(const QString& name) {
    std::shared_ptr<IITEncoderCollection> encoders;
    std::shared_ptr<IITEncoder> encoder;
    if (app_->get_Encoders(encoders) == S_OK && encoders &&
        encoders->get_ItemByName(name.toStdString(), encoder) == S_OK && encoder)
        app_->put_CurrentEncoder(encoder);
    // This runs even when the choice failed, because triggering a checkable action toggles its
    // check mark; re-syncing restores the host's actual encoder.
    updateEncoderActions();
}

void HostWindow::libraryChanged(const LibraryChange& change) {
    if (closing_)
        return;
    // Changes are merged into the pending batch by the same rules as a single event.
    pendingChange_.add(change);
    // Not restarted by each change: a long run of changes still shows.
    if (!libraryChangeDelay_.isActive())
        libraryChangeDelay_.start();
}

void HostWindow::applyLibraryChange() {
    if (closing_)
        return;
    // The batch is taken and reset in one step, leaving an empty batch for changes that arrive
    // after it.
    const LibraryChange change = std::exchange(pendingChange_, LibraryChange{});
    if ((change.kinds & ITLibraryChangePlaylists) != 0)
        reloadSources();
    // The rows read again stay where the person scrolled them.
    const int scrolled = table_->verticalScrollBar()->value();
    // When the host did not say which tracks changed, the cache is forgotten.
    reloadTracks(change.anyTrack, change.tracks);
    table_->verticalScrollBar()->setValue(scrolled);
}

// ---- Playing ----------------------------------------------------------------------

void HostWindow::rowActivated(const QModelIndex& index) {
    const auto track = trackModel_->trackAt(index.row());
    // A row whose track cannot be had does nothing.
    if (!track)
        return;
    // play returns an empty string on success; otherwise the reason is shown to the person.
    const QString why = player_->play(*track);
    if (!why.isEmpty())
        prompts_->warn(this, QString::fromUtf8(kMediaHostName), why);
}

void HostWindow::playSelection() {
    const std::vector<int> rows = selectedRows();
    // Plays the topmost selected row, or the first row when nothing is selected.
    if (!rows.empty())
        rowActivated(trackModel_->index(rows.front(), 0));
    else if (trackModel_->rowCount() > 0)
        rowActivated(trackModel_->index(0, 0));
}

// ---- Life cycle -------------------------------------------------------------------

void HostWindow::closeEvent(QCloseEvent* event) {
    if (busy_) {
        event->ignore();  // reading a disc or a device: closing waits for it
        return;
    }
    if (!closing_)
        quitHost();
    event->accept();
}

// The person closed the window: the host quits ("about to quit" goes to
// every sink, iZEL's among them, which ends the application through its own
// shutdown). Quit waits for the sinks; a sink may wait for this (UI) thread,
// so the UI thread keeps handling events while another thread quits.
void HostWindow::quitHost() {
    stopBackgroundWork();
    // The import is ended before the host is asked to quit.
    import_.reset();
    convertQueue_.clear();
    // app_ is captured by value, so the host object stays alive for the call even if the window is
    // gone first.
    runAside(QStringLiteral("Quitting..."), [app = app_] { app->Quit(); });
    events_->detach();
}

// The window is closing: its watches, the player's polling and an import
// stop.
void HostWindow::stopBackgroundWork() {
    // closing_ is set first, so every reload and push that could still run returns at once.
    closing_ = true;
    libraryChangeDelay_.stop();
    convertWatch_.stop();
    player_->stopPolling();
    if (import_)
        import_->cancel();
}

// The host is quitting (closed elsewhere): the window goes with it.
void HostWindow::hostQuitting() {
    if (closing_)
        return;
    stopBackgroundWork();
    // Detaching before close means no further event is delivered while the window closes.
    events_->detach();
    close();
}

}  // namespace hostwindow
