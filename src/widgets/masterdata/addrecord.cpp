/*
 * Each function builds its editor on the stack with no list model and calls its AddRecord; the
 * editor is destroyed when the function returns.
 */
#include "addrecord.h"

#include "customers/editcustom.h"
#include "employees/editemployee.h"
#include "products/editsp.h"

void AddCus(QWidget *parent)
{
    TfrmEditCustom editor(parent);
    editor.AddRecord();
}

void AddSp(QWidget *parent)
{
    TfrmEditSp editor(parent);
    editor.AddRecord();
}

void AddEmp(QWidget *parent)
{
    TfrmEditEmployee editor(parent);
    editor.AddRecord();
}
