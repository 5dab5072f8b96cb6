/*
 * Settings dialog with four tabs: company details, decimal places, general options and the mail
 * server. A tab is read from its store each time it becomes current through MainPageChange.
 * Leaving a tab drops its unsaved edits, and coming back rereads it. Save writes only the current
 * tab; each save checks its own fields and shows store errors in a message box. The mail password
 * is never put back in its box; a flag set while loading decides whether a blank box keeps the
 * stored one.
 */
#include "syssetdialog.h"

#include "app/error.h"
#include "app/inputmethods.h"
#include "app/messagebox.h"
#include "app/numberformat.h"
#include "app/session.h"
#include "settings/companystore.h"
#include "settings/mailsettings.h"
#include "settings/syssetstore.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QIntValidator>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTabWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <functional>

namespace {

/** A combo box that says when its list is about to drop down. */
class DropDownComboBox : public QComboBox
{
public:
    using QComboBox::QComboBox;
    std::function<void()> onDropDown;

    // The callback runs before the list opens, so it can refill the items and the popup shows the
    // new ones.
    void showPopup() override
    {
        if (onDropDown)
            onDropDown();
        QComboBox::showPopup();
    }
};

constexpr int kCompanyTextWidth = 255; // the width of every ZlCompany column

QComboBox *decimalsBox(QWidget *parent, const QString &name)
{
    auto *box = new QComboBox(parent);
    box->setObjectName(name);
    // The nine entries run from 0 to 8, so an item's index equals its number of decimals;
    // loadFloat and saveFloat rely on that.
    for (int n = 0; n <= 8; ++n)
        box->addItem(QString::number(n));
    return box;
}

}

TfrmSysSet::TfrmSysSet(QWidget *parent)
    : TfrmBase(parent)
{
    setObjectName(QStringLiteral("TfrmSysSet"));
    setWindowTitle(QStringLiteral("系统设置"));

    m_MainPage = new QTabWidget(this);
    m_MainPage->setObjectName(QStringLiteral("MainPage"));
    buildCompanyPage();
    buildFloatPage();
    buildSystemPage();
    buildMailPage();

    m_btnSave = new QPushButton(QStringLiteral("保存(&S)"), this);
    m_btnSave->setObjectName(QStringLiteral("btnSave"));
    m_btnClose = new QPushButton(QStringLiteral("关闭(&C)"), this);
    m_btnClose->setObjectName(QStringLiteral("btnClose"));
    for (QPushButton *b : {m_btnSave, m_btnClose})
        b->setAutoDefault(false);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    buttons->addWidget(m_btnSave);
    buttons->addWidget(m_btnClose);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(m_MainPage);
    layout->addLayout(buttons);
    // A fixed size constraint sizes the dialog to its layout's hint and stops the user from
    // resizing it.
    layout->setSizeConstraint(QLayout::SetFixedSize);

    // FormCreate runs after every page exists because it selects and loads the company page.
    // currentChanged is connected afterwards, so that first load is not repeated.
    FormCreate();

    connect(m_MainPage, &QTabWidget::currentChanged, this, &TfrmSysSet::MainPageChange);
    connect(m_btnSave, &QPushButton::clicked, this, &TfrmSysSet::btnSaveClick);
    connect(m_btnClose, &QPushButton::clicked, this, &TfrmSysSet::reject);
}

