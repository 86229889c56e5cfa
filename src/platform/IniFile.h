#pragma once
// INI files of sections and keys, as the label layouts are kept in them.
// Other programs write such files too, so a file is read as they write it:
// lines ending in CR LF or LF, text in UTF-8 or else Windows-1252, section
// and key names in any case, a value taken whole up to the line's end
// (commas included) with one pair of enclosing quotes dropped. This program
// writes UTF-8.
//
// The registry key of a setting reads and writes through the same
// interface (TRegistryIniFile), so a form stores its settings in either.

#include "platform/Registry.h"

#include <QString>
#include <utility>
#include <vector>

class TCustomIniFile {
public:
    virtual ~TCustomIniFile() = default;
    virtual QString ReadString(const QString& section, const QString& ident, const QString& def) const = 0;
    virtual void WriteString(const QString& section, const QString& ident, const QString& value) = 0;
    // A missing value or one that is not a whole number answers def.
    int ReadInteger(const QString& section, const QString& ident, int def) const;
    // A whole number other than 0, or "true", is true.
    bool ReadBool(const QString& section, const QString& ident, bool def) const;
    void WriteInteger(const QString& section, const QString& ident, int value);
    void WriteBool(const QString& section, const QString& ident, bool value);
    // Writes what was changed; throws Exception with the reason on failure.
    virtual void UpdateFile() = 0;
};

class TIniFile : public TCustomIniFile {
public:
    // Reads the file when it exists; a missing file is an empty one.
    explicit TIniFile(const QString& fileName);
    QString FileName() const { return fileName_; }
    QString ReadString(const QString& section, const QString& ident, const QString& def) const override;
    void WriteString(const QString& section, const QString& ident, const QString& value) override;
    // Writes the whole file anew in UTF-8; the old file stays whole until
    // the new one is complete.
    void UpdateFile() override;

private:
    struct Section {
        QString name;
        std::vector<std::pair<QString, QString>> values;
    };
    const Section* find(const QString& section) const;
    QString fileName_;
    std::vector<Section> sections_;
};

class TRegistryIniFile : public TCustomIniFile {
public:
    explicit TRegistryIniFile(const QString& key) : reg_(key) {}
    QString ReadString(const QString& section, const QString& ident, const QString& def) const override
    {
        return reg_.ReadString(section, ident, def);
    }
    void WriteString(const QString& section, const QString& ident, const QString& value) override
    {
        reg_.WriteString(section, ident, value);
    }
    void UpdateFile() override { reg_.UpdateFile(); }

private:
    TRegIniFile reg_;
};
