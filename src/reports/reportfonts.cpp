/*
 * Turns a text style into a QFont with its metrics, and adds up character advances for a quick
 * bound on a line's width. font(), metrics() and widthBound() go through entry(), which builds a
 * font once for a given family, pixel size and set of bold, italic and underline, then keeps it.
 * family() first swaps a missing family for an installed one and remembers the answer. The caches
 * are function statics without a lock, so calls must come from one thread at a time.
 */
#include "reports/reportfonts.h"

#include "reports/reportunits.h"

#include <QFontDatabase>
#include <QHash>

#include <cmath>
#include <limits>
#include <memory>
#include <vector>

namespace ReportFonts {

namespace {

// Sizes are compared in whole pixels, so two point sizes that round to the same pixel size share
// one entry. The family is the requested name, before family() maps it.
struct Key
{
    QString family;
    int pixels;
    // Bold adds 1, italic 2 and underline 4, so a bold underlined style has 5.
    int flags;
    bool operator==(const Key &o) const
    {
        return pixels == o.pixels && flags == o.flags && family == o.family;
    }
};

// Must cover no field that operator== ignores, as equal keys need equal hashes.
size_t qHash(const Key &k, size_t start = 0)
{
    return qHashMulti(start, k.family, k.pixels, k.flags);
}

// The characters whose advances are kept, one table a style: the Latin, Greek and
// Cyrillic letters, punctuation and symbols of business texts.
constexpr char16_t kTabledCharacters = 0x2200;

// Held by shared_ptr in the cache, so its address stays the same when the hash grows; the
// references handed out and lastEntry rely on that.
struct Entry
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
    std::vector<float> advances; // by character, NaN until asked for
};

Entry &entry(const TextStyle &style)
{
    static QHash<Key, std::shared_ptr<Entry>> cache;
    static const TextStyle *lastStyle = nullptr;
    static Entry *lastEntry = nullptr;
    static Key lastKey;
    const Key key{style.family, ReportUnits::fontPixels(style.pointSize),
                  (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0)};
    // Repeated calls with one style object skip the hash lookup. The address alone is not enough:
    // the object may have changed or another may lie there now, so the key is compared too.
    if (lastEntry && &style == lastStyle && key == lastKey)
        return *lastEntry;
    auto &slot = cache[key];
    if (!slot) {
        slot = std::make_shared<Entry>();
        QFont f(family(style.family));
        f.setPixelSize(key.pixels);
        f.setBold(style.bold);
        f.setItalic(style.italic);
        f.setUnderline(style.underline);
        // Unhinted outlines: the same advances at every size and on every device.
        f.setHintingPreference(QFont::PreferNoHinting);
        f.setKerning(true);
        slot->font = f;
        slot->metrics = std::make_unique<QFontMetricsF>(f);
    }
    lastStyle = &style;
    lastKey = key;
    lastEntry = slot.get();
    return *slot;
}

} // namespace

QString family(const QString &requested)
{
    static QHash<QString, QString> resolved;
    const auto found = resolved.constFind(requested);
    if (found != resolved.constEnd())
        return *found;
    QStringList candidates;
    const QString r = requested.toLower();
    if (r == QLatin1String("arial") || r == QLatin1String("tahoma"))
        candidates = {requested, QStringLiteral("Liberation Sans"), QStringLiteral("Arimo"),
                      QStringLiteral("DejaVu Sans Condensed"), QStringLiteral("DejaVu Sans")};
    else if (r == QLatin1String("verdana"))
        candidates = {requested, QStringLiteral("DejaVu Sans"), QStringLiteral("Liberation Sans")};
    else
        candidates = {requested, QStringLiteral("Liberation Sans"), QStringLiteral("DejaVu Sans")};
    const QStringList families = QFontDatabase::families();
    QString chosen = requested;
    for (const QString &c : candidates) {
        // The requested name comes first among the candidates and wins when installed. With none
        // installed it is returned unchanged, leaving the substitute to Qt.
        if (families.contains(c, Qt::CaseInsensitive)) {
            chosen = c;
            break;
        }
    }
    resolved.insert(requested, chosen);
    return chosen;
}

const QFont &font(const TextStyle &style)
{
    return entry(style).font;
}

const QFontMetricsF &metrics(const TextStyle &style)
{
    return *entry(style).metrics;
}

double widthBound(const TextStyle &style, const QString &text)
{
    Entry &e = entry(style);
    // Filled only for styles that are measured here: 0x2200 floats take about 34 KB a style.
    if (e.advances.empty())
        e.advances.assign(kTabledCharacters, std::numeric_limits<float>::quiet_NaN());
    double sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        // Surrogates lie above the table too, so the loop can take UTF-16 units one by one. An
        // empty text gives 0.
        if (u >= kTabledCharacters)
            return -1;
        float &a = e.advances[u];
        if (std::isnan(a))
            a = float(e.metrics->horizontalAdvance(c));
        sum += double(a);
    }
    return sum;
}

} // namespace ReportFonts
