#pragma once
// Text in the stored blobs is held in the Windows-1252 code page, one byte
// a character.

#include <QByteArray>
#include <QString>

// Characters without a place in the code page become "?".
QByteArray ToAnsi(const QString& text);
QString FromAnsi(const char* bytes, int length);
