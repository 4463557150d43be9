/*
 * Loads one table's rows into memory and carries edits back as SQL that finds its row by old
 * values. open() fills m_rows, and each row holds its present values beside the ones it was read
 * with. setValue() and append() put the view into an editing state, and post() either writes
 * through execInsert() and execUpdate() or, in a cached view, folds the change into m_pending for
 * writeUpdates(). m_current and m_state are shared by nearly all of this, so both are settled
 * before the signals that announce a change go out.
 */
#include "store/tableview.h"

#include "store/dberror.h"
#include "store/disposal.h"
#include "store/query.h"
#include "store/rowconflict.h"
#include "store/transaction.h"
#include "store/win1252.h"
#include "store/writeguard.h"

#include <optional>

#include <QHash>

#include <algorithm>
#include <vector>

// Works out once which columns take part in row matching, as indexes into the column list. The
// text flags start from the configuration and are widened by the first open(); the blob flags stay
// false until then.
TableView::TableView(Transaction &tr, ViewConfig config, QObject *parent)
    : QObject(parent), m_tr(tr), m_cfg(std::move(config))
{
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        if (!m_cfg.unmatched.contains(m_cfg.columns[i], Qt::CaseInsensitive))
            m_matched.append(i);
    m_isText.fill(false, m_cfg.columns.size());
    m_isBlob.fill(false, m_cfg.columns.size());
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        m_isText[i] = m_cfg.textColumns.contains(m_cfg.columns[i], Qt::CaseInsensitive);
}

TableView::~TableView() = default;

// Columns are listed in configuration order because open() reads them back by position. The order
// text is added as it stands, so it must bring its own ORDER BY keyword.
QString TableView::selectSql() const
{
    QString sql = QStringLiteral("SELECT ") + m_cfg.columns.join(QStringLiteral(", ")) +
                  QStringLiteral(" FROM ") + m_cfg.table;
    if (!m_where.isEmpty())
        sql += QStringLiteral(" WHERE ") + m_where;
    if (!m_cfg.orderBy.isEmpty())
        sql += QLatin1Char(' ') + m_cfg.orderBy;
    return sql;
}

QString TableView::insertSql() const
{
    QStringList marks;
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        marks << QStringLiteral("?");
    return QStringLiteral("INSERT INTO %1 (%2) VALUES (%3)")
        .arg(m_cfg.table, m_cfg.columns.join(QStringLiteral(", ")),
             marks.join(QStringLiteral(", ")));
}

// Builds the condition that identifies a row and appends its parameters in the same order as the
// marks. With ID = 7 and a NULL note it gives "ID = ? AND NOTE IS NULL" and the single parameter
// 7. NULL needs its own form because "= NULL" is not true for any row in SQL. At least one column
// must be matched, since callers put the result straight after WHERE.
QString TableView::matchClause(const Values &old, QVariantList &params) const
{
    QStringList parts;
    for (int i : m_matched) {
        if (old.value(i).isNull()) {
            parts << m_cfg.columns[i] + QStringLiteral(" IS NULL");
        } else {
            parts << m_cfg.columns[i] + QStringLiteral(" = ?");
            params << old[i];
        }
    }
    return parts.join(QStringLiteral(" AND "));
}

// The text depends on which old values are NULL, so it is built anew for each row. Its marks come
// in two runs, the new values first and then the match: three matched columns with one NULL among
// the old values make 3 + 2 = 5 parameters. execUpdate() binds in that order.
QString TableView::updateSql(const Values &old) const
{
    QStringList sets;
    for (const QString &c : m_cfg.columns)
        sets << c + QStringLiteral(" = ?");
    QVariantList unused;
    return QStringLiteral("UPDATE %1 SET %2 WHERE %3")
        .arg(m_cfg.table, sets.join(QStringLiteral(", ")), matchClause(old, unused));
}

QString TableView::deleteSql(const Values &old) const
{
    // matchClause() hands out parameters as well, but here just the text is wanted; execDelete()
    // collects them with a call of its own.
    QVariantList unused;
    return QStringLiteral("DELETE FROM %1 WHERE %2").arg(m_cfg.table, matchClause(old, unused));
}

