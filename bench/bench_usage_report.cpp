// labcard-admin report on an SQLite database of 10,000 registrations (a term of a busy room), two
// in three with a recorded end: the query with the counting, the sessions' hours and room grid,
// the HTML page and the CSV, each on its own and all together.
#include "admin/AdminDatabase.h"
#include "admin/ReportCommand.h"
#include "admin/UsageReport.h"
#include "services/database/SqlConnection.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QRandomGenerator>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <benchmark/benchmark.h>
#include <cstdio>
#include <memory>

namespace {

constexpr int kRows = 10000;

struct Fixture {
    QTemporaryDir dir;
    ConnectionSettings settings;
    UsageReportFilter filter;
};

// 10,000 registrations over 120 days, 60 computers, 24 classes, in lesson hours mostly.
std::unique_ptr<Fixture> makeDatabase() {
    auto fixture = std::make_unique<Fixture>();
    fixture->settings.kind = DatabaseKind::Sqlite;
    fixture->settings.sqlitePath = fixture->dir.filePath(QStringLiteral("report.db"));
    fixture->filter.since = QDate(2026, 9, 1);
    fixture->filter.until = QDate(2026, 12, 31);
    AdminDatabase(fixture->settings, SqliteFileMode::CreateIfMissing).initSchema(true);

    const QString name = uniqueConnectionName(QStringLiteral("bench-fill"));
    {
        QSqlDatabase db = addConfiguredDatabase(fixture->settings, name);
        if (!db.open() || !db.transaction())
            qFatal("cannot fill the benchmark database");
        QSqlQuery insert(db);
        // A fixed term, whatever today is: the server's bound on a delivered row's time would
        // refuse its older and later days.
        if (!insert.exec(QStringLiteral("drop trigger jl_sj_in_window")) ||
            !insert.exec(QStringLiteral("drop trigger jlend_sj_in_window")))
            qFatal("cannot fill the benchmark database");
        QSqlQuery end(db);
        end.prepare(QStringLiteral("insert into jlend (djid,sj,how) values (?,?,'logoff')"));
        insert.prepare(QStringLiteral("insert into jl (dwid,ip,mac,class,jsjbh,name,zdy1,zdy2,sj,"
                                      "djid) values (1001,'10.0.0.1','',?,?,'n','','',?,?)"));
        QRandomGenerator random(2026);
        static const int lessonHours[] = {8, 9, 10, 10, 11, 13, 14, 14, 15, 16, 19};
        for (int i = 0; i < kRows; ++i) {
            const QDate day = QDate(2026, 9, 1).addDays(random.bounded(120));
            const int hour = lessonHours[random.bounded(int(std::size(lessonHours)))];
            insert.addBindValue(
                QStringLiteral("高%1 %2班").arg(random.bounded(3) + 1).arg(random.bounded(8) + 1));
            insert.addBindValue(QString::number(random.bounded(60) + 1));
            const QDateTime start(day, QTime(hour, random.bounded(60), random.bounded(60)));
            const QString id = QStringLiteral("bench-%1").arg(i);
            insert.addBindValue(start.toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            insert.addBindValue(id);
            if (!insert.exec())
                qFatal("cannot fill the benchmark database");
            if (random.bounded(3) == 0)
                continue; // no recorded end
            end.addBindValue(id);
            end.addBindValue(start.addSecs(600 + random.bounded(6000))
                                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss")));
            if (!end.exec())
                qFatal("cannot fill the benchmark database");
        }
        if (!db.commit())
            qFatal("cannot fill the benchmark database");
    }
    QSqlDatabase::removeDatabase(name);
    return fixture;
}

Fixture& fixture() {
    static std::unique_ptr<Fixture> made = makeDatabase();
    return *made;
}

UsageReport countedReport() {
    UsageReport report;
    report.filter = fixture().filter;
    AdminDatabase db(fixture().settings);
    report.counts = db.countRegistrations(report.filter);
    addSessionUse(db, report, kDefaultMaxSessionHours);
    report.generatedAt = QDateTime::currentDateTime();
    return report;
}

// The counts alone, without the sessions.
void BM_Count(benchmark::State& state) {
    for (auto _ : state) {
        const UsageCounts counts =
            AdminDatabase(fixture().settings).countRegistrations(fixture().filter);
        if (counts.total() != kRows)
            state.SkipWithError("the report does not count every row");
        benchmark::DoNotOptimize(counts.total());
    }
}
BENCHMARK(BM_Count)->Unit(benchmark::kMillisecond);

// The sessions alone: reading the rows with their ends, the rules, the hours and the room grid.
void BM_Sessions(benchmark::State& state) {
    AdminDatabase db(fixture().settings);
    for (auto _ : state) {
        UsageReport report;
        report.filter = fixture().filter;
        addSessionUse(db, report, kDefaultMaxSessionHours);
        if (report.hours.sessionCount() != kRows)
            state.SkipWithError("the report does not make a session of every row");
        benchmark::DoNotOptimize(report.hours.totalSeconds());
    }
}
BENCHMARK(BM_Sessions)->Unit(benchmark::kMillisecond);

void BM_Html(benchmark::State& state) {
    const UsageReport report = countedReport();
    qsizetype size = 0;
    for (auto _ : state) {
        const QString html = usageReportHtml(report);
        size = html.toUtf8().size();
        benchmark::DoNotOptimize(size);
    }
    state.counters["page_bytes"] = double(size);
}
BENCHMARK(BM_Html)->Unit(benchmark::kMillisecond);

void BM_Csv(benchmark::State& state) {
    const UsageReport report = countedReport();
    for (auto _ : state)
        benchmark::DoNotOptimize(usageReportCsv(report).toUtf8());
}
BENCHMARK(BM_Csv)->Unit(benchmark::kMillisecond);

// What labcard-admin report --html --csv does after reading its settings.
void BM_WholeReport(benchmark::State& state) {
    for (auto _ : state) {
        const UsageReport report = countedReport();
        benchmark::DoNotOptimize(usageReportHtml(report).toUtf8());
        benchmark::DoNotOptimize(usageReportCsv(report).toUtf8());
    }
}
BENCHMARK(BM_WholeReport)->Unit(benchmark::kMillisecond);

} // namespace

int main(int argc, char** argv) {
    QCoreApplication app(argc, argv);
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv))
        return 1;
    fixture();
    std::printf("%d registrations in %s\n", kRows, qPrintable(fixture().settings.sqlitePath));
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
