/*
 * Adds a search bar to the master-data list. The bar holds a field combo, a value edit, an
 * exact-match box and a search button, and sits between the tool bar and the grid. The combo is
 * refilled from FillFieldList each time it is about to drop down. The search button checks the
 * chosen field, then passes its column name, the trimmed value and the check box state to
 * SearchByField. SearchByField builds the conditions through SearchClause and reloads the list
 * with them.
 */
#include "baseinfoleftmanager.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "data/database.h"
#include "fieldcombo.h"

#include <QCheckBox>
#include <QFrame>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TfrmBaseBaseInfoLeftManager::TfrmBaseBaseInfoLeftManager(QWidget *parent)
    : TfrmBaseBaseInfoManager(parent)
{
    auto *bar = new QFrame(this);
    bar->setObjectName(QStringLiteral("pnlSearch"));
    auto *layout = new QHBoxLayout(bar);
    layout->setContentsMargins(6, 4, 6, 4);

    auto *fieldLabel = new QLabel(QStringLiteral("查询字段 "), bar);
    cbbField = new TFieldCombo(bar);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    fieldLabel->setBuddy(cbbField);
    auto *keyLabel = new QLabel(QStringLiteral("查询内容"), bar);
    edtKey = new QLineEdit(bar);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    edtKey->setMinimumWidth(160);
    keyLabel->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("精确查询"), bar);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查找(&S)"), bar);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);

    layout->addWidget(fieldLabel);
    layout->addWidget(cbbField);
    layout->addSpacing(8);
    layout->addWidget(keyLabel);
    layout->addWidget(edtKey);
    layout->addWidget(cbxLike);
    layout->addWidget(btnSearch);
    layout->addStretch();
    // Index 1 puts the bar directly after the tool bar, which the base constructor added to
    // bodyLayout first, and before the splitter.
    bodyLayout()->insertWidget(1, bar);

    connect(cbbField, &TFieldCombo::aboutToDropDown, this, [this] {
        // Clearing before FillFieldList keeps repeated drop-downs from adding the same fields
        // again.
        cbbField->clear();
        FillFieldList();
    });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseBaseInfoLeftManager::btnSearchClick);
}

void TfrmBaseBaseInfoLeftManager::AddField(const QString &chName, const QString &enName)
{
    // The combo stores the column name together with its caption; selectedField() later returns
    // both.
    cbbField->addField(TFieldObj{enName, chName});
}

void TfrmBaseBaseInfoLeftManager::btnSearchClick()
{
    const std::optional<TFieldObj> field = cbbField->selectedField();
    // Refused when the combo text is blank or matches no listed field; the popup reopens so a
    // field can be picked.
    if (cbbField->currentText().trimmed().isEmpty() || !field) {
        ShowInfoBox(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    SearchByField(field->FEnName.trimmed(), edtKey->text().trimmed(), cbxLike->isChecked());
}

void TfrmBaseBaseInfoLeftManager::SearchByField(const QString &AFieldName, const QString &AFieldValue, bool AExact)
{
    const SearchConditions search =
        SearchClause::fieldSearch(baseQuery(), Session::db().dialect(), AFieldName.trimmed(), AFieldValue, AExact);
    // A refused search (bad date, unknown field) only warns; the rows already shown stay as they
    // were.
    if (!search.ok()) {
        ShowWarnBox(search.error);
        return;
    }
    // RefreshRecord reopens the list through openList, so these conditions become its whole
    // filter.
    RefreshRecord(search.conditions);
}
