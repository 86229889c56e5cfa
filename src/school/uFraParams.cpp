// The settings page of the main window: the lookup lists of the table Params,
// the grading options with the list of grading keys, and the options of the
// calendar exchange. Each control edits one program setting.

#include "school/uFraParams.h"

#include "core/uDmMain.h"
#include "core/uMain.h"
#include "core/uParamNeu.h"
#include "core/uSchluesselListe.h"
#include "core/uSettings.h"
#include "core/uUtils.h"
#include "platform/DBGrids.h"
#include "platform/ExtCtrls.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPlainTextEdit>
#include <QSignalBlocker>
#include <QSpinBox>
#include <QVBoxLayout>

namespace {

// The list kind of each tab of tcParams.
const int kParamTypes[] = {ptFach, ptNotentyp, ptReligion, ptSprache, ptLand};

// Creates an action of the "Param" category, owned by the main window. Caption and hint are read
// as UTF-8, so the umlauts in the literals reach the menu intact.
TAction* paramAction(const char* name, const char* caption, const char* hint, std::function<void()> execute)
{
    auto* a = new TAction(FrmMain, name, QString::fromUtf8(caption), "Param", QString::fromUtf8(hint));
    a->OnExecute = std::move(execute);
    return a;
}

// Connects one change signal of a control to ParamChange through ConnectGuarded. Every setting
// control of the grading and sync tabs is wired this way, so any single change writes all settings
// together.
template <class Control, class Signal>
void onChange(TFraParams* form, Control* control, Signal signal)
{
    ConnectGuarded(control, signal, form, [form] { form->ParamChange(); });
}

}  // namespace

// The one instance. The constructor sets it, and the destructor clears it only while it still
// points to that frame.
TFraParams* FraParams = nullptr;

// Built on the shell's tab sheet before the data modules exist.
TFraParams::TFraParams()
{
    setObjectName("FraParams");
    FraParams = this;
    // The page must exist before the lines below: they use its controls, and pcEinstellungenChange
    // reads its active page.
    BuildParamsPage();
    // The shell's user command opens the school's user administration.
    FrmMain->acUser->OnExecute = [this] { acUserExecute(); };
    seJSubCnt->setMaximum(4);
    pcEinstellungen->SetActivePageIndex(0);
    // Runs the first page's setup once by hand. Before a connection exists, tcParamsChange only
    // records the list kind and returns.
    pcEinstellungenChange();
}

TFraParams::~TFraParams()
{
    if (FraParams == this)
        FraParams = nullptr;
}

void TFraParams::Show()
{
    // The key list may not exist yet. When it does, the combo is refilled on each show, so it
    // holds the keys stored at that moment.
    if (Schluesselliste)
        Schluesselliste->FillSchluessel(cbKeys);
    pcEinstellungenChange();
}

void TFraParams::JahrSelected() { ShowJSubCount(); }

void TFraParams::StartupDone(bool dbReady)
{
    // The controls are filled with Loading set, so their change signals do not write the values
    // straight back.
    LoadSettingsControls();
    // The year-part count is read only once the database is ready.
    if (dbReady)
        ShowJSubCount();
}

// Shows the type stored already; storing it again would post it anew.
void TFraParams::SchnittartChanged(int schnittart)
{
    const QSignalBlocker quiet(cbSchnittart2);
    cbSchnittart2->setCurrentIndex(schnittart);
}

void TFraParams::BuildParamsPage()
{
    auto* layout = new QVBoxLayout(FrmMain->tsParams);
    pcEinstellungen = new TPageControl(FrmMain->tsParams, "pcEinstellungen");
    layout->addWidget(pcEinstellungen);
    tsParameter = new TTabSheet(pcEinstellungen, "tsParameter", "Parameter");
    tsNotengebung = new TTabSheet(pcEinstellungen, "tsNotengebung", "Notengebung");
    tsKlassen = new TTabSheet(pcEinstellungen, "tsKlassen", "Jahre, Klassen, Gruppen");
    tsSync = new TTabSheet(pcEinstellungen, "tsSync", "Synchronisation");
    auto* service = new TTabSheet(pcEinstellungen, "tsService", "Service");
    pcEinstellungen->OnChange = [this] { pcEinstellungenChange(); };
    BuildParameterTab();
    BuildNotengebungTab();
    BuildKlassenTab();
    BuildSyncTab();

    auto* serviceLayout = new QVBoxLayout(service);
    auto* restruc = new TButton(service, "btnRestrucDB", "Struktur-Skript ausführen");
    restruc->OnClick = [this] { btnRestrucDBClick(); };
    serviceLayout->addWidget(restruc, 0, Qt::AlignLeft);
    memoRestruc = new QPlainTextEdit(service);
    memoRestruc->setObjectName("memoRestruc");
    memoRestruc->setReadOnly(true);
    serviceLayout->addWidget(memoRestruc);

    // The main window's previous resize handler is kept and called first. Only then is the
    // parameter grid refitted to its columns.
    auto resized = FrmMain->OnResize;
    FrmMain->OnResize = [this, resized] {
        if (resized)
            resized();
        FitParamGrid();
    };
}

