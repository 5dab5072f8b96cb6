/*
 * Builds the common editor dialog: a fixed-size frame with the code row in a field grid, a
 * separator line and the Add, Save and Close buttons. At creation, whether a TfrmLayer is already
 * current decides if this dialog covers the main window itself. Only such a dialog disables 新增 and
 * schedules the input-method names. Those names are set at the first show, because derived editors
 * add their fields after this constructor. reject() routes every close by the user through
 * hasUnsavedInput and unsavedQuestion.
 */
#include "baseinput.h"

#include "app/messagebox.h"
#include "app/session.h"

#include <QAbstractSpinBox>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextEdit>
#include <QVBoxLayout>

const char *const TfrmBaseInput::ImeNameProperty = "ImeName";

TfrmBaseInput::TfrmBaseInput(QWidget *parent)
    : TfrmBase(parent)
{
    // A title bar with the close button and a fixed size; together with SetFixedSize on the
    // layout, the user cannot resize the dialog.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowSystemMenuHint
                   | Qt::WindowCloseButtonHint | Qt::MSWindowsFixedSizeDialogHint);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, backgroundColor());
    setPalette(pal);
    setAutoFillBackground(true);

    auto *outer = new QVBoxLayout(this);
    // The dialog takes exactly the size its layouts need and grows by itself as derived editors
    // add rows to the grid.
    outer->setSizeConstraint(QLayout::SetFixedSize);
    m_fields = new QGridLayout;
    m_fields->setHorizontalSpacing(8);
    m_fields->setVerticalSpacing(6);
    outer->addLayout(m_fields);

    lblCode = makeLabel(QStringLiteral("编码"));
    lblCode->setObjectName(QStringLiteral("lblCode"));
    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    lblCode->setBuddy(edtCode);
    m_fields->addWidget(lblCode, 0, 0);
    m_fields->addWidget(edtCode, 0, 1);

    outer->addSpacing(6);
    auto *line = new QFrame(this);
    line->setObjectName(QStringLiteral("Bevel1"));
    line->setFrameShape(QFrame::HLine);
    line->setFrameShadow(QFrame::Sunken);
    outer->addWidget(line);

    m_buttons = new QHBoxLayout;
    m_buttons->addStretch(1);
    btnAdd = makeButton(QStringLiteral("btnAdd"), QStringLiteral("新增(&A)"));
    btnSave = makeButton(QStringLiteral("btnSave"), QStringLiteral("保存(&S)"));
    btnClose = makeButton(QStringLiteral("btnClose"), QStringLiteral("关闭(&C)"));
    for (QPushButton *b : {btnAdd, btnSave, btnClose})
        m_buttons->addWidget(b);
    outer->addLayout(m_buttons);
    // Close goes through reject(), so it gets the same unsaved-input question as Esc and the
    // window frame.
    connect(btnClose, &QPushButton::clicked, this, &QDialog::reject);

    // A layer already up means a dialog opened this one: it keeps the layer,
    // and "新增" and the input methods are left as they are.
    m_nested = TfrmLayer::current() != nullptr;
    if (!m_nested) {
        frmLayer = TfrmLayer::cover();
        btnAdd->setEnabled(false);
        m_imePending = true;
    }
}

TfrmBaseInput::~TfrmBaseInput() = default;

QColor TfrmBaseInput::backgroundColor()
{
    return QColor(221, 222, 230);
}

QPushButton *TfrmBaseInput::makeButton(const QString &name, const QString &caption)
{
    auto *b = new QPushButton(caption, this);
    b->setObjectName(name);
    // With autoDefault off, Enter never clicks one of these buttons.
    b->setAutoDefault(false);
    b->setMinimumWidth(80);
    return b;
}

QLabel *TfrmBaseInput::makeLabel(const QString &caption, bool required)
{
    auto *l = new QLabel(caption, this);
    if (required) {
        QPalette pal = l->palette();
        pal.setColor(QPalette::WindowText, Qt::red);
        l->setPalette(pal);
    }
    return l;
}

void TfrmBaseInput::showEvent(QShowEvent *event)
{
    // The derived dialogs build their edits after this class, so the names go on at the first show.
    if (m_imePending) {
        m_imePending = false;
        applyImeName();
    }
    TfrmBase::showEvent(event);
}

void TfrmBaseInput::applyImeName()
{
    // Without an installed session there is no context to read the name from, so the edits get no
    // property.
    if (!Session::isInstalled())
        return;
    const QString ime = Session::ctx().ImeName;
    const QList<QWidget *> children = findChildren<QWidget *>();
    for (QWidget *w : children) {
        if (auto *edit = qobject_cast<QLineEdit *>(w)) {
            // The line edits inside combo boxes, spin boxes and date pickers belong to those.
            QWidget *owner = edit->parentWidget();
            if (qobject_cast<QAbstractSpinBox *>(owner) || qobject_cast<QComboBox *>(owner))
                continue;
            w->setProperty(ImeNameProperty, ime);
        } else if (qobject_cast<QPlainTextEdit *>(w) || qobject_cast<QTextEdit *>(w)) {
            w->setProperty(ImeNameProperty, ime);
        }
    }
}

void TfrmBaseInput::reject()
{
    // The question is only asked while the dialog is visible. A No answer returns before the base
    // reject, so the dialog stays open with its input as it was.
    if (isVisible() && hasUnsavedInput() && !AskYesNo(unsavedQuestion()))
        return;
    TfrmBase::reject();
}
