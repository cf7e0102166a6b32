// The usage report's HTML page. It is written as well-formed XML as well (every element closed,
// every text escaped), so that any XML reader can take it apart.
#include "admin/UsageReport.h"

#include "services/Language.h"

#include "services/StoredTime.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>
#include <functional>

namespace {

// A chart's values, each with how it is written out.
using Values = QList<std::pair<QString, double>>;
using ValueText = std::function<QString(double)>;
using HourGrid =
    std::array<std::array<double, UsageCounts::kHoursPerDay>, UsageCounts::kDaysPerWeek>;

// Chart values are doubles so that counts and hours can share the same chart code; counts are
// rounded back to whole numbers for display.
QString countText(double value) {
    return QString::number(static_cast<qint64>(std::llround(value)));
}

// Converts back to whole seconds so the page shows the same text as the CSV. Example: 1.5 becomes
// 5400 seconds, which prints as "1.50".
QString hoursValueText(double hours) {
    return hoursText(std::llround(hours * 3600));
}

// The texts are found by lupdate in the calls to translate with their context written out.
QString text(const char* source) {
    return QCoreApplication::translate("UsageReport", source);
}

// Source texts for Monday at index 0 through Sunday at 6. Marked only, and translated where they
// are used through text().
const std::array<const char*, UsageCounts::kDaysPerWeek> kWeekdays = {
    QT_TRANSLATE_NOOP("UsageReport", "周一"), QT_TRANSLATE_NOOP("UsageReport", "周二"),
    QT_TRANSLATE_NOOP("UsageReport", "周三"), QT_TRANSLATE_NOOP("UsageReport", "周四"),
    QT_TRANSLATE_NOOP("UsageReport", "周五"), QT_TRANSLATE_NOOP("UsageReport", "周六"),
    QT_TRANSLATE_NOOP("UsageReport", "周日")};

QString weekdayName(const QDate& day) {
    // dayOfWeek is 1 to 7, so subtract one for the index.
    return text(kWeekdays[day.dayOfWeek() - 1]);
}

// Class names and computer numbers are whatever the users typed. Control characters, which no
// page can show, become blanks (and would make the page unreadable as XML).
QString escaped(const QString& text) {
    QString out;
    // Room for about one entity in every eight characters, so most texts need no reallocation.
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
        // The five markup characters become entities, so the escaped text is valid in element
        // content and in attribute values with either quote.
        case '&':
            out += QLatin1String("&amp;");
            break;
        case '<':
            out += QLatin1String("&lt;");
            break;
        case '>':
            out += QLatin1String("&gt;");
            break;
        case '"':
            out += QLatin1String("&quot;");
            break;
        case '\'':
            out += QLatin1String("&#39;");
            break;
        default:
            // Tabs and line breaks are below 32, so they become blanks too, as do DEL and the two
            // noncharacters U+FFFE and U+FFFF.
            out += c.unicode() < 32 || c.unicode() == 0x7f || c.unicode() == 0xfffe ||
                           c.unicode() == 0xffff
                       ? QChar(QLatin1Char(' '))
                       : c;
        }
    }
    return out;
}

// A computer number or class that was left empty.
QString shownKey(const QString& key) {
    // Empty keys become a translated placeholder, so an empty computer number or class still gets
    // a visible label.
    return key.isEmpty() ? QCoreApplication::translate("UsageReport", "（空）") : key;
}

QString num(double value) {
    // SVG coordinates use one decimal.
    return QString::number(value, 'f', 1);
}

// The axis' top and step: 1, 2 or 5 times a power of ten, about four steps up to `most`.
std::pair<int, int> axisScale(double mostValue) {
    // Rounded up, so a fractional maximum such as 2.3 hours still fits under the top of the axis.
    const int most = static_cast<int>(std::ceil(mostValue));
    // Nothing to show: an axis of 0 to 1 keeps the later divisions by the top away from zero.
    if (most <= 0)
        return {1, 1};
    const double rough = most / 4.0;
    // The power of ten at or below the rough step, at least 1, so steps are never fractional.
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(rough, 1.0))));
    int step = static_cast<int>(magnitude);
    // Takes the first of 1, 2, 5 and 10 times that power that reaches the rough step. Example:
    // most 37 gives a rough step of 9.25; 1, 2 and 5 fall short, so the step is 10 and the top is
    // 40. Most 7 gives step 2 and top 8.
    for (const int factor : {1, 2, 5, 10}) {
        step = static_cast<int>(factor * magnitude);
        if (step >= rough)
            break;
    }
    step = std::max(step, 1);
    // The top is the maximum rounded up to a multiple of the step.
    return {((most + step - 1) / step) * step, step};
}

