/*
 * A modal editor for one unit of the current topic, working on its own table of units over the
 * main module's connection. FormShow opens that table and either locates the unit whose DocID was
 * set beforehand or inserts a new one. The insert hooks then reject a missing topic and place the
 * unit after the topic's last one. The menus read or set the unit's type and its Quellen path to
 * open, run or paste files, pictures, addresses and media. Closing with OK posts the row and
 * reloads the planning module's unit, topic and assignment lists.
 */
#include "planning/uFrmEditDoc.h"

#include "core/uDmMain.h"
#include "planning/uDmUPL.h"
#include "platform/DBCtrls.h"
#include "platform/RichEdit.h"
#include "platform/Shell.h"
#include "platform/StdCtrls.h"

#include <QApplication>
#include <QClipboard>
#include <QFile>
#include <QFormLayout>
#include <QLabel>
#include <QMenuBar>
#include <QMimeData>
#include <QUrl>
#include <QVBoxLayout>

TFormOnDemand<TFrmEditDoc> FrmEditDoc;

namespace {
const QString kKeinThema = QStringLiteral("Kein aktuelles Thema - neue Einheiten können nicht erstellt werden.");

// Creates a memo bound to one field of the given source, so each text field of the unit is edited
// and stored through that source.
TDBMemo* memo(QWidget* parent, TDataSource* source, const char* name, const char* field)
{
    auto* m = new TDBMemo(parent, name);
    m->SetDataSource(source);
    m->SetDataField(field);
    return m;
}

// True only if the clipboard holds text which, once trimmed, names an existing file. With ext
// given, the upper-cased extension must also equal it, so ext has to be upper case with its dot:
// "C:\a\notes.txt" matches ".TXT".
bool clipboardNamesFile(const QString& ext = QString())
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data || !data->hasText())
        return false;
    const QString text = data->text().trimmed();
    return FileExists(text) && (ext.isEmpty() || ExtractFileExt(text).toUpper() == ext);
}
}  // namespace

bool IsWebAddress(const QString& text)
{
    for (const char* prefix : {"http://", "https://", "ftp://"})
        if (text.startsWith(prefix, Qt::CaseInsensitive))
            return true;
    return false;
}

// The Inhalt caption a pasted file, picture, address or media unit gets when its Inhalt is empty;
// other types, such as plain text, get an empty string.
QString DefaultInhalt(int DTID)
{
    switch (DTID) {
    case dtTextDatei:
    case dtRTF: return QStringLiteral("Textdokument");
    case dtDatei: return QStringLiteral("Datei");
    case dtBild: return QStringLiteral("Bild");
    case dtInternet: return QStringLiteral("Internetadresse");
    case dtMedia: return QStringLiteral("Multimedia");
    default: return QString();
    }
}

