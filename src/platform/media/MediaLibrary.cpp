// The library behind platform/Media.h: Qt WebEngine and Qt Multimedia are
// linked here only, so the program loads them the first time it needs them.

#include "platform/Media.h"

#include <QAudioOutput>
#include <QMediaPlayer>
#include <QVideoWidget>
#include <QWebEngineView>

namespace {

// Wraps a QWebEngineView created as a child of parent; the view's lifetime is left to that parent.
class WebPreview : public TWebPreview {
public:
    explicit WebPreview(QWidget* parent) : view_(new QWebEngineView(parent)) {}
    QWidget* Widget() override { return view_; }
    void SetUrl(const QUrl& url) override { view_->setUrl(url); }

private:
    QWebEngineView* view_;  // owned by its parent widget
};

class MediaPlayer : public TMediaPlayer {
public:
    // The player and its audio output are members and live exactly as long as this object; a video
    // widget is made only when video is true, otherwise VideoWidget returns null.
    MediaPlayer(QWidget* parent, bool video)
    {
        if (video) {
            video_ = new QVideoWidget(parent);
            player_.setVideoOutput(video_);
        }
        player_.setAudioOutput(&audio_);
        // Any player error and a media status of InvalidMedia both lead to the same callback.
        QObject::connect(&player_, &QMediaPlayer::errorOccurred,
                         [this](QMediaPlayer::Error, const QString&) { invalid(); });
        QObject::connect(&player_, &QMediaPlayer::mediaStatusChanged, [this](QMediaPlayer::MediaStatus status) {
            if (status == QMediaPlayer::InvalidMedia)
                invalid();
        });
    }
    // Stops playback before the members are destroyed.
    ~MediaPlayer() override { player_.stop(); }

    QWidget* VideoWidget() override { return video_; }
    void SetSource(const QUrl& url) override { player_.setSource(url); }
    void Play() override { player_.play(); }
    void Stop() override { player_.stop(); }
    bool IsAvailable() const override { return player_.isAvailable(); }

private:
    // Forwards to OnInvalidMedia only when a handler has been set.
    void invalid()
    {
        if (OnInvalidMedia)
            OnInvalidMedia();
    }

    QMediaPlayer player_;
    QAudioOutput audio_;
    QVideoWidget* video_ = nullptr;  // owned by its parent widget
};

}  // namespace

extern "C" {
// Exported with C linkage, so the factories can be looked up by their plain names once the library
// is loaded; the caller gets a new object from each call.
Q_DECL_EXPORT TWebPreview* qmCreateWebPreview(QWidget* parent) { return new WebPreview(parent); }
Q_DECL_EXPORT TMediaPlayer* qmCreateMediaPlayer(QWidget* parent, bool video) { return new MediaPlayer(parent, video); }
}
