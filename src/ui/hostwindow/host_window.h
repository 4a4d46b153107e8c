#pragma once

// The media host's own window: the sources and playlists on the left, the
// songs of the chosen playlist in a table, a search box, the player controls
// and a status bar. It is a client of the host's automation interface like
// any other. The rows selected in the table are the host's selection, with
// the ids of the playlist they were selected in. Closing the window quits the
// host; a host that quits closes the window.

#include <QLabel>
#include <QLineEdit>
#include <QMainWindow>
#include <QProgressBar>
#include <QTableView>
#include <QTimer>
#include <QTreeView>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <tuple>
#include <vector>

#include "mediahost/api/itunes.h"
#include "ui/hostwindow/host_access.h"
#include "ui/hostwindow/host_events.h"
#include "ui/hostwindow/import_job.h"
#include "ui/hostwindow/source_list_model.h"
#include "ui/hostwindow/user_prompts.h"

class QAction;
class QMenu;
class QToolButton;

namespace hostwindow {

class HostEvents;
class PlayerBar;
class TrackTableModel;

class HostWindow : public QMainWindow {
    Q_OBJECT

  public:
    // `prompts` null: Qt's standard dialogs.
    explicit HostWindow(std::shared_ptr<IiTunes> app, std::unique_ptr<UserPrompts> prompts = {},
                        QWidget* parent = nullptr);
    ~HostWindow() override;

    // ---- What is shown ----
    // Chooses a playlist in the sidebar (and shows its songs).
    bool showPlaylist(const ITObjectIDs& playlistIds);
    PlaylistEntry currentPlaylist() const { return current_; }
    void reloadSources();
    // Reads the shown playlist again (keeping the selection where it can).
    void reloadTracks(bool forgetCache = false, const std::vector<int32_t>& changed = {});
    QString statusText() const;

    QTreeView* sourceView() const { return sources_; }
    SourceListModel* sourceModel() const { return sourceModel_; }
    QTableView* trackView() const { return table_; }
    TrackTableModel* trackModel() const { return trackModel_; }
    QLineEdit* searchBox() const { return search_; }
    PlayerBar* playerBar() const { return player_; }

    // ---- Library work (the File menu and the context menu) ----
    void importPaths(const QStringList& paths, const PlaylistEntry& into);
    ImportJob* importJob() const { return import_.get(); }
    // Removes the selected rows from the shown user playlist, or deletes them
    // from the library (every playlist loses them; the files stay on disk).
    // After a confirmation; false when nothing was done.
    bool removeSelectionFromPlaylist();
    bool deleteSelectionFromLibrary();
    bool addToPlaylist(const PlaylistEntry& target, const std::vector<ITObjectIDs>& tracks);
    void newPlaylist();
    void newFolder();
    void newSmartPlaylist();
    void insertDiscImage();
    void ejectDisc();
    void attachDeviceFolder();
    void detachDevice();
    // Converts the selected songs, one after the other, with the host's
    // current encoder.
    void convertSelection();
    bool converting() const { return !convertQueue_.empty() || convertRunning_; }
    void playSelection();

  signals:
    // Every conversion asked for has ended.
    void conversionsDone();

  protected:
    void closeEvent(QCloseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

  private:
    void buildWidgets();
    void connectParts();
    void buildMenus();
    void buildContextMenu();
    void playlistChosen(const QModelIndex& index);
    void showTracks();
    void pushSelection();
    void restoreSelection(const std::vector<int32_t>& trackIds);
    // Each playlist view keeps the rows the person selected in it: they are
    // remembered at every change and given back when the view is shown again.
    void rememberViewSelection();
    std::vector<int32_t> viewSelection() const;
    // A window opened on a host that has a selection (a host restarted)
    // shows that selection's playlist with its rows selected.
    void adoptHostSelection();
    std::vector<int> selectedRows() const;
    std::vector<ITObjectIDs> selectedIds() const;
    void updateStatus();
    // The status bar's work line: a text, a progress bar (total 0: busy)
    // and the Stop button.
    void showWork(const QString& text, int done, int total);
    void endWork();
    void updateActions();
    void updateEncoderActions();
    void hostQuitting();
    void stopBackgroundWork();
    void quitHost();
    // The host says the library changed: the window reads it again shortly
    // (changes close together are read once).
    void libraryChanged(const LibraryChange& change);
    void applyLibraryChange();
    void rowActivated(const QModelIndex& index);
    void showContextMenu(const QPoint& where);
    void fillAddToPlaylistMenu(QMenu* menu);
    void importFinished();
    void startNextConversion();
    void conversionEnded();
    void chooseEncoder(const QString& name);
    void runAside(const QString& what, const std::function<void()>& work);
    std::shared_ptr<IITSource> sourceOfKind(ITSourceKind kind, const PlaylistEntry* preferred);

    std::shared_ptr<IiTunes> app_;
    std::shared_ptr<IMediaHostControl> control_;
    std::unique_ptr<UserPrompts> prompts_;
    HostEvents* events_;
    SourceListModel* sourceModel_;
    TrackTableModel* trackModel_;
    QTreeView* sources_ = nullptr;
    QTableView* table_ = nullptr;
    QLineEdit* search_ = nullptr;
    PlayerBar* player_ = nullptr;
    QLabel* statusCount_ = nullptr;
    QLabel* statusWork_ = nullptr;
    QProgressBar* progress_ = nullptr;
    QToolButton* stop_ = nullptr;
    QMenu* addToPlaylistMenu_ = nullptr;
    QMenu* contextMenu_ = nullptr;
    QAction* removeAction_ = nullptr;
    QAction* deleteAction_ = nullptr;
    QAction* convertAction_ = nullptr;
    QAction* ejectAction_ = nullptr;
    QAction* detachAction_ = nullptr;
    std::vector<QAction*> encoderActions_;
    // The host's selection as last set here; none before the first.
    std::optional<std::vector<ITObjectIDs>> pushedSelection_;
    // The selected track ids of each playlist view, by source and playlist id.
    std::map<std::pair<int32_t, int32_t>, std::vector<int32_t>> viewSelections_;
    PlaylistEntry current_;
    bool hasCurrent_ = false;
    std::unique_ptr<ImportJob> import_;
    std::deque<std::shared_ptr<IITTrack>> convertQueue_;
    std::shared_ptr<IITConvertOperationStatus> convertStatus_;
    bool convertRunning_ = false;
    QStringList convertFailures_;
    QTimer convertWatch_;
    QTimer libraryChangeDelay_;
    LibraryChange pendingChange_;
    bool adopting_ = false;  // the host's own selection is being shown: not pushed back
    bool busy_ = false;      // slow host work runs aside (runAside)
    bool closing_ = false;   // the host quits (or has quit): nothing more is asked of it
};

}  // namespace hostwindow
