#pragma once
// What a page renderer knows of its canvas: pixels per millimetre, the
// fonts it switches between, text placed against a right edge.

#include "platform/Graphics.h"

#include <algorithm>
#include <cmath>

struct TDruckSeite {
    TCanvas& C;
    double mmX, mmY;

    explicit TDruckSeite(TCanvas& canvas)
        : C(canvas), mmX(double(canvas.DeviceCaps(HORZRES)) / std::max(1, canvas.DeviceCaps(HORZSIZE))),
          mmY(double(canvas.DeviceCaps(VERTRES)) / std::max(1, canvas.DeviceCaps(VERTSIZE)))
    {
    }
    int mx(double mm) const { return static_cast<int>(std::lround(mm * mmX)); }
    int my(double mm) const { return static_cast<int>(std::lround(mm * mmY)); }
    void font(int size, TFontStyles style = 0)
    {
        C.Font.SetSize(size);
        C.Font.SetStyle(style);
        C.Font.SetColor(clBlack);
    }
    void textRight(int rightEdge, int y, const QString& text) { C.TextOut(rightEdge - C.TextWidth(text), y, text); }
    // Fills r white and leaves a clear brush and a black pen.
    void whiteArea(const TRect& r)
    {
        C.Pen.SetColor(clWhite);
        C.Brush.SetColor(clWhite);
        C.Brush.SetStyle(bsSolid);
        C.FillRect(r);
        C.Brush.SetStyle(bsClear);
        C.Pen.SetColor(clBlack);
    }
};
