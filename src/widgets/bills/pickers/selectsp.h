#pragma once

#include "data/listquery.h"
#include "masterdata/productstore.h"
#include "pickerdialog.h"

#include <QList>
#include <optional>

class QTreeWidget;
class QTreeWidgetItem;

/**
 * TfrmSelectSp: picks an enabled product, by class (tree `tvClass`) or by a
 * search over every class. Create, then ShowSpInfo() (full list) or
 * showForBarcode() (the products sharing a scanned bar code), then
 * GetSpCode() / GetSpInfo().
 */
class TfrmSelectSp : public PickerDialog
{
    Q_OBJECT
public:
    explicit TfrmSelectSp(QWidget *parent = nullptr);

    /** Loads the class tree, lists every enabled product and shows the window modally. */
    void ShowSpInfo();
    /**
     * Barcode mode (`bIsSnScan`): the class tree is loaded but the list holds
     * exactly the enabled products with this bar code; shows the window modally.
     */
    void showForBarcode(const QString &barcode);
    bool bIsSnScan() const { return m_snScan; }

    /** The chosen product's code, trimmed; empty when nothing was chosen. */
    QString GetSpCode() const { return FstrSpCode.trimmed(); }
    /** The chosen product's fields as listed when it was chosen; nullopt when nothing was chosen. */
    const std::optional<ZlSpInfo> &GetSpInfo() const { return m_chosen; }

    /**
     * Lists the enabled products that meet `where` (none: all of them), with
     * the stock total in the footer. A failure is shown; returns false then.
     */
    bool RefreshRecord(const QList<ListCondition> &where = {});

    /** What a scanned bar code brought. */
    struct BarcodePick
    {
        int matches = 0;                ///< enabled products with the code
        std::optional<ZlSpInfo> product; ///< the only match, or the one chosen among several
    };
    /**
     * The product a scanned bar code stands for: the only enabled product with
     * it, or the user's choice in a picker listing every such product (nothing
     * when the picker is left). No picker opens for none or one match. Throws
     * SalesError when the products cannot be read.
     */
    static BarcodePick pickByBarcode(const QString &barcode, QWidget *parent = nullptr);

protected:
    void takeRow(int row) override;
    void clearResult() override;
    void addRecord() override;
    void reloadAfterAdd() override { RefreshRecord(); }
    void showSearch(const ListQuery &query) override;

private:
    void loadTree();
    void listClass(QTreeWidgetItem *item);
    bool showList(const ListQuery &query, std::optional<int> listedClass);

    QTreeWidget *m_tree = nullptr;
    bool m_snScan = false;
    bool m_loadingTree = false;
    /** The class whose products the grid shows; nullopt after a search or a bar code. */
    std::optional<int> m_listedClass;
    QString FstrSpCode;
    std::optional<ZlSpInfo> m_chosen;
};
