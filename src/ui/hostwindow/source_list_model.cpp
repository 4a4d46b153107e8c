/*
 * Builds the sidebar tree of sources and playlists from the host and maps rows back to playlists.
 * reload places the host's sources under LIBRARY, DEVICES and PLAYLISTS headings. Each selectable
 * row stores a PlaylistEntry under kEntryRole, and every lookup walks the tree depth first,
 * reading that role. Drops never change the model: track ids or local files dropped on a playlist
 * row are decoded and sent out as signals, and the window is left to reload.
 */
#include "ui/hostwindow/source_list_model.h"

#include <QApplication>
#include <QMimeData>
#include <QStyle>
#include <QUrl>
#include <functional>
#include <map>

#include "ui/hostwindow/track_table_model.h"

namespace hostwindow {
namespace {

// Headings carry no data in this role, which is how the lookups tell them apart from playlists.
constexpr int kEntryRole = Qt::UserRole + 1;

// User playlists, and any role not listed, get the plain file icon.
QIcon iconOf(PlaylistRole role) {
    QStyle* style = QApplication::style();
    switch (role) {
        case PlaylistRole::Library:
            return style->standardIcon(QStyle::SP_ComputerIcon);
        case PlaylistRole::Music:
            return style->standardIcon(QStyle::SP_MediaVolume);
        case PlaylistRole::Folder:
            return style->standardIcon(QStyle::SP_DirIcon);
        case PlaylistRole::Smart:
            return style->standardIcon(QStyle::SP_FileDialogContentsView);
        case PlaylistRole::Device:
            return style->standardIcon(QStyle::SP_DriveHDIcon);
        case PlaylistRole::Disc:
            return style->standardIcon(QStyle::SP_DriveCDIcon);
        case PlaylistRole::User:
            break;
    }
    return style->standardIcon(QStyle::SP_FileIcon);
}

// A playlist without the IITUserPlaylist interface is taken to be the library playlist. The
// special kind is checked before the smart flag, so a smart Music playlist still counts as Music.
PlaylistRole roleOfUserPlaylist(IITPlaylist& playlist) {
    std::shared_ptr<IITUserPlaylist> user;
    if (playlist.QueryInterface(user) != S_OK)
        return PlaylistRole::Library;
    ITUserPlaylistSpecialKind special = ITUserPlaylistSpecialKindNone;
    VARIANT_BOOL smart = VARIANT_FALSE;
    // If these reads fail, the defaults None and false remain, giving User.
    user->get_SpecialKind(special);
    user->get_Smart(smart);
    if (special == ITUserPlaylistSpecialKindMusic)
        return PlaylistRole::Music;
    if (special == ITUserPlaylistSpecialKindFolder)
        return PlaylistRole::Folder;
    return smart == VARIANT_TRUE ? PlaylistRole::Smart : PlaylistRole::User;
}

QString nameOf(IITObject& object) {
    std::string name;
    object.get_Name(name);
    return QString::fromStdString(name);
}

}  // namespace

SourceListModel::SourceListModel(QObject* parent) : QStandardItemModel(parent) {
    // Registers PlaylistEntry with the meta-type system so it can be passed in queued signals.
    qRegisterMetaType<hostwindow::PlaylistEntry>();
}

QStandardItem* SourceListModel::heading(const QString& text) {
    auto* item = new QStandardItem(text);
    // Headings are enabled but neither selectable nor drop targets.
    item->setFlags(Qt::ItemIsEnabled);
    QFont font = item->font();
    font.setBold(true);
    item->setFont(font);
    return item;
}

QStandardItem* SourceListModel::itemFor(const PlaylistEntry& entry) {
    auto* item = new QStandardItem(iconOf(entry.role), entry.name);
    item->setData(QVariant::fromValue(entry), kEntryRole);
    Qt::ItemFlags flags = Qt::ItemIsEnabled | Qt::ItemIsSelectable;
    // Only library, music, user and smart rows are flagged as drop targets. Folders, devices and
    // discs can only be selected.
    if (entry.role == PlaylistRole::User || entry.role == PlaylistRole::Smart ||
        entry.role == PlaylistRole::Library || entry.role == PlaylistRole::Music)
        flags |= Qt::ItemIsDropEnabled;
    item->setFlags(flags);
    if (entry.role == PlaylistRole::Smart)
        item->setToolTip(QStringLiteral("Smart playlist: its songs follow its rule"));
    return item;
}

void SourceListModel::reload(IiTunes& app) {
    // clear() deletes every old item, so indexes taken before reload no longer point at anything.
    clear();
    QStandardItem* library = heading(QStringLiteral("LIBRARY"));
    QStandardItem* devices = heading(QStringLiteral("DEVICES"));
    QStandardItem* playlists = heading(QStringLiteral("PLAYLISTS"));
    for (const auto& source : sourcesOf(app)) {
        ITSourceKind kind = ITSourceKindUnknown;
        source->get_Kind(kind);
        // Library and Music playlists go under LIBRARY. The other playlists of the same source
        // form the PLAYLISTS tree.
        if (kind == ITSourceKindLibrary) {
            for (const auto& playlist : playlistsOf(*source)) {
                const PlaylistRole role = roleOfUserPlaylist(*playlist);
                if (role == PlaylistRole::Library || role == PlaylistRole::Music)
                    library->appendRow(itemFor({objectIdsOf(*playlist), role, nameOf(*playlist)}));
            }
            addUserPlaylists(*source, playlists);
        } else if (kind == ITSourceKindIPod || kind == ITSourceKindAudioCD) {
            const auto lists = playlistsOf(*source);
            if (lists.empty())
                continue;
            const PlaylistRole role =
                kind == ITSourceKindIPod ? PlaylistRole::Device : PlaylistRole::Disc;
            devices->appendRow(itemFor({objectIdsOf(*lists.front()), role, nameOf(*source)}));
        }
    }
    appendRow(library);
    // The DEVICES heading is shown only when a device or disc was found. Otherwise it is deleted,
    // since no model owns it yet.
    if (devices->rowCount() > 0)
        appendRow(devices);
    else
        delete devices;
    appendRow(playlists);
}

// User playlists inside their folders, in the host's order.
void SourceListModel::addUserPlaylists(IITSource& source, QStandardItem* under) {
    // parent holds the parent folder's playlistID, or 0 when there is none.
    struct Node {
        PlaylistEntry entry;
        int32_t parent = 0;
        QStandardItem* item = nullptr;
    };
    std::vector<Node> nodes;
    for (const auto& playlist : playlistsOf(source)) {
        const PlaylistRole role = roleOfUserPlaylist(*playlist);
        if (role == PlaylistRole::Library || role == PlaylistRole::Music)
            continue;
        Node node{{objectIdsOf(*playlist), role, nameOf(*playlist)}, 0, nullptr};
        std::shared_ptr<IITUserPlaylist> user, parent;
        if (playlist->QueryInterface(user) == S_OK && user->get_Parent(parent) == S_OK && parent)
            node.parent = objectIdsOf(*parent).playlistID;
        nodes.push_back(node);
    }
    // All items are built before any is placed, so a playlist listed before its folder still lands
    // inside it.
    std::map<int32_t, QStandardItem*> byId;
    for (Node& node : nodes) {
        node.item = itemFor(node.entry);
        // Only playlistID is used as the key, because all these nodes come from the same source.
        byId[node.entry.ids.playlistID] = node.item;
    }
    // Each node is appended in host order. A parent id not found among these playlists puts the
    // item directly under the heading.
    for (Node& node : nodes) {
        const auto parent = byId.find(node.parent);
        (parent != byId.end() ? parent->second : under)->appendRow(node.item);
    }
}

bool SourceListModel::entryAt(const QModelIndex& index, PlaylistEntry& entry) const {
    const QVariant value = index.data(kEntryRole);
    // Headings and invalid indexes hold no entry, so they give false.
    if (!value.canConvert<PlaylistEntry>())
        return false;
    entry = value.value<PlaylistEntry>();
    return true;
}

QModelIndex SourceListModel::findEntry(
    const std::function<bool(const PlaylistEntry&)>& wanted) const {
    // The walk is depth first and pre-order: a row is tested before its children, so the first
    // match in display order wins.
    std::function<QModelIndex(const QModelIndex&)> find = [&](const QModelIndex& parent) {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            PlaylistEntry entry;
            if (entryAt(child, entry) && wanted(entry))
                return child;
            if (const QModelIndex deeper = find(child); deeper.isValid())
                return deeper;
        }
        return QModelIndex();
    };
    return find(QModelIndex());
}