// Chart labels are cut to fit; the tables below give every text whole.
QString fitted(const QString& text, double widthPx) {
    double used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        // Width estimate: characters from U+2E80 up (the CJK ranges) count 12.5 px, and all others
        // 7 px.
        used += text[i].unicode() >= 0x2e80 ? 12.5 : 7.0;
        // Example at 158 px with Latin text: the 23rd character brings the total to 161, so 21
        // characters are kept, followed by "…".
        if (used > widthPx)
            return text.left(std::max<qsizetype>(i - 1, 0)) + QChar(0x2026);
    }
    return text;
}

// Light for few registrations, dark for many.
QString heatColour(double count, double most) {
    // Empty cells get a fixed pale fill, different from any count.
    if (count <= 0)
        return QStringLiteral("#f1f4f8");
    // t runs from 0.12 for the smallest count to 1 for the busiest, so even one registration is
    // visibly tinted.
    const double t = most > 0 ? 0.12 + 0.88 * count / most : 0;
    // Each colour channel moves linearly from the start value toward the end value by t,
    // truncated; at count == most the end colour is reached exactly.
    const auto mix = [t](int from, int to) { return static_cast<int>(from + (to - from) * t); };
    return QStringLiteral("#%1%2%3")
        .arg(mix(0xdb, 0x1e), 2, 16, QLatin1Char('0'))
        .arg(mix(0xea, 0x3a), 2, 16, QLatin1Char('0'))
        .arg(mix(0xfe, 0x8a), 2, 16, QLatin1Char('0'));
}

bool darkHeat(double count, double most) {
    // Uses the same t as heatColour: past half, the cell text switches to the "cell dark" class,
    // which the style draws white. Example: half the maximum gives t = 0.56.
    return most > 0 && 0.12 + 0.88 * count / most > 0.5;
}

QString dayChart(const QList<std::pair<QDate, double>>& days, const QString& label,
                 const ValueText& shown) {
    // A fixed 980 by 260 coordinate space; the style scales the SVG to the page width.
    const double width = 980;
    const double height = 260;
    const double left = 48;
    const double right = 8;
    const double top = 12;
    const double bottom = 40;
    const double plotWidth = width - left - right;
    const double plotHeight = height - top - bottom;
    double most = 0;
    for (const auto& day : days)
        most = std::max(most, day.second);
    const auto [axisTop, step] = axisScale(most);

    QString svg = QStringLiteral("<svg class=\"bars\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
                      .arg(width)
                      .arg(height)
                      .arg(escaped(label));
    // One grid line and axis label for every step from 0 up to the top, with y measured up from
    // the plot's bottom.
    for (int value = 0; value <= axisTop; value += step) {
        const double y = top + plotHeight - plotHeight * value / axisTop;
        svg +=
            QStringLiteral("<line class=\"grid\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>"
                           "<text class=\"axis\" x=\"%4\" y=\"%5\" text-anchor=\"end\">%6</text>\n")
                .arg(num(left), num(y), num(width - right), num(left - 6), num(y + 4))
                .arg(value);
    }
    // Each caller passes at least one day, since the slot divides by the number of days.
    const double slot = plotWidth / days.size();
    // Bars fill 78% of their slot, but are never thinner than one unit.
    const double barWidth = std::max(slot * 0.78, 1.0);
    // A label every so many days, so that they never run into each other.
    const qsizetype labelEvery = std::max<qsizetype>(1, std::ceil(44.0 / slot));
    for (qsizetype i = 0; i < days.size(); ++i) {
        const auto& [day, count] = days[i];
        const double x = left + slot * i + (slot - barWidth) / 2;
        const double barHeight = plotHeight * count / axisTop;
        // Saturday (6) and Sunday (7) get the lighter weekend bar class.
        const bool weekend = day.dayOfWeek() >= 6;
        // The title element gives each bar a tooltip with the date, the weekday and the formatted
        // value.
        svg += QStringLiteral("<rect class=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\">"
                              "<title>%6 %7: %8</title></rect>\n")
                   .arg(weekend ? QStringLiteral("bar weekend") : QStringLiteral("bar"), num(x),
                        num(top + plotHeight - barHeight), num(barWidth), num(barHeight),
                        day.toString(Qt::ISODate), escaped(weekdayName(day)), shown(count));
        if (i % labelEvery == 0)
            svg += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" "
                                  "text-anchor=\"middle\">%3</text>\n")
                       .arg(num(left + slot * i + slot / 2), num(height - bottom + 16),
                            day.toString(QStringLiteral("MM-dd")));
    }
    svg += QStringLiteral("<line class=\"baseline\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>\n")
               .arg(num(left), num(top + plotHeight), num(width - right));
    // The legend: one swatch of each bar class with its translated label, along the bottom edge.
    svg += QStringLiteral("<rect class=\"bar\" x=\"%1\" y=\"%2\" width=\"10\" height=\"10\"/>"
                          "<text class=\"axis\" x=\"%3\" y=\"%4\">%5</text>"
                          "<rect class=\"bar weekend\" x=\"%6\" y=\"%2\" width=\"10\" "
                          "height=\"10\"/><text class=\"axis\" x=\"%7\" y=\"%4\">%8</text>\n")
               .arg(num(left), num(height - 12), num(left + 14), num(height - 3),
                    escaped(QCoreApplication::translate("UsageReport", "工作日")), num(left + 90),
                    num(left + 104), escaped(QCoreApplication::translate("UsageReport", "周末")));
    svg += QLatin1String("</svg>\n");
    return svg;
}

