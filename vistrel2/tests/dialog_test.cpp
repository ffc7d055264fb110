// The Qt dialog on the offscreen platform: its controls, the clicks and keys, the real boxes,
// and the window socket that a real sender drives.
//
// Clicks go through the window system, as a user's do, so a window that a modal one blocks
// does not get them.
#define QTEST_QPA_MOUSE_HANDLING
#include <gtest/gtest.h>
#include <poll.h>
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <QApplication>
#include <QCheckBox>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QLabel>
#include <QListWidget>
#include <QMessageBox>
#include <QPushButton>
#include <QTest>
#include <QTimer>
#include <algorithm>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/os/tests/temp_folder.h"
#include "platform/os/winmsg.h"
#include "vistrel2/status_window.h"
#include "vistrel2/tests/offscreen_qt.h"

// Handed to the spawned sender, so that it sees the TREVIK_WINDOWS_DIR which the socket tests set
// in this process.
extern char** environ;

namespace {

const auto* const kQt = testing::AddGlobalTestEnvironment(new OffscreenQt("vistrel2_dialog_tests"));

// Processes events until `done` holds or five seconds pass.
bool WaitUntil(const std::function<bool()>& done) {
    // The condition is tested before the deadline, so one that already holds returns at once
    // without turning the event loop. Between looks qWait keeps timers and socket events going,
    // which the awaited state may depend on.
    auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
    while (!done()) {
        if (std::chrono::steady_clock::now() > until) return false;
        QTest::qWait(5);
    }
    return true;
}

// The message boxes that show.
std::vector<QMessageBox*> ShowingBoxes() {
    // Qt's top-level list includes hidden windows, so a box that was closed but not yet destroyed
    // is filtered out by its visibility.
    std::vector<QMessageBox*> boxes;
    for (QWidget* widget : QApplication::topLevelWidgets())
        if (auto* box = qobject_cast<QMessageBox*>(widget); box && box->isVisible()) boxes.push_back(box);
    return boxes;
}
QMessageBox* ShowingBox() {
    const std::vector<QMessageBox*> boxes = ShowingBoxes();
    return boxes.empty() ? nullptr : boxes.front();
}

// Answers every message box that opens: records "[caption] text", lets the test click in the
// window while the first box is up, then clicks OK. A box that opens meanwhile is recorded
// and closed at once.
class BoxAnswerer {
public:
    explicit BoxAnswerer(std::function<void()> whileOpen = nullptr) : whileOpen_(std::move(whileOpen)) { Arm(); }
    std::vector<std::string> boxes;

private:
    // A timer of its own for each look: a timer that fires is not fired again inside its own
    // slot, and a box may open inside the clicks of the one before.
    void Arm() {
        QTimer::singleShot(5, &context_, [this] { Look(); });
    }
    void Look() {
        // Armed before anything else, because the callback and the click below may turn the event
        // loop; a box that opens inside them needs a look that is already pending.
        Arm();
        QMessageBox* box = nullptr;
        for (QMessageBox* showing : ShowingBoxes())
            if (std::find(answering_.begin(), answering_.end(), showing) == answering_.end()) box = showing;
        if (!box) return;
        boxes.push_back("[" + box->windowTitle().toStdString() + "] " + box->text().toStdString());
        EXPECT_EQ(box->textFormat(), Qt::PlainText);
        EXPECT_EQ(box->parentWidget(), nullptr);
        if (boxes.size() > 50) {  // not closing: give up rather than hang
            box->done(QMessageBox::Ok);
            return;
        }
        answering_.push_back(box);
        // Size 1 means that this is the outermost box. For one that opens while the callback runs
        // the size is 2 or more, so the callback does not enter itself.
        if (whileOpen_ && answering_.size() == 1) whileOpen_();
        QTest::mouseClick(box->button(QMessageBox::Ok), Qt::LeftButton);
        answering_.pop_back();
    }
    std::function<void()> whileOpen_;
    QObject context_;  // its going cancels the next look
    std::vector<QMessageBox*> answering_;  // the outermost first
};

// The sender, a separate program: vistrel2_feed with these arguments.
class Feed {
public:
    explicit Feed(const std::vector<std::string>& args) {
        int out[2];
        EXPECT_EQ(pipe(out), 0);
        posix_spawn_file_actions_t actions;
        posix_spawn_file_actions_init(&actions);
        posix_spawn_file_actions_adddup2(&actions, out[1], 1);
        posix_spawn_file_actions_addclose(&actions, out[0]);
        std::vector<std::string> words = {VISTREL2_FEED, "--wait", "5"};
        words.insert(words.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (auto& word : words) argv.push_back(word.data());
        argv.push_back(nullptr);
        EXPECT_EQ(posix_spawn(&pid_, VISTREL2_FEED, &actions, nullptr, argv.data(), environ), 0);
        posix_spawn_file_actions_destroy(&actions);
        // The child now holds the write end. Left open here as well, it would keep the read loop
        // in Finish from ever seeing the end of the output.
        close(out[1]);
        out_ = out[0];
    }
    // A sender still running when its object goes is killed and then reaped, so it leaves no
    // zombie. exited_ guards the kill: after a reap the pid may belong to another process.
    ~Feed() {
        if (pid_ > 0 && !exited_) {
            kill(pid_, SIGKILL);
            waitpid(pid_, nullptr, 0);
        }
        close(out_);
    }
    // Also reaps the child: WNOHANG makes waitpid return 0 while it runs, and the first other
    // result is remembered, as a second wait for a reaped child would fail.
    bool Running() {
        if (exited_) return false;
        int status;
        if (waitpid(pid_, &status, WNOHANG) == 0) return true;
        exited_ = true;
        status_ = status;
        return false;
    }
    // Its output once it has ended (events go on meanwhile).
    std::string Finish() {
        // The sender waits for answers that this process gives from its event loop, so a blocking
        // waitpid here would leave both waiting. The output is read after the end and must fit in
        // the pipe meanwhile; twenty answers of 9 bytes are 180.
        EXPECT_TRUE(WaitUntil([this] { return !Running(); })) << "the sender did not finish";
        std::string text;
        char chunk[256];
        ssize_t got;
        while ((got = read(out_, chunk, sizeof chunk)) > 0) text.append(chunk, static_cast<size_t>(got));
        return text;
    }

private:
    pid_t pid_ = -1;
    int out_ = -1;
    bool exited_ = false;
    int status_ = 0;
};

// Drives a real StatusWindow over its own store and panel. Messages can be handed straight to the
// window with Line, without a socket, and the mouse helpers work on the widgets found by control
// id.
class Vistrel2Dialog : public testing::Test {
protected:
    void Open(std::unique_ptr<trevik::os::Window> socket = nullptr) {
        window_ = std::make_unique<StatusWindow>(store_, panel_, "Vistrel - Bot 12", std::move(socket));
        Dialog().show();
        ASSERT_TRUE(QTest::qWaitForWindowExposed(&Dialog()));
    }
    void TearDown() override { window_.reset(); }

