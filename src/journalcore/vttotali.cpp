/*
 * Keeps the register's rows in memory as parallel columns, expected in order of date, then ID,
 * with exact sums of five amounts and the two running balances in integer millionths. Copies share
 * one Data until a method about to change it calls detach() or starts a new one. Rows arrive whole
 * through setRows(), or through reserve(), append() and squeeze(); later, single entries are
 * inserted, replaced or removed in place. Those edits update the sums but leave the other rows'
 * balances alone, so runBalances() has to follow from the first place changed.
 */
#include "journalcore/vttotali.h"

#include "journalcore/journalmoney.h"

#include <algorithm>
#include <limits>
#include <stdexcept>

using JournalMoney::Micros;

using JournalMoney::micros;

namespace {

// A day as a number that sorts like the dates; an entry without a date sorts first,
// as QDate's own order has it.
constexpr qint32 kNoDay = std::numeric_limits<qint32>::min();

// The Julian day number: 1 January 2000 gives 2451545 and the next day 2451546, so comparing
// integers compares dates.
qint32 dayOf(const QDate &d)
{
    return d.isValid() ? qint32(d.toJulianDay()) : kNoDay;
}

QDate dateOf(qint32 day)
{
    return day == kNoDay ? QDate() : QDate::fromJulianDay(day);
}

// Room for a few more rows at a time: a save with a million rows shown must not
// double every column.
template <typename T> void makeRoom(std::vector<T> &v)
{
    // Grows only a full column, by 64 places or a 64th of its size, whichever is more: 1,000 rows
    // make room for 64 more, 1,000,000 rows for 15,625.
    if (v.size() == v.capacity())
        v.reserve(v.size() + std::max<size_t>(64, v.size() / 64));
}

} // namespace

// The columns behind one or more VTTotali. Place i means the same row in each of them, so an
// insertion or removal has to touch them all.
struct VTTotali::Data
{
    // The indexes into `names`; insertRow() lists its three numbers in this same order.
    enum Name { Counterpart, Bank, Category, NameCount };

    std::vector<qint32> ids;
    std::vector<qint32> days;
    // In millionths, as the balances are summed: a balance runs by integer additions.
    std::vector<Micros> amounts[AmountCount];
    // The operations: each row's characters in `text`, from its start, its length long.
    std::vector<char16_t> text;
    std::vector<quint32> textStart;
    std::vector<quint32> textLength;
    size_t textUnused = 0; // characters of rows gone or changed
    // The repeating names, by number into `nameList` (0 is the empty name).
    std::vector<qint32> names[NameCount];
    // Starts with the empty name at 0, which nameNumber() returns without a lookup, so `nameIndex`
    // has no entry for it. Names are never taken out, even when their last row goes, so a number
    // stays valid as long as this Data.
    std::vector<QString> nameList{QString()};
    QHash<QString, qint32> nameIndex;
    // Each amount's lowest and highest (0 included), once asked for: kept as rows
    // come and change, forgotten only when a row at an edge goes or shrinks, so that
    // the grid's widths after a save need no pass over a million rows.
    struct Range
    {
        Micros low = 0;
        Micros high = 0;
        bool known = false;
    };
    Range ranges[AmountCount];

    void widen(int which, Micros v)
    {
        Range &r = ranges[which];
        r.low = std::min(r.low, v);
        r.high = std::max(r.high, v);
    }
    // A value that goes: the range may shrink when it stood at an edge.
    void forget(int which, Micros v)
    {
        // A zero cannot be an edge that shrinks, since 0 always counts as inside. With amounts 5
        // and 9 the high is 9: removing the 5 keeps the range, removing the 9 makes the next
        // range() scan again and find 5.
        Range &r = ranges[which];
        if (r.known && v != 0 && (v == r.low || v == r.high))
            r.known = false;
    }

    // The sums of the five amounts, exact, and the totals shown from them.
    Micros sums[DareB + 1] = {};
    Totals totals;

    void takeSums()
    {
        totals.count = size();
        totals.FuoriCassa = JournalMoney::amount(sums[FuoriCassa]);
        totals.AvereC = JournalMoney::amount(sums[AvereC]);
        totals.DareC = JournalMoney::amount(sums[DareC]);
        totals.AvereB = JournalMoney::amount(sums[AvereB]);
        totals.DareB = JournalMoney::amount(sums[DareB]);
    }

    int size() const { return int(ids.size()); }

    qint32 nameNumber(const QString &name)
    {
        if (name.isEmpty())
            return 0;
        const auto it = nameIndex.constFind(name);
        if (it != nameIndex.constEnd())
            return it.value();
        const auto n = qint32(nameList.size());
        nameList.push_back(name);
        nameIndex.insert(name, n);
        return n;
    }

