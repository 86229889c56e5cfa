#pragma once
// The grade model: a grading key (TKeyParam) and its packed form, the weight
// of weighted things (TGewichtInfo), a test or grade column (TNotengruppe),
// the grade types of a class (TKlassInfo), one grade (TNote) and the user of
// the running program (TUser).
//
// The model shows no messages: a failure leaves its text in the object and
// answers false. Blobs are read and written byte for byte in the stored
// little-endian layout, so keys, part grades and point distributions written
// here read back identically and rows stored earlier stay readable.

#include "platform/Classes.h"
#include "platform/SysUtils.h"
#include "platform/db/ADODB.h"

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <initializer_list>
#include <memory>
#include <vector>

class TDataSet;
class TField;
class TStringGrid;

// ---------------------------------------------------------------- grading key

// The kind bits of a key.
inline constexpr int kfProzent = 0x100;
inline constexpr int kfPunkte = 0x200;
inline constexpr int kfLinear = 0x400;

enum TKeyArt { kaGewichtung, kaPunkte, kaProzent, kaLinear };

// One row of a key: for points and percent keys the upper bound (exclusive)
// of the row and its grade; for a weighting key the weight and the row number.
struct TKeyEntry {
    double Grenze = 0;
    double Note = 0;
    uint8_t Tendenz = 0;  // 0 none, 1 "+", 2 "-"
};

// The packed key: a 40-byte head and 24 bytes per row.
inline constexpr int KeyInfoKopf = 40;
inline constexpr int KeyInfoZeile = 24;
inline constexpr int KeyNameMax = 15;
// The most points a key and so a test can have. Ample for a school test, well
// inside the 16-bit columns that store a test's maximum and a grade's points,
// and a points table of that many rows is built at once.
inline constexpr int MaxPunkteGrenze = 9999;

class TKeyParam {
public:
    int KeyID = 0;  // the row in Schluessel; 0 or below: not in the library
    int MaxPunkte = 0;
    int Flags = 0;
    int Reserved1 = 0;
    int Steps = 0;
    int Punktemin = 0;
    int Reserved2 = 0;
    std::vector<TKeyEntry> Entries;

    // No key for a blob too short to hold the head (an empty one included).
    static std::unique_ptr<TKeyParam> CreateFromKeyInfo(const QByteArray& blob, int KeyID);
    QByteArray ToKeyInfo() const;

    QString Name() const;
    void SetName(const QString& name);  // the first 15 characters
    TKeyArt Art() const;
    void SetArt(TKeyArt art);
    bool IsLinear() const { return Art() == kaLinear; }

    bool Equals(const TKeyParam* other) const;
    std::unique_ptr<TKeyParam> Clone() const;
    int Count() const { return static_cast<int>(Entries.size()); }
    void SetCount(int n);
    QString ToText() const;

private:
    std::array<char, 16> name_{};  // length byte and cp1252 characters
};

// The name a stored blob holds in its first 16 bytes (empty when there is none).
QString KeyInfoName(const QByteArray& blob);

// ---------------------------------------------------------------- tests and weights

class TGewichtInfo : public TObject {
public:
    int Slot = 0;
    double Gewicht = 1.0;
    QString Bezeichnung;
    void SetGewicht(double gewicht) { Gewicht = gewicht; }
    void SetBezeichnung(const QString& text) { Bezeichnung = text; }
};

// NGFlags: the group is a written test.
inline constexpr int ngfArbeit = 0x10000;
// TypID of a year part's total grade; of a group without a type.
inline constexpr int TypGesamtnote = 0;
inline constexpr int TypKeiner = -1;

// The key of the test in a row: a row joined from grades and tests names it
// after the table's alias ("ng.NGID", "g.NGID"); none when the row has none.
TField* NGIDField(TDataSet& ds);

// Columns of an open dataset found once by name, for a loader that reads
// many rows: finding about thirty columns by name for every row costs more
// than the rest of reading it. A column the dataset lacks is asked for by
// name when it is read, so it fails exactly as FieldByName fails.
class TSpalten {
public:
    TSpalten(TDataSet& ds, std::initializer_list<const char*> namen);
    TField* operator[](int i) const;

private:
    TDataSet* ds_;
    std::vector<const char*> namen_;
    std::vector<TField*> felder_;
};

