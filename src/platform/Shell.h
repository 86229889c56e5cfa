#pragma once
// Opening documents and web addresses with the programs the desktop
// associates with them. Tests replace the service to see what was opened.

#include <QString>
#include <memory>

inline constexpr int SW_SHOWNORMAL = 1, SW_SHOWMAXIMIZED = 3;

class TShellService {
public:
    virtual ~TShellService() = default;
    // Answers whether the desktop accepted the request.
    virtual bool Open(const QString& verb, const QString& file, const QString& params, const QString& dir,
                      int showCmd) = 0;
};

TShellService& Shell();
std::unique_ptr<TShellService> SetShellService(std::unique_ptr<TShellService> service);

// The platform's call; the result is greater than 32 on success.
int ShellExecute(const QString& verb, const QString& file, const QString& params = QString(),
                 const QString& dir = QString(), int showCmd = SW_SHOWNORMAL);
