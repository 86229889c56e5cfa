#pragma once
// The web preview and the sound and video player. Their Qt modules start a
// browser engine and a media backend as soon as they are linked, so they live
// in a library of their own (qm_media) that is loaded the first time a
// preview or a player is made: a start that shows neither loads neither.

#include <QString>
#include <QUrl>
#include <functional>
#include <memory>

class QWidget;

class TWebPreview {
public:
    virtual ~TWebPreview() = default;
    virtual QWidget* Widget() = 0;
    virtual void SetUrl(const QUrl& url) = 0;
};

class TMediaPlayer {
public:
    virtual ~TMediaPlayer() = default;
    // The widget the video is shown in; null for a player without one.
    virtual QWidget* VideoWidget() = 0;
    virtual void SetSource(const QUrl& url) = 0;
    virtual void Play() = 0;
    virtual void Stop() = 0;
    // False when no backend can play anything.
    virtual bool IsAvailable() const = 0;
    // Called when the source cannot be played.
    std::function<void()> OnInvalidMedia;
};

// Both answer null, and say why in LastMediaError(), when the media library
// cannot be loaded.
std::unique_ptr<TWebPreview> CreateWebPreview(QWidget* parent);
// With video, the player's widget is made as a child of parent.
std::unique_ptr<TMediaPlayer> CreateMediaPlayer(QWidget* parent, bool video);
QString LastMediaError();
// Whether the media library has been loaded into this process.
bool MediaLibraryLoaded();

// The entry points the media library exports, by these names.
extern "C" {
using QmCreateWebPreviewFn = TWebPreview* (*)(QWidget* parent);
using QmCreateMediaPlayerFn = TMediaPlayer* (*)(QWidget* parent, bool video);
}
