/*
 * Maps registry-style keys onto INI files under the user's configuration folder, and wraps a
 * QSettings on one such file in TRegIniFile. RegistryFileOf turns a key into a path, and the
 * constructor opens that path in INI format. Every read and write then goes through
 * "section/ident" keys on that one QSettings. Values are read as strings and parsed by the integer
 * and boolean readers; integers and booleans are written as decimal text. Changes reach the disk
 * on UpdateFile and again when the object is destroyed.
 */
#include "platform/Registry.h"

#include <QDir>
#include <QSettings>

QString RegistryRoot()
{
    // An unset or empty XDG_CONFIG_HOME falls back to ~/.config.
    QString root = qEnvironmentVariable("XDG_CONFIG_HOME");
    if (root.isEmpty())
        root = QDir::homePath() + QStringLiteral("/.config");
    return root;
}

QString RegistryFileOf(const QString& key)
{
    QString path = key;
    path.replace(u'\\', u'/');
    // Only a leading "Software/" is dropped, case-insensitively, by cutting its 9 characters:
    // "Software\A\B" becomes "A/B", then RegistryRoot()/A/B.ini.
    if (path.startsWith(QStringLiteral("Software/"), Qt::CaseInsensitive))
        path = path.mid(9);
    return RegistryRoot() + u'/' + path + QStringLiteral(".ini");
}

namespace {
QString keyOf(const QString& section, const QString& ident) { return section + u'/' + ident; }
}  // namespace

TRegIniFile::TRegIniFile(const QString& key)
    : settings_(std::make_unique<QSettings>(RegistryFileOf(key), QSettings::IniFormat))
{
}

TRegIniFile::~TRegIniFile() { settings_->sync(); }

QString TRegIniFile::ReadString(const QString& section, const QString& ident, const QString& def) const
{
    const QVariant v = settings_->value(keyOf(section, ident));
    if (!v.isValid())
        return def;
    // A value QSettings read as a list (it had commas) is still one string.
    if (v.typeId() == QMetaType::QStringList)
        return v.toStringList().join(u',');
    return v.toString();
}

int TRegIniFile::ReadInteger(const QString& section, const QString& ident, int def) const
{
    bool ok = false;
    // Reads through ReadString, so a number stored with surrounding spaces still parses; a missing
    // value gives an empty string, which fails toInt and yields def.
    const int v = ReadString(section, ident, QString()).trimmed().toInt(&ok);
    return ok ? v : def;
}

bool TRegIniFile::ReadBool(const QString& section, const QString& ident, bool def) const
{
    // def becomes 1 or 0, so a missing or non-numeric value answers def; any nonzero number, such
    // as "2", reads as true.
    return ReadInteger(section, ident, def ? 1 : 0) != 0;
}

void TRegIniFile::WriteString(const QString& section, const QString& ident, const QString& value)
{
    settings_->setValue(keyOf(section, ident), value);
}

void TRegIniFile::WriteInteger(const QString& section, const QString& ident, int value)
{
    WriteString(section, ident, QString::number(value));
}

void TRegIniFile::WriteBool(const QString& section, const QString& ident, bool value)
{
    WriteString(section, ident, value ? QStringLiteral("1") : QStringLiteral("0"));
}

bool TRegIniFile::ValueExists(const QString& section, const QString& ident) const
{
    return settings_->contains(keyOf(section, ident));
}

void TRegIniFile::EraseSection(const QString& section) { settings_->remove(section); }

QStringList TRegIniFile::ReadSections() const { return settings_->childGroups(); }

QStringList TRegIniFile::ReadSection(const QString& section) const
{
    // beginGroup changes the current group of the shared QSettings, so endGroup must follow before
    // any other call builds a keyOf path.
    settings_->beginGroup(section);
    const QStringList keys = settings_->childKeys();
    settings_->endGroup();
    return keys;
}

void TRegIniFile::UpdateFile() { settings_->sync(); }

QString TRegIniFile::FileName() const { return settings_->fileName(); }
