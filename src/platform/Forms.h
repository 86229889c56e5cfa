#pragma once
// Forms, data modules and the application object. A form is a top-level
// widget with a window handle: it receives posted messages, runs modally
// through the dialog service, and closes through the platform's
// CloseQuery/OnClose sequence.

#include "platform/Classes.h"
#include "platform/Dialogs.h"
#include "platform/SysUtils.h"
#include "platform/Windows.h"

#include <QApplication>
#include <QWidget>
#include <functional>
#include <map>
#include <type_traits>
#include <vector>

class QMenuBar;
class QVBoxLayout;

enum TCloseAction { caNone, caHide, caFree, caMinimize };
enum TBorderStyle { bsNone, bsSingle, bsSizeable, bsDialog, bsToolWindow, bsSizeToolWin };
enum TWindowState { wsNormal = 0, wsMinimized = 1, wsMaximized = 2 };

// The Qt application object of the program and of the tests: exceptions that
// escape an event handler are shown in the default error box instead of
// ending the process, and forms with KeyPreview see keys first.
class TQApplication : public QApplication {
public:
    TQApplication(int& argc, char** argv);
    bool notify(QObject* receiver, QEvent* event) override;
};

class TForm;

// A control that holds typed input it has not taken yet (a date being typed,
// read only when the typing ends). The form asks it to take the input before
// its default button acts on Enter, so the button never works with what the
// control held before. TakeInput answers false when the control refused the
// input, having said why; the key then does nothing more.
class TPendingInput {
public:
    virtual bool TakeInput() = 0;

protected:
    ~TPendingInput() = default;
};

// The global of a form the program may never open: the form is made at its
// first use instead of at start. Until the main block arms it, and again
// once the program has ended, nothing is made and it reads as nullptr. The
// form's constructor and destructor set and clear it as a plain pointer.
template <class T>
class TFormOnDemand {
public:
    TFormOnDemand& operator=(T* form)
    {
        form_ = form;
        return *this;
    }
    T* Get() const
    {
        if (!form_ && armed_ && !making_) {
            making_ = true;
            T* made = new T();
            form_ = made;
            making_ = false;
            if (onMade_)
                onMade_(*made);
        }
        return form_;
    }
    // The form if it has been made, without making it.
    T* Made() const { return form_; }
    operator T*() const { return Get(); }
    T* operator->() const { return Get(); }
    T& operator*() const { return *Get(); }

    void Arm(std::function<void(T&)> onMade)
    {
        armed_ = true;
        onMade_ = std::move(onMade);
    }
    void Disarm()
    {
        armed_ = false;
        onMade_ = nullptr;
    }

private:
    mutable T* form_ = nullptr;
    bool armed_ = false;
    mutable bool making_ = false;
    std::function<void(T&)> onMade_;
};

class TApplication {
public:
    QString Title;
    TForm* MainForm = nullptr;
    bool ShowHint = true;
    bool Terminated = false;
    // The platform's OnHint/OnShowHint stand-in: asked before a tooltip shows.
    std::function<void(QString& hint, QWidget* control)> OnShowHint;

    // Creates a long-lived object, keeps it in global, and destroys it in the
    // reverse order of creation at the end. The first form becomes MainForm.
    template <class T>
    void CreateForm(T*& global)
    {
        global = new T();
        if constexpr (std::is_base_of_v<TForm, T>)
            if (!MainForm)
                MainForm = global;
        registerOwned(global, [&global, p = global] {
            delete p;
            global = nullptr;
        });
    }
    template <class T>
    void CreateForm(TFormOnDemand<T>& global)
    {
        global = new T();
        registerOwned(global.Made(), [&global, p = global.Made()] {
            delete p;
            global = nullptr;
        });
    }
    // As CreateForm, but the form is made at its first use; onMade runs
    // once it is. It is destroyed at the end in the place CreateForm would
    // have given it.
    template <class T>
    void CreateFormOnDemand(TFormOnDemand<T>& global, std::function<void(T&)> onMade = {})
    {
        global.Arm(std::move(onMade));
        registerOwned(&global, [&global] {
            global.Disarm();
            delete global.Made();
            global = nullptr;
        });
    }
    // Shows the main form and returns once it is painted, or after a
    // quarter of a second for a window the window system does not show at
    // once; the user's input meanwhile waits for the message loop.
    void ShowMainForm();
    // Shows the main form, unless shown already, and runs the message loop
    // until Terminate.
    void Run();
    void Terminate();
    void ProcessMessages();
    // The framework's default error box for an exception that reached it.
    void HandleException(const std::exception& e);
    // Runs fn; an exception is shown in the default error box (EAbort silently).
    void Guard(const std::function<void()>& fn);
    // fn wrapped in Guard, for events and signal handlers.
    static std::function<void()> Guarded(std::function<void()> fn);
    // Destroys what CreateForm created, newest first.
    void DestroyOwned();

private:
    void registerOwned(void* object, std::function<void()> destroy);
    std::vector<std::pair<void*, std::function<void()>>> owned_;
    bool running_ = false;  // Run's message loop is running
};

