#pragma once
// The print centre in the main window: its print command and the correction
// aid's print.

class TFrmMain;

// Opens the print centre on the page that fits the main window's page.
void acPrintExecute(const TFrmMain& main);
// Prints or previews the correction aid.
void PrintKorrekturhilfe(bool preview);
// Connects the print centre to the main window's actions, and the class
// lists to their printed form.
void PlugInPrinting(TFrmMain& main);
