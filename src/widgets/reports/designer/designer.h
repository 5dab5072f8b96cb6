#pragma once

#include "reports/reportdata.h"
#include "reports/reporttemplate.h"

#include <QDialog>
#include <QImage>

class DesignCanvas;
class DesignDocument;
class FieldList;
class PropertyPanel;
class QLabel;
class QScrollArea;
class QSpinBox;
class QTabWidget;

/**
 * The template designer: the page at scale with its bands and objects, the
 * field list of the bound data, the properties of the selection, undo and a
 * live preview filled with the data the dialog was opened with.
 */
class TfrmDesigner : public QDialog
{
    Q_OBJECT
public:
    /**
     * Opens `Reports/<templateName>.report` of `appPath` modally; `data` fills
     * the preview and the field list. Returns true when the user saved.
     * An unreadable template is reported and nothing opens.
     */
    static bool design(const QString &appPath, const QString &templateName, const ReportData &data, QWidget *parent);

    TfrmDesigner(const QString &appPath, const QString &templateName, const ReportTemplate &tpl, const ReportData &data,
                 QWidget *parent = nullptr);
    ~TfrmDesigner() override;

    DesignDocument *document() const { return m_doc; }
    DesignCanvas *canvas() const { return m_canvas; }
    FieldList *fieldList() const { return m_fields; }
    PropertyPanel *propertyPanel() const { return m_properties; }
    /** True once a save succeeded. */
    bool saved() const { return m_saved; }

    /** Validates and writes the template; problems are shown and nothing is written. */
    bool save();
    /** Lays the template out with the data; the preview shows the page or the problems. */
    void refreshPreview();
    /** The page the preview shows; null when the template cannot be laid out. */
    QImage previewImage() const { return m_previewImage; }
    /** The problems that keep the preview from showing (empty when it shows). */
    QString previewProblems() const;

    void insertField(const QString &expression);
    void addObject(ReportObjectType type);

public slots:
    void reject() override;

private:
    /** Asks to save unsaved changes; false keeps the designer open. */
    bool confirmClose();
    void updateTitle();
    void schedulePreview();

    QString m_appPath;
    QString m_name;
    QString m_path;
    ReportData m_data;
    DesignDocument *m_doc;
    DesignCanvas *m_canvas;
    FieldList *m_fields;
    PropertyPanel *m_properties;
    QTabWidget *m_tabs;
    QLabel *m_hint;
    QLabel *m_previewLabel;
    QLabel *m_previewProblems;
    QSpinBox *m_previewPage;
    QImage m_previewImage;
    bool m_saved = false;
    bool m_previewDirty = true;
};
