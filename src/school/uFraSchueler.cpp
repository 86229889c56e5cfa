// The students page of the main window: the students of the current class in
// a grid beside the tabs of the student's record, the photo, absences, verbal
// assessments, group membership and the class assignment between years.

#include "school/uFraSchueler.h"

#include "core/Uflagbox.h"
#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/DBCtrls.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"
#include "platform/Jpeg.h"
#include "school/uDmSchule.h"
#include "school/uGruppeNeu.h"
#include "school/uListGrid.h"

#include <QApplication>
#include <QCheckBox>
#include <QClipboard>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QMimeData>
#include <QSplitter>
#include <QStyle>
#include <QVBoxLayout>

namespace {

// An empty label adds no caption; cbKlassenA and cbKlassenB rely on this, since they sit beside
// another caption or a year box.
QComboBox* labelledCombo(QWidget* parent, QBoxLayout* row, const char* label, const char* name)
{
    if (*label)
        row->addWidget(new QLabel(QString::fromUtf8(label), parent));
    auto* c = new QComboBox(parent);
    c->setObjectName(name);
    c->setMinimumWidth(90);
    row->addWidget(c);
    return c;
}

// The editor only gets its field here; bindRecordControls gives it its data source once the data
// modules exist.
TDBEdit* dbEdit(QWidget* parent, QFormLayout* form, const char* label, const char* name, const char* field)
{
    auto* e = new TDBEdit(parent, name);
    e->SetDataField(field);
    form->addRow(QString::fromUtf8(label), e);
    return e;
}

TDBMemo* dbMemo(QWidget* parent, const char* name, const char* field)
{
    auto* m = new TDBMemo(parent, name);
    m->SetDataField(field);
    return m;
}

// The stored field holds the PID of a lookup row, and the box shows that row's Bezeichnung; its
// list source is set in BindSchuelerPage.
TDBLookupComboBox* dbLookup(QWidget* parent, QFormLayout* form, const char* label, const char* name, const char* field)
{
    auto* c = new TDBLookupComboBox(parent, name);
    c->SetDataField(field);
    c->SetKeyField("PID");
    c->SetListField("Bezeichnung");
    form->addRow(QString::fromUtf8(label), c);
    return c;
}

// The button starts without a caption. When an action is given, the button takes its look from
// that action; the assignment buttons get their actions later, in BindSchuelerPage.
TButton* actionButton(QWidget* parent, QBoxLayout* box, const char* name, TAction* action = nullptr)
{
    auto* b = new TButton(parent, name, QString());
    if (action)
        b->SetAction(action);
    box->addWidget(b);
    return b;
}

TButton* button(QWidget* parent, QBoxLayout* box, const char* name, const char* caption, std::function<void()> click)
{
    auto* b = new TButton(parent, name, QString::fromUtf8(caption));
    b->OnClick = std::move(click);
    box->addWidget(b);
    return b;
}

// The search covers the whole tree under root, by name. The dynamic_cast yields null when the
// widget found has another type.
template <class T>
T* child(QWidget* root, const char* name)
{
    return dynamic_cast<T*>(root->findChild<QWidget*>(name));
}

// Every record control of a tab shows the fields of one data source.
void bindRecordControls(QWidget* page, TDataSource* source)
{
    // Widgets of other types are left alone. Nested children are included, because findChildren
    // searches recursively.
    for (QWidget* w : page->findChildren<QWidget*>()) {
        if (auto* e = dynamic_cast<TDBEdit*>(w))
            e->SetDataSource(source);
        else if (auto* m = dynamic_cast<TDBMemo*>(w))
            m->SetDataSource(source);
        else if (auto* c = dynamic_cast<TDBCheckBox*>(w))
            c->SetDataSource(source);
        else if (auto* r = dynamic_cast<TDBRadioGroup*>(w))
            r->SetDataSource(source);
        else if (auto* l = dynamic_cast<TDBLookupComboBox*>(w))
            l->SetDataSource(source);
    }
}

// A hidden tab's data set is always closed. A shown tab's data set is opened only when it is not
// yet open, so a set that is already open keeps its current row.
void showDataSet(TDataSet& ds, bool shown)
{
    if (!shown)
        ds.Close();
    else if (!ds.Active())
        ds.Open();
}

// Callers treat a key below 1 as "nothing chosen".
int chosenKey(const QComboBox* combo) { return ComboObject(combo, combo->currentIndex()); }

// Refills an assignment class box with the classes of a year and keeps the
// class its list shows when the year still has it.
void fillKlassen(QComboBox* combo, int JID, int shownKID)
{
    // A shownKID below 1 leaves the box without a selection. So does a class the year does not
    // have, because findData then returns -1.
    dmMain->FillKlassenOfJahr(combo, JID);
    combo->setCurrentIndex(shownKID >= 1 ? combo->findData(shownKID) : -1);
}

// A photo is stored as a bitmap: a phone picture would take tens of
// megabytes per student, so its longer side is brought down to this.
constexpr int kPhotoMaxSide = 1600;

// For example, a 4000×3000 picture becomes 1600×1200, keeping its proportions; a 1600×900 picture
// is returned unchanged.
QImage photoForStorage(const QImage& picture)
{
    if (std::max(picture.width(), picture.height()) <= kPhotoMaxSide)
        return picture;
    return picture.scaled(kPhotoMaxSide, kPhotoMaxSide, Qt::KeepAspectRatio, Qt::SmoothTransformation);
}

// A change of the photo is stored at once: closing the photo table with the
// next tab or student would otherwise throw it away.
void changePhoto(const std::function<void()>& change)
{
    // With no current student, nothing happens. Otherwise the record is put in edit mode, changed
    // and posted; any exception cancels the edit and is thrown again, so the table is not left in
    // edit mode.
    TADOTable& photo = dmSchule->ADOSchueler2;
    if (dmMain->GetAktSchuelerID() < 1)
        return;
    if (!photo.Active())
        photo.Open();
    photo.Edit();
    try {
        change();
        photo.Post();
    } catch (...) {
        photo.Cancel();
        throw;
    }
}

}  // namespace

