/*
 * Builds the product import dialog. A class box and a state box follow the SpKg mapping box, and
 * chooseClass requires a class before an import can start. The class box reads the classes again
 * each time it drops down.
 */
#include "exceltosp.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "masterdata/productclassstore.h"

#include <QComboBox>

namespace {

/** The class box: the classes read again on every drop-down, the choice kept. */
class ClassCombo : public QComboBox
{
public:
    explicit ClassCombo(QWidget *parent) : QComboBox(parent) { reload(); }

    void showPopup() override
    {
        reload();
        QComboBox::showPopup();
    }

    void reload()
    {
        // The chosen class id is kept across the reload. The blank entry has id 0, so a class that
        // is no longer listed falls back to blank.
        const int chosen = currentData().toInt();
        clear();
        addItem(QString(), 0);
        try {
            for (const ZlSpClass &c : ProductClassStore(Session::db()).all())
                addItem(ProductClassStore::displayText(c.MainID, c.ClsName), c.MainID);
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
        const int at = findData(chosen);
        setCurrentIndex(chosen > 0 && at >= 0 ? at : 0);
    }
};

}

TfrmExcelToSp::TfrmExcelToSp(QWidget *parent)
    : TfrmExcelImport(ImportTarget::Products, parent)
{
    setObjectName(QStringLiteral("frmExcelToSp"));
    cbbSpClass = new ClassCombo(this);
    cbbSpClass->setObjectName(QStringLiteral("cbbSpClass"));
    buildFields({{QStringLiteral("SpKg"), QStringLiteral("所属类别"), cbbSpClass},
                 {QStringLiteral("SpKg"), QStringLiteral("使用状态"), makeStateBox(QStringLiteral("cbbSpState"))}});
}

bool TfrmExcelToSp::chooseClass(ImportOptions &options)
{
    // Only an id above 0 counts as a choice, because the blank entry carries 0.
    options.classId = cbbSpClass->currentData().toInt();
    if (options.classId > 0)
        return true;
    ShowWarnBox(ImportMessages::ChooseProductClass);
    cbbSpClass->setFocus();
    cbbSpClass->showPopup();
    return false;
}
