#pragma once

#include <QHash> // std::hash of QString, before the map
#include <QString>

#include <memory>
#include <unordered_map>
#include <vector>

namespace Firebird {
class IStatement;
class IMessageMetadata;
} // namespace Firebird

// One parameter or result column of a prepared statement, as the engine describes it.
struct StatementColumn
{
    unsigned type = 0;
    int subType = 0;
    int scale = 0;
    unsigned length = 0;
    unsigned offset = 0;
    unsigned nullOffset = 0;
    unsigned charSet = 0;
    QString name;
};

// A statement the engine prepared on one attachment, its messages described.
struct PreparedStatement
{
    PreparedStatement() = default;
    PreparedStatement(const PreparedStatement &) = delete;
    PreparedStatement &operator=(const PreparedStatement &) = delete;
    // Frees the statement on the engine; when that fails (the attachment is gone)
    // only the handles are let go. One of a connection to a server that no longer
    // answers is left alone: any call on it would wait for that server.
    ~PreparedStatement();
    bool abandoned = false;

    Firebird::IStatement *stmt = nullptr;
    Firebird::IMessageMetadata *inMeta = nullptr;
    Firebird::IMessageMetadata *outMeta = nullptr;
    bool hasCursor = false;
    unsigned outLength = 0;
    std::vector<StatementColumn> params;
    std::vector<StatementColumn> cols;
};

// The statements prepared on one attachment, kept by their SQL text so that the next
// statement of the same text runs without being prepared and described again (a
// journal entry's save runs about nine, an import the same insert for every row).
// A handle belongs to its attachment and describes the tables as they were when it
// was prepared: the whole cache goes before the attachment is detached and whenever
// this connection changes the archive's metadata, and a statement whose run failed
// is never kept (the engine may have found it no longer valid).
class StatementCache final
{
public:
    using Handle = std::unique_ptr<PreparedStatement>;

    // Whether statements of this text may be kept (reads, writes of rows, savepoints)
    // and whether running it changes metadata, which empties the cache first.
    static bool keepable(const QString &sql);
    static bool changesMetadata(const QString &sql);

    // A statement of this text prepared before, or null.
    Handle take(const QString &sql);
    // Keeps a statement for the next of the same text, given back with the cache's
    // generation it was taken or prepared in: one from before a clear is freed.
    void keep(const QString &sql, Handle statement, quint64 generation);
    quint64 generation() const { return m_generation; }
    // `answers`: whether the attachment still answers, so that its statements can be
    // freed on the engine (not after a lost server connection).
    void clear(bool answers = true);

private:
    // A bound against a caller that builds texts with their values inside.
    static constexpr size_t kMost = 256;
    std::unordered_map<QString, Handle> m_kept;
    quint64 m_generation = 0;
    quint64 m_answeringSince = 0; // statements of older generations are abandoned
};
