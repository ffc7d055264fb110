// vistrel2_screenshot: the status window of bot N as a picture, for the documentation.
//
//   vistrel2_screenshot [--watch ROW]... [--after S] N OUT.png SIGNAL...
//
// Opens the window "Vistrel - Bot N" as vistrel2 does and takes lines from whatever sends
// them (a server with the debug module, or vistrel2_feed). Once every SIGNAL has arrived it
// displays them in that order, as a user clicking Display would, ticks the Watch box of each
// ROW given, lets S more seconds of lines come in (default 1) and saves the window to OUT.png.
#include <QApplication>
#include <QCheckBox>
#include <QListWidget>
#include <QPixmap>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "platform/os/winmsg.h"
#include "vistrel2/status_window.h"

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    std::vector<int> watched;
    double after = 1;
    int at = 1;
    for (; at + 1 < argc && argv[at][0] == '-'; at += 2) {
        if (strcmp(argv[at], "--watch") == 0) watched.push_back(atoi(argv[at + 1]));
        else if (strcmp(argv[at], "--after") == 0) after = atof(argv[at + 1]);
        else break;
    }
    if (argc - at < 3) {
        fprintf(stderr, "usage: vistrel2_screenshot [--watch ROW]... [--after S] N OUT.png SIGNAL...\n");
        return 2;
    }
    std::string title = MakeTitle(kTitleString, argv[at]);
    QString out = QString::fromLocal8Bit(argv[at + 1]);
    std::vector<std::string> signalNames(argv + at + 2, argv + argc);

    std::string error;
    auto socket = trevik::os::Window::Open(title, &error);
    if (!socket) {
        fprintf(stderr, "vistrel2_screenshot: %s\n", error.c_str());
        return 1;
    }
    CDisplayPanel panel;
    CDebugDataManager store(panel);
    StatusWindow window(store, panel, title, std::move(socket));
    StatusDialog& dialog = window.Dialog();
    auto* list = dynamic_cast<QListWidget*>(dialog.Control(kIdSignalList));
    auto* display = dynamic_cast<QPushButton*>(dialog.Control(kIdDisplay));

    QTimer waiting;
    QObject::connect(&waiting, &QTimer::timeout, [&] {
        for (const std::string& name : signalNames)
            if (store.GetRow(name.c_str()) == -1 && !strcmp(store.GetValue(name.c_str()), kValueNotFound)) return;
        waiting.stop();
        for (const std::string& name : signalNames) {
            QList<QListWidgetItem*> found = list->findItems(QString::fromUtf8(name.c_str()), Qt::MatchExactly);
            if (found.isEmpty()) continue;
            found.first()->setSelected(true);
            display->click();
        }
        for (int row : watched)
            if (auto* box = dynamic_cast<QCheckBox*>(dialog.Control(kIdWatch + row))) box->setChecked(true);
        QTimer::singleShot(static_cast<int>(after * 1000), [&] {
            dialog.FlushTexts();
            QApplication::processEvents();
            QPixmap picture = dialog.screen()->grabWindow(dialog.winId());
            if (picture.isNull() || picture.size() != dialog.size()) picture = dialog.grab();
            bool saved = picture.save(out);
            if (!saved) fprintf(stderr, "vistrel2_screenshot: cannot write %s\n", argv[at + 1]);
            dialog.done(saved ? 0 : 1);
        });
    });
    waiting.start(20);
    return window.Exec();
}