// The columns of a test's row (also joined with its grades).
class TNotengruppenSpalten : public TSpalten {
public:
    enum {
        FID,
        JID,
        KGID,
        TypID,
        STypID,
        MaxPunkte,
        Gewicht,
        JSubID,
        Bezeichnung,
        Anmerkung,
        KeyID,
        NGFlags,
        Datum,
        KeyInfo,
        PunkteVerteilung
    };
    explicit TNotengruppenSpalten(TDataSet& ds);
    TField* NGID;  // by NGIDField; none when the row has none
};

// The columns of a grade's row.
class TNotenSpalten : public TSpalten {
public:
    enum { NID, SID, Flags, Deleted, Wert, Punkte, Anm1, Anm2, Teilnoten };
    explicit TNotenSpalten(TDataSet& ds);
};

// One test, grade column or total grade of a class or group in a subject and
// school year. Grades share their group (std::shared_ptr), so a list of tests
// can be refilled while grades still hold the groups it listed.
class TNotengruppe : public TGewichtInfo {
public:
    TNotengruppe() = default;
    // The same test as read, for another grade of it: a page reads a test
    // once per grade, and a copy costs far less than reading its row again.
    TNotengruppe(const TNotengruppe&) = default;
    TNotengruppe& operator=(const TNotengruppe&) = delete;

    int JSubID = 0;
    int MaxPunkte = 0;
    int TypID = 0;
    int FID = 0;
    int NGFlags = 0;
    int NGID = 0;
    int JID = 0;
    QString Anmerkung;
    TDateTime Datum = 0;
    int KGID = 0;
    int STypID = 0;

    bool LoadFromDataSet(TDataSet& ds);
    bool LoadFromDataSet(TDataSet& ds, const TNotengruppenSpalten& spalten);
    bool LoadByID(TDataSet& ds, int id);
    // Inserts or updates the row; no dataset: nothing to do, true. A row
    // another user changed since it was read is not written. On false
    // Fehler() tells why, where the database said so.
    bool Save(TDataSet* ds);
    const QString& Fehler() const { return fehler_; }
    // The stored row as read or last written; none before either.
    const TRowImage* Gelesen() const { return gelesen_.get(); }

    bool IsNeu() const { return (NGFlags & ngfArbeit) != 0; }
    int GetMaxPunkte() const { return key_ ? key_->MaxPunkte : MaxPunkte; }

    // The grading key, rebuilt whenever its blob or id is set; none without a blob.
    const TKeyParam* Key() const { return key_.get(); }
    int KeyID() const { return keyID_; }
    const QByteArray& KeyInfo() const { return keyInfo_; }
    void SetKeyID(int id);
    void SetKeyInfo(const QByteArray& blob);

    // Points per task, tasks counted from 1.
    const QByteArray& PunkteVerteilung() const { return punkteVerteilung_; }
    void SetPunkteVerteilung(const QByteArray& blob) { punkteVerteilung_ = blob; }
    int AufgabenCount() const;
    void SetAufgabenCount(int n);
    int GetAufgabenPunkte(int i) const;  // -1 outside 1..count
    void SetAufgabenPunkte(int i, int punkte);

private:
    void rebuildKey();
    void takeGelesen(const TDataSet& ds);
    // Key and row image are replaced, never changed, so copies share them.
    std::shared_ptr<const TKeyParam> key_;
    QByteArray keyInfo_;
    int keyID_ = 0;
    QByteArray punkteVerteilung_;
    std::shared_ptr<const TRowImage> gelesen_;  // the stored row as read or last written
    QString fehler_;
};

// Flags of a KlassInfo row: an assigned column of a grade-type block.
inline constexpr int kifSpalte = 1;

// A grade type of a class or group in a subject, with its weight.
class TKlassInfo : public TGewichtInfo {
public:
    int Slot2 = 0;
    int TypID = 0;
    int KIID = 0;
    int FID = 0;
    int Flags = 0;
    int KID = 0;
    bool LoadFromDataSet(TDataSet& ds);
};

// ---------------------------------------------------------------- grade

// The state bits of a grade.
inline constexpr int nfOffen = 0x2;            // created by the correction aid before it has a value
inline constexpr int nfLeer = 0x800000;        // no value entered
inline constexpr int nfGeloescht = 0x4000000;  // mirrors the column Deleted; never stored in Flags
inline constexpr int nfFehler = 0x8000000;     // the last parse, computation or save failed

// One part grade: the value and a remark of up to three characters, stored
// as 8 bytes (a 4-byte float, a length byte, three cp1252 characters).
struct TTeilnote {
    float Wert = 0;
    uint8_t AnmLaenge = 0;
    char Anm[3] = {0, 0, 0};
    QString Text() const;
    void SetText(const QString& text);  // the first three characters
};
static_assert(sizeof(TTeilnote) == 8);

