/*
 * A modal designer dialog that loads one template and edits it through a DesignDocument shared by
 * the canvas and the property panel, with fields added from a FieldList. Saving validates the
 * template and writes it back. design() is the entry point: it loads the template, runs the dialog
 * and reports whether any save happened. The preview tab lays out the template with the dialog's
 * ReportData through ReportEngine. Document changes only mark the preview dirty; it is rendered
 * while its tab is showing. Closing asks whether to save unsaved edits.
 */
#include "designer.h"

#include "designcanvas.h"
#include "designdocument.h"
#include "designnames.h"
#include "fieldlist.h"
#include "propertypanel.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/windowfit.h"
#include "reports/reportengine.h"
#include "reports/reportpainter.h"
#include "reports/reporttemplates.h"
#include "reports/templateformat.h"

#include <QAction>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileDialog>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeySequence>
#include <QLabel>
#include <QPixmap>
#include <QScrollArea>
#include <QSpinBox>
#include <QSplitter>
#include <QTabWidget>
#include <QTimer>
#include <QToolBar>
#include <QUndoStack>
#include <QVBoxLayout>

namespace {
// Resolution of the rendered preview page.
constexpr int PreviewDpi = 96;
}

bool TfrmDesigner::design(const QString &appPath, const QString &templateName, const ReportData &data, QWidget *parent)
{
    // A template that fails to load is reported, and the designer does not open.
    ReportTemplate tpl;
    try {
        tpl = ReportTemplates::load(appPath, templateName);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    TfrmDesigner dialog(appPath, templateName, tpl, data, parent);
    dialog.exec();
    // This is true when any save succeeded during the session, even if later edits were discarded.
    return dialog.saved();
}

TfrmDesigner::TfrmDesigner(const QString &appPath, const QString &templateName, const ReportTemplate &tpl,
                           const ReportData &data, QWidget *parent)
    : QDialog(parent), m_appPath(appPath), m_name(templateName),
      m_path(ReportTemplates::filePath(appPath, templateName)), m_data(data)
{
    setObjectName(QStringLiteral("frmDesigner"));
    setModal(true);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    m_doc = new DesignDocument(tpl, this);
    QUndoStack *undo = m_doc->undoStack();

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    auto *bar = new QToolBar(this);
    bar->setObjectName(QStringLiteral("tbDesigner"));
    bar->setToolButtonStyle(Qt::ToolButtonTextOnly);
    layout->addWidget(bar);

    // Helper that adds a toolbar action with an object name, an optional shortcut and a slot.
    auto action = [&](const QString &name, const QString &caption, auto slot, const QKeySequence &keys = {}) {
        QAction *a = bar->addAction(caption);
        a->setObjectName(name);
        if (!keys.isEmpty())
            a->setShortcut(keys);
        connect(a, &QAction::triggered, this, slot);
        return a;
    };
    action(QStringLiteral("actSave"), tr("保存"), [this] { save(); }, QKeySequence::Save);
    bar->addSeparator();
    // Actions created by the stack enable themselves and update their captions from the stack.
    QAction *undoAction = undo->createUndoAction(this, tr("撤销"));
    undoAction->setObjectName(QStringLiteral("actUndo"));
    undoAction->setShortcut(QKeySequence::Undo);
    QAction *redoAction = undo->createRedoAction(this, tr("重做"));
    redoAction->setObjectName(QStringLiteral("actRedo"));
    redoAction->setShortcut(QKeySequence::Redo);
    bar->addAction(undoAction);
    bar->addAction(redoAction);
    bar->addSeparator();
    action(QStringLiteral("actAddText"), tr("加文本"), [this] { addObject(ReportObjectType::Text); });
    action(QStringLiteral("actAddLine"), tr("加线条"), [this] { addObject(ReportObjectType::Line); });
    action(QStringLiteral("actAddRect"), tr("加矩形"), [this] { addObject(ReportObjectType::Rect); });
    action(QStringLiteral("actAddImage"), tr("加图片"), [this] { addObject(ReportObjectType::Image); });
    action(QStringLiteral("actDelete"), tr("删除"), [this] { m_doc->deleteSelection(); });
    bar->addSeparator();
    bar->addWidget(new QLabel(tr(" 缩放 ")));
    auto *zoom = new QComboBox;
    zoom->setObjectName(QStringLiteral("cbZoom"));
    for (int percent : {50, 75, 100, 150, 200, 300})
        zoom->addItem(QStringLiteral("%1%").arg(percent), percent);
    bar->addWidget(zoom);
    bar->addSeparator();
    action(QStringLiteral("actClose"), tr("关闭"), [this] { reject(); });

    auto *split = new QSplitter(this);
    layout->addWidget(split, 1);
    m_fields = new FieldList(m_data, split);
    connect(m_fields, &FieldList::insertRequested, this, &TfrmDesigner::insertField);

    m_tabs = new QTabWidget(split);
    m_tabs->setObjectName(QStringLiteral("tabDesigner"));
    auto *scroll = new QScrollArea;
    scroll->setObjectName(QStringLiteral("scrollCanvas"));
    m_canvas = new DesignCanvas(m_doc, ReportTemplates::folder(appPath));
    scroll->setWidget(m_canvas);
    // The canvas sizes itself, so the scroll area shows scroll bars around it instead of
    // stretching it.
    scroll->setWidgetResizable(false);
    scroll->setBackgroundRole(QPalette::Dark);
    m_tabs->addTab(scroll, tr("设计"));

    auto *previewPage = new QWidget;
    auto *previewLayout = new QVBoxLayout(previewPage);
    auto *previewBar = new QHBoxLayout;
    previewBar->addWidget(new QLabel(tr("第")));
    m_previewPage = new QSpinBox;
    m_previewPage->setObjectName(QStringLiteral("spPreviewPage"));
    // The range stays 1..1 until a preview has counted the pages.
    m_previewPage->setRange(1, 1);
    previewBar->addWidget(m_previewPage);
    auto *pages = new QLabel;
    pages->setObjectName(QStringLiteral("lblPreviewPages"));
    previewBar->addWidget(pages);
    previewBar->addStretch();
    previewLayout->addLayout(previewBar);
    m_previewProblems = new QLabel;
    m_previewProblems->setObjectName(QStringLiteral("lblPreviewProblems"));
    m_previewProblems->setWordWrap(true);
    m_previewProblems->setStyleSheet(QStringLiteral("color: #b00000"));
    previewLayout->addWidget(m_previewProblems);
    auto *previewScroll = new QScrollArea;
    m_previewLabel = new QLabel;
    m_previewLabel->setObjectName(QStringLiteral("lblPreview"));
    previewScroll->setWidget(m_previewLabel);
    previewScroll->setWidgetResizable(true);
    m_previewLabel->setAlignment(Qt::AlignHCenter | Qt::AlignTop);
    previewLayout->addWidget(previewScroll, 1);
    m_tabs->addTab(previewPage, tr("预览"));
    // Choosing another page renders that page at once.
    connect(m_previewPage, &QSpinBox::valueChanged, this, [this] {
        m_previewDirty = true;
        refreshPreview();
    });
    // Index 1 is the preview tab; a preview left dirty while hidden is rendered when the tab is
    // shown.
    connect(m_tabs, &QTabWidget::currentChanged, this, [this](int index) {
        if (index == 1 && m_previewDirty)
            refreshPreview();
    });

    auto *propertyScroll = new QScrollArea(split);
    m_properties = new PropertyPanel(m_doc);
    propertyScroll->setWidget(m_properties);
    propertyScroll->setWidgetResizable(true);
    split->setStretchFactor(0, 0);
    split->setStretchFactor(1, 1);
    split->setStretchFactor(2, 0);
    // Initial widths for the field list, the page and the property panel.
    split->setSizes({220, 700, 300});

    m_hint = new QLabel(DesignNames::keyHint(), this);
    m_hint->setObjectName(QStringLiteral("lblHint"));
    layout->addWidget(m_hint);
    connect(m_canvas, &DesignCanvas::hint, m_hint, &QLabel::setText);

    connect(zoom, &QComboBox::currentIndexChanged, this,
            [this, zoom] { m_canvas->setZoom(zoom->currentData().toInt() / 100.0 * 96 / 25.4); });
    // Index 3 is 150 % in the list above. The first addItem already made index 0 current, so this
    // change emits the signal connected just before and sets the zoom.
    zoom->setCurrentIndex(3);   // 150 %: about 5.7 pixels to the millimetre

    connect(m_doc, &DesignDocument::changed, this, &TfrmDesigner::schedulePreview);
    // The title's " *" follows the stack's clean state.
    connect(undo, &QUndoStack::cleanChanged, this, &TfrmDesigner::updateTitle);
    updateTitle();
    // Roomy where the screen allows; on 1024×768 the panels keep their widths and the page gives way.
    resize(WindowFit::fitting(this, QSize(1280, 820)));
}

TfrmDesigner::~TfrmDesigner() = default;

void TfrmDesigner::updateTitle()
{
    setWindowTitle(tr("报表设计 - %1%2").arg(m_name, m_doc->isModified() ? QStringLiteral(" *") : QString()));
}

void TfrmDesigner::schedulePreview()
{
    m_previewDirty = true;
    if (m_tabs->currentIndex() == 1)
        QTimer::singleShot(150, this, [this] {
            if (m_previewDirty && m_tabs->currentIndex() == 1)
                refreshPreview();
        });
}

void TfrmDesigner::refreshPreview()
{
    // Cleared first, so a failed layout is not retried on every tab switch until the template
    // changes again.
    m_previewDirty = false;
    m_previewImage = QImage();
    ReportOptions options;
    options.templateFolder = ReportTemplates::folder(m_appPath);
    auto *pages = findChild<QLabel *>(QStringLiteral("lblPreviewPages"));
    try {
        const ReportDocument doc = ReportEngine::layout(m_doc->tpl(), m_data, options);
        const int count = int(doc.pages.size());
        {
            // Blocked so that a range change which clamps the value does not start another
            // refresh.
            const QSignalBlocker block(m_previewPage);
            m_previewPage->setRange(1, std::max(1, count));
        }
        pages->setText(tr("页，共 %1 页").arg(count));
        // The spin box counts from 1, while the pages are indexed from 0.
        if (count > 0)
            m_previewImage = ReportPainter::pageImage(doc, m_previewPage->value() - 1, PreviewDpi);
        m_previewProblems->clear();
        m_previewProblems->hide();
        m_previewLabel->setPixmap(QPixmap::fromImage(m_previewImage));
    } catch (const SalesError &e) {
        m_previewProblems->setText(tr("无法预览：\n%1").arg(e.message()));
        m_previewProblems->show();
        m_previewLabel->setPixmap(QPixmap());
    }
}

QString TfrmDesigner::previewProblems() const
{
    return m_previewProblems->text();
}

bool TfrmDesigner::save()
{
    // Validation problems block the save, and nothing is written.
    const QStringList problems = TemplateFormat::validate(m_doc->tpl());
    if (!problems.isEmpty()) {
        ShowWarnBox(tr("模板有以下问题，未保存：\n%1").arg(problems.join(QLatin1Char('\n'))));
        return false;
    }
    try {
        TemplateFormat::writeFile(m_path, m_doc->tpl());
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
    // Marking the stack clean removes the title's star and the prompt on close.
    m_doc->setSaved();
    m_saved = true;
    m_hint->setText(tr("已保存到 %1").arg(QDir::toNativeSeparators(m_path)));
    return true;
}

void TfrmDesigner::insertField(const QString &expression)
{
    const int band = m_doc->insertionBand(expression);
    if (band < 0)
        return;
    // Below the selected object of that band, else at the band's top left corner.
    QPointF at(0, 0);
    if (const ReportObject *o = m_doc->selectedObject(); o && m_doc->selection().band == band
                                                          && o->type != ReportObjectType::Line)
        at = QPointF(o->rect.x(), o->rect.bottom());
    // If the position leaves less than 1 mm of band below it, the field starts at the top left
    // corner instead.
    if (at.y() + 1 > m_doc->tpl().bands[band].height)
        at = QPointF(0, 0);
    m_doc->insertField(band, expression, at);
    m_canvas->setFocus();
}

void TfrmDesigner::addObject(ReportObjectType type)
{
    // An empty expression picks the selected band, else the master, the title or the first band.
    const int band = m_doc->insertionBand(QString());
    if (band < 0)
        return;
    const double height = m_doc->tpl().bands[band].height;
    ReportObject o;
    o.type = type;
    switch (type) {
    case ReportObjectType::Text:
        o.rect = QRectF(0, 0, 30, std::min(6.0, height));
        o.value = tr("文本");
        break;
    case ReportObjectType::Line:
        // A new line runs horizontally, 40 mm long, across the middle of the band.
        o.from = QPointF(0, height / 2);
        o.to = QPointF(40, height / 2);
        break;
    case ReportObjectType::Rect: o.rect = QRectF(0, 0, 30, std::min(10.0, height)); break;
    case ReportObjectType::Image: {
        const QString file = QFileDialog::getOpenFileName(this, tr("选择图片"), ReportTemplates::folder(m_appPath),
                                                          tr("图片 (*.png *.jpg *.jpeg *.bmp)"));
        if (file.isEmpty())
            return;
        // Pictures beside the template stay files; others are embedded so the template travels alone.
        const QString folder = QDir(ReportTemplates::folder(m_appPath)).canonicalPath();
        const QFileInfo info(file);
        // Canonical paths are compared, so only files directly in the template folder are stored
        // by name; files in subfolders or elsewhere are embedded.
        if (info.canonicalPath() == folder) {
            o.imageFile = info.fileName();
        } else {
            QFile f(file);
            if (!f.open(QIODevice::ReadOnly)) {
                ShowErrorBox(tr("无法读取图片 %1").arg(QDir::toNativeSeparators(file)));
                return;
            }
            o.imageData = f.readAll();
        }
        // A square image box of 20 mm, smaller in a thinner band.
        o.rect = QRectF(0, 0, std::min(20.0, height), std::min(20.0, height));
        break;
    }
    }
    m_doc->addObject(band, o, tr("添加%1").arg(DesignNames::objectCaption(type)));
    m_canvas->setFocus();
}

bool TfrmDesigner::confirmClose()
{
    if (!m_doc->isModified())
        return true;
    // Answering no closes the dialog without saving; answering yes closes it only if the save
    // succeeds.
    if (!AskYesNo(tr("报表模板“%1”已修改，是否保存？").arg(m_name)))
        return true;
    return save();
}

void TfrmDesigner::reject()
{
    // The Close action, and QDialog's own rejections such as Escape, all pass this check before
    // closing.
    if (confirmClose())
        QDialog::reject();
}