TApplication* ApplicationInstance();
#define Application (ApplicationInstance())

class TScreen {
public:
    int Width() const;
    int Height() const;
    // Per-form registration, so windows of this process can be listed.
    std::vector<TForm*> Forms() const;
};
TScreen* ScreenInstance();
#define Screen (ScreenInstance())

class TForm : public QWidget, public TMessageTarget {
    Q_OBJECT

public:
    explicit TForm(QWidget* parent = nullptr);
    ~TForm() override;

    QString Name() const { return objectName(); }
    QString Caption() const { return windowTitle(); }
    void SetCaption(const QString& caption) { setWindowTitle(caption); }

    int Left() const;
    int Top() const;
    int Width() const { return width(); }
    int Height() const { return height(); }
    void SetLeft(int v);
    void SetTop(int v);
    void SetWidth(int v) { resize(v, height()); }
    void SetHeight(int v) { resize(width(), v); }
    void SetBounds(int left, int top, int width, int height);
    int ClientWidth() const { return width(); }
    int ClientHeight() const { return height(); }

    TBorderStyle BorderStyle() const { return borderStyle_; }
    void SetBorderStyle(TBorderStyle style);
    TWindowState WindowState() const;
    void SetWindowState(TWindowState state);
    int Color() const;  // 0x00BBGGRR
    void SetColor(int color);

    bool KeyPreview = false;

    // The main menu bar and the form's content area (below the menu).
    QMenuBar* Menu();
    QWidget* Client() { return client_; }

    // A form that was hidden opens inside the screen: where the program
    // placed it (Left, Top, SetBounds), else centred on the window it
    // belongs to.
    void Show();
    void Hide();
    // The platform's Close: CloseQuery, OnClose, then hide (or end the
    // program for the main form).
    void Close();
    // While the program quits no dialog can be answered: the form is not
    // shown and answers Cancel.
    int ShowModal();
    bool Modal() const { return modalActive_; }
    int ModalResult() const { return modalResult_; }
    // Setting a result other than mrNone ends a modal run once the current
    // handler has returned and the form agrees to close.
    void SetModalResult(int result);

    // Events, named as the platform names them.
    std::function<void()> OnShow;
    std::function<void()> OnHide;
    std::function<void(bool& canClose)> OnCloseQuery;
    std::function<void(TCloseAction& action)> OnClose;
    std::function<void(Word& key, TShiftState shift)> OnKeyDown;
    std::function<void(Word& key, TShiftState shift)> OnKeyUp;
    std::function<void()> OnPaint;
    std::function<void()> OnResize;
    std::function<void()> OnActivate;

    // Handlers of posted messages by number; WndProc calls them.
    void OnMessage(UINT msg, std::function<void(TMessage&)> handler);
    void WndProc(TMessage& msg) override;

    // Called by the dialog service around a modal run.
    void BeginModal(std::function<void()> endModal);
    void EndModal();
    // Runs the close check of a pending modal result (see SetModalResult).
    void CheckModalResult();
    // Ends a modal run whose loop stopped without a result (the program is
    // quitting): the form closes with the result Cancel.
    void AbandonModal();

    // Key handling shared with the application's key preview.
    bool PreviewKey(QKeyEvent* event);

protected:
    void showEvent(QShowEvent* event) override;
    void hideEvent(QHideEvent* event) override;
    void closeEvent(QCloseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    bool runCloseQuery();
    void placeOnScreen();
    QVBoxLayout* layout_ = nullptr;
    QWidget* client_ = nullptr;
    QMenuBar* menu_ = nullptr;
    TBorderStyle borderStyle_ = bsSizeable;
    int modalResult_ = mrNone;
    bool modalActive_ = false;
    bool checkingModal_ = false;
    bool closing_ = false;
    bool placed_ = false;
    std::function<void()> endModal_;
    std::map<UINT, std::function<void(TMessage&)>> handlers_;
};

// A data module: a non-visual container of datasets and actions with a
// handle of its own (it receives no broadcasts).
class TDataModule : public QObject, public TMessageTarget {
    Q_OBJECT

public:
    explicit TDataModule(QObject* parent = nullptr) : QObject(parent) {}
    void WndProc(TMessage&) override {}
    bool ReceivesBroadcasts() const override { return false; }
};

// Converts the keyboard modifiers of a Qt event to the platform's shift set.
TShiftState ShiftStateOf(Qt::KeyboardModifiers modifiers);

// Connects a signal to a handler whose exceptions reach the user as the
// default error box instead of escaping into Qt's event loop.
template <class Sender, class Signal>
QMetaObject::Connection ConnectGuarded(const Sender* sender, Signal signal, const QObject* context,
                                       std::function<void()> handler)
{
    return QObject::connect(sender, signal, context, TApplication::Guarded(std::move(handler)));
}
