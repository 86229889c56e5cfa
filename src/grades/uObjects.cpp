// One grade: its text, its range, and its row in the table Noten.

#include "grades/uObjects.h"

#include "grades/uAnsi.h"
#include "grades/uNotenRoutinen.h"
#include "platform/Grids.h"
#include "platform/db/ADODB.h"

#include <bit>
#include <cstring>

// The part grades are kept in memory exactly as they are stored.
static_assert(std::endian::native == std::endian::little);

// The single instance the header declares extern; it starts with the defaults of TUser until
// something assigns it.
TUser User;

// ---------------------------------------------------------------- part grade

QString TTeilnote::Text() const { return FromAnsi(Anm, std::min<int>(AnmLaenge, 3)); }

void TTeilnote::SetText(const QString& text)
{
    const QByteArray bytes = ToAnsi(text.left(3));
    // Clearing first leaves the unused remark bytes zero, so the same text always gives the same 8
    // stored bytes.
    std::memset(Anm, 0, sizeof Anm);
    std::memcpy(Anm, bytes.constData(), bytes.size());
    AnmLaenge = static_cast<uint8_t>(bytes.size());
}

// ---------------------------------------------------------------- construction

TNote::TNote() = default;

std::unique_ptr<TNote> TNote::CreateNew(int SID, TDateTime datum, int JID, int FID)
{
    // The group gets NGID -1, the same value GruppeRef gives a group it makes itself, and the
    // student and date are set here while the grade still has no NID.
    auto note = std::make_unique<TNote>();
    note->SetSID(SID);
    auto gruppe = std::make_shared<TNotengruppe>();
    gruppe->NGID = -1;
    gruppe->FID = FID;
    gruppe->JID = JID;
    gruppe->Datum = datum;
    note->gruppe_ = std::move(gruppe);
    return note;
}

// ---------------------------------------------------------------- text

QString TNote::GetText() const
{
    // The checks run in order, so a deleted grade shows nothing even with its error bit set, a
    // failed one shows "-", and an empty or open one shows nothing. Otherwise a value of 3 with
    // nfPlus gives "3+", and 2.5 gives its two-decimal text with "+".
    if (IsDeleted())
        return QString();
    if (HasFehler())
        return QStringLiteral("-");
    if (IsEmpty() || (Flags & nfOffen))
        return QString();
    QString text = FloatToStrX(wert_);
    // A value beyond any scale shows nothing, not a tendency on its own.
    if (text.isEmpty())
        return text;
    if (Flags & nfPlus)
        text += u'+';
    else if (Flags & nfMinus)
        text += u'-';
    return text;
}

bool TNote::SetText(const QString& typed)
{
    // A fresh parse starts with the deleted and error bits and the old message cleared.
    Flags &= ~(nfGeloescht | nfFehler);
    fehler_.clear();
    QString text = typed;
    // Only the first point becomes a comma.
    const int point = text.indexOf(u'.');
    if (point >= 0)
        text[point] = u',';
    if (text == QStringLiteral(","))
        text.clear();
    // "+" and "-" are tendencies wherever they stand, never signs.
    Flags &= ~(nfPlus | nfMinus);
    // Only one tendency is taken: the first "+", or, when there is none, the first "-". Any
    // further sign stays in the text that is parsed.
    if (const int plus = text.indexOf(u'+'); plus >= 0) {
        Flags |= nfPlus;
        text.remove(plus, 1);
    } else if (const int minus = text.indexOf(u'-'); minus >= 0) {
        Flags |= nfMinus;
        text.remove(minus, 1);
    }
    // "X" stores the value 0 and keeps the tendency; SetWert also clears nfLeer.
    if (text == QStringLiteral("X")) {
        SetWert(0);
        return true;
    }
    // Empty text marks the grade deleted, not empty, and leaves its value as it was.
    if (text.isEmpty()) {
        Flags |= nfGeloescht;
        return true;
    }
    double wert = 0;
    if (TryStrToFloat(text, wert)) {
        SetWert(wert);
        return true;
    }
    // A failed parse still clears the value and nfLeer and marks the grade modified.
    SetWert(0);
    try {
        // This call only captures the conversion's message. If it does not throw, the message
        // stays empty while the error bit is still set.
        StrToFloat(text);  // for the conversion's own message
    } catch (const EConvertError& e) {
        fehler_ = e.Message;
    }
    Flags |= nfFehler;
    return false;
}

