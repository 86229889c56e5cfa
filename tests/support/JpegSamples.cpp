/*
 * Encodes a buffer of raw samples into an in-memory JPEG with libjpeg at quality 95. JpegEncoding
 * chooses the input and stored colour spaces, the Adobe marker and progressive scans. GreyJpeg
 * wraps this for a single-component picture whose samples are all 128.
 */
#include "support/JpegSamples.h"

#include <cstdlib>

QByteArray CompressJpeg(int width, int height, const JpegEncoding& e, const JpegSamples& samples)
{
    jpeg_compress_struct info{};
    jpeg_error_mgr err{};
    info.err = jpeg_std_error(&err);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(width);
    info.image_height = JDIMENSION(height);
    info.input_components = e.components;
    info.in_color_space = e.input;
    // jpeg_set_defaults reads in_color_space, so the input fields must be set first;
    // set_colorspace then chooses the stored space.
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, e.stored);
    info.write_Adobe_marker = e.adobeMarker;
    jpeg_set_quality(&info, 95, TRUE);
    if (e.progressive)
        jpeg_simple_progression(&info);
    jpeg_start_compress(&info, TRUE);
    while (info.next_scanline < info.image_height) {
        // Rows start every width*components samples, so width 4 with 3 components puts row 2 at
        // sample 24; samples must hold height such rows.
        JSAMPROW row = const_cast<JSAMPLE*>(&samples[size_t(info.next_scanline) * width * e.components]);
        jpeg_write_scanlines(&info, &row, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    // jpeg_mem_dest allocates the output with malloc, so it is freed here once copied.
    std::free(out);
    return bytes;
}

QByteArray GreyJpeg(int width, int height)
{
    return CompressJpeg(width, height, {JCS_GRAYSCALE, 1, JCS_GRAYSCALE, false},
                        JpegSamples(size_t(width) * height, 128));
}
