#pragma once
// Creating, editing and deleting a class or group of a school year.

#include "platform/Forms.h"
#include "school/uDmSchule.h"

class QCheckBox;
class QLineEdit;
class TButton;

// The longest short and long names of a class or group.
inline constexpr int KurzMax = 5;
inline constexpr int LangMax = 30;

class TFrmGruppeNeu : public TForm {
public:
    TFrmGruppeNeu();
    QLineEdit* edKurz;
    QLineEdit* edLang;
    QCheckBox* cbGruppe;
    TButton* btnOK;
    TButton* btnCancel;

    int JID() const { return JID_; }
    void SetJID(int JID);
    int KID() const { return KID_; }
    // A KID above 0 edits that row; below 1 creates a new one.
    void SetKID(int KID);
    // Edits the stored class or group KID, shown as read.
    void ShowKlasse(int KID, const TdmSchule::TKlasse& klasse);

private:
    void updateCaption();
    // Writes the row; false after telling the user why not.
    bool save();
    int JID_;
    int KID_ = -1;
    TdmSchule::TKlasse shown_;  // the stored names the user edits
};

// Shows the dialog for a new class or group of the year JID (the current
// year when JID < 1); true when one was created.
bool NeueKlasse(bool gruppe, int JID);
// Shows the dialog for the class or group KID; true when it was saved.
bool EditKlasse(int KID);
// Deletes the class or group KID unless appointments, members or check lists
// refer to it; true when it was deleted.
bool DeleteKlasse(int KID);
