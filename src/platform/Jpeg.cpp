#include "platform/Jpeg.h"

#include <QBuffer>
#include <QFile>
#include <csetjmp>
#include <cstdio>
// jerror.h needs the types of jpeglib.h.
// clang-format off
#include <jpeglib.h>
#include <jerror.h>
// clang-format on

namespace {

// libjpeg's error_exit must not return; jumping back to the step that called
// the library is its documented way out.
struct ErrorManager {
    jpeg_error_mgr pub;  // first, so the library's pointer to it reaches the jump buffer
    std::jmp_buf jump;
};

[[noreturn]] void errorExit(j_common_ptr info) { std::longjmp(reinterpret_cast<ErrorManager*>(info->err)->jump, 1); }

// Data that ends early or is corrupt is only a warning to libjpeg, which
// fills what is missing with grey; a photo stored that way would be spoilt
// without a word. Harmless oddities (stray bytes between markers, unknown
// revisions) still decode.
bool losesPixels(int code)
{
    switch (code) {
    case JWRN_JPEG_EOF:
    case JWRN_HIT_MARKER:
    case JWRN_HUFF_BAD_CODE:
    case JWRN_ARITH_BAD_CODE:
    case JWRN_MUST_RESYNC:
    case JWRN_NOT_SEQUENTIAL: return true;
    default: return false;
    }
}

void emitMessage(j_common_ptr info, int level)
{
    if (level < 0 && losesPixels(info->err->msg_code))
        errorExit(info);
}

// The library would print to stderr; the caller reports the failure instead.
void outputMessage(j_common_ptr) {}

// Plain C data only, so a jump out of libjpeg skips no destructor.
struct Decoder {
    jpeg_decompress_struct info;
    ErrorManager err;
};

// Runs one libjpeg step; a fatal error inside it jumps back here and the
// step counts as failed. Steps create no C++ objects and nothing they change
// is read after a jump, so no local needs to be volatile.
template <typename Step>
bool guarded(Decoder& d, Step step)
{
    if (setjmp(d.err.jump))
        return false;
    return step();
}

bool chooseOutputSpace(jpeg_decompress_struct& info)
{
    switch (info.jpeg_color_space) {
    case JCS_GRAYSCALE: info.out_color_space = JCS_GRAYSCALE; return true;
    case JCS_RGB:
    case JCS_YCbCr: info.out_color_space = JCS_RGB; return true;
    case JCS_CMYK:
    case JCS_YCCK: info.out_color_space = JCS_CMYK; return true;
    default: return false;
    }
}

// Adobe's programs store CMYK inverted (255 = no ink); the Adobe marker says so.
QRgb cmykToRgb(const JSAMPLE* cmyk, bool inverted)
{
    auto light = [inverted](int v) { return inverted ? v : 255 - v; };
    const int k = light(cmyk[3]);
    auto channel = [&](int v) { return (light(v) * k + 127) / 255; };
    return qRgb(channel(cmyk[0]), channel(cmyk[1]), channel(cmyk[2]));
}

void convertRow(const jpeg_decompress_struct& info, const JSAMPLE* in, QRgb* out)
{
    const JDIMENSION width = info.output_width;
    switch (info.out_color_space) {
    case JCS_GRAYSCALE:
        for (JDIMENSION x = 0; x < width; ++x)
            out[x] = qRgb(in[x], in[x], in[x]);
        break;
    case JCS_RGB:
        for (JDIMENSION x = 0; x < width; ++x, in += 3)
            out[x] = qRgb(in[0], in[1], in[2]);
        break;
    default:
        for (JDIMENSION x = 0; x < width; ++x, in += 4)
            out[x] = cmykToRgb(in, info.saw_Adobe_marker);
        break;
    }
}

bool readPixels(jpeg_decompress_struct& info, uchar* bits, qsizetype stride)
{
    if (!jpeg_start_decompress(&info))
        return false;
    JSAMPARRAY row = (*info.mem->alloc_sarray)(reinterpret_cast<j_common_ptr>(&info), JPOOL_IMAGE,
                                               info.output_width * info.output_components, 1);
    while (info.output_scanline < info.output_height) {
        auto* out = reinterpret_cast<QRgb*>(bits + info.output_scanline * stride);
        if (jpeg_read_scanlines(&info, row, 1) != 1)
            return false;
        convertRow(info, row[0], out);
    }
    return true;
}

enum class Outcome { Decoded, Damaged, TooLarge };

Outcome decodeWith(Decoder& d, const QByteArray& data, QImage& result)
{
    jpeg_decompress_struct& info = d.info;
    const bool header = guarded(d, [&] {
        jpeg_create_decompress(&info);
        jpeg_mem_src(&info, reinterpret_cast<const unsigned char*>(data.constData()),
                     static_cast<unsigned long>(data.size()));
        return jpeg_read_header(&info, TRUE) == JPEG_HEADER_OK;
    });
    if (!header || !chooseOutputSpace(info))
        return Outcome::Damaged;
    if (info.image_width > TJPEGImage::MaxSide || info.image_height > TJPEGImage::MaxSide)
        return Outcome::TooLarge;
    QImage image(int(info.image_width), int(info.image_height), QImage::Format_RGB32);
    if (image.isNull())
        return Outcome::TooLarge;
    uchar* bits = image.bits();
    const qsizetype stride = image.bytesPerLine();
    if (!guarded(d, [&] { return readPixels(info, bits, stride); }))
        return Outcome::Damaged;
    result = std::move(image);
    return Outcome::Decoded;
}

Outcome decode(const QByteArray& data, QImage& result)
{
    Decoder d{};
    d.info.err = jpeg_std_error(&d.err.pub);
    d.err.pub.error_exit = errorExit;
    d.err.pub.emit_message = emitMessage;
    d.err.pub.output_message = outputMessage;
    const Outcome outcome = decodeWith(d, data, result);
    jpeg_destroy_decompress(&d.info);
    return outcome;
}

// "<text>: <file name>", or "<text>." for data that came from no file.
EInvalidGraphic invalid(const QString& text, const QString& name)
{
    return EInvalidGraphic(name.isEmpty() ? text + u'.' : text + QStringLiteral(": ") + name);
}

QImage decodeJpeg(const QByteArray& data, const QString& name)
{
    QImage image;
    switch (decode(data, image)) {
    case Outcome::Decoded: return image;
    case Outcome::TooLarge:
        throw invalid(QStringLiteral("Das Bild ist zu groß (höchstens %1 × %1 Pixel)").arg(TJPEGImage::MaxSide), name);
    case Outcome::Damaged: break;
    }
    throw invalid(QStringLiteral("Die Bilddatei ist beschädigt oder kein JPEG-Bild"), name);
}

QByteArray readPictureFile(const QString& path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw invalid(QStringLiteral("Die Bilddatei kann nicht geöffnet werden"), ExtractFileName(path));
    return file.readAll();
}

QImage loadBitmapFile(const QString& path)
{
    QImage image = QImage::fromData(readPictureFile(path), "BMP");
    if (image.isNull())
        throw invalid(QStringLiteral("Die Bilddatei ist beschädigt oder kein BMP-Bild"), ExtractFileName(path));
    return image;
}

}  // namespace

