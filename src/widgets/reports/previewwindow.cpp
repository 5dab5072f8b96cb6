/*
 * Shows an already laid-out ReportDocument one page at a time in a scroll area and drives printing
 * and export from it. TfrmPreview keeps the current page index and the zoom mode; setPage and
 * setZoom both end in applyZoom, which computes the scale with dotsPerMm, hands the page to the
 * ReportPageView and then resyncs the page label, the navigation buttons and the zoom box. In the
 * fit modes the scale depends on the viewport size, so an event filter on the viewport reapplies
 * the zoom on each resize. The export slots share exportTo, which asks for a path, adds a missing
 * suffix and reports either the written file or a SalesError in a message box.
 */
#include "previewwindow.h"

#include "app/error.h"
#include "app/messagebox.h"
#include "app/windowfit.h"
#include "data/xlsxexport.h"
#include "reportactions.h"
#include "reports/reportexport.h"
#include "reports/reportpainter.h"

#include <QComboBox>
#include <QDir>
#include <QFileInfo>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QMenu>
#include <QPageSetupDialog>
#include <QPainter>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QToolButton>
#include <QVBoxLayout>

/** One page on a grey desk, drawn straight from the laid-out items at the zoom's scale. */
class ReportPageView : public QWidget
{
public:
    // Starts with no page, so paintEvent draws only the grey desk until show is called.
    explicit ReportPageView(QWidget *parent) : QWidget(parent) {}

    // Keeps only the pointer, so the page must outlive the next call; here it points into the
    // dialog's own m_doc. Resizing to sizeHint lets the scroll area offer scroll bars when the
    // scaled sheet is larger than the viewport.
    void show(const ReportPage *page, QSizeF pageMm, double dotsPerMm)
    {
        m_page = page;
        m_pageMm = pageMm;
        m_dotsPerMm = dotsPerMm;
        resize(sizeHint());
        update();
    }

    QSize sizeHint() const override
    {
        // The scaled page plus Margin pixels of desk on each side, truncated by int(); e.g. a 210
        // × 297 mm page at 4 dots/mm gives 840 + 24 by 1188 + 24 pixels.
        return QSize(int(m_pageMm.width() * m_dotsPerMm) + 2 * Margin,
                     int(m_pageMm.height() * m_dotsPerMm) + 2 * Margin);
    }

    // dotsPerMm also subtracts this margin twice from the viewport to get the room the fit modes
    // can fill.
    static constexpr int Margin = 12;

protected:
    void paintEvent(QPaintEvent *) override
    {
        QPainter p(this);
        p.fillRect(rect(), QColor(0x80, 0x80, 0x80));
        if (!m_page)
            return;
        const QRectF sheet(Margin, Margin, m_pageMm.width() * m_dotsPerMm, m_pageMm.height() * m_dotsPerMm);
        // The shadow is painted first and offset 3 pixels down and right, so the white sheet drawn
        // over it leaves only its right and bottom edges showing.
        p.fillRect(sheet.translated(3, 3), QColor(0x50, 0x50, 0x50));
        p.fillRect(sheet, Qt::white);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        // After the translate the origin is the sheet's corner, so ReportPainter draws in page
        // millimetres times the scale; the clip keeps items that reach past the page off the desk.
        p.translate(sheet.topLeft());
        p.setClipRect(QRectF(QPointF(0, 0), sheet.size()));
        ReportPainter::paintPage(p, *m_page, m_dotsPerMm, m_dotsPerMm);
    }

private:
    const ReportPage *m_page = nullptr;
    QSizeF m_pageMm;
    double m_dotsPerMm = 1;
};

namespace {

// Preset zoom levels, listed in the zoom box after the two fit modes.
const int Percents[] = {25, 50, 75, 100, 150, 200, 300};

// A flat, text-only tool button whose tooltip falls back to its text when no tip is given.
QToolButton *toolButton(QWidget *parent, const char *name, const QString &text, const QString &tip = {})
{
    auto *b = new QToolButton(parent);
    b->setObjectName(QLatin1String(name));
    b->setText(text);
    b->setToolTip(tip.isEmpty() ? text : tip);
    b->setAutoRaise(true);
    b->setToolButtonStyle(Qt::ToolButtonTextOnly);
    return b;
}

}

