// Two copies of the program on one database file: shifting the units and
// removing an assignment act only on the assignments as this copy showed
// them, never a second time on what the other copy moved.

#include "planning/PlanningFixture.h"

#include <functional>

namespace {

const QString kGeaendert = "Der Datensatz wurde inzwischen von einem anderen Benutzer geändert.";

}  // namespace

class PlanningOtherUserTest : public PlanningTest {
protected:
    void SetUp() override
    {
        PlanningTest::SetUp();
        addThema("Märchen");
        a = addDoc("A");
        b = addDoc("B");
        c = addDoc("C");
        other.SetConnectionString(dmMain->ADOConn.ConnectionString());
        other.Open();
    }

    void TearDown() override
    {
        other.Close();
        PlanningTest::TearDown();
    }

    // A on L1, B on L2, C on L3, shown from L1.
    void assignABC()
    {
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        assign(a, L1);
        assign(b, L2);
        assign(c, L3);
        ASSERT_TRUE(dmUPL->ADQTermine.Locate("TID", L1));
    }

    // The shift the other copy runs: each lesson's units onto the next one
    // (later) or the one before (earlier), from L1 on.
    void otherShifts(bool later)
    {
        const auto move = [&](int from, int to) {
            other.Execute(QString("UPDATE UPL SET TID=%1 WHERE TID=%2").arg(to).arg(from));
        };
        if (later) {
            move(L2, L3);
            move(L1, L2);
        } else {
            move(L2, L1);
            move(L3, L2);
        }
    }

    int uidOf(int DocID) { return Count(QString("SELECT UID FROM UPL WHERE DocID=%1").arg(DocID)); }

    int a = 0, b = 0, c = 0;
    TADOConnection other;  // the other copy of the program
};

TEST_F(PlanningOtherUserTest, ShiftingAgainWhatTheOtherCopyShiftedFromTheSameLessonIsRefused)
{
    struct Case {
        bool later;
        QStringList l1, l2, l3;  // as the other copy's shift leaves them
    };
    for (const Case& k : {Case{true, {}, {"A"}, {"B", "C"}}, Case{false, {"A", "B"}, {"C"}, {}}}) {
        SCOPED_TRACE(k.later ? "later" : "earlier");
        assignABC();
        otherShifts(k.later);
        dialogs->Answer(k.later ? "nach hinten verschieben?" : "nach vorne verschieben?", mrYes)
            .Answer(kGeaendert, mrOk);
        (k.later ? dmUPL->acDocsPlus : dmUPL->acDocsMinus)->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(unitsOf(L1), k.l1);
        EXPECT_EQ(unitsOf(L2), k.l2);
        EXPECT_EQ(unitsOf(L3), k.l3);
        // The lesson stays current and shows what the other copy left on it.
        EXPECT_EQ(dmUPL->ADQTermine.FieldByName("TID")->AsInteger(), L1);
        EXPECT_EQ(dmUPL->ADQUPL.RecordCount(), k.l1.size());

        // Shown again, the lessons shift once more as the teacher asks.
        dialogs->Answer(k.later ? "nach hinten verschieben?" : "nach vorne verschieben?", mrYes);
        (k.later ? dmUPL->acDocsPlus : dmUPL->acDocsMinus)->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 3);
    }
}

TEST_F(PlanningOtherUserTest, AShiftIsRefusedWhenTheOtherCopyAssignedAUnitToALessonOfTheClass)
{
    assignABC();
    other.Execute(QString("INSERT INTO UPL (DocID, TID, R) VALUES (%1, %2, 2)").arg(a).arg(L3));
    dialogs->Answer("nach hinten verschieben?", mrYes).Answer(kGeaendert, mrOk);
    dmUPL->acDocsPlus->Execute();
    EXPECT_TRUE(dialogs->Done());
    EXPECT_EQ(unitsOf(L1), QStringList{"A"});
    EXPECT_EQ(unitsOf(L2), QStringList{"B"});
    EXPECT_EQ(unitsOf(L3), (QStringList{"C", "A"}));
}

