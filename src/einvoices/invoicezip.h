#pragma once

#include <QByteArray>
#include <QList>
#include <QString>

// The members of a zip file of invoices, read with libzip, within limits that keep a
// hostile file from filling the memory: how many members, how large each may expand
// (counted while it expands, whatever its header claims), how large all together.
// A zip inside the zip is not opened.
namespace InvoiceZip {

struct Limits
{
    int members = 5000;
    qint64 memberBytes = 10 * 1024 * 1024;
    qint64 totalBytes = 300 * 1024 * 1024;
};

struct Member
{
    QString name;
    QByteArray bytes;
    QString error; // Italian; why the member was not taken out
};

struct Result
{
    QList<Member> members; // folders left out
    QString error;         // the zip as a whole could not be read

    bool ok() const { return error.isEmpty(); }
};

// True when the bytes start like a zip file.
bool looksLikeZip(const QByteArray &bytes);

Result read(const QByteArray &zip, const Limits &limits = Limits());

} // namespace InvoiceZip
