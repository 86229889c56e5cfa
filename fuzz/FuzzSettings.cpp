// A settings file edited by hand into any shape: reading the program's
// settings and window placements ends with values, never harms the process.

#include "core/uSettings.h"
#include "platform/Forms.h"
#include "platform/Registry.h"

#include <QApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <cstdint>
#include <cstdlib>

// Runs once before any input: the configuration home becomes a temporary folder that lasts the
// whole run, so the settings files the inputs write land there, and the offscreen platform lets
// the QApplication start without a display.
extern "C" int LLVMFuzzerInitialize(int* argc, char*** argv)
{
    static QTemporaryDir home;
    qputenv("XDG_CONFIG_HOME", home.path().toUtf8());
    qputenv("QT_QPA_PLATFORM", "offscreen");
    static QApplication app(*argc, *argv);
    InitSettingsUnit(home.path() + QStringLiteral("/"));
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size)
{
    // Each input replaces the whole settings file of the key, after its folder is made; a failed
    // open aborts rather than reading the previous input's file.
    QFile file(RegistryFileOf(RegKey));
    QDir().mkpath(QFileInfo(file).path());
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        std::abort();
    file.write(reinterpret_cast<const char*>(data), static_cast<qint64>(size));
    file.close();
    {
        // The reader lives only in this block, so it is gone before the settings loaders below
        // open the same key.
        TRegIniFile reg(RegKey);
        for (const QString& section : reg.ReadSections())
            for (const QString& ident : reg.ReadSection(section)) {
                reg.ReadString(section, ident, {});
                reg.ReadInteger(section, ident, 0);
                reg.ReadBool(section, ident, false);
            }
    }
    LoadSettings();
    LoadPrinterSettings(QStringLiteral("Drucker"));
    TForm form;
    form.setObjectName(QStringLiteral("frmTest"));
    LoadFormPos(&form);
    return 0;
}
