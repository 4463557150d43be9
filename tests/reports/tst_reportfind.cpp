// Find in the report preview counts each place of the text once, never two that
// overlap ("aa" is twice in "aaaa", not three times), as the laid-out report does.
#include "reports/reportlayouter.h"
#include "reports/reportpreview.h"
#include "reports/reportrenderer.h"
#include "samplereport.h"
#include "store/tdm.h"
#include "support/scripteddialogs.h"

#include <QTemporaryDir>

#include <gtest/gtest.h>

TEST(ReportFind, OverlappingPlacesCountOnce)
{
    QTemporaryDir dir;
    auto user = std::make_shared<ScriptedDialogs>();
    TDM dm(dir.path(), user);
    auto report = std::make_shared<Report>();
    ReportLayout &l = report->addLayout(PageSetup());
    l.data = Sample::rows(3);
    l.addBand(ReportBand::Kind::Title, 12)
        .add(ReportItem::textItem({0, 0, 190, 10}, QStringLiteral("Aaaa, aaa e Annalisa"), {}));
    const LaidOutReport whole = ReportLayouter::layout(report);
    struct Case
    {
        const char *needle;
        int hits;
    };
    // "aa": two in "Aaaa", one in "aaa"; "aaa": one each; "a": every letter a.
    for (const Case &c : {Case{"aa", 3}, Case{"aaa", 2}, Case{"aaaa", 1}, Case{"a", 10}}) {
        SCOPED_TRACE(c.needle);
        const QString needle = QString::fromLatin1(c.needle);
        EXPECT_EQ(int(ReportRenderer::find(whole, needle).size()), c.hits);
        ReportPreview preview(report, *user);
        EXPECT_EQ(preview.find(needle), c.hits);
    }
}