TfrmPreview::TfrmPreview(ReportDocument doc, ReportData data, QWidget *parent)
    : QDialog(parent), m_doc(std::move(doc)), m_data(std::move(data)), m_printer(QPrinter::HighResolution),
      m_baseName(m_doc.title)
{
    setObjectName(QStringLiteral("TfrmPreview"));
    setWindowTitle(m_doc.title.isEmpty() ? QStringLiteral("打印预览") : QStringLiteral("打印预览 - ") + m_doc.title);
    setWindowFlag(Qt::WindowMaximizeButtonHint);
    resize(WindowFit::fitting(this, QSize(900, 700)));

    auto *bar = new QHBoxLayout;
    bar->setSpacing(2);

    auto *print = toolButton(this, "btnPrint", QStringLiteral("打印"), QStringLiteral("打印 (Ctrl+P)"));
    print->setShortcut(QKeySequence::Print);
    auto *setup = toolButton(this, "btnPageSetup", QStringLiteral("页面设置"));
    auto *exportButton = toolButton(this, "btnExport", QStringLiteral("导出"));
    auto *menu = new QMenu(exportButton);
    menu->setObjectName(QStringLiteral("mmExport"));
    // Each export action calls its slot through a member pointer; the slot's bool result is not
    // used here because every slot reports its own outcome.
    const auto addExport = [&](const char *name, const QString &text, bool (TfrmPreview::*slot)()) {
        QAction *a = menu->addAction(text);
        a->setObjectName(QLatin1String(name));
        connect(a, &QAction::triggered, this, [this, slot] { (this->*slot)(); });
    };
    addExport("mmExportPdf", QStringLiteral("PDF 文件..."), &TfrmPreview::exportPdf);
    addExport("mmExportImage", QStringLiteral("图片 (PNG/JPEG)..."), &TfrmPreview::exportImages);
    addExport("mmExportXlsx", QStringLiteral("Excel 工作簿..."), &TfrmPreview::exportXlsx);
    addExport("mmExportCsv", QStringLiteral("CSV 文件..."), &TfrmPreview::exportCsv);
    exportButton->setMenu(menu);
    // InstantPopup opens the menu on any click of the button rather than only on a separate arrow.
    exportButton->setPopupMode(QToolButton::InstantPopup);

    m_first = toolButton(this, "btnFirst", QStringLiteral("|<"), QStringLiteral("第一页 (Home)"));
    m_prior = toolButton(this, "btnPrior", QStringLiteral("<"), QStringLiteral("上一页 (PgUp)"));
    m_next = toolButton(this, "btnNext", QStringLiteral(">"), QStringLiteral("下一页 (PgDn)"));
    m_last = toolButton(this, "btnLast", QStringLiteral(">|"), QStringLiteral("最后一页 (End)"));
    m_pageLabel = new QLabel(this);
    m_pageLabel->setObjectName(QStringLiteral("lblPage"));

    m_zoomBox = new QComboBox(this);
    m_zoomBox->setObjectName(QStringLiteral("cbbZoom"));
    // Fit modes are stored as negated enum values (FitWidth gives 0, WholePage gives -1) and
    // presets as their percent, so a positive value always means a percentage; the activated
    // handler and updateControls both rely on this encoding.
    m_zoomBox->addItem(QStringLiteral("整页"), -int(Zoom::WholePage));
    m_zoomBox->addItem(QStringLiteral("适合宽度"), -int(Zoom::FitWidth));
    for (int p : Percents)
        m_zoomBox->addItem(QStringLiteral("%1%").arg(p), p);

    auto *close = new QPushButton(QStringLiteral("关闭(&C)"), this);
    close->setObjectName(QStringLiteral("btnClose"));
    close->setAutoDefault(false);

    bar->addWidget(print);
    bar->addWidget(setup);
    bar->addWidget(exportButton);
    bar->addSpacing(12);
    bar->addWidget(m_first);
    bar->addWidget(m_prior);
    bar->addWidget(m_pageLabel);
    bar->addWidget(m_next);
    bar->addWidget(m_last);
    bar->addSpacing(12);
    bar->addWidget(m_zoomBox);
    bar->addStretch();
    bar->addWidget(close);

    m_scroll = new QScrollArea(this);
    m_scroll->setObjectName(QStringLiteral("sbPages"));
    // A sheet smaller than the viewport stays centred.
    m_scroll->setAlignment(Qt::AlignCenter);
    m_scroll->setBackgroundRole(QPalette::Dark);
    m_view = new ReportPageView(m_scroll);
    m_scroll->setWidget(m_view);
    // Lets eventFilter see viewport resizes, which change the scale in the fit modes.
    m_scroll->viewport()->installEventFilter(this);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(4, 4, 4, 4);
    layout->addLayout(bar);
    layout->addWidget(m_scroll, 1);

    connect(print, &QToolButton::clicked, this, &TfrmPreview::printReport);
    connect(setup, &QToolButton::clicked, this, &TfrmPreview::pageSetup);
    connect(m_first, &QToolButton::clicked, this, &TfrmPreview::firstPage);
    connect(m_prior, &QToolButton::clicked, this, &TfrmPreview::priorPage);
    connect(m_next, &QToolButton::clicked, this, &TfrmPreview::nextPage);
    connect(m_last, &QToolButton::clicked, this, &TfrmPreview::lastPage);
    connect(close, &QPushButton::clicked, this, &QDialog::reject);
    // activated is emitted only on a user choice, not when updateControls calls setCurrentIndex,
    // so syncing the box never loops back into setZoom.
    connect(m_zoomBox, &QComboBox::activated, this, [this](int index) {
        const int v = m_zoomBox->itemData(index).toInt();
        if (v > 0)
            setZoom(Zoom::Percent, v);
        else
            setZoom(Zoom(-v));
    });

    m_printer.setDocName(m_doc.title);
    ReportActions::useReportSheet(m_printer, m_doc);
    // This first pass uses the default WholePage zoom while the viewport has not its final size
    // yet; a later viewport resize reapplies it.
    applyZoom();
}