// The one live page object, set in the constructor and cleared in the destructor.
TFraSchueler* FraSchueler = nullptr;

// ---------------------------------------------------------------- the page

// Built on the shell's tab sheet before the data modules exist; the data
// controls are bound when the page first shows.
TFraSchueler::TFraSchueler()
{
    // The page opens on the master data tab. tabUebungen and every tab created after it are
    // hidden, while staying in the page control.
    setObjectName("FraSchueler");
    FraSchueler = this;
    BuildSchuelerPage();
    BuildImpExpActions();
    pcSchueler->SetActivePageIndex(tabStamm);
    for (int i = tabUebungen; i < pcSchueler->PageCount(); ++i)
        pcSchueler->Pages(i)->SetTabVisible(false);
}

TFraSchueler::~TFraSchueler()
{
    // The pointer is cleared only when it still names this object.
    if (FraSchueler == this)
        FraSchueler = nullptr;
}

void TFraSchueler::Show()
{
    // The student source is switched before the page refreshes; pcSchuelerChange then opens the
    // data sets of whichever tab is active.
    dmMain->SetSchuelerQuelle(true);
    FrmMain->RefreshPage(true);
    pcSchuelerChange();
}

// Only the absences tab's student box is refilled, and the bool parameter is ignored.
void TFraSchueler::Refresh(bool) { dmMain->FillSchuelerCombo(cbSchuelerFehl); }

void TFraSchueler::SchuelerChanged()
{
    FrmMain->UpdateCaption();
    // The absences box follows the student only while its tab shows; pcSchuelerChange sets it
    // again when the tab is next shown.
    if (pcSchueler->ActivePageIndex() == tabFehl)
        showFehlSchueler();
}

// The absences shown are the current student's, so the box names that
// student whenever the tab shows, not only after a change of student there.
void TFraSchueler::showFehlSchueler()
{
    // If the current student is not in the box, findData gives -1 and the box shows no one.
    cbSchuelerFehl->setCurrentIndex(cbSchuelerFehl->findData(dmMain->GetAktSchuelerID()));
}

// A record being typed is not reloaded under the user's hands.
void TFraSchueler::ReloadFromOtherInstance()
{
    // The reload closes and reopens both data sets. The current student's ID is kept so that
    // SetAktSchueler can move back to that student afterwards.
    if (dmMain->ADOSchueler.IsEditing())
        return;
    const int sid = dmMain->GetAktSchuelerID();
    dmMain->ADOSchueler.Close();
    dmMain->ADOquSchueler.Close();
    dmMain->ADOquSchueler.Open();
    dmMain->ADOSchueler.Open();
    dmMain->SetAktSchueler(sid);
}

// Deliberately: the absences tab keeps the student's name in the caption,
// as every absence typed there is the current student's; the tabs after it
// are the class's.
QString TFraSchueler::CaptionDetail() const
{
    // Every tab whose index is above tabFehl shows only the class's short name in the caption.
    if (pcSchueler->ActivePageIndex() > tabFehl)
        return dmMain->GetAktKlasseKurz();
    return dmMain->GetAktKlasseKurz() + " " + dmMain->GetSchuelerCaption();
}

// Text typed in the verbal assessments is posted before its table closes, so leaving the page
// keeps that text.
void TFraSchueler::PageChange()
{
    if (!dmSchule)
        return;
    dmSchule->ADOSchueler2.Close();
    if (dmSchule->ADOVerbal.IsEditing())
        dmSchule->ADOVerbal.Post();
    dmSchule->ADOVerbal.Close();
    // The student's classes of every year are read again at each change of
    // student while open; the page opens them again when it shows.
    dmSchule->ADOquVorklassen.Close();
}

