#pragma once
// The current user's registry, as one INI file per registry key under the
// user's configuration folder: "Software\Selvan-Works\RA4" is
// $XDG_CONFIG_HOME/Selvan-Works/RA4.ini. Each registry section is a group,
// each value a string as the registry would hold it.

#include <QString>
#include <QStringList>
#include <memory>

class QSettings;

class TRegIniFile {
public:
    explicit TRegIniFile(const QString& key);
    ~TRegIniFile();

    QString ReadString(const QString& section, const QString& ident, const QString& def) const;
    // A missing value or one that is not a whole number answers def.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    void WriteString(const QString& section, const QString& ident, const QString& value);
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);
    bool ValueExists(const QString& section, const QString& ident) const;
    void EraseSection(const QString& section);
    QStringList ReadSections() const;
    QStringList ReadSection(const QString& section) const;
    // Writes pending changes to the file.
    void UpdateFile();
    QString FileName() const;

private:
    std::unique_ptr<QSettings> settings_;
};

// The folder the keys live in (the user's configuration folder).
QString RegistryRoot();
QString RegistryFileOf(const QString& key);