TEST_F(PlanningOtherUserTest, AShiftGoesAheadWhenTheOtherCopyChangedOnlyAnotherClassesLessons)
{
    const int k4b = Count("SELECT KID FROM Klassen WHERE Kurz='4b'");
    const int L4b = lesson(EncodeDate(2009, 11, 2), 0, 0, k4b);
    assignABC();
    other.Execute(QString("INSERT INTO UPL (DocID, TID, R) VALUES (%1, %2, 1)").arg(a).arg(L4b));
    dialogs->Answer("nach hinten verschieben?", mrYes);
    dmUPL->acDocsPlus->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(unitsOf(L1), QStringList{});
    EXPECT_EQ(unitsOf(L2), QStringList{"A"});
    EXPECT_EQ(unitsOf(L3), (QStringList{"B", "C"}));
    EXPECT_EQ(unitsOf(L4b), QStringList{"A"});
}

// This copy shows A and B on L1 and removes A's assignment after the other
// copy changed it.
TEST_F(PlanningOtherUserTest, RemovingAnAssignmentTheOtherCopyMovedOrRemovedIsRefused)
{
    struct Case {
        const char* what;
        const char* change;  // %1 is A's assignment
        QStringList l1, l2;
        int stored;
    };
    const QString l2 = QString::number(L2);
    for (const Case& k : {Case{"verschoben", "UPDATE UPL SET TID=%2 WHERE UID=%1", {"B"}, {"A"}, 2},
                          Case{"umgereiht", "UPDATE UPL SET R=3 WHERE UID=%1", {"B", "A"}, {}, 2},
                          Case{"aufgehoben", "DELETE FROM UPL WHERE UID=%1", {"B"}, {}, 1}}) {
        SCOPED_TRACE(k.what);
        dmMain->ADOConn.Execute("DELETE FROM UPL");
        assign(a, L1);
        assign(b, L1);
        dmUPL->ADQUPL.First();
        ASSERT_EQ(dmUPL->ADQUPL.FieldByName("DocID")->AsInteger(), a);
        other.Execute(QString(k.change).arg(uidOf(a)).arg(L2));
        dialogs->Answer(kGeaendert, mrOk);
        dmUPL->acDisconnectDoc->Execute();
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(unitsOf(L1), k.l1);
        EXPECT_EQ(unitsOf(L2), k.l2);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), k.stored);
        EXPECT_EQ(dmUPL->ADQUPL.RecordCount(), k.l1.size());
    }
}

TEST_F(PlanningOtherUserTest, AnAssignmentIsRemovedWhenTheOtherCopyChangedOnlyAnotherOne)
{
    assign(a, L1);
    assign(b, L1);
    dmUPL->ADQUPL.First();
    other.Execute(QString("UPDATE UPL SET TID=%1 WHERE UID=%2").arg(L3).arg(uidOf(b)));
    dmUPL->acDisconnectDoc->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(unitsOf(L1), QStringList{});
    EXPECT_EQ(unitsOf(L3), QStringList{"B"});
}

