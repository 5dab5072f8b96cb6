/*
 * Builds the start-up login dialog and checks the chosen operator's password. The operator is
 * picked by name from a list that NameBox reloads before each drop-down. The hidden code box holds
 * the matching operator code. chooseName keeps it in step going from name to code, and lookUpCode
 * going from code to name. m_updating marks changes the program makes to the name box, so the
 * currentTextChanged handler does not take them for a user's choice. btnLoginClick checks code,
 * name and trimmed password through LoginStore. On Ok it fills the session context, records the
 * code in the settings file and accepts.
 */
#include "login.h"

#include "app/error.h"
#include "app/inifile.h"
#include "app/messagebox.h"
#include "app/session.h"
#include "app/vendor.h"
#include "security/loginstore.h"

#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMouseEvent>
#include <QProxyStyle>
#include <QPushButton>
#include <QVBoxLayout>

#include <functional>

namespace {

// An RAII guard. The busy cursor is restored when the scope ends, including when a SalesError
// leaves it. Copying is deleted so that each setOverrideCursor is matched by exactly one restore.
class WaitCursor
{
public:
    WaitCursor() { QGuiApplication::setOverrideCursor(Qt::WaitCursor); }
    ~WaitCursor() { QGuiApplication::restoreOverrideCursor(); }
    WaitCursor(const WaitCursor &) = delete;
    WaitCursor &operator=(const WaitCursor &) = delete;
};

/** The name list is read again every time it drops down, so new operators appear. */
class NameBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    // Set by the dialog to reload the names. When it is empty, the list simply opens as it stands.
    std::function<void()> beforePopup;

    void showPopup() override
    {
        if (beforePopup)
            beforePopup();
        QComboBox::showPopup();
    }
};

/** Password boxes show "*" whatever the platform's echo character is. */
class StarEchoStyle : public QProxyStyle
{
public:
    // Only the password-character hint is changed; every other hint comes from the base style.
    int styleHint(StyleHint hint, const QStyleOption *option, const QWidget *widget,
                  QStyleHintReturn *returnData) const override
    {
        if (hint == SH_LineEdit_PasswordCharacter)
            return '*';
        return QProxyStyle::styleHint(hint, option, widget, returnData);
    }
};

bool isEnter(const QKeyEvent *e)
{
    return e->key() == Qt::Key_Return || e->key() == Qt::Key_Enter;
}

// Section of the settings file that holds LastLoginUser.
const QString kSysSet = QStringLiteral("SysSet");

}