    StatusDialog& Dialog() { return window_->Dialog(); }
    template <typename T>
    T* Control(int id) {
        T* widget = dynamic_cast<T*>(Dialog().Control(id));
        EXPECT_NE(widget, nullptr) << id;
        return widget;
    }
    QListWidget* List() { return Control<QListWidget>(kIdSignalList); }
    std::vector<std::string> Items() {
        std::vector<std::string> items;
        for (int i = 0; i < List()->count(); ++i) items.push_back(List()->item(i)->text().toStdString());
        return items;
    }
    std::string Shown(int id) {
        // Labels may lag the stored text by up to a frame, so the pending texts are put up before
        // the label is read.
        Dialog().FlushTexts();
        return Control<QLabel>(id)->text().toStdString();
    }
    // Plays a copy-data message without the socket and returns the window's answer, after any box
    // it raised was closed. The terminating NUL is part of the data: "speed 300" makes 10 bytes.
    int32_t Line(const std::string& text) {
        trevik::os::WindowMessage message;
        message.message = trevik::os::kWmCopyData;
        message.data = text + '\0';
        return window_->HandleMessage(message);
    }
    void Click(int id) { QTest::mouseClick(Dialog().Control(id), Qt::LeftButton); }
    // The list's rows are drawn in its viewport and visualItemRect is in viewport coordinates, so
    // the click goes there rather than to the list widget.
    void ClickItem(int row, bool twice = false) {
        QPoint at = List()->visualItemRect(List()->item(row)).center();
        QTest::mouseClick(List()->viewport(), Qt::LeftButton, {}, at);
        // The second click of a double click.
        if (twice) QTest::mouseDClick(List()->viewport(), Qt::LeftButton, {}, at);
    }

