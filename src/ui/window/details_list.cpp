#include "ui/window/details_list.h"

#include <QHeaderView>
#include <QResizeEvent>
#include <algorithm>

#include "ui/text/ui_strings.h"

namespace {

constexpr int kColumns = 2;
constexpr int kCompareChars = 512;
// Where a row keeps the reason its song would be skipped.
constexpr int kSkipReasonRole = Qt::UserRole + 1;

}  // namespace

int compareListTexts(const QString& a, const QString& b) {
    return QString::compare(a.left(kCompareChars).toUpper(), b.left(kCompareChars).toUpper(),
                            Qt::CaseSensitive);
}

DetailsList::DetailsList(QWidget* parent) : QTableWidget(0, kColumns, parent) {
    setObjectName(QStringLiteral("detailsList"));
    setHorizontalHeaderLabels(
        {QString::fromStdString(uiString(STR_NAME)), QString::fromStdString(uiString(STR_ARTIST))});
    verticalHeader()->hide();
    horizontalHeader()->setSectionsClickable(true);
    horizontalHeader()->setHighlightSections(false);
    horizontalHeader()->setSectionResizeMode(QHeaderView::Interactive);
    setShowGrid(true);
    setFrameShape(QFrame::Box);
    setSelectionBehavior(QAbstractItemView::SelectRows);
    // The list shows what would be enhanced; the user picks songs in the
    // host, never here.
    setSelectionMode(QAbstractItemView::NoSelection);
    setEditTriggers(QAbstractItemView::NoEditTriggers);
    setFocusPolicy(Qt::NoFocus);
    setWordWrap(false);
    // Rows as tall as their text, like a report list.
    verticalHeader()->setSectionResizeMode(QHeaderView::Fixed);
    verticalHeader()->setDefaultSectionSize(fontMetrics().height() + 6);
    connect(horizontalHeader(), &QHeaderView::sectionClicked, this, &DetailsList::sortByColumn);
}

void DetailsList::refill(const std::vector<Row>& rows) {
    setUpdatesEnabled(false);
    setRowCount(0);
    setRowCount(static_cast<int>(rows.size()));
    for (int r = 0; r < static_cast<int>(rows.size()); ++r) {
        setItem(r, 0, new QTableWidgetItem);
        setItem(r, 1, new QTableWidgetItem);
        showRow(r, rows[static_cast<size_t>(r)]);
    }
    sortColumn_ = 0;
    directions_[0] = SORT_ASCENDING;
    sortNow();
    setUpdatesEnabled(true);
}

void DetailsList::setColours(const QColor& text, const QColor& background) {
    QPalette colours = palette();
    for (QPalette::ColorGroup group : {QPalette::Active, QPalette::Inactive}) {
        colours.setColor(group, QPalette::Text, text);
        colours.setColor(group, QPalette::Base, background);
        colours.setColor(group, QPalette::Window, background);
    }
    setPalette(colours);
    // The grid, border and column headers in shades of the same two colours,
    // so the list sits in the skin rather than in the desktop's style.
    const bool dark = background.lightness() < 128;
    const QColor header = dark ? background.lighter(135) : background.darker(112);
    const QColor line = dark ? background.lighter(170) : background.darker(135);
    setStyleSheet(QStringLiteral("QTableWidget { background: %1; color: %2; gridline-color: %3;"
                                 " border: 1px solid %3; }"
                                 "QHeaderView::section { background: %4; color: %2; border: 0;"
                                 " border-right: 1px solid %3; border-bottom: 1px solid %3;"
                                 " padding: 2px 6px; }")
                      .arg(background.name(), text.name(), line.name(), header.name()));
}

void DetailsList::sortByColumn(int column) {
    if (column < 0 || column >= kColumns)
        return;
    SortDirection& direction = directions_[static_cast<size_t>(column)];
    direction = direction == SORT_ASCENDING ? SORT_DESCENDING : SORT_ASCENDING;
    sortColumn_ = column;
    sortNow();
}

QString DetailsList::text(int row, int column) const {
    const QTableWidgetItem* cell = item(row, column);
    return cell != nullptr ? cell->text() : QString();
}

QString DetailsList::skipReason(int row) const {
    const QTableWidgetItem* cell = item(row, 0);
    return cell != nullptr ? cell->data(kSkipReasonRole).toString() : QString();
}

DetailsList::Row DetailsList::rowAt(int row) const {
    return {text(row, 0), text(row, 1), skipReason(row)};
}

void DetailsList::showRow(int row, const Row& shown) {
    const bool skipped = !shown.skipReason.isEmpty();
    const QString texts[] = {shown.title, shown.artist};
    for (int c = 0; c < kColumns; ++c) {
        QTableWidgetItem* cell = item(row, c);
        cell->setText(texts[c]);
        // Most rows are songs to enhance, in the list's own look: only a cell
        // that showed a skipped song before needs its marks taken off.
        if (skipped)
            markSkipped(*cell, shown.skipReason);
        else if (cell->data(kSkipReasonRole).isValid())
            unmarkSkipped(*cell);
    }
}

// A skipped song's cell: dimmed, in italics, its reason as tooltip and as
// the description a screen reader reads.
void DetailsList::markSkipped(QTableWidgetItem& cell, const QString& reason) const {
    const QString tip = QStringLiteral("Skipped: ") + reason;
    QColor colour = palette().color(QPalette::Text);
    colour.setAlpha(140);
    cell.setData(kSkipReasonRole, reason);
    cell.setToolTip(tip);
    cell.setData(Qt::AccessibleDescriptionRole, tip);
    cell.setForeground(colour);
    QFont font = cell.font();
    font.setItalic(true);
    cell.setFont(font);
}

void DetailsList::unmarkSkipped(QTableWidgetItem& cell) {
    for (int role : {kSkipReasonRole, int(Qt::ToolTipRole), int(Qt::AccessibleDescriptionRole),
                     int(Qt::ForegroundRole), int(Qt::FontRole)})
        cell.setData(role, QVariant());
}

void DetailsList::sortNow() {
    // Sorted here rather than by the view, so that the comparison is the
    // list's own and equal rows keep their order. The songs to enhance stay
    // above the skipped ones.
    std::vector<Row> rows;
    rows.reserve(static_cast<size_t>(rowCount()));
    for (int r = 0; r < rowCount(); ++r)
        rows.push_back(rowAt(r));
    const bool descending = directions_[static_cast<size_t>(sortColumn_)] == SORT_DESCENDING;
    const int column = sortColumn_;
    std::stable_sort(rows.begin(), rows.end(), [&](const Row& a, const Row& b) {
        if (a.skipReason.isEmpty() != b.skipReason.isEmpty())
            return a.skipReason.isEmpty();
        const int order =
            column == 0 ? compareListTexts(a.title, b.title) : compareListTexts(a.artist, b.artist);
        return descending ? order > 0 : order < 0;
    });
    for (int r = 0; r < static_cast<int>(rows.size()); ++r)
        showRow(r, rows[static_cast<size_t>(r)]);
}

void DetailsList::resizeEvent(QResizeEvent* event) {
    QTableWidget::resizeEvent(event);
    const int width = viewport()->width() / kColumns;
    for (int c = 0; c < kColumns; ++c)
        setColumnWidth(c, width);
}