QString TableView::refreshSql(const Values &current) const
{
    QVariantList unused;
    return QStringLiteral("SELECT %1 FROM %2 WHERE %3")
        .arg(m_cfg.columns.join(QStringLiteral(", ")), m_cfg.table, matchClause(current, unused));
}

// Takes effect at the next open(); rows already read stay as they are. The parameters are bound by
// position, in the order of the question marks in the condition.
void TableView::setSelection(const QString &where, const QVariantList &params)
{
    m_where = where;
    m_whereParams = params;
}

void TableView::open()
{
    // Closing first means that a query that fails leaves the view inactive and not showing rows of
    // the earlier selection.
    if (isOpen())
        close();
    Query q(m_tr, selectSql());
    q.bindAll(m_whereParams);
    q.execute();
    const int n = m_cfg.columns.size();
    // Column types are asked of the first result and kept for later opens. A column the
    // configuration already names as text remains text whatever the engine reports.
    if (!m_typesKnown) {
        for (int i = 0; i < n; ++i) {
            m_isText[i] = m_isText[i] || q.isTextColumn(i);
            m_isBlob[i] = q.isBlobColumn(i);
        }
        m_typesKnown = true;
    }
    // Rows gather in a local list and replace m_rows after the last fetch, so an error halfway
    // through does not leave a partial selection.
    QVector<Row> rows;
    const Values noCalc(m_cfg.calculated.size());
    // Journals repeat the same few texts (banks, categories, counterparts) on many
    // rows: sharing one copy of each keeps a large selection small in memory.
    QVector<QHash<QString, QString>> shared(n);
    // The limit keeps a column whose texts nearly all differ from filling its pool without gain.
    // Once it is reached, texts already pooled are still shared, while new ones keep their own
    // copy.
    constexpr int kMaxShared = 4096;
    while (q.next()) {
        Row r;
        r.values.resize(n);
        for (int i = 0; i < n; ++i) {
            QVariant v = q.value(i);
            if (m_isText[i] && !v.isNull()) {
                QHash<QString, QString> &pool = shared[i];
                const QString s = v.toString();
                auto it = pool.constFind(s);
                if (it != pool.constEnd())
                    v = *it;
                else if (pool.size() < kMaxShared)
                    pool.insert(s, s);
            }
            r.values[i] = std::move(v);
        }
        // Both lists share one buffer until a value is changed, as Qt containers copy on write, so
        // the second set costs little for rows that are not edited.
        r.original = r.values;
        r.calc = noCalc;
        // The counter is not reset between opens, so a key from an earlier reading cannot be
        // mistaken for that of a new row.
        r.key = ++m_lastKey;
        rows.append(std::move(r));
    }
    m_rows = std::move(rows);
    ++m_generation;
    m_snapshot = m_cfg.cached ? m_rows : QVector<Row>();
    m_pending.clear();
    m_state = State::Browse;
    m_current = m_rows.isEmpty() ? -1 : 0;
    runCalc();
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(m_current);
}

