/*
 * Turns a text style into a font and its metrics, both made once and then reused. font() and
 * metrics() share entry(), which looks the style up in a cache and on a miss asks family() for an
 * installed family and builds the pair. family() keeps its own cache of names. The caches are
 * static and have no lock, so calls must not overlap between threads.
 */
#include "reports/reportfonts.h"

#include "reports/reportunits.h"

#include <QFontDatabase>
#include <QHash>

#include <memory>

namespace ReportFonts {

namespace {

// What decides the font. Point sizes that come to the same pixels share one entry.
struct Key
{
    QString family;
    int pixels;
    int flags;
    bool operator==(const Key &o) const
    {
        return pixels == o.pixels && flags == o.flags && family == o.family;
    }
};

size_t qHash(const Key &k, size_t start = 0)
{
    return qHashMulti(start, k.family, k.pixels, k.flags);
}

struct Entry
{
    QFont font;
    std::unique_ptr<QFontMetricsF> metrics;
};

Entry &entry(const TextStyle &style)
{
    static QHash<Key, std::shared_ptr<Entry>> cache;
    static const TextStyle *lastStyle = nullptr;
    static Entry *lastEntry = nullptr;
    static Key lastKey;
    // Bold and underlined gives flags 1 | 4 = 5.
    const Key key{style.family, ReportUnits::fontPixels(style.pointSize),
                  (style.bold ? 1 : 0) | (style.italic ? 2 : 0) | (style.underline ? 4 : 0)};
    // The address alone is not enough: the style there may have changed since, so the key is
    // compared too.
    if (lastEntry && &style == lastStyle && key == lastKey)
        return *lastEntry;
    // Entries are held by pointer, so growth of the hash does not move them and lastEntry stays
    // good.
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
    // With none of the candidates installed the name stays as requested and Qt picks a substitute.
    QString chosen = requested;
    for (const QString &c : candidates) {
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

} // namespace ReportFonts