// ---------------------------------------------------------------- lookup lists

void TFraParams::BuildParameterTab()
{
    auto* layout = new QVBoxLayout(tsParameter);
    tcParams = new TTabControl(tsParameter, "tcParams");
    tcParams->SetTabs({"Fach", "Leistungstyp", "Religion", "Muttersprache", "Staatsbürgerschaft"});
    tcParams->OnChange = [this] { tcParamsChange(); };
    layout->addWidget(tcParams);
    auto* row = new QHBoxLayout(tcParams->Client());
    dbgParam = new TDBGrid(tcParams->Client(), "dbgParam");
    // The four columns of the parameter grid, each field with its title. The grid is read-only
    // with whole-row selection, so parameters change only through the actions below.
    for (const auto& [field, title] : {std::pair{"Bezeichnung", "Bezeichnung"},
                                       {"Anmerkung", "Anmerkung"},
                                       {"Disabled", "Deaktiviert"},
                                       {"Verwendet", "Verwendet"}}) {
        TColumn* column = dbgParam->Columns().Add();
        column->SetFieldName(field);
        column->SetTitle(title);
    }
    dbgParam->SetReadOnly(true);
    dbgParam->SetOptions((dbgParam->Options() & ~dgEditing) | dgRowSelect);
    row->addWidget(dbgParam);

    acNewParam = paramAction("acNewParam", "Neuer Parameter...", "", [this] { acNewParamExecute(); });
    acParamEdit = paramAction("acParamEdit", "Parameter bearbeiten...", "", [this] { acParamEditExecute(); });
    acNachOben =
        paramAction("acNachOben", "Nach oben", "Parameter nach oben sortieren", [this] { acNachObenExecute(); });
    acNachUnten =
        paramAction("acNachUnten", "Nach unten", "Parameter nach unten sortieren", [this] { acNachUntenExecute(); });
    acParamDisable = paramAction("acParamDisable", "Deaktivieren", "Parameter soll in Listen nicht angezeigt werden",
                                 [this] { acParamDisableExecute(); });
    acDelParam = paramAction("acDelParam", "Parameter löschen", "", [this] { acDelParamExecute(); });

    popParam = new TPopupMenu(FrmMain, "popParam");
    auto* buttons = new QVBoxLayout;
    for (TAction* a : {acNewParam, acParamEdit, acNachOben, acNachUnten, acParamDisable, acDelParam}) {
        popParam->addAction(a);
        // Each button is named after its action with "ac" replaced by "btn", for example
        // acNewParam gives btnNewParam. It takes its caption and enabled state from the action.
        auto* b = new TButton(tcParams->Client(), "btn" + a->objectName().mid(2), QString());
        b->SetAction(a);
        buttons->addWidget(b);
    }
    buttons->addStretch();
    row->addLayout(buttons);
    row->addStretch();
    popParam->AttachTo(dbgParam);
    // The tag of the component the menu was opened on is kept in acNewParam's tag.
    // acNewParamExecute uses it once in place of the current list kind.
    popParam->OnPopup = [this] { acNewParam->SetTag(Tag(popParam->PopupComponent)); };
}

void TFraParams::tcParamsChange()
{
    // Tab positions map to kParamTypes in order; for example, tab 2, "Religion", selects
    // ptReligion. An index out of range keeps the previous ParamPTyp.
    const int tab = tcParams->TabIndex();
    if (tab >= 0 && tab < static_cast<int>(std::size(kParamTypes)))
        ParamPTyp = kParamTypes[tab];
    // Without a connection, only the kind is recorded. The grid is bound and filtered on a later
    // change, once connected.
    if (!dmMain || !dmMain->ADOConn.Connected())
        return;
    dbgParam->SetDataSource(&dmMain->dsParams);
    TADOTable& params = dmMain->ADOParams;
    // The filter is set while the table is closed and applied on reopening, so the grid holds only
    // rows of the chosen kind, including disabled ones.
    params.Close();
    params.SetFilter(" PTyp=" + IntToStr(ParamPTyp));
    params.SetFiltered(true);
    params.Open();
    FitParamGrid();
}