void TableView::rearrange(const std::function<bool(int row)> &keep,
                          const std::function<bool(int a, int b)> &less)
{
    // A cached view is refused because its snapshot and pending list are not rearranged here; a
    // later discard would bring back the former order.
    if (m_state != State::Browse || m_cfg.cached)
        throw DbError(QStringLiteral("Le righe possono essere riordinate solo in consultazione."));
    if (!keep && !less) {
        runCalc();
        emit rowsReset();
        return;
    }
    // Sorting works on row numbers and moves nothing yet, so both functions can still read the
    // view by the numbers they are given. If rows A, B, C lose B and C sorts before A, the order
    // goes from 0, 2 to 2, 0, and a current row A moves from 0 to 1.
    std::vector<int> order;
    order.reserve(size_t(m_rows.size()));
    for (int r = 0; r < m_rows.size(); ++r)
        if (!keep || keep(r))
            order.push_back(r);
    if (less)
        std::stable_sort(order.begin(), order.end(), less);
    const quint64 currentKey = m_current >= 0 ? m_rows[m_current].key : 0;
    QVector<Row> rows;
    rows.reserve(qsizetype(order.size()));
    int current = -1;
    for (const int r : order) {
        if (currentKey != 0 && m_rows[r].key == currentKey)
            current = int(rows.size());
        rows.append(std::move(m_rows[r]));
    }
    m_rows = std::move(rows);
    // When the current row was filtered out, the first remaining one takes its place, or none if
    // the list is empty.
    m_current = current >= 0 ? current : (m_rows.isEmpty() ? -1 : 0);
    runCalc();
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void TableView::placeRow(const QVariant &id)
{
    if (m_state != State::Browse || m_cfg.cached)
        throw DbError(QStringLiteral("Le righe possono essere aggiornate solo in consultazione."));
    const int idCol = fieldIndex(QStringLiteral("ID"));
    if (idCol < 0 || idCol >= m_cfg.columns.size())
        return;
    int at = -1;
    for (int r = 0; r < m_rows.size(); ++r)
        if (m_rows[r].values[idCol] == id)
            at = r;
    // Neither the selection nor the view's ordering is applied here: a row outside the condition
    // is still taken in, at its old place or at the end.
    Query q(m_tr, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                      .arg(m_cfg.columns.join(QStringLiteral(", ")), m_cfg.table));
    q.bind(0, id);
    q.execute();
    if (!q.next()) {
        if (at < 0)
            return;
        m_rows.remove(at);
        if (m_current >= m_rows.size())
            m_current = int(m_rows.size()) - 1;
        ++m_generation;
        emit rowsReset();
        emit currentRowChanged(m_current);
        return;
    }
    // A row not yet in the list gets an empty entry with a fresh key first, so that the code below
    // fills new and known rows alike.
    if (at < 0) {
        Row r;
        r.values.resize(m_cfg.columns.size());
        r.calc.resize(m_cfg.calculated.size());
        r.key = ++m_lastKey;
        m_rows.append(r);
        at = int(m_rows.size()) - 1;
    }
    Row &r = m_rows[at];
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        r.values[i] = q.value(i);
    r.original = r.values;
    ++m_generation;
    if (m_calc)
        m_calc(*this, at);
    m_current = at;
    emit rowsReset();
    emit currentRowChanged(m_current);
}

void TableView::forgetRow(const QVariant &id)
{
    // Returns quietly during an edit, because removing a row could shift the one that m_current
    // points at.
    const int idCol = fieldIndex(QStringLiteral("ID"));
    if (idCol < 0 || idCol >= m_cfg.columns.size() || isEditing())
        return;
    for (int r = 0; r < m_rows.size(); ++r) {
        if (m_rows[r].values[idCol] != id)
            continue;
        m_rows.remove(r);
        if (m_current >= m_rows.size())
            m_current = int(m_rows.size()) - 1;
        emit rowsReset();
        emit currentRowChanged(m_current);
        return;
    }
}

// Calculated fields are left out, and a row number out of range gives an empty map.
QVariantMap TableView::rowValues(int row) const
{
    QVariantMap out;
    if (row < 0 || row >= m_rows.size())
        return out;
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        out.insert(m_cfg.columns[i], m_rows[row].values[i]);
    return out;
}

void TableView::runCalc()
{
    if (!m_calc)
        return;
    for (int r = 0; r < m_rows.size(); ++r)
        m_calc(*this, r);
}

// Does not post or apply anything: an edit in progress and changes held back are dropped, so a
// caller that wants them stored must do that first.
void TableView::close()
{
    // Given up, not cleared: a cleared list keeps its capacity, which for a whole
    // journal is tens of megabytes held after the rows are gone.
    disposeInBackground(m_rows);
    ++m_generation;
    m_snapshot = {};
    m_pending.clear();
    m_current = -1;
    m_state = State::Inactive;
    emit rowsReset();
    emit stateChanged();
}

// The ID is copied before open() replaces the rows. If it is not found again, the old position is
// used, limited to the new length: position 5 with four rows left becomes 3.
void TableView::reopen()
{
    const int idCol = fieldIndex(QStringLiteral("ID"));
    const int pos = m_current;
    const QVariant id =
        (m_current >= 0 && idCol >= 0) ? m_rows[m_current].values[idCol] : QVariant();
    open();
    if (!id.isNull() && locate(QStringLiteral("ID"), id))
        return;
    if (pos >= 0 && !m_rows.isEmpty())
        setCurrentRow(qMin(pos, int(m_rows.size()) - 1));
}

void TableView::setCurrentRow(int row)
{
    if (row < -1 || row >= m_rows.size() || row == m_current)
        return;
    // Leaving an edited row stores it. If post() throws, the move does not happen and the edited
    // row stays current.
    if (isEditing())
        post();
    m_current = row;
    emit currentRowChanged(row);
}

// An empty text is what a NULL text field holds for the user: it is stored so.
bool TableView::isEmptyText(int field, const QVariant &v) const
{
    return field < m_isText.size() && m_isText[field] && !v.isNull() &&
           v.typeId() == QMetaType::QString && v.toString().isEmpty();
}

bool TableView::locate(const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        return false;
    // An empty text looked for in a text column counts as NULL, matching the way setValue() stores
    // it.
    const bool wantNull = value.isNull() || isEmptyText(f, value);
    for (int r = 0; r < m_rows.size(); ++r) {
        const QVariant v = this->value(r, f);
        // QVariant compares numbers by value: an int finds the qlonglong read back.
        if (v.isNull() ? wantNull : (!wantNull && v == value)) {
            setCurrentRow(r);
            return true;
        }
    }
    return false;
}

// Calculated fields are numbered after the stored ones: with five columns, the second calculated
// field is 6. Names compare without regard to case, and a stored column wins over a calculated one
// of the same name.
int TableView::fieldIndex(const QString &field) const
{
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        if (m_cfg.columns[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    for (int i = 0; i < m_cfg.calculated.size(); ++i)
        if (m_cfg.calculated[i].compare(field, Qt::CaseInsensitive) == 0)
            return m_cfg.columns.size() + i;
    return -1;
}

bool TableView::isTextField(const QString &field) const
{
    const int f = fieldIndex(field);
    return f >= 0 && f < m_isText.size() && m_isText[f];
}

QVariant TableView::value(const QString &field) const
{
    if (m_current < 0)
        return QVariant();
    return value(m_current, field);
}

QVariant TableView::value(int row, const QString &field) const
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("Campo sconosciuto: %1").arg(field));
    return value(row, f);
}

// A row out of range gives a null value and not an error, whereas the overloads that take a name
// throw on an unknown field.
QVariant TableView::value(int row, int field) const
{
    if (row < 0 || row >= m_rows.size())
        return QVariant();
    const Row &r = m_rows[row];
    const int n = m_cfg.columns.size();
    return field < n ? r.values.value(field) : r.calc.value(field - n);
}

void TableView::requireCurrent() const
{
    if (m_current < 0 || m_current >= m_rows.size())
        throw DbError(QStringLiteral("Nessuna riga corrente in %1.").arg(m_cfg.table));
}

// Calculated fields go to setCalcValue() and do not start an edit. For stored ones the value is
// checked and normalised before edit() is called, so a refused text leaves the view browsing.
void TableView::setValue(const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field);
    if (f < 0)
        throw DbError(QStringLiteral("Campo sconosciuto: %1").arg(field));
    const int n = m_cfg.columns.size();
    if (f >= n) {
        setCalcValue(m_current, field, value);
        return;
    }
    QVariant v = value;
    if (m_isText[f] && !v.isNull()) {
        const QString s = v.toString();
        Win1252::encode(s); // refuse what the archive cannot hold, before it is taken
        v = s.isEmpty() ? QVariant() : QVariant(s);
    }
    if (!isEditing())
        edit();
    requireCurrent();
    Row &r = m_rows[m_current];
    // The null flags are compared too, so that replacing NULL with a value that compares equal to
    // it still counts as a change. When nothing differs no signal goes out, though the view is
    // already in edit state.
    if (r.values[f] == v && r.values[f].isNull() == v.isNull())
        return;
    r.values[f] = v;
    emit fieldChanged(m_cfg.columns[f]);
    emit rowChanged(m_current);
}