    void storeText(const QString &s, quint32 &start, quint32 &length)
    {
        // Starts are 32-bit offsets, so the text must stay within what a quint32 can count.
        // Dropping the unused characters is tried first, and the call throws only if that does not
        // free enough.
        if (text.size() + size_t(s.size()) > std::numeric_limits<quint32>::max())
            compactText();
        if (text.size() + size_t(s.size()) > std::numeric_limits<quint32>::max())
            throw std::length_error("the operations' texts of the register exceed 4G characters");
        // New characters go at the end whatever the row's place, so the texts are not in row order
        // after an insertion in the middle or a replacement.
        start = quint32(text.size());
        length = quint32(s.size());
        const auto *chars = reinterpret_cast<const char16_t *>(s.utf16());
        text.insert(text.end(), chars, chars + s.size());
    }

    // The texts of the rows shown, without those of rows gone, once they are many.
    void compactText()
    {
        // Copies the texts in row order and moves each start to its new offset. It reads the start
        // and length of every row in `ids`, so it may run only while these columns agree in size:
        // before a row's insertion begins or after its removal is complete.
        std::vector<char16_t> kept;
        kept.reserve(text.size() - textUnused);
        for (size_t i = 0; i < ids.size(); ++i) {
            const quint32 start = textStart[i];
            textStart[i] = quint32(kept.size());
            kept.insert(kept.end(), text.begin() + start, text.begin() + start + textLength[i]);
        }
        text.swap(kept);
        textUnused = 0;
    }

    void reserve(size_t n)
    {
        ids.reserve(n);
        days.reserve(n);
        for (auto &a : amounts)
            a.reserve(n);
        textStart.reserve(n);
        textLength.reserve(n);
        for (auto &c : names)
            c.reserve(n);
    }

    void insertAt(size_t at, const Row &r, bool appending = false)
    {
        // Room first, so a failure to find it leaves every column as it was; a reader
        // appending rows grows the columns as vectors do, squeeze() trims them after.
        if (!appending)
            growAll();
        insertRow(at, r);
    }

    void growAll()
    {
        makeRoom(ids);
        makeRoom(days);
        for (auto &a : amounts)
            makeRoom(a);
        makeRoom(textStart);
        makeRoom(textLength);
        for (auto &c : names)
            makeRoom(c);
    }

    void insertRow(size_t at, const Row &r)
    {
        // The text, the name numbers and the converted amounts are ready before the first column
        // changes. After growAll() the inserts below find room already there, so they cannot stop
        // halfway with columns of different lengths.
        quint32 start = 0, length = 0;
        storeText(r.Operazione, start, length);
        const qint32 numbers[NameCount] = {nameNumber(r.Controparte), nameNumber(r.Banca),
                                           nameNumber(r.Gruppo)};
        // Must follow the order of the Amount values, since the index here picks the column in
        // `amounts`; replaceAt() has a like list.
        const Micros values[AmountCount] = {
            micros(r.FuoriCassa), micros(r.AvereC),     micros(r.DareC),     micros(r.AvereB),
            micros(r.DareB),      micros(r.SaldoCassa), micros(r.SaldoBanca)};
        const auto pos = [at](auto &v) { return v.begin() + qsizetype(at); };
        ids.insert(pos(ids), r.Id);
        days.insert(pos(days), dayOf(r.Data));
        for (int i = 0; i < AmountCount; ++i)
            amounts[i].insert(pos(amounts[i]), values[i]);
        for (int i = 0; i < AmountCount; ++i)
            widen(i, values[i]);
        textStart.insert(pos(textStart), start);
        textLength.insert(pos(textLength), length);
        for (int i = 0; i < NameCount; ++i)
            names[i].insert(pos(names[i]), numbers[i]);
    }

    void addSums(size_t at, int sign)
    {
        // Stops at DareB: the balances are running figures, and adding them up would mean nothing.
        // The row must be in its columns when this runs, whether its amounts are added (1) or
        // taken off (-1).
        for (int i = FuoriCassa; i <= DareB; ++i)
            sums[i] += sign * amounts[i][at];
        takeSums();
    }

