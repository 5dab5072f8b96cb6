/*
 * Program entry point. It answers --version and --help from the raw arguments, then builds the
 * QApplication and hands control to Application::run, whose result becomes the exit code.
 */
#include "app/application.h"
#include "version.h"

#include <QApplication>
#include <cstdio>
#include <cstring>

int main(int argc, char *argv[])
{
    // Answered before any window system is needed, so they work on a bare terminal.
    for (int i = 1; i < argc; ++i) {
        // The first recognised flag wins, scanning left to right. Other arguments, such as --home,
        // are left for Application::run to read.
        if (std::strcmp(argv[i], "--version") == 0) {
            std::printf("salesledger %s\n", SALESLEDGER_VERSION_TEXT);
            return 0;
        }
        if (std::strcmp(argv[i], "--help") == 0 || std::strcmp(argv[i], "-h") == 0) {
            std::printf("usage: salesledger [--home DIR]\n"
                        "       salesledger --help | --version\n"
                        "\n"
                        "The sales ledger: shipment, return and receipt bills, master data and reports.\n"
                        "  --home DIR  the program home (settings, account sets, templates); by default the\n"
                        "              folder of the program, or ${XDG_DATA_HOME:-~/.local/share}/salesledger\n"
                        "              when the program runs from its installed location\n"
                        "\n"
                        "salesledger-cli does the same work without windows; see salesledger-cli --help.\n");
            return 0;
        }
    }
    // QApplication takes its own Qt options out of argv; the program home is read later from
    // QApplication::arguments().
    QApplication app(argc, argv);
    return Application::run(app);
}