// The keys of the record: Return stores, Escape discards, Insert adds a student.
void TFraSchueler::KeyDown(Word& key, TShiftState)
{
    // The keys act only on the master data tab with the students table open; setting key to 0
    // marks each handled key as used.
    if (pcSchueler->ActivePageIndex() != tabStamm || !dmMain->ADOSchueler.Active())
        return;
    TADOTable& s = dmMain->ADOSchueler;
    const bool editing = s.IsEditing();
    if (key == VK_RETURN && editing) {
        s.Post();
        key = 0;
    } else if (key == VK_ESCAPE && editing) {
        s.Cancel();
        key = 0;
    } else if (key == VK_INSERT) {
        s.Insert();
        if (auto* famname = FrmMain->findChild<QWidget*>("dbedFamname"))
            famname->setFocus();
        key = 0;
    }
}

// ---------------------------------------------------------------- building

void TFraSchueler::BuildSchuelerPage()
{
    auto* layout = new QVBoxLayout(FrmMain->tsSchueler);
    auto* top = new QHBoxLayout;
    cbKlasse0 = labelledCombo(FrmMain->tsSchueler, top, "Klasse:", "cbKlasse0");
    top->addStretch();
    layout->addLayout(top);

    auto* splitter = new QSplitter(Qt::Horizontal, FrmMain->tsSchueler);
    layout->addWidget(splitter, 1);
    auto* left = new QWidget(splitter);
    auto* leftLayout = new QVBoxLayout(left);
    leftLayout->setContentsMargins(0, 0, 0, 0);
    dbgSchueler =
        ListGrid(left, "dbgSchueler", {{"KatNr", "Nr."}, {"Famname", "Familienname"}, {"Vorname", "Vorname"}});
    // The list is as wide as its columns, so a click never scrolls it
    // sideways and "Nr." stays in view.
    const int widths[] = {32, 130, 110};
    // For example, with a frame width of 1 and a scroll bar extent of 16, the sum starts at 2 + 14
    // + 16 = 32; adding the columns' widths and one pixel each (33 + 131 + 111) gives 307.
    int listWidth = 2 * dbgSchueler->frameWidth() + 14 + FrmMain->style()->pixelMetric(QStyle::PM_ScrollBarExtent);
    for (int i = 0; i < 3; ++i) {
        dbgSchueler->Columns()[i]->SetWidth(widths[i]);
        listWidth += widths[i] + 1;
    }
    left->setMinimumWidth(listWidth);
    leftLayout->addWidget(dbgSchueler, 1);
    dbnSchueler = new TDBNavigator(left, "dbnSchueler");
    // The navigator shows only the buttons for insert, delete, edit, post and cancel.
    dbnSchueler->SetVisibleButtons({nbInsert, nbDelete, nbEdit, nbPost, nbCancel});
    // The record asks its own question before a student is deleted.
    dbnSchueler->ConfirmDelete = false;
    leftLayout->addWidget(dbnSchueler);
    splitter->addWidget(left);

    pcSchueler = new TPageControl(splitter, "pcSchueler");
    splitter->addWidget(pcSchueler);
    splitter->setStretchFactor(1, 1);
    // These are only the starting sizes; the stretch factor gives any extra width to the tabs, not
    // to the list.
    splitter->setSizes({320, 680});
    // The tabs are created in this order and then reached by index through tabStamm, tabFehl and
    // the other tab constants, so this list and those constants must agree.
    const char* tabs[][2] = {{"tsStamm", "Stammdaten"}, {"tsAdressen", "Adressen"},
                             {"tsNotizen", "Notizen"},  {"tsVerbal", "Verbal"},
                             {"tsFehl", "Fehlzeiten"},  {"tsGruppen", "Gruppen"},
                             {"tsListen", "Listen"},    {"tsZuordnung", "Klassenzuordnung"},
                             {"tsUebungen", "Übungen"}, {"tsService", "Service"},
                             {"tsDebug", "Debug"}};
    for (const auto& t : tabs)
        new TTabSheet(pcSchueler, t[0], QString::fromUtf8(t[1]));
    pcSchueler->OnChange = [this] { pcSchuelerChange(); };

    BuildStammTab(pcSchueler->Pages(tabStamm));
    BuildAdressenTab(pcSchueler->Pages(tabAdressen));
    auto* notizen = new QVBoxLayout(pcSchueler->Pages(tabNotizen));
    notizen->addWidget(dbMemo(pcSchueler->Pages(tabNotizen), "dbmAnmerkung", "Anmerkung"));
    auto* verbal = new QFormLayout(pcSchueler->Pages(tabVerbal));
    // Four memos, dbmV1 to dbmV4, show the fields V1 to V4. They are bound to the verbal data
    // source, not to the student record.
    for (int i = 1; i <= 4; ++i)
        verbal->addRow("Verbal " + IntToStr(i), dbMemo(pcSchueler->Pages(tabVerbal), qPrintable("dbmV" + IntToStr(i)),
                                                       qPrintable("V" + IntToStr(i))));
    BuildFehlTab(pcSchueler->Pages(tabFehl));
    BuildGruppenTab(pcSchueler->Pages(tabGruppen));
    // The row is not placed on the tab here; BuildListenTab receives it along with the page.
    auto* listen = new QHBoxLayout;
    cbKlasse6 = labelledCombo(pcSchueler->Pages(tabListen), listen, "Klasse:", "cbKlasse6");
    cbGruppe6 = labelledCombo(pcSchueler->Pages(tabListen), listen, "Klasse/Gruppe:", "cbGruppe6");
    cbGruppen6 = labelledCombo(pcSchueler->Pages(tabListen), listen, "Gruppe:", "cbGruppen6");
    listen->addStretch();
    BuildListenTab(pcSchueler->Pages(tabListen), listen);
    BuildZuordnungTab(pcSchueler->Pages(tabZuordnung));
    auto* uebungen = new QHBoxLayout(pcSchueler->Pages(tabUebungen));
    cbKlGrL = labelledCombo(pcSchueler->Pages(tabUebungen), uebungen, "Klasse/Gruppe:", "cbKlGrL");
    cbTyp0 = labelledCombo(pcSchueler->Pages(tabUebungen), uebungen, "Leistungstyp:", "cbTyp0");
    uebungen->addStretch();
}