void TNote::UpdateCell()
{
    if (grid_)
        grid_->SetCells(col_, row_, GetText());
}

// This is not const because GetNotengruppe may make a group. For a total grade in "Mathe" with
// text "2" and JSubID 1, the result is "Mathe: 2 (Gesamtnote 1. HJ)". Otherwise the group's name
// is put in front and a date above 0 is appended.
QString TNote::GetHint()
{
    const TNotengruppe& g = GetNotengruppe();
    if (g.TypID == TypGesamtnote)
        return FachText + ": " + GetText() + " (Gesamtnote " + IntToStr(g.JSubID) + ". HJ)";
    QString hint = FachText + " " + TypText + ": " + GetText();
    if (!g.Bezeichnung.isEmpty())
        hint = g.Bezeichnung + ", " + hint;
    if (g.Datum > 0)
        hint += ", " + DateToStr(g.Datum);
    return hint;
}

// ---------------------------------------------------------------- storage

namespace {

// What a save of a grade writes, but for its time stamp.
const QStringList kNotenSpalten = {"SID", "Flags", "Deleted", "Wert", "Punkte", "Anm1", "Anm2", "NGID", "Teilnoten"};

}  // namespace

bool TNote::LoadFromDataSet(TDataSet& ds)
{
    // An inactive dataset reads nothing and still answers true.
    if (!ds.Active())
        return true;
    return LoadFromDataSet(ds, TNotenSpalten(ds));
}

bool TNote::LoadFromDataSet(TDataSet& ds, const TNotenSpalten& s)
{
    if (!ds.Active())
        return true;
    using S = TNotenSpalten;
    try {
        // A column that fails leaves the fields read before it overwritten and the rest unchanged.
        // The message then goes to fehler_ with nfFehler, and modified_ stays as it was.
        NID = s[S::NID]->AsInteger();
        SID = s[S::SID]->AsInteger();
        Flags = s[S::Flags]->AsInteger();
        SetDeleted(s[S::Deleted]->AsBoolean());
        // The value is assigned directly, not through SetWert, so the stored nfLeer bit survives
        // and the grade is not marked modified.
        wert_ = s[S::Wert]->AsFloat();
        Punkte = s[S::Punkte]->AsInteger();
        Anm1 = s[S::Anm1]->AsString();
        Anm2 = s[S::Anm2]->AsString();
        // Whole records only; bytes after the last one are not a part grade.
        const QByteArray blob = s[S::Teilnoten]->AsBytes();
        // A 20-byte blob, for example, gives two part grades, and its last 4 bytes are dropped.
        teilnoten_.resize(blob.size() / sizeof(TTeilnote));
        if (!teilnoten_.empty())
            std::memcpy(teilnoten_.data(), blob.constData(), teilnoten_.size() * sizeof(TTeilnote));
        // Save compares the row against this image to detect changes made by others.
        gelesen_.Take(ds, "Noten", kNotenSpalten);
    } catch (const std::exception& e) {
        fehler_ = ExceptionMessage(e);
        Flags |= nfFehler;
        return false;
    }
    modified_ = false;
    return true;
}

bool TNote::LoadWithGruppe(TDataSet& ds)
{
    // Both loads run even when the first fails; the answer is true only if both succeed.
    const bool loaded = LoadFromDataSet(ds);
    return GetNotengruppe().LoadFromDataSet(ds) && loaded;
}

bool TNote::LoadWithGruppe(TDataSet& ds, const TNotenSpalten& noten, const TNotengruppenSpalten& gruppen)
{
    const bool loaded = LoadFromDataSet(ds, noten);
    return GetNotengruppe().LoadFromDataSet(ds, gruppen) && loaded;
}

