/*
 * Checks what a data source passes on from a dataset to the controls linked to it. A FieldControl
 * link logs each notification it gets as a word in heard. The source's OnDataChange and
 * OnStateChange handlers log into the fixture's changes and states. Each test compares these logs
 * after moving, editing, closing or disabling the Klassen table, including holding notices back
 * while controls are disabled and destroying source or dataset before the other.
 */
#include "DbFixture.h"

namespace {

// A control in miniature: it shows one field and keeps typed text until the
// dataset asks for it.
class FieldControl : public TDataLink {
public:
    QString fieldName;
    // Text the test pretends was typed; empty means nothing to write, and UpdateData then leaves
    // the field alone.
    QString pending;
    QStringList heard;

protected:
    void ActiveChanged() override { heard << (Active() ? "active" : "inactive"); }
    void DataSetChanged() override { heard << "changed"; }
    void DataSetScrolled(int distance) override { heard << QStringLiteral("scrolled %1").arg(distance); }
    // A null field means the whole record changed, as on entering edit mode; otherwise one field's
    // value changed.
    void RecordChanged(TField* field) override { heard << (field ? "field " + field->FieldName() : "record"); }
    void EditingChanged() override { heard << (Editing() ? "editing" : "browsing"); }
    void LayoutChanged() override { heard << "layout"; }
    // The dataset calls this while posting, before the row is written, so text still held by a
    // control reaches the stored row.
    void UpdateData() override
    {
        heard << "update";
        if (!pending.isEmpty())
            DataSet()->FieldByName(fieldName)->SetAsString(pending);
        // Emptied after writing so a later post does not write the same text again.
        pending.clear();
    }
};

class DataSourceTest : public DbTest {
protected:
    void SetUp() override
    {
        DbTest::SetUp();
        // Three classes, KID 1 to 3; ordering by KID fixes the cursor order the scroll distances
        // below rely on.
        addSchool();
        klassen.SetTableName("Klassen");
        klassen.SetIndexFieldNames("KID");
        // A change without a field, such as a move or an open, is logged as "-".
        ds.OnDataChange = [this](TDataSource*, TField* f) { changes << (f ? f->FieldName() : "-"); };
        ds.OnStateChange = [this](TDataSource* s) { states << s->State(); };
        control.fieldName = "Lang";
    }

    TADOTable klassen{&conn};
    TDataSource ds;
    FieldControl control;
    QStringList changes;
    QList<TDataSetState> states;
};

}  // namespace

TEST_F(DataSourceTest, ControlsHearMovesChangesAndStates)
{
    ds.SetDataSet(&klassen);
    control.SetDataSource(&ds);
    EXPECT_EQ(control.heard, QStringList({"inactive"}));
    control.heard.clear();
    states.clear();
    klassen.Open();
    EXPECT_EQ(control.heard, QStringList({"active"}));
    EXPECT_EQ(changes, QStringList({"-"}));
    EXPECT_EQ(states, QList<TDataSetState>({dsBrowse}));

    control.heard.clear();
    changes.clear();
    // From KID 1 two rows on to KID 3: one scroll of 2 and one row-less data change.
    klassen.MoveBy(2);
    klassen.Next();  // on the last row already: only Eof changes
    klassen.Next();  // nothing changes
    klassen.Last();
    EXPECT_EQ(control.heard, QStringList({"scrolled 2", "scrolled 0"}));
    EXPECT_EQ(changes, QStringList({"-", "-"}));
    klassen.First();
    // Prior on the first row and the repeated First report nothing; only the two real moves
    // appear.
    klassen.Prior();
    klassen.First();
    klassen.Last();
    EXPECT_EQ(control.heard, QStringList({"scrolled 2", "scrolled 0", "scrolled -2", "scrolled 2"}));

    control.heard.clear();
    changes.clear();
    klassen.Edit();
    klassen.FieldByName("Kurz")->SetAsString("R");
    control.pending = "Religion kath.";  // typed, not yet in the field
    klassen.Post();
    // Entering edit gives "editing" and a whole-record change, the direct set gives "field Kurz",
    // then Post asks the control for its data before going back to browsing.
    EXPECT_EQ(control.heard,
              QStringList({"editing", "record", "field Kurz", "update", "field Lang", "browsing", "changed"}));
    EXPECT_EQ(changes, QStringList({"-", "Kurz", "Lang", "-"}));
    EXPECT_EQ(scalar("SELECT Lang FROM Klassen WHERE KID=3").toString(), "Religion kath.");

    control.heard.clear();
    // While the source allows automatic editing the link puts the dataset into edit mode itself;
    // with that off it refuses and returns false.
    EXPECT_TRUE(control.Edit());
    EXPECT_EQ(klassen.State(), dsEdit);
    klassen.Cancel();
    ds.SetAutoEdit(false);
    EXPECT_FALSE(control.Edit());
    klassen.Close();
    // The refused Edit adds no "editing"; Cancel reports browsing and a change, Close reports
    // inactive.
    EXPECT_EQ(control.heard, QStringList({"editing", "record", "browsing", "changed", "inactive"}));
}

