#include "Quilmar4.h"
#include "platform/Forms.h"

int main(int argc, char** argv)
{
    TQApplication app(argc, argv);
    return RunProgram();
}
