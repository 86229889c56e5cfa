/*
 * Opens a single table as a dataset by building a Jet SELECT over it and translating it. The
 * SELECT can be filtered by master values and ordered by index fields. Master values bind as
 * ":m1", ":m2" in MasterFields order, each compared with a detail column. The detail columns are
 * taken from IndexFieldNames when it names enough columns; otherwise they have the master fields'
 * names. The rowid is read along as a hidden last column when the table has one without an alias.
 * Changing the order or the master values reads an open table again.
 */
#include "platform/db/DbPrivate.h"
#include "platform/db/JetSql.h"

namespace {

// "Name" or "Name DESC" as an ORDER BY term.
QString orderTerm(const QString& item)
{
    // Only the first word names the column. A last word of DESC in any case adds DESC, and
    // anything else sorts ascending: "Name desc" gives the quoted Name followed by DESC.
    const QStringList words = item.simplified().split(u' ');
    QString term = qmdb::quoted(words.first());
    if (words.size() > 1 && words.last().compare(u"DESC", Qt::CaseInsensitive) == 0)
        term += QStringLiteral(" DESC");
    return term;
}

}  // namespace

TADOTable::TADOTable(TADOConnection* connection) : TDataSet(connection) {}

TADOTable::~TADOTable() = default;

void TADOTable::SetTableName(const QString& name)
{
    // The table name may change only while the dataset is closed.
    checkInactive("den Tabellennamen ändern");
    tableName_ = name;
}

void TADOTable::SetIndexFieldNames(const QString& names) { setOrder(indexFieldNames_, names); }

void TADOTable::SetIndexName(const QString& name) { setOrder(indexName_, name); }

// An open table is read again in the new order, on the same row.
void TADOTable::setOrder(QString& setting, const QString& value)
{
    // An unchanged value returns early, so nothing is read again.
    if (value == setting)
        return;
    // Pending edits are settled before the setting changes, because the reload reads the rows
    // anew.
    if (Active())
        CheckBrowseMode();
    setting = value;
    if (Active())
        reload(true);
}

void TADOTable::SetMasterSource(TDataSource* source) { setMasterSource(source); }

void TADOTable::SetMasterFields(const QString& fields)
{
    // The same fields again do nothing; new fields force a reload even when the values are equal.
    if (fields == masterFields_)
        return;
    masterFields_ = fields;
    masterChanged(true);
}

QStringList TADOTable::detailFieldNames() const
{
    const QStringList master = qmdb::splitNames(masterFields_);
    const QStringList index = qmdb::splitNames(indexFieldNames_);
    // IndexFieldNames supplies the detail names only when it has at least as many entries as
    // MasterFields, taking the first word of each. MasterFields "KID" with IndexFieldNames
    // "KNr;Datum DESC" gives "KNr".
    if (index.size() < master.size())
        return master;
    QStringList detail;
    for (int i = 0; i < master.size(); ++i)
        detail << index[i].simplified().section(u' ', 0, 0);
    return detail;
}

QString TADOTable::orderBy() const
{
    QStringList items = qmdb::splitNames(indexFieldNames_);
    // IndexFieldNames wins. IndexName is used only when it is empty: first as the name of a table
    // index whose columns give the order, otherwise as a list of column names.
    if (items.isEmpty() && !indexName_.isEmpty()) {
        items = qmdb::splitNames(indexName_);
        if (const qmdb::TableInfo* info = Connection()->impl().table(tableName_))
            for (const qmdb::TableInfo::Index& index : info->indexes)
                if (index.name.compare(indexName_, Qt::CaseInsensitive) == 0)
                    items = index.columns;
    }
    const qmdb::TableInfo* info = Connection()->impl().table(tableName_);
    QStringList terms;
    for (const QString& item : items) {
        const QString name = item.simplified().section(u' ', 0, 0);
        // Each order column must exist in the table, ignoring case, or opening fails; with no
        // table info the check is skipped.
        if (info && !info->columns.contains(name, Qt::CaseInsensitive))
            fail(qmdb::fieldNotFound(name));
        terms << orderTerm(item);
    }
    return terms.join(u',');
}

std::vector<QVariant> TADOTable::masterValues() const
{
    std::vector<QVariant> values;
    const TDataSet* master = masterDataSet();
    for (const QString& name : qmdb::splitNames(masterFields_))
        values.push_back(master && master->Active() ? master->FieldByName(name)->AsVariant() : QVariant());
    return values;
}

TDataSet::OpenPlan TADOTable::planOpen()
{
    if (tableName_.isEmpty())
        fail(QStringLiteral("Es ist kein Tabellenname angegeben."));
    const qmdb::TableInfo* info = Connection()->impl().table(tableName_);
    if (!info)
        fail(QStringLiteral("Die Tabelle '%1' ist nicht vorhanden.").arg(tableName_));
    OpenPlan plan;
    // The rowid is appended only for a table that has one and no alias; with an alias, the aliased
    // column already holds it.
    plan.rowidLast = info->rowidAlias.isEmpty() && info->hasRowid;
    QString sql = QStringLiteral("SELECT *%1 FROM %2")
                      .arg(plan.rowidLast ? QStringLiteral(", rowid") : QString(), qmdb::quoted(info->name));
    if (masterSource()) {
        // The values are kept so masterChanged can compare them later.
        plan.values = masterValues();
        lastMasterValues_ = plan.values;
        const QStringList detail = detailFieldNames();
        QStringList conditions;
        // Pairs detail i with ":m(i+1)" up to the shorter list, so detail "KNr" gives a quoted
        // KNr=:m1. A null master value binds NULL, which "=" matches on no row.
        for (int i = 0; i < detail.size() && i < static_cast<int>(plan.values.size()); ++i)
            conditions << QStringLiteral("%1=:m%2").arg(qmdb::quoted(detail[i])).arg(i + 1);
        if (!conditions.isEmpty())
            sql += QStringLiteral(" WHERE ") + conditions.join(QStringLiteral(" AND "));
    }
    if (const QString order = orderBy(); !order.isEmpty())
        sql += QStringLiteral(" ORDER BY ") + order;
    plan.sql = TranslateJetSql(sql);
    return plan;
}

// A modified detail row was posted before the master moved; now the rows of
// the master's new row are read.
void TADOTable::masterChanged(bool force)
{
    if (!Active())
        return;
    // Without force, unchanged master values leave the rows as they are.
    if (!force && masterValues() == lastMasterValues_)
        return;
    CheckBrowseMode();
    reload(false);
}

void TADOTable::fillFromMaster()
{
    const TDataSet* master = masterDataSet();
    // A new detail row takes the master's values in its detail columns; nothing happens when the
    // master is missing, inactive or empty.
    if (!master || !master->Active() || master->IsEmpty())
        return;
    const QStringList detail = detailFieldNames();
    const QStringList fields = qmdb::splitNames(masterFields_);
    for (int i = 0; i < detail.size() && i < fields.size(); ++i)
        FieldByName(detail[i])->SetAsVariant(master->FieldByName(fields[i])->AsVariant());
}
