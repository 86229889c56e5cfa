#pragma once
// What a rich-edit control in plain-text mode shows of a document: the text
// of Rich Text Format, and of plain text files in UTF-8 or Windows-1252.

#include <QByteArray>
#include <QChar>
#include <QString>

// The visible text of an RTF document: paragraphs and line breaks become
// "\r\n", tabs stay, characters written as \'hh (in the document's ANSI code
// page, Windows-1252 unless \ansicpg says otherwise and Qt knows the page)
// or \uN come through, and what a reader does not see (font and colour
// tables, style sheets, document information, pictures, fields' codes,
// ignorable destinations) is left out. Text that is not RTF comes back as
// DecodeText gives it.
QString RtfToPlainText(const QByteArray& rtf);

// The character a byte stands for in Windows-1252; the five bytes without
// one stay their Latin-1 control codes.
QChar Cp1252Char(unsigned char c);

// Text of a file of unknown encoding: UTF-8 when the bytes are valid UTF-8
// (a byte-order mark is dropped), else Windows-1252.
QString DecodeText(const QByteArray& bytes);
