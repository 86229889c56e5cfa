#pragma once
// The schema and first rows of a new database file, as Jet statements. The
// database layer translates and runs them (TranslateJetSql), in list order.

#include <QStringList>

// CREATE TABLE and CREATE INDEX statements of the main database "Quilmar4.mdb",
// with every column the schema upgrade looks for, so that the first open of a
// new file changes nothing.
QStringList MainDatabaseSchema();

// The rows a new main database starts with: the user "Admin" without a
// password, the marker row of the grade-table rebuild and the lesson-unit types.
QStringList MainDatabaseSeedRows();

// The table of the Outlook exchange database "RA4Outlk.mdb".
QStringList OutlookDatabaseSchema();

class TADOConnection;

// Deleting a student takes his memberships, grades, photo, absences,
// assessments and list marks with him, in the same statement, so a student
// given the same number later inherits nothing. Created when missing.
void EnsureStudentCascade(TADOConnection& connection);

// The day's appointments are found by kind and start, and the few that
// last longer than a day by kind and length. Created when missing.
void EnsureTermineIndexes(TADOConnection& connection);

// The grade page finds a year's tests of a subject, and their grades of the
// students of a class, through an index each; without them it reads every
// test of the year, which grows with the years kept. Created when missing;
// true when the file was changed.
bool EnsureNotenIndexes(TADOConnection& connection);

// Creates the main database and the exchange database in folder (which must
// exist); an existing file is never touched, and each file appears only when
// complete. Raises EDatabaseError.
void CreateNewDatabase(const QString& folder);