TFrmEditDoc::TFrmEditDoc()
{
    // The destructor clears this pointer only while it still points to this form.
    FrmEditDoc = this;
    setObjectName("FrmEditDoc");
    SetCaption("Einheit bearbeiten");
    ADODocs.SetName("ADODocs");
    ADODocs.SetTableName("Dokumente");
    // Shows the type's Beschreibung for the row's DTID; its lookup table is only set in FormShow,
    // once dmUPL exists.
    TField* typ = ADODocs.AddField("Typ", ftString, fkLookup, 63);
    typ->KeyFields = "DTID";
    typ->LookupKeyFields = "DTID";
    typ->LookupResultField = "Beschreibung";
    // Abort() raises EAbort, which FormShow catches around Insert so that a missing topic cancels
    // the editor. Otherwise the topic's largest position is kept for AfterInsert.
    ADODocs.BeforeInsert = [this](TDataSet*) {
        if (!dmUPL->ADOThemen.Active() || dmUPL->ADOThemen.IsEmpty()) {
            MessageDlg(kKeinThema, mtError, {mbOK});
            Abort();
        }
        LastMaxR = dmUPL->GetMaxDocR(dmUPL->ADOThemen.FieldByName("ThID")->AsInteger());
    };
    ADODocs.AfterInsert = [this](TDataSet* ds) {
        ds->FieldByName("DTID")->SetAsInteger(dtText);
        ds->FieldByName("ThID")->SetAsInteger(dmUPL->ADOThemen.FieldByName("ThID")->AsInteger());
        // A new unit goes after the topic's last one: with units at positions 1 to 4 it gets 5,
        // and with none GetMaxDocR gives 0, so it gets 1.
        ds->FieldByName("R")->SetAsInteger(LastMaxR + 1);
    };
    dsDocs.SetDataSet(&ADODocs);
    dsDocs.OnDataChange = [this](TDataSource*, TField*) { dsDocsDataChange(); };

    mnDatei = Menu()->addMenu("Datei");
    mnDatei->setObjectName("mnDatei");
    mnOeffnen = mnDatei->addAction("Öffnen...");
    mnOeffnen->setObjectName("mnOeffnen");
    mnAusfuehren = mnDatei->addAction("Ausführen...");
    mnAusfuehren->setObjectName("mnAusfuehren");
    mnDatei->addSeparator();
    mnSchliessen = mnDatei->addAction("Schließen");
    mnSchliessen->setObjectName("mnSchliessen");
    mnBearbeiten = Menu()->addMenu("Bearbeiten");
    mnBearbeiten->setObjectName("mnBearbeiten");
    mnEinfuegen = mnBearbeiten->addAction("Einfügen");
    mnEinfuegen->setObjectName("mnEinfuegen");
    ConnectGuarded(mnDatei, &QMenu::aboutToShow, this, [this] { mnDateiPopup(); });
    ConnectGuarded(mnBearbeiten, &QMenu::aboutToShow, this, [this] { mnBearbeitenPopup(); });
    ConnectGuarded(mnOeffnen, &QAction::triggered, this, [this] { mnOeffnenClick(); });
    ConnectGuarded(mnAusfuehren, &QAction::triggered, this, [this] { mnAusfuehrenClick(); });
    ConnectGuarded(mnEinfuegen, &QAction::triggered, this, [this] { mnEinfuegenClick(); });
    ConnectGuarded(mnSchliessen, &QAction::triggered, this, [this] { SetModalResult(mrCancel); });

    auto* layout = new QVBoxLayout(Client());
    auto* fields = new QFormLayout;
    lbThema = new QLabel(Client());
    lbThema->setObjectName("lbThema");
    fields->addRow("Thema: ", lbThema);
    lbR = new TDBText(Client(), "lbR");
    lbR->SetDataSource(&dsDocs);
    lbR->SetDataField("R");
    fields->addRow("Reihung:", lbR);
    cbTyp = new TDBLookupComboBox(Client(), "cbTyp");
    cbTyp->setToolTip("Typ der Einheit");
    cbTyp->SetDataSource(&dsDocs);
    cbTyp->SetDataField("DTID");
    cbTyp->SetKeyField("DTID");
    cbTyp->SetListField("Beschreibung");
    fields->addRow("Typ:", cbTyp);
    edInhalt = memo(Client(), &dsDocs, "edInhalt", "Inhalt");
    fields->addRow("Inhalt", edInhalt);
    edQuellen = memo(Client(), &dsDocs, "edQuellen", "Quellen");
    edQuellen->setMaximumHeight(60);
    fields->addRow("Quellen", edQuellen);
    edMedien = memo(Client(), &dsDocs, "edMedien", "Medien");
    fields->addRow("Medien", edMedien);
    edPunkte = memo(Client(), &dsDocs, "edPunkte", "Punkte");
    fields->addRow("Punkte", edPunkte);
    edVerlauf = memo(Client(), &dsDocs, "edVerlauf", "Verlauf");
    fields->addRow("Verlauf", edVerlauf);
    layout->addLayout(fields);
    layout->addLayout(DialogButtonRow(MakeOkButton(Client()), MakeCancelButton(Client())));

    OnShow = TApplication::Guarded([this] { FormShow(); });
    OnCloseQuery = [this](bool& canClose) { FormCloseQuery(canClose); };
    OnClose = [this](TCloseAction&) { FormClose(); };
    resize(560, 620);
}

TFrmEditDoc::~TFrmEditDoc()
{
    if (FrmEditDoc == this)
        FrmEditDoc = nullptr;
}

int TFrmEditDoc::typ() const
{
    return ADODocs.Active() && !ADODocs.IsEmpty() ? ADODocs.FieldByName("DTID")->AsInteger() : 0;
}

QString TFrmEditDoc::quellen() const
{
    return ADODocs.Active() && !ADODocs.IsEmpty() ? ADODocs.FieldByName("Quellen")->AsString().trimmed() : QString();
}