class TNote : public TObject {
public:
    TNote();
    // A new grade of a student with a group of its own in the subject and year.
    static std::unique_ptr<TNote> CreateNew(int SID, TDateTime datum, int JID, int FID);

    // Text as shown in a cell, and typed text parsed into value and tendency.
    QString GetText() const;
    bool SetText(const QString& text);
    void UpdateCell();
    QString GetHint();

    bool LoadFromDataSet(TDataSet& ds);
    bool LoadFromDataSet(TDataSet& ds, const TNotenSpalten& spalten);
    bool LoadWithGruppe(TDataSet& ds);
    bool LoadWithGruppe(TDataSet& ds, const TNotenSpalten& noten, const TNotengruppenSpalten& gruppen);
    bool Save(TDataSet* noten, TDataSet* gruppen);
    // The stored row as read or last written.
    const TRowImage& Gelesen() const { return gelesen_; }

    int NID = -1;
    int SID = 0;
    int Flags = nfLeer;
    int Punkte = 0;
    QString Anm1, Anm2;
    QString FachText, TypText;

    double Wert() const { return wert_; }
    void SetWert(double wert);
    void SetPunkte(int punkte);
    void SetSID(int sid);
    void SetAnm1(const QString& text);
    void SetFachText(const QString& text);
    void SetTypText(const QString& text);
    void SetDeleted(bool on);
    void SetEmpty(bool on);
    bool IsDeleted() const { return (Flags & nfGeloescht) != 0; }
    bool HasFehler() const { return (Flags & nfFehler) != 0; }
    bool IsEmpty() const { return (Flags & nfLeer) != 0; }
    void IncludeFlag(int bits) { Flags |= bits; }
    QString Fehler() const { return fehler_; }
    void SetFehler(const QString& text) { fehler_ = text; }
    bool Modified() const { return modified_; }
    void SetModified(bool on) { modified_ = on; }

    TTeilnote GetTeilnote(int i) const;
    void SetTeilnote(int i, const TTeilnote& teilnote);
    int TeilnotenCount() const { return static_cast<int>(teilnoten_.size()); }
    void SetTeilnotenCount(int n);
    double Schnitt() const { return schnitt_; }
    double Summe() const { return summe_; }
    void SetSchnitt(double v) { schnitt_ = v; }
    void SetSumme(double v) { summe_ = v; }
    QString SchnittText() const;
    QString SchnittText0() const;
    QString SummeText() const;
    double GetWertMitTendenz() const;
    void SetIsGesamtnote(bool on);
    // Sum, average, points and grade from the part grades through key (none:
    // only sum and average); a failure is left in the error bit and text.
    void Berechne(const TKeyParam* key);

    void SetGrid(TStringGrid* grid) { grid_ = grid; }
    void SetRow(int row) { row_ = row; }
    void SetCol(int col) { col_ = col; }
    int GraphX() const { return graphX_; }
    int GraphY() const { return graphY_; }
    void SetGraphX(int x) { graphX_ = x; }
    void SetGraphY(int y) { graphY_ = y; }

    // A grade always has a group: one of its own is made when none is set.
    TNotengruppe& GetNotengruppe();
    const std::shared_ptr<TNotengruppe>& GruppeRef();
    void SetNotengruppe(std::shared_ptr<TNotengruppe> gruppe);

    // The range of a grade: above 0 up to the highest grade, or 0 to 15
    // points in the reformed upper school.
    static bool IsValidOrEmpty(const TNote& note, bool reformiert, int maxnote);
    static bool IsValid(const TNote& note, bool reformiert, int maxnote);
    static bool IsValidOrEmptyAny(const TNote& note, bool reformiert, int maxnote);

private:
    std::vector<TTeilnote> teilnoten_;
    TStringGrid* grid_ = nullptr;
    int row_ = 0;
    int col_ = 0;
    QString fehler_;
    double schnitt_ = -1;
    double summe_ = -1;
    int graphY_ = 0;
    int graphX_ = 0;
    std::shared_ptr<TNotengruppe> gruppe_;
    bool modified_ = false;
    double wert_ = 0;
    TRowImage gelesen_;  // the stored row as read or last written
};

// ---------------------------------------------------------------- user

// The user of the running program: all rights until a login fills it.
class TUser {
public:
    int Rechte = 0xFFFFFF;
    QString Name = QStringLiteral("Administrator");
};
extern TUser User;
