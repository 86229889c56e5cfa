#include "platform/Forms.h"

#include <QAbstractButton>
#include <QAbstractScrollArea>
#include <QCloseEvent>
#include <QEventLoop>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QLibraryInfo>
#include <QLocale>
#include <QMenuBar>
#include <QScopedValueRollback>
#include <QScreen>
#include <QTimer>
#include <QTranslator>
#include <QVBoxLayout>
#include <algorithm>

namespace {

std::vector<TForm*>& allForms()
{
    static std::vector<TForm*> forms;
    return forms;
}

int toPlatformColor(const QColor& c) { return (c.blue() << 16) | (c.green() << 8) | c.red(); }
QColor fromPlatformColor(int c) { return QColor(c & 0xFF, (c >> 8) & 0xFF, (c >> 16) & 0xFF); }

// The window a form opens from: the running modal dialog, else the active
// window, else the main form.
const QWidget* ownerOf(const QWidget* form)
{
    const QWidget* candidates[] = {QApplication::activeModalWidget(), QApplication::activeWindow(),
                                   ApplicationInstance()->MainForm};
    for (const QWidget* w : candidates)
        if (w && w != form && w->isVisible())
            return w;
    return nullptr;
}

// A side of length size starting at pos, moved to lie within [low, low + room).
int within(int pos, int size, int low, int room) { return std::max(low, std::min(pos, low + room - size)); }

}  // namespace

TShiftState ShiftStateOf(Qt::KeyboardModifiers m)
{
    TShiftState s = 0;
    if (m & Qt::ShiftModifier)
        s |= ssShift;
    if (m & Qt::AltModifier)
        s |= ssAlt;
    if (m & Qt::ControlModifier)
        s |= ssCtrl;
    return s;
}

// ---------------------------------------------------------------- application

TQApplication::TQApplication(int& argc, char** argv) : QApplication(argc, argv)
{
    setQuitOnLastWindowClosed(false);
    // Qt's own dialogs (files, colours, the buttons of message boxes) speak
    // the program's language.
    auto* qt = new QTranslator(this);
    if (qt->load(QLocale(QLocale::German, QLocale::Germany), QStringLiteral("qtbase"), QStringLiteral("_"),
                 QLibraryInfo::path(QLibraryInfo::TranslationsPath)))
        installTranslator(qt);
    else
        delete qt;
}

bool TQApplication::notify(QObject* receiver, QEvent* event)
{
    try {
        if (event->type() == QEvent::KeyPress && receiver->isWidgetType()) {
            auto* form = dynamic_cast<TForm*>(static_cast<QWidget*>(receiver)->window());
            if (form && form->PreviewKey(static_cast<QKeyEvent*>(event)))
                return true;
        }
        return QApplication::notify(receiver, event);
    } catch (const EAbort&) {
        return true;
    } catch (const std::exception& e) {
        ApplicationInstance()->HandleException(e);
        return true;
    }
}

TApplication* ApplicationInstance()
{
    static TApplication* app = [] {
        auto* a = new TApplication;
        SetQuitHandler([a] { a->Terminate(); });
        return a;
    }();
    return app;
}

void TApplication::registerOwned(void* object, std::function<void()> destroy)
{
    owned_.emplace_back(object, std::move(destroy));
}

void TApplication::ShowMainForm()
{
    constexpr int kWaitMs = 250;
    if (!MainForm || Terminated || MainForm->isVisible())
        return;
    QEventLoop loop;
    struct FirstPaint : QObject {
        QEventLoop* loop = nullptr;
        bool painted = false;
        bool eventFilter(QObject*, QEvent* e) override
        {
            if (e->type() == QEvent::Paint) {
                painted = true;
                loop->quit();
            }
            return false;
        }
    } firstPaint;
    firstPaint.loop = &loop;
    MainForm->installEventFilter(&firstPaint);
    MainForm->Show();
    QTimer::singleShot(kWaitMs, &loop, &QEventLoop::quit);
    if (!firstPaint.painted)
        loop.exec(QEventLoop::ExcludeUserInputEvents);
    MainForm->removeEventFilter(&firstPaint);
    // The painted window goes to the screen now, not after what follows.
    QGuiApplication::sync();
}

void TApplication::Run()
{
    if (MainForm && !Terminated && !MainForm->isVisible())
        MainForm->Show();
    if (Terminated)
        return;
    QScopedValueRollback<bool> running(running_, true);
    QApplication::exec();
}

// Qt's quit first asks every window to close and gives up when one does not:
// a form's close runs the program's own close sequence instead of Qt's, so
// with any other window open the program went on running unseen. Ending the
// loop ends it and every modal loop inside it, whatever windows are open;
// a modal run that ends so answers Cancel, and a dialog asked for afterwards
// ends at once.
void TApplication::Terminate()
{
    Terminated = true;
    if (running_)
        QCoreApplication::exit(0);
}

void TApplication::ProcessMessages() { ProcessPendingMessages(); }