bool TNote::Save(TDataSet* noten, TDataSet* gruppen)
{
    bool result = true;
    fehler_.clear();
    // The group is saved first, so a new group's NGID is the one written into the grade row below.
    if (gruppen && !GetNotengruppe().Save(gruppen)) {
        result = false;
        // A conflict keeps the row-changed text, so the caller can tell it apart from other
        // failures.
        fehler_ = GetNotengruppe().Fehler() == ERowChanged::Text()
                      ? ERowChanged::Text()
                      : QStringLiteral("Notengruppe konnte nicht gespeichert werden.");
        Flags |= nfFehler;
    }
    if (!noten)
        return result;
    try {
        noten->Open();
    } catch (const std::exception&) {
        fehler_ = QStringLiteral("Notentabellen konnten nicht geöffnet werden.");
        Flags |= nfFehler;
        // This path returns without Close. Every other path after a successful Open closes the
        // dataset at the end.
        return false;
    }
    try {
        // A failed group save makes result false here, so nothing is located or appended and no
        // grade row is written.
        if (noten->Active() && noten->State() == dsBrowse && result) {
            if (NID > 0) {
                // Deliberately: a grade another user changed since it was
                // read is not overwritten.
                const bool found = noten->Locate("NID", NID);
                // If the located row no longer matches the image taken at load or last save, the
                // grade is not written.
                if (found && !gelesen_.Matches(*noten)) {
                    Flags |= nfFehler;
                    fehler_ = ERowChanged::Text();
                    result = false;
                } else if (found) {
                    noten->Edit();
                } else {
                    Flags |= nfFehler;
                    fehler_ = QStringLiteral("NID nicht gefunden. Speichern nicht möglich.");
                    result = false;
                }
            } else if (!IsDeleted()) {
                // A grade never stored and deleted again is simply not written.
                noten->Append();
            }
        }
        // This is true only after the Edit or Append above.
        if (noten->IsEditing()) {
            // The error and deleted bits are not stored; deletion has its own column.
            int stored = Flags & ~(nfGeloescht | nfFehler);
            // A value above 0.00001 drops nfOffen, so a value of 0 stays open.
            if (wert_ > 0.00001)
                stored &= ~nfOffen;
            noten->FieldByName("SID")->SetAsInteger(SID);
            noten->FieldByName("Flags")->SetAsInteger(stored);
            noten->FieldByName("Deleted")->SetAsBoolean(IsDeleted());
            noten->FieldByName("Wert")->SetAsFloat(wert_);
            noten->FieldByName("Punkte")->SetAsInteger(Punkte);
            noten->FieldByName("Anm1")->SetAsString(Anm1);
            noten->FieldByName("Anm2")->SetAsString(Anm2);
            noten->FieldByName("NGID")->SetAsInteger(GetNotengruppe().NGID);
            noten->FieldByName("Teilnoten")
                ->SetAsBytes(QByteArray(reinterpret_cast<const char*>(teilnoten_.data()),
                                        int(teilnoten_.size() * sizeof(TTeilnote))));
            noten->FieldByName("Modified")->SetAsDateTime(Now());
            noten->Post();
            // The NID is read back after Post, so a newly appended row gets its id.
            NID = noten->FieldByName("NID")->AsInteger();
            // The image is refreshed so the next save compares against what this one wrote.
            gelesen_.Take(*noten, "Noten", kNotenSpalten);
            if (wert_ > 0.00001)
                Flags &= ~nfOffen;
            modified_ = false;
        }
    } catch (const std::exception& e) {
        fehler_ = dynamic_cast<const ERowChanged*>(&e) ? ERowChanged::Text()
                                                       : IntToStr(NID) + " - Note konnte nicht gespeichert werden.";
        Flags |= nfFehler;
        result = false;
        try {
            // Errors from Cancel are ignored; the failure is already recorded.
            noten->Cancel();
        } catch (const std::exception&) {
            // The edit is given up either way.
        }
    }
    noten->Close();
    return result;
}

// ---------------------------------------------------------------- accessors

void TNote::SetWert(double wert)
{
    wert_ = wert;
    // The tendency bits are left untouched.
    Flags &= ~nfLeer;
    modified_ = true;
}

void TNote::SetPunkte(int punkte)
{
    Punkte = punkte;
    modified_ = true;
}

