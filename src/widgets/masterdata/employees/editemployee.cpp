/*
 * Builds the employee editor's fields on the grid inherited from TfrmBaseInput and connects them
 * to EmployeeStore. AddRecord, EditRecord and ViewRecord each let the base class set the mode
 * first. They then fill the fields (today's date for a new employee, loadRecord otherwise) and
 * open the dialog with showModal; a failed load never shows it. On save the base class calls
 * CheckInput and then SaveNewRecord or SaveEditedRecord. These collect the fields into a
 * ZlEmployee, write it through writeRecord, apply the 设为默认经手人 box and refresh the list row.
 */
#include "editemployee.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "masterdata/employeestore.h"
#include "settings/syssetstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QDateEdit>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QPlainTextEdit>

TfrmEditEmployee::TfrmEditEmployee(QWidget *parent, SqlListModel *list)
    : TfrmBaseBaseInfoInput(parent, list)
{
    lblCode->setText(QStringLiteral("职员工号"));
    // The code label is made red here because lblCode comes from the base class rather than from
    // makeLabel with required set.
    QPalette red = lblCode->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    lblCode->setPalette(red);
    edtCode->setMinimumWidth(180);

    QGridLayout *grid = fieldGrid();
    // Each field takes two grid columns, the label and then the widget. For example, col 1 puts
    // them in grid columns 2 and 3.
    const auto place = [&](QWidget *w, const QString &caption, int row, int col, bool required = false) {
        QLabel *l = makeLabel(caption, required);
        l->setBuddy(w);
        grid->addWidget(l, row, col * 2);
        grid->addWidget(w, row, col * 2 + 1);
    };
    const auto edit = [this](const char *name) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMinimumWidth(180);
        return e;
    };
    const auto combo = [this](const char *name, const QStringList &items) {
        auto *c = new QComboBox(this);
        c->setObjectName(QLatin1String(name));
        c->addItems(items);
        // The first item is preselected, so a new record starts with the first sex and the first
        // state.
        c->setCurrentIndex(0);
        return c;
    };

    place(edtName = edit("edtName"), QStringLiteral("职员姓名"), 0, 1, true);
    place(cbbSex = combo("cbbSex", EmployeeStore::sexes()), QStringLiteral("职员性别 "), 1, 0, true);
    place(edtPhone = edit("edtPhone"), QStringLiteral("联系电话"), 1, 1);
    dDate = new QDateEdit(this);
    dDate->setObjectName(QStringLiteral("dDate"));
    dDate->setCalendarPopup(true);
    dDate->setDisplayFormat(QStringLiteral("yyyy-MM-dd"));
    dDate->setDate(QDate::currentDate());
    place(dDate, QStringLiteral("入职日期"), 2, 0, true);
    place(cbbState = combo("cbbState", {MasterState::Employed, MasterState::Left}), QStringLiteral("职员状态"), 2, 1,
          true);
    edtAddr = edit("edtAddr");
    QLabel *addrLabel = makeLabel(QStringLiteral("联系地址"));
    addrLabel->setBuddy(edtAddr);
    grid->addWidget(addrLabel, 3, 0);
    // The address spans grid columns 1 to 3, under both field columns.
    grid->addWidget(edtAddr, 3, 1, 1, 3);
    mmNote = new QPlainTextEdit(this);
    mmNote->setObjectName(QStringLiteral("mmNote"));
    mmNote->setFixedHeight(60);
    // Tab moves to the next widget instead of inserting a tab character into the note.
    mmNote->setTabChangesFocus(true);
    QLabel *noteLabel = makeLabel(QStringLiteral("备注说明 "));
    noteLabel->setBuddy(mmNote);
    grid->addWidget(noteLabel, 4, 0, Qt::AlignTop);
    grid->addWidget(mmNote, 4, 1, 1, 3);
    btnDefault = new QCheckBox(QStringLiteral("设为默认经手人"), this);
    btnDefault->setObjectName(QStringLiteral("btnDefault"));
    grid->addWidget(btnDefault, 5, 1);
}

void TfrmEditEmployee::AddRecord()
{
    TfrmBaseBaseInfoInput::AddRecord();
    // Sets the hire date to today after the base class has cleared the dialog.
    dDate->setDate(QDate::currentDate());
    showModal(edtCode);
}

void TfrmEditEmployee::EditRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::EditRecord(ACode);
    // On a failed load the message has already been shown, and the dialog is never opened.
    if (loadRecord(ACode))
        showModal(edtName);
}

