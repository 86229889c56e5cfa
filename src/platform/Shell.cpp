/*
 * Opens documents and addresses through a replaceable TShellService, which defaults to
 * QDesktopServices. ShellExecute wraps the service in a call that reports success as a number.
 */
#include "platform/Shell.h"

#include <QDesktopServices>
#include <QFileInfo>
#include <QUrl>

namespace {

class DesktopShell : public TShellService {
public:
    bool Open(const QString&, const QString& file, const QString&, const QString& dir, int) override
    {
        // Text containing "://" opens as a URL; otherwise a relative path is joined to dir, so
        // "a.pdf" with "/docs" becomes "/docs/a.pdf".
        const bool address = file.contains(QStringLiteral("://"));
        QString path = file;
        if (!address && QFileInfo(file).isRelative() && !dir.isEmpty())
            path = dir + u'/' + file;
        return QDesktopServices::openUrl(address ? QUrl(file) : QUrl::fromLocalFile(path));
    }
};

std::unique_ptr<TShellService>& service()
{
    static std::unique_ptr<TShellService> s;
    return s;
}

}  // namespace

TShellService& Shell()
{
    if (!service())
        service() = std::make_unique<DesktopShell>();
    return *service();
}

std::unique_ptr<TShellService> SetShellService(std::unique_ptr<TShellService> s)
{
    auto previous = std::move(service());
    service() = std::move(s);
    return previous;
}

int ShellExecute(const QString& verb, const QString& file, const QString& params, const QString& dir, int showCmd)
{
    // 42 is above 32 and 2 is below it, matching the header's success rule.
    return Shell().Open(verb, file, params, dir, showCmd) ? 42 : 2;
}
