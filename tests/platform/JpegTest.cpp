/*
 * Tests JPEG decoding, picture file loading and picture blobs against JPEGs that CompressJpeg
 * builds on the fly, so the cases control colour space, size and damage exactly. Helpers build
 * sample data (halves, stripedJpeg), damage it (randomBytes, randomScanData) and compare decoded
 * colours within a tolerance. The JpegFiles fixture writes bytes into a temporary folder that
 * lasts as long as the test. TJPEGImage is checked for RGB32 output from every colour space, for
 * its size limit and for keeping its old picture when a load fails; LoadPictureFile and the blob
 * functions are checked for format choice and error reporting.
 */
#include "platform/Jpeg.h"

#include "support/JpegSamples.h"

#include <QBuffer>
#include <QFile>
#include <QTemporaryDir>
#include <cstdio>
#include <cstdlib>
#include <gtest/gtest.h>
#include <jpeglib.h>
#include <random>
#include <vector>

namespace {

using Encoding = JpegEncoding;

// RGB samples stored as a YCbCr JPEG; Progressive adds two flags to the same layout and is the
// "progressive" case below.
const Encoding Colour{JCS_RGB, 3, JCS_YCbCr};
const Encoding Progressive{JCS_RGB, 3, JCS_YCbCr, true, true};

using Samples = JpegSamples;

// The left half one pixel value, the right half another.
Samples halves(int width, int height, const Samples& left, const Samples& right)
{
    // Every pixel appends the whole sample vector, so left and right must both have as many values
    // as the encoding has components. With width 33, columns 0 to 15 get left and 16 to 32 get
    // right.
    Samples samples;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.insert(samples.end(), x < width / 2 ? left.begin() : right.begin(),
                           x < width / 2 ? left.end() : right.end());
    return samples;
}

QByteArray compress(int width, int height, const Encoding& e, const Samples& samples)
{
    return CompressJpeg(width, height, e, samples);
}

QByteArray redBlueJpeg(int width = 33, int height = 17)
{
    return compress(width, height, Colour, halves(width, height, {200, 30, 30}, {20, 60, 220}));
}

// A busy picture, so that most of the file is compressed picture data.
QByteArray stripedJpeg(const Encoding& e)
{
    const int width = 96, height = 64;
    Samples samples;
    // The casts keep only the low byte, so x * y, which reaches 95 * 63, wraps around; this gives
    // fine detail that compresses poorly.
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            samples.insert(samples.end(), {JSAMPLE(x * 7 + y * 3), JSAMPLE(x * y), JSAMPLE(255 - x * 5)});
    return compress(width, height, e, samples);
}

QByteArray randomBytes(int count)
{
    // The fixed seed gives the same bytes on every run, so a failing case can be repeated.
    std::mt19937 random(4711);
    QByteArray bytes(count, '\0');
    for (char& c : bytes)
        c = char(random() & 0xFF);
    return bytes;
}

// The headers of a JPEG up to its first scan, then random data instead of
// the compressed picture.
QByteArray randomScanData(const QByteArray& jpeg)
{
    const qsizetype sos = jpeg.indexOf("\xFF\xDA");
    // The two bytes after the scan marker are the big-endian header length, which counts those two
    // bytes too; with the marker at 600 and a length of 12 the picture data starts at 614.
    const int headerLength = (uchar(jpeg[sos + 2]) << 8) | uchar(jpeg[sos + 3]);
    const qsizetype dataStart = sos + 2 + headerLength;
    return jpeg.left(dataStart) + randomBytes(int(jpeg.size() - dataStart));
}

void expectColour(const QImage& image, int x, int y, QRgb expected)
{
    // JPEG is lossy, so each channel may differ by up to 12.
    const QRgb actual = image.pixel(x, y);
    EXPECT_NEAR(qRed(actual), qRed(expected), 12) << "at " << x << "," << y;
    EXPECT_NEAR(qGreen(actual), qGreen(expected), 12) << "at " << x << "," << y;
    EXPECT_NEAR(qBlue(actual), qBlue(expected), 12) << "at " << x << "," << y;
}

class JpegFiles : public ::testing::Test {
protected:
    QString Path(const QString& name) const { return dir_.path() + u'/' + name; }

