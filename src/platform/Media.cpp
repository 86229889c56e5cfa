#include "platform/Media.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QLibrary>
#include <QOpenGLContext>

// Qt Gui's setter of the context all OpenGL contexts share; exported, but
// declared only in Qt's private headers.
void qt_gl_set_global_share_context(QOpenGLContext* context);

namespace {

QString lastError;
QLibrary* lib = nullptr;
bool tried = false;

// Next to the program first (an installed copy), then where the build put it.
QStringList candidates()
{
    QStringList paths;
    const QString name = QStringLiteral("libqm_media.so");
    if (const QString env = qEnvironmentVariable("QM_MEDIA_LIBRARY"); !env.isEmpty())
        paths << env;
    if (QCoreApplication::instance())
        paths << QDir(QCoreApplication::applicationDirPath()).filePath(name);
#ifdef QM_MEDIA_LIBRARY_PATH
    paths << QStringLiteral(QM_MEDIA_LIBRARY_PATH);
#endif
    return paths;
}

QLibrary* library()
{
    if (tried)
        return lib;
    tried = true;
    for (const QString& path : candidates()) {
        if (!QFile::exists(path))
            continue;
        auto* candidate = new QLibrary(path);
        if (candidate->load()) {
            lib = candidate;
            return lib;
        }
        lastError = candidate->errorString();
        delete candidate;
    }
    if (lastError.isEmpty())
        lastError = QStringLiteral("libqm_media.so nicht gefunden");
    return nullptr;
}

template <typename Fn>
Fn entry(const char* name)
{
    QLibrary* loaded = library();
    if (!loaded)
        return nullptr;
    auto fn = reinterpret_cast<Fn>(loaded->resolve(name));
    if (!fn)
        lastError = loaded->errorString();
    return fn;
}

// The browser engine draws through a context shared with the GUI's. Qt
// makes that context at start when told to, which costs every start the
// OpenGL driver (some 60 MB); it is made here instead, before the first
// browser.
void shareContextForTheBrowser()
{
    if (QOpenGLContext::globalShareContext() || !QCoreApplication::instance())
        return;
    auto* context = new QOpenGLContext(QCoreApplication::instance());
    if (context->create())
        qt_gl_set_global_share_context(context);
    else
        delete context;
}

}  // namespace

std::unique_ptr<TWebPreview> CreateWebPreview(QWidget* parent)
{
    shareContextForTheBrowser();
    auto fn = entry<QmCreateWebPreviewFn>("qmCreateWebPreview");
    return std::unique_ptr<TWebPreview>(fn ? fn(parent) : nullptr);
}

std::unique_ptr<TMediaPlayer> CreateMediaPlayer(QWidget* parent, bool video)
{
    auto fn = entry<QmCreateMediaPlayerFn>("qmCreateMediaPlayer");
    return std::unique_ptr<TMediaPlayer>(fn ? fn(parent, video) : nullptr);
}

QString LastMediaError() { return lastError; }

bool MediaLibraryLoaded() { return lib != nullptr; }
