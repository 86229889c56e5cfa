#include "platform/Windows.h"

#include <QCoreApplication>
#include <QDataStream>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QStandardPaths>
#include <map>
#include <memory>
#include <unistd.h>

namespace {

// Handles carry the owning instance in their high half, so a handle passed
// to another instance (the calendar's partner handshake) routes back here.
uint32_t g_instanceId = 0;
uint32_t g_nextHandle = 1;
std::map<HWND, TMessageTarget*>& targets()
{
    static std::map<HWND, TMessageTarget*> map;
    return map;
}
std::function<void()>& quitHandler()
{
    static std::function<void()> handler;
    return handler;
}
int g_pending = 0;

uint32_t instanceOf(HWND h) { return static_cast<uint32_t>(h >> 32); }

class MessageEvent : public QEvent {
public:
    static QEvent::Type type()
    {
        static const int t = QEvent::registerEventType();
        return static_cast<QEvent::Type>(t);
    }
    MessageEvent(HWND h, const TMessage& m) : QEvent(type()), target(h), msg(m) {}
    HWND target;
    TMessage msg;
};

void deliver(HWND target, TMessage msg);

class Dispatcher : public QObject {
public:
    bool event(QEvent* e) override
    {
        if (e->type() != MessageEvent::type())
            return QObject::event(e);
        auto* me = static_cast<MessageEvent*>(e);
        --g_pending;
        deliver(me->target, me->msg);
        return true;
    }
};

Dispatcher& dispatcher()
{
    static Dispatcher* d = new Dispatcher;
    return *d;
}

void deliver(HWND target, TMessage msg)
{
    if (msg.Msg == WM_QUIT) {
        if (quitHandler())
            quitHandler()();
        return;
    }
    if (target == HWND_BROADCAST) {
        std::vector<HWND> handles;
        for (const auto& [h, t] : targets())
            if (t->ReceivesBroadcasts())
                handles.push_back(h);
        for (HWND h : handles)
            if (auto* t = FindTarget(h))
                t->WndProc(msg);
        return;
    }
    if (auto* t = FindTarget(target))
        t->WndProc(msg);
}

void postLocal(HWND target, const TMessage& msg)
{
    ++g_pending;
    QCoreApplication::postEvent(&dispatcher(), new MessageEvent(target, msg));
}

// ---------------------------------------------------------------- instances

constexpr int kFrameSize = 4 * 8;

class InstanceChannel : public QObject {
public:
    explicit InstanceChannel(const QString& folder) : folder_(folder)
    {
        QDir().mkpath(folder_);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        const QString path = socketPath(InstanceId());
        QLocalServer::removeServer(path);
        server_.setSocketOptions(QLocalServer::UserAccessOption);
        if (server_.listen(path))
            connect(&server_, &QLocalServer::newConnection, this, &InstanceChannel::accept);
    }
    ~InstanceChannel() override
    {
        server_.close();
        QFile::remove(socketPath(InstanceId()));
    }

    void send(uint32_t instance, HWND target, const TMessage& msg)
    {
        QLocalSocket socket;
        socket.connectToServer(socketPath(instance));
        if (!socket.waitForConnected(200)) {
            // Nobody listens there any more: the instance has ended.
            if (socket.error() == QLocalSocket::ConnectionRefusedError ||
                socket.error() == QLocalSocket::ServerNotFoundError)
                QFile::remove(socketPath(instance));
            return;
        }
        QByteArray frame;
        QDataStream out(&frame, QIODevice::WriteOnly);
        out << quint64(target) << quint64(msg.Msg) << quint64(msg.WParam) << qint64(msg.LParam);
        socket.write(frame);
        socket.waitForBytesWritten(200);
        socket.disconnectFromServer();
    }

    void broadcast(const TMessage& msg)
    {
        const QStringList entries = QDir(folder_).entryList(QDir::System | QDir::Files);
        for (const QString& name : entries) {
            bool ok = false;
            const uint32_t id = name.toUInt(&ok);
            if (ok && id != InstanceId())
                send(id, HWND_BROADCAST, msg);
        }
    }

    QString folder() const { return folder_; }

private:
    QString socketPath(uint32_t instance) const { return folder_ + u'/' + QString::number(instance); }

    void accept()
    {
        while (QLocalSocket* socket = server_.nextPendingConnection()) {
            connect(socket, &QLocalSocket::readyRead, this, [this, socket] { read(socket); });
            connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
            read(socket);
        }
    }

    void read(QLocalSocket* socket)
    {
        while (socket->bytesAvailable() >= kFrameSize) {
            QDataStream in(socket->read(kFrameSize));
            quint64 target, msgNo, w;
            qint64 l;
            in >> target >> msgNo >> w >> l;
            TMessage msg;
            msg.Msg = static_cast<UINT>(msgNo);
            msg.WParam = w;
            msg.LParam = l;
            // Only registered messages cross instances; anything else is noise.
            if (msg.Msg >= 0xC000 && msg.Msg <= 0xFFFF)
                postLocal(target, msg);
        }
    }