// Deliberately: a unit deleted meanwhile, or a new unit refused for want of a
// topic, ends the editor with Cancel; editing whatever row the table stood
// on instead would let OK store or assign an unrelated unit.
void TFrmEditDoc::FormShow()
{
    // Connection and lookup sources are set on every show, since this form and the planning module
    // are created apart. Closing and reopening reloads the table, so units changed elsewhere are
    // seen.
    ADODocs.SetConnection(&dmMain->ADOConn);
    ADODocs.FindField("Typ")->LookupDataSet = &dmUPL->ADODoctype;
    cbTyp->SetListSource(&dmUPL->dsDoctype);
    if (!dmUPL->ADODoctype.Active())
        dmUPL->ADODoctype.Open();
    ADODocs.Close();
    ADODocs.Open();
    lbThema->setText(dmUPL->ADOThemen.Active() && !dmUPL->ADOThemen.IsEmpty()
                         ? dmUPL->ADOThemen.FieldByName("Titel")->AsString()
                         : QString());
    // A DocID of 1 or more edits that unit; anything lower makes a new one.
    if (docID_ >= 1) {
        if (!ADODocs.Locate("DocID", docID_)) {
            MessageDlg("Diese Einheit gibt es nicht mehr.", mtError, {mbOK});
            SetModalResult(mrCancel);
            return;
        }
        ADODocs.Edit();
    } else {
        try {
            ADODocs.Insert();
        } catch (const EAbort&) {
            SetModalResult(mrCancel);
            return;
        }
    }
    dsDocsDataChange();
}

void TFrmEditDoc::dsDocsDataChange()
{
    // The type constants are ordered so that those below dtTextDatei are note units. Only these
    // keep Medien, Punkte and Verlauf editable, and the others show those fields read-only on the
    // button colour.
    const bool notes = typ() < dtTextDatei;
    for (TDBMemo* m : {edMedien, edPunkte, edVerlauf}) {
        m->setReadOnly(!notes);
        QPalette p = m->palette();
        p.setColor(QPalette::Base, palette().color(notes ? QPalette::Base : QPalette::Button));
        m->setPalette(p);
    }
    if (typ() == dtMedia) {
        // The player is made on the first media unit and kept. It gets the Quellen file, or an
        // empty source when no such file exists, and is stopped whenever a different type is
        // shown.
        if (!MPlayer)
            MPlayer = CreateMediaPlayer(this, false);
        const QString file = quellen();
        if (MPlayer)
            MPlayer->SetSource(FileExists(file) ? QUrl::fromLocalFile(file) : QUrl());
    } else if (MPlayer) {
        MPlayer->Stop();
    }
}

void TFrmEditDoc::mnDateiPopup()
{
    const int t = typ();
    // Relies on the numeric order of the type constants: every type from dtText to dtMedia except
    // dtInternet has a file to choose.
    mnOeffnen->setEnabled(t >= dtText && t <= dtMedia && t != dtInternet);
    mnAusfuehren->setEnabled(FileExists(quellen()));
}

void TFrmEditDoc::mnBearbeitenPopup()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    const bool text = data && data->hasText();
    const int t = typ();
    bool on = false;
    // The branches are tried in order: note types accept any text, pictures an image, files any
    // existing path, addresses a web address, and text or RTF files only a path with that
    // extension.
    if (text && t < dtTextDatei)
        on = true;
    else if (data && data->hasImage() && t == dtBild)
        on = true;
    else if (t == dtDatei)
        on = clipboardNamesFile();
    else if (t == dtInternet)
        on = text && IsWebAddress(data->text().trimmed());
    else if (t == dtTextDatei)
        on = clipboardNamesFile(".TXT");
    else if (t == dtRTF)
        on = clipboardNamesFile(".RTF");
    mnEinfuegen->setEnabled(on);
}