TfrmPreview::~TfrmPreview() = default;

QString TfrmPreview::pageText() const
{
    // With no pages this reads page 0 of 0 instead of page 1 of 0.
    return QStringLiteral("第 %1 页 / 共 %2 页").arg(pageCount() ? m_page + 1 : 0).arg(pageCount());
}

void TfrmPreview::setPage(int page)
{
    // The max(0, …) keeps the range valid for an empty document, where every request gives 0; e.g.
    // nextPage on the last of 5 pages asks for 5 and stays at 4.
    m_page = std::clamp(page, 0, std::max(0, pageCount() - 1));
    applyZoom();
    // Done after applyZoom so a new page starts at its top; the horizontal scroll position is
    // kept.
    m_scroll->verticalScrollBar()->setValue(0);
}

void TfrmPreview::setZoom(Zoom mode, int percent)
{
    m_zoom = mode;
    // The percent is clamped to 10–800 and stored even for a fit mode, where dotsPerMm ignores it.
    m_percent = std::clamp(percent, 10, 800);
    applyZoom();
}

double TfrmPreview::dotsPerMm() const
{
    // Logical pixels per millimetre at 100%; e.g. 96 dpi gives about 3.78, so 150% gives about
    // 5.67.
    const double atHundred = logicalDpiX() / 25.4;
    // A missing or empty page size falls back to 210 × 297 mm for the scale.
    const QSizeF mm = m_doc.pageSize.isValid() && !m_doc.pageSize.isEmpty() ? m_doc.pageSize : QSizeF(210, 297);
    const QSize room = m_scroll->viewport()->size() - QSize(2 * ReportPageView::Margin, 2 * ReportPageView::Margin);
    switch (m_zoom) {
    case Zoom::FitWidth:
        // Room width over page width; e.g. an 864-pixel viewport and a 210 mm page give (864 − 24)
        // / 210 = 4. The 0.5 floor keeps a tiny viewport from shrinking the sheet to nothing.
        return std::max(0.5, room.width() / mm.width());
    case Zoom::WholePage:
        // The smaller of the two ratios, so width and height both fit.
        return std::max(0.5, std::min(room.width() / mm.width(), room.height() / mm.height()));
    case Zoom::Percent:
        break;
    }
    return atHundred * m_percent / 100.0;
}

void TfrmPreview::applyZoom()
{
    // A null page when the document is empty; the view then paints only the desk.
    const ReportPage *page = pageCount() ? &m_doc.pages[m_page] : nullptr;
    m_view->show(page, m_doc.pageSize, dotsPerMm());
    updateControls();
}

void TfrmPreview::updateControls()
{
    m_pageLabel->setText(pageText());
    m_first->setEnabled(m_page > 0);
    m_prior->setEnabled(m_page > 0);
    // With no pages pageCount() − 1 is −1, so next and last are disabled, and first and prior are
    // disabled on page 0.
    m_next->setEnabled(m_page < pageCount() - 1);
    m_last->setEnabled(m_page < pageCount() - 1);
    // Uses the same encoding as the zoom box's item data; a percent with no preset item, e.g. 120,
    // takes the else branch.
    const int data = m_zoom == Zoom::Percent ? m_percent : -int(m_zoom);
    const int index = m_zoomBox->findData(data);
    if (index >= 0)
        m_zoomBox->setCurrentIndex(index);
    else
        m_zoomBox->setEditText(QStringLiteral("%1%").arg(m_percent));
}

