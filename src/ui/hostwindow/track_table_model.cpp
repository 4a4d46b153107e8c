/*
 * Backs the track table with one Row per song of the shown collection: its 1-based position in the
 * host collection, its ids, and a pointer into the TrackFields cache. setTracks rebuilds the rows
 * and fetches every row's ids in one call, reusing cached fields. Rows without fields are read by
 * loadRows, either from data() in aligned batches of kBatch around the painted row, or by
 * loadNextChunk. A zero-interval single-shot timer re-arms loadNextChunk until every row is read,
 * then loadingFinished is emitted. Sorting first reads all rows so applySort can order them by
 * precomputed keys. unloaded_ counts the rows still unread and lets loadRows stop early.
 */
#include "ui/hostwindow/track_table_model.h"

#include <QApplication>
#include <QFont>
#include <QMimeData>
#include <QStyle>
#include <algorithm>
#include <numeric>
#include <unordered_map>

namespace hostwindow {
namespace {

// Rows read per turn of the event loop while the rest of a playlist is read.
constexpr int kChunk = 2000;

// One shared empty TrackFields. A row points at it when the host gives no track, so its fields are
// no longer null and it is not tried again. applySort also passes it to sortText to ask whether a
// column sorts by text.
const TrackFields& unreadable() {
    static const TrackFields fields;
    return fields;
}

const char* const kHeaders[ColumnCount] = {"Name",     "Artist",      "Album", "Time", "Kind",
                                           "Bit Rate", "Sample Rate", "Genre", "Year"};

// The text a column sorts by, or null for a column of numbers.
const QString* sortText(const TrackFields& f, int column) {
    switch (column) {
        case ColumnName:
            return &f.name;
        case ColumnArtist:
            return &f.artist;
        case ColumnAlbum:
            return &f.album;
        case ColumnKind:
            return &f.kind;
        case ColumnGenre:
            return &f.genre;
        default:
            return nullptr;
    }
}

int64_t sortNumber(const TrackFields& f, int column) {
    switch (column) {
        case ColumnTime:
            return f.durationMs;
        case ColumnBitRate:
            return f.bitRate;
        case ColumnSampleRate:
            return f.sampleRate;
        case ColumnYear:
            return f.year;
        default:
            return 0;
    }
}

// applySort case folds the keys before calling this, so a plain code-unit comparison is enough.
int threeWay(const QString& a, const QString& b) {
    return a.compare(b);  // both already folded: a plain comparison
}
// Gives -1, 0 or 1 without subtracting, so a large gap cannot overflow. 5 against 9 gives 0 - 1 =
// -1.
int threeWay(int64_t a, int64_t b) {
    return (a > b) - (a < b);
}

// Sorts by one key per row, computed once (case folding every text once
// rather than in each of the n log n comparisons); equal keys keep the
// playlist's order.
template <class Row, class Key>
void sortByKeys(std::vector<Row>& rows, const std::vector<Key>& keys, bool descending) {
    // Sorts a permutation of indices so that keys[a] stays matched with rows[a] during every
    // comparison, then copies the rows once. Ties fall back to position, which makes the result
    // repeatable under std::sort. Descending flips only the key test: equal keys stay in ascending
    // playlist order.
    std::vector<uint32_t> order(rows.size());
    std::iota(order.begin(), order.end(), 0u);
    std::sort(order.begin(), order.end(), [&](uint32_t a, uint32_t b) {
        const int c = threeWay(keys[a], keys[b]);
        if (c != 0)
            return descending ? c > 0 : c < 0;
        return rows[a].position < rows[b].position;
    });
    std::vector<Row> sorted;
    sorted.reserve(rows.size());
    for (uint32_t i : order)
        sorted.push_back(rows[i]);
    rows.swap(sorted);
}

}  // namespace

TrackTableModel::TrackTableModel(std::shared_ptr<IMediaHostControl> control, QObject* parent)
    : QAbstractTableModel(parent), control_(std::move(control)) {
    // Each start() queues a single loadNextChunk after pending events, so painting and input run
    // between chunks.
    chunkTimer_.setSingleShot(true);
    chunkTimer_.setInterval(0);
    connect(&chunkTimer_, &QTimer::timeout, this, &TrackTableModel::loadNextChunk);
}

void TrackTableModel::setTracks(std::shared_ptr<IITTrackCollection> tracks, bool forgetCache,
                                const std::vector<int32_t>& changed) {
    beginResetModel();
    // Stops any queued chunk so loadNextChunk does not run against rows that are about to be
    // replaced.
    chunkTimer_.stop();
    tracks_ = std::move(tracks);
    rows_.clear();
    // The cache is cleared or thinned before the rows look it up, so the changed tracks are read
    // fresh from the host.
    if (forgetCache)
        cache_.clear();
    for (int32_t trackId : changed)
        cache_.forget(trackId);
    int32_t count = 0;
    // A null collection or a failed count gives zero rows.
    if (tracks_ && tracks_->get_Count(count) != S_OK)
        count = 0;
    rows_.resize(static_cast<size_t>(count));
    for (int32_t i = 0; i < count; ++i)
        rows_[static_cast<size_t>(i)].position = i + 1;
    unloaded_ = count;
    // Every row's ids in one call: the rows of songs already read need no
    // more host calls.
    std::vector<ITObjectIDs> ids;
    // Ids are used only when the bulk call returns exactly one per row. Otherwise trackID stays 0
    // and loadRows takes the ids from each track. Every cache hit here already counts as read.
    if (count > 0 && control_->GetCollectionIds(tracks_, ids) == S_OK &&
        ids.size() == rows_.size()) {
        for (size_t i = 0; i < rows_.size(); ++i) {
            Row& row = rows_[i];
            row.ids = {ids[i].sourceID, ids[i].playlistID, ids[i].trackID, ids[i].databaseID};
            row.fields = cache_.find(row.ids.trackID);
            if (row.fields != nullptr)
                --unloaded_;
        }
    }
    nextChunk_ = 0;
    // With a sort column already chosen, every row is read now so the new rows come out sorted
    // inside the reset. unloaded_ is then 0 and no timer starts.
    if (sortColumn_ >= 0 && count > 0) {
        loadAll();
        applySort();
    }
    endResetModel();
    // An empty or fully cached collection reports loadingFinished at once.
    if (unloaded_ > 0)
        chunkTimer_.start();
    else
        emit loadingFinished();
}

void TrackTableModel::clear() {
    // Keeps the cache, the sort column and the current track.
    setTracks(nullptr);
}

std::shared_ptr<IITTrack> TrackTableModel::trackAt(int row) const {
    std::shared_ptr<IITTrack> track;
    // Goes through the row's host position, so the track matches the row even after sorting.
    if (!tracks_ || row < 0 || row >= rowCount() ||
        tracks_->get_Item(rows_[static_cast<size_t>(row)].position, track) != S_OK)
        return nullptr;
    return track;
}

ITObjectIDs TrackTableModel::idsAt(int row) const {
    if (row < 0 || row >= rowCount())
        return ITObjectIDs{};
    // trackID 0 means the bulk id call gave nothing for this row; reading the row takes its ids
    // from the track.
    if (rows_[static_cast<size_t>(row)].ids.trackID == 0)
        loadRows(row, 1);
    return rows_[static_cast<size_t>(row)].ids;
}

int TrackTableModel::rowOfTrack(int32_t trackId) const {
    // 0 means no track. Returning here also keeps it from matching rows whose ids are still
    // unknown. The first matching row wins.
    if (trackId == 0)
        return -1;
    for (size_t i = 0; i < rows_.size(); ++i)
        if (rows_[i].ids.trackID == trackId)
            return static_cast<int>(i);
    return -1;
}

void TrackTableModel::setCurrentTrack(int32_t trackId) {
    if (trackId == currentTrack_)
        return;
    // Both the old and the new row are repainted so bold and the icon move together. Rows not
    // shown (-1) are skipped.
    const int before = rowOfTrack(currentTrack_);
    currentTrack_ = trackId;
    const int after = rowOfTrack(currentTrack_);
    for (int row : {before, after})
        if (row >= 0)
            emit dataChanged(index(row, 0), index(row, ColumnCount - 1));
}

void TrackTableModel::loadAll() {
    loadRows(0, rowCount());
}

int64_t TrackTableModel::totalDurationMs() const {
    int64_t total = 0;
    // Unread rows add nothing, so the sum is partial until allLoaded().
    for (const Row& row : rows_)
        if (row.fields != nullptr)
            total += row.fields->durationMs;
    return total;
}

void TrackTableModel::loadRows(int first, int count) const {
    // The range is clamped to the rows, and the loop ends as soon as nothing is left unread.
    const int end = std::min(first + count, static_cast<int>(rows_.size()));
    for (int i = std::max(first, 0); i < end && unloaded_ > 0; ++i) {
        Row& row = rows_[static_cast<size_t>(i)];
        if (row.fields != nullptr)
            continue;
        // The row is counted as read and given the empty fields before the host is asked. A
        // failing track is then never retried, and unloaded_ still reaches zero.
        --unloaded_;
        row.fields = &unreadable();
        std::shared_ptr<IITTrack> track;
        if (tracks_->get_Item(row.position, track) != S_OK || !track)
            continue;
        // Ids from the bulk call are kept; only missing ones are taken from the track.
        if (row.ids.trackID == 0)
            row.ids = objectIdsOf(*track);
        // Another playlist may already have read this track, which saves a GetTrackInfo call.
        if (const TrackFields* cached = cache_.find(row.ids.trackID)) {
            row.fields = cached;
            continue;
        }
        TrackInfo info;
        if (control_->GetTrackInfo(track, info) == S_OK)
            row.fields = &cache_.put(row.ids.trackID, trackFieldsOf(info));
    }
}

void TrackTableModel::loadNextChunk() {
    // With 5000 rows: rows 0–1999, then 2000–3999, then 4000–4999, after which nextChunk_ is 6000.
    // loadAll sweeps anything left before loadingFinished.
    loadRows(nextChunk_, kChunk);
    nextChunk_ += kChunk;
    if (unloaded_ > 0 && nextChunk_ < rowCount()) {
        chunkTimer_.start();
        return;
    }
    loadAll();
    emit loadingFinished();
}

int TrackTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : static_cast<int>(rows_.size());
}

int TrackTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : ColumnCount;
}

QVariant TrackTableModel::display(const Row& row, int column) const {
    // Callers must have loaded the row; data() does so first.
    const TrackFields& f = *row.fields;
    switch (column) {
        case ColumnName:
            return f.name;
        case ColumnArtist:
            return f.artist;
        case ColumnAlbum:
            return f.album;
        case ColumnTime:
            return durationText(f.durationMs);
        case ColumnKind:
            return f.kind;
        case ColumnBitRate:
            return bitRateText(f.bitRate);
        case ColumnSampleRate:
            return sampleRateText(f.sampleRate);
        case ColumnGenre:
            return f.genre;
        case ColumnYear:
            return f.year > 0 ? QString::number(f.year) : QString();
        default:
            return QVariant();
    }
}

QVariant TrackTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= rowCount())
        return QVariant();
    const int row = index.row();
    // Reads the aligned block holding this row: row 600 with kBatch 256 reads rows 512–767.
    if (rows_[static_cast<size_t>(row)].fields == nullptr)
        loadRows(row - row % kBatch, kBatch);
    const Row& r = rows_[static_cast<size_t>(row)];
    // currentTrack_ 0 matches nothing, even rows whose ids are still unknown.
    const bool current = currentTrack_ != 0 && r.ids.trackID == currentTrack_;
    switch (role) {
        case Qt::DisplayRole:
            return display(r, index.column());
        case Qt::TextAlignmentRole: {
            const int c = index.column();
            // Number columns are right-aligned and text columns left-aligned.
            const bool number =
                c == ColumnTime || c == ColumnBitRate || c == ColumnSampleRate || c == ColumnYear;
            return QVariant::fromValue(Qt::AlignVCenter |
                                       (number ? Qt::AlignRight : Qt::AlignLeft));
        }
        case Qt::FontRole:
            if (current) {
                QFont font;
                font.setBold(true);
                return font;
            }
            return QVariant();
        case Qt::DecorationRole:
            if (current && index.column() == ColumnName)
                return QApplication::style()->standardIcon(QStyle::SP_MediaVolume);
            return QVariant();
        default:
            return QVariant();
    }
}

