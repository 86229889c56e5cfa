/*
 * Checks the platform layer's Windows-style application model on Qt: posted and registered
 * messages, quitting, modal forms with close queries, where forms open on screen, the default
 * error box, the channel to other running instances, registry keys kept as ini files, and
 * cancellable progress. Two helper forms serve many tests. Recorder logs three user messages it
 * receives. Asking is a modal form whose OK is refused while its name field is empty. Most tests
 * script dialogs through the fixture's dialogs object. Those that need real event loops swap in
 * the Qt dialog service and restore a scripted one at the end, since the tests after them expect
 * it.
 */
#include "platform/Forms.h"
#include "platform/Registry.h"
#include "platform/StdCtrls.h"
#include "support/QmTest.h"

#include <QApplication>
#include <QFile>
#include <QLineEdit>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProgressDialog>
#include <QPushButton>
#include <QScreen>
#include <QTest>
#include <QTimer>
#include <optional>

namespace {

class Recorder : public TForm {
public:
    // Message number and WParam of each received message, in arrival order.
    std::vector<std::pair<UINT, WPARAM>> got;
    Recorder()
    {
        // Handlers for these three numbers only; other messages posted to a Recorder are not
        // logged.
        for (UINT m : {WM_USER + 1000, WM_USER + 1001, WM_USER + 1002})
            OnMessage(m, [this](TMessage& msg) { got.emplace_back(msg.Msg, msg.WParam); });
    }
};

class Asking : public TForm {
public:
    QLineEdit* ed;
    TButton* ok;
    // Counts close queries, so tests can tell how often OK was checked and that quitting skips the
    // check.
    int queries = 0;
    Asking()
    {
        setObjectName("FrmAsk");
        ed = new QLineEdit(Client());
        ed->setObjectName("edName");
        ok = new TButton(Client(), "btnOK", "OK");
        // Clicking a button with a ModalResult ends the run with that result. The default button
        // answers Return and the cancel button answers Escape, which the Return and Escape tests
        // rely on.
        ok->ModalResult = mrOk;
        ok->SetDefault(true);
        auto* cancel = new TButton(Client(), "btnCancel", "Abbrechen");
        cancel->ModalResult = mrCancel;
        cancel->SetCancel(true);
        // Refuses only an OK with an empty name, after showing the error; can = false keeps the
        // modal run going. A Cancel always passes.
        OnCloseQuery = [this](bool& can) {
            ++queries;
            if (ModalResult() == mrOk && ed->text().isEmpty()) {
                MessageDlg("Der Name fehlt.", mtError, {mbOK});
                can = false;
            }
        };
    }
};

}  // namespace

class ApplicationTest : public QmTest {};

// Posting only queues: nothing arrives until the queue runs, and the order is the posting order,
// not the message numbers (1002 before 1000).
TEST_F(ApplicationTest, PostedMessagesArriveLaterInPostingOrder)
{
    Recorder r;
    PostMessage(r.Handle(), WM_USER + 1002, 1, 0);
    PostMessage(r.Handle(), WM_USER + 1000, 2, 0);
    PostMessage(r.Handle(), WM_USER + 1001, 3, 0);
    EXPECT_TRUE(r.got.empty());
    ProcessPendingMessages();
    ASSERT_EQ(r.got.size(), 3u);
    EXPECT_EQ(r.got[0].first, WM_USER + 1002);
    EXPECT_EQ(r.got[1].first, WM_USER + 1000);
    EXPECT_EQ(r.got[2].second, 3u);
}

// The Recorder is destroyed with a message still queued. Running the queue afterwards must not
// deliver to it, and posting to the dead handle returns false.
TEST_F(ApplicationTest, MessagesToAGoneWindowAreDropped)
{
    HWND h;
    {
        Recorder r;
        h = r.Handle();
        PostMessage(h, WM_USER + 1000, 0, 0);
    }
    EXPECT_FALSE(IsWindow(h));
    ProcessPendingMessages();
    EXPECT_FALSE(PostMessage(h, WM_USER + 1000, 0, 0));
}

TEST_F(ApplicationTest, RegisteredMessagesKeepTheirNumber)
{
    // Registered numbers lie at or above 0xC000, the Windows range for registered messages. The
    // same name gives the same number, another name a different one.
    const UINT a = RegisterWindowMessage("wmQuilmar");
    EXPECT_GE(a, 0xC000u);
    EXPECT_EQ(RegisterWindowMessage("wmQuilmar"), a);
    EXPECT_NE(RegisterWindowMessage("wmAnderes"), a);
}

