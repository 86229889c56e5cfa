#pragma once
// JPEG test pictures written with libjpeg's own encoder, so tests need no
// image plugin.

#include <QByteArray>
#include <cstdio>
#include <jpeglib.h>
#include <vector>

// How a test picture is written: the samples handed to libjpeg and the colour
// space it stores them in.
struct JpegEncoding {
    J_COLOR_SPACE input;
    int components;
    J_COLOR_SPACE stored;
    bool adobeMarker = true;
    bool progressive = false;
};

// Samples row by row, components per pixel.
using JpegSamples = std::vector<JSAMPLE>;

QByteArray CompressJpeg(int width, int height, const JpegEncoding& e, const JpegSamples& samples);
// A plain grey picture.
QByteArray GreyJpeg(int width, int height);