QVariant TrackTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation != Qt::Horizontal || section < 0 || section >= ColumnCount)
        return QAbstractTableModel::headerData(section, orientation, role);
    if (role == Qt::DisplayRole)
        return QString::fromLatin1(kHeaders[section]);
    return QVariant();
}

Qt::ItemFlags TrackTableModel::flags(const QModelIndex& index) const {
    if (!index.isValid())
        return Qt::NoItemFlags;
    return Qt::ItemIsEnabled | Qt::ItemIsSelectable | Qt::ItemIsDragEnabled;
}

void TrackTableModel::sort(int column, Qt::SortOrder order) {
    if (column < 0 || column >= ColumnCount)
        return;
    // Stored even for an empty table, so the next setTracks sorts.
    sortColumn_ = column;
    sortOrder_ = order;
    if (rows_.empty())
        return;
    emit layoutAboutToBeChanged({}, QAbstractItemModel::VerticalSortHint);
    const QModelIndexList before = persistentIndexList();
    // Positions are unique per row, so they identify rows across the reorder and let persistent
    // indexes (selection, current) be moved to their new rows.
    std::vector<int32_t> positions;
    positions.reserve(static_cast<size_t>(before.size()));
    for (const QModelIndex& index : before)
        positions.push_back(rows_[static_cast<size_t>(index.row())].position);
    // applySort dereferences every row's fields, so all rows must be read first.
    loadAll();
    applySort();
    std::unordered_map<int32_t, int> rowOfPosition;
    rowOfPosition.reserve(rows_.size());
    for (size_t i = 0; i < rows_.size(); ++i)
        rowOfPosition.emplace(rows_[i].position, static_cast<int>(i));
    QModelIndexList after;
    after.reserve(before.size());
    for (qsizetype i = 0; i < before.size(); ++i)
        after.push_back(
            index(rowOfPosition[positions[static_cast<size_t>(i)]], before[i].column()));
    changePersistentIndexList(before, after);
    emit layoutChanged({}, QAbstractItemModel::VerticalSortHint);
}