void TFraSchueler::BuildStammTab(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    dbedFamname = dbEdit(page, form, "Familienname", "dbedFamname", "Famname");
    dbEdit(page, form, "Vorname", "dbedVorname", "Vorname");
    dbEdit(page, form, "Kat.Nr.", "dbedKatNr", "KatNr");
    auto* gebDat = new QHBoxLayout;
    // The date field gets a button beside it; BindSchuelerPage links that button to the editor and
    // to the GebDat field.
    auto* gebDatEdit = new TDBDateEdit(page, "dbedGebDat");
    gebDatEdit->SetDataField("GebDat");
    gebDat->addWidget(gebDatEdit);
    btnGebDat = new TDateButton(page, "btnGebDat");
    gebDat->addWidget(btnGebDat);
    form->addRow("Geburtsdatum", gebDat);
    auto* geschlecht = new TDBRadioGroup(page, "dbrgGeschlecht", "Geschlecht");
    geschlecht->SetDataField("Geschlecht");
    geschlecht->SetItems({"M", "W"});
    // "M" stores True and "W" stores False in the Geschlecht field.
    geschlecht->SetValues({"True", "False"});
    form->addRow(geschlecht);
    dbLookup(page, form, "Religion", "dblcReligion", "RID");
    dbLookup(page, form, "Muttersprache", "dblcMSpr", "MID");
    dbLookup(page, form, "Staatsbürgerschaft", "dblcLand", "LID");
    dbEdit(page, form, "Zusatzinformation", "dbedZusatz", "Zusatz");
    auto* abgemeldet = new TDBCheckBox(page, "dbcbAbgemeldet", "Abgemeldet");
    abgemeldet->SetDataField("Abgemeldet");
    form->addRow(abgemeldet);
    layout->addWidget(new QLabel("Klassen", page));
    dbgVorklassen = ListGrid(page, "dbgVorklassen", {{"Bezeichnung", "Schuljahr"}, {"Klassenbezeichnung", "Klasse"}});
    layout->addWidget(dbgVorklassen, 1);
}

void TFraSchueler::BuildAdressenTab(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);
    auto* form = new QFormLayout;
    layout->addLayout(form, 1);
    const char* own[][3] = {{"Strasse", "dbedStrasse", "Strasse"},
                            {"PLZ", "dbedPLZ", "PLZ"},
                            {"Ort", "dbedOrt", "Ort"},
                            {"Telefon", "dbedTelNr", "TelNr"}};
    for (const auto& f : own)
        dbEdit(page, form, f[0], f[1], f[2]);
    // Each of ADR1 and ADR2 gets all seven fields, making 14 editors. For example, "ADR1" with "S"
    // gives the field ADR1S, the editor dbedADR1S and the label "ADR1: Strasse".
    const char* parts[][2] = {{"I", "Info"}, {"N", "Name"},  {"S", "Strasse"}, {"P", "PLZ"},
                              {"O", "Ort"},  {"T1", "Tel1"}, {"T2", "Tel2"}};
    for (const char* adr : {"ADR1", "ADR2"})
        for (const auto& p : parts) {
            const QString field = QString(adr) + p[0];
            dbEdit(page, form, qPrintable(QString(adr) + ": " + p[1]), qPrintable("dbed" + field), qPrintable(field));
        }

    auto* photo = new QVBoxLayout;
    layout->addLayout(photo);
    panImage = new TPanel(page, "panImage");
    panImage->SetBevelOuter(bvLowered);
    panImage->setMinimumSize(150, 200);
    // Each resize of the panel fits the photo again.
    panImage->OnResize = [this] { FitPicture(); };
    photo->addWidget(panImage, 1);
    // The image is a child of the panel and has no layout; FitPicture sets its bounds inside the
    // panel.
    DBImage = new TDBImage(panImage, "DBImage");
    DBImage->SetDataField("Bild");
    DBImage->SetStretch(true);
    acOpenPic = new TAction(FrmMain, "acOpenPic", "Bild öffnen...", "Bild");
    acPastePic = new TAction(FrmMain, "acPastePic", "Bild einfügen", "Bild", "Bild aus der Zwischenablage einfügen");
    acCutPic = new TAction(FrmMain, "acCutPic", "Bild ausschneiden", "Bild");
    acCopyPic = new TAction(FrmMain, "acCopyPic", "Bild kopieren", "Bild");
    acDelPic = new TAction(FrmMain, "acDelPic", "Bild löschen", "Bild");
    acOpenPic->OnExecute = [this] { acOpenPicExecute(); };
    acPastePic->OnExecute = [this] { acPastePicExecute(); };
    acCutPic->OnExecute = [this] { acCutPicExecute(); };
    acCopyPic->OnExecute = [this] { acCopyPicExecute(); };
    acDelPic->OnExecute = [this] { acDelPicExecute(); };
    auto* popup = new TPopupMenu(FrmMain, "popBild");
    // Each photo action goes into the image's popup menu and also gets a button named after it,
    // e.g. acOpenPic gives btnOpenPic.
    for (TAction* a : {acOpenPic, acPastePic, acCutPic, acCopyPic, acDelPic}) {
        popup->addAction(a);
        actionButton(page, photo, qPrintable("btn" + a->objectName().mid(2)), a);
    }
    popup->AttachTo(DBImage);
}