void TJPEGImage::LoadFromFile(const QString& path)
{
    image_ = decodeJpeg(readPictureFile(path), ExtractFileName(path));
}

void TJPEGImage::LoadFromBytes(const QByteArray& data) { image_ = decodeJpeg(data, QString()); }

QImage LoadPictureFile(const QString& path)
{
    const QString ext = ExtractFileExt(path).toUpper();
    if (ext == QLatin1String(".JPG") || ext == QLatin1String(".JPEG")) {
        TJPEGImage jpeg;
        jpeg.LoadFromFile(path);
        return jpeg.ToImage();
    }
    if (ext == QLatin1String(".BMP"))
        return loadBitmapFile(path);
    return {};
}

QByteArray PictureToBlob(const QImage& picture)
{
    QByteArray blob;
    if (picture.isNull())
        return blob;
    QBuffer buffer(&blob);
    buffer.open(QIODevice::WriteOnly);
    if (!picture.save(&buffer, "BMP"))
        throw EInvalidGraphic(QStringLiteral("Das Bild kann nicht als Bitmap gespeichert werden."));
    return blob;
}

QImage PictureFromBlob(const QByteArray& blob)
{
    if (blob.startsWith("\xFF\xD8")) {
        TJPEGImage jpeg;
        try {
            jpeg.LoadFromBytes(blob);
        } catch (const EInvalidGraphic&) {
            return {};
        }
        return jpeg.ToImage();
    }
    if (blob.startsWith("BM"))
        return QImage::fromData(blob, "BMP");
    if (blob.startsWith("\x89PNG"))
        return QImage::fromData(blob, "PNG");
    return {};
}