// A, B and C in this order; this copy moves B forward after the other copy
// moved it back behind C.
TEST_F(PlanningOtherUserTest, MovingAUnitForwardIsRefusedWhenTheOtherCopyMovedItSinceItWasShown)
{
    assign(a, L1);
    assign(b, L1);
    assign(c, L1);
    const auto topicOrder = [] {
        TADOQuery q(&dmMain->ADOConn);
        q.SQL.SetText("SELECT Inhalt FROM Dokumente ORDER BY R, DocID");
        q.Open();
        QStringList out;
        for (; !q.Eof(); q.Next())
            out << q.Fields()[0]->AsString();
        return out;
    };
    struct Case {
        const char* what;
        std::function<void()> show;  // makes B current
        const char* table;           // where the other copy moves B behind C
        const char* key;
        std::function<QStringList()> order;
        TAction* forward;
    };
    const Case cases[] = {
        {"Einheiten des Themas", [&] { dmUPL->ADOThDocs.Locate("DocID", b); }, "Dokumente", "DocID", topicOrder,
         dmUPL->acRDocsPlus},
        {"Einheiten der Stunde", [&] { dmUPL->ADQUPL.Locate("DocID", b); }, "UPL", "UID", [&] { return unitsOf(L1); },
         dmUPL->acRPlus},
    };
    for (const Case& k : cases) {
        SCOPED_TRACE(k.what);
        ASSERT_EQ(k.order(), (QStringList{"A", "B", "C"}));
        k.show();
        const int bKey = QString(k.key) == "UID" ? uidOf(b) : b;
        const int cKey = QString(k.key) == "UID" ? uidOf(c) : c;
        other.Execute(QString("UPDATE %1 SET R=3 WHERE %2=%3").arg(k.table, k.key).arg(bKey));
        other.Execute(QString("UPDATE %1 SET R=2 WHERE %2=%3").arg(k.table, k.key).arg(cKey));
        dialogs->Answer(kGeaendert, mrOk);
        k.forward->Execute();
        EXPECT_TRUE(dialogs->Done());
        EXPECT_EQ(k.order(), (QStringList{"A", "C", "B"}));
        // Shown again, B moves forward as the teacher asks.
        k.show();
        k.forward->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(k.order(), (QStringList{"A", "B", "C"}));
    }
}

// The topic "Märchen" with the units A, B and C is shown and deleted after
// the other copy changed its units.
TEST_F(PlanningOtherUserTest, ATopicIsNotDeletedWhenTheOtherCopyChangedItsUnitsAfterThisOneShowedThem)
{
    const int thema = Count("SELECT ThID FROM Themen");
    struct Case {
        const char* what;
        QString change;
        int units;  // stored and shown afterwards
    };
    for (const Case& k :
         {Case{"Einheit hinzugefügt",
               QString("INSERT INTO Dokumente (ThID, R, Inhalt, DTID) VALUES (%1, 4, 'D', 1)").arg(thema), 4},
          Case{"Einheit geändert", QString("UPDATE Dokumente SET Inhalt='A2' WHERE DocID=%1").arg(a), 4},
          Case{"Einheit gelöscht", QString("DELETE FROM Dokumente WHERE DocID=%1").arg(a), 3}}) {
        SCOPED_TRACE(k.what);
        dmUPL->ADOThDocs.Refresh();
        other.Execute(k.change);
        dialogs->Answer("Thema mit allen Verknüpfungen löschen?", mrYes).Answer(kGeaendert, mrOk);
        dmUPL->acDelThema->Execute();
        EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Themen"), 1);
        EXPECT_EQ(Count("SELECT COUNT(*) FROM Dokumente"), k.units);
        EXPECT_EQ(dmUPL->ADOThDocs.RecordCount(), k.units);
    }
}

TEST_F(PlanningOtherUserTest, ATopicIsDeletedWhenTheOtherCopyChangedOnlyAnotherTopicsUnits)
{
    addThema("Gedichte");
    const int d = addDoc("D");
    ASSERT_TRUE(dmUPL->ADOThemen.Locate("Titel", "Märchen"));
    assign(a, L1);
    other.Execute(QString("UPDATE Dokumente SET Inhalt='D2' WHERE DocID=%1").arg(d));
    dialogs->Answer("Thema mit allen Verknüpfungen löschen?", mrYes);
    dmUPL->acDelThema->Execute();
    EXPECT_TRUE(dialogs->Done()) << dialogs->Remaining().toStdString();
    EXPECT_EQ(Value("SELECT Titel FROM Themen").toString(), "Gedichte");
    EXPECT_EQ(Value("SELECT Inhalt FROM Dokumente").toString(), "D2");
    EXPECT_EQ(Count("SELECT COUNT(*) FROM UPL"), 0);
}
