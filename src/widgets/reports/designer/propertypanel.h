#pragma once

#include "designdocument.h"

#include <QWidget>
#include <functional>

class QCheckBox;
class QComboBox;
class QDoubleSpinBox;
class QFormLayout;
class QLabel;
class QLineEdit;
class QStackedWidget;

/**
 * Edits what is selected: an object (position and size in millimetres, text,
 * font, alignment, wrap, borders), a band (height, repeat, rows, stretch) or,
 * with nothing selected, the page. Each finished edit is one undo step.
 */
class PropertyPanel : public QWidget
{
    Q_OBJECT
public:
    explicit PropertyPanel(DesignDocument *doc, QWidget *parent = nullptr);

private:
    using Edit = std::function<void(ReportTemplate &)>;
    using ObjectEdit = std::function<void(ReportObject &)>;

    void refresh();
    void apply(const Edit &edit, const QString &text);
    void applyObject(const ObjectEdit &edit, const QString &text);
    void applyBand(const std::function<void(ReportBand &)> &edit, const QString &text);
    QDoubleSpinBox *lengthBox(const QString &name, double min = -1000);
    QComboBox *familyBox(const QString &name);
    void buildObjectPage(QWidget *page);
    void buildBandPage(QWidget *page);
    void buildPagePage(QWidget *page);

    DesignDocument *m_doc;
    bool m_filling = false;
    QStackedWidget *m_stack;
    QLabel *m_title;

    // object
    QFormLayout *m_objectForm = nullptr;
    QDoubleSpinBox *m_x, *m_y, *m_w, *m_h;
    QLineEdit *m_value;
    QComboBox *m_family;
    QDoubleSpinBox *m_fontSize;
    QCheckBox *m_bold, *m_italic, *m_underline, *m_wrap;
    QComboBox *m_hAlign, *m_vAlign;
    QCheckBox *m_borderLeft, *m_borderTop, *m_borderRight, *m_borderBottom;
    QDoubleSpinBox *m_lineWidth;

    // band
    QDoubleSpinBox *m_bandHeight;
    QCheckBox *m_repeat, *m_stretch;
    QLineEdit *m_rows;

    // page
    QComboBox *m_paper, *m_orientation, *m_pageFamily;
    QDoubleSpinBox *m_paperW, *m_paperH, *m_marginL, *m_marginT, *m_marginR, *m_marginB, *m_offsetX, *m_offsetY,
        *m_pageFontSize;
};
