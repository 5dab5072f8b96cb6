#pragma once

#include <QList>
#include <QMap>
#include <QString>
#include <QTableView>

class BillGridModel;
class QLineEdit;

/** One column of a bill's entry grid. */
struct BillGridColumn
{
    QString title;
    int width = 40;
    bool editable = false;
    /** Holds numbers: right-aligned; typed characters limited to digits, "-" and "."; editing keys pass. */
    bool numeric = false;
    /** Written by the bill's recomputation from the other cells, whatever was typed into it. */
    bool derived = false;
};

/**
 * The entry grid of the bill windows (`strGrid`): rows of text cells under a
 * heading row, column 0 holding each row's line number.
 *
 * Rows are indexed from 0 as in Qt; the line number (`SH`) in column 0 is the
 * line's key and travels with its row: removing a row moves the rows below
 * up together with their numbers, a new row is numbered one above the last
 * row. Column 0 is not selectable; the other columns are editable as their
 * BillGridColumn says, with the in-place editor opened as soon as an
 * editable cell becomes current. What the user types reaches the cell at
 * every keystroke (cellEdited), so a bill can recompute as keys are released.
 */
class BillGrid : public QTableView
{
    Q_OBJECT
public:
    explicit BillGrid(QWidget *parent = nullptr);
    ~BillGrid() override;

    static constexpr int DefaultRows = 50;
    static constexpr int RowHeight = 25;
    static constexpr int HeadingHeight = 30;

    /** Sets the columns; the rows are emptied. */
    void setColumns(const QList<BillGridColumn> &columns);
    int columnCount() const;
    int rowCount() const;
    QString title(int column) const;
    bool isNumericColumn(int column) const;

    QString text(int row, int column) const;
    /** Sets a cell; not reported as cellEdited. */
    void setText(int row, int column, const QString &text);
    /** Column 0 read as a number; 0 when it is none. */
    int lineNumber(int row) const;
    /** True when every cell after column 0 is blank. */
    bool isRowEmpty(int row) const;

    /** `count` empty rows numbered `first`, `first` + 1 ... */
    void resetRows(int count, int first = 1);
    /** Empties the cells after column 0. */
    void clearRow(int row);
    /** Appends an empty row numbered one above the last row's number (1 in an empty grid); returns it. */
    int appendRow();
    /** Removes the row; the rows below move up with their numbers. */
    void removeRowAt(int row);

    /**
     * What the user has put into the grid: for each line number whose row is
     * not blank, the row's cells after column 0, derived columns left out.
     */
    QMap<int, QStringList> inputState() const;

    /** The first row whose trimmed cell equals `value` trimmed; -1 when none (or `value` is blank). */
    int findRow(int column, const QString &value) const;
    /** The first row whose cell in `column` is blank; -1 when none. */
    int firstBlankRow(int column) const;

    /**
     * The grid as tab-separated text: the heading row and every row whose
     * column 1 is not blank, each trimmed cell from column 1 on followed by
     * a tab, one line per row.
     */
    QString clipboardText() const;

    int currentRow() const;
    int currentColumn() const;
    /** Makes the cell current (its editor opens when the column is editable) and takes the focus. */
    void goToCell(int row, int column);
    /** Makes the cell current without opening its editor or taking the focus: the grid starts there when it gets the keys. */
    void markCell(int row, int column);
    /** The cell's rectangle in the viewport. */
    QRect cellRect(int row, int column) const;

    /** Enter in the grid or its editor is swallowed and reported as enterPressed. */
    void setEnterNavigation(bool on) { m_enterNavigation = on; }
    bool enterNavigation() const { return m_enterNavigation; }

    /** Closes an open in-place editor, keeping what was typed. */
    void closeOpenEditor();
    /** The in-place editor while one is open; null otherwise. */
    QLineEdit *inPlaceEditor() const;
    /** Moves the focus to the control after (or before) the grid: Tab itself walks the cells. */
    void leaveGrid(bool forward);

Q_SIGNALS:
    /** The user changed a cell's text (each keystroke in the in-place editor). */
    void cellEdited(int row, int column);
    /** A cell became current (also by the program). */
    void cellSelected(int row, int column);
    void enterPressed(int row, int column);
    /** F4 or Alt+Down on a cell: the keyboard's way to the picker of that cell. */
    void pickRequested(int row, int column);
    /** The cells moved under the viewport: floating controls follow. */
    void viewScrolled();

protected:
    void currentChanged(const QModelIndex &current, const QModelIndex &previous) override;
    void keyPressEvent(QKeyEvent *event) override;
    void focusInEvent(QFocusEvent *event) override;
    void scrollContentsBy(int dx, int dy) override;

private:
    friend class BillGridDelegate;
    void reportEnter();

    BillGridModel *m_model = nullptr;
    bool m_enterNavigation = false;
};
