#pragma once
// Pictures the program reads from files and keeps in the database: JPEG
// decoding through libjpeg, bitmaps through Qt's BMP reader, and the stored
// form of a photo, a bitmap in a binary field.

#include "platform/SysUtils.h"

#include <QByteArray>
#include <QImage>
#include <QString>

// A picture file or picture data that cannot be decoded.
class EInvalidGraphic : public Exception {
public:
    using Exception::Exception;
};

// A decoded JPEG picture. Loading replaces the previous picture only when
// the new one decodes completely; a damaged or cut-off file raises
// EInvalidGraphic and leaves the object as it was.
class TJPEGImage {
public:
    void LoadFromFile(const QString& path);
    void LoadFromBytes(const QByteArray& data);
    int Width() const { return image_.width(); }
    int Height() const { return image_.height(); }
    bool Empty() const { return image_.isNull(); }
    QImage ToImage() const { return image_; }  // Format_RGB32

    // Larger pictures are refused rather than decoded into a huge buffer.
    static constexpr int MaxSide = 10000;

private:
    QImage image_;
};

// ".JPG" and ".JPEG" decoded as JPEG, ".BMP" read as a bitmap (either may
// raise EInvalidGraphic); any other extension gives a null image.
QImage LoadPictureFile(const QString& path);

// A photo as stored in the database: a BMP file image; a null picture is an
// empty blob.
QByteArray PictureToBlob(const QImage& picture);
// Reads a stored BMP, JPEG or PNG; empty or damaged data gives a null image.
QImage PictureFromBlob(const QByteArray& blob);