void TrackTableModel::applySort() {
    const bool descending = sortOrder_ == Qt::DescendingOrder;
    // The empty fields serve as a probe: a non-null text pointer means the column sorts by text.
    // Each text key is case folded once.
    if (sortText(unreadable(), sortColumn_) != nullptr) {
        std::vector<QString> keys;
        keys.reserve(rows_.size());
        for (const Row& row : rows_)
            keys.push_back(sortText(*row.fields, sortColumn_)->toCaseFolded());
        sortByKeys(rows_, keys, descending);
    } else {
        std::vector<int64_t> keys;
        keys.reserve(rows_.size());
        for (const Row& row : rows_)
            keys.push_back(sortNumber(*row.fields, sortColumn_));
        sortByKeys(rows_, keys, descending);
    }
}

QStringList TrackTableModel::mimeTypes() const {
    return {QString::fromLatin1(kTrackIdsMime)};
}

QMimeData* TrackTableModel::mimeData(const QModelIndexList& indexes) const {
    QStringList lines;
    std::vector<int> rows;
    // Only column-0 indexes count, so a row selected across all columns gives one line. Rows are
    // sorted by view row so the drop keeps the table's order.
    for (const QModelIndex& index : indexes)
        if (index.isValid() && index.column() == 0)
            rows.push_back(index.row());
    std::sort(rows.begin(), rows.end());
    for (int row : rows) {
        const ITObjectIDs ids = idsAt(row);
        // One line per row such as "1:5:42:1007" (source, playlist, track, database). idsAt may
        // read the row from the host first.
        lines << QStringLiteral("%1:%2:%3:%4")
                     .arg(ids.sourceID)
                     .arg(ids.playlistID)
                     .arg(ids.trackID)
                     .arg(ids.databaseID);
    }
    // Qt's drag code takes ownership of the returned QMimeData.
    auto* mime = new QMimeData;
    mime->setData(QString::fromLatin1(kTrackIdsMime), lines.join(QLatin1Char('\n')).toUtf8());
    return mime;
}

}  // namespace hostwindow
