#pragma once

// The track table: the songs of one playlist (or of a search in it) as rows,
// read from the host in batches and kept in a cache by track id, so painting
// a cell never calls the host. The ids of all rows come in one call; songs
// already in the cache need nothing more. The others are read when they are
// first shown, and the rest in chunks from the event loop, after which the
// total time is known and sorting needs no host call.

#include <QAbstractTableModel>
#include <QTimer>
#include <cstdint>
#include <memory>
#include <vector>

#include "mediahost/api/itunes.h"
#include "ui/hostwindow/host_access.h"
#include "ui/hostwindow/track_fields.h"

namespace hostwindow {

enum TrackColumn : int {
    ColumnName,
    ColumnArtist,
    ColumnAlbum,
    ColumnTime,
    ColumnKind,
    ColumnBitRate,
    ColumnSampleRate,
    ColumnGenre,
    ColumnYear,
    ColumnCount
};

// The mime type of dragged rows: the four ids of each track, as text lines.
inline constexpr const char* kTrackIdsMime = "application/x-izel-media-host-tracks";

class TrackTableModel : public QAbstractTableModel {
    Q_OBJECT

  public:
    TrackTableModel(std::shared_ptr<IMediaHostControl> control, QObject* parent = nullptr);

    // Shows these tracks (null: none), keeping the sort order. The cache is
    // kept unless `forgetCache` (after the details of songs changed), but for
    // the tracks in `changed`, which are read again.
    void setTracks(std::shared_ptr<IITTrackCollection> tracks, bool forgetCache = false,
                   const std::vector<int32_t>& changed = {});
    void clear();

    // The track of a row, as reached through the playlist shown.
    std::shared_ptr<IITTrack> trackAt(int row) const;
    ITObjectIDs idsAt(int row) const;
    // The row showing that track (by track id), or -1.
    int rowOfTrack(int32_t trackId) const;
    // The song marked as the player's current track (0: none).
    void setCurrentTrack(int32_t trackId);
    int32_t currentTrack() const { return currentTrack_; }

    // Reads every row now (sorting and totals need them all).
    void loadAll();
    bool allLoaded() const { return unloaded_ == 0; }
    // The playing time of all rows; valid once all are loaded.
    int64_t totalDurationMs() const;

    int rowCount(const QModelIndex& parent = QModelIndex()) const override;
    int columnCount(const QModelIndex& parent = QModelIndex()) const override;
    QVariant data(const QModelIndex& index, int role = Qt::DisplayRole) const override;
    QVariant headerData(int section, Qt::Orientation orientation,
                        int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex& index) const override;
    void sort(int column, Qt::SortOrder order = Qt::AscendingOrder) override;
    QStringList mimeTypes() const override;
    QMimeData* mimeData(const QModelIndexList& indexes) const override;
    Qt::DropActions supportedDragActions() const override { return Qt::CopyAction; }

  signals:
    // Every row has been read (after setTracks, in chunks).
    void loadingFinished();

  private:
    struct Row {
        int32_t position = 0;  // in the host's collection, from 1
        ITObjectIDs ids;
        const TrackFields* fields = nullptr;  // null until read
    };
    static constexpr int kBatch = 256;

    // Reads rows [first, first + count) that are not read yet.
    void loadRows(int first, int count) const;
    void loadNextChunk();
    void applySort();
    QVariant display(const Row& row, int column) const;

    std::shared_ptr<IMediaHostControl> control_;
    std::shared_ptr<IITTrackCollection> tracks_;
    // Rows are read lazily from const data(): the cache and the read state
    // are filled in there.
    mutable std::vector<Row> rows_;
    mutable TrackCache cache_;
    mutable int unloaded_ = 0;
    int nextChunk_ = 0;
    QTimer chunkTimer_;
    int sortColumn_ = -1;
    Qt::SortOrder sortOrder_ = Qt::AscendingOrder;
    int32_t currentTrack_ = 0;
};

}  // namespace hostwindow