TEST_F(DataSourceTest, ShowingHidingAndRelabellingAFieldChangesTheLayout)
{
    ds.SetDataSet(&klassen);
    control.SetDataSource(&ds);
    klassen.Open();
    TField* lang = klassen.FieldByName("Lang");
    klassen.Close();
    control.heard.clear();
    lang->SetVisible(false);  // closed: nothing to show
    EXPECT_TRUE(control.heard.isEmpty());
    klassen.Open();
    EXPECT_FALSE(lang->Visible());
    control.heard.clear();
    changes.clear();
    lang->SetVisible(true);
    lang->SetVisible(true);
    lang->SetDisplayLabel("Bezeichnung");
    lang->SetDisplayLabel("Bezeichnung");
    // Setting a value a field already has is no change: two real changes give two layout notices
    // and no data change.
    EXPECT_EQ(control.heard, QStringList({"layout", "layout"}));
    EXPECT_TRUE(changes.isEmpty());
    EXPECT_EQ(lang->DisplayLabel(), "Bezeichnung");

    control.heard.clear();
    // While controls are disabled the layout change is held back and comes out as one general
    // change.
    klassen.DisableControls();
    lang->SetVisible(false);
    klassen.EnableControls();
    EXPECT_EQ(control.heard, QStringList({"changed"}));
}

TEST_F(DataSourceTest, DisabledControlsHearOneChangeAtTheEnd)
{
    ds.SetDataSet(&klassen);
    control.SetDataSource(&ds);
    klassen.Open();
    control.heard.clear();
    changes.clear();
    klassen.DisableControls();
    // Disabling is counted: two calls need two EnableControls before anything is sent.
    klassen.DisableControls();
    EXPECT_TRUE(klassen.ControlsDisabled());
    while (!klassen.Eof()) {
        klassen.Edit();
        klassen.FieldByName("JID")->SetAsInteger(16);
        klassen.Post();
        klassen.Next();
    }
    klassen.EnableControls();
    EXPECT_TRUE(control.heard.isEmpty());
    klassen.EnableControls();
    // The whole loop of edits and moves is summed up as one change for the control and one
    // row-less change at the source.
    EXPECT_EQ(control.heard, QStringList({"changed"}));
    EXPECT_EQ(changes, QStringList({"-"}));

    control.heard.clear();
    klassen.DisableControls();
    klassen.Close();
    // Closed while disabled, the release reports the dataset inactive instead of changed.
    klassen.EnableControls();
    EXPECT_EQ(control.heard, QStringList({"inactive"}));

    control.heard.clear();
    ds.SetEnabled(false);
    EXPECT_EQ(ds.State(), dsInactive);
    klassen.Open();
    // The open is not passed on while the source is disabled, so the control has still heard only
    // inactive.
    EXPECT_EQ(control.heard, QStringList({"inactive"}));
    ds.SetEnabled(true);
    EXPECT_EQ(control.heard, QStringList({"inactive", "active"}));
}

TEST_F(DataSourceTest, EitherSideMayGoFirst)
{
    auto source = std::make_unique<TDataSource>();
    auto table = std::make_unique<TADOTable>(&conn);
    table->SetTableName("Klassen");
    source->SetDataSet(table.get());
    control.SetDataSource(source.get());
    table->Open();
    // Destroying the source unlinks the control, and moving the table afterwards reaches no
    // destroyed source.
    source.reset();
    EXPECT_EQ(control.DataSource(), nullptr);
    table->Next();

    source = std::make_unique<TDataSource>();
    source->SetDataSet(table.get());
    // Destroying the dataset first detaches it from the source, which then reports inactive.
    table.reset();
    EXPECT_EQ(source->DataSet(), nullptr);
    EXPECT_EQ(source->State(), dsInactive);
}