void TApplication::HandleException(const std::exception& e)
{
    if (dynamic_cast<const EAbort*>(&e))
        return;
    MessageDlg(ExceptionMessage(e), mtError, {mbOK});
}

void TApplication::Guard(const std::function<void()>& fn)
{
    try {
        fn();
    } catch (const std::exception& e) {
        HandleException(e);
    }
}

std::function<void()> TApplication::Guarded(std::function<void()> fn)
{
    return [fn = std::move(fn)] { Application->Guard(fn); };
}

void TApplication::DestroyOwned()
{
    while (!owned_.empty()) {
        auto destroy = std::move(owned_.back().second);
        owned_.pop_back();
        destroy();
    }
    MainForm = nullptr;
}

TScreen* ScreenInstance()
{
    static TScreen screen;
    return &screen;
}

int TScreen::Width() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().width() : 1024;
}

int TScreen::Height() const
{
    QScreen* s = QGuiApplication::primaryScreen();
    return s ? s->geometry().height() : 768;
}

std::vector<TForm*> TScreen::Forms() const { return allForms(); }

// ---------------------------------------------------------------- form

TForm::TForm(QWidget* parent) : QWidget(parent, Qt::Window)
{
    layout_ = new QVBoxLayout(this);
    layout_->setContentsMargins(0, 0, 0, 0);
    layout_->setSpacing(0);
    client_ = new QWidget(this);
    client_->setObjectName(QStringLiteral("client"));
    layout_->addWidget(client_);
    allForms().push_back(this);
}

TForm::~TForm()
{
    auto& forms = allForms();
    forms.erase(std::remove(forms.begin(), forms.end(), this), forms.end());
    if (Application->MainForm == this)
        Application->MainForm = nullptr;
}

int TForm::Left() const { return pos().x(); }
int TForm::Top() const { return pos().y(); }
void TForm::SetLeft(int v)
{
    placed_ = true;
    move(v, pos().y());
}

void TForm::SetTop(int v)
{
    placed_ = true;
    move(pos().x(), v);
}

void TForm::SetBounds(int left, int top, int w, int h)
{
    placed_ = true;
    move(left, top);
    resize(w, h);
}

void TForm::SetBorderStyle(TBorderStyle style)
{
    borderStyle_ = style;
    const bool dialog = style == bsDialog || style == bsToolWindow;
    setWindowFlag(Qt::Dialog, dialog);
    setWindowFlag(Qt::Window, true);
}

TWindowState TForm::WindowState() const
{
    if (windowState() & Qt::WindowMaximized)
        return wsMaximized;
    if (windowState() & Qt::WindowMinimized)
        return wsMinimized;
    return wsNormal;
}

void TForm::SetWindowState(TWindowState state)
{
    switch (state) {
    case wsMaximized: setWindowState(Qt::WindowMaximized); break;
    case wsMinimized: setWindowState(Qt::WindowMinimized); break;
    default: setWindowState(Qt::WindowNoState); break;
    }
}

int TForm::Color() const { return toPlatformColor(palette().color(QPalette::Window)); }

void TForm::SetColor(int color)
{
    QPalette p = palette();
    p.setColor(QPalette::Window, fromPlatformColor(color));
    setPalette(p);
    setAutoFillBackground(true);
}

QMenuBar* TForm::Menu()
{
    if (!menu_) {
        menu_ = new QMenuBar(this);
        menu_->setObjectName(QStringLiteral("MainMenu"));
        menu_->setNativeMenuBar(false);
        layout_->setMenuBar(menu_);
    }
    return menu_;
}

void TForm::Show()
{
    if (!isVisible())
        placeOnScreen();
    show();
    raise();
}

// Deliberately: a form the program did not place opened wherever the window
// system put it, often in the screen's top-left corner, and a stored place
// could lie partly off the screen.
void TForm::placeOnScreen()
{
    const QWidget* owner = ownerOf(this);
    const QScreen* screen = owner ? owner->screen() : this->screen();
    if (!screen || WindowState() != wsNormal)
        return;
    const QRect area = screen->availableGeometry();
    // The window's frame is known once the window exists.
    create();
    const QSize outer = frameGeometry().size();
    QPoint topLeft = pos();
    if (!placed_) {
        const QRect around = owner ? owner->frameGeometry() : area;
        topLeft = around.center() - QPoint(outer.width() / 2, outer.height() / 2);
    }
    move(within(topLeft.x(), outer.width(), area.left(), area.width()),
         within(topLeft.y(), outer.height(), area.top(), area.height()));
}

void TForm::Hide() { hide(); }

bool TForm::runCloseQuery()
{
    bool can = true;
    if (OnCloseQuery)
        OnCloseQuery(can);
    return can;
}

void TForm::Close()
{
    if (modalActive_) {
        SetModalResult(mrCancel);
        CheckModalResult();
        return;
    }
    if (!runCloseQuery())
        return;
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(action);
    if (action == caNone)
        return;
    if (Application->MainForm == this) {
        Application->Terminate();
        closing_ = true;
        hide();
        closing_ = false;
        return;
    }
    hide();
    if (action == caFree)
        deleteLater();
}

