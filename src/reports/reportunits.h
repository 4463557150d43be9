#pragma once

#include <QtGlobal>

// Every report is measured and laid out in one fixed reference resolution, the one
// its PDF pages are written in; screen and printer only scale it. Text therefore
// breaks into the same lines on every device.
namespace ReportUnits {

constexpr double kDpi = 1200.0;

constexpr double fromMm(double mm)
{
    return mm * kDpi / 25.4;
}
constexpr double toMm(double units)
{
    return units * 25.4 / kDpi;
}
constexpr double fromPt(double pt)
{
    return pt * kDpi / 72.0;
}
// Fonts are sized in whole reference pixels (under 0.4 % from the point size).
inline int fontPixels(double pt)
{
    return qMax(1, qRound(fromPt(pt)));
}
// The point size that fontPixels() turns into `pixels`.
constexpr double pointsOfPixels(int pixels)
{
    return pixels * 72.0 / kDpi;
}

} // namespace ReportUnits
