#pragma once
// The common base of objects the program keeps in lists, grid cells and combo
// box items: owners delete them through this base.

#include <QObject>
#include <QVariant>

class TObject {
public:
    virtual ~TObject() = default;
};

// The platform's Tag: an integer every control and action carries for the
// program's own use. Kept as a dynamic property so any Qt object has one.
inline int Tag(const QObject* o) { return o ? o->property("Tag").toInt() : 0; }
inline void SetTag(QObject* o, int tag)
{
    if (o)
        o->setProperty("Tag", tag);
}

enum TShiftStateFlag { ssShift = 1, ssAlt = 2, ssCtrl = 4, ssLeft = 8, ssRight = 16, ssMiddle = 32, ssDouble = 64 };
using TShiftState = int;
using Word = unsigned short;
