#pragma once
// Lesson planning in the main window: the command that opens it, and what
// connects it to the main module's selection, the shell's menu and the
// calendar.

class TFrmMain;

// Opens the lesson-planning window, or brings it to the front.
void mnUPLClick();
// Connects lesson planning once its data module exists.
void PlugInPlanning(TFrmMain& main);