    void removeAt(size_t at)
    {
        const auto pos = [at](auto &v) { return v.begin() + qsizetype(at); };
        // Before the erasures, as the sums, the unused text and the ranges all need the values of
        // the row that goes.
        addSums(at, -1);
        textUnused += textLength[at];
        for (int i = 0; i < AmountCount; ++i)
            forget(i, amounts[i][at]);
        ids.erase(pos(ids));
        days.erase(pos(days));
        for (auto &a : amounts)
            a.erase(pos(a));
        textStart.erase(pos(textStart));
        textLength.erase(pos(textLength));
        for (auto &c : names)
            c.erase(pos(c));
        takeSums(); // the count, now the row is gone
        // Compacts only when more than 1,048,576 characters are unused and they are over half the
        // text, so a copy of the whole text is not paid at each removal.
        if (textUnused > (1u << 20) && textUnused > text.size() / 2)
            compactText();
    }
};

VTTotali::VTTotali() : d(std::make_shared<Data>()) {}
VTTotali::~VTTotali() = default;
VTTotali::VTTotali(const VTTotali &) = default;
VTTotali &VTTotali::operator=(const VTTotali &) = default;
// The source gets new empty columns, because the methods use `d` without testing it for null.
VTTotali::VTTotali(VTTotali &&o) noexcept : d(std::move(o.d))
{
    o.d = std::make_shared<Data>();
}
VTTotali &VTTotali::operator=(VTTotali &&o) noexcept
{
    // The source takes over this object's former rows instead of being emptied.
    std::swap(d, o.d);
    return *this;
}

VTTotali::Data &VTTotali::detach()
{
    // The copy has the same rows at the same places, so an index found before the call still
    // holds; a reference into the old columns does not reach the new ones.
    if (d.use_count() > 1)
        d = std::make_shared<Data>(*d);
    return *d;
}

void VTTotali::setRows(const QVector<Row> &rows)
{
    auto fresh = std::make_shared<Data>();
    fresh->reserve(size_t(rows.size()));
    d = std::move(fresh);
    // The rows are stored in the order given and with the balances they carry. The totals are
    // summed once at the end, not row by row.
    for (const Row &r : rows)
        d->insertAt(d->ids.size(), r);
    computeTotals();
}

void VTTotali::reserve(int count)
{
    // Unlike a vector's reserve, this drops the rows present: it begins a new filling. Other
    // copies sharing the old columns keep them.
    if (d.use_count() > 1 || !d->ids.empty())
        d = std::make_shared<Data>();
    d->reserve(size_t(std::max(0, count)));
    computeTotals();
}

void VTTotali::append(const Row &row)
{
    // The row goes last without a check of its order, so the caller must append by date, then ID;
    // placeOf() searches by halves and relies on it.
    Data &data = detach();
    data.insertAt(data.ids.size(), row, true);
    data.addSums(data.ids.size() - 1, 1);
}

void VTTotali::squeeze()
{
    Data &data = detach();
    const auto trim = [](auto &v) {
        // Leaves the spare room makeRoom() would give, so the next insertion need not reallocate.
        // A column of 1,000,000 with room for 2,000,000 is cut to 1,015,689. Columns are copied
        // one after the other, which limits the extra memory to one column at a time.
        if (v.capacity() > v.size() + v.size() / 64 + 64) {
            std::remove_reference_t<decltype(v)> kept;
            kept.reserve(v.size() + v.size() / 64 + 64);
            kept.insert(kept.end(), v.begin(), v.end());
            v.swap(kept);
        }
    };
    trim(data.ids);
    trim(data.days);
    for (auto &a : data.amounts)
        trim(a);
    trim(data.text);
    trim(data.textStart);
    trim(data.textLength);
    for (auto &c : data.names)
        trim(c);
}

void VTTotali::computeTotals()
{
    // Every caller has the columns to itself by now (detach(), or new ones).
    Data &data = *d;
    for (int a = FuoriCassa; a <= DareB; ++a) {
        data.sums[a] = 0;
        for (const Micros v : data.amounts[a])
            data.sums[a] += v;
    }
    data.takeSums();
}

int VTTotali::indexOf(int id) const
{
    // A scan from the start: the rows are ordered by date first, so the IDs alone are not sorted.
    const auto &ids = d->ids;
    const auto it = std::find(ids.begin(), ids.end(), id);
    return it == ids.end() ? -1 : int(it - ids.begin());
}

int VTTotali::removeEntry(int id)
{
    const int i = indexOf(id);
    if (i < 0)
        return -1;
    // The rows that follow keep balances that still count this entry; runBalances() from the place
    // returned corrects them.
    detach().removeAt(size_t(i));
    return i;
}