void TfrmPreview::keyPressEvent(QKeyEvent *event)
{
    switch (event->key()) {
    case Qt::Key_PageUp: priorPage(); return;
    case Qt::Key_PageDown: nextPage(); return;
    case Qt::Key_Home: firstPage(); return;
    case Qt::Key_End: lastPage(); return;
    // Other keys, Escape included, get QDialog's handling.
    default: QDialog::keyPressEvent(event);
    }
}

bool TfrmPreview::eventFilter(QObject *watched, QEvent *event)
{
    // Percent zoom does not depend on the viewport, so only the fit modes react; the event is
    // never swallowed and still reaches the viewport.
    if (watched == m_scroll->viewport() && event->type() == QEvent::Resize && m_zoom != Zoom::Percent)
        applyZoom();
    return QDialog::eventFilter(watched, event);
}

bool TfrmPreview::pageSetup()
{
    // The dialog edits m_printer in place, so accepted settings carry over to later printReport
    // calls.
    QPageSetupDialog dialog(&m_printer, this);
    return dialog.exec() == QDialog::Accepted;
}

bool TfrmPreview::printReport()
{
    // Only SalesError is turned into an error box; other exceptions propagate.
    try {
        return ReportActions::print(m_doc, m_printer, this, false);
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
}

QString TfrmPreview::suggested(const QString &suffix) const
{
    // Characters not allowed in Windows file names and control characters become '_', e.g. "A/B:1"
    // gives "A_B_1.pdf" in the home directory; an empty or blank name gives "report".
    QString base = m_baseName.trimmed();
    static const QString bad = QStringLiteral("/\\:*?\"<>|");
    for (QChar &c : base)
        if (bad.contains(c) || c.unicode() < 0x20)
            c = u'_';
    if (base.isEmpty())
        base = QStringLiteral("report");
    return QDir::home().filePath(base + u'.' + suffix);
}

bool TfrmPreview::exportTo(const QString &caption, const QString &suffix, const QString &filter,
                           const std::function<QString(const QString &)> &write)
{
    QString path = ReportActions::saveFileName(this, caption, suggested(suffix), filter);
    // A blank path counts as cancelled.
    if (path.trimmed().isEmpty())
        return false;
    // The suffix is added only when the name has none: "out" becomes "out.pdf" and "out.txt" is
    // kept; choosing the JPEG filter without typing an extension still yields ".png".
    if (QFileInfo(path).suffix().isEmpty())
        path += u'.' + suffix;
    try {
        // write returns what the message should show, which may differ from the chosen path.
        const QString written = write(path);
        ShowInfoBox(QStringLiteral("已导出到：%1").arg(QDir::toNativeSeparators(written)));
        return true;
    } catch (const SalesError &e) {
        ShowErrorBox(e.message());
        return false;
    }
}

bool TfrmPreview::exportPdf()
{
    return exportTo(QStringLiteral("导出 PDF 文件"), QStringLiteral("pdf"), QStringLiteral("PDF 文件 (*.pdf)"),
                    [this](const QString &path) {
                        ReportPainter::writePdf(m_doc, path);
                        return path;
                    });
}

bool TfrmPreview::exportImages()
{
    return exportTo(QStringLiteral("导出图片"), QStringLiteral("png"),
                    QStringLiteral("PNG 图片 (*.png);;JPEG 图片 (*.jpg *.jpeg)"), [this](const QString &path) {
                        const QStringList files = ReportPainter::writeImages(m_doc, path, 150);
                        // Several written files are listed one per line; a single file shows the
                        // chosen path.
                        return files.size() > 1 ? files.join(QStringLiteral("\n")) : path;
                    });
}

bool TfrmPreview::exportCsv()
{
    return exportTo(QStringLiteral("导出 CSV 文件"), QStringLiteral("csv"), QStringLiteral("CSV 文件 (*.csv)"),
                    [this](const QString &path) {
                        // CSV and Excel export the data rows in m_data, not the laid-out pages.
                        ReportExport::writeCsv(m_data, path);
                        return path;
                    });
}

bool TfrmPreview::exportXlsx()
{
    return exportTo(QStringLiteral("导出 Excel 工作簿"), QStringLiteral("xlsx"),
                    QStringLiteral("Excel 工作簿 (*.xlsx)"), [this](const QString &path) {
                        ReportExport::writeXlsx(m_data, path);
                        // The message shows the name returned by xlsxFileName rather than the
                        // chosen path.
                        return xlsxFileName(path);
                    });
}
