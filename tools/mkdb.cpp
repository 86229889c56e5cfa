// Creates a new, empty database pair in a folder: used by run.sh when the
// data folder has no database yet. Existing files are left as they are.

#include "core/uNewDatabase.h"
#include "platform/SysUtils.h"

#include <QCoreApplication>
#include <cstdio>

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    if (argc != 2) {
        std::fprintf(stderr, "Aufruf: Quilmar4-mkdb <Datenordner>\n");
        return 2;
    }
    try {
        ForceDirectories(QString::fromLocal8Bit(argv[1]));
        CreateNewDatabase(QString::fromLocal8Bit(argv[1]));
    } catch (const Exception& e) {
        std::fprintf(stderr, "%s\n", e.Message.toLocal8Bit().constData());
        return 1;
    }
    return 0;
}