int VTTotali::placeOf(const Row &row) const
{
    // Date, then ID: the journal's order.
    const Data &data = *d;
    const qint32 day = dayOf(row.Data);
    size_t lo = 0, hi = data.ids.size();
    // Finds the first row that does not sort before the new one. With IDs 3 and 7 on the same day,
    // ID 5 gets place 1: 7 is not before it, 3 is.
    while (lo < hi) {
        const size_t mid = (lo + hi) / 2;
        const bool before = data.days[mid] != day ? data.days[mid] < day : data.ids[mid] < row.Id;
        if (before)
            lo = mid + 1;
        else
            hi = mid;
    }
    return int(lo);
}

int VTTotali::insertEntry(const Row &row)
{
    // An ID already present is not looked for and would appear twice; replaceEntry() is the call
    // for an entry that may be there.
    const int at = placeOf(row);
    Data &data = detach();
    data.insertAt(size_t(at), row);
    data.addSums(size_t(at), 1);
    return at;
}

bool VTTotali::replaceAt(int index, const Row &row)
{
    // The range test comes first because id() throws for an index outside the rows; replaceEntry()
    // passes -1 for an unknown ID and counts on a plain false.
    if (index < 0 || index >= size() || id(index) != row.Id)
        return false;
    // Its place holds when it still sorts between its neighbours.
    const qint32 day = dayOf(row.Data);
    const auto before = [&](size_t i) {
        return d->days[i] != day ? d->days[i] < day : d->ids[i] < row.Id;
    };
    const auto at = size_t(index);
    if ((at > 0 && !before(at - 1)) || (at + 1 < d->ids.size() && before(at + 1)))
        return false;
    Data &data = detach();
    // The old amounts leave the sums before they are overwritten, and the new ones enter after.
    data.addSums(at, -1);
    data.textUnused += data.textLength[at];
    data.storeText(row.Operazione, data.textStart[at], data.textLength[at]);
    data.days[at] = day;
    data.names[Data::Counterpart][at] = data.nameNumber(row.Controparte);
    data.names[Data::Bank][at] = data.nameNumber(row.Banca);
    data.names[Data::Category][at] = data.nameNumber(row.Gruppo);
    const double values[AmountCount] = {row.FuoriCassa, row.AvereC,     row.DareC,     row.AvereB,
                                        row.DareB,      row.SaldoCassa, row.SaldoBanca};
    for (int i = 0; i < AmountCount; ++i) {
        data.forget(i, data.amounts[i][at]);
        data.amounts[i][at] = micros(values[i]);
        data.widen(i, data.amounts[i][at]);
    }
    data.addSums(at, 1);
    if (data.textUnused > (1u << 20) && data.textUnused > data.text.size() / 2)
        data.compactText();
    return true;
}

int VTTotali::replaceEntry(const Row &row)
{
    const int at = indexOf(row.Id);
    if (replaceAt(at, row))
        return at;
    const int removed = removeEntry(row.Id);
    const int inserted = insertEntry(row);
    // The first place whose row or balance may differ: an entry moved from 7 to 3, or from 3 to 7,
    // gives 3, and the rows in between have shifted. An entry that was not there gives its new
    // place.
    return removed < 0 ? inserted : std::min(removed, inserted);
}

void VTTotali::runBalances(int from, qint64 cash, qint64 bank)
{
    if (from < 0 || from >= size())
        return;
    Data &data = detach();
    auto &saldoC = data.amounts[SaldoCassa];
    auto &saldoB = data.amounts[SaldoBanca];
    // The balances passed in, in millionths, count only from row 0; further down, the row before
    // already holds the sum so far, and must be right.
    if (from > 0) {
        cash = saldoC[size_t(from) - 1];
        bank = saldoB[size_t(from) - 1];
    }
    const auto &inC = data.amounts[AvereC], &outC = data.amounts[DareC];
    const auto &inB = data.amounts[AvereB], &outB = data.amounts[DareB];
    for (size_t i = size_t(from); i < data.ids.size(); ++i) {
        // From an opening of 100,000,000 (100.00), a row with AvereC 50.00 gives 150,000,000 and a
        // next one with DareC 20.00 gives 130,000,000. FuoriCassa enters neither balance.
        cash += inC[i] - outC[i];
        bank += inB[i] - outB[i];
        data.forget(SaldoCassa, saldoC[i]);
        data.forget(SaldoBanca, saldoB[i]);
        saldoC[i] = cash;
        saldoB[i] = bank;
        data.widen(SaldoCassa, cash);
        data.widen(SaldoBanca, bank);
    }
}

QVector<VTTotali::Row> VTTotali::rows() const
{
    QVector<Row> out;
    out.reserve(size());
    for (int i = 0; i < size(); ++i)
        out.append(row(i));
    return out;
}