void TfrmSysSet::buildCompanyPage()
{
    // The page is created without a parent; addTab makes the tab widget its parent.
    m_tbCompany = new QWidget;
    m_tbCompany->setObjectName(QStringLiteral("tbCompany"));
    auto *form = new QFormLayout(m_tbCompany);
    const auto edit = [&](QLineEdit *&field, const char *name, const QString &caption) {
        field = new QLineEdit(m_tbCompany);
        field->setObjectName(QString::fromLatin1(name));
        field->setMaxLength(kCompanyTextWidth);
        field->setMinimumWidth(320);
        form->addRow(caption, field);
    };
    edit(m_edtName, "edtName", QStringLiteral("企业名称"));
    edit(m_edtAddr, "edtAddr", QStringLiteral("联系地址"));
    edit(m_edtMan, "edtMan", QStringLiteral("联系人"));
    edit(m_edtPhone, "edtPhone", QStringLiteral("联系电话"));
    edit(m_edtFax, "edtFax", QStringLiteral("传真"));
    edit(m_edtEmail, "edtEmail", QStringLiteral("电子邮箱"));
    edit(m_edtYB, "edtYB", QStringLiteral("邮政编码"));
    edit(m_edtURL, "edtURL", QStringLiteral("企业网址"));
    edit(m_edtNote, "edtNote", QStringLiteral("企业描述"));
    m_MainPage->addTab(m_tbCompany, QStringLiteral("企业信息设置"));
}

void TfrmSysSet::buildFloatPage()
{
    m_tbFloat = new QWidget;
    m_tbFloat->setObjectName(QStringLiteral("tbFloat"));
    auto *page = new QVBoxLayout(m_tbFloat);
    auto *form = new QFormLayout;
    m_cbbPrice = decimalsBox(m_tbFloat, QStringLiteral("cbbPrice"));
    m_cbbCnt = decimalsBox(m_tbFloat, QStringLiteral("cbbCnt"));
    m_cbbMoney = decimalsBox(m_tbFloat, QStringLiteral("cbbMoney"));
    form->addRow(QStringLiteral("单价小数位数 "), m_cbbPrice);
    form->addRow(QStringLiteral("数量小数位数 "), m_cbbCnt);
    form->addRow(QStringLiteral("金额小数位数 "), m_cbbMoney);
    page->addLayout(form);
    auto *note = new QLabel(QStringLiteral("提示：建议在系统正式开帐前设置好小数位数，使用过程中设置小数点\n"
                                           "位数会影响已录入单据的小数点位数。"),
                            m_tbFloat);
    note->setObjectName(QStringLiteral("lblFloatNote"));
    page->addWidget(note);
    page->addStretch();
    m_MainPage->addTab(m_tbFloat, QStringLiteral("小数点设置"));
}

void TfrmSysSet::buildSystemPage()
{
    m_tbSysSet = new QWidget;
    m_tbSysSet->setObjectName(QStringLiteral("tbSysSet"));
    auto *page = new QVBoxLayout(m_tbSysSet);

    auto *fontRow = new QHBoxLayout;
    m_cbbFontSize = new QComboBox(m_tbSysSet);
    m_cbbFontSize->setObjectName(QStringLiteral("cbbFontSize"));
    // The box is editable so a size not in the list can be typed; saveSystem turns the text into a
    // number with fontSizeFromText.
    m_cbbFontSize->setEditable(true);
    for (int size = SysSetStore::MinFontSize; size <= SysSetStore::MaxFontSize; ++size)
        m_cbbFontSize->addItem(QString::number(size));
    fontRow->addWidget(new QLabel(QStringLiteral("设置表格中的字体为"), m_tbSysSet));
    fontRow->addWidget(m_cbbFontSize);
    fontRow->addWidget(new QLabel(QStringLiteral("号"), m_tbSysSet));
    fontRow->addStretch();
    page->addLayout(fontRow);

    auto *imeRow = new QHBoxLayout;
    auto *ime = new DropDownComboBox(m_tbSysSet);
    // Installed input methods are listed only when the drop-down opens, not when the page loads.
    ime->onDropDown = [this] { cbbIMEDropDown(); };
    m_cbbIME = ime;
    m_cbbIME->setObjectName(QStringLiteral("cbbIME"));
    m_cbbIME->setMinimumWidth(200);
    imeRow->addWidget(new QLabel(QStringLiteral("设置输入法"), m_tbSysSet));
    imeRow->addWidget(m_cbbIME);
    imeRow->addStretch();
    page->addLayout(imeRow);

    const auto check = [&](QCheckBox *&box, const char *name, const QString &caption) {
        box = new QCheckBox(caption, m_tbSysSet);
        box->setObjectName(QString::fromLatin1(name));
        page->addWidget(box);
    };
    check(m_btnOutTip, "btnOutTip", QStringLiteral("退出系统时不显示提示信息框"));
    check(m_btnUpUser, "btnUpUser", QStringLiteral("记住上次登陆的用户名"));
    check(m_btnAutoBackup, "btnAutoBackup", QStringLiteral("退出系统时自动备份当前账套"));
    page->addStretch();
    m_MainPage->addTab(m_tbSysSet, QStringLiteral("系统参数"));
}

