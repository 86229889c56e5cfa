#pragma once
// The report forms' way of placing their controls: a text control of one
// line at a place and size, with its font; bands with a rule on top.

#include "platform/QuickRep.h"

#include <functional>

namespace reportControls {

constexpr double kTextHeight = 46;  // a 10 pt line, in tenths of a millimetre

template <class T>
T* place(T* c, double left, double top, double width, double size, TFontStyles style = 0)
{
    c->Left = left;
    c->Top = top;
    c->Width = width;
    c->Height = kTextHeight;
    c->Font.Size = size;
    c->Font.Style = style;
    return c;
}

inline TQRLabel* label(TQRCustomBand* band, const char* name, const QString& caption, double left, double top,
                       double size, TFontStyles style = 0)
{
    auto* l = new TQRLabel(band, name);
    l->Caption = caption;
    return place(l, left, top, 200, size, style);
}

inline TQRDBText* field(TQRCustomBand* band, const char* name, TDataSet* ds, const char* dataField, double left,
                        double top, double width, double size, TFontStyles style = 0)
{
    auto* f = new TQRDBText(band, name);
    f->DataSet = ds;
    f->DataField = dataField;
    return place(f, left, top, width, size, style);
}

inline TQRExpr* expr(TQRCustomBand* band, const char* name, std::function<QString()> text, double left, double top,
                     double size, TFontStyles style = 0)
{
    auto* e = new TQRExpr(band, name);
    e->Expression = std::move(text);
    return place(e, left, top, 200, size, style);
}

inline TQRSysData* sysData(TQRCustomBand* band, const char* name, TQRSysDataType data, const QString& text, double left,
                           double top, double width, double size)
{
    auto* s = new TQRSysData(band, name);
    s->Data = data;
    s->Text = text;
    return place(s, left, top, width, size);
}

// A text kept to the control's width, a longer one shortened with "…", so
// that a long name never runs into the field beside it.
template <class T>
T* keepToWidth(T* c)
{
    c->Ellipsis = true;
    return c;
}

// Text across the whole band, at its right edge or in its middle.
template <class T>
T* alignToBand(T* c, TQRAlignment alignment)
{
    c->AlignToBand = true;
    c->Alignment = alignment;
    return c;
}

inline TQRBand* band(TQuickRep& report, TQRBandType type, const char* name, double height, bool topRule = false)
{
    auto* b = new TQRBand(&report, type, name);
    b->Height = height;
    b->Frame.DrawTop = topRule;
    return b;
}

}  // namespace reportControls
