// A borderless window with a Chinese label, and a QSqlDatabase round trip through QSQLITE (and,
// when HELLO_ODBC holds a connection string, through QODBC). Options: --quit-after MS, --grab
// FILE.png.
#include <QApplication>
#include <QLabel>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QVBoxLayout>
#include <QWidget>
#include <cstdio>

static QString roundTrip(const QString& driver, const QString& name, const QString& sqlCreate,
                         const QString& sqlSelect) {
    QSqlDatabase db = QSqlDatabase::addDatabase(driver, driver);
    db.setDatabaseName(name);
    if (!db.open())
        return driver + QStringLiteral(" open failed: ") + db.lastError().text();
    QSqlQuery q(db);
    if (!sqlCreate.isEmpty() && !q.exec(sqlCreate))
        return driver + QStringLiteral(" create failed: ") + q.lastError().text();
    const QString text = QStringLiteral("实验室 %1").arg(driver);
    if (!q.prepare(QStringLiteral("insert into t(name) values (?)")))
        return driver + QStringLiteral(" prepare failed: ") + q.lastError().text();
    q.addBindValue(text);
    if (!q.exec())
        return driver + QStringLiteral(" insert failed: ") + q.lastError().text();
    if (!q.exec(sqlSelect) || !q.next())
        return driver + QStringLiteral(" select failed: ") + q.lastError().text();
    const QString back = q.value(0).toString();
    QString extra;
    if (q.next())
        extra = QStringLiteral(" | ") + q.value(0).toString();
    return driver +
           (back == text ? QStringLiteral(" round trip OK: ") : QStringLiteral(" MISMATCH: ")) +
           back + extra;
}

int main(int argc, char* argv[]) {
    QApplication app(argc, argv);
    int quitAfter = 0;
    const QStringList args = app.arguments();
    if (int i = args.indexOf(QStringLiteral("--quit-after")); i >= 0 && i + 1 < args.size())
        quitAfter = args.at(i + 1).toInt();

    QStringList lines;
    lines << QStringLiteral("Qt %1, platform %2")
                 .arg(QString::fromLatin1(qVersion()), app.platformName());
    lines << QStringLiteral("SQL drivers: ") + QSqlDatabase::drivers().join(QLatin1Char(' '));
    lines << roundTrip(QStringLiteral("QSQLITE"), QStringLiteral(":memory:"),
                       QStringLiteral("create table t(name text)"),
                       QStringLiteral("select name from t"));
    const QByteArray odbc = qgetenv("HELLO_ODBC");
    if (!odbc.isEmpty())
        lines << roundTrip(QStringLiteral("QODBC"), QString::fromUtf8(odbc),
                           QStringLiteral("create temporary table t(name text)"),
                           QStringLiteral("select name from t union all select version()"));

    QWidget w(nullptr, Qt::FramelessWindowHint);
    w.setWindowTitle(QStringLiteral("hello-winqt"));
    auto* layout = new QVBoxLayout(&w);
    auto* big = new QLabel(QStringLiteral("你好，世界！实验室签到"));
    QFont f = big->font();
    f.setPointSize(28);
    big->setFont(f);
    layout->addWidget(big);
    auto* info = new QLabel(lines.join(QLatin1Char('\n')));
    layout->addWidget(info);
    w.setStyleSheet(QStringLiteral("QWidget { background: #fffbe6; }"));
    w.move(40, 40);
    w.show();

    lines << QStringLiteral("label font: ") + big->fontInfo().family() +
                 QStringLiteral("; window %1x%2").arg(w.width()).arg(w.height());
    std::printf("%s\n", lines.join(QLatin1Char('\n')).toUtf8().constData());
    std::fflush(stdout);
    if (int i = args.indexOf(QStringLiteral("--grab")); i >= 0 && i + 1 < args.size()) {
        const QString file = args.at(i + 1);
        QTimer::singleShot(500, &w, [&w, file] {
            std::printf("grab %s: %s\n", qPrintable(file),
                        w.grab().save(file) ? "saved" : "FAILED");
            std::fflush(stdout);
        });
    }
    if (quitAfter > 0)
        QTimer::singleShot(quitAfter, &app, &QApplication::quit);
    const int rc = app.exec();
    std::printf("event loop left: %d\n", rc);
    std::fflush(stdout);
    return rc;
}
