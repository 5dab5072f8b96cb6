/*
 * Adds to the data list frame a left search page and a lower detail grid. Every control on the
 * page edits FSearchObj, which starts at the current month, and then calls SearchCurrent, which
 * passes the whole object to SearchRecord. OpenSearch turns a search into list conditions through
 * SearchClause::documentSearch and opens the list with them. The three approval radio buttons are
 * placed by hand over RadioGroup1 and are moved again whenever the group moves or resizes.
 */
#include "basedataleftmanager.h"

#include "app/messagebox.h"
#include "app/session.h"
#include "data/database.h"
#include "fieldcombo.h"
#include "listgrid.h"

#include <QCheckBox>
#include <QEvent>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QRadioButton>
#include <QSplitter>
#include <QTabWidget>
#include <QVBoxLayout>

TfrmBaseDataLeftManager::TfrmBaseDataLeftManager(QWidget *parent)
    : TfrmBaseDataManager(parent)
    , FSearchObj(TSearchObj::currentMonth())
{
    pgLeft = new QTabWidget(contentArea());
    pgLeft->setObjectName(QStringLiteral("pgLeft"));
    stLeft = new QWidget(pgLeft);
    stLeft->setObjectName(QStringLiteral("stLeft"));
    pgLeft->addTab(stLeft, QStringLiteral("查询信息"));

    lsbYear = new QListWidget(stLeft);
    lsbYear->setObjectName(QStringLiteral("lsbYear"));
    lsbYear->addItems(SearchClause::yearItems());
    lsbMonth = new QListWidget(stLeft);
    lsbMonth->setObjectName(QStringLiteral("lsbMonth"));
    lsbMonth->addItems(SearchClause::monthItems());
    // The lists take the height the page can spare and scroll below that: all fifteen
    // months on a tall screen, five rows at the least on a 768-pixel one.
    for (QListWidget *list : {lsbYear, lsbMonth}) {
        list->setSelectionMode(QAbstractItemView::SingleSelection);
        list->setMinimumHeight(5 * 18 + 6);
    }

    auto *fieldLabel = new QLabel(QStringLiteral("查询字段 "), stLeft);
    cbbField = new TFieldCombo(stLeft);
    cbbField->setObjectName(QStringLiteral("cbbField"));
    fieldLabel->setBuddy(cbbField);
    auto *keyLabel = new QLabel(QStringLiteral("查询内容"), stLeft);
    edtKey = new QLineEdit(stLeft);
    edtKey->setObjectName(QStringLiteral("edtKey"));
    keyLabel->setBuddy(edtKey);
    cbxLike = new QCheckBox(QStringLiteral("确精查询"), stLeft);
    cbxLike->setObjectName(QStringLiteral("cbxLike"));
    btnSearch = new QPushButton(QStringLiteral("查询(&S)"), stLeft);
    btnSearch->setObjectName(QStringLiteral("btnSearch"));
    btnSearch->setAutoDefault(false);

    RadioGroup1 = new QGroupBox(QStringLiteral("选项"), stLeft);
    RadioGroup1->setObjectName(QStringLiteral("RadioGroup1"));
    RadioGroup1->setFixedHeight(100);
    RadioGroup1->installEventFilter(this);
    // Children of the page, not of the frame: one exclusive group with any a list adds to the page.
    btnShed = new QRadioButton(QStringLiteral("查看已审核单据"), stLeft);
    btnShed->setObjectName(QStringLiteral("btnShed"));
    btnNotSh = new QRadioButton(QStringLiteral("查看未审核单据"), stLeft);
    btnNotSh->setObjectName(QStringLiteral("btnNotSh"));
    btnAll = new QRadioButton(QStringLiteral("查看全部单据"), stLeft);
    btnAll->setObjectName(QStringLiteral("btnAll"));

    auto *lists = new QHBoxLayout;
    lists->addWidget(lsbYear);
    lists->addWidget(lsbMonth);
    auto *page = new QVBoxLayout(stLeft);
    page->addLayout(lists, 1);
    page->addWidget(fieldLabel);
    page->addWidget(cbbField);
    page->addWidget(keyLabel);
    page->addWidget(edtKey);
    page->addWidget(cbxLike);
    page->addWidget(btnSearch);
    page->addWidget(RadioGroup1);

    DBGridEh1 = new ListGrid(contentArea());
    DBGridEh1->setObjectName(QStringLiteral("DBGridEh1"));
    DBGridEh1->setOddRowColor(QColor(234, 234, 234));
    DBGridEh1->setFontSize(Session::ctx().FontSize);

    // The main grid sits above DBGridEh1 on the right, with the search page on the left.
    // Collapsing is off, so no pane can be dragged down to nothing, and extra height and width go
    // to the main grid and to the right side.
    Splitter2 = new QSplitter(Qt::Vertical, contentArea());
    Splitter2->setObjectName(QStringLiteral("Splitter2"));
    Splitter2->setChildrenCollapsible(false);
    Splitter2->addWidget(DBGridMain);
    Splitter2->addWidget(DBGridEh1);
    Splitter2->setStretchFactor(0, 1);
    Splitter2->setSizes({400, 120});

    Splitter1 = new QSplitter(Qt::Horizontal, contentArea());
    Splitter1->setObjectName(QStringLiteral("Splitter1"));
    Splitter1->setChildrenCollapsible(false);
    Splitter1->addWidget(pgLeft);
    Splitter1->addWidget(Splitter2);
    Splitter1->setStretchFactor(1, 1);
    Splitter1->setSizes({269, 700});
    contentLayout()->addWidget(Splitter1);

    // The items of the current range are selected without running their clicks.
    lsbYear->setCurrentRow(int(SearchClause::yearItems().indexOf(QStringLiteral("今年"))));
    lsbMonth->setCurrentRow(QDate::currentDate().month() - 1);

    // These are connected to clicked, so only a mouse click on an item runs a search; moving
    // through the list with the keys does not.
    connect(lsbYear, &QListWidget::clicked, this, [this] { periodClicked(lsbYear); });
    connect(lsbMonth, &QListWidget::clicked, this, [this] { periodClicked(lsbMonth); });
    // The field list is cleared and refilled by FillComboBoxField on every drop-down, so it shows
    // whatever that method adds at that moment.
    connect(cbbField, &TFieldCombo::aboutToDropDown, this, [this] {
        cbbField->clear();
        FillComboBoxField();
    });
    connect(btnSearch, &QPushButton::clicked, this, &TfrmBaseDataLeftManager::btnSearchClick);
    connect(btnShed, &QRadioButton::clicked, this, [this] { setApprovalFilter(TBillState::bsComfir); });
    connect(btnNotSh, &QRadioButton::clicked, this, [this] { setApprovalFilter(TBillState::bsCancel); });
    connect(btnAll, &QRadioButton::clicked, this, [this] { setApprovalFilter(TBillState::bsAll); });
}