    // QFile opened WriteOnly replaces an earlier file of the same name, so a test may write the
    // same name twice.
    QString Write(const QString& name, const QByteArray& bytes)
    {
        const QString path = Path(name);
        QFile file(path);
        EXPECT_TRUE(file.open(QIODevice::WriteOnly));
        file.write(bytes);
        return path;
    }

    static QString MessageOf(const QString& path)
    {
        // Returns a marker text when no exception is raised, so the comparison in the test shows
        // that case instead of failing silently.
        try {
            LoadPictureFile(path);
        } catch (const EInvalidGraphic& e) {
            return e.Message;
        }
        return QStringLiteral("(no exception)");
    }

private:
    // Removed with the fixture, so every test starts with an empty folder.
    QTemporaryDir dir_;
};

QByteArray encoded(const QImage& image, const char* format)
{
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

QImage testPicture()
{
    // 5 by 3 pixels, all with different colours; the largest value per channel is 255 and the
    // smallest 95, so none leaves the 0 to 255 range.
    QImage image(5, 3, QImage::Format_RGB32);
    for (int y = 0; y < image.height(); ++y)
        for (int x = 0; x < image.width(); ++x)
            image.setPixel(x, y, qRgb(x * 50, y * 100, 255 - x * 40));
    return image;
}

}  // namespace

TEST(Jpeg, DecodesEveryColourSpaceToRgb)
{
    const struct {
        const char* name;
        Encoding encoding;
        Samples left, right;
        QRgb expectedLeft, expectedRight;
    } cases[] = {
        {"YCbCr", Colour, {200, 30, 30}, {20, 60, 220}, qRgb(200, 30, 30), qRgb(20, 60, 220)},
        {"RGB", {JCS_RGB, 3, JCS_RGB}, {200, 30, 30}, {20, 60, 220}, qRgb(200, 30, 30), qRgb(20, 60, 220)},
        {"grey", {JCS_GRAYSCALE, 1, JCS_GRAYSCALE}, {40}, {210}, qRgb(40, 40, 40), qRgb(210, 210, 210)},
        // Adobe's inverted CMYK: 255 means no ink.
        {"YCCK", {JCS_CMYK, 4, JCS_YCCK}, {255, 0, 0, 255}, {255, 255, 255, 127}, qRgb(255, 0, 0), qRgb(127, 127, 127)},
        {"Adobe CMYK", {JCS_CMYK, 4, JCS_CMYK}, {255, 0, 0, 255}, {0, 0, 255, 255}, qRgb(255, 0, 0), qRgb(0, 0, 255)},
        {"plain CMYK",
         {JCS_CMYK, 4, JCS_CMYK, false},
         {0, 255, 255, 0},
         {0, 0, 0, 128},
         qRgb(255, 0, 0),
         qRgb(127, 127, 127)},
        {"progressive", Progressive, {200, 30, 30}, {20, 60, 220}, qRgb(200, 30, 30), qRgb(20, 60, 220)},
    };
    // Pixel (3, 8) lies in the left half and (29, 16) in the right, both well away from the border
    // at column 16, where compression blurs the two colours together. In the Adobe cases 255 means
    // no ink, so {255, 0, 0, 255} is full magenta and yellow, which gives red; in the plain CMYK
    // case, which differs only by the fourth flag, {0, 255, 255, 0} gives the same red and {0, 0,
    // 0, 128} gives grey 127.
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        jpeg.LoadFromBytes(compress(33, 17, c.encoding, halves(33, 17, c.left, c.right)));
        ASSERT_FALSE(jpeg.Empty());
        EXPECT_EQ(jpeg.Width(), 33);
        EXPECT_EQ(jpeg.Height(), 17);
        const QImage image = jpeg.ToImage();
        EXPECT_EQ(image.format(), QImage::Format_RGB32);
        expectColour(image, 3, 8, c.expectedLeft);
        expectColour(image, 29, 16, c.expectedRight);
    }
}