QString heatMap(const HourGrid& grid, const QString& label, const ValueText& shown,
                const QString& mostText) {
    const double left = 52;
    const double top = 22;
    const double cellWidth = 38;
    const double cellHeight = 28;
    // 24 columns of 38 plus the margins give a width of 968 and a height of 258.
    const double width = left + cellWidth * UsageCounts::kHoursPerDay + 4;
    const double height = top + cellHeight * UsageCounts::kDaysPerWeek + 40;
    double most = 0;
    // The busiest cell sets the colour scale for the grid and for the legend.
    for (const auto& day : grid)
        most = std::max(most, *std::max_element(day.begin(), day.end()));
    QString svg = QStringLiteral("<svg class=\"heat\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
                      .arg(width)
                      .arg(height)
                      .arg(escaped(label));
    for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
        svg += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" "
                              "text-anchor=\"middle\">%3</text>\n")
                   .arg(num(left + cellWidth * hour + cellWidth / 2), num(top - 7))
                   .arg(hour);
    for (int weekday = 0; weekday < UsageCounts::kDaysPerWeek; ++weekday) {
        const double y = top + cellHeight * weekday;
        svg +=
            QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" "
                           "text-anchor=\"end\">%3</text>\n")
                .arg(num(left - 8), num(y + cellHeight / 2 + 4), escaped(text(kWeekdays[weekday])));
        for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour) {
            const double count = grid[weekday][hour];
            const double x = left + cellWidth * hour;
            // Tooltip form "weekday HH:00-HH:00: value"; the last hour reads 23:00-24:00.
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"3\" "
                                  "fill=\"%5\"><title>%6 %7:00-%8:00: %9</title></rect>")
                       .arg(num(x + 1), num(y + 1), num(cellWidth - 2), num(cellHeight - 2),
                            heatColour(count, most), escaped(text(kWeekdays[weekday])))
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(hour + 1, 2, 10, QLatin1Char('0'))
                       .arg(shown(count));
            // Numbers are drawn only in cells that have something, in white on dark cells.
            if (count > 0)
                svg += QStringLiteral("<text class=\"%1\" x=\"%2\" y=\"%3\" "
                                      "text-anchor=\"middle\">%4</text>")
                           .arg(darkHeat(count, most) ? QStringLiteral("cell dark")
                                                      : QStringLiteral("cell"),
                                num(x + cellWidth / 2), num(y + cellHeight / 2 + 4), shown(count));
            svg += QLatin1Char('\n');
        }
    }
    // The scale: from one registration to the busiest hour.
    const double legendY = top + cellHeight * UsageCounts::kDaysPerWeek + 14;
    svg += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" text-anchor=\"end\">%3</text>")
               .arg(num(left - 8), num(legendY + 11),
                    escaped(QCoreApplication::translate("UsageReport", "少")));
    const int swatches = 8;
    for (int i = 0; i < swatches; ++i) {
        // Eight samples from most/8 up to most. When most is 0, every sample takes the pale empty
        // fill.
        const double sample = most * (i + 1) / swatches;
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"22\" height=\"14\" rx=\"2\" "
                              "fill=\"%3\"/>")
                   .arg(num(left + 24.0 * i), num(legendY), heatColour(sample, most));
    }
    // mostText holds a %1 that receives the busiest value in the chart's own format.
    svg += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\">%3</text>\n")
               .arg(num(left + 24.0 * swatches + 6), num(legendY + 11),
                    escaped(mostText.arg(shown(most))));
    svg += QLatin1String("</svg>\n");
    return svg;
}

QString horizontalBars(const Values& entries, const QString& label, const ValueText& shown) {
    // Each row takes 24 units of height, so the chart grows with the number of entries.
    const double width = 720;
    const double labelWidth = 170;
    const double countWidth = 56;
    const double rowHeight = 24;
    const double barArea = width - labelWidth - countWidth;
    const double height = rowHeight * entries.size() + 8;
    double most = 0;
    for (const auto& entry : entries)
        most = std::max(most, entry.second);
    // A floor of 1 keeps the division below defined when every value is 0.
    if (most <= 0)
        most = 1;
    QString svg = QStringLiteral("<svg class=\"bars\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
                      .arg(width)
                      .arg(height)
                      .arg(escaped(label));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& [key, count] = entries[i];
        const double y = 4 + rowHeight * i;
        // Zero values still get a one-unit sliver, so every row shows a bar.
        const double barWidth = std::max(barArea * count / most, 1.0);
        // The label is shortened by fitted to the label column, while the tooltip carries the full
        // key. shownKey is applied here, so callers pass the raw keys. The value (%9) is written
        // twice: once in the tooltip and once after the bar.
        svg += QStringLiteral("<text class=\"label\" x=\"%1\" y=\"%2\" text-anchor=\"end\">%3"
                              "</text><rect class=\"bar\" x=\"%4\" y=\"%5\" width=\"%6\" "
                              "height=\"%7\" rx=\"2\"><title>%8: %9</title></rect>"
                              "<text class=\"axis\" x=\"%10\" y=\"%2\">%9</text>\n")
                   .arg(num(labelWidth - 8), num(y + rowHeight / 2 + 4),
                        escaped(fitted(shownKey(key), labelWidth - 12)), num(labelWidth),
                        num(y + 3), num(barWidth), num(rowHeight - 6), escaped(shownKey(key)),
                        shown(count), num(labelWidth + barWidth + 6));
    }
    svg += QLatin1String("</svg>\n");
    return svg;
}