void TFraSchueler::BuildFehlTab(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cbKlasseFehl = labelledCombo(page, top, "Klasse:", "cbKlasseFehl");
    cbSchuelerFehl = labelledCombo(page, top, "Schüler/in", "cbSchuelerFehl");
    top->addStretch();
    layout->addLayout(top);
    dbgFehl = new TDBGrid(page, "dbgFehl");
    AddGridColumns(dbgFehl, {{"Datum", "Datum"},
                             {"Entschuldigt", "Entschuldigt"},
                             {"Fehltag", "Fehltag"},
                             {"Stunden", "Stunden"},
                             {"JSubID", "Halbjahr"},
                             {"Anmerkung", "Anmerkung"}});
    // Column 4 (JSubID, shown as "Halbjahr") cannot be edited in the grid.
    dbgFehl->Columns()[4]->SetReadOnly(true);
    layout->addWidget(dbgFehl, 2);
    auto* buttons = new QHBoxLayout;
    btnFehlNeu = button(page, buttons, "btnFehlNeu", "Neu", [this] { btnFehlNeuClick(); });
    btnFehlEdit = button(page, buttons, "btnFehlEdit", "Bearbeiten", [this] { btnFehlEditClick(); });
    btnFehlDel = button(page, buttons, "btnFehlDel", "Löschen", [this] { btnFehlDelClick(); });
    btnFehlPost = button(page, buttons, "btnFehlPost", "Speichern", [this] { btnFehlPostClick(); });
    buttons->addStretch();
    layout->addLayout(buttons);
    dbgFehlSum = ListGrid(page, "dbgFehlSum",
                          {{"Schuljahr", "Schuljahr"},
                           {"Halbjahr", "Halbjahr"},
                           {"StdSumme", "Stunden"},
                           {"AnzFTage", "Fehltage"},
                           {"Entsch", "Entschuldigt"},
                           {"Unentsch", "Unentschuldigt"}});
    layout->addWidget(dbgFehlSum, 1);
}

void TFraSchueler::BuildGruppenTab(QWidget* page)
{
    auto* layout = new QVBoxLayout(page);
    auto* top = new QHBoxLayout;
    cbKlasse03 = labelledCombo(page, top, "Klasse:", "cbKlasse03");
    cbGruppe03 = labelledCombo(page, top, "Gruppe:", "cbGruppe03");
    top->addStretch();
    layout->addLayout(top);
    auto* lists = new QHBoxLayout;
    layout->addLayout(lists, 1);
    dbgNGSchueler = ListGrid(page, "dbgNGSchueler", {{"KatNr", "Nr."}, {"Gesname", "Name"}});
    lists->addWidget(dbgNGSchueler, 1);
    auto* buttons = new QVBoxLayout;
    lists->addLayout(buttons);
    // The field is a reference to the member pointer, so the loop below stores each new action
    // straight into acSzuG, acSvonG and the other members.
    struct GroupAction {
        TAction*& action;
        const char* name;
        const char* caption;
        TGruppeOp op;
    };
    const GroupAction actions[] = {{acSzuG, "acSzuG", "Zu Gruppe geben", goSchuelerZu},
                                   {acSvonG, "acSvonG", "Aus Gruppe nehmen", goSchuelerVon},
                                   {acAlleZuG, "acAlleZuG", "Alle zur Gruppe", goAlleZu},
                                   {acAlleVonG, "acAlleVonG", "Alle aus der Gruppe", goKlasseVon},
                                   {acGruppeLeeren, "acGruppeLeeren", "Gruppe leeren", goLeeren}};
    for (const GroupAction& g : actions) {
        g.action = new TAction(FrmMain, g.name, QString::fromUtf8(g.caption), "Gruppe");
        // The operation is captured by value, so each action calls UpdateGruppe with its own
        // operation.
        g.action->OnExecute = [op = g.op] { dmSchule->UpdateGruppe(op); };
        actionButton(page, buttons, qPrintable("btn" + QString(g.name).mid(2)), g.action);
    }
    buttons->addStretch();
    dbgGSchueler = ListGrid(page, "dbgGSchueler", {{"KatNr", "Nr."}, {"Gesname", "Name"}, {"Sex", "Geschlecht"}});
    lists->addWidget(dbgGSchueler, 1);
}