TEST(Jpeg, DamagedDataRaisesAndKeepsThePreviousPicture)
{
    // The striped pictures are busy enough that the scan marker lies in the first half, so cutting
    // at half the size ends inside the compressed picture data.
    const QByteArray good = stripedJpeg(Colour);
    const QByteArray progressive = stripedJpeg(Progressive);
    // Cut where the compressed picture data is, not in the tables before it.
    ASSERT_LT(good.indexOf("\xFF\xDA"), good.size() / 2);
    ASSERT_LT(progressive.indexOf("\xFF\xDA"), progressive.size() / 2);
    const struct {
        const char* name;
        QByteArray bytes;
    } cases[] = {
        {"empty", QByteArray()},
        {"text", QByteArray("Liebe Eltern,\r\nder Elternabend findet am Montag statt.\r\n")},
        {"random after the start marker", QByteArray("\xFF\xD8") + randomBytes(2000)},
        {"random picture data", randomScanData(good)},
        {"cut in the middle", good.left(good.size() / 2)},
        {"progressive cut in the middle", progressive.left(progressive.size() / 2)},
        {"only the start marker", QByteArray("\xFF\xD8")},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        TJPEGImage jpeg;
        // A good 10 by 6 picture is loaded first so that the checks after the failed load can show
        // it was kept.
        jpeg.LoadFromBytes(redBlueJpeg(10, 6));
        try {
            jpeg.LoadFromBytes(c.bytes);
            ADD_FAILURE() << "no exception";
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Die Bilddatei ist beschädigt oder kein JPEG-Bild."));
        }
        EXPECT_EQ(jpeg.Width(), 10);
        EXPECT_EQ(jpeg.Height(), 6);
    }
}

TEST(Jpeg, RefusesPicturesLargerThanTheLimit)
{
    const Encoding grey{JCS_GRAYSCALE, 1, JCS_GRAYSCALE};
    TJPEGImage jpeg;
    // A picture exactly MaxSide wide still loads; the loop then exceeds the limit by one in each
    // direction in turn.
    jpeg.LoadFromBytes(compress(TJPEGImage::MaxSide, 8, grey, Samples(TJPEGImage::MaxSide * 8, 90)));
    EXPECT_EQ(jpeg.Width(), TJPEGImage::MaxSide);

    for (const auto& [w, h] : {std::pair{TJPEGImage::MaxSide + 1, 8}, std::pair{8, TJPEGImage::MaxSide + 1}}) {
        TJPEGImage large;
        try {
            large.LoadFromBytes(compress(w, h, grey, Samples(size_t(w) * h, 90)));
            ADD_FAILURE() << "no exception for " << w << "x" << h;
        } catch (const EInvalidGraphic& e) {
            EXPECT_EQ(e.Message, QStringLiteral("Das Bild ist zu groß (höchstens 10000 × 10000 Pixel)."));
        }
        // After refusing a picture the object stays empty instead of holding part of it.
        EXPECT_TRUE(large.Empty());
    }
}