QString keyValueTable(const QString& id, const QString& keyHeading, const QString& valueHeading,
                      const Values& rows, const ValueText& shown) {
    QString html = QStringLiteral("<table id=\"%1\"><thead><tr><th>%2</th><th class=\"n\">%3"
                                  "</th></tr></thead><tbody>\n")
                       .arg(id, escaped(keyHeading), escaped(valueHeading));
    for (const auto& [key, value] : rows)
        // One pass: a "%1" in a class name is text, not a place for the value.
        html += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td></tr>\n")
                    .arg(escaped(key), shown(value));
    html += QLatin1String("</tbody></table>\n");
    return html;
}

QString keyCountTable(const QString& id, const QString& keyHeading, const Values& rows) {
    // The value column gets the translated count heading, with values shown as whole numbers.
    return keyValueTable(id, keyHeading, QCoreApplication::translate("UsageReport", "登记次数"),
                         rows, countText);
}

// Widens each value to double for the shared chart and table code.
template <typename Number> Values valuesOf(const QList<std::pair<QString, Number>>& entries) {
    Values values;
    values.reserve(entries.size());
    for (const auto& [key, value] : entries)
        values.append({key, static_cast<double>(value)});
    return values;
}

// Seconds as hours.
Values hoursOf(const QList<std::pair<QString, qint64>>& entries) {
    Values values = valuesOf(entries);
    for (auto& entry : values)
        entry.second /= 3600.0;
    return values;
}

// A template so that both the int grid of counts and the second-based grid of SessionHours fit;
// the divisor is 1 for counts and 3600 for hours.
template <typename Grid> HourGrid gridOf(const Grid& grid, double divisor) {
    HourGrid values{};
    for (int weekday = 0; weekday < UsageCounts::kDaysPerWeek; ++weekday) {
        for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
            values[weekday][hour] = static_cast<double>(grid[weekday][hour]) / divisor;
    }
    return values;
}

