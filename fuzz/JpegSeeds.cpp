// Writes the first pictures of the JPEG corpus: the kinds the program reads
// (grey, colour, progressive, CMYK with and without Adobe's marker).

#include "support/JpegSamples.h"

#include <QFile>
#include <cstdio>

int main(int argc, char** argv)
{
    if (argc != 2) {
        std::fprintf(stderr, "usage: %s corpus-folder\n", argv[0]);
        return 2;
    }
    const auto write = [&](const char* name, const QByteArray& bytes) {
        QFile f(QString::fromLocal8Bit(argv[1]) + u'/' + QLatin1String(name));
        return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
    };
    const JpegSamples rgb(8 * 6 * 3, 120), cmyk(8 * 6 * 4, 60);
    bool ok = write("grey.jpg", GreyJpeg(8, 6));
    ok &= write("rgb.jpg", CompressJpeg(8, 6, {JCS_RGB, 3, JCS_YCbCr}, rgb));
    ok &= write("progressive.jpg", CompressJpeg(8, 6, {JCS_RGB, 3, JCS_YCbCr, true, true}, rgb));
    ok &= write("cmyk.jpg", CompressJpeg(8, 6, {JCS_CMYK, 4, JCS_CMYK}, cmyk));
    ok &= write("cmyk-plain.jpg", CompressJpeg(8, 6, {JCS_CMYK, 4, JCS_CMYK, false}, cmyk));
    ok &= write("ycck.jpg", CompressJpeg(8, 6, {JCS_CMYK, 4, JCS_YCCK}, cmyk));
    return ok ? 0 : 1;
}