// Stored columns and unknown names both come out negative after the subtraction and are ignored.
// No signal is sent, so a calc handler can call this for each row cheaply.
void TableView::setCalcValue(int row, const QString &field, const QVariant &value)
{
    const int f = fieldIndex(field) - m_cfg.columns.size();
    if (row < 0 || row >= m_rows.size() || f < 0)
        return;
    m_rows[row].calc[f] = value;
}

void TableView::setCalcValue(int row, int field, const QVariant &value)
{
    const int f = field - int(m_cfg.columns.size());
    if (row < 0 || row >= m_rows.size() || f < 0 || f >= m_cfg.calculated.size())
        return;
    m_rows[row].calc[f] = value;
}

void TableView::setCalcHandler(std::function<void(TableView &, int)> handler)
{
    m_calc = std::move(handler);
}

void TableView::append()
{
    if (!isOpen())
        open();
    // A row still being edited is stored first; if that fails, no new row is added.
    if (isEditing())
        post();
    Row r;
    r.values.resize(m_cfg.columns.size());
    r.calc.resize(m_cfg.calculated.size());
    r.key = ++m_lastKey;
    m_rows.append(r);
    // Remembered so that cancel() can go back to the row the user was on.
    m_insertedAt = m_current;
    m_current = int(m_rows.size()) - 1;
    m_state = State::Insert;
    emit rowsReset();
    emit stateChanged();
    emit currentRowChanged(m_current);
}

