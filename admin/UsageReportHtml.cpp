// The usage report's HTML page. It is written as well-formed XML as well (every element closed,
// every text escaped), so that any XML reader can take it apart.
#include "admin/UsageReport.h"

#include "services/Language.h"

#include <QCoreApplication>
#include <algorithm>
#include <cmath>

namespace {

// The texts are found by lupdate in the calls to translate with their context written out.
QString text(const char* source) {
    return QCoreApplication::translate("UsageReport", source);
}

const std::array<const char*, UsageCounts::kDaysPerWeek> kWeekdays = {
    QT_TRANSLATE_NOOP("UsageReport", "周一"), QT_TRANSLATE_NOOP("UsageReport", "周二"),
    QT_TRANSLATE_NOOP("UsageReport", "周三"), QT_TRANSLATE_NOOP("UsageReport", "周四"),
    QT_TRANSLATE_NOOP("UsageReport", "周五"), QT_TRANSLATE_NOOP("UsageReport", "周六"),
    QT_TRANSLATE_NOOP("UsageReport", "周日")};

QString weekdayName(const QDate& day) {
    return text(kWeekdays[day.dayOfWeek() - 1]);
}

// Class names and computer numbers are whatever the users typed. Control characters, which no
// page can show, become blanks (and would make the page unreadable as XML).
QString escaped(const QString& text) {
    QString out;
    out.reserve(text.size() + text.size() / 8);
    for (const QChar c : text) {
        switch (c.unicode()) {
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
    return key.isEmpty() ? QCoreApplication::translate("UsageReport", "（空）") : key;
}

QString num(double value) {
    return QString::number(value, 'f', 1);
}

// The axis' top and step: 1, 2 or 5 times a power of ten, about four steps up to `most`.
std::pair<int, int> axisScale(int most) {
    if (most <= 0)
        return {1, 1};
    const double rough = most / 4.0;
    const double magnitude = std::pow(10.0, std::floor(std::log10(std::max(rough, 1.0))));
    int step = static_cast<int>(magnitude);
    for (const int factor : {1, 2, 5, 10}) {
        step = static_cast<int>(factor * magnitude);
        if (step >= rough)
            break;
    }
    step = std::max(step, 1);
    return {((most + step - 1) / step) * step, step};
}

// Chart labels are cut to fit; the tables below give every text whole.
QString fitted(const QString& text, double widthPx) {
    double used = 0;
    for (qsizetype i = 0; i < text.size(); ++i) {
        used += text[i].unicode() >= 0x2e80 ? 12.5 : 7.0;
        if (used > widthPx)
            return text.left(std::max<qsizetype>(i - 1, 0)) + QChar(0x2026);
    }
    return text;
}

// Light for few registrations, dark for many.
QString heatColour(int count, int most) {
    if (count == 0)
        return QStringLiteral("#f1f4f8");
    const double t = most > 0 ? 0.12 + 0.88 * count / most : 0;
    const auto mix = [t](int from, int to) { return static_cast<int>(from + (to - from) * t); };
    return QStringLiteral("#%1%2%3")
        .arg(mix(0xdb, 0x1e), 2, 16, QLatin1Char('0'))
        .arg(mix(0xea, 0x3a), 2, 16, QLatin1Char('0'))
        .arg(mix(0xfe, 0x8a), 2, 16, QLatin1Char('0'));
}

bool darkHeat(int count, int most) {
    return most > 0 && 0.12 + 0.88 * count / most > 0.5;
}

QString dayChart(const QList<std::pair<QDate, int>>& days) {
    const double width = 980;
    const double height = 260;
    const double left = 48;
    const double right = 8;
    const double top = 12;
    const double bottom = 40;
    const double plotWidth = width - left - right;
    const double plotHeight = height - top - bottom;
    int most = 0;
    for (const auto& day : days)
        most = std::max(most, day.second);
    const auto [axisTop, step] = axisScale(most);

    QString svg = QStringLiteral("<svg class=\"bars\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
                      .arg(width)
                      .arg(height)
                      .arg(escaped(QCoreApplication::translate("UsageReport", "每天的登记次数")));
    for (int value = 0; value <= axisTop; value += step) {
        const double y = top + plotHeight - plotHeight * value / axisTop;
        svg +=
            QStringLiteral("<line class=\"grid\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>"
                           "<text class=\"axis\" x=\"%4\" y=\"%5\" text-anchor=\"end\">%6</text>\n")
                .arg(num(left), num(y), num(width - right), num(left - 6), num(y + 4))
                .arg(value);
    }
    const double slot = plotWidth / days.size();
    const double barWidth = std::max(slot * 0.78, 1.0);
    // A label every so many days, so that they never run into each other.
    const qsizetype labelEvery = std::max<qsizetype>(1, std::ceil(44.0 / slot));
    for (qsizetype i = 0; i < days.size(); ++i) {
        const auto& [day, count] = days[i];
        const double x = left + slot * i + (slot - barWidth) / 2;
        const double barHeight = plotHeight * count / axisTop;
        const bool weekend = day.dayOfWeek() >= 6;
        svg += QStringLiteral("<rect class=\"%1\" x=\"%2\" y=\"%3\" width=\"%4\" height=\"%5\">"
                              "<title>%6 %7: %8</title></rect>\n")
                   .arg(weekend ? QStringLiteral("bar weekend") : QStringLiteral("bar"), num(x),
                        num(top + plotHeight - barHeight), num(barWidth), num(barHeight),
                        day.toString(Qt::ISODate), escaped(weekdayName(day)))
                   .arg(count);
        if (i % labelEvery == 0)
            svg += QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\" "
                                  "text-anchor=\"middle\">%3</text>\n")
                       .arg(num(left + slot * i + slot / 2), num(height - bottom + 16),
                            day.toString(QStringLiteral("MM-dd")));
    }
    svg += QStringLiteral("<line class=\"baseline\" x1=\"%1\" y1=\"%2\" x2=\"%3\" y2=\"%2\"/>\n")
               .arg(num(left), num(top + plotHeight), num(width - right));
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

QString heatMap(const UsageCounts& counts) {
    const double left = 52;
    const double top = 22;
    const double cellWidth = 38;
    const double cellHeight = 28;
    const double width = left + cellWidth * UsageCounts::kHoursPerDay + 4;
    const double height = top + cellHeight * UsageCounts::kDaysPerWeek + 40;
    const int most = counts.busiestHourOfWeek();
    QString svg =
        QStringLiteral("<svg class=\"heat\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                       "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
            .arg(width)
            .arg(height)
            .arg(escaped(QCoreApplication::translate("UsageReport", "一周中每小时的登记次数")));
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
            const int count = counts.perHourOfWeek()[weekday][hour];
            const double x = left + cellWidth * hour;
            svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"%3\" height=\"%4\" rx=\"3\" "
                                  "fill=\"%5\"><title>%6 %7:00-%8:00: %9</title></rect>")
                       .arg(num(x + 1), num(y + 1), num(cellWidth - 2), num(cellHeight - 2),
                            heatColour(count, most), escaped(text(kWeekdays[weekday])))
                       .arg(hour, 2, 10, QLatin1Char('0'))
                       .arg(hour + 1, 2, 10, QLatin1Char('0'))
                       .arg(count);
            if (count > 0)
                svg += QStringLiteral("<text class=\"%1\" x=\"%2\" y=\"%3\" "
                                      "text-anchor=\"middle\">%4</text>")
                           .arg(darkHeat(count, most) ? QStringLiteral("cell dark")
                                                      : QStringLiteral("cell"),
                                num(x + cellWidth / 2), num(y + cellHeight / 2 + 4))
                           .arg(count);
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
        const int sample = std::max(1, most * (i + 1) / swatches);
        svg += QStringLiteral("<rect x=\"%1\" y=\"%2\" width=\"22\" height=\"14\" rx=\"2\" "
                              "fill=\"%3\"/>")
                   .arg(num(left + 24.0 * i), num(legendY), heatColour(sample, most));
    }
    svg +=
        QStringLiteral("<text class=\"axis\" x=\"%1\" y=\"%2\">%3</text>\n")
            .arg(num(left + 24.0 * swatches + 6), num(legendY + 11),
                 escaped(QCoreApplication::translate("UsageReport", "多（最多 %1 次）").arg(most)));
    svg += QLatin1String("</svg>\n");
    return svg;
}

QString horizontalBars(const QList<std::pair<QString, int>>& entries, const QString& label) {
    const double width = 720;
    const double labelWidth = 170;
    const double countWidth = 56;
    const double rowHeight = 24;
    const double barArea = width - labelWidth - countWidth;
    const double height = rowHeight * entries.size() + 8;
    int most = 1;
    for (const auto& entry : entries)
        most = std::max(most, entry.second);
    QString svg = QStringLiteral("<svg class=\"bars\" viewBox=\"0 0 %1 %2\" width=\"%1\" "
                                 "height=\"%2\" role=\"img\" aria-label=\"%3\">\n")
                      .arg(width)
                      .arg(height)
                      .arg(escaped(label));
    for (qsizetype i = 0; i < entries.size(); ++i) {
        const auto& [key, count] = entries[i];
        const double y = 4 + rowHeight * i;
        const double barWidth = std::max(barArea * count / most, 1.0);
        svg += QStringLiteral("<text class=\"label\" x=\"%1\" y=\"%2\" text-anchor=\"end\">%3"
                              "</text><rect class=\"bar\" x=\"%4\" y=\"%5\" width=\"%6\" "
                              "height=\"%7\" rx=\"2\"><title>%8: %9</title></rect>"
                              "<text class=\"axis\" x=\"%10\" y=\"%2\">%9</text>\n")
                   .arg(num(labelWidth - 8), num(y + rowHeight / 2 + 4),
                        escaped(fitted(shownKey(key), labelWidth - 12)), num(labelWidth),
                        num(y + 3), num(barWidth), num(rowHeight - 6), escaped(shownKey(key)),
                        QString::number(count), num(labelWidth + barWidth + 6));
    }
    svg += QLatin1String("</svg>\n");
    return svg;
}

QString keyCountTable(const QString& id, const QString& keyHeading,
                      const QList<std::pair<QString, int>>& rows) {
    QString html = QStringLiteral("<table id=\"%1\"><thead><tr><th>%2</th><th class=\"n\">%3"
                                  "</th></tr></thead><tbody>\n")
                       .arg(id, escaped(keyHeading),
                            escaped(QCoreApplication::translate("UsageReport", "登记次数")));
    for (const auto& [key, count] : rows)
        // One pass: a "%1" in a class name is text, not a place for the count.
        html += QStringLiteral("<tr><td>%1</td><td class=\"n\">%2</td></tr>\n")
                    .arg(escaped(key), QString::number(count));
    html += QLatin1String("</tbody></table>\n");
    return html;
}

QString hourTable(const UsageCounts& counts) {
    QString html = QStringLiteral("<table id=\"hours\"><thead><tr><th></th>");
    for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
        html += QStringLiteral("<th class=\"n\">%1</th>").arg(hour);
    html += QLatin1String("</tr></thead><tbody>\n");
    for (int weekday = 0; weekday < UsageCounts::kDaysPerWeek; ++weekday) {
        html += QStringLiteral("<tr><td>%1</td>").arg(escaped(text(kWeekdays[weekday])));
        for (int hour = 0; hour < UsageCounts::kHoursPerDay; ++hour)
            html += QStringLiteral("<td class=\"n\">%1</td>")
                        .arg(counts.perHourOfWeek()[weekday][hour]);
        html += QLatin1String("</tr>\n");
    }
    html += QLatin1String("</tbody></table>\n");
    return html;
}

// The table beside the chart, or, for the long and the wide ones, folded away below it.
enum class TablePlace { Beside, Folded };

QString section(const QString& id, const QString& heading, const QString& chart,
                const QString& table, TablePlace place) {
    const QString numbers =
        place == TablePlace::Beside
            ? QStringLiteral("<div class=\"numbers\">%1</div>").arg(table)
            : QStringLiteral("<details class=\"numbers\"><summary>%1</summary>%2</details>")
                  .arg(escaped(QCoreApplication::translate("UsageReport", "表格")), table);
    return QStringLiteral("<section id=\"%1\"><h2>%2</h2>\n<div class=\"%3\"><div class=\"chart\">"
                          "%4</div>%5</div></section>\n")
        .arg(id, escaped(heading),
             place == TablePlace::Beside ? QStringLiteral("beside") : QStringLiteral("folded"),
             chart, numbers);
}

QString fact(const QString& id, const QString& label, const QString& value) {
    return QStringLiteral("<div class=\"fact\"><div class=\"label\">%1</div>"
                          "<div class=\"value\" id=\"%2\">%3</div></div>\n")
        .arg(escaped(label), id, escaped(value));
}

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
.folded #days { width: auto; min-width: 260px; }
#hours { display: block; overflow-x: auto; }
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
#hours th, #hours td { padding: 2px 4px; font-size: 12px; }
.note { color: #52606d; }
.empty { background: #fff; border: 1px dashed #c3ccd5; border-radius: 8px; padding: 32px;
  text-align: center; font-size: 16px; color: #52606d; margin: 16px 0; }
@media print {
  body { background: #fff; }
  section { break-inside: avoid; }
}
)";

} // namespace

QString usageReportHtml(const UsageReport& report) {
    const UsageCounts& counts = report.counts;
    const UsageReportFilter& filter = report.filter;
    const QString title = QCoreApplication::translate("UsageReport", "上机使用报告");
    const QString period = filter.until ? QCoreApplication::translate("UsageReport", "%1 至 %2")
                                              .arg(filter.since.toString(Qt::ISODate),
                                                   filter.until->toString(Qt::ISODate))
                                        : QCoreApplication::translate("UsageReport", "%1 起")
                                              .arg(filter.since.toString(Qt::ISODate));
    const QString unit =
        filter.unit ? QStringLiteral("%1 %2").arg(*filter.unit).arg(report.unitName).trimmed()
                    : QCoreApplication::translate("UsageReport", "全部单位");

    QString html = QStringLiteral("<!DOCTYPE html>\n<html lang=\"%1\">\n<head>\n"
                                  "<meta charset=\"utf-8\"/>\n"
                                  "<meta name=\"viewport\" content=\"width=device-width, "
                                  "initial-scale=1\"/>\n<title>%2</title>\n<style>%3</style>\n"
                                  "</head>\n<body>\n<main>\n")
                       .arg(currentLanguage() == Language::English ? QStringLiteral("en")
                                                                   : QStringLiteral("zh-CN"),
                            escaped(title + QStringLiteral(" · ") + period), QLatin1String(kStyle));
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
    html += QLatin1String("</div>\n</header>\n");

    if (counts.total() == 0) {
        html += QStringLiteral("<p class=\"empty\" id=\"no-registrations\">%1</p>\n")
                    .arg(escaped(QCoreApplication::translate("UsageReport", "这段时间没有登记。")));
        html += QLatin1String("</main>\n</body>\n</html>\n");
        return html;
    }
    if (counts.unreadableTimes() > 0)
        html += QStringLiteral("<p class=\"note\" id=\"unreadable-times\">%1</p>\n")
                    .arg(escaped(QCoreApplication::translate(
                                     "UsageReport",
                                     "有 %1 次登记的时间无法读取：它们计入总数、计算机和班级，"
                                     "不计入每天和每小时的统计。")
                                     .arg(counts.unreadableTimes())));

    const QList<std::pair<QDate, int>> days = counts.perDay();
    if (!days.isEmpty()) {
        QList<std::pair<QString, int>> dayRows;
        for (const auto& [day, count] : days)
            dayRows.append(
                {day.toString(Qt::ISODate) + QLatin1Char(' ') + weekdayName(day), count});
        html += section(QStringLiteral("per-day"),
                        QCoreApplication::translate("UsageReport", "每天"), dayChart(days),
                        keyCountTable(QStringLiteral("days"),
                                      QCoreApplication::translate("UsageReport", "日期"), dayRows),
                        TablePlace::Folded);
        html += section(QStringLiteral("per-hour"),
                        QCoreApplication::translate("UsageReport", "一周中的每小时"),
                        heatMap(counts), hourTable(counts), TablePlace::Folded);
    }
    QList<std::pair<QString, int>> computers = counts.perComputer();
    for (auto& entry : computers)
        entry.first = shownKey(entry.first);
    html += section(
        QStringLiteral("per-computer"), QCoreApplication::translate("UsageReport", "每台计算机"),
        horizontalBars(counts.perComputer(),
                       QCoreApplication::translate("UsageReport", "每台计算机的登记次数")),
        keyCountTable(QStringLiteral("computers"),
                      QCoreApplication::translate("UsageReport", "计算机编号"), computers),
        TablePlace::Beside);
    QList<std::pair<QString, int>> classes = counts.perClass();
    for (auto& entry : classes)
        entry.first = shownKey(entry.first);
    html +=
        section(QStringLiteral("per-class"), QCoreApplication::translate("UsageReport", "每个班级"),
                horizontalBars(counts.perClass(),
                               QCoreApplication::translate("UsageReport", "每个班级的登记次数")),
                keyCountTable(QStringLiteral("classes"),
                              QCoreApplication::translate("UsageReport", "班级", "column heading"),
                              classes),
                TablePlace::Beside);
    html += QLatin1String("</main>\n</body>\n</html>\n");
    return html;
}