void TFraSchueler::BuildZuordnungTab(QWidget* page)
{
    auto* layout = new QHBoxLayout(page);

    auto* left = new QVBoxLayout;
    layout->addLayout(left, 1);
    auto* from = new QHBoxLayout;
    from->addWidget(new QLabel("Von:", page));
    lbJahrA = new QLabel(page);
    lbJahrA->setObjectName("lbJahrA");
    from->addWidget(lbJahrA);
    cbKlassenA = labelledCombo(page, from, "", "cbKlassenA");
    from->addStretch();
    left->addLayout(from);
    // The options go on a line of their own, so the tab fits beside the
    // student list without widening the window.
    auto* fromOptions = new QHBoxLayout;
    cbAbgemeldetA = new QCheckBox("Abgemeldet", page);
    cbAbgemeldetA->setObjectName("cbAbgemeldetA");
    cbAbgemeldetA->setToolTip("Auch abgemeldete anzeigen");
    fromOptions->addWidget(cbAbgemeldetA);
    btnKeineKlasse = button(page, fromOptions, "btnKeineKlasse", "Keine Klasse", [this] { btnKeineKlasseClick(); });
    fromOptions->addStretch();
    left->addLayout(fromOptions);
    // The grid starts without columns; the loop after the right side gives dbgSA and dbgSB the
    // same five columns.
    dbgSA = ListGrid(page, "dbgSA", {});
    left->addWidget(dbgSA, 1);

    auto* middle = new QVBoxLayout;
    layout->addLayout(middle);
    middle->addStretch();
    // These four buttons get their actions from the school data module in BindSchuelerPage,
    // because that module does not exist yet at this point.
    btnA2B = actionButton(page, middle, "btnA2B");
    btn2B = actionButton(page, middle, "btn2B");
    btnDelA = actionButton(page, middle, "btnDelA");
    btnDelB = actionButton(page, middle, "btnDelB");
    middle->addStretch();

    auto* right = new QVBoxLayout;
    layout->addLayout(right, 1);
    auto* to = new QHBoxLayout;
    cbJahreB = labelledCombo(page, to, "Nach:", "cbJahreB");
    cbKlassenB = labelledCombo(page, to, "", "cbKlassenB");
    to->addStretch();
    right->addLayout(to);
    auto* toOptions = new QHBoxLayout;
    cbAbgemeldetB = new QCheckBox("Abg.", page);
    cbAbgemeldetB->setObjectName("cbAbgemeldetB");
    cbAbgemeldetB->setToolTip("Auch abgemeldete anzeigen");
    toOptions->addWidget(cbAbgemeldetB);
    btnNeueKlasse = button(page, toOptions, "btnNeueKlasse", "Neu...", [this] { btnNeueKlasseClick(); });
    btnNeueKlasse->setToolTip("Neue Klasse anlegen...");
    toOptions->addStretch();
    right->addLayout(toOptions);
    dbgSB = ListGrid(page, "dbgSB", {});
    right->addWidget(dbgSB, 1);

    for (TDBGrid* grid : {dbgSA, dbgSB})
        AddGridColumns(
            grid,
            {{"SID", "SID"}, {"KatNr", "Nr."}, {"Gesname", "Name"}, {"GebDat", "Geb.Dat."}, {"Sex", "Geschlecht"}});

    // QComboBox::activated is emitted only for a choice the user makes. Filling or selecting from
    // code does not reach these handlers, so cbJahreBChange calls them itself.
    ConnectGuarded(cbKlassenA, qOverload<int>(&QComboBox::activated), this, [this] { cbKlassenAChange(); });
    ConnectGuarded(cbAbgemeldetA, &QCheckBox::clicked, this, [this] { cbKlassenAChange(); });
    ConnectGuarded(cbKlassenB, qOverload<int>(&QComboBox::activated), this, [this] { cbKlassenBChange(); });
    ConnectGuarded(cbAbgemeldetB, &QCheckBox::clicked, this, [this] { cbKlassenBChange(); });
    ConnectGuarded(cbJahreB, qOverload<int>(&QComboBox::activated), this, [this] { cbJahreBChange(); });
}