void TFraParams::FitParamGrid()
{
    // The grid gets the sum of its column widths plus a margin of 15, and negative widths count as
    // zero. For example, widths of 120, 150, 70 and 70 give 425.
    int width = 0;
    for (int col = 0; col < dbgParam->ColCount(); ++col)
        width += std::max(dbgParam->ColWidths(col), 0);
    dbgParam->setFixedWidth(width + 15);
}

// The kind comes from the list the popup menu was opened on, once.
void TFraParams::acNewParamExecute()
{
    const int kind = acNewParam->Tag() != 0 ? acNewParam->Tag() : ParamPTyp;
    // Resetting the tag makes a later call from a button fall back to the current tab's kind.
    acNewParam->SetTag(0);
    EditParam(kind, -1);
}

void TFraParams::acParamEditExecute()
{
    const TADOTable& params = dmMain->ADOParams;
    // Edits the current row under the current tab's kind. An empty or closed table does nothing.
    if (params.Active() && !params.IsEmpty())
        EditParam(ParamPTyp, params.FieldByName("PID")->AsInteger());
}

void TFraParams::acNachObenExecute() { dmMain->MoveParam(false); }
void TFraParams::acNachUntenExecute() { dmMain->MoveParam(true); }

void TFraParams::acParamDisableExecute()
{
    TADOTable& params = dmMain->ADOParams;
    if (!params.Active() || params.IsEmpty())
        return;
    // Flips Disabled on the current row and posts at once. The row stays visible in the grid,
    // since the filter selects on PTyp only.
    params.Edit();
    params.FieldByName("Disabled")->SetAsBoolean(!params.FieldByName("Disabled")->AsBoolean());
    params.Post();
}