QModelIndex SourceListModel::indexOf(const ITObjectIDs& playlistIds) const {
    // Only the source and playlist ids are compared. The other ids in ITObjectIDs are not looked
    // at.
    return findEntry([&](const PlaylistEntry& entry) {
        return entry.ids.sourceID == playlistIds.sourceID &&
               entry.ids.playlistID == playlistIds.playlistID;
    });
}

QModelIndex SourceListModel::indexOfRole(PlaylistRole role) const {
    // Returns the first row with that role, for example the first Library row.
    return findEntry([&](const PlaylistEntry& entry) { return entry.role == role; });
}

std::vector<PlaylistEntry> SourceListModel::entries() const {
    std::vector<PlaylistEntry> out;
    // Uses the same pre-order walk as findEntry but collects every entry, including nested user
    // playlists.
    std::function<void(const QModelIndex&)> walk = [&](const QModelIndex& parent) {
        for (int row = 0; row < rowCount(parent); ++row) {
            const QModelIndex child = index(row, 0, parent);
            PlaylistEntry entry;
            if (entryAt(child, entry))
                out.push_back(entry);
            walk(child);
        }
    };
    walk(QModelIndex());
    return out;
}

QStringList SourceListModel::mimeTypes() const {
    return {QString::fromLatin1(kTrackIdsMime), QStringLiteral("text/uri-list")};
}