// The flags give a title bar with a system menu and a close button, and ask Windows for a
// fixed-size frame.
TfrmLogin::TfrmLogin(QWidget *parent)
    : QDialog(parent, Qt::Dialog | Qt::MSWindowsFixedSizeDialogHint | Qt::CustomizeWindowHint | Qt::WindowTitleHint
                          | Qt::WindowSystemMenuHint | Qt::WindowCloseButtonHint)
{
    setObjectName(QStringLiteral("frmLogin"));
    setWindowTitle(QStringLiteral("系统登陆"));
    setFixedSize(565, 318);
    QPalette pal = palette();
    pal.setColor(QPalette::Window, Qt::white);
    setPalette(pal);
    setAutoFillBackground(true);

    auto *title = new QLabel(Vendor::ProductTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont titleFont = title->font();
    titleFont.setPointSize(titleFont.pointSize() + 8);
    titleFont.setBold(true);
    title->setFont(titleFont);
    title->setAlignment(Qt::AlignCenter);

    auto *nameBox = new NameBox(this);
    // Errors are caught here because showPopup runs inside Qt's event handling. fillNames reads
    // the names before it clears the list, so on failure the list opens with the names it already
    // had.
    nameBox->beforePopup = [this] {
        try {
            fillNames();
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
    };
    cbbName = nameBox;
    cbbName->setObjectName(QStringLiteral("cbbName"));
    // The box is editable so that setNameText can show a name that is not in the list. NoInsert
    // keeps such text out of the items.
    cbbName->setEditable(true);
    cbbName->setInsertPolicy(QComboBox::NoInsert);
    // Typing is ignored: the name is only ever chosen from the list.
    cbbName->lineEdit()->setReadOnly(true);
    cbbName->setToolTip(QStringLiteral("请选择您的用户名称"));
    auto *lblName = new QLabel(QStringLiteral("操作员"), this);
    lblName->setBuddy(cbbName);

    edtCode = new QLineEdit(this);
    edtCode->setObjectName(QStringLiteral("edtCode"));
    edtCode->setMaxLength(20);
    edtCode->setToolTip(QStringLiteral("请输入您的用户编码"));
    auto *lblCode = new QLabel(QStringLiteral("登陆用户(&O)"), this);
    lblCode->setBuddy(edtCode);
    // The code box and its label are hidden. The code only comes from the chosen name or from the
    // last login.
    edtCode->setVisible(false);
    lblCode->setVisible(false);

    edtPassWord = new QLineEdit(this);
    edtPassWord->setObjectName(QStringLiteral("edtPassWord"));
    edtPassWord->setEchoMode(QLineEdit::Password);
    edtPassWord->setMaxLength(20);
    edtPassWord->setToolTip(QStringLiteral("请正确键入您的验证密码"));
    auto *starStyle = new StarEchoStyle;
    // Parented to the password box, so the style is deleted together with it.
    starStyle->setParent(edtPassWord);
    edtPassWord->setStyle(starStyle);
    auto *lblPassWord = new QLabel(QStringLiteral("密    码"), this);
    lblPassWord->setBuddy(edtPassWord);

    btnLogin = new QPushButton(QStringLiteral("登 陆(&L)"), this);
    btnLogin->setObjectName(QStringLiteral("btnLogin"));
    // As the default button, btnLogin answers Enter anywhere in the dialog. BitBtn2 must not take
    // that role when it gets the focus.
    btnLogin->setDefault(true);
    BitBtn2 = new QPushButton(QStringLiteral("退 出(&C)"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setAutoDefault(false);

    // This is a label, not a button. eventFilter turns a left-button release on it into
    // recoverPasswordRequested.
    bitbtn1 = new QLabel(QStringLiteral("找回密码"), this);
    bitbtn1->setObjectName(QStringLiteral("bitbtn1"));
    bitbtn1->setCursor(Qt::PointingHandCursor);
    QFont linkFont = bitbtn1->font();
    linkFont.setUnderline(true);
    bitbtn1->setFont(linkFont);
    QPalette red = bitbtn1->palette();
    red.setColor(QPalette::WindowText, Qt::red);
    bitbtn1->setPalette(red);

    Label1 = new QLabel(QStringLiteral("友情提示：默认密码为空，直接点击登陆即可！"), this);
    Label1->setObjectName(QStringLiteral("Label1"));
    Label1->setPalette(red);

    auto *form = new QGridLayout;
    form->setHorizontalSpacing(12);
    form->setVerticalSpacing(14);
    form->addWidget(lblName, 0, 0, Qt::AlignRight);
    form->addWidget(cbbName, 0, 1);
    form->addWidget(lblCode, 1, 0, Qt::AlignRight);
    form->addWidget(edtCode, 1, 1);
    form->addWidget(lblPassWord, 2, 0, Qt::AlignRight);
    form->addWidget(edtPassWord, 2, 1);
    form->addWidget(Label1, 3, 1);
    form->setColumnMinimumWidth(1, 260);

    auto *centred = new QHBoxLayout;
    centred->addStretch();
    centred->addLayout(form);
    centred->addStretch();

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(btnLogin);
    buttons->addSpacing(12);
    buttons->addWidget(BitBtn2);
    buttons->addSpacing(24);
    buttons->addWidget(bitbtn1);
    buttons->addStretch();

    auto *main = new QVBoxLayout(this);
    main->setContentsMargins(24, 20, 24, 24);
    main->addWidget(title);
    main->addStretch();
    main->addLayout(centred);
    main->addStretch();
    main->addLayout(buttons);

    cbbName->installEventFilter(this);
    // The filter sits on both the combo and its line edit, because key presses go to whichever of
    // them holds the focus.
    cbbName->lineEdit()->installEventFilter(this);
    edtCode->installEventFilter(this);
    edtPassWord->installEventFilter(this);
    bitbtn1->installEventFilter(this);

    connect(cbbName, &QComboBox::currentTextChanged, this, [this](const QString &text) {
        // Blank text never triggers a lookup, even when m_updating is false.
        if (!m_updating && !text.trimmed().isEmpty())
            chooseName(text);
    });
    connect(btnLogin, &QPushButton::clicked, this, &TfrmLogin::btnLoginClick);
    connect(BitBtn2, &QPushButton::clicked, this, &TfrmLogin::BitBtn2Click);

    // FormShow runs once, from the constructor. showEvent only moves the focus back to the
    // password box.
    FormShow();
}

// With IfLogin == 1, the last login code is used and the name list is left for the first
// drop-down. Otherwise the list is loaded and the code is set to admin. In both cases lookUpCode
// then shows the name for that code. m_canLogin starts false so that CanLogin stays false until a
// successful check.
void TfrmLogin::FormShow()
{
    m_canLogin = false;
    try {
        const AppContext &ctx = Session::ctx();
        if (ctx.IfLogin == 1) {
            edtCode->setText(ctx.LastLoginUser.trimmed());
        } else {
            fillNames();
            edtCode->setText(QStringLiteral("admin"));
        }
        lookUpCode();
    } catch (const SalesError &e) {
        // A database error leaves the boxes as far as they were filled, and the dialog still
        // opens.
        ShowErrorBox(e.message());
    }
    edtPassWord->setFocus();
}

// The focus is set again each time the dialog appears, so the password box always starts with it.
void TfrmLogin::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    edtPassWord->setFocus();
}

// The text shown is saved before clear() and put back afterwards, so reloading keeps the operator
// on screen even when its name has left the list. m_updating covers clear and addItems, whose text
// changes must not count as a choice.
void TfrmLogin::fillNames()
{
    const QString current = cbbName->currentText();
    const QStringList names = LoginStore(Session::db()).userNames();
    m_updating = true;
    cbbName->clear();
    cbbName->addItems(names);
    m_updating = false;
    setNameText(current);
}

// findText returns -1 for a name that is not in the list. Index -1 selects no item, and
// setEditText then shows the name anyway. Example: a name missing from the list gives index -1,
// and the edit text becomes that name.
void TfrmLogin::setNameText(const QString &name)
{
    m_updating = true;
    const int i = cbbName->findText(name);
    cbbName->setCurrentIndex(i);
    if (i < 0)
        cbbName->setEditText(name);
    m_updating = false;
}

// An unknown code changes nothing, so the name box keeps what it showed. A found operator replaces
// the typed code with the stored UserCode and shows its name. Errors pass to the caller, and
// WaitCursor still restores the cursor.
void TfrmLogin::lookUpCode()
{
    WaitCursor wait;
    if (const auto user = LoginStore(Session::db()).findByCode(edtCode->text())) {
        edtCode->setText(user->UserCode);
        setNameText(user->UserName);
    }
}

void TfrmLogin::chooseName(const QString &name)
{
    try {
        if (const auto user = LoginStore(Session::db()).findByName(name)) {
            edtCode->setText(user->UserCode);
            // setNameText runs with m_updating set, so writing the stored name back does not call
            // chooseName again.
            setNameText(user->UserName);
            edtPassWord->setFocus();
        } else {
            // The name left the table since the list was read: never keep the
            // previous operator's code behind another name.
            edtCode->clear();
        }
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
    }
}

bool TfrmLogin::eventFilter(QObject *watched, QEvent *event)
{
    if (event->type() == QEvent::KeyPress) {
        auto *key = static_cast<QKeyEvent *>(event);
        // Any key in the name box except Tab and Backtab opens the list instead of editing it. Tab
        // and Backtab pass on, so the focus can still leave the box.
        if (watched == cbbName || watched == cbbName->lineEdit()) {
            if (key->key() == Qt::Key_Tab || key->key() == Qt::Key_Backtab)
                return false;
            cbbName->showPopup();
            return true;
        }
        if (watched == edtCode && isEnter(key)) {
            edtPassWord->setFocus();
            return true;
        }
        if (watched == edtPassWord && isEnter(key)) {
            // click() goes through the clicked signal, the same path as a mouse click.
            btnLogin->click();
            return true;
        }
    } else if (event->type() == QEvent::FocusOut && watched == edtCode) {
        // Leaving the hidden code box resolves the name. Errors are shown here so that no
        // exception leaves the event handler.
        try {
            lookUpCode();
        } catch (const SalesError &e) {
            ShowErrorBox(e.message());
        }
    } else if (event->type() == QEvent::MouseButtonRelease && watched == bitbtn1) {
        if (static_cast<QMouseEvent *>(event)->button() == Qt::LeftButton)
            Q_EMIT recoverPasswordRequested();
        // Every mouse release on the label is swallowed; only the left button emits the signal.
        return true;
    }
    return QDialog::eventFilter(watched, event);
}

void TfrmLogin::warn(const QString &text)
{
    MessageBoxSeam::show(MessageBoxSeam::Kind::LoginWarning, text, QStringLiteral("提示"));
}

void TfrmLogin::btnLoginClick()
{
    const QString code = edtCode->text().trimmed();
    // This is the combo's display text, which setNameText may have set to a name that is not in
    // the list.
    const QString name = cbbName->currentText().trimmed();
    // Blanks around it never count; the screen lock compares with the same text later.
    const QString password = edtPassWord->text().trimmed();
    LoginStore::Outcome outcome;
    try {
        // WaitCursor lives inside the try block, so unwinding restores the cursor before the error
        // box appears.
        WaitCursor wait;
        outcome = LoginStore(Session::db()).check(code, name, password);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return;
    }
    if (outcome != LoginStore::Outcome::Ok) {
        warn(LoginStore::message(outcome));
        // Only a wrong password selects the password box for retyping; any other outcome leaves
        // the focus where it was.
        if (outcome == LoginStore::Outcome::WrongPassword) {
            edtPassWord->selectAll();
            edtPassWord->setFocus();
        }
        return;
    }

    // The context is written only after check returned Ok. m_canLogin becomes true just before
    // accept.
    AppContext &ctx = Session::ctx();
    ctx.UserCode = code;
    ctx.UserName = name;
    ctx.UserPassWord = password;
    m_canLogin = true;
    rememberUser(code);
    accept();
}

void TfrmLogin::rememberUser(const QString &code)
{
    AppContext &ctx = Session::ctx();
    // The in-memory LastLoginUser is updated even when the settings file cannot be loaded.
    ctx.LastLoginUser = code;
    IniFile ini(ctx.settingsPath());
    // An unreadable file is left alone rather than replaced by one key; the
    // login itself has succeeded either way.
    if (!ini.load())
        return;
    ini.writeString(kSysSet, QStringLiteral("LastLoginUser"), code);
    ini.save();
}

void TfrmLogin::BitBtn2Click()
{
    // Leaving through this button always leaves CanLogin false.
    m_canLogin = false;
    reject();
}