void TfrmEditEmployee::ViewRecord(const QString &ACode)
{
    TfrmBaseBaseInfoInput::ViewRecord(ACode);
    if (loadRecord(ACode))
        showModal(btnClose);
}

bool TfrmEditEmployee::loadRecord(const QString &code)
{
    std::optional<ZlEmployee> e;
    try {
        e = EmployeeStore(Session::db()).load(code);
    } catch (const SalesError &err) {
        ShowErrorBox(err.message());
        return false;
    }
    if (!e) {
        ShowWarnBox(EmployeeMessages::NotFound);
        return false;
    }
    const QString defaultEmp = Session::ctx().DefaultEmp.trimmed();
    // The box is ticked only when this employee's trimmed name equals the trimmed default handler;
    // an empty default matches no one.
    btnDefault->setChecked(!defaultEmp.isEmpty() && defaultEmp == e->EmpName.trimmed());
    edtCode->setText(e->EmpCode.trimmed());
    edtName->setText(e->EmpName.trimmed());
    // findText gives -1 for a stored value that is not in the list, which leaves the combo box
    // with no selection; CheckInput then refuses it as empty.
    cbbSex->setCurrentIndex(cbbSex->findText(e->EmpSex.trimmed()));
    edtPhone->setText(e->EmpPhone.trimmed());
    edtAddr->setText(e->EmpAddr.trimmed());
    // An employee stored without a date shows today, as a new one would.
    dDate->setDate(e->EmpInDate.isValid() ? e->EmpInDate : QDate::currentDate());
    cbbState->setCurrentIndex(cbbState->findText(e->EmpState.trimmed()));
    mmNote->setPlainText(e->EmpNote);
    return true;
}

bool TfrmEditEmployee::CheckInput()
{
    if (edtCode->text().trimmed().isEmpty())
        return refuse(EmployeeMessages::EmptyCode, edtCode);
    if (edtName->text().trimmed().isEmpty())
        return refuse(EmployeeMessages::EmptyName, edtName);
    if (cbbSex->currentText().trimmed().isEmpty())
        return refuse(EmployeeMessages::EmptySex, cbbSex);
    if (cbbState->currentText().trimmed().isEmpty())
        return refuse(EmployeeMessages::EmptyState, cbbState);
    // The duplicate check runs only for new records, after the field checks; writeRecord still
    // catches a code that another client stored in between.
    if (FOpt == otAdd
        && Session::dm().HaveValue(QStringLiteral("ZlEmployee"), QStringLiteral("EmpCode"), edtCode->text()))
        return refuse(EmployeeMessages::DuplicateCode, edtCode);
    return true;
}

ZlEmployee TfrmEditEmployee::collect() const
{
    ZlEmployee e;
    e.EmpCode = edtCode->text();
    e.EmpName = edtName->text();
    e.EmpSex = cbbSex->currentText();
    e.EmpPhone = edtPhone->text();
    e.EmpAddr = edtAddr->text();
    e.EmpInDate = dDate->date();
    e.EmpState = cbbState->currentText();
    e.EmpNote = mmNote->toPlainText();
    return e;
}

void TfrmEditEmployee::applyDefaultBox(const QString &name)
{
    if (!btnDefault->isChecked())
        return;
    try {
        SysSetStore::saveDefaultEmp(Session::ctx(), name);
    } catch (const SalesError &e) {
        ShowWarnBox(QStringLiteral("职员资料已保存，但未能设为默认经手人：") + e.message());
    }
    // The box is unticked after each attempt, so a later record is never made the default without
    // a fresh tick.
    btnDefault->setChecked(false);
}

bool TfrmEditEmployee::SaveNewRecord()
{
    const ZlEmployee e = collect();
    if (!writeRecord([&] { EmployeeStore(Session::db()).insert(e, Session::ctx().UserName); },
                     EmployeeMessages::DuplicateCode))
        return false;
    // Only a stored employee becomes the default: a failed save leaves the setting alone.
    applyDefaultBox(e.EmpName);
    refreshListRow(e.EmpCode);
    return true;
}

bool TfrmEditEmployee::SaveEditedRecord()
{
    const ZlEmployee e = collect();
    // No duplicate message is passed here, because the code field is locked in change mode.
    if (!writeRecord([&] { EmployeeStore(Session::db()).update(e, Session::ctx().UserName); }))
        return false;
    applyDefaultBox(e.EmpName);
    refreshListRow(e.EmpCode);
    return true;
}