void TableView::edit()
{
    if (isEditing())
        return;
    requireCurrent();
    // The whole row is kept, calculated fields included, for cancel() to put back.
    m_editBackup = m_rows[m_current];
    m_state = State::Edit;
    emit stateChanged();
}

void TableView::execInsert(const Values &v)
{
    Query q(m_tr, insertSql());
    q.bindAll(QVariantList(v.begin(), v.end()));
    q.execute();
}

void TableView::execUpdate(const Values &old, const Values &v)
{
    // New values come first and match values second, following the marks in updateSql().
    QVariantList params(v.begin(), v.end());
    QVariantList match;
    Query q(m_tr, updateSql(old));
    matchClause(old, match);
    q.bindAll(params + match);
    executeMatched(q, old);
}

void TableView::execDelete(const Values &old)
{
    QVariantList match;
    matchClause(old, match);
    Query q(m_tr, deleteSql(old));
    q.bindAll(match);
    executeMatched(q, old);
}

// An update or delete finds its row by every value it was read with: when it finds
// none, or the engine refuses it for another transaction's change, someone else
// changed or deleted the row since. Never a silent success: the caller is told which.
void TableView::executeMatched(Query &q, const Values &old)
{
    // No affected row means the old values no longer match, and rowStillThere() then tells a
    // changed row from a deleted one. A conflict raised by the engine itself is reported as
    // changed without a further query. Either way the message is built from the values the row was
    // read with.
    try {
        q.execute();
        if (q.affectedRows() > 0)
            return;
    } catch (const RowConflictError &) {
        throw RowConflictError(
            RowConflict::text(m_cfg.table, RowConflictError::Kind::Changed, m_cfg.columns, old),
            RowConflictError::Kind::Changed);
    }
    const RowConflictError::Kind kind =
        rowStillThere(old) ? RowConflictError::Kind::Changed : RowConflictError::Kind::Gone;
    throw RowConflictError(RowConflict::text(m_cfg.table, kind, m_cfg.columns, old), kind);
}

bool TableView::rowStillThere(const Values &old) const
{
    const int id = fieldIndex(QStringLiteral("ID"));
    if (id < 0 || id >= m_cfg.columns.size() || old.value(id).isNull())
        return true; // no key to tell by: say changed, the gentler of the two
    // This runs while a conflict is being reported, so a failing count is answered with "still
    // there" and does not hide the conflict behind another error.
    try {
        return Query::scalar(
                   m_tr, QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID = ?").arg(m_cfg.table),
                   {old.value(id)})
                   .toInt() > 0;
    } catch (const DbError &) {
        return true;
    }
}

