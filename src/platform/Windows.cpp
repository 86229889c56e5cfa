/*
 * Carries Windows-style messages between message targets in this process and between running
 * instances of the program. Each TMessageTarget gets a 64-bit handle with its instance id in the
 * high half and a counter in the low half, and is kept in one shared map. PostMessage either
 * queues a Qt event on a single Dispatcher, whose event() hands it to deliver(), or writes a
 * fixed-size frame to the other instance's Unix-domain socket, found by instance id in a shared
 * folder. On the receiving side, InstanceConnection decodes frames and queues them locally the
 * same way. StartInstanceChannel must run before messages can leave or reach this instance, and
 * g_pending counts queued, undelivered messages so ProcessPendingMessages knows when to stop.
 */
#include "platform/Windows.h"

#include <QCoreApplication>
#include <QDir>
#include <QEvent>
#include <QFile>
#include <QHash>
#include <QPointer>
#include <QSocketNotifier>
#include <QStandardPaths>
#include <QtEndian>
#include <cerrno>
#include <cstring>
#include <map>
#include <memory>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

// Handles carry the owning instance in their high half, so a handle passed
// to another instance (the calendar's partner handshake) routes back here.
uint32_t g_instanceId = 0;
// Low half of the next handle; it starts at 1, so the first target's handle ends in 1.
uint32_t g_nextHandle = 1;
// The constructor adds a target here and the destructor removes it, so a message still queued for
// a destroyed target finds nothing and is dropped.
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
// Raised by postLocal and lowered by Dispatcher for each message it takes from the queue.
int g_pending = 0;

// The high 32 bits: a handle of (1234 << 32) | 5 gives 1234. A zero high half counts as local in
// PostMessage.
uint32_t instanceOf(HWND h) { return static_cast<uint32_t>(h >> 32); }

class MessageEvent : public QEvent {
public:
    static QEvent::Type type()
    {
        // Registered once per process, so every MessageEvent shares one type number that is
        // distinct from Qt's own.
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
        // The count drops before the handler runs, so messages the handler posts are counted as
        // still pending.
        --g_pending;
        deliver(me->target, me->msg);
        return true;
    }
};

Dispatcher& dispatcher()
{
    // Allocated on first use and never deleted.
    static Dispatcher* d = new Dispatcher;
    return *d;
}