void TfrmBaseDataLeftManager::AddField(const QString &chName, const QString &enName)
{
    // The field is stored with the table column first and the caption second, the reverse of this
    // method's argument order.
    cbbField->addField(TFieldObj{enName, chName});
}

void TfrmBaseDataLeftManager::FormShow()
{
    // The search runs before the base FormShow, so the list is read with FSearchObj's range when
    // the form first shows.
    SearchCurrent();
    TfrmBaseDataManager::FormShow();
}

void TfrmBaseDataLeftManager::SearchCurrent()
{
    SearchRecord(FSearchObj.FBeginDate, FSearchObj.FEndDate, FSearchObj.FFieldName, FSearchObj.FFieldValue,
                 FSearchObj.FLike, FSearchObj.FBs);
}

// Builds a one-off search from the arguments and leaves FSearchObj untouched. If documentSearch
// rejects the search, the warning is shown and false is returned; otherwise the result of openList
// is returned.
bool TfrmBaseDataLeftManager::OpenSearch(const QString &ABeginDate, const QString &AEndDate,
                                         const QString &AFieldName, const QString &AFieldValue, bool ALike,
                                         TBillState ABs, const QString &dateField, const QString &approvalField)
{
    TSearchObj search;
    search.FBeginDate = ABeginDate;
    search.FEndDate = AEndDate;
    search.FFieldName = AFieldName;
    search.FFieldValue = AFieldValue;
    search.FLike = ALike;
    search.FBs = ABs;
    const SearchConditions conditions =
        SearchClause::documentSearch(baseQuery(), Session::db().dialect(), search, dateField, approvalField);
    if (!conditions.ok()) {
        ShowWarnBox(conditions.error);
        return false;
    }
    return openList(conditions.conditions);
}