VTTotali::Row VTTotali::row(int index) const
{
    Row r;
    r.Id = id(index);
    r.Data = date(index);
    r.Operazione = operation(index);
    r.Controparte = counterpart(index);
    // Not stored in a column but joined again here, so whatever a caller put in this member of a
    // row it passed in is not kept.
    r.OperazioneControparte = r.Operazione + QStringLiteral(" - ") + r.Controparte;
    r.Banca = bank(index);
    r.Gruppo = category(index);
    r.FuoriCassa = amount(index, FuoriCassa);
    r.AvereC = amount(index, AvereC);
    r.DareC = amount(index, DareC);
    r.AvereB = amount(index, AvereB);
    r.DareB = amount(index, DareB);
    r.SaldoCassa = amount(index, SaldoCassa);
    r.SaldoBanca = amount(index, SaldoBanca);
    return r;
}

int VTTotali::size() const
{
    return d->size();
}

const VTTotali::Totals &VTTotali::totals() const
{
    // A reference into the current columns: copy the totals first if they are needed across a
    // change of the rows.
    return d->totals;
}

int VTTotali::id(int index) const
{
    return d->ids.at(size_t(index));
}

QDate VTTotali::date(int index) const
{
    return dateOf(d->days.at(size_t(index)));
}

std::pair<double, double> VTTotali::range(Amount which) const
{
    // 0 is always inside: an empty amount shows as nothing, a balance as 0,00.
    Data::Range &r = d->ranges[which];
    // The result is cached even though the method is const, and copies sharing these columns share
    // it too.
    if (!r.known) {
        Micros low = 0, high = 0;
        for (const Micros v : d->amounts[which]) {
            low = v < low ? v : low;
            high = v > high ? v : high;
        }
        r = {low, high, true};
    }
    return {JournalMoney::amount(r.low), JournalMoney::amount(r.high)};
}

double VTTotali::amount(int index, Amount which) const
{
    return JournalMoney::amount(d->amounts[which].at(size_t(index)));
}

QString VTTotali::operation(int index) const
{
    const size_t i = size_t(index);
    // Copies the characters out, so the string stays good when the text later grows or is
    // compacted.
    return QString(reinterpret_cast<const QChar *>(d->text.data() + d->textStart.at(i)),
                   qsizetype(d->textLength.at(i)));
}

QString VTTotali::counterpart(int index) const
{
    // The row index is checked by at(), which throws outside the rows; the name number needs no
    // check, as nameNumber() gave it.
    return d->nameList[size_t(d->names[Data::Counterpart].at(size_t(index)))];
}

QString VTTotali::bank(int index) const
{
    return d->nameList[size_t(d->names[Data::Bank].at(size_t(index)))];
}

QString VTTotali::category(int index) const
{
    return d->nameList[size_t(d->names[Data::Category].at(size_t(index)))];
}

qint64 VTTotali::bytesUsed() const
{
    const Data &data = *d;
    // Counts capacities, not sizes, so room reserved but not yet filled is included.
    const size_t columns =
        data.ids.capacity() * sizeof(qint32) + data.days.capacity() * sizeof(qint32) +
        data.text.capacity() * sizeof(char16_t) +
        (data.textStart.capacity() + data.textLength.capacity()) * sizeof(quint32);
    auto bytes = qint64(columns);
    for (const auto &a : data.amounts)
        bytes += qint64(a.capacity() * sizeof(Micros));
    for (const auto &c : data.names)
        bytes += qint64(c.capacity() * sizeof(qint32));
    for (const QString &n : data.nameList)
        bytes += qint64(sizeof(QString)) + n.size() * 2;
    // The index's strings share their characters with `nameList`, already counted above, so only
    // its entries are added.
    bytes += qint64(data.nameIndex.size()) * qint64(sizeof(QString) + 16);
    return bytes;
}

qint64 VTTotali::dataBytes() const
{
    // What the rows say, once each: their texts as characters, five amounts, a date
    // and an ID each (the balances are figures of the register, not the rows' data).
    const Data &data = *d;
    qint64 chars = 0;
    for (size_t i = 0; i < data.ids.size(); ++i) {
        chars += data.textLength[i];
        for (const auto &c : data.names)
            chars += data.nameList[size_t(c[i])].size();
    }
    // Two bytes a character and 48 a row: one row with an operation of 10 characters and names of
    // 5, 5 and 0 makes 40 + 48 = 88. A repeated name counts again for each row, though it is
    // stored once.
    return chars * 2 + qint64(data.ids.size()) * (5 * 8 + 4 + 4);
}
