#pragma once

#include <functional>

class QToolButton;

/**
 * Turns a list's print button into its "导入" button: recaptioned, shown,
 * enabled, and running `open` (the import dialog, then the list's reload)
 * when clicked.
 */
void ShowImportButton(QToolButton *button, const std::function<void()> &open);
