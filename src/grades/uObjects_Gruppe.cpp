// Tests, grade columns and the grade types of a class.

#include "grades/uObjects.h"

#include "platform/db/ADODB.h"

#include <QtEndian>

// Tries the test id column under its plain name and then under three prefixed names, returning the
// first one the dataset has. A dataset with none of them yields null, which LoadFromDataSet turns
// into NGID -1 instead of failing.
TField* NGIDField(TDataSet& ds)
{
    for (const char* name : {"NGID", "ng.NGID", "g.NGID", "n.NGID"})
        if (TField* f = ds.FindField(name))
            return f;
    return nullptr;
}

// Each name is looked up once here, so loading many rows does not search the fields by name per
// row. A name the dataset lacks is stored as null and left to operator[].
TSpalten::TSpalten(TDataSet& ds, std::initializer_list<const char*> namen) : ds_(&ds), namen_(namen)
{
    felder_.reserve(namen_.size());
    for (const char* name : namen_)
        felder_.push_back(ds.FindField(QLatin1String(name)));
}

TField* TSpalten::operator[](int i) const
{
    // Index i is the position of the name in the list given to the constructor; a field not found
    // at construction is asked of FieldByName again on every access.
    return felder_[i] ? felder_[i] : ds_->FieldByName(QLatin1String(namen_[i]));
}

// The position of each name in this list is the index that LoadFromDataSet uses, such as S::FID.
// The id column stays outside the list, so a dataset without it still builds.
TNotengruppenSpalten::TNotengruppenSpalten(TDataSet& ds)
    : TSpalten(ds, {"FID", "JID", "KGID", "TypID", "STypID", "MaxPunkte", "Gewicht", "JSubID", "Bezeichnung",
                    "Anmerkung", "KeyID", "NGFlags", "Datum", "KeyInfo", "PunkteVerteilung"}),
      NGID(NGIDField(ds))
{
}

TNotenSpalten::TNotenSpalten(TDataSet& ds)
    : TSpalten(ds, {"NID", "SID", "Flags", "Deleted", "Wert", "Punkte", "Anm1", "Anm2", "Teilnoten"})
{
}

// ---------------------------------------------------------------- TNotengruppe

namespace {

// What a save of a test writes, but for its time stamp.
const QStringList kGruppenSpalten = {"JID",     "JSubID",           "FID",     "TypID",       "STypID",    "KeyID",
                                     "KeyInfo", "PunkteVerteilung", "NGFlags", "Bezeichnung", "Anmerkung", "MaxPunkte",
                                     "Datum",   "Gewicht",          "KGID"};

}  // namespace

// Builds the column table on every call; a caller loading many rows can build one
// TNotengruppenSpalten and pass it to the other overload.
bool TNotengruppe::LoadFromDataSet(TDataSet& ds) { return LoadFromDataSet(ds, TNotengruppenSpalten(ds)); }

bool TNotengruppe::LoadFromDataSet(TDataSet& ds, const TNotengruppenSpalten& s)
{
    using S = TNotengruppenSpalten;
    // Read outside the try, so a missing id column gives -1 and the other fields still load.
    NGID = s.NGID ? s.NGID->AsInteger() : -1;
    // Any std::exception from a field read resets NGID to -1 and returns false; fields read before
    // the failure keep their new values.
    try {
        FID = s[S::FID]->AsInteger();
        JID = s[S::JID]->AsInteger();
        KGID = s[S::KGID]->AsInteger();
        TypID = s[S::TypID]->AsInteger();
        STypID = s[S::STypID]->AsInteger();
        MaxPunkte = s[S::MaxPunkte]->AsInteger();
        Gewicht = s[S::Gewicht]->AsFloat();
        JSubID = s[S::JSubID]->AsInteger();
        Bezeichnung = s[S::Bezeichnung]->AsString();
        Anmerkung = s[S::Anmerkung]->AsString();
        // SetKeyID and SetKeyInfo each rebuild the key, so it is built twice; only the second
        // build sees both the id and the key info of this row.
        SetKeyID(s[S::KeyID]->AsInteger());
        NGFlags = s[S::NGFlags]->AsInteger();
        Datum = s[S::Datum]->AsDateTime();
        SetKeyInfo(s[S::KeyInfo]->AsBytes());
        punkteVerteilung_ = s[S::PunkteVerteilung]->AsBytes();
        // Records the stored columns of this row, the image that Save compares against to detect
        // another user's change.
        takeGelesen(ds);
        return true;
    } catch (const std::exception&) {
        NGID = -1;
        return false;
    }
}

bool TNotengruppe::LoadByID(TDataSet& ds, int id)
{
    // An id of zero or below is never a stored test; false without touching the dataset.
    if (id <= 0)
        return false;
    try {
        // Reopened, so rows stored since it was opened are seen.
        ds.Close();
        ds.Open();
        if (!ds.Locate("NGID", id))
            return false;
    } catch (const std::exception&) {
        return false;
    }
    // Reads the row that Locate made current.
    return LoadFromDataSet(ds);
}