    // The order matters: the store takes a reference to the panel and the window to both, so the
    // window must be built last and go first.
    CDisplayPanel panel_;
    CDebugDataManager store_{panel_};
    std::unique_ptr<StatusWindow> window_;
};

TEST_F(Vistrel2Dialog, ControlsStandWhereTheTemplatePutsThem) {
    Open();
    EXPECT_EQ(Dialog().windowTitle().toStdString(), "Vistrel - Bot 12");
    DialogBaseUnits base = Dialog().BaseUnits();
    auto px = [&](int units) { return UnitsToPixelsX(units, base); };
    auto py = [&](int units) { return UnitsToPixelsY(units, base); };
    EXPECT_EQ(Dialog().minimumSize(), QSize(px(kDialogWidthUnits), py(kDialogHeightUnits)));
    EXPECT_EQ(Dialog().maximumSize(), Dialog().minimumSize());
    Qt::WindowFlags flags = Dialog().windowFlags();
    EXPECT_TRUE(flags & Qt::WindowMinimizeButtonHint);
    EXPECT_TRUE(flags & Qt::WindowCloseButtonHint);
    EXPECT_FALSE(flags & Qt::WindowMaximizeButtonHint);

    for (const ControlTemplate& control : kStatusControls) {
        SCOPED_TRACE(control.id);
        QWidget* widget = Dialog().Control(control.id);
        ASSERT_NE(widget, nullptr);
        EXPECT_EQ(widget->parentWidget(), &Dialog());
        EXPECT_EQ(widget->geometry(), QRect(px(control.x), py(control.y), px(control.width), py(control.height)));
        // Display is expected disabled whatever the template says, since no signal has arrived
        // that could be displayed.
        bool enabled = control.id != kIdDisplay && !control.disabled;
        EXPECT_EQ(widget->isEnabled(), enabled);
        QString text;
        switch (control.kind) {
            case ControlKind::kPushButton: text = Control<QPushButton>(control.id)->text(); break;
            case ControlKind::kListBox: text = ""; EXPECT_EQ(List()->count(), 0); break;
            case ControlKind::kGroupBox: text = Control<QGroupBox>(control.id)->title(); break;
            case ControlKind::kStaticText: text = Control<QLabel>(control.id)->text(); break;
            case ControlKind::kCheckBox:
                text = Control<QCheckBox>(control.id)->text();
                EXPECT_FALSE(Control<QCheckBox>(control.id)->isChecked());
                break;
        }
        EXPECT_EQ(text.toStdString(), control.text);
    }
}

// The window shows the icon that the desktop's icon theme gives a program that has none of its own.
TEST_F(Vistrel2Dialog, WindowIconIsTheDesktopsStandardApplicationIcon) {
    // A throwaway theme with a single cyan icon under the expected name stands in for the
    // desktop's, so the pixel colour proves that the theme was asked and which icon it gave.
    TempFolder themes;
    std::filesystem::create_directories(themes / "desk/48x48/mimetypes");
    std::ofstream(themes / "desk/index.theme")
        << "[Icon Theme]\nName=desk\nDirectories=48x48/mimetypes\n\n[48x48/mimetypes]\nSize=48\n";
    QImage image(48, 48, QImage::Format_ARGB32);
    image.fill(Qt::darkCyan);
    ASSERT_TRUE(image.save(QString::fromStdString(themes / "desk/48x48/mimetypes/application-x-executable.png")));
    // Search paths and theme name are shared by the whole process, so they are kept here and put
    // back at the end for the tests that follow. The theme must be in place before Open, because
    // the dialog looks its icon up in its constructor.
    const QStringList paths = QIcon::themeSearchPaths();
    const QString theme = QIcon::themeName();
    QIcon::setThemeSearchPaths({QString::fromStdString(themes.path())});
    QIcon::setThemeName("desk");
    Open();
    const QIcon icon = Dialog().windowIcon();
    EXPECT_EQ(icon.name().toStdString(), "application-x-executable");
    EXPECT_EQ(icon.pixmap(48).toImage().pixelColor(24, 24), QColor(Qt::darkCyan));
    QIcon::setThemeName(theme);
    QIcon::setThemeSearchPaths(paths);
}

TEST_F(Vistrel2Dialog, TextsFitTheirControls) {
    Open();
    for (const ControlTemplate& control : kStatusControls) {
        SCOPED_TRACE(control.text);
        QWidget* widget = Dialog().Control(control.id);
        QFontMetrics metrics(widget->font());
        int width = metrics.horizontalAdvance(QString::fromUtf8(control.text));
        switch (control.kind) {
            case ControlKind::kStaticText:
                EXPECT_LE(width, widget->width());
                EXPECT_LE(metrics.height(), widget->height());
                break;
            case ControlKind::kPushButton:
            case ControlKind::kCheckBox:
                EXPECT_LE(widget->sizeHint().width(), widget->width());
                break;
            case ControlKind::kGroupBox:
                EXPECT_LT(width, widget->width());
                break;
            case ControlKind::kListBox:
                break;
        }
    }
    // Typical signal lines fit too.
    QLabel* name = Control<QLabel>(kIdRowName);
    QLabel* value = Control<QLabel>(kIdRowValue);
    EXPECT_LE(name->fontMetrics().horizontalAdvance("enemy-distance"), name->width());
    EXPECT_LE(value->fontMetrics().horizontalAdvance("-123.456789"), value->width());
}

TEST_F(Vistrel2Dialog, TabGoesThroughTheControlsInTemplateOrder) {
    Open();
    // Labels and the group box take no focus, which leaves Display, the list and two controls for
    // each of the six rows: 14 stops.
    std::vector<int> expected = {kIdDisplay, kIdSignalList};
    for (int row = 0; row < kDisplayRows; ++row) {
        expected.push_back(kIdUndisplay + row);
        expected.push_back(kIdWatch + row);
    }
    std::map<QWidget*, int> ids;
    // The focus chain also runs through widgets that are not controls of the template, such as
    // inner parts of the list, so visits are mapped back to ids and unknown ones dropped.
    for (const ControlTemplate& control : kStatusControls) ids[Dialog().Control(control.id)] = control.id;
    std::vector<int> order;
    QWidget* start = Dialog().Control(kIdDisplay);
    QWidget* at = start;
    do {
        auto it = ids.find(at);
        if (it != ids.end() && (at->focusPolicy() & Qt::TabFocus)) order.push_back(it->second);
        at = at->nextInFocusChain();
    } while (at != start && order.size() < 100);
    EXPECT_EQ(order, expected);

    // Disabled buttons are passed over.
    Dialog().activateWindow();
    ASSERT_TRUE(QTest::qWaitForWindowActive(&Dialog()));
    // Nothing is displayed, so Undisplay of row 0 is disabled, and Tab from the list lands on the
    // Watch box after it.
    List()->setFocus();
    QTest::keyClick(List(), Qt::Key_Tab);
    EXPECT_EQ(QApplication::focusWidget(), Dialog().Control(kIdWatch));
}

TEST_F(Vistrel2Dialog, DisplayAndUndisplayByMouse) {
    Open();
    EXPECT_EQ(Line("speed 300"), 1);
    EXPECT_EQ(Line("health 87"), 1);
    EXPECT_EQ(Items(), (std::vector<std::string>{"speed", "health"}));
    EXPECT_TRUE(Dialog().Control(kIdDisplay)->isEnabled());
    EXPECT_EQ(Shown(kIdRowName), "[Nothing displayed]");

    // speed takes row 0, the first free one, and leaves the list. health thereby moves up to index
    // 0, which is why the double click below uses the same index again and fills row 1.
    ClickItem(0);
    Click(kIdDisplay);
    EXPECT_EQ(Shown(kIdRowName), "speed");
    EXPECT_EQ(Shown(kIdRowValue), "300");
    EXPECT_TRUE(Dialog().Control(kIdUndisplay)->isEnabled());
    EXPECT_EQ(Items(), (std::vector<std::string>{"health"}));
    EXPECT_TRUE(List()->selectedItems().isEmpty());

    ClickItem(0, true);  // a double click displays as well
    EXPECT_EQ(Shown(kIdRowName + 1), "health");
    EXPECT_TRUE(Items().empty());
    EXPECT_FALSE(Dialog().Control(kIdDisplay)->isEnabled());

    Line("speed 250");
    EXPECT_EQ(Shown(kIdRowValue), "250");

    Click(kIdUndisplay);
    EXPECT_EQ(Shown(kIdRowName), "[Nothing displayed]");
    EXPECT_EQ(Shown(kIdRowValue), "VALUE");
    EXPECT_FALSE(Dialog().Control(kIdUndisplay)->isEnabled());
    EXPECT_TRUE(Dialog().Control(kIdDisplay)->isEnabled());
    EXPECT_EQ(Items(), (std::vector<std::string>{"speed"}));
}

TEST_F(Vistrel2Dialog, WatchBoxShowsTheNewValueAndHoldsTheLine) {
    Open();
    Line("speed 300");
    ClickItem(0);
    Click(kIdDisplay);
    Click(kIdWatch);
    ASSERT_TRUE(Control<QCheckBox>(kIdWatch)->isChecked());

    // The label is read directly rather than through Shown, whose flush would hide whether the
    // window itself put the new value up before the box. The callback runs for both boxes, so the
    // value kept is the one of the second, 300.
    std::string behindTheBox;
    BoxAnswerer answerer([&] { behindTheBox = Control<QLabel>(kIdRowValue)->text().toStdString(); });
    EXPECT_EQ(Line("speed 250"), 1);  // returns once the box is closed
    // The same value again raises no box, as previous and new are both 250; the third line goes
    // from 250 to 300 and does. Three lines thus make two boxes.
    EXPECT_EQ(Line("speed 250"), 1);
    EXPECT_EQ(Line("speed 300"), 1);
    EXPECT_EQ(answerer.boxes, (std::vector<std::string>{"[Watch] The value of speed has changed to 250",
                                                         "[Watch] The value of speed has changed to 300"}));
    EXPECT_EQ(behindTheBox, "300");

    // The box reads no markup from a peer's text.
    answerer.boxes.clear();
    Line("speed <b>x</b>");
    ASSERT_EQ(answerer.boxes.size(), 1u);
    EXPECT_EQ(answerer.boxes[0], "[Watch] The value of speed has changed to <b>x</b>");
    EXPECT_EQ(Control<QLabel>(kIdRowValue)->textFormat(), Qt::PlainText);
}

TEST_F(Vistrel2Dialog, BoxesForNoSelectionAndForAnEmptyMessage) {
    Open();
    BoxAnswerer answerer;
    Line("speed 300");
    // The line before has enabled Display, yet nothing is selected, so the click gets through and
    // raises the box about the selection.
    Click(kIdDisplay);
    Line("   ");
    EXPECT_EQ(answerer.boxes, (std::vector<std::string>{"[Could not display] No signal was selected.",
                                                         "[Debug Message] Recieved an empty message string."}));
    EXPECT_EQ(Items(), (std::vector<std::string>{"speed"}));
}

TEST_F(Vistrel2Dialog, EnterAndEscLeaveTheDialogOpenAndClosingEndsIt) {
    Open();
    Line("speed 300");
    ClickItem(0);
    bool stillOpen = false;
    // Exec blocks until the dialog closes, so the key presses are queued to run inside its event
    // loop.
    QTimer::singleShot(0, [&] {
        Dialog().activateWindow();
        Dialog().Control(kIdDisplay)->setFocus();
        // An item is selected and Display has the focus, so a press of the button would display
        // speed and show up in the checks at the end.
        QTest::keyClick(Dialog().Control(kIdDisplay), Qt::Key_Return);
        QTest::keyClick(Dialog().Control(kIdDisplay), Qt::Key_Enter);
        QTest::keyClick(List(), Qt::Key_Escape);
        QTest::keyClick(&Dialog(), Qt::Key_Escape);
        QTest::qWait(20);
        stillOpen = Dialog().isVisible();
        Dialog().close();
    });
    EXPECT_EQ(window_->Exec(), 0);
    EXPECT_TRUE(stillOpen);
    // Enter on the focused Display button did not press it.
    EXPECT_EQ(Items(), (std::vector<std::string>{"speed"}));
    EXPECT_EQ(Dialog().ControlText(kIdRowName), "[Nothing displayed]");
}

TEST_F(Vistrel2Dialog, ValuesReachTheScreenOncePerFrameNotPerLine) {
    Open();
    Line("speed 300");
    ClickItem(0);
    Click(kIdDisplay);
    ASSERT_EQ(Shown(kIdRowValue), "300");
    QLabel* value = Control<QLabel>(kIdRowValue);
    // A burst handled without a turn of the event loop: at most its first value is put up.
    for (int i = 0; i < 1000; ++i) Line("speed " + std::to_string(i));
    // No event loop has turned, so the flush timer cannot have fired. The first line, 0, is
    // painted at once if a frame has passed since the flush in Shown; otherwise 300 is still
    // there. The last value, 999, follows when the timer runs.
    std::string during = value->text().toStdString();
    EXPECT_TRUE(during == "300" || during == "0") << during;
    EXPECT_TRUE(WaitUntil([&] { return value->text() == "999"; }));
}

class Vistrel2Socket : public Vistrel2Dialog {
protected:
    void SetUp() override {
        // Set before the socket opens and before a sender starts, which inherits it; each test
        // works in a temporary folder of its own.
        setenv("TREVIK_WINDOWS_DIR", (folder_ / "windows").c_str(), 1);
        std::string error;
        auto socket = trevik::os::Window::Open("Vistrel - Bot 12", &error);
        ASSERT_NE(socket, nullptr) << error;
        // Noted before the socket moves into the window, which owns it from then on; the test uses
        // the descriptor for polling alone.
        fd_ = socket->Fd();
        Open(std::move(socket));
    }
    void TearDown() override {
        Vistrel2Dialog::TearDown();
        unsetenv("TREVIK_WINDOWS_DIR");
    }
    bool SomethingWaits() {
        // A zero timeout makes this a look without waiting, and poll takes nothing out, so the
        // message stays for the window.
        pollfd ready{fd_, POLLIN, 0};
        return poll(&ready, 1, 0) > 0;
    }
    TempFolder folder_;
    int fd_ = -1;
};

TEST_F(Vistrel2Socket, SenderFillsTheList) {
    // The three-token line is answered with 1 like the others but adds no signal.
    Feed feed({"12", "speed 300", "a b c", "health 87"});
    EXPECT_EQ(feed.Finish(), "answer 1\nanswer 1\nanswer 1\n");
    EXPECT_EQ(Items(), (std::vector<std::string>{"speed", "health"}));
}

// A box raised while a line is handled holds every sender until it is closed; one the user
// raises by a click holds nobody.
TEST_F(Vistrel2Socket, OnlyABoxRaisedByALineHoldsTheSenders) {
    struct Case {
        const char* raisedBy;
        bool holds;
        const char* box;
    };
    const Case cases[] = {
        {"line", true, "[Debug Message] Recieved an empty message string."},
        {"click", false, "[Could not display] No signal was selected."},
    };
    Line("speed 300");  // Display has something to display
    for (const Case& c : cases) {
        SCOPED_TRACE(c.raisedBy);
        std::unique_ptr<Feed> second;
        bool waited = false, heldBack = false, answered = false;
        const size_t before = store_.Count();
        BoxAnswerer answerer([&] {
            // The name, line or click, is new to the store in its case, so a message that was
            // handled shows as a count one higher.
            second = std::make_unique<Feed>(std::vector<std::string>{"12", std::string(c.raisedBy) + " 300"});
            // usleep turns no events, so the window cannot take the message before it has been
            // seen waiting.
            auto until = std::chrono::steady_clock::now() + std::chrono::seconds(5);
            while (!SomethingWaits() && std::chrono::steady_clock::now() < until) usleep(1000);
            waited = SomethingWaits();
            // Events go on meanwhile; the socket is read or left alone.
            if (c.holds)
                QTest::qWait(100);
            else
                WaitUntil([&] { return !second->Running(); });
            answered = !second->Running();
            heldBack = store_.Count() == before && !window_->Reading();
        });
        if (c.holds) {
            // Finish turns the events in which the line arrives, its box opens and the callback
            // runs, so the first sender ends once that box is closed.
            Feed first({"12", "   "});
            EXPECT_EQ(first.Finish(), "answer 1\n");
        } else {
            Click(kIdDisplay);
        }
        EXPECT_TRUE(waited);
        EXPECT_EQ(heldBack, c.holds);
        EXPECT_EQ(answered, !c.holds);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second->Finish(), "answer 1\n");
        EXPECT_EQ(store_.Count(), before + 1);
        EXPECT_EQ(answerer.boxes, std::vector<std::string>{c.box});
        EXPECT_TRUE(window_->Reading());
    }
}

// While a Watch box shows, the dialog takes real clicks: a Display refreshes the rows without
// raising that box again, and unticking Watch means no further box for the row, though its
// value changes on every line that follows.
TEST_F(Vistrel2Socket, WhileAWatchBoxShowsTheDialogTakesClicks) {
    Line("speed 0");
    Line("health 87");
    ClickItem(0);
    Click(kIdDisplay);
    Click(kIdWatch);
    std::vector<std::string> lines = {"12"};
    std::string answers;
    // Each of the 20 lines changes the value, from 0 to 1 and on up to 20, so with Watch ticked
    // throughout there would be 20 boxes; the callback unticks it during the first.
    for (int i = 1; i <= 20; ++i) {
        lines.push_back("speed " + std::to_string(i));
        answers += "answer 1\n";
    }
    std::unique_ptr<Feed> feed;
    bool held = false;
    BoxAnswerer answerer([&] {
        ClickItem(0);  // health
        Click(kIdDisplay);
        Click(kIdWatch);
        held = feed->Running() && !window_->Reading();
    });
    QTimer::singleShot(0, [&] { feed = std::make_unique<Feed>(lines); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (feed && !feed->Running()) Dialog().close();
    });
    closer.start(5);
    Dialog().hide();  // Exec shows it as the program does
    EXPECT_EQ(window_->Exec(), 0);
    EXPECT_EQ(feed->Finish(), answers);
    EXPECT_TRUE(held);
    EXPECT_EQ(answerer.boxes, std::vector<std::string>{"[Watch] The value of speed has changed to 1"});
    EXPECT_FALSE(Control<QCheckBox>(kIdWatch)->isChecked());
    EXPECT_EQ(Shown(kIdRowName + 1), "health");
    EXPECT_EQ(Shown(kIdRowValue), "20");
}

// Closing the window while a box shows closes the box too: its sender gets the answer and the
// program ends.
TEST_F(Vistrel2Socket, ClosingTheWindowWhileABoxShowsEndsTheProgram) {
    // There is no BoxAnswerer here: it would close the box itself, while the test is about the
    // closing window doing so.
    std::unique_ptr<Feed> feed;
    bool boxShowed = false;
    QTimer::singleShot(0, [&] { feed = std::make_unique<Feed>(std::vector<std::string>{"12", "   "}); });
    QTimer closer;
    QObject::connect(&closer, &QTimer::timeout, [&] {
        if (!ShowingBox()) return;
        boxShowed = true;
        closer.stop();
        Dialog().close();
    });
    closer.start(5);
    // Should the box stay, it is closed after a while, so that the test ends.
    bool stayed = false;
    QTimer::singleShot(5000, [&] {
        if (QMessageBox* box = ShowingBox()) {
            stayed = true;
            box->done(QMessageBox::Ok);
        }
    });
    // The box's event loop runs inside the one of Exec, so the handling of the line has ended
    // before Exec returns.
    EXPECT_EQ(window_->Exec(), 0);
    EXPECT_FALSE(stayed) << "the box stayed after the window closed";
    EXPECT_TRUE(boxShowed);
    EXPECT_EQ(ShowingBox(), nullptr);
    EXPECT_EQ(feed->Finish(), "answer 1\n");
}

}  // namespace
