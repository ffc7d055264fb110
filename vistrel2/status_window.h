// The program's one window: the status dialog, its procedure, and the window socket through
// which a bot's signal lines arrive. While a line is handled, the boxes it raises included,
// nothing more is read from the socket, so its sender waits for the answer and no line is
// handled inside another. The boxes have no owner and are not modal: the dialog takes clicks
// and keys while they show.
#pragma once

#include <QSocketNotifier>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/msgbox.h"
#include "platform/os/winmsg.h"
#include "vistrel2/status_dialog.h"
#include "vistrel2/status_procedure.h"

class QMessageBox;

class StatusWindow {
public:
    // `socket` may be null: the dialog then works but receives nothing (tests of the dialog).
    // Message boxes are real boxes while this object lives; each returns once it is closed.
    StatusWindow(CDebugDataManager& store, CDisplayPanel& panel, const std::string& title,
                 std::unique_ptr<trevik::os::Window> socket);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    StatusDialog& Dialog() { return m_Dialog; }
    // Shows the dialog until it is closed; its result. Closing it closes the boxes that show.
    int Exec();

    // The answer to one message of the socket.
    int32_t HandleMessage(const trevik::os::WindowMessage& message);
    bool Reading() const { return m_Paused == 0; }

private:
    static void ShowBox(const char* text, const char* caption);
    void ReadSocket();
    void Pause();
    void Resume();
    void End();

    StatusDialog m_Dialog;
    StatusDialogProc m_Procedure;
    std::unique_ptr<trevik::os::Window> m_Socket;
    std::unique_ptr<QSocketNotifier> m_Notifier;
    int m_Paused = 0;
    bool m_Ended = false;  // the dialog was closed
    std::vector<QMessageBox*> m_Boxes;  // showing, the latest last
    trevik::os::MessageBoxHandler m_PreviousBoxes = nullptr;
    StatusWindow* m_PreviousActive = nullptr;
};