void TNote::SetSID(int sid)
{
    SID = sid;
    modified_ = true;
}

void TNote::SetAnm1(const QString& text)
{
    Anm1 = text;
    modified_ = true;
}

void TNote::SetFachText(const QString& text)
{
    FachText = text;
    modified_ = true;
}

void TNote::SetTypText(const QString& text)
{
    TypText = text;
    modified_ = true;
}

// Unlike the setters above, these two do not mark the grade modified.
void TNote::SetDeleted(bool on) { on ? Flags |= nfGeloescht : Flags &= ~nfGeloescht; }
void TNote::SetEmpty(bool on) { on ? Flags |= nfLeer : Flags &= ~nfLeer; }

// An index outside the list gives a default part grade: value 0 and no remark.
TTeilnote TNote::GetTeilnote(int i) const { return i >= 0 && i < TeilnotenCount() ? teilnoten_[i] : TTeilnote{}; }

void TNote::SetTeilnote(int i, const TTeilnote& teilnote)
{
    if (i < 0)
        return;
    // Writing past the end grows the list with default part grades up to i.
    if (i >= TeilnotenCount())
        teilnoten_.resize(i + 1);
    teilnoten_[i] = teilnote;
}

void TNote::SetTeilnotenCount(int n) { teilnoten_.resize(std::max(n, 0)); }

// A negative average or sum means none has been computed (both start at -1) and gives empty text.
// SchnittText0 rounds to a whole number.
QString TNote::SchnittText() const { return schnitt_ < 0 ? QString() : FixedNote(schnitt_, 2); }
QString TNote::SchnittText0() const { return schnitt_ < 0 ? QString() : FixedNote(schnitt_, 0); }
QString TNote::SummeText() const { return summe_ < 0 ? QString() : FixedNote(summe_, 2); }

// The tendency is applied with the settings in force at the time of the call.
double TNote::GetWertMitTendenz() const { return ApplyTendenz(Flags, wert_); }

// This may create the grade's own group.
void TNote::SetIsGesamtnote(bool on) { GetNotengruppe().TypID = on ? TypGesamtnote : TypKeiner; }

TNotengruppe& TNote::GetNotengruppe() { return *GruppeRef(); }

const std::shared_ptr<TNotengruppe>& TNote::GruppeRef()
{
    // A group made here has NGID -1 and today's date.
    if (!gruppe_) {
        gruppe_ = std::make_shared<TNotengruppe>();
        gruppe_->NGID = -1;
        gruppe_->Datum = Date();
    }
    return gruppe_;
}

// Passing null is allowed; the next GruppeRef then makes a fresh group.
void TNote::SetNotengruppe(std::shared_ptr<TNotengruppe> gruppe) { gruppe_ = std::move(gruppe); }

// ---------------------------------------------------------------- range

namespace {

bool inRange(double wert, bool reformiert, int maxnote)
{
    // 0 is never a grade, since it must exceed 0.00001. In the reformed upper school, 0 to 15
    // points are also accepted: 0 and 12 pass with maxnote 6 only when reformiert is set.
    return (wert > 0.00001 && wert <= maxnote) || (reformiert && wert >= 0 && wert <= 15);
}

}  // namespace

bool TNote::IsValidOrEmpty(const TNote& note, bool reformiert, int maxnote)
{
    // The empty check comes first, so an empty grade passes even with its error or deleted bit
    // set.
    if (note.IsEmpty())
        return true;
    if (note.HasFehler() || note.IsDeleted())
        return false;
    return inRange(note.wert_, reformiert, maxnote);
}

bool TNote::IsValid(const TNote& note, bool reformiert, int maxnote)
{
    // Unlike IsValidOrEmpty, an empty grade fails here.
    if (note.IsEmpty() || note.HasFehler() || note.IsDeleted())
        return false;
    return inRange(note.wert_, reformiert, maxnote);
}

bool TNote::IsValidOrEmptyAny(const TNote& note, bool reformiert, int maxnote)
{
    if (note.IsEmpty())
        return true;
    // A deleted grade is judged by its value here, not rejected.
    if (note.HasFehler())
        return false;
    return inRange(note.wert_, reformiert, maxnote);
}
