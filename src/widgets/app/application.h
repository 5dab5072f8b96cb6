#pragma once

class QApplication;
class TfrmMain;

/** The program's start-up, from the application object to the message loop. */
namespace Application {

/** The program's name and icon, and the process-wide date and number formats. */
void setupIdentity();

/**
 * Loads Qt's Chinese translation, pins a font family with Chinese glyphs and
 * gives every date and time edit that keeps Qt's default the program's formats
 * (yyyy-mm-dd, hh:mm:ss) instead of the locale's. Once per process.
 */
void setupLocaleAndFonts(QApplication &app);

/** Registers the pages and dialogs the main menu opens. */
void registerWindows(TfrmMain &main);

/** Runs the program; returns the process exit code. */
int run(QApplication &app);

}
