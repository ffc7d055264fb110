#include "vistrel2/status_window.h"

#include <QElapsedTimer>
#include <QEventLoop>
#include <QMessageBox>
#include <algorithm>
#include <sched.h>

namespace {

// A relay sends its next line as soon as it has the answer to the last one, and a bot's
// lines come in bursts (all the signals of one think). So after a line the window looks for
// the next one for a moment before it goes back to the event loop: sleeping between the
// lines of a burst, and the wake-up after each, would cost more than the lines themselves.
// The event loop still gets its turn at least every kBurstMs, so the dialog keeps painting
// and answering the user while lines stream in. Between looks the window yields its core: a
// sender on the same core needs it to send the next line.
constexpr qint64 kBurstMs = 8;
constexpr qint64 kNextLineNs = 200 * 1000;

// The window whose socket a box holds still; one per process, but kept as a chain so that a
// test may make one while another lives.
StatusWindow* g_pActiveWindow = nullptr;

}  // namespace

StatusWindow::StatusWindow(CDebugDataManager& store, CDisplayPanel& panel, const std::string& title,
                           std::unique_ptr<trevik::os::Window> socket)
    : m_Dialog(title), m_Procedure(m_Dialog, store, panel), m_Socket(std::move(socket)) {
    m_Dialog.SetProcedure(&m_Procedure);
    m_Procedure.OnInitDialog();
    QObject::connect(&m_Dialog, &QDialog::finished, &m_Dialog, [this] { End(); });
    if (m_Socket) {
        m_Notifier = std::make_unique<QSocketNotifier>(m_Socket->Fd(), QSocketNotifier::Read);
        QObject::connect(m_Notifier.get(), &QSocketNotifier::activated, m_Notifier.get(),
                         [this] { ReadSocket(); });
    }
    m_PreviousActive = g_pActiveWindow;
    g_pActiveWindow = this;
    m_PreviousBoxes = trevik::os::SetMessageBoxHandler(&StatusWindow::ShowBox);
}

StatusWindow::~StatusWindow() {
    trevik::os::SetMessageBoxHandler(m_PreviousBoxes);
    g_pActiveWindow = m_PreviousActive;
    m_Notifier.reset();
    m_Dialog.SetProcedure(nullptr);
}

int StatusWindow::Exec() {
    // Not modal either: a modal dialog would block the boxes, which have no owner.
    m_Dialog.show();
    if (!m_Ended) {
        QEventLoop loop;
        QObject::connect(&m_Dialog, &QDialog::finished, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return m_Dialog.result();
}

void StatusWindow::End() {
    m_Ended = true;
    if (m_Notifier) m_Notifier->setEnabled(false);
    // Their senders get their answers as the boxes unwind, and the program ends.
    const std::vector<QMessageBox*> showing = m_Boxes;
    for (QMessageBox* box : showing) box->done(QMessageBox::Ok);
}

int32_t StatusWindow::HandleMessage(const trevik::os::WindowMessage& message) {
    // Only the signal message is the dialog's; posted notifications and anything else are not.
    if (message.message != trevik::os::kWmCopyData) return 0;
    // Its sender waits for the answer, the boxes it raises included; the boxes the user raises
    // by a click hold nobody.
    Pause();
    const int32_t answer = m_Procedure.OnCopyData(message.dwData, message.data.data(), message.data.size());
    Resume();
    return answer;
}

void StatusWindow::ReadSocket() {
    auto handler = [this](const trevik::os::WindowMessage& message) { return HandleMessage(message); };
    QElapsedTimer burst, idle;
    burst.start();
    idle.start();
    while (!m_Paused && !m_Ended && burst.elapsed() < kBurstMs) {
        if (m_Socket->Dispatch(handler) > 0) {
            idle.restart();
        } else {
            if (idle.nsecsElapsed() >= kNextLineNs) break;
            sched_yield();
        }
    }
}

void StatusWindow::Pause() {
    if (m_Paused++ == 0 && m_Notifier) m_Notifier->setEnabled(false);
}

void StatusWindow::Resume() {
    if (--m_Paused == 0 && m_Notifier && !m_Ended) m_Notifier->setEnabled(true);
}

void StatusWindow::ShowBox(const char* text, const char* caption) {
    StatusWindow* window = g_pActiveWindow;
    if (window) {
        if (window->m_Ended) return;  // the program is ending; nobody is there to close it
        window->m_Dialog.FlushTexts();  // what the box speaks of is on screen behind it
    }
    QMessageBox box(QMessageBox::NoIcon, QString::fromUtf8(caption), QString::fromUtf8(text),
                    QMessageBox::Ok);
    box.setTextFormat(Qt::PlainText);  // the text holds a signal's name and value
    // Without owner and not modal: the dialog takes clicks and keys while the box shows.
    box.setWindowModality(Qt::NonModal);
    QEventLoop loop;
    QObject::connect(&box, &QDialog::finished, &loop, &QEventLoop::quit);
    if (window) window->m_Boxes.push_back(&box);
    box.show();
    loop.exec();
    if (window) window->m_Boxes.erase(std::find(window->m_Boxes.begin(), window->m_Boxes.end(), &box));
}