void deliver(HWND target, TMessage msg)
{
    // WM_QUIT goes to the quit handler whatever its target, and is dropped when no handler is set.
    if (msg.Msg == WM_QUIT) {
        if (quitHandler())
            quitHandler()();
        return;
    }
    if (target == HWND_BROADCAST) {
        // Handles are collected first and each is looked up again, so a handler that destroys or
        // creates targets does not disturb the loop. Targets destroyed meanwhile are skipped, and
        // targets created meanwhile are not reached.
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
    // Delivery happens later, when the event loop runs; no handler is ever called from inside
    // postLocal.
    QCoreApplication::postEvent(&dispatcher(), new MessageEvent(target, msg));
}

// ---------------------------------------------------------------- instances

// A message between instances: target, message, wParam and lParam as
// big-endian 64-bit numbers, as earlier copies of the program write them.
constexpr int kFrameSize = 4 * 8;
// How long a send waits for another instance to take the connection and the
// frame.
constexpr int kSendWaitMs = 200;

// The target goes at byte 0, Msg at 8, WParam at 16 and LParam at 24. LParam is written signed so
// a negative value comes back unchanged.
QByteArray frameOf(HWND target, const TMessage& msg)
{
    QByteArray frame(kFrameSize, Qt::Uninitialized);
    qToBigEndian<quint64>(quint64(target), frame.data());
    qToBigEndian<quint64>(quint64(msg.Msg), frame.data() + 8);
    qToBigEndian<quint64>(quint64(msg.WParam), frame.data() + 16);
    qToBigEndian<qint64>(qint64(msg.LParam), frame.data() + 24);
    return frame;
}

bool addressOf(const QString& path, sockaddr_un& address)
{
    const QByteArray name = QFile::encodeName(path);
    // The address is zeroed first, so the copied name stays zero-terminated.
    address = {};
    address.sun_family = AF_UNIX;
    // The comparison uses >= to leave room for the terminating zero; a path that does not fit
    // returns false.
    if (name.size() >= qsizetype(sizeof(address.sun_path)))
        return false;
    std::memcpy(address.sun_path, name.constData(), size_t(name.size()));
    return true;
}

// One instance's connection, read as its bytes come; a frame may arrive in
// pieces.
class InstanceConnection : public QObject {
public:
    // The descriptor comes non-blocking from accept4, so read() drains it until EAGAIN.
    InstanceConnection(int fd, QObject* parent) : QObject(parent), fd_(fd), notifier_(fd, QSocketNotifier::Read)
    {
        connect(&notifier_, &QSocketNotifier::activated, this, &InstanceConnection::read);
    }
    ~InstanceConnection() override { closeSocket(); }

private:
    void read()
    {
        char buffer[4096];
        for (;;) {
            const ssize_t got = ::read(fd_, buffer, sizeof(buffer));
            if (got > 0) {
                pending_.append(buffer, got);
                deliverFrames();
                continue;
            }
            // When got is 0 the stream has ended: error stays 0 and the code falls through to
            // closing.
            const int error = got < 0 ? errno : 0;
            if (error == EINTR)
                continue;
            if (error == EAGAIN || error == EWOULDBLOCK)
                return;
            // The other instance is done (or gone): what is left of a frame is
            // dropped with the connection.
            closeSocket();
            // This runs inside the notifier's signal, so deleting the object at once would destroy
            // the notifier that is emitting.
            deleteLater();
            return;
        }
    }

    void deliverFrames()
    {
        qsizetype at = 0;
        // With 70 bytes pending, frames are read at offsets 0 and 32. At then becomes 64, and the
        // last 6 bytes wait for the next read.
        for (; pending_.size() - at >= kFrameSize; at += kFrameSize) {
            const char* frame = pending_.constData() + at;
            TMessage msg;
            msg.Msg = static_cast<UINT>(qFromBigEndian<quint64>(frame + 8));
            msg.WParam = qFromBigEndian<quint64>(frame + 16);
            msg.LParam = qFromBigEndian<qint64>(frame + 24);
            // Only registered messages cross instances; anything else is noise.
            if (msg.Msg >= 0xC000 && msg.Msg <= 0xFFFF)
                postLocal(HWND(qFromBigEndian<quint64>(frame)), msg);
        }
        // Only whole frames are removed; a partial frame stays buffered.
        pending_.remove(0, at);
    }

    void closeSocket()
    {
        // Closing a second time does nothing. The notifier is disabled before the close so it
        // never watches a closed descriptor.
        if (fd_ < 0)
            return;
        notifier_.setEnabled(false);
        ::close(fd_);
        fd_ = -1;
    }

    int fd_;
    QSocketNotifier notifier_;
    QByteArray pending_;
};

class InstanceChannel : public QObject {
public:
    explicit InstanceChannel(const QString& folder) : folder_(folder)
    {
        // The folder is limited to its owner before the socket is made. If listen fails, listener_
        // stays -1, but the channel can still send.
        QDir().mkpath(folder_);
        QFile::setPermissions(folder_, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        listen();
    }
    ~InstanceChannel() override
    {
        // Only a channel that listened removes its socket file. The notifier is released before
        // the descriptor it watches is closed.
        if (listener_ >= 0) {
            acceptor_.reset();
            ::close(listener_);
            QFile::remove(socketPath(InstanceId()));
        }
    }

    // Each message uses its own connection, closed after the frame. Every failure drops the
    // message without a report.
    void send(uint32_t instance, HWND target, const TMessage& msg)
    {
        const QString path = socketPath(instance);
        sockaddr_un address;
        if (!addressOf(path, address))
            return;
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        // Connecting and writing wait no longer than this for an instance
        // that does not take the connection or its bytes.
        const timeval wait{0, kSendWaitMs * 1000};
        ::setsockopt(fd, SOL_SOCKET, SO_SNDTIMEO, &wait, sizeof(wait));
        if (::connect(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0) {
            // Nobody listens there any more: the instance has ended.
            if (errno == ECONNREFUSED || errno == ENOENT)
                QFile::remove(path);
            ::close(fd);
            return;
        }
        const QByteArray frame = frameOf(target, msg);
        // A short send continues from where it stopped; a timeout or error abandons the rest, and
        // the receiver discards the partial frame when the connection closes.
        for (qsizetype sent = 0; sent < frame.size();) {
            // No SIGPIPE from an instance that ended meanwhile.
            const ssize_t n = ::send(fd, frame.constData() + sent, size_t(frame.size() - sent), MSG_NOSIGNAL);
            if (n < 0 && errno == EINTR)
                continue;
            if (n <= 0)
                break;
            sent += n;
        }
        ::close(fd);
    }

    void broadcast(const TMessage& msg)
    {
        // QDir::System is needed because sockets are not regular files. Hidden names such as
        // ".123" fail toUInt, so half-made sockets are never sent to.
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

    // The socket is made under a hidden name, readable by its user alone, and
    // takes its instance's name only when it listens: a broadcast in between
    // would take it for a dead instance's and remove it.
    void listen()
    {
        const QString path = socketPath(InstanceId());
        const QString making = folder_ + QStringLiteral("/.") + QString::number(InstanceId());
        sockaddr_un address;
        if (!addressOf(making, address))
            return;
        const QByteArray makingName = QFile::encodeName(making);
        const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
        if (fd < 0)
            return;
        ::unlink(makingName.constData());
        if (::bind(fd, reinterpret_cast<const sockaddr*>(&address), sizeof(address)) != 0 ||
            ::chmod(makingName.constData(), S_IRUSR | S_IWUSR) != 0 || ::listen(fd, SOMAXCONN) != 0 ||
            ::rename(makingName.constData(), QFile::encodeName(path).constData()) != 0) {
            ::close(fd);
            ::unlink(makingName.constData());
            return;
        }
        listener_ = fd;
        acceptor_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
        connect(acceptor_.get(), &QSocketNotifier::activated, this, &InstanceChannel::accept);
    }

    void accept()
    {
        for (;;) {
            // The loop accepts every waiting connection. Each InstanceConnection is parented to
            // the channel and is deleted with it, if it has not ended first.
            const int fd = ::accept4(listener_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
            if (fd < 0) {
                // Any other error, EAGAIN included, ends the loop until the notifier fires again.
                if (errno == EINTR || errno == ECONNABORTED)
                    continue;
                return;
            }
            new InstanceConnection(fd, this);
        }
    }

    QString folder_;
    int listener_ = -1;
    std::unique_ptr<QSocketNotifier> acceptor_;
};

// This stays null until StartInstanceChannel, and then every cross-instance send fails or is
// skipped.
std::unique_ptr<InstanceChannel>& channel()
{
    static std::unique_ptr<InstanceChannel> c;
    return c;
}

}  // namespace

uint32_t InstanceId()
{
    // The process id, cached on first use; other instances' handles carry theirs in the same high
    // half.
    if (g_instanceId == 0)
        g_instanceId = static_cast<uint32_t>(::getpid());
    return g_instanceId;
}

// For instance 4321, the first target's handle is (4321 << 32) | 1.
TMessageTarget::TMessageTarget() : handle_((HWND(InstanceId()) << 32) | g_nextHandle++) { targets()[handle_] = this; }

TMessageTarget::~TMessageTarget() { targets().erase(handle_); }

TMessageTarget* FindTarget(HWND handle)
{
    auto it = targets().find(handle);
    return it == targets().end() ? nullptr : it->second;
}

bool IsWindow(HWND handle) { return FindTarget(handle) != nullptr; }

// True means queued or written, not delivered; a send to another instance returns true even if
// that instance never got the frame.
bool PostMessage(HWND target, UINT msg, WPARAM wParam, LPARAM lParam)
{
    TMessage m;
    m.Msg = msg;
    m.WParam = wParam;
    m.LParam = lParam;
    if (target == HWND_BROADCAST) {
        // Only registered numbers of 0xC000 and above leave the process, matching the receiver's
        // filter. A broadcast is also queued locally.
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
    // WM_QUIT is accepted for any target, since deliver ignores the target for it.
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
    // The result lies from 0xC000 to 0xFFEF, inside the range receivers accept.
    UINT number = 0xC000 + h % 0x3FF0;
    // On a collision the number steps up by one and wraps within the range, so which name keeps
    // the hashed number depends on the order of registration in this process.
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
    // Without a runtime folder, a per-user folder under the temp directory is used, named with the
    // user id.
    if (runtime.isEmpty())
        runtime = QDir::tempPath() + QStringLiteral("/quilmar4-") + QString::number(::getuid());
    return runtime + QStringLiteral("/Quilmar4");
}

void StartInstanceChannel()
{
    // Calling it again keeps the existing channel.
    if (!channel())
        channel() = std::make_unique<InstanceChannel>(InstanceChannelFolder());
}

// Destroying the channel closes its listener and removes this instance's socket file.
void StopInstanceChannel() { channel().reset(); }

unsigned short VirtualKeyFromQt(int key)
{
    // Qt's codes for digits and letters equal the virtual-key codes (Key_0 is 0x30, Key_A is
    // 0x41). Function keys are offset from VK_F1, so Key_F5 gives VK_F1 + 4. Keys not mapped
    // return 0.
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