void TfrmSysSet::buildMailPage()
{
    m_tbMail = new QWidget;
    m_tbMail->setObjectName(QStringLiteral("tbMail"));
    auto *page = new QVBoxLayout(m_tbMail);
    auto *form = new QFormLayout;
    const auto edit = [&](QLineEdit *&field, const char *name, const QString &caption) {
        field = new QLineEdit(m_tbMail);
        field->setObjectName(QString::fromLatin1(name));
        field->setMaxLength(255);
        field->setMinimumWidth(320);
        form->addRow(caption, field);
    };
    edit(m_edtMailServer, "edtMailServer", QStringLiteral("发送邮件服务器(SMTP)"));
    edit(m_edtMailPort, "edtMailPort", QStringLiteral("端口"));
    // The validator limits typing to 1-65535, but saveMail checks again because the box can be
    // empty or hold an unfinished number.
    m_edtMailPort->setValidator(new QIntValidator(1, 65535, m_edtMailPort));
    m_cbbMailSecurity = new QComboBox(m_tbMail);
    m_cbbMailSecurity->setObjectName(QStringLiteral("cbbMailSecurity"));
    // The item order is the index stored as MailSettings::Security by loadMail and saveMail.
    m_cbbMailSecurity->addItems({QStringLiteral("不加密"), QStringLiteral("STARTTLS"), QStringLiteral("SSL/TLS")});
    form->addRow(QStringLiteral("加密方式"), m_cbbMailSecurity);
    edit(m_edtMailUser, "edtMailUser", QStringLiteral("登录帐号"));
    edit(m_edtMailPassword, "edtMailPassword", QStringLiteral("登录密码"));
    m_edtMailPassword->setEchoMode(QLineEdit::Password);
    edit(m_edtMailFrom, "edtMailFrom", QStringLiteral("发件人地址"));
    edit(m_edtMailTo, "edtMailTo", QStringLiteral("收件人地址"));
    page->addLayout(form);
    auto *note = new QLabel(QStringLiteral("提示：“发送电子邮件”通过这里设置的服务器把留言发给收件人。"), m_tbMail);
    note->setObjectName(QStringLiteral("lblMailNote"));
    page->addWidget(note);
    page->addStretch();
    m_MainPage->addTab(m_tbMail, QStringLiteral("邮件设置"));
}

void TfrmSysSet::showMailPage()
{
    m_MainPage->setCurrentWidget(m_tbMail);
}

void TfrmSysSet::FormCreate()
{
    TfrmBase::FormCreate();
    // The company page is loaded first. A later showMailPage changes the tab and, through
    // currentChanged, loads the mail page.
    m_MainPage->setCurrentWidget(m_tbCompany);
    MainPageChange();
}

void TfrmSysSet::MainPageChange()
{
    try {
        QWidget *page = m_MainPage->currentWidget();
        // Only the current page is read. A failed read shows the message and leaves that page's
        // boxes as they were, except that loadCompany has already cleared its own boxes.
        if (page == m_tbCompany)
            loadCompany();
        else if (page == m_tbFloat)
            loadFloat();
        else if (page == m_tbSysSet)
            loadSystem();
        else if (page == m_tbMail)
            loadMail();
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("读取失败，错误信息：") + e.message());
    }
}