void TFrmEditDoc::mnOeffnenClick()
{
    TOpenDialog dialog;
    switch (typ()) {
    case dtText:
    case dtTextDatei:
        dialog.DefaultExt = "txt";
        dialog.Filter = "Textdateien(*.txt)|*.txt|Alle Dateien(*.*)|*.*";
        break;
    case dtRTF:
        dialog.DefaultExt = "rtf";
        dialog.Filter = "Textdateien(*.txt)|*.txt|RTF-Dateien(*.rtf)|*.rtf|Alle Dateien(*.*)|*.*";
        break;
    case dtDatei: dialog.Filter = "Alle Dateien(*.*)|*.*"; break;
    case dtBild:
        dialog.DefaultExt = "jpg";
        dialog.Filter = "Bitmaps(*.bmp)|*.bmp|JPEG-Dateien(*.jpg)|*.jpg|Alle Dateien(*.*)|*.*";
        break;
    case dtMedia:
        dialog.DefaultExt = "wav";
        dialog.Filter = "Audio-Dateien|*.wav;*.mp3;*.mid|Video-Dateien|*.avi;*.mov|Alle Dateien(*.*)|*.*";
        break;
    // Types without a file dialog, such as internet addresses, leave the menu doing nothing.
    default: return;
    }
    if (!dialog.Execute())
        return;
    if (!ADODocs.IsEditing())
        ADODocs.Edit();
    // A plain text unit takes the file's contents into Inhalt, so the chosen file must end in .txt
    // even though the filter also offers all files. Every other type stores only the path in
    // Quellen.
    if (typ() == dtText) {
        if (ExtractFileExt(dialog.FileName).toUpper() != ".TXT") {
            MessageDlg("Keine Textdatei.", mtError, {mbOK});
            return;
        }
        QFile file(dialog.FileName);
        if (!file.open(QIODevice::ReadOnly))
            throw Exception("Die Datei " + dialog.FileName + " kann nicht gelesen werden.");
        ADODocs.FieldByName("Inhalt")->SetAsString(DecodeText(file.readAll()));
    } else {
        ADODocs.FieldByName("Quellen")->SetAsString(dialog.FileName);
    }
}

void TFrmEditDoc::mnAusfuehrenClick()
{
    const QString file = quellen();
    const int t = typ();
    if (t == dtMedia) {
        if (!FileExists(file)) {
            MessageDlg("Eine Datei mit dem angegebenen Namen/Pfad existiert nicht!", mtError, {mbOK});
            return;
        }
        // Reloads the player's source first, since Quellen may have changed since the last data
        // change.
        dsDocsDataChange();
        if (MPlayer)
            MPlayer->Play();
        return;
    }
    if (t < dtTextDatei || t > dtInternet || !FileExists(file))
        return;
    // ShellExecute reports an error with a result of 32 or below.
    const int result = ShellExecute(QString(), file);
    if (result <= 32)
        MessageDlg("Shell-Error: " + IntToStr(result), mtError, {mbOK});
}

void TFrmEditDoc::mnEinfuegenClick()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    if (!data)
        return;
    if (!ADODocs.IsEditing())
        ADODocs.Edit();
    const int t = typ();
    // Note types paste the text into Inhalt. The others paste it, trimmed, as the Quellen path and
    // fill an empty Inhalt with the type's caption.
    if (t < dtTextDatei) {
        if (data->hasText())
            ADODocs.FieldByName("Inhalt")->SetAsString(data->text());
        return;
    }
    if (data->hasText())
        ADODocs.FieldByName("Quellen")->SetAsString(data->text().trimmed());
    if (ADODocs.FieldByName("Inhalt")->AsString().isEmpty())
        ADODocs.FieldByName("Inhalt")->SetAsString(DefaultInhalt(t));
}

// A unit that cannot be stored keeps the editor open with what was typed.
void TFrmEditDoc::FormCloseQuery(bool& canClose)
{
    // Only OK with a pending edit posts. The catch leaves the dialog open and keeps the row in
    // edit state.
    if (ModalResult() != mrOk || !ADODocs.IsEditing())
        return;
    try {
        ADODocs.Post();
    } catch (const std::exception& e) {
        MessageDlg(ExceptionMessage(e), mtError, {mbOK});
        canClose = false;
    }
}

void TFrmEditDoc::FormClose()
{
    if (MPlayer)
        MPlayer->Stop();
    // After OK, docID_ holds the stored unit's id, so a new unit's DocID can be read from the form
    // afterwards. The planning module's lists are reopened so the unit appears with its position
    // and assignments.
    if (ModalResult() == mrOk && ADODocs.Active() && !ADODocs.IsEmpty()) {
        docID_ = ADODocs.FieldByName("DocID")->AsInteger();
        dmUPL->ADOThDocs.Close();
        dmUPL->ADOThDocs.Open();
        dmUPL->ADOThemen.Refresh();
        dmUPL->ADQUPL.Close();
        dmUPL->ADQUPL.Open();
    } else if (ADODocs.IsEditing()) {
        ADODocs.Cancel();
    }
}
