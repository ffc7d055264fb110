// The program's one window: the status dialog, its procedure, and the window socket through
// which a bot's signal lines arrive. While a message box is open nothing is read from the
// socket, so a sender waits for its answer and no line is handled inside another.
#pragma once

#include <QSocketNotifier>
#include <memory>
#include <string>

#include "platform/os/msgbox.h"
#include "platform/os/winmsg.h"
#include "vistrel2/status_dialog.h"
#include "vistrel2/status_procedure.h"

class StatusWindow {
public:
    // `socket` may be null: the dialog then works but receives nothing (tests of the dialog).
    // Message boxes are real modal boxes while this object lives.
    StatusWindow(CDebugDataManager& store, CDisplayPanel& panel, const std::string& title,
                 std::unique_ptr<trevik::os::Window> socket);
    ~StatusWindow();
    StatusWindow(const StatusWindow&) = delete;
    StatusWindow& operator=(const StatusWindow&) = delete;

    StatusDialog& Dialog() { return m_Dialog; }
    // Shows the dialog modally until it is closed; its result.
    int Exec();

    // The answer to one message of the socket.
    int32_t HandleMessage(const trevik::os::WindowMessage& message);
    bool Reading() const { return m_Paused == 0; }

private:
    static void ShowBox(const char* text, const char* caption);
    void ReadSocket();
    void Pause();
    void Resume();

    StatusDialog m_Dialog;
    StatusDialogProc m_Procedure;
    std::unique_ptr<trevik::os::Window> m_Socket;
    std::unique_ptr<QSocketNotifier> m_Notifier;
    int m_Paused = 0;
    trevik::os::MessageBoxHandler m_PreviousBoxes = nullptr;
    StatusWindow* m_PreviousActive = nullptr;
};