void TfrmSysSet::loadCompany()
{
    // The boxes are cleared before the read so a failed read does not leave values from an earlier
    // load.
    for (QLineEdit *e : {m_edtName, m_edtAddr, m_edtMan, m_edtPhone, m_edtFax, m_edtEmail, m_edtYB, m_edtURL, m_edtNote})
        e->clear();
    const CompanyInfo c = CompanyStore(Session::db()).load();
    m_edtName->setText(c.CompanyName);
    m_edtAddr->setText(c.CompanyAddr);
    m_edtMan->setText(c.CompanyMan);
    m_edtPhone->setText(c.CompanyPhone);
    m_edtFax->setText(c.CompanyFax);
    m_edtEmail->setText(c.CompanyEMail);
    m_edtYB->setText(c.CompanyYB);
    m_edtURL->setText(c.CompanyUrl);
    m_edtNote->setText(c.CompanyNote);
}

void TfrmSysSet::loadFloat()
{
    const NumberPatterns p = SysSetStore::loadPatterns(Session::ctx());
    // decimalsOf turns each stored pattern into a decimal count, which is used directly as the
    // index because item n holds n.
    m_cbbPrice->setCurrentIndex(NumberFormat::decimalsOf(p.PriceSet));
    m_cbbCnt->setCurrentIndex(NumberFormat::decimalsOf(p.CountSet));
    m_cbbMoney->setCurrentIndex(NumberFormat::decimalsOf(p.MoneySet));
}

void TfrmSysSet::loadSystem()
{
    const SystemOptions o = SysSetStore::loadOptions(Session::ctx());
    m_btnOutTip->setChecked(o.OutIfTip != 0);
    m_btnUpUser->setChecked(o.IfLogin != 0);
    m_btnAutoBackup->setChecked(o.AutoBackup != 0);
    m_cbbFontSize->setCurrentText(QString::number(o.FontSize));
    // Until the list is opened, the box holds only the stored name; an empty stored name leaves it
    // empty.
    m_cbbIME->clear();
    if (!o.IME.isEmpty())
        m_cbbIME->addItem(o.IME);
}

void TfrmSysSet::cbbIMEDropDown()
{
    const QStringList methods = InputMethods::installed();
    // Nothing to choose from: keep the stored name rather than empty the box.
    if (methods.isEmpty())
        return;
    m_cbbIME->clear();
    m_cbbIME->addItems(methods);
    // Opening the list replaces the stored choice with the first installed method, even if the
    // user picks nothing.
    m_cbbIME->setCurrentIndex(0);
}

void TfrmSysSet::btnSaveClick()
{
    // Only the current page is saved; edits on other pages were already dropped when their tab was
    // left.
    QWidget *page = m_MainPage->currentWidget();
    if (page == m_tbCompany)
        saveCompany();
    else if (page == m_tbFloat)
        saveFloat();
    else if (page == m_tbSysSet)
        saveSystem();
    else if (page == m_tbMail)
        saveMail();
}