QString hourTable(const QString& id, const HourGrid& grid, const ValueText& shown) {
    // A row of 24 numbered hour columns, then one row per weekday; the hour-grid class lets the
    // table scroll sideways.
    QString html =
        QStringLiteral("<table id=\"%1\" class=\"hour-grid\"><thead><tr><th></th>").arg(id);
    for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
        html += QStringLiteral("<th class=\"n\">%1</th>").arg(hour);
    html += QLatin1String("</tr></thead><tbody>\n");
    for (int weekday = 0; weekday < UsageCounts::kDaysPerWeek; ++weekday) {
        html += QStringLiteral("<tr><td>%1</td>").arg(escaped(text(kWeekdays[weekday])));
        for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
            html += QStringLiteral("<td class=\"n\">%1</td>").arg(shown(grid[weekday][hour]));
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</tbody></table>\n");
    return html;
}

// The table beside the chart, or, for the long and the wide ones, folded away below it.
enum class TablePlace { Beside, Folded };

QString section(const QString& id, const QString& heading, const QString& chart,
                const QString& table, TablePlace place) {
    // Folded tables sit in a details element with no open attribute, so they start closed behind a
    // translated summary.
    const QString numbers =
        place == TablePlace::Beside
            ? QStringLiteral("<div class=\"numbers\">%1</div>").arg(table)
            : QStringLiteral("<details class=\"numbers\"><summary>%1</summary>%2</details>")
                  .arg(escaped(QCoreApplication::translate("UsageReport", "表格")), table);
    // The "beside" or "folded" class on the wrapper picks the matching layout rules in kStyle.
    return QStringLiteral("<section id=\"%1\"><h2>%2</h2>\n<div class=\"%3\"><div class=\"chart\">"
                          "%4</div>%5</div></section>\n")
        .arg(id, escaped(heading),
             place == TablePlace::Beside ? QStringLiteral("beside") : QStringLiteral("folded"),
             chart, numbers);
}

QString fact(const QString& id, const QString& label, const QString& value) {
    // The label and value are escaped; the id is always one of the fixed literals given by the
    // callers.
    return QStringLiteral("<div class=\"fact\"><div class=\"label\">%1</div>"
                          "<div class=\"value\" id=\"%2\">%3</div></div>\n")
        .arg(escaped(label), id, escaped(value));
}

// The page's only styling, inlined into the head. Selectors such as #days, #hours-days, .hour-grid
// and text.cell.dark refer to ids and classes this file writes.
const char* const kStyle = R"(
:root { color-scheme: light; }
body { margin: 0; background: #f3f5f8; color: #1f2933; font-size: 14px; line-height: 1.5;
  font-family: "Noto Sans CJK SC", "Source Han Sans SC", "Microsoft YaHei", "PingFang SC",
  "WenQuanYi Zen Hei", "Segoe UI", sans-serif; }
main { max-width: 1100px; margin: 0 auto; padding: 24px 28px 40px; }
h1 { font-size: 26px; margin: 0 0 4px; }
.subtitle { color: #52606d; margin: 0 0 16px; }
.facts { display: flex; flex-wrap: wrap; gap: 12px; }
.fact { background: #fff; border: 1px solid #dde3ea; border-radius: 8px; padding: 10px 18px;
  min-width: 130px; }
.fact .label { color: #52606d; font-size: 12px; }
.fact .value { font-size: 21px; font-weight: 600; }
section { background: #fff; border: 1px solid #dde3ea; border-radius: 8px; padding: 16px 20px;
  margin: 16px 0; }
h2 { font-size: 17px; margin: 0 0 12px; }
.beside { display: flex; gap: 24px; align-items: flex-start; flex-wrap: wrap; }
.beside .chart { flex: 1 1 600px; min-width: 0; }
.beside .numbers { flex: 0 0 250px; }
.folded .numbers { margin-top: 10px; }
.folded summary { cursor: pointer; color: #2563eb; }
.folded table { margin-top: 6px; }
.folded #days, .folded #hours-days { width: auto; min-width: 260px; }
.hour-grid { display: block; overflow-x: auto; }
.chart svg { display: block; width: 100%; height: auto; }
svg text { font-size: 12px; fill: #3e4c59; }
svg text.cell { font-size: 11px; fill: #1f2933; }
svg text.cell.dark { fill: #fff; }
svg .bar { fill: #3b82f6; }
svg .bar.weekend { fill: #a5c8fb; }
svg .grid { stroke: #e6eaef; stroke-width: 1; }
svg .baseline { stroke: #9aa5b1; stroke-width: 1; }
table { border-collapse: collapse; font-size: 13px; width: 100%; }
th, td { padding: 3px 8px; border-bottom: 1px solid #edf0f3; text-align: left; }
th { color: #52606d; font-weight: 600; background: #f8fafc; position: sticky; top: 0; }
.n { text-align: right; font-variant-numeric: tabular-nums; }
.hour-grid th, .hour-grid td { padding: 2px 4px; font-size: 12px; }
.note { color: #52606d; }
h2.part { font-size: 20px; margin: 28px 0 4px; }
h3 { font-size: 20px; margin: 16px 0 8px; }
.room { display: grid; grid-template-columns: repeat(auto-fill, minmax(120px, 1fr)); gap: 10px; }
.seat, .seat-key { border: 3px solid #111; border-radius: 10px; display: flex;
  flex-direction: column; align-items: center; justify-content: center; }
.seat { min-height: 100px; }
.seat .no { font-size: 34px; font-weight: 700; line-height: 1.1; }
.seat .state { font-size: 17px; font-weight: 600; }
.seat-key { display: inline-flex; padding: 6px 16px; margin: 0 10px 10px 0; font-size: 17px;
  font-weight: 600; }
.in-use { background: #0b5d2a; border-color: #0b5d2a; color: #fff; }
.free { background: #fff; color: #111; }
.not-seen { background: #d0d4d9; color: #222; border-style: dashed; }
.empty { background: #fff; border: 1px dashed #c3ccd5; border-radius: 8px; padding: 32px;
  text-align: center; font-size: 16px; color: #52606d; margin: 16px 0; }
@media print {
  body { background: #fff; }
  section { break-inside: avoid; }
}
)";

// The sessions' figures beside the counts.
QString sessionFacts(const UsageReport& report) {
    const SessionHours& hours = report.hours;
    // Six figures, in this order, join the count facts in the header.
    QString html = fact(QStringLiteral("session-count"),
                        QCoreApplication::translate("UsageReport", "上机次数"),
                        QString::number(hours.sessionCount()));
    html += fact(QStringLiteral("hours-total"),
                 QCoreApplication::translate("UsageReport", "使用时长（小时）"),
                 hoursText(hours.totalSeconds()));
    html += fact(QStringLiteral("average-session"),
                 QCoreApplication::translate("UsageReport", "平均每次（小时）"),
                 hoursText(hours.averageSeconds()));
    html += fact(QStringLiteral("peak"), QCoreApplication::translate("UsageReport", "最多同时使用"),
                 QString::number(hours.peak()));
    // An unknown peak time shows as "-".
    html += fact(QStringLiteral("peak-at"),
                 QCoreApplication::translate("UsageReport", "最多同时使用的时间"),
                 hours.peakAt().isValid() ? hours.peakAt().toString(kStoredTimeFormat)
                                          : QStringLiteral("-"));
    html += fact(QStringLiteral("without-end"),
                 QCoreApplication::translate("UsageReport", "没有记录结束的上机"),
                 QString::number(hours.withoutRecordedEnd()));
    return html;
}

QString sessionSections(const UsageReport& report) {
    const SessionHours& hours = report.hours;
    // The part heading, then the rules note, which has the configured maximum session length
    // filled in.
    QString html = QStringLiteral("<h2 class=\"part\">%1</h2>\n<p class=\"note\" "
                                  "id=\"session-rules\">%2</p>\n")
                       .arg(escaped(QCoreApplication::translate("UsageReport", "使用时长")),
                            escaped(QCoreApplication::translate(
                                        "UsageReport",
                                        "一次上机从登记开始，到计算机记录的结束为止。没有记录结束的"
                                        "上机到同一台计算机的下一次登记为止，但最长 %1 小时；记录的"
                                        "结束晚于下一次登记时，到下一次登记为止。跨过午夜或整点的"
                                        "上机分别计入各天、各小时。只计算这段时间内、不晚于现在的"
                                        "部分。")
                                        .arg(report.maxSessionHours)));
    const ValueText shown = hoursValueText;
    Values dayRows;
    QList<std::pair<QDate, double>> dayValues;
    // Seconds become hours. The table key joins the ISO date and the weekday name, while the chart
    // keeps the QDate so it can mark weekends.
    for (const auto& [day, seconds] : hours.perDay()) {
        dayRows.append({day.toString(Qt::ISODate) + QLatin1Char(' ') + weekdayName(day),
                        static_cast<double>(seconds) / 3600.0});
        dayValues.append({day, static_cast<double>(seconds) / 3600.0});
    }
    const QString hoursHeading = QCoreApplication::translate("UsageReport", "小时");
    // With no day in the session hours, the per-day section is left out, so dayChart never gets an
    // empty list.
    if (!dayValues.isEmpty())
        html +=
            section(QStringLiteral("hours-per-day"),
                    QCoreApplication::translate("UsageReport", "每天的使用时长"),
                    dayChart(dayValues,
                             QCoreApplication::translate("UsageReport", "每天使用的小时数"), shown),
                    keyValueTable(QStringLiteral("hours-days"),
                                  QCoreApplication::translate("UsageReport", "日期"), hoursHeading,
                                  dayRows, shown),
                    TablePlace::Folded);
    // The heat map and its table both show hours, so one grid divided by 3600 serves both.
    const HourGrid grid = gridOf(hours.perHourOfWeek(), 3600.0);
    html += section(
        QStringLiteral("hours-per-hour"),
        QCoreApplication::translate("UsageReport", "一周中每小时的使用时长"),
        heatMap(grid, QCoreApplication::translate("UsageReport", "一周中每小时使用的小时数"), shown,
                QCoreApplication::translate("UsageReport", "多（最多 %1 小时）")),
        hourTable(QStringLiteral("hours-hours"), grid, shown), TablePlace::Folded);
    // Bars and, beside them, the table, with an empty key shown as such.
    const auto hoursSection = [&](const QString& id, const QString& heading,
                                  const QString& barsLabel, const QString& tableId,
                                  const QString& keyHeading, const Values& values) {
        // Only the table rows get the placeholder here; horizontalBars applies shownKey itself to
        // the raw keys.
        Values rows = values;
        for (auto& entry : rows)
            entry.first = shownKey(entry.first);
        return section(id, heading, horizontalBars(values, barsLabel, shown),
                       keyValueTable(tableId, keyHeading, hoursHeading, rows, shown),
                       TablePlace::Beside);
    };
    html += hoursSection(QStringLiteral("hours-per-computer"),
                         QCoreApplication::translate("UsageReport", "每台计算机的使用时长"),
                         QCoreApplication::translate("UsageReport", "每台计算机使用的小时数"),
                         QStringLiteral("hours-computers"),
                         QCoreApplication::translate("UsageReport", "计算机编号"),
                         hoursOf(hours.perComputer()));
    html += hoursSection(QStringLiteral("hours-per-class"),
                         QCoreApplication::translate("UsageReport", "每个班级的使用时长"),
                         QCoreApplication::translate("UsageReport", "每个班级使用的小时数"),
                         QStringLiteral("hours-classes"),
                         QCoreApplication::translate("UsageReport", "班级", "column heading"),
                         hoursOf(hours.perClass()));
    return html;
}

QString seatStateText(SeatState state) {
    // NotSeen, and any value outside the switch, falls through to the "not seen" text below.
    switch (state) {
    case SeatState::InUse:
        return QCoreApplication::translate("UsageReport", "使用中");
    case SeatState::Free:
        return QCoreApplication::translate("UsageReport", "空闲");
    case SeatState::NotSeen:
        break;
    }
    return QCoreApplication::translate("UsageReport", "未见");
}

QString seatClass(SeatState state) {
    // The returned names match the in-use, free and not-seen rules in kStyle.
    switch (state) {
    case SeatState::InUse:
        return QStringLiteral("in-use");
    case SeatState::Free:
        return QStringLiteral("free");
    case SeatState::NotSeen:
        break;
    }
    return QStringLiteral("not-seen");
}

// The room as seen from the front: one large cell a computer, in number order, its state in
// words as well as in colour, so that it reads on a projector and in black and white.
QString roomSection(const RoomView& view) {
    // The note gives the time the view was taken and the number of days without registrations
    // after which a computer is marked not seen.
    QString html =
        QStringLiteral("<section id=\"room-view\"><h2>%1</h2>\n<p class=\"note\" "
                       "id=\"room-as-of\">%2</p>\n<div class=\"room-legend\">")
            .arg(escaped(QCoreApplication::translate("UsageReport", "机房")),
                 escaped(QCoreApplication::translate(
                             "UsageReport", "截至 %1。连续 %2 天没有登记的计算机标为“未见”。")
                             .arg(view.asOf.toString(kStoredTimeFormat))
                             .arg(RoomView::kNotSeenDays)));
    // The legend shows one key for each state, in a fixed order.
    for (const SeatState state : {SeatState::InUse, SeatState::Free, SeatState::NotSeen})
        html += QStringLiteral("<span class=\"seat-key %1\">%2</span>")
                    .arg(seatClass(state), escaped(seatStateText(state)));
    html += QLatin1String("</div>\n");
    // With no rooms, the note stands alone after the legend.
    if (view.rooms.isEmpty())
        html +=
            QStringLiteral("<p class=\"note\" id=\"no-computers\">%1</p>\n")
                .arg(escaped(QCoreApplication::translate("UsageReport", "还没有计算机登记过。")));
    for (const Room& room : view.rooms) {
        // The heading joins the unit number and name, trimmed so that a missing name leaves no
        // trailing blank; the grid id is "room-" plus the unit number.
        html += QStringLiteral("<h3>%1</h3>\n<div class=\"room\" id=\"room-%2\">\n")
                    .arg(escaped(QCoreApplication::translate("UsageReport", "单位 %1 %2")
                                     .arg(room.unit)
                                     .arg(room.name)
                                     .trimmed()))
                    .arg(room.unit);
        // The seat id uses the escaped computer number as it is, while the visible number uses the
        // placeholder when the number is empty.
        for (const Seat& seat : room.seats)
            html +=
                QStringLiteral("<div class=\"seat %1\" id=\"seat-%2-%3\"><span "
                               "class=\"no\">%4</span><span class=\"state\">%5</span></div>\n")
                    .arg(seatClass(seat.state), QString::number(room.unit), escaped(seat.computer),
                         escaped(shownKey(seat.computer)), escaped(seatStateText(seat.state)));
        html += QLatin1String("</div>\n");
    }
    html += QLatin1String("</section>\n");
    return html;
}

} // namespace

QString usageReportHtml(const UsageReport& report) {
    const UsageCounts& counts = report.counts;
    const UsageReportFilter& filter = report.filter;
    const QString title = QCoreApplication::translate("UsageReport", "上机使用报告");
    // Without an end day, the period reads as "from the start day on".
    const QString period = filter.until ? QCoreApplication::translate("UsageReport", "%1 至 %2")
                                              .arg(filter.since.toString(Qt::ISODate),
                                                   filter.until->toString(Qt::ISODate))
                                        : QCoreApplication::translate("UsageReport", "%1 起")
                                              .arg(filter.since.toString(Qt::ISODate));
    // One unit shows as its id and name, trimmed when there is no name; otherwise the translated
    // "all units".
    const QString unit =
        filter.unit ? QStringLiteral("%1 %2").arg(*filter.unit).arg(report.unitName).trimmed()
                    : QCoreApplication::translate("UsageReport", "全部单位");

    // The lang attribute is "en" when the current language is English and "zh-CN" otherwise. The
    // style is inlined, so the page loads nothing else.
    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n"
                                  "<meta charset=\"utf-8\"/>\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\"/>\n<title>%2</title>\n<style>%3</style>\n"
                                  "</head>\n<body>\n<main>\n")
                       .arg(currentLanguage() == Language::English ? QStringLiteral("en")
                                                                   : QStringLiteral("zh-CN"),
                            escaped(title + QStringLiteral(" · ") + period), QLatin1String(kStyle));
    // The subtitle gives the generation time to the minute.
    html +=
        QStringLiteral("<header>\n<h1>%1</h1>\n<p class=\"subtitle\">%2</p>\n"
                       "<div class=\"facts\">\n")
            .arg(escaped(title),
                 escaped(
                     QCoreApplication::translate(
                         "UsageReport", "时间按数据库中记录的登记时间计算，不换算时区。生成于 %1。")
                         .arg(report.generatedAt.toString(QStringLiteral("yyyy-MM-dd HH:mm")))));
    html += fact(QStringLiteral("period"), QCoreApplication::translate("UsageReport", "时间段"),
                 period);
    html += fact(QStringLiteral("unit"), QCoreApplication::translate("UsageReport", "单位"), unit);
    html += fact(QStringLiteral("total"), QCoreApplication::translate("UsageReport", "登记次数"),
                 QString::number(counts.total()));
    html +=
        fact(QStringLiteral("computer-count"), QCoreApplication::translate("UsageReport", "计算机"),
             QString::number(counts.computerCount()));
    html += fact(QStringLiteral("class-count"),
                 QCoreApplication::translate("UsageReport", "班级", "how many"),
                 QString::number(counts.classCount()));
    html += sessionFacts(report);
    html += QLatin1String("</div>\n</header>\n");

    // With no registrations, the page shows the empty note and the room view and stops there: the
    // session sections are skipped, though their facts already appear in the header.
    if (counts.total() == 0) {
        html += QStringLiteral("<p class=\"empty\" id=\"no-registrations\">%1</p>\n")
                    .arg(escaped(QCoreApplication::translate("UsageReport", "这段时间没有登记。")));
        html += roomSection(report.room);
        html += QLatin1String("</main>\n</body>\n</html>\n");
        return html;
    }
    // Unreadable times are reported only when some exist; they are missing from the day and hour
    // charts but present in the other totals.
    if (counts.unreadableTimes() > 0)
        html += QStringLiteral("<p class=\"note\" id=\"unreadable-times\">%1</p>\n")
                    .arg(escaped(QCoreApplication::translate(
                                     "UsageReport",
                                     "有 %1 次登记的时间无法读取：它们计入总数、计算机和班级，"
                                     "不计入每天和每小时的统计。")
                                     .arg(counts.unreadableTimes())));

    const QList<std::pair<QDate, int>> days = counts.perDay();
    // When perDay gives no day, both the day chart and the hour heat map are left out.
    if (!days.isEmpty()) {
        Values dayRows;
        QList<std::pair<QDate, double>> dayValues;
        for (const auto& [day, count] : days) {
            dayRows.append(
                {day.toString(Qt::ISODate) + QLatin1Char(' ') + weekdayName(day), count});
            dayValues.append({day, count});
        }
        html += section(
            QStringLiteral("per-day"), QCoreApplication::translate("UsageReport", "每天"),
            dayChart(dayValues, QCoreApplication::translate("UsageReport", "每天的登记次数"),
                     countText),
            keyCountTable(QStringLiteral("days"),
                          QCoreApplication::translate("UsageReport", "日期"), dayRows),
            TablePlace::Folded);
        const HourGrid grid = gridOf(counts.perHourOfWeek(), 1);
        html += section(
            QStringLiteral("per-hour"),
            QCoreApplication::translate("UsageReport", "一周中的每小时"),
            heatMap(grid, QCoreApplication::translate("UsageReport", "一周中每小时的登记次数"),
                    countText, QCoreApplication::translate("UsageReport", "多（最多 %1 次）")),
            hourTable(QStringLiteral("hours"), grid, countText), TablePlace::Folded);
    }
    // The table rows get the placeholder for empty numbers, while the bars get the raw keys,
    // because horizontalBars applies shownKey itself.
    Values computers = valuesOf(counts.perComputer());
    for (auto& entry : computers)
        entry.first = shownKey(entry.first);
    html += section(
        QStringLiteral("per-computer"), QCoreApplication::translate("UsageReport", "每台计算机"),
        horizontalBars(valuesOf(counts.perComputer()),
                       QCoreApplication::translate("UsageReport", "每台计算机的登记次数"),
                       countText),
        keyCountTable(QStringLiteral("computers"),
                      QCoreApplication::translate("UsageReport", "计算机编号"), computers),
        TablePlace::Beside);
    Values classes = valuesOf(counts.perClass());
    for (auto& entry : classes)
        entry.first = shownKey(entry.first);
    html += section(
        QStringLiteral("per-class"), QCoreApplication::translate("UsageReport", "每个班级"),
        horizontalBars(valuesOf(counts.perClass()),
                       QCoreApplication::translate("UsageReport", "每个班级的登记次数"), countText),
        keyCountTable(QStringLiteral("classes"),
                      QCoreApplication::translate("UsageReport", "班级", "column heading"),
                      classes),
        TablePlace::Beside);
    // The session part and the room view follow the counts, in that order, before the page is
    // closed.
    html += sessionSections(report);
    html += roomSection(report.room);
    html += QLatin1String("</main>\n</body>\n</html>\n");
    return html;
}