TEST_F(JpegFiles, LoadsPicturesByTheirExtension)
{
    const QByteArray jpeg = redBlueJpeg();
    const QByteArray bmp = encoded(testPicture(), "BMP");
    // The extension decides the loader and its case does not matter.
    for (const auto& [name, bytes] :
         {std::pair{"foto.jpg", jpeg}, std::pair{"Foto.JPEG", jpeg}, std::pair{"foto.Jpg", jpeg},
          std::pair{"foto.bmp", bmp}, std::pair{"FOTO.BMP", bmp}}) {
        SCOPED_TRACE(name);
        const QImage image = LoadPictureFile(Write(name, bytes));
        ASSERT_FALSE(image.isNull());
        EXPECT_EQ(image.size(), bytes == jpeg ? QSize(33, 17) : QSize(5, 3));
    }
    // BMP is lossless, so the loaded pixels must equal the picture exactly.
    EXPECT_EQ(LoadPictureFile(Write("foto.bmp", bmp)).convertToFormat(QImage::Format_RGB32), testPicture());
    // JPEG bytes under an unknown extension or none give a null image without an exception.
    EXPECT_TRUE(LoadPictureFile(Write("foto.gif", jpeg)).isNull());
    EXPECT_TRUE(LoadPictureFile(Write("foto", jpeg)).isNull());
}

TEST_F(JpegFiles, UnreadableFilesRaiseWithTheFileName)
{
    const QByteArray striped = stripedJpeg(Colour);
    // The message names only the file, not the temporary folder, and names the format that the
    // extension chose.
    EXPECT_EQ(MessageOf(Write("brief.jpg", "Liebe Eltern,\r\n")),
              QStringLiteral("Die Bilddatei ist beschädigt oder kein JPEG-Bild: brief.jpg"));
    EXPECT_EQ(MessageOf(Write("leer.jpeg", QByteArray())),
              QStringLiteral("Die Bilddatei ist beschädigt oder kein JPEG-Bild: leer.jpeg"));
    EXPECT_EQ(MessageOf(Write("halb.jpg", striped.left(striped.size() / 2))),
              QStringLiteral("Die Bilddatei ist beschädigt oder kein JPEG-Bild: halb.jpg"));
    EXPECT_EQ(MessageOf(Write("brief.bmp", "Liebe Eltern,\r\n")),
              QStringLiteral("Die Bilddatei ist beschädigt oder kein BMP-Bild: brief.bmp"));
    // A missing file gives a different message from damaged content.
    EXPECT_EQ(MessageOf(Path("fehlt.jpg")), QStringLiteral("Die Bilddatei kann nicht geöffnet werden: fehlt.jpg"));
}

TEST(PictureBlob, StoresAPictureAsBitmapAndReadsItBack)
{
    const QByteArray blob = PictureToBlob(testPicture());
    // The blob is stored as a bitmap, which starts with "BM".
    EXPECT_TRUE(blob.startsWith("BM"));
    EXPECT_EQ(PictureFromBlob(blob).convertToFormat(QImage::Format_RGB32), testPicture());

    // An empty picture gives an empty blob, and an empty blob gives a null picture.
    EXPECT_TRUE(PictureToBlob(QImage()).isEmpty());
    EXPECT_TRUE(PictureFromBlob(QByteArray()).isNull());
}

TEST(PictureBlob, ReadsJpegAndPngData)
{
    EXPECT_EQ(PictureFromBlob(redBlueJpeg()).size(), QSize(33, 17));

    EXPECT_EQ(PictureFromBlob(encoded(testPicture(), "PNG")).convertToFormat(QImage::Format_RGB32), testPicture());
}

TEST(PictureBlob, DamagedDataGivesANullPicture)
{
    const QByteArray bmp = PictureToBlob(testPicture());
    const QByteArray jpeg = stripedJpeg(Colour);
    // The cases cover random bytes, damage after a valid "BM" or PNG start, and bitmaps and JPEGs
    // cut short; all must give a null picture, not an exception.
    for (const QByteArray& blob :
         {randomBytes(300), QByteArray("BM") + randomBytes(300), bmp.left(20), bmp.left(bmp.size() / 2),
          jpeg.left(jpeg.size() / 2), QByteArray("\x89PNG\r\n") + randomBytes(100)}) {
        // The first eight bytes in hex tell the cases apart in a failure message.
        SCOPED_TRACE(blob.left(8).toHex().constData());
        EXPECT_TRUE(PictureFromBlob(blob).isNull());
    }
}
