#pragma once

class QWidget;

/**
 * A bill that needs a first customer, product or employee opens the matching
 * editor in new mode through these; each returns when the editor closes.
 */
void AddCus(QWidget *parent = nullptr);
void AddSp(QWidget *parent = nullptr);
void AddEmp(QWidget *parent = nullptr);