    QString folder_;
    QLocalServer server_;
};

std::unique_ptr<InstanceChannel>& channel()
{
    static std::unique_ptr<InstanceChannel> c;
    return c;
}

}  // namespace

uint32_t InstanceId()
{
    if (g_instanceId == 0)
        g_instanceId = static_cast<uint32_t>(::getpid());
    return g_instanceId;
}

TMessageTarget::TMessageTarget() : handle_((HWND(InstanceId()) << 32) | g_nextHandle++) { targets()[handle_] = this; }

TMessageTarget::~TMessageTarget() { targets().erase(handle_); }

TMessageTarget* FindTarget(HWND handle)
{
    auto it = targets().find(handle);
    return it == targets().end() ? nullptr : it->second;
}

bool IsWindow(HWND handle) { return FindTarget(handle) != nullptr; }

bool PostMessage(HWND target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    if (target == HWND_BROADCAST) {
        if (channel() && msg >= 0xC000)
            channel()->broadcast(m);
        postLocal(target, m);
        return true;
    }
    const uint32_t instance = instanceOf(target);
    if (instance != 0 && instance != InstanceId()) {
        if (!channel())
            return false;
        channel()->send(instance, target, m);
        return true;
    }
    if (msg != WM_QUIT && !IsWindow(target))
        return false;
    postLocal(target, m);
    return true;
}

UINT RegisterWindowMessage(const QString& name)
{
    static QHash<QString, UINT> registered;
    static QHash<UINT, QString> owners;
    auto it = registered.find(name);
    if (it != registered.end())
        return *it;
    // FNV-1a over the name, so every instance computes the same number.
    uint32_t h = 2166136261u;
    for (char c : name.toUtf8()) {
        h ^= static_cast<unsigned char>(c);
        h *= 16777619u;
    }
    UINT number = 0xC000 + h % 0x3FF0;
    while (owners.contains(number))
        number = 0xC000 + (number - 0xC000 + 1) % 0x3FF0;
    registered.insert(name, number);
    owners.insert(number, name);
    return number;
}

void ProcessPendingMessages()
{
    // Messages posted by handlers are delivered too, within reason: a handler
    // that posts to itself forever must not hang the caller.
    for (int pass = 0; pass < 100; ++pass) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents(QEventLoop::AllEvents);
        if (g_pending <= 0)
            break;
    }
}

int PendingMessageCount() { return g_pending; }

void SetQuitHandler(std::function<void()> handler) { quitHandler() = std::move(handler); }

QString InstanceChannelFolder()
{
    QString runtime = qEnvironmentVariable("XDG_RUNTIME_DIR");
    if (runtime.isEmpty())
        runtime = QDir::tempPath() + QStringLiteral("/quilmar4-") + QString::number(::getuid());
    return runtime + QStringLiteral("/Quilmar4");
}

void StartInstanceChannel()
{
    if (!channel())
        channel() = std::make_unique<InstanceChannel>(InstanceChannelFolder());
}

void StopInstanceChannel() { channel().reset(); }

unsigned short VirtualKeyFromQt(int key)
{
    if (key >= Qt::Key_0 && key <= Qt::Key_9)
        return static_cast<unsigned short>(key);
    if (key >= Qt::Key_A && key <= Qt::Key_Z)
        return static_cast<unsigned short>(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24)
        return static_cast<unsigned short>(VK_F1 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return VK_BACK;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return VK_TAB;
    case Qt::Key_Return:
    case Qt::Key_Enter: return VK_RETURN;
    case Qt::Key_Shift: return VK_SHIFT;
    case Qt::Key_Control: return VK_CONTROL;
    case Qt::Key_Alt: return VK_MENU;
    case Qt::Key_Escape: return VK_ESCAPE;
    case Qt::Key_Space: return VK_SPACE;
    case Qt::Key_PageUp: return VK_PRIOR;
    case Qt::Key_PageDown: return VK_NEXT;
    case Qt::Key_End: return VK_END;
    case Qt::Key_Home: return VK_HOME;
    case Qt::Key_Left: return VK_LEFT;
    case Qt::Key_Up: return VK_UP;
    case Qt::Key_Right: return VK_RIGHT;
    case Qt::Key_Down: return VK_DOWN;
    case Qt::Key_Insert: return VK_INSERT;
    case Qt::Key_Delete: return VK_DELETE;
    case Qt::Key_Plus: return VK_ADD;
    case Qt::Key_Minus: return VK_SUBTRACT;
    default: return 0;
    }
}