void TfrmBaseDataLeftManager::periodClicked(QListWidget *list)
{
    const QListWidgetItem *item = list->currentItem();
    // A search needs a current item that is still selected. The range is searched only when
    // applyPeriodItem returns true for the item's text.
    if (!item || !item->isSelected())
        return;
    if (SearchClause::applyPeriodItem(FSearchObj, item->text()))
        SearchCurrent();
}

void TfrmBaseDataLeftManager::btnSearchClick()
{
    const std::optional<TFieldObj> field = cbbField->selectedField();
    // Both a visible caption and a field behind it are required. Otherwise the list drops down for
    // a choice and the last search stays as it was.
    if (cbbField->currentText().trimmed().isEmpty() || !field) {
        ShowInfoBox(QStringLiteral("请选择查询字段。"));
        cbbField->showPopup();
        return;
    }
    // Only the field and its text are replaced; the date range and the approval state stay as the
    // lists and radio buttons last set them. A ticked cbxLike sets FLike to false, and an unticked
    // one sets it to true.
    FSearchObj.FFieldName = field->FEnName.trimmed();
    FSearchObj.FFieldValue = edtKey->text().trimmed();
    FSearchObj.FLike = !cbxLike->isChecked();
    SearchCurrent();
}

void TfrmBaseDataLeftManager::setApprovalFilter(TBillState state)
{
    // btnShed passes bsComfir, btnNotSh passes bsCancel and btnAll passes bsAll; the rest of the
    // search is kept.
    FSearchObj.FBs = state;
    SearchCurrent();
}

void TfrmBaseDataLeftManager::placeRadioButtons()
{
    // RadioGroup1's geometry is in the coordinates of stLeft, which is also the radios' parent, so
    // the frame's rectangle can be used directly.
    const QRect frame = RadioGroup1->geometry();
    const int top = frame.top() + RadioGroup1->fontMetrics().height() + 6;
    // For example, with the fixed height of 100 and a 16-pixel font, top lies 22 pixels below the
    // frame, and each row gets max(22, (100 - 22 - 4) / 3) = 24 pixels.
    const int rowHeight = std::max(22, (frame.height() - (top - frame.top()) - 4) / 3);
    int y = top;
    for (QRadioButton *radio : {btnShed, btnNotSh, btnAll}) {
        radio->setGeometry(frame.left() + 12, y, std::max(0, frame.width() - 20), rowHeight);
        // Raised so that the buttons draw above the group box, which is their sibling rather than
        // their parent.
        radio->raise();
        y += rowHeight;
    }
}

bool TfrmBaseDataLeftManager::eventFilter(QObject *watched, QEvent *event)
{
    // Move as well as Resize is handled, because the page layout can shift the group without
    // resizing it.
    if (watched == RadioGroup1 && (event->type() == QEvent::Move || event->type() == QEvent::Resize))
        placeRadioButtons();
    return TfrmBaseDataManager::eventFilter(watched, event);
}
