// Picture data of any shape, as a file or a stored photo: decoding ends with
// a picture or EInvalidGraphic and never harms the process.

#include "platform/Jpeg.h"

#include <QByteArray>
#include <cstdint>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    const QByteArray bytes(reinterpret_cast<const char*>(data), static_cast<qsizetype>(size));
    TJPEGImage jpeg;
    try {
        jpeg.LoadFromBytes(bytes);
        if (jpeg.Width() > TJPEGImage::MaxSide || jpeg.Height() > TJPEGImage::MaxSide)
            __builtin_trap();
    } catch (const EInvalidGraphic&) {
        if (!jpeg.Empty())
            __builtin_trap();  // a failed load leaves the picture as it was
    }
    PictureFromBlob(bytes);
    return 0;
}