// WM_QUIT sets Terminated only when the queue runs, not when it is posted.
TEST_F(ApplicationTest, WmQuitEndsTheLoop)
{
    Recorder main;
    PostMessage(main.Handle(), WM_QUIT, 0, 0);
    EXPECT_FALSE(Application->Terminated);
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
}

TEST_F(ApplicationTest, WmCloseClosesTheMainFormAndEndsTheLoop)
{
    Recorder main;
    // Application is shared by all tests, so MainForm is reset at the end.
    Application->MainForm = &main;
    main.Show();
    PostMessage(main.Handle(), WM_CLOSE, 0, 0);
    ProcessPendingMessages();
    EXPECT_TRUE(Application->Terminated);
    EXPECT_FALSE(main.isVisible());
    Application->MainForm = nullptr;
}

TEST_F(ApplicationTest, ModalFormStaysOpenUntilItsCloseQueryAgrees)
{
    Asking form;
    // First run: OK with an empty name is refused and the error answered. Second run: a name is
    // typed and Return presses the default OK. That makes two close queries.
    dialogs->OnForm("FrmAsk", [](TForm& f) { static_cast<Asking&>(f).ok->click(); })
        .Answer("Der Name fehlt.", mrOk)
        .OnForm("FrmAsk", [](TForm& f) {
            auto& a = static_cast<Asking&>(f);
            a.ed->setText("Anna");
            QTest::keyClick(a.ed, Qt::Key_Return);
        });
    EXPECT_EQ(form.ShowModal(), mrOk);
    EXPECT_EQ(form.queries, 2);
    EXPECT_FALSE(form.isVisible());
}

// Where a form opens (its frame), seen from inside its modal run and after
// Show.
TEST_F(ApplicationTest, FormsOpenCentredOnTheirWindowOrWhereTheProgramPlacedThemAlwaysInsideTheScreen)
{
    TForm host;
    ASSERT_NE(host.screen(), nullptr);
    // Placements are relative to the screen's available area, so the cases hold on any screen
    // size.
    const QRect area = host.screen()->availableGeometry();
    const QRect middle(area.left() + 100, area.top() + 80, 500, 400);
    const QPoint placed(area.left() + 30, area.top() + 40);
    // Frame centres may differ by rounding, so up to 2 pixels of Manhattan distance are allowed.
    const auto centredOn = [](QPoint centre) {
        return [centre](const QRect& seen) { EXPECT_LE((seen.center() - centre).manhattanLength(), 2); };
    };
    struct Case {
        const char* what;
        std::optional<QRect> host;  // none: no window to open from
        std::optional<QPoint> placed, hostMovedTo;
        std::function<void(const QRect&)> check;
    };
    // Off screen, the 200 by 100 dialog is pushed back until its bottom-left corner meets the
    // area's. Moved host: the host's left edge is area.right() - 150 and it is 500 wide, so its
    // centre is 100 pixels past the right edge. The dialog centred there is pulled back to the
    // area's bottom-right corner.
    const Case cases[] = {
        {"centred on its window", middle, {}, {}, centredOn(middle.center())},
        {"centred on the screen without a window", {}, {}, {}, centredOn(area.center())},
        {"placed by the program",
         middle,
         placed,
         {},
         [placed](const QRect& seen) { EXPECT_EQ(seen.topLeft(), placed); }},
        {"placed off the screen",
         middle,
         QPoint(area.left() - 300, area.bottom() + 500),
         {},
         [area](const QRect& seen) { EXPECT_EQ(seen.bottomLeft(), area.bottomLeft()); }},
        {"its window moved against the screen's edge",
         middle,
         {},
         QPoint(area.right() - 150, area.bottom() - 100),
         [area](const QRect& seen) { EXPECT_EQ(seen.bottomRight(), area.bottomRight()); }},
    };
    for (const Case& c : cases) {
        for (const bool modal : {true, false}) {
            SCOPED_TRACE(std::string(c.what) + (modal ? ", modal" : ", shown"));
            // Without a host MainForm stays null, so the dialog centres on the screen.
            if (c.host) {
                host.SetBounds(c.host->left(), c.host->top(), c.host->width(), c.host->height());
                host.Show();
                if (c.hostMovedTo)
                    host.move(*c.hostMovedTo);
                Application->MainForm = &host;
            }
            TForm dialog;
            dialog.setObjectName("FrmDialog");
            dialog.resize(200, 100);
            if (c.placed)
                dialog.SetBounds(c.placed->x(), c.placed->y(), 200, 100);
            QRect seen;
            if (modal) {
                // In the modal case the frame is read from inside the run, then Cancel ends the
                // run.
                dialogs->OnForm("FrmDialog", [&seen](TForm& f) {
                    seen = f.frameGeometry();
                    f.SetModalResult(mrCancel);
                });
                dialog.ShowModal();
            } else {
                dialog.Show();
                seen = dialog.frameGeometry();
            }
            EXPECT_TRUE(area.contains(seen)) << seen.x() << "," << seen.y();
            c.check(seen);
            // Reset after every run so the next one starts without a host or a main form.
            Application->MainForm = nullptr;
            host.Hide();
        }
    }
}

