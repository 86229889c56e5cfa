#pragma once
// The library of grading keys as the settings page lists it. The grade book
// keeps the keys and serves the list; the main block points Schluesselliste
// at it.

class QComboBox;

class TSchluesselListe {
public:
    virtual ~TSchluesselListe() = default;
    // The library's keys by name, with their KeyID; none chosen.
    virtual void FillSchluessel(QComboBox* combo) = 0;
    // The number of tests that use the key.
    virtual int SchluesselVerwendet(int KeyID) = 0;
    // The tests keep their own copies.
    virtual void DeleteSchluessel(int KeyID) = 0;
};

// Null until the grade book is there.
inline TSchluesselListe* Schluesselliste = nullptr;