void TFraSchueler::BindSchuelerPage()
{
    // The page is bound once. A students grid that already shows dsquSchueler marks that the
    // binding is done.
    if (!dmMain || dbgSchueler->DataSource() == &dmMain->dsquSchueler)
        return;
    TdmMain& dm = *dmMain;
    dbgSchueler->SetDataSource(&dm.dsquSchueler);
    dbnSchueler->SetDataSource(&dm.dsSchueler);
    // The master data, address and notes tabs show the student record; the verbal tab uses its own
    // source.
    for (int tab : {tabStamm, tabAdressen, tabNotizen})
        bindRecordControls(pcSchueler->Pages(tab), &dm.dsSchueler);
    bindRecordControls(pcSchueler->Pages(tabVerbal), &dmSchule->dsVerbal);
    child<TDBLookupComboBox>(FrmMain, "dblcReligion")->SetListSource(&dmSchule->dsLookRel);
    child<TDBLookupComboBox>(FrmMain, "dblcMSpr")->SetListSource(&dmSchule->dsLookMSpr);
    child<TDBLookupComboBox>(FrmMain, "dblcLand")->SetListSource(&dmSchule->dsLookLand);
    btnGebDat->SetDateEdit(child<TDBEdit>(FrmMain, "dbedGebDat"), dm.ADOSchueler.FieldByName("GebDat"));
    dbgVorklassen->SetDataSource(&dmSchule->dsquVorklassen);
    DBImage->SetDataSource(&dmSchule->dsSchueler2);
    // Every data change of the photo source fits the image to its new proportions.
    dmSchule->dsSchueler2.OnDataChange = [this](TDataSource*, TField*) { FitPicture(); };
    dbgFehl->SetDataSource(&dmSchule->dsFehl);
    dbgFehlSum->SetDataSource(&dmSchule->dsquFehlSum);
    dbgNGSchueler->SetDataSource(&dmSchule->dsquNGSchueler);
    dbgGSchueler->SetDataSource(&dmSchule->dsquGSchueler);
    dbgSA->SetDataSource(&dmSchule->dsquSA);
    dbgSB->SetDataSource(&dmSchule->dsquSB);
    btnA2B->SetAction(dmSchule->acA2B);
    btn2B->SetAction(dmSchule->ac2B);
    btnDelA->SetAction(dmSchule->acDelA);
    btnDelB->SetAction(dmSchule->acDelB);
    BindListenTab();
}

// ---------------------------------------------------------------- tabs

void TFraSchueler::pcSchuelerChange()
{
    // Before the data module exists, a tab change does nothing, not even a caption update.
    if (!dmMain)
        return;
    BindSchuelerPage();
    TdmMain& dm = *dmMain;
    // The photo table is closed at every tab change and opened again only for the address tab.
    dmSchule->ADOSchueler2.Close();
    if (dm.ADOConn.Connected()) {
        const int tab = pcSchueler->ActivePageIndex();
        // Each data set is open only while its tab shows. For example, going from absences to
        // groups closes ADOFehl and ADOquFehlSum and opens both group queries.
        showDataSet(dmSchule->ADOquVorklassen, tab == tabStamm);
        showDataSet(dmSchule->ADOVerbal, tab == tabVerbal);
        showDataSet(dmSchule->ADOFehl, tab == tabFehl);
        showDataSet(dmSchule->ADOquFehlSum, tab == tabFehl);
        showDataSet(dmSchule->ADOquGSchueler, tab == tabGruppen);
        showDataSet(dmSchule->ADOquNGSchueler, tab == tabGruppen);
        showDataSet(dmSchule->ADOListentext, tab == tabListen);
        showDataSet(dmSchule->ADOquListen, tab == tabListen);
        if (tab == tabListen)
            ShowListe();
        if (tab == tabFehl)
            showFehlSchueler();
        if (tab == tabAdressen)
            dmSchule->ADOSchueler2.Open();
        // The assignment tab refills its years, selects the stored target year and reloads both
        // sides from that year.
        if (tab == tabZuordnung) {
            dm.FillJahre(cbJahreB);
            cbJahreB->setCurrentIndex(cbJahreB->findData(dmSchule->ZielJahr));
            cbJahreBChange();
        }
    }
    FrmMain->UpdateCaption();
}

// ---------------------------------------------------------------- class assignment

void TFraSchueler::cbKlassenAChange()
{
    // A chosen class is passed on as itself. Without one, -1 is passed when deregistered students
    // are to be shown and 0 otherwise; e.g. no class with the box ticked opens list A with -1.
    const int kid = chosenKey(cbKlassenA);
    dmSchule->OpenListeA(kid >= 1 ? kid : (cbAbgemeldetA->isChecked() ? -1 : 0));
}

void TFraSchueler::cbKlassenBChange()
{
    const int kid = chosenKey(cbKlassenB);
    dmSchule->OpenListeB(kid >= 1 ? kid : (cbAbgemeldetB->isChecked() ? -1 : 0));
}

// The left side always shows the current year; the right side the year
// chosen here.
void TFraSchueler::cbJahreBChange()
{
    lbJahrA->setText(dmMain->GetAktJahrName());
    const int year = chosenKey(cbJahreB);
    // With no year chosen, the target year is set to -1, and the class boxes and lists keep their
    // contents.
    if (year < 1) {
        dmSchule->SetZielJahr(-1);
        return;
    }
    dmSchule->SetZielJahr(year);
    // Both class boxes are refilled and keep the class their list shows, if the year still has it.
    fillKlassen(cbKlassenA, dmMain->GetAktJahrID(), dmSchule->ListeAKID);
    fillKlassen(cbKlassenB, year, dmSchule->ListeBKID);
    // Both lists are reloaded here, because refilling the boxes in code does not emit activated.
    cbKlassenAChange();
    cbKlassenBChange();
}