// A message box runs the event loop while it waits: the queued check of the
// OK button's result must not ask a second time.
class NestedLoopDialogs : public ScriptedDialogs {
public:
    // Runs pending messages before answering, as a real message box's loop would. A queued check
    // of OK handled here must not start a second close query with its own error.
    int MessageDlg(const QString& text, TMsgDlgType type, TMsgDlgButtons buttons) override
    {
        ProcessPendingMessages();
        return ScriptedDialogs::MessageDlg(text, type, buttons);
    }
};

TEST_F(ApplicationTest, ARefusedOkShowsItsErrorOnce)
{
    // The raw pointer is taken before ownership moves to the service and stays valid while the
    // service holds the object.
    auto nested = std::make_unique<NestedLoopDialogs>();
    dialogs = nested.get();
    SetDialogService(std::move(nested));
    Asking form;
    // OK twice, each refused once, then Cancel; a doubled check would leave more than two
    // messages.
    dialogs->OnForm("FrmAsk", [](TForm& f) { static_cast<Asking&>(f).ok->click(); })
        .Answer("Der Name fehlt.", mrOk)
        .OnForm("FrmAsk", [](TForm& f) { static_cast<Asking&>(f).ok->click(); })
        .Answer("Der Name fehlt.", mrOk)
        .OnForm("FrmAsk", [](TForm& f) { f.findChild<TButton*>("btnCancel")->click(); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_EQ(dialogs->Messages.size(), 2u);
}

// While the program quits no event loop runs; a modal form must still come
// back with an answer, or a loop that asks again would spin for ever.
TEST_F(ApplicationTest, ModalFormsAnswerCancelWhileTheProgramQuits)
{
    // With the real Qt service and Terminated already set, ShowModal returns Cancel without
    // showing the form or asking its close query.
    SetDialogService(MakeQtDialogService());
    Asking form;
    Application->Terminate();
    EXPECT_EQ(form.ShowModal(), mrCancel);
    EXPECT_FALSE(form.isVisible());
    EXPECT_EQ(form.queries, 0);
    // Terminated is shared state and must be cleared for the tests after this one.
    Application->Terminated = false;

    // Quitting while the form is shown ends its run with Cancel too.
    Asking shown;
    int result = mrNone;
    // The outer timer starts the modal run. The inner one is queued first and fires inside the
    // modal loop, where it quits. The run must then return Cancel and leave the form no longer
    // modal.
    QTimer::singleShot(0, [&] {
        QTimer::singleShot(0, [] {
            Application->Terminated = true;
            QCoreApplication::exit(0);
        });
        result = Dialogs().ShowModal(shown);
    });
    QCoreApplication::exec();
    EXPECT_EQ(result, mrCancel);
    EXPECT_FALSE(shown.Modal());
    Application->Terminated = false;
    // Restores a scripted service, which later tests expect.
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    SetDialogService(std::move(scripted));
}

// Closing the main form ends the loop whatever else is open: a window that
// refuses to close, a minimised one, and a modal run, which ends as on
// Cancel. Qt's own quit gave up at the first window that did not close.
TEST_F(ApplicationTest, ClosingTheMainFormEndsTheLoopWhateverOtherWindowsAreOpen)
{
    SetDialogService(MakeQtDialogService());
    Recorder main;
    Application->MainForm = &main;
    Recorder refusing;
    // This form always refuses to close.
    refusing.OnCloseQuery = [](bool& can) { can = false; };
    Recorder minimised;
    Asking modal;
    bool modalClosed = false;
    // Records whether the modal form closed with Cancel as its result.
    modal.OnClose = [&](TCloseAction&) { modalClosed = modal.ModalResult() == mrCancel; };
    int result = mrNone;
    bool hung = false;
    QTimer::singleShot(0, [&] {
        refusing.Show();
        minimised.Show();
        minimised.SetWindowState(wsMinimized);
        // Queued before ShowModal enters its loop, so the main form closes from inside the modal
        // run.
        QTimer::singleShot(0, [&] { main.Close(); });
        result = modal.ShowModal();
    });
    // If the loop has not ended after 5 s, the watchdog ends it and marks the run as hung.
    QTimer watchdog;
    watchdog.setSingleShot(true);
    QObject::connect(&watchdog, &QTimer::timeout, [&] {
        hung = true;
        QCoreApplication::exit(0);
    });
    watchdog.start(5000);
    Application->Run();
    EXPECT_FALSE(hung);
    EXPECT_TRUE(Application->Terminated);
    EXPECT_EQ(result, mrCancel);
    EXPECT_TRUE(modalClosed);
    EXPECT_FALSE(main.isVisible());
    Application->MainForm = nullptr;
    auto scripted = std::make_unique<ScriptedDialogs>();
    dialogs = scripted.get();
    SetDialogService(std::move(scripted));
}

TEST_F(ApplicationTest, QtsOwnDialogsSpeakGerman)
{
    // Qt's own dialogs use the German translation.
    EXPECT_EQ(QCoreApplication::translate("QFileDialog", "Look in:"), "Suchen in:");
    EXPECT_EQ(QCoreApplication::translate("QColorDialog", "&Basic colors"), "Grundfar&ben");
}

TEST_F(ApplicationTest, EscapeCancelsWithoutAsking)
{
    Asking form;
    // Escape reaches the cancel button, so the run ends with Cancel and no missing-name error
    // needs an answer.
    dialogs->OnForm("FrmAsk", [](TForm& f) { QTest::keyClick(&f, Qt::Key_Escape); });
    EXPECT_EQ(form.ShowModal(), mrCancel);
}

TEST_F(ApplicationTest, UnhandledExceptionsReachTheDefaultErrorBox)
{
    dialogs->Answer("kaputt", mrOk);
    // An exception escaping Guard is shown as an error box. Abort is silent, so only one message
    // is recorded.
    Application->Guard([] { throw Exception("Etwas ist kaputt."); });
    Application->Guard([] { Abort(); });  // silent
    EXPECT_EQ(dialogs->Messages.size(), 1u);
    EXPECT_EQ(dialogs->Messages[0].Type, mtError);
}

TEST_F(ApplicationTest, BroadcastReachesAnotherInstance)
{
    // A stand-in for another running instance: a socket in the channel folder.
    StartInstanceChannel();
    // Each running instance listens on a local socket named after its id in the channel folder.
    const QString other = InstanceChannelFolder() + "/4242";
    QLocalServer server;
    ASSERT_TRUE(server.listen(other));
    // Removed first so the empty file is created fresh. A name no server listens on must be
    // removed by the broadcast.
    QFile::remove(InstanceChannelFolder() + "/999999");  // a dead one leaves a stale name behind
    QFile stale(InstanceChannelFolder() + "/999999");
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();

    const UINT msg = RegisterWindowMessage("wmQuilmar");
    // The broadcast connects to each socket in the folder and writes one frame: target, message,
    // WParam, LParam.
    PostMessage(HWND_BROADCAST, msg, 255, 77);
    ASSERT_TRUE(server.waitForNewConnection(2000));
    QLocalSocket* s = server.nextPendingConnection();
    // A frame is three quint64 and one qint64, 32 bytes; reading waits for all of them or a 2 s
    // timeout.
    while (s->bytesAvailable() < 32 && s->waitForReadyRead(2000)) {
    }
    QDataStream in(s->readAll());
    quint64 target, no, w;
    qint64 l;
    in >> target >> no >> w >> l;
    // The target is sent as HWND_BROADCAST, so the receiver sees the message as a broadcast.
    EXPECT_EQ(target, HWND_BROADCAST);
    EXPECT_EQ(no, msg);
    EXPECT_EQ(w, 255u);
    EXPECT_EQ(l, 77);
    // The broadcast removed the name nobody listened on.
    EXPECT_FALSE(QFile::exists(InstanceChannelFolder() + "/999999"));
    StopInstanceChannel();
}

// An earlier copy of the program writes its frames with QDataStream over Qt's
// local sockets. A frame may come in pieces; what a copy that vanished
// halfway left of one is dropped with its connection and mixes into no other.
TEST_F(ApplicationTest, AnotherInstancesMessagesArriveWholeWhateverPiecesTheyComeIn)
{
    // Receives every message delivered to a message target and keeps a copy.
    struct Listener : TMessageTarget {
        std::vector<TMessage> got;
        void WndProc(TMessage& msg) override { got.push_back(msg); }
    } listener;
    StartInstanceChannel();
    // This instance's own socket, named by its id.
    const QString ours = InstanceChannelFolder() + "/" + QString::number(InstanceId());
    const UINT msg = RegisterWindowMessage("wmQuilmar");
    // Builds one 32-byte frame with the given LParam.
    auto frame = [msg](qint64 l) {
        QByteArray f;
        QDataStream out(&f, QIODevice::WriteOnly);
        out << quint64(HWND_BROADCAST) << quint64(msg) << quint64(255) << l;
        return f;
    };
    auto sendRaw = [](QLocalSocket& s, const QByteArray& bytes) {
        s.write(bytes);
        s.waitForBytesWritten(2000);
        ProcessPendingMessages();
    };

    QLocalSocket vanished;
    vanished.connectToServer(ours);
    ASSERT_TRUE(vanished.waitForConnected(2000));
    QLocalSocket other;
    other.connectToServer(ours);
    ASSERT_TRUE(other.waitForConnected(2000));
    // The vanished socket sends 20 bytes of a frame and aborts. The other sends 13 bytes, then the
    // rest plus a whole second frame in one write. Bytes are buffered per connection, so the 20
    // bytes form no message and join no other.
    const QByteArray split = frame(-2);
    sendRaw(vanished, frame(1).left(20));
    sendRaw(other, split.left(13));
    vanished.abort();
    sendRaw(other, split.mid(13) + frame(3));
    EXPECT_TRUE(QTest::qWaitFor(
        [&] {
            ProcessPendingMessages();
            return listener.got.size() >= 2;
        },
        2000));
    // One more run after the wait shows that no third message follows.
    ProcessPendingMessages();
    ASSERT_EQ(listener.got.size(), 2u);
    EXPECT_EQ(listener.got[0].Msg, msg);
    EXPECT_EQ(listener.got[0].WParam, 255u);
    EXPECT_EQ(listener.got[0].LParam, -2);
    EXPECT_EQ(listener.got[1].LParam, 3);
    StopInstanceChannel();
    // Stopping the channel removes this instance's socket name.
    EXPECT_FALSE(QFile::exists(ours));
}

TEST_F(ApplicationTest, RegistryKeysAreIniFilesOfStrings)
{
    {
        // Its own block destroys the writer before the file is checked and read.
        TRegIniFile reg("Software\\Selvan-Works\\RA4");
        reg.WriteInteger("Param", "FirstHr", 7);
        reg.WriteBool("Param", "DoUW", true);
        reg.WriteString("Param", "Drucker", "HP, Büro");
        reg.WriteString("Param", "AktKID", "zwölf");
    }
    const QString file = RegistryRoot() + "/Selvan-Works/RA4.ini";
    ASSERT_TRUE(QFile::exists(file));
    TRegIniFile reg("Software\\Selvan-Works\\RA4");
    EXPECT_EQ(reg.ReadInteger("Param", "FirstHr", 0), 7);
    EXPECT_TRUE(reg.ReadBool("Param", "DoUW", false));
    // The comma and umlaut survive the round trip.
    EXPECT_EQ(reg.ReadString("Param", "Drucker", ""), "HP, Büro");
    // Values are stored as strings; text that is not a number reads as the default 5, and a
    // missing key gives its default -1.
    EXPECT_EQ(reg.ReadInteger("Param", "AktKID", 5), 5);
    EXPECT_EQ(reg.ReadInteger("Param", "Fehlt", -1), -1);
}

// A long operation's progress carries "Abbrechen", and the click on it is
// the answer the operation gets at its next step.
TEST_F(ApplicationTest, TheCancelButtonOfAProgressEndsTheOperation)
{
    const auto service = MakeQtDialogService();
    // SetPosition returns true while the operation may go on; 1000 of 4000 is a quarter.
    const auto progress = service->ShowProgress("Schülerdaten werden importiert...", 4000);
    EXPECT_TRUE(progress->SetPosition(1000));
    QProgressDialog* shown = nullptr;
    for (QWidget* w : QApplication::topLevelWidgets())
        if (auto* p = qobject_cast<QProgressDialog*>(w))
            shown = p;
    ASSERT_TRUE(shown);
    EXPECT_EQ(shown->labelText(), "Schülerdaten werden importiert...");
    // The dialog may use its own range, so only the ratio is checked.
    EXPECT_EQ(shown->value() * 4, shown->maximum()) << "a quarter";
    auto* cancel = shown->findChild<QPushButton*>();
    ASSERT_TRUE(cancel);
    EXPECT_EQ(cancel->text(), "Abbrechen");
    cancel->click();
    // After the click, the next step's SetPosition answers false.
    EXPECT_FALSE(progress->SetPosition(2000));
}
