#pragma once

// The main window's list of the selected songs: those that would be
// enhanced, then those a run would skip, marked (dimmed, in italics) with the
// reason on hover. Name and artist, sorted by a column header click within
// each of the two groups, in the skin's colours, and never showing a
// selection of its own.

#include <QColor>
#include <QTableWidget>
#include <array>

// Sort directions of a column.
enum SortDirection : int { SORT_NONE = 0, SORT_ASCENDING = 1, SORT_DESCENDING = 2 };

// Two texts as the list compares them: upper-cased, over at most 512
// characters; negative, zero or positive.
int compareListTexts(const QString& a, const QString& b);

class DetailsList : public QTableWidget {
    Q_OBJECT
  public:
    explicit DetailsList(QWidget* parent);

    struct Row {
        QString title;
        QString artist;
        // Why a run would leave the song alone; empty for a song it enhances.
        QString skipReason;
    };
    // Replaces the rows and sorts them by the first column, ascending.
    void refill(const std::vector<Row>& rows);
    // Text and background colours of the rows.
    void setColours(const QColor& text, const QColor& background);
    // Toggles the column's direction (ascending first) and sorts by it.
    void sortByColumn(int column);

    int sortColumn() const { return sortColumn_; }
    SortDirection direction(int column) const { return directions_.at(column); }
    // Texts of a row, as shown.
    QString text(int row, int column) const;
    // The reason the row's song would be skipped; empty for one to enhance.
    QString skipReason(int row) const;

  protected:
    void resizeEvent(QResizeEvent* event) override;

  private:
    void sortNow();
    Row rowAt(int row) const;
    void showRow(int row, const Row& shown);
    void markSkipped(QTableWidgetItem& cell, const QString& reason) const;
    static void unmarkSkipped(QTableWidgetItem& cell);

    int sortColumn_ = 0;
    std::array<SortDirection, 2> directions_ = {SORT_NONE, SORT_NONE};
};