bool SourceListModel::canDropMimeData(const QMimeData* data, Qt::DropAction, int, int,
                                      const QModelIndex& parent) const {
    PlaylistEntry entry;
    // Only a parent row holding an entry accepts drops, so drops on a heading or at the top level
    // are refused.
    if (!data || !entryAt(parent, entry))
        return false;
    // The role is not checked here. The drop flags from itemFor decide which rows views offer as
    // targets.
    return data->hasFormat(QString::fromLatin1(kTrackIdsMime)) || data->hasUrls();
}

bool SourceListModel::dropMimeData(const QMimeData* data, Qt::DropAction action, int row,
                                   int column, const QModelIndex& parent) {
    if (!canDropMimeData(data, action, row, column, parent))
        return false;
    PlaylistEntry target;
    entryAt(parent, target);
    if (data->hasFormat(QString::fromLatin1(kTrackIdsMime))) {
        std::vector<ITObjectIDs> tracks;
        const QString text = QString::fromUtf8(data->data(QString::fromLatin1(kTrackIdsMime)));
        // Each non-empty line should be four colon-separated integers, such as 1:2:3:4. Lines with
        // another number of parts are skipped, and parts that are not numbers become 0.
        for (const QString& line : text.split(QLatin1Char('\n'), Qt::SkipEmptyParts)) {
            const QStringList parts = line.split(QLatin1Char(':'));
            if (parts.size() == 4)
                tracks.push_back(
                    {parts[0].toInt(), parts[1].toInt(), parts[2].toInt(), parts[3].toInt()});
        }
        // The signal is emitted even when no line could be parsed.
        emit tracksDropped(target, tracks);
        // Nothing moves in the model itself: the window reloads what changed.
        return false;
    }
    QStringList paths;
    // URLs that are not local files are dropped without notice. The signal still fires, possibly
    // with an empty list.
    for (const QUrl& url : data->urls())
        if (url.isLocalFile())
            paths << url.toLocalFile();
    emit filesDropped(target, paths);
    return false;
}

}  // namespace hostwindow
