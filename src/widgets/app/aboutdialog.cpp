/*
 * Builds the About dialog in code. A logo sits on the left; beside it are the product title, a
 * version line, a one-line purpose and clickable website and e-mail links, with a single OK button
 * below. The constructor calls FormCreate, which first runs the base form's setup and loads the
 * shell resources. It then creates the labels and arranges them in nested box layouts.
 */
#include "aboutdialog.h"

#include "app/helpers.h"
#include "app/vendor.h"

#include "mainwindow.h"

#include <QCoreApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TfrmAbout::TfrmAbout(QWidget *parent)
    : TfrmBase(parent)
{
    FormCreate();
}

void TfrmAbout::FormCreate()
{
    TfrmBase::FormCreate();
    // Runs before the :/shell icon below is read.
    initShellResources();
    setObjectName(QStringLiteral("frmAbout"));
    setWindowTitle(QStringLiteral("关于"));

    auto *icon = new QLabel(this);
    icon->setObjectName(QStringLiteral("imgLogo"));
    icon->setPixmap(QIcon(QStringLiteral(":/shell/icons/app.svg")).pixmap(64, 64));

    auto *title = new QLabel(Vendor::ProductTitle, this);
    title->setObjectName(QStringLiteral("lblTitle"));
    QFont tf = title->font();
    // Five points above the inherited size, so 9 becomes 14.
    tf.setPointSize(tf.pointSize() + 5);
    tf.setBold(true);
    title->setFont(tf);

    // The version embedded in the executable is preferred. When FileVersionText yields nothing,
    // programVersion() is shown instead.
    const QString version = FileVersionText(QCoreApplication::applicationFilePath());
    auto *lblVersion = new QLabel(QStringLiteral("版本：") + (version.isEmpty() ? programVersion() : version), this);
    lblVersion->setObjectName(QStringLiteral("lblVersion"));

    auto *purpose = new QLabel(QStringLiteral("销售出库、退货、收款单据的录入与打印，客户应收款对账与销售统计。"), this);
    purpose->setWordWrap(true);

    auto link = [](const QString &url, const QString &text) {
        // Both the address and the visible text are HTML-escaped, so characters such as & or <
        // cannot break the rich-text label.
        return QStringLiteral("<a href=\"%1\">%2</a>").arg(url.toHtmlEscaped(), text.toHtmlEscaped());
    };
    auto *contacts = new QLabel(QStringLiteral("官方网站：") + link(Vendor::WebAddress, Vendor::WebAddress)
                                    + QStringLiteral("<br>电子邮件：")
                                    + link(QStringLiteral("mailto:") + Vendor::SupportEmail, Vendor::SupportEmail),
                                this);
    contacts->setObjectName(QStringLiteral("lblContacts"));
    contacts->setTextFormat(Qt::RichText);
    // Rich text with external links enabled lets a click open the site or a mail client through
    // the desktop, without any slot in this dialog.
    contacts->setOpenExternalLinks(true);

    auto *ok = new QPushButton(QStringLiteral("确定"), this);
    ok->setObjectName(QStringLiteral("btnOK"));
    connect(ok, &QPushButton::clicked, this, &QDialog::accept);

    auto *text = new QVBoxLayout;
    text->addWidget(title);
    text->addWidget(lblVersion);
    text->addSpacing(8);
    text->addWidget(purpose);
    text->addSpacing(8);
    text->addWidget(contacts);
    auto *top = new QHBoxLayout;
    top->addWidget(icon, 0, Qt::AlignTop);
    top->addSpacing(12);
    top->addLayout(text, 1);
    auto *bottom = new QHBoxLayout;
    bottom->addStretch();
    bottom->addWidget(ok);
    auto *layout = new QVBoxLayout(this);
    layout->addLayout(top);
    layout->addStretch();
    layout->addLayout(bottom);
    // The width gives the word-wrapped purpose line room, so it does not break into many short
    // lines.
    setMinimumWidth(420);
}