int TForm::ShowModal()
{
    if (Application->Terminated) {
        modalResult_ = mrCancel;
        return mrCancel;
    }
    return Dialogs().ShowModal(*this);
}

void TForm::SetModalResult(int result)
{
    modalResult_ = result;
    if (result != mrNone && modalActive_)
        QTimer::singleShot(0, this, [this] { CheckModalResult(); });
}

// A button with a modal result checks at once, and its result is checked once
// more from the queue; an error box of the first check runs the queue, so
// the second check waits until the first one is over and finds it settled.
void TForm::CheckModalResult()
{
    if (!modalActive_ || modalResult_ == mrNone || checkingModal_)
        return;
    QScopedValueRollback<bool> checking(checkingModal_, true);
    if (!runCloseQuery()) {
        modalResult_ = mrNone;
        return;
    }
    TCloseAction action = caHide;
    if (OnClose)
        OnClose(action);
    if (action == caNone) {
        modalResult_ = mrNone;
        return;
    }
    EndModal();
}

void TForm::BeginModal(std::function<void()> endModal)
{
    modalResult_ = mrNone;
    modalActive_ = true;
    endModal_ = std::move(endModal);
}

// The form closes as on Cancel, so it keeps or drops what it holds as
// Cancel would (a placement, an edit); the ending program cannot be refused.
void TForm::AbandonModal()
{
    modalResult_ = mrCancel;
    TCloseAction action = caHide;
    if (OnClose)
        Application->Guard([&] { OnClose(action); });
    EndModal();
}

void TForm::EndModal()
{
    modalActive_ = false;
    auto fn = std::move(endModal_);
    endModal_ = nullptr;
    if (fn)
        fn();
}

void TForm::OnMessage(UINT msg, std::function<void(TMessage&)> handler) { handlers_[msg] = std::move(handler); }

void TForm::WndProc(TMessage& msg)
{
    if (msg.Msg == WM_CLOSE) {
        Close();
        return;
    }
    auto it = handlers_.find(msg.Msg);
    if (it != handlers_.end())
        it->second(msg);
}

bool TForm::PreviewKey(QKeyEvent* event)
{
    const bool escape = event->key() == Qt::Key_Escape;
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter)
        if (auto* pending = dynamic_cast<TPendingInput*>(QApplication::focusWidget()); pending && !pending->TakeInput())
            return true;
    if (KeyPreview && OnKeyDown) {
        Word key = VirtualKeyFromQt(event->key());
        if (key != 0) {
            OnKeyDown(key, ShiftStateOf(event->modifiers()));
            if (key == 0)
                return true;
        }
    }
    if (!escape && !enter)
        return false;
    // Grids, lists and memos use Enter and Escape themselves (editing a cell,
    // a new line); there the keys reach the control, not the form's buttons.
    for (QWidget* w = QApplication::focusWidget(); w && w != this; w = w->parentWidget())
        if (qobject_cast<QAbstractScrollArea*>(w))
            return false;
    const char* role = escape ? "qmCancel" : "qmDefault";
    for (QAbstractButton* b : findChildren<QAbstractButton*>()) {
        if (b->property(role).toBool() && b->isVisible() && b->isEnabled()) {
            b->click();
            return true;
        }
    }
    return false;
}

void TForm::showEvent(QShowEvent* event)
{
    QWidget::showEvent(event);
    if (OnShow && !event->spontaneous())
        OnShow();
}

void TForm::hideEvent(QHideEvent* event)
{
    QWidget::hideEvent(event);
    if (OnHide && !event->spontaneous())
        OnHide();
}

void TForm::closeEvent(QCloseEvent* event)
{
    if (closing_) {
        event->accept();
        return;
    }
    event->ignore();
    Application->Guard([this] { Close(); });
}

void TForm::keyPressEvent(QKeyEvent* event)
{
    if (!KeyPreview && OnKeyDown) {
        Word key = VirtualKeyFromQt(event->key());
        if (key != 0) {
            OnKeyDown(key, ShiftStateOf(event->modifiers()));
            if (key == 0)
                return;
        }
    }
    QWidget::keyPressEvent(event);
}

void TForm::keyReleaseEvent(QKeyEvent* event)
{
    if (OnKeyUp) {
        Word key = VirtualKeyFromQt(event->key());
        if (key != 0) {
            OnKeyUp(key, ShiftStateOf(event->modifiers()));
            if (key == 0)
                return;
        }
    }
    QWidget::keyReleaseEvent(event);
}

void TForm::paintEvent(QPaintEvent* event)
{
    QWidget::paintEvent(event);
    if (OnPaint)
        OnPaint();
}

void TForm::resizeEvent(QResizeEvent* event)
{
    QWidget::resizeEvent(event);
    if (OnResize)
        OnResize();
}

void TForm::changeEvent(QEvent* event)
{
    QWidget::changeEvent(event);
    if (event->type() == QEvent::ActivationChange && isActiveWindow() && OnActivate)
        OnActivate();
}
