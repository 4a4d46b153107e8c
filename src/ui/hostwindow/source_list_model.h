#pragma once

// The sidebar: the host's sources and playlists as a tree. Library and Music
// first, then the attached iPods and the inserted audio CD, then the user's
// playlists inside their folders, smart playlists marked. Rows dragged from
// the track table and files dragged from elsewhere can be dropped on a
// playlist; the model only reports the drop, the window decides.

#include <QStandardItemModel>
#include <QStringList>
#include <functional>
#include <vector>

#include "mediahost/api/itunes.h"
#include "ui/hostwindow/host_access.h"

namespace hostwindow {

enum class PlaylistRole { Library, Music, User, Folder, Smart, Device, Disc };

struct PlaylistEntry {
    ITObjectIDs ids;  // (source, playlist, 0, 0)
    PlaylistRole role = PlaylistRole::User;
    QString name;
    // User playlists (not smart, not folders) take songs.
    bool takesSongs() const { return role == PlaylistRole::User; }
};

class SourceListModel : public QStandardItemModel {
    Q_OBJECT

  public:
    explicit SourceListModel(QObject* parent = nullptr);

    // Reads every source and playlist from the host again.
    void reload(IiTunes& app);

    // The playlist of an item; false for a heading.
    bool entryAt(const QModelIndex& index, PlaylistEntry& entry) const;
    QModelIndex indexOf(const ITObjectIDs& playlistIds) const;
    // The first item of that role (Library, Music), or an invalid index.
    QModelIndex indexOfRole(PlaylistRole role) const;
    std::vector<PlaylistEntry> entries() const;

    QStringList mimeTypes() const override;
    Qt::DropActions supportedDropActions() const override { return Qt::CopyAction; }
    bool canDropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                         const QModelIndex& parent) const override;
    bool dropMimeData(const QMimeData* data, Qt::DropAction action, int row, int column,
                      const QModelIndex& parent) override;

  signals:
    void tracksDropped(const hostwindow::PlaylistEntry& target,
                       const std::vector<ITObjectIDs>& tracks);
    void filesDropped(const hostwindow::PlaylistEntry& target, const QStringList& paths);

  private:
    QModelIndex findEntry(const std::function<bool(const PlaylistEntry&)>& wanted) const;
    QStandardItem* heading(const QString& text);
    QStandardItem* itemFor(const PlaylistEntry& entry);
    void addUserPlaylists(IITSource& source, QStandardItem* under);
};

}  // namespace hostwindow

Q_DECLARE_METATYPE(hostwindow::PlaylistEntry)
