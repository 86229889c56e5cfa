/*
 * Reads an INI file into memory once, in the constructor, and keeps its sections and keys in file
 * order. ReadString and WriteString work on that copy only, and nothing reaches the disk until
 * UpdateFile writes the whole file again. The typed reads and writes of TCustomIniFile go through
 * the string ones, so they work for any subclass.
 */
#include "platform/IniFile.h"

#include "platform/RichEdit.h"
#include "platform/SysUtils.h"

#include <QFile>
#include <QSaveFile>
#include <algorithm>

namespace {

bool sameName(const QString& a, const QString& b) { return a.compare(b, Qt::CaseInsensitive) == 0; }

bool quoted(const QString& value)
{
    // The same quote at both ends, single or double; a lone quote character does not count as
    // quoted.
    return value.size() >= 2 && (value.front() == u'"' || value.front() == u'\'') && value.back() == value.front();
}

// A value that would not read back as written (blanks at its ends, or
// enclosing quotes of its own) is written in quotes.
QString written(const QString& value)
{
    // A value " a " would be trimmed on reading and "x" would lose its quotes; wrapped in one more
    // pair, both read back as written.
    if (value != value.trimmed() || quoted(value))
        return u'"' + value + u'"';
    return value;
}

}  // namespace

int TCustomIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    bool ok = false;
    // Blanks around the number are allowed, so " 12 " reads 12.
    const int v = ReadString(section, ident, QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool TCustomIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    const QString v = ReadString(section, ident, QString()).trimmed();
    if (sameName(v, QStringLiteral("true")))
        return true;
    if (sameName(v, QStringLiteral("false")))
        return false;
    // Any other text is read as a number, so "yes" answers def, "0" false and "2" true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TCustomIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TCustomIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

TIniFile::TIniFile(const QString& fileName) : fileName_(fileName)
{
    QFile file(fileName);
    // An unreadable file leaves the object empty, as a missing one does.
    if (!file.open(QIODevice::ReadOnly))
        return;
    const QString text = DecodeText(file.readAll());
    Section* current = nullptr;
    // Trimming each line also drops the CR of a CR LF line end.
    for (QStringView raw : QStringView(text).split(u'\n')) {
        const QString line = raw.trimmed().toString();
        if (line.isEmpty() || line.startsWith(u';'))
            continue;
        if (line.startsWith(u'[') && line.endsWith(u']')) {
            const QString name = line.mid(1, line.size() - 2).trimmed();
            auto it = std::find_if(sections_.begin(), sections_.end(),
                                   [&](const Section& s) { return sameName(s.name, name); });
            // A section named twice, in any case, is merged into the first one, which keeps its
            // spelling.
            current = it != sections_.end() ? &*it : &sections_.emplace_back(Section{name, {}});
            continue;
        }
        const qsizetype eq = line.indexOf(u'=');
        // Keys before the first section, and lines with nothing before the '=', are dropped.
        if (!current || eq <= 0)
            continue;
        const QString key = line.left(eq).trimmed();
        QString value = line.mid(eq + 1).trimmed();
        if (quoted(value))
            value = value.mid(1, value.size() - 2);
        // The first of two equal keys counts, as for the programs that write them.
        const bool known = std::any_of(current->values.begin(), current->values.end(),
                                       [&](const auto& kv) { return sameName(kv.first, key); });
        if (!known)
            current->values.emplace_back(key, value);
    }
}

const TIniFile::Section* TIniFile::find(const QString& section) const
{
    for (const Section& s : sections_)
        if (sameName(s.name, section))
            return &s;
    return nullptr;
}

QString TIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    if (const Section* s = find(section))
        for (const auto& [key, value] : s->values)
            if (sameName(key, ident))
                return value;
    return def;
}

void TIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    // Line breaks would end the value early and start a line of their own.
    QString v = value;
    v.replace(u'\r', u' ').replace(u'\n', u' ');
    auto s =
        std::find_if(sections_.begin(), sections_.end(), [&](const Section& x) { return sameName(x.name, section); });
    if (s == sections_.end())
        s = sections_.insert(s, Section{section, {}});
    for (auto& [key, old] : s->values)
        if (sameName(key, ident)) {
            // An existing key keeps its place and its first spelling; only its value changes.
            old = v;
            return;
        }
    s->values.emplace_back(ident, v);
}

void TIniFile::UpdateFile()
{
    QString text;
    for (const Section& s : sections_) {
        // A blank line separates the sections; none comes before the first.
        if (!text.isEmpty())
            text += QStringLiteral("\r\n");
        text += u'[' + s.name + QStringLiteral("]\r\n");
        for (const auto& [key, value] : s.values)
            text += key + u'=' + written(value) + QStringLiteral("\r\n");
    }
    QSaveFile file(fileName_);
    if (!file.open(QIODevice::WriteOnly) || file.write(text.toUtf8()) < 0 || !file.commit())
        throw Exception("Die Datei \"" + fileName_ + "\" konnte nicht geschrieben werden.\r\n" + file.errorString());
}
