#pragma once

#include "app/money.h"

#include <QHash>
#include <QTableView>

/**
 * The list grid of the program: a table view with an optional footer strip
 * under the rows (totals and the like). The footer's cells line up with the
 * columns and follow resizing, moving, hiding and horizontal scrolling.
 * What the footer shows is set by the caller.
 */
class DataGrid : public QTableView
{
    Q_OBJECT
public:
    explicit DataGrid(QWidget *parent = nullptr);

    /** Clears the footer too: its texts belonged to the old model's columns. */
    void setModel(QAbstractItemModel *model) override;

    void setFooterVisible(bool visible);
    bool isFooterVisible() const { return m_footerVisible; }
    /** Text of the footer cell under the logical column. */
    void setFooterText(int column, const QString &text);
    QString footerText(int column) const;
    void clearFooter();
    /** The footer strip (for layout checks); hidden while the footer is off. */
    QWidget *footerWidget() const;

    /**
     * Total of a column: from the model when it implements ColumnSumSource,
     * otherwise added up over every row (Money, integers, decimals, numeric text).
     */
    Money columnTotal(int column);

protected:
    void updateGeometries() override;

private:
    class Footer;
    friend class Footer;

    int footerHeight() const;
    void layoutFooter();

    Footer *m_footer = nullptr;
    QHash<int, QString> m_footerTexts;
    bool m_footerVisible = false;
};