// Looks the row up by the ID it was read with, because the edit may have altered the ID among the
// present values.
bool TableView::reloadCurrent()
{
    requireCurrent();
    const int id = fieldIndex(QStringLiteral("ID"));
    Row &r = m_rows[m_current];
    if (id < 0 || id >= m_cfg.columns.size() || r.original.value(id).isNull())
        return false;
    Query q(m_tr, QStringLiteral("SELECT %1 FROM %2 WHERE ID = ?")
                      .arg(m_cfg.columns.join(QStringLiteral(", ")), m_cfg.table));
    q.bind(0, r.original.value(id));
    q.execute();
    if (!q.next())
        return false;
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        r.values[i] = q.value(i);
    r.original = r.values;
    // The backup moves along with the reload, so a later cancel() returns to what the archive
    // holds now and not to the outdated values.
    m_editBackup = r;
    emit rowChanged(m_current);
    // An empty field name stands for the whole row; cancel() uses it in the same way.
    emit fieldChanged(QString());
    return true;
}

// A key has at most one pending change, since post() and remove() fold later ones into it, so the
// first hit is enough.
int TableView::pendingFor(quint64 key) const
{
    for (int i = 0; i < m_pending.size(); ++i)
        if (m_pending[i].key == key)
            return i;
    return -1;
}

// Reads the row just written back from the archive, so the view holds exactly what
// was stored (a FLOAT keeps only single precision) and later matches find it.
void TableView::refreshCurrent()
{
    Row &r = m_rows[m_current];
    QVariantList match;
    matchClause(r.values, match);
    Query q(m_tr, refreshSql(r.values));
    q.bindAll(match);
    q.execute();
    // If the row cannot be found by its new values, the view keeps those it was written with. Blob
    // columns also keep the value in memory.
    if (!q.next())
        return;
    for (int i = 0; i < m_cfg.columns.size(); ++i)
        if (!m_isBlob[i])
            r.values[i] = q.value(i);
}

void TableView::post()
{
    if (!isEditing())
        return;
    requireCurrent();
    Row &r = m_rows[m_current];
    if (m_cfg.cached) {
        // A row already waiting keeps one change: the archive's old values, the new ones.
        const int at = m_state == State::Edit ? pendingFor(r.key) : -1;
        // The kind and the old values stay untouched. A field posted as 20 and then as 30 over a
        // stored 10 remains one update from 10 to 30, and a new row edited again remains one
        // insert.
        if (at >= 0)
            m_pending[at].values = r.values;
        else if (m_state == State::Insert)
            m_pending.append({Pending::Insert, r.key, {}, r.values});
        else
            m_pending.append({Pending::Update, r.key, r.original, r.values});
    } else {
        // A failing statement or commit leaves the view editing, nothing stored.
        const bool inserting = m_state == State::Insert;
        // A view that commits every change at once: if the statement or the commit
        // fails, the change is taken back, so the archive, the view and a retry of the
        // same change all agree.
        std::optional<WriteGuard> write;
        if (m_cfg.commitAtOnce)
            write.emplace(m_tr);
        emit aboutToWrite(inserting ? Values() : r.original, r.values);
        if (inserting)
            execInsert(r.values);
        else
            execUpdate(r.original, r.values);
        // Goes out before the commit, so a listener must not take it as a sign that the change is
        // final.
        emit written();
        try {
            refreshCurrent();
        } catch (const DbError &) {
            // The row is written; it keeps the values it was written with.
        }
        // The commit comes before the state and the original values change: if it throws, the view
        // is still editing and a retry matches against the old values.
        if (write)
            write->commit();
    }
    m_state = State::Browse;
    // The row now stands in the archive (or in the cache) with these values.
    r.original = r.values;
    emit rowChanged(m_current);
    emit stateChanged();
    if (m_cfg.commitAtOnce)
        m_tr.start();
}

void TableView::cancel()
{
    if (m_state == State::Insert) {
        m_rows.remove(m_current);
        // Goes back to the row left by append(), kept within the list. A remembered -1, from when
        // there was no current row, becomes 0 if rows exist.
        m_current = m_rows.isEmpty() ? -1 : qBound(0, m_insertedAt, int(m_rows.size()) - 1);
        m_state = State::Browse;
        emit rowsReset();
        emit stateChanged();
        emit currentRowChanged(m_current);
    } else if (m_state == State::Edit) {
        m_rows[m_current] = m_editBackup;
        m_state = State::Browse;
        emit rowChanged(m_current);
        emit stateChanged();
        emit fieldChanged(QString());
    }
}