void TFraParams::acDelParamExecute()
{
    TADOTable& params = dmMain->ADOParams;
    if (!params.Active() || params.IsEmpty())
        return;
    if (MessageDlg("Parameter löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    params.Delete();
    // After the delete, the lists of that kind are refreshed through the data module.
    dmMain->RefreshLists(ParamPTyp);
}

// ---------------------------------------------------------------- grading options and keys

void TFraParams::BuildNotengebungTab()
{
    auto* layout = new QHBoxLayout(tsNotengebung);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    seMaxNote = new TSpinEdit(tsNotengebung, "seMaxNote");
    seMaxNote->setToolTip("Höchste Note (gilt nicht für SEC II)");
    form->addRow("Vo&n 1 bis:", seMaxNote);
    cbInvers = new QCheckBox("&Fallende Skala", tsNotengebung);
    cbInvers->setObjectName("cbInvers");
    cbInvers->setToolTip("Fallend: 1=schlechteste Note");
    form->addRow(cbInvers);
    edWarnNote = new QLineEdit(tsNotengebung);
    edWarnNote->setObjectName("edWarnNote");
    edWarnNote->setToolTip("Ab dieser Note werden Noten rot angezeigt (Notenliste)");
    form->addRow("&Warnung ab:", edWarnNote);
    cbSchnittart2 = new QComboBox(tsNotengebung);
    cbSchnittart2->setObjectName("cbSchnittart2");
    cbSchnittart2->addItems({"Schnitt über alle Noten", "Schnitt über Kategorien", "Schnitt halbjahresweise"});
    cbSchnittart2->setToolTip("Berechnungsart für Notenschnitte");
    form->addRow("Schnittberechnung", cbSchnittart2);
    cbRunden = new QComboBox(tsNotengebung);
    cbRunden->setObjectName("cbRunden");
    cbRunden->addItems({"Runden", "Abschneiden nach 1 Dezimale", "Abschneiden nach 2 Dezimalen"});
    form->addRow("Runden", cbRunden);
    cbTendenz = new QCheckBox("Tendenzen berücksichtigen", tsNotengebung);
    cbTendenz->setObjectName("cbTendenz");
    cbTend = new QComboBox(tsNotengebung);
    cbTend->setObjectName("cbTend");
    cbTend->addItems({"+/-0.25", "+/-0.30"});
    form->addRow(cbTendenz, cbTend);

    // Each grading control writes through ParamChange. The warning limit also checks its text when
    // editing finishes.
    onChange(this, seMaxNote, &QSpinBox::valueChanged);
    onChange(this, cbInvers, &QCheckBox::toggled);
    onChange(this, edWarnNote, &QLineEdit::textChanged);
    onChange(this, cbSchnittart2, qOverload<int>(&QComboBox::currentIndexChanged));
    onChange(this, cbRunden, qOverload<int>(&QComboBox::currentIndexChanged));
    onChange(this, cbTendenz, &QCheckBox::toggled);
    onChange(this, cbTend, qOverload<int>(&QComboBox::currentIndexChanged));
    QObject::connect(edWarnNote, &QLineEdit::editingFinished, this, [this] { edWarnNoteExit(); });

    auto* keys = new QVBoxLayout;
    layout->addLayout(keys);
    keys->addWidget(new QLabel("Notenschlüssel", tsNotengebung));
    cbKeys = new QComboBox(tsNotengebung);
    cbKeys->setObjectName("cbKeys");
    keys->addWidget(cbKeys);
    acEditKey2 = new TAction(FrmMain, "acEditKey2", "Bearbeiten...", "Korr");
    acDelKey = new TAction(FrmMain, "acDelKey", "Löschen", "Korr");
    acDelKey->OnExecute = [this] { acDelKeyExecute(); };
    auto* keyButtons = new QHBoxLayout;
    btnEditKey = new TButton(tsNotengebung, "btnEditKey", QString());
    btnEditKey->SetAction(acEditKey2);
    btnDelKey = new TButton(tsNotengebung, "btnDelKey", QString());
    btnDelKey->SetAction(acDelKey);
    keyButtons->addWidget(btnEditKey);
    keyButtons->addWidget(btnDelKey);
    keys->addLayout(keyButtons);
    keys->addStretch();
    layout->addStretch();
    // The key buttons follow the combo's selection. An empty combo gives index -1 and disables
    // both.
    QObject::connect(cbKeys, qOverload<int>(&QComboBox::currentIndexChanged), this, [this] { UpdateKeyButtons(); });
    UpdateKeyButtons();
}

void TFraParams::UpdateKeyButtons()
{
    const bool chosen = cbKeys->currentIndex() >= 0;
    acEditKey2->SetEnabled(chosen);
    acDelKey->SetEnabled(chosen);
}

void TFraParams::acDelKeyExecute()
{
    // The value ComboObject gives for the current item. Anything below 1, including no selection,
    // ends the call.
    const int key = ComboObject(cbKeys, cbKeys->currentIndex());
    if (key < 1)
        return;
    if (MessageDlg("Schlüssel löschen?", mtConfirmation, {mbYes, mbNo}) != mrYes)
        return;
    // A second confirmation is asked only when the key list reports the key in use at least once.
    if (Schluesselliste->SchluesselVerwendet(key) > 0 &&
        MessageDlg("Dieser Schlüssel wird in Arbeiten verwendet. Trotzdem löschen?", mtConfirmation, {mbYes, mbNo}) !=
            mrYes)
        return;
    Schluesselliste->DeleteSchluessel(key);
    // The combo is refilled without the deleted key, and the buttons follow its new selection.
    Schluesselliste->FillSchluessel(cbKeys);
    UpdateKeyButtons();
}

// ---------------------------------------------------------------- calendar exchange

void TFraParams::BuildSyncTab()
{
    auto* layout = new QVBoxLayout(tsSync);
    auto* form = new QFormLayout;
    layout->addLayout(form);
    seSyncBackTime = new TSpinEdit(tsSync, "seSyncBackTime");
    form->addRow("Tage zurück:", seSyncBackTime);
    rgOutlkSyncMode = new TRadioGroup(tsSync, "rgOutlkSyncMode", "Termine synchronisieren");
    // The exchange's counterpart here is a calendar file, not the desktop
    // calendar program the option was named after.
    rgOutlkSyncMode->SetItems({"Keine Synchronisation", "Beim Starten/Beenden fragen",
                               "Automatisch mit dem externen Kalender synchronisieren"});
    form->addRow(rgOutlkSyncMode);
    cbAllT = new QCheckBox("Alle Termine synchronisieren", tsSync);
    cbAllT->setObjectName("cbAllT");
    form->addRow(cbAllT);
    layout->addStretch();
    onChange(this, seSyncBackTime, &QSpinBox::valueChanged);
    onChange(this, cbAllT, &QCheckBox::toggled);
    // The radio group is wired through its OnClick rather than a signal. A click writes all
    // settings, like the other controls.
    rgOutlkSyncMode->OnClick = [this] { ParamChange(); };
}

// ---------------------------------------------------------------- page and settings

void TFraParams::pcEinstellungenChange()
{
    TTabSheet* page = pcEinstellungen->ActivePage();
    // Each page refreshes what it shows when it becomes active. The parameter page reloads its
    // list, the grading page updates its key buttons, and the class page opens the class table
    // once a connection exists and the table is closed.
    if (page == tsParameter)
        tcParamsChange();
    else if (page == tsNotengebung)
        UpdateKeyButtons();
    else if (page == tsKlassen && dmMain && dmMain->ADOConn.Connected() && !dmMain->ADOKlassen.Active())
        dmMain->ADOKlassen.Open();
}

void TFraParams::LoadSettingsControls()
{
    // While Loading is set, ParamChange returns at once, so filling the controls writes nothing
    // back.
    Loading = true;
    seMaxNote->SetValue(Maxnote);
    cbInvers->setChecked(SkalaInvers);
    edWarnNote->setText(FloatToStr(WarnLimit));
    // The average type comes from the data module when it exists, and from AktSchnittart before
    // that.
    cbSchnittart2->setCurrentIndex(dmMain ? dmMain->GetSchnittart() : AktSchnittart);
    cbRunden->setCurrentIndex(ToCut);
    // cTendenz is split across two controls. A value of 0 leaves the box unchecked with the first
    // item; 0.25 checks it with the first item; 0.3 checks it with the second. 0.27 is the
    // dividing line.
    cbTendenz->setChecked(cTendenz > 0.05);
    cbTend->setCurrentIndex(cTendenz <= 0.27 ? 0 : 1);
    seSyncBackTime->SetValue(SyncBackTime);
    rgOutlkSyncMode->SetItemIndex(OutlkSyncMode);
    cbAllT->setChecked(AllSync);
    Loading = false;
}

// A warning limit that is not a number keeps the limit in force; the other
// settings are written all the same.
void TFraParams::ParamChange()
{
    if (Loading)
        return;
    Maxnote = seMaxNote->Value();
    SkalaInvers = cbInvers->isChecked();
    double limit = 0;
    if (TryStrToFloat(edWarnNote->text(), limit))
        WarnLimit = limit;
    // An empty selection gives -1, which is stored as 0.
    ToCut = std::max(cbRunden->currentIndex(), 0);
    // Traced through: box checked with the second item gives 0.3; box checked with the first item
    // gives 0.25; box unchecked gives 0 whatever the combo shows.
    cTendenz = !cbTendenz->isChecked() ? 0.0 : cbTend->currentIndex() == 0 ? 0.25 : 0.3;
    SyncBackTime = seSyncBackTime->Value();
    OutlkSyncMode = std::max(rgOutlkSyncMode->ItemIndex(), 0);
    AllSync = cbAllT->isChecked();
    const int schnittart = cbSchnittart2->currentIndex();
    // The average type is passed to the data module only when it differs from the stored one and
    // an item is chosen.
    if (dmMain && schnittart >= 0 && schnittart != dmMain->GetSchnittart())
        dmMain->SetSchnittart(schnittart);
}

// Leaving the warning limit with a text that is no number says so and shows
// the limit in force again.
void TFraParams::edWarnNoteExit()
{
    double limit = 0;
    // No message while loading, or for a text that parses, such as "2.5".
    if (Loading || TryStrToFloat(edWarnNote->text(), limit))
        return;
    MessageDlg("'" + edWarnNote->text() + "' ist kein gültiger Gleitkommawert.", mtError, {mbOK});
    // Loading is set around the restore, so its textChanged does not run ParamChange for the
    // restored text.
    Loading = true;
    edWarnNote->setText(FloatToStr(WarnLimit));
    Loading = false;
}

void TFraParams::btnRestrucDBClick()
{
    QStringList lines;
    // The script's output lines are collected and shown in the read-only memo, one per line.
    dmMain->RunStrukturScript(4, 0, &lines, false);
    memoRestruc->setPlainText(lines.join('\n'));
}
