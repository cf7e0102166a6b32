#include "admin/RecordCommands.h"

#include "admin/AdminDatabase.h"
#include "admin/CommandLine.h"
#include "admin/Csv.h"
#include "services/ChineseCodePage.h"
#include "services/Failure.h"
#include "services/settings/InstallationSettings.h"

#include <QCoreApplication>
#include <QFile>
#include <QSaveFile>

namespace {

const QStringList kRecordColumns = {
    QStringLiteral("sj"),   QStringLiteral("dwid"),  QStringLiteral("ip"),
    QStringLiteral("mac"),  QStringLiteral("class"), QStringLiteral("jsjbh"),
    QStringLiteral("name"), QStringLiteral("zdy1"),  QStringLiteral("zdy2")};

QStringList recordFields(const RegistrationListing& row) {
    const RegistrationRecord& r = row.record;
    return {row.time, QString::number(r.dwid), r.ip, r.mac, r.class_, r.jsjbh, r.name, r.zdy1,
            r.zdy2};
}

// The registrations --since and --unit pick; `extra` are the command's own options.
struct RecordQuery {
    std::optional<QDateTime> since;
    std::optional<qint32> unit;
    QHash<QString, QString> options;
};

RecordQuery readRecordQuery(const QStringList& words, const QStringList& extra) {
    RecordQuery query;
    query.options = parseOptions(
        words, QStringList{QStringLiteral("--since"), QStringLiteral("--unit")} + extra);
    if (query.options.contains(QStringLiteral("--since")))
        query.since = parseSince(query.options.value(QStringLiteral("--since")));
    if (query.options.contains(QStringLiteral("--unit")))
        query.unit = parseUnitId(query.options.value(QStringLiteral("--unit")));
    return query;
}

QList<RegistrationListing> listRecords(const CommandArguments& args, const RecordQuery& query) {
    AdminDatabase db(InstallationSettings::load(args.configPath).connection);
    return db.listRecords(query.since, query.unit);
}

int runRecordsList(const CommandArguments& args, QTextStream& out, QTextStream& /*err*/) {
    const RecordQuery query = readRecordQuery(args.words, {});
    const QList<RegistrationListing> rows = listRecords(args, query);
    out << kRecordColumns.join(QLatin1Char('\t')) << '\n';
    for (const RegistrationListing& row : rows) {
        QStringList fields = recordFields(row);
        for (QString& field : fields)
            field = listingField(field);
        out << fields.join(QLatin1Char('\t')) << '\n';
    }
    return 0;
}

QByteArray exportBytes(const QList<RegistrationListing>& rows, const QString& encoding) {
    QString csv = csvLine(kRecordColumns) + QStringLiteral("\r\n");
    for (const RegistrationListing& row : rows)
        csv += csvLine(recordFields(row)) + QStringLiteral("\r\n");
    if (encoding != QLatin1String("gbk"))
        return csv.toUtf8();
    // Written anyway, characters outside GBK would become question marks.
    const std::optional<QByteArray> gbk = encodeInCodePage(csv, ChineseCodePage::Gbk);
    if (!gbk)
        throw Failure(QCoreApplication::translate(
            "AdminCommands", "the registrations hold characters that GBK cannot "
                             "write; export them with --encoding utf-8"));
    return *gbk;
}

// Byte for byte, past the text stream, which would encode them again.
void writeToStandardOutput(const QByteArray& bytes, QTextStream& out) {
    out.flush();
    QFile stdoutFile;
    if (!stdoutFile.open(stdout, QIODevice::WriteOnly) || stdoutFile.write(bytes) != bytes.size())
        throw Failure(QCoreApplication::translate("AdminCommands",
                                                  "cannot write the export to standard output"));
    stdoutFile.flush();
}

void writeToFile(const QByteArray& bytes, const QString& path) {
    QSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size() || !file.commit())
        throw Failure(QCoreApplication::translate("AdminCommands", "cannot write %1: %2")
                          .arg(path, file.errorString()));
}

int runRecordsExport(const CommandArguments& args, QTextStream& out, QTextStream& err) {
    const RecordQuery query =
        readRecordQuery(args.words, {QStringLiteral("--output"), QStringLiteral("--encoding")});
    const QString encoding =
        query.options.value(QStringLiteral("--encoding"), QStringLiteral("utf-8")).toLower();
    if (encoding != QLatin1String("utf-8") && encoding != QLatin1String("gbk"))
        throw UsageError{
            QCoreApplication::translate("AdminCommands", "--encoding must be utf-8 or gbk")};

    const QList<RegistrationListing> rows = listRecords(args, query);
    const QByteArray bytes = exportBytes(rows, encoding);
    const QString output = query.options.value(QStringLiteral("--output"));
    if (output.isEmpty() || output == QLatin1String("-")) {
        writeToStandardOutput(bytes, out);
        return 0;
    }
    writeToFile(bytes, output);
    err << QCoreApplication::translate("AdminCommands", "exported %1 registrations to %2")
               .arg(rows.size())
               .arg(output)
        << "\n";
    return 0;
}

} // namespace

const AdminCommand kRecordsListCommand = {
    "records list",
    QT_TRANSLATE_NOOP("AdminCommands", "  records list [--since DATE] [--unit ID]\n"),
    runRecordsList};

const AdminCommand kRecordsExportCommand = {
    "records export",
    QT_TRANSLATE_NOOP("AdminCommands", "  records export [--since DATE] [--unit ID] [--output "
                                       "FILE] [--encoding utf-8|gbk]\n"),
    runRecordsExport};