void TfrmSysSet::saveCompany()
{
    // A whitespace-only name counts as empty, but the name is saved as typed, untrimmed.
    if (m_edtName->text().trimmed().isEmpty()) {
        ShowWarnBox(CompanyStore::nameRequiredMessage());
        m_edtName->setFocus();
        return;
    }
    CompanyInfo c;
    c.CompanyName = m_edtName->text();
    c.CompanyAddr = m_edtAddr->text();
    c.CompanyMan = m_edtMan->text();
    c.CompanyPhone = m_edtPhone->text();
    c.CompanyFax = m_edtFax->text();
    c.CompanyEMail = m_edtEmail->text();
    c.CompanyYB = m_edtYB->text();
    c.CompanyUrl = m_edtURL->text();
    c.CompanyNote = m_edtNote->text();
    try {
        CompanyStore(Session::db()).save(c, Session::ctx());
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败，错误信息：") + e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("保存成功。"));
}

void TfrmSysSet::saveFloat()
{
    // Each pattern is built from a box index, which equals the chosen number of decimals.
    const NumberPatterns p{NumberFormat::patternFor(m_cbbPrice->currentIndex()),
                           NumberFormat::patternFor(m_cbbCnt->currentIndex()),
                           NumberFormat::patternFor(m_cbbMoney->currentIndex())};
    try {
        SysSetStore::savePatterns(Session::ctx(), p);
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败，错误信息：") + e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("保存成功"));
}

void TfrmSysSet::saveSystem()
{
    SystemOptions o;
    o.OutIfTip = m_btnOutTip->isChecked() ? 1 : 0;
    o.IfLogin = m_btnUpUser->isChecked() ? 1 : 0;
    o.AutoBackup = m_btnAutoBackup->isChecked() ? 1 : 0;
    o.FontSize = SysSetStore::fontSizeFromText(m_cbbFontSize->currentText());
    // Saves whatever the box shows, which is the stored name if the list was never opened.
    o.IME = m_cbbIME->currentText();
    try {
        SysSetStore::saveOptions(Session::ctx(), o);
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败，错误信息：") + e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("保存成功"));
}

void TfrmSysSet::loadMail()
{
    const MailSettings m = MailSettingsStore::load(Session::ctx());
    m_edtMailServer->setText(m.server);
    m_edtMailPort->setText(QString::number(m.port));
    m_cbbMailSecurity->setCurrentIndex(int(m.security));
    m_edtMailUser->setText(m.user);
    // The stored password is never put back into the box: left blank, it stays.
    m_mailPasswordStored = !m.password.isEmpty();
    m_edtMailPassword->clear();
    // The placeholder tells the user that a blank box keeps the saved password.
    m_edtMailPassword->setPlaceholderText(m_mailPasswordStored ? QStringLiteral("已保存，不修改请留空") : QString());
    m_edtMailFrom->setText(m.from);
    m_edtMailTo->setText(m.to);
}

void TfrmSysSet::saveMail()
{
    MailSettings m;
    m.server = m_edtMailServer->text().trimmed();
    bool ok = false;
    m.port = m_edtMailPort->text().trimmed().toInt(&ok);
    // The port is checked only when a server is given. With a blank server and port text abc,
    // saving goes ahead with 25; with a server name and port 0, it is refused.
    if (!m.server.isEmpty() && (!ok || m.port < 1 || m.port > 65535)) {
        ShowWarnBox(QStringLiteral("请输入正确的端口号（1-65535）。"));
        m_edtMailPort->setFocus();
        return;
    }
    // A blank or unreadable port with no server is saved as 25.
    if (!ok)
        m.port = 25;
    // std::max maps no selection (-1) to index 0, the first item, 不加密.
    m.security = MailSettings::Security(std::max(0, m_cbbMailSecurity->currentIndex()));
    m.user = m_edtMailUser->text().trimmed();
    m.password = m_edtMailPassword->text();
    m.from = m_edtMailFrom->text().trimmed();
    m.to = m_edtMailTo->text().trimmed();
    try {
        // An account without a name needs no password; one with a name keeps the stored one while the box is blank.
        MailSettingsStore::save(Session::ctx(), m, m_mailPasswordStored && m.password.isEmpty() && !m.user.isEmpty());
        // Rereading clears the password box and resets m_mailPasswordStored to match the store.
        // Inside the try, a failed reread is reported like a failed save.
        loadMail();
    } catch (const SalesError &e) {
        ShowErrorBox(QStringLiteral("保存失败，错误信息：") + e.message());
        return;
    }
    ShowInfoBox(QStringLiteral("保存成功"));
}
