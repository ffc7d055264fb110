// vistrel2 PLAYER-NUMBER: the status window of one bot. Its title, "Vistrel - Bot N", is the
// one under which the debug module finds it and sends it that bot's signal lines.
#include <QApplication>
#include <cstdio>
#include <string>

#include "platform/os/winmsg.h"
#include "vistrel2/status_window.h"

// The store and the rows live as long as the process.
CDisplayPanel g_DisplayPanel;
CDebugDataManager g_DataManager(g_DisplayPanel);

namespace {

int Usage() {
    fprintf(stderr, "usage: vistrel2 PLAYER-NUMBER\n"
                    "Shows the signals of the bot with that player number.\n");
    return 2;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc < 2) return Usage();  // before Qt, which may find no display to open
    QApplication app(argc, argv);  // takes its own options (-platform, -display, ...) out

    // The command line after the program's name, which is the bot's player number.
    std::string commandLine;
    for (int i = 1; i < argc; ++i) {
        if (i > 1) commandLine += ' ';
        commandLine += argv[i];
    }
    if (commandLine.empty()) return Usage();

    std::string title = MakeTitle(kTitleString, commandLine);
    std::string error;
    std::unique_ptr<trevik::os::Window> socket = trevik::os::Window::Open(title, &error);
    if (!socket) {
        fprintf(stderr, "vistrel2: %s\n", error.c_str());
        return 1;
    }
    StatusWindow window(g_DataManager, g_DisplayPanel, title, std::move(socket));
    window.Exec();
    return 0;
}
