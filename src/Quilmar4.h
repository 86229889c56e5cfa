#pragma once
// The program's main block: the unit start routines, the long-lived windows
// and data modules in their fixed order, the message loop and the shutdown.

#include <QString>

// The unit start routines in their order. progPath stands in for the
// program's folder (tests); empty means the folder of the program file.
void RunUnitStartRoutines(const QString& progPath = QString());
// Application title and the long-lived windows and data modules: the main
// window (with the splash), then its pages and the data modules.
void CreateMainBlockForms();
// Destroys them newest first, then writes the settings.
void ShutdownProgram();
// The whole program: start routines, forms, message loop, shutdown; progPath
// as for the start routines.
int RunProgram(const QString& progPath = QString());
