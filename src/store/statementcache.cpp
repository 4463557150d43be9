/*
 * Keeps prepared statements by SQL text and frees them when their handle goes. A caller takes a
 * handle out, runs it and gives it back with its generation; clearing raises the generation, so a
 * handle that was out meanwhile is recognised on return and not kept.
 */
#include "store/statementcache.h"

#include "store/firebird.h"

using namespace Firebird;

PreparedStatement::~PreparedStatement()
{
    if (abandoned)
        return;
    Fb::Status s;
    if (stmt) {
        try {
            stmt->free(&s); // releases the interface
        } catch (const FbException &) {
            // A failed free leaves the reference held, so it is dropped here; after a successful
            // one this would release twice.
            stmt->release();
        }
    }
    if (inMeta)
        inMeta->release();
    if (outMeta)
        outMeta->release();
}

namespace {

// Skips leading spaces and brackets, so "(select 1" gives SELECT; a text starting with any other
// non-letter gives an empty word.
QString firstWord(const QString &sql)
{
    qsizetype from = 0;
    while (from < sql.size() && (sql[from].isSpace() || sql[from] == QLatin1Char('(')))
        ++from;
    qsizetype to = from;
    while (to < sql.size() && sql[to].isLetter())
        ++to;
    return sql.mid(from, to - from).toUpper();
}

} // namespace

bool StatementCache::keepable(const QString &sql)
{
    static const QStringList words{
        QStringLiteral("SELECT"),    QStringLiteral("WITH"),    QStringLiteral("INSERT"),
        QStringLiteral("UPDATE"),    QStringLiteral("DELETE"),  QStringLiteral("MERGE"),
        QStringLiteral("SAVEPOINT"), QStringLiteral("RELEASE"), QStringLiteral("ROLLBACK")};
    return words.contains(firstWord(sql));
}

bool StatementCache::changesMetadata(const QString &sql)
{
    static const QStringList words{QStringLiteral("CREATE"),  QStringLiteral("ALTER"),
                                   QStringLiteral("DROP"),    QStringLiteral("RECREATE"),
                                   QStringLiteral("COMMENT"), QStringLiteral("GRANT"),
                                   QStringLiteral("REVOKE"),  QStringLiteral("DECLARE"),
                                   QStringLiteral("SET"),     QStringLiteral("EXECUTE")};
    return words.contains(firstWord(sql));
}

StatementCache::Handle StatementCache::take(const QString &sql)
{
    const auto it = m_kept.find(sql);
    if (it == m_kept.end())
        return nullptr;
    // The entry leaves the map, so a statement in use is never handed out twice.
    Handle h = std::move(it->second);
    m_kept.erase(it);
    return h;
}

void StatementCache::keep(const QString &sql, Handle statement, quint64 generation)
{
    // Marked before the return below destroys it. If clear(false) raised the generation from 3 to
    // 4, a handle of 3 is dropped without an engine call; after a plain clear it is freed on the
    // engine.
    if (generation < m_answeringSince)
        statement->abandoned = true;
    if (generation != m_generation || m_kept.count(sql))
        return; // freed here
    if (m_kept.size() >= kMost)
        m_kept.clear();
    m_kept.emplace(sql, std::move(statement));
}

void StatementCache::clear(bool answers)
{
    ++m_generation;
    if (!answers) {
        m_answeringSince = m_generation;
        // Must precede m_kept.clear(), whose destructors read the flag.
        for (auto &kept : m_kept)
            kept.second->abandoned = true;
    }
    m_kept.clear();
}
