#pragma once

#include "reports/reportdata.h"
#include "reports/reportdocument.h"

#include <QDialog>
#include <QPrinter>

#include <functional>

class QComboBox;
class QLabel;
class QScrollArea;
class QToolButton;
class ReportPageView;

/**
 * The print preview: the laid-out pages as they will print, page by page,
 * with zoom, page setup, printing and export (PDF, pictures, and the data rows
 * as CSV or Excel). The document is laid out once by the caller; painting,
 * printing and the PDF all draw the same pages.
 */
class TfrmPreview : public QDialog
{
    Q_OBJECT
public:
    enum class Zoom { FitWidth, WholePage, Percent };

    TfrmPreview(ReportDocument doc, ReportData data, QWidget *parent = nullptr);
    ~TfrmPreview() override;

    const ReportDocument &document() const { return m_doc; }
    int pageCount() const { return int(m_doc.pages.size()); }
    /** 0-based. */
    int currentPage() const { return m_page; }
    /** The text of the page indicator: "第 n 页 / 共 m 页". */
    QString pageText() const;

    void setPage(int page);
    void firstPage() { setPage(0); }
    void priorPage() { setPage(m_page - 1); }
    void nextPage() { setPage(m_page + 1); }
    void lastPage() { setPage(pageCount() - 1); }

    /** `percent` counts for Zoom::Percent only. */
    void setZoom(Zoom mode, int percent = 100);
    /** Screen pixels per page millimetre at the current zoom. */
    double dotsPerMm() const;

    /** The base of the file names offered for export (the bill code, the report's name). */
    void setFileBaseName(const QString &name) { m_baseName = name; }

    /** Printer settings kept between page setup and printing. */
    QPrinter &printer() { return m_printer; }

public slots:
    /** Each asks for what it needs and reports failures itself; false when cancelled or failed. */
    bool pageSetup();
    bool printReport();
    bool exportPdf();
    bool exportImages();
    bool exportCsv();
    bool exportXlsx();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void applyZoom();
    void updateControls();
    QString suggested(const QString &suffix) const;
    bool exportTo(const QString &caption, const QString &suffix, const QString &filter,
                  const std::function<QString(const QString &)> &write);

    ReportDocument m_doc;
    ReportData m_data;
    QPrinter m_printer;
    QString m_baseName;
    int m_page = 0;
    Zoom m_zoom = Zoom::WholePage;
    int m_percent = 100;

    ReportPageView *m_view = nullptr;
    QScrollArea *m_scroll = nullptr;
    QToolButton *m_first = nullptr;
    QToolButton *m_prior = nullptr;
    QToolButton *m_next = nullptr;
    QToolButton *m_last = nullptr;
    QLabel *m_pageLabel = nullptr;
    QComboBox *m_zoomBox = nullptr;
};
