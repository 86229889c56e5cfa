#pragma once
// Window handles and posted messages. A window is any object registered with
// a handle; PostMessage queues a message that the Qt event loop delivers later,
// in posting order. A registered message gets one number per name, the same
// in every running instance of the program, and can be broadcast to the
// top-level windows of this process and of the program's other instances.

#include <QString>
#include <cstdint>
#include <functional>

using HWND = uint64_t;
using UINT = unsigned int;
using WPARAM = uint64_t;
using LPARAM = int64_t;

struct TMessage {
    UINT Msg = 0;
    WPARAM WParam = 0;
    LPARAM LParam = 0;
    LPARAM Result = 0;
};

inline constexpr UINT WM_CLOSE = 16;
inline constexpr UINT WM_QUIT = 18;
inline constexpr UINT WM_COMMAND = 0x0111;
inline constexpr UINT WM_USER = 1024;
inline constexpr HWND HWND_BROADCAST = 0xFFFF;

// Virtual key codes, as OnKeyDown handlers receive them.
inline constexpr unsigned short VK_BACK = 0x08, VK_TAB = 0x09, VK_RETURN = 0x0D, VK_SHIFT = 0x10, VK_CONTROL = 0x11,
                                VK_MENU = 0x12, VK_ESCAPE = 0x1B, VK_SPACE = 0x20, VK_PRIOR = 0x21, VK_NEXT = 0x22,
                                VK_END = 0x23, VK_HOME = 0x24, VK_LEFT = 0x25, VK_UP = 0x26, VK_RIGHT = 0x27,
                                VK_DOWN = 0x28, VK_INSERT = 0x2D, VK_DELETE = 0x2E, VK_F1 = 0x70, VK_F2 = 0x71,
                                VK_F3 = 0x72, VK_F4 = 0x73, VK_F5 = 0x74, VK_F12 = 0x7B, VK_ADD = 0x6B,
                                VK_SUBTRACT = 0x6D;

// Maps a Qt key to the virtual key code (0 when there is none).
unsigned short VirtualKeyFromQt(int qtKey);

// Anything that can receive messages. The handle is given out at
// construction and withdrawn at destruction; messages to a withdrawn handle
// are dropped.
class TMessageTarget {
public:
    TMessageTarget();
    virtual ~TMessageTarget();
    TMessageTarget(const TMessageTarget&) = delete;
    TMessageTarget& operator=(const TMessageTarget&) = delete;

    HWND Handle() const { return handle_; }
    virtual void WndProc(TMessage& msg) = 0;
    // Top-level windows receive broadcasts.
    virtual bool ReceivesBroadcasts() const { return true; }

private:
    HWND handle_;
};

bool PostMessage(HWND target, UINT msg, WPARAM wParam, LPARAM lParam);
bool IsWindow(HWND handle);
TMessageTarget* FindTarget(HWND handle);

// One number per name from 0xC000 on, the same in every instance.
UINT RegisterWindowMessage(const QString& name);

// Delivers every pending message, including those posted meanwhile.
void ProcessPendingMessages();
int PendingMessageCount();

// Handler of WM_QUIT: the application ends its message loop.
void SetQuitHandler(std::function<void()> handler);

// The channel to the program's other running instances: one local socket per
// instance in a folder of the user's runtime directory. Started by the
// program at start-up; a dead instance's socket is removed when found.
void StartInstanceChannel();
void StopInstanceChannel();
QString InstanceChannelFolder();
uint32_t InstanceId();