void TFraSchueler::btnKeineKlasseClick()
{
    // The selection is cleared and the left list is reloaded for "no class".
    cbKlassenA->setCurrentIndex(-1);
    cbKlassenAChange();
}

void TFraSchueler::btnNeueKlasseClick()
{
    // The new class is made in the target year; both boxes are refilled so that the right one
    // offers the new class, and the right list is reloaded.
    NeueKlasse(false, dmSchule->ZielJahr);
    fillKlassen(cbKlassenA, dmMain->GetAktJahrID(), dmSchule->ListeAKID);
    fillKlassen(cbKlassenB, chosenKey(cbJahreB), dmSchule->ListeBKID);
    cbKlassenBChange();
}

// ---------------------------------------------------------------- photo

void TFraSchueler::FitPicture()
{
    if (!panImage || !DBImage)
        return;
    const int W = panImage->width();
    const int H = panImage->height();
    const QImage& picture = DBImage->Picture();
    // Without a usable picture or panel height, the image fills the whole panel.
    if (picture.isNull() || picture.width() <= 0 || picture.height() <= 0 || H <= 0) {
        DBImage->SetBounds(0, 0, W, H);
        return;
    }
    // For example, in a 300×200 panel a 400×400 picture (r = 1) gets width 200 at x = 50. In a
    // 200×300 panel a picture with r = 2 gets height 100 at y = 100.
    const double r = static_cast<double>(picture.width()) / picture.height();
    if (static_cast<double>(W) / H >= r) {
        const int width = static_cast<int>(Round(H * r));
        DBImage->SetBounds((W - width) / 2, 0, width, H);
    } else {
        const int height = static_cast<int>(Round(W / r));
        DBImage->SetBounds(0, (H - height) / 2, W, height);
    }
}

// The file is decoded before the record is touched: a picture that cannot
// be read is refused with its reason and nothing is stored.
void TFraSchueler::acOpenPicExecute()
{
    // Without a current student, no dialog is opened.
    if (dmMain->GetAktSchuelerID() < 1)
        return;
    TOpenPictureDialog dialog;
    dialog.InitialDir = PicPath;
    if (!dialog.Execute())
        return;
    // The chosen folder is remembered even when the file then cannot be decoded.
    PicPath = ExtractFilePath(dialog.FileName);
    QImage picture;
    try {
        picture = LoadPictureFile(dialog.FileName);
    } catch (const EInvalidGraphic& e) {
        MessageDlg(e.Message, mtError, {mbOK});
        return;
    }
    changePhoto([&] {
        Application->ProcessMessages();
        // A null picture loads nothing, and the record is still posted unchanged.
        if (!picture.isNull())
            DBImage->LoadPicture(photoForStorage(picture));
    });
}

void TFraSchueler::acPastePicExecute()
{
    const QMimeData* data = QApplication::clipboard()->mimeData();
    // The photo changes only when the clipboard holds an image; other clipboard contents are
    // ignored.
    if (data && data->hasImage())
        changePhoto([this] { DBImage->LoadPicture(photoForStorage(QApplication::clipboard()->image())); });
}

void TFraSchueler::acCutPicExecute()
{
    // Cutting empties the stored photo, so it goes through changePhoto; copying only reads the
    // photo and needs no edit.
    changePhoto([this] { DBImage->CutToClipboard(); });
}

void TFraSchueler::acCopyPicExecute() { DBImage->CopyToClipboard(); }

void TFraSchueler::acDelPicExecute()
{
    changePhoto([this] { DBImage->ClearPicture(); });
}

// ---------------------------------------------------------------- absences

void TFraSchueler::btnFehlNeuClick()
{
    // An absence belongs to a student; without one there is nothing to add to.
    if (dmSchule->ADOFehl.Active() && dmMain->GetAktSchuelerID() >= 1)
        dmSchule->ADOFehl.Append();
}

void TFraSchueler::btnFehlEditClick()
{
    // Editing starts only on an open table that has rows.
    if (dmSchule->ADOFehl.Active() && !dmSchule->ADOFehl.IsEmpty())
        dmSchule->ADOFehl.Edit();
}

void TFraSchueler::btnFehlDelClick()
{
    TADOTable& fehl = dmSchule->ADOFehl;
    if (!fehl.Active() || fehl.IsEmpty())
        return;
    // The current absence is deleted only after the user answers Yes.
    if (MessageDlg("Datensatz Fehlzeit löschen?", mtConfirmation, {mbYes, mbNo}) == mrYes)
        fehl.Delete();
}

void TFraSchueler::btnFehlPostClick()
{
    TADOTable& fehl = dmSchule->ADOFehl;
    // Outside edit or insert mode, the button does nothing.
    if (fehl.IsEditing())
        fehl.Post();
}