bool TNotengruppe::Save(TDataSet* ds)
{
    // Without a dataset there is nothing to write, and that counts as success.
    if (!ds)
        return true;
    try {
        ds->Open();
    } catch (const std::exception&) {
        return false;
    }
    bool result = true;
    fehler_.clear();
    try {
        // Only a browsing dataset is positioned here. A dataset already editing or inserting has
        // its current row written as it stands.
        if (ds->State() == dsBrowse) {
            if (NGID > 0) {
                // Deliberately: a test another user changed or deleted since
                // it was read is not overwritten.
                const bool found = ds->Locate("NGID", NGID);
                // A test with no image, or an empty one, skips the check; otherwise a missing row
                // or one differing from the image sets the row-changed text.
                if (gelesen_ && !gelesen_->IsEmpty() && !(found && gelesen_->Matches(*ds)))
                    fehler_ = ERowChanged::Text();
                // A row that is gone fails even without an image, with fehler_ left empty.
                result = found && fehler_.isEmpty();
                if (result)
                    ds->Edit();
            } else {
                // An NGID of zero or below means the test was never stored, so a new row is
                // appended.
                ds->Append();
            }
        }
        if (result && ds->IsEditing()) {
            ds->FieldByName("JID")->SetAsInteger(JID);
            ds->FieldByName("JSubID")->SetAsInteger(JSubID);
            ds->FieldByName("FID")->SetAsInteger(FID);
            ds->FieldByName("TypID")->SetAsInteger(TypID);
            ds->FieldByName("STypID")->SetAsInteger(STypID);
            ds->FieldByName("KeyID")->SetAsInteger(keyID_);
            ds->FieldByName("KeyInfo")->SetAsBytes(keyInfo_);
            ds->FieldByName("PunkteVerteilung")->SetAsBytes(punkteVerteilung_);
            ds->FieldByName("NGFlags")->SetAsInteger(NGFlags);
            ds->FieldByName("Bezeichnung")->SetAsString(Bezeichnung);
            ds->FieldByName("Anmerkung")->SetAsString(Anmerkung);
            // A keyed test stores its key's maximum.
            ds->FieldByName("MaxPunkte")->SetAsInteger(GetMaxPunkte());
            // A date with no day part gets today's date, in the member as well as in the row.
            if (Trunc(Datum) == 0)
                Datum = Date();
            ds->FieldByName("Datum")->SetAsDateTime(Datum);
            ds->FieldByName("Gewicht")->SetAsFloat(Gewicht);
            ds->FieldByName("KGID")->SetAsInteger(KGID);
            // Modified is not in kGruppenSpalten, so the time stamp never makes the image check
            // fail.
            ds->FieldByName("Modified")->SetAsDateTime(Now());
            ds->Post();
            // Read back after Post so a new row's assigned id reaches the object.
            NGID = ds->FieldByName("NGID")->AsInteger();
            // The image is taken again from what was just written, so the next save compares
            // against this one.
            takeGelesen(*ds);
        }
    } catch (const std::exception& e) {
        // The message is kept for the caller and the edit or insert is cancelled, so the dataset
        // is not left in editing state.
        fehler_ = ExceptionMessage(e);
        result = false;
        try {
            ds->Cancel();
        } catch (const std::exception&) {
            // The row is given up either way.
        }
    }
    // Closed on every path once Open succeeded, failures included.
    ds->Close();
    return result;
}

void TNotengruppe::SetKeyID(int id)
{
    keyID_ = id;
    rebuildKey();
}

void TNotengruppe::SetKeyInfo(const QByteArray& blob)
{
    keyInfo_ = blob;
    rebuildKey();
}

// Built from the blob and the id together; a blob shorter than the key header leaves key_ null.
void TNotengruppe::rebuildKey() { key_ = TKeyParam::CreateFromKeyInfo(keyInfo_, keyID_); }

void TNotengruppe::takeGelesen(const TDataSet& ds)
{
    auto image = std::make_shared<TRowImage>();
    image->Take(ds, "Notengruppen", kGruppenSpalten);
    gelesen_ = std::move(image);
}

// Four bytes per task; a trailing partial group is not counted.
int TNotengruppe::AufgabenCount() const { return static_cast<int>(punkteVerteilung_.size() / 4); }

// A negative count becomes zero. Points are kept up to the new count and new tasks start at 0.
// Example: 3 tasks to 5 keeps 12 bytes and appends 8 zero bytes.
void TNotengruppe::SetAufgabenCount(int n)
{
    n = std::max(n, 0);
    const int kept = std::min(n, AufgabenCount());
    punkteVerteilung_.truncate(kept * 4);
    punkteVerteilung_.append(QByteArray((n - kept) * 4, '\0'));
}

int TNotengruppe::GetAufgabenPunkte(int i) const
{
    // Tasks are numbered from 1; a number out of range gives -1.
    if (i < 1 || i > AufgabenCount())
        return -1;
    return qFromLittleEndian<int32_t>(punkteVerteilung_.constData() + (i - 1) * 4);
}

void TNotengruppe::SetAufgabenPunkte(int i, int punkte)
{
    if (i < 1 || i > AufgabenCount())
        return;
    // A task number out of range is ignored; points are stored as 32-bit little-endian.
    qToLittleEndian<int32_t>(punkte, punkteVerteilung_.data() + (i - 1) * 4);
}

// ---------------------------------------------------------------- TKlassInfo

bool TKlassInfo::LoadFromDataSet(TDataSet& ds)
{
    // An inactive dataset leaves every field as it was and still reports success.
    if (!ds.Active())
        return true;
    KIID = ds.FieldByName("KIID")->AsInteger();
    KID = ds.FieldByName("KID")->AsInteger();
    FID = ds.FieldByName("FID")->AsInteger();
    TypID = ds.FieldByName("TypID")->AsInteger();
    Gewicht = ds.FieldByName("Gewicht")->AsFloat();
    Flags = ds.FieldByName("Flags")->AsInteger();
    Bezeichnung = ds.FieldByName("Bezeichnung")->AsString();
    return true;
}