void TableView::remove()
{
    if (m_state == State::Insert) {
        cancel();
        return;
    }
    // Dropping the edit first means that a delete that fails leaves the row browsing with its
    // former values.
    if (m_state == State::Edit)
        cancel();
    requireCurrent();
    const Row &r = m_rows[m_current];
    if (m_cfg.cached) {
        // A waiting insert simply vanishes, a waiting update turns into a delete that keeps the
        // archive's old values, and a row with nothing waiting gets a new delete entry.
        const int at = pendingFor(r.key);
        if (at >= 0 && m_pending[at].kind == Pending::Insert)
            m_pending.remove(at); // never reached the archive: nothing to delete there
        else if (at >= 0)
            m_pending[at] = {Pending::Delete, r.key, m_pending[at].old, {}};
        else
            m_pending.append({Pending::Delete, r.key, r.original, {}});
    } else {
        std::optional<WriteGuard> write;
        if (m_cfg.commitAtOnce)
            write.emplace(m_tr);
        emit aboutToWrite(r.original, Values());
        // Runs before the row leaves m_rows, so an error from the statement or the commit keeps it
        // in the view.
        execDelete(r.original);
        emit written();
        if (write)
            write->commit();
    }
    m_rows.remove(m_current);
    // The next row moves up into the freed position. Deleting the last of three turns 2 into 1,
    // and deleting a sole row turns 0 into -1.
    if (m_current >= m_rows.size())
        m_current = int(m_rows.size()) - 1;
    emit rowsReset();
    emit currentRowChanged(m_current);
    if (m_cfg.commitAtOnce)
        m_tr.start();
}

void TableView::applyUpdates()
{
    writeUpdates();
    settleUpdates();
}

// Makes the present rows the state that discardUpdates() returns to. Calling it before the commit
// stands would lose the changes if the commit then failed.
void TableView::settleUpdates()
{
    if (!m_cfg.cached)
        return;
    m_pending.clear();
    m_snapshot = m_rows;
}

void TableView::writeUpdates()
{
    if (isEditing())
        post();
    if (m_pending.isEmpty())
        return;
    // New rows go in last: a row matched by an update or delete of another row must
    // be one that was there before, never a new row that happens to have its values.
    const QString savepoint = QStringLiteral("TACCURO_APPLY");
    // The savepoint limits the undo to this batch, leaving earlier work in the same transaction in
    // place.
    Query::run(m_tr, QStringLiteral("SAVEPOINT ") + savepoint);
    try {
        for (const Pending &p : std::as_const(m_pending)) {
            if (p.kind == Pending::Update)
                execUpdate(p.old, p.values);
            else if (p.kind == Pending::Delete)
                execDelete(p.old);
        }
        for (const Pending &p : std::as_const(m_pending))
            if (p.kind == Pending::Insert)
                execInsert(p.values);
    } catch (const DbError &) {
        // A failing rollback is swallowed so that the error passed on is the one that stopped the
        // batch.
        try {
            Query::run(m_tr, QStringLiteral("ROLLBACK TO SAVEPOINT ") + savepoint);
        } catch (const DbError &) {
        }
        throw;
    }
    try {
        Query::run(m_tr, QStringLiteral("RELEASE SAVEPOINT ") + savepoint);
    } catch (const DbError &) {
        // The changes are written; a savepoint left over is replaced by the next one.
    }
}

// An edit in progress is cancelled in a view of either kind; the rest concerns cached views with
// changes waiting.
void TableView::discardUpdates()
{
    if (isEditing())
        cancel();
    if (!m_cfg.cached || m_pending.isEmpty())
        return;
    m_rows = m_snapshot;
    m_pending.clear();
    // The position is kept, not the row: at 6 with five rows restored, the current row becomes 4.
    m_current = m_rows.isEmpty() ? -1 : qBound(0, m_current, int(m_rows.size()) - 1);
    emit rowsReset();
    emit currentRowChanged(m_current);
}
