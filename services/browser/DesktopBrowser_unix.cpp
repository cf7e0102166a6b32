/*
 * Finds the desktop's default web browser and the argument list its desktop entry starts it with.
 * defaultDesktopBrowser asks xdg-settings for the desktop file id, findEntry maps that id to a
 * file in the XDG applications folders, and readEntry takes Exec, Name and Icon from it.
 * desktopExecArguments then splits Exec into words and expands its field codes. Each step that
 * cannot go on raises Failure with a translated text; nothing here starts the browser.
 */
#include "services/browser/DesktopBrowser.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStringDecoder>

namespace {

// How long xdg-settings may take to name the browser.
constexpr int kQueryMilliseconds = 10000;

// The texts this file shows the user.
QString noDefaultBrowserText() {
    return QCoreApplication::translate("DesktopBrowser",
                                       "No default web browser is set on this computer "
                                       "(xdg-settings get default-web-browser names none)");
}
QString queryFailedText(const QString& reason) {
    return QCoreApplication::translate(
               "DesktopBrowser",
               "The default web browser could not be looked up with xdg-settings: %1")
        .arg(reason);
}
QString entryMissingText(const QString& id) {
    return QCoreApplication::translate("DesktopBrowser",
                                       "The default web browser \"%1\" has no desktop entry in the "
                                       "applications folders")
        .arg(id);
}
QString entryUnusableText(const QString& path) {
    return QCoreApplication::translate(
               "DesktopBrowser",
               "The desktop entry \"%1\" of the default web browser names no program "
               "to start")
        .arg(path);
}

QString askXdgSettings() {
    QProcess query;
    // Separate channels keep xdg-settings' error messages out of the id read from standard output.
    // Standard input comes from the null device, so the tool can never wait for input.
    query.setProcessChannelMode(QProcess::SeparateChannels);
    query.setStandardInputFile(QProcess::nullDevice());
    query.start(QStringLiteral("xdg-settings"),
                {QStringLiteral("get"), QStringLiteral("default-web-browser")});
    if (!query.waitForStarted(kQueryMilliseconds))
        throw Failure(queryFailedText(query.errorString()));
    if (!query.waitForFinished(kQueryMilliseconds)) {
        // After a timeout the process is killed and waited for again, so the QProcess is not
        // destroyed while its child still runs.
        query.kill();
        query.waitForFinished(kQueryMilliseconds);
        throw Failure(queryFailedText(
            QCoreApplication::translate("DesktopBrowser", "it did not answer in time")));
    }
    // A nonzero exit code is not checked. Whatever the tool printed is returned, and empty output
    // becomes the no-default-browser failure in defaultDesktopBrowser.
    if (query.exitStatus() != QProcess::NormalExit)
        throw Failure(queryFailedText(QCoreApplication::translate("DesktopBrowser", "it crashed")));
    return QString::fromLocal8Bit(query.readAllStandardOutput()).trimmed();
}

// The applications folders in the order of the XDG base directory rules.
QStringList applicationFolders() {
    // An unset or empty variable takes its default. The user's folder comes first, so an entry
    // there is found before a system one.
    QString dataHome = qEnvironmentVariable("XDG_DATA_HOME");
    if (dataHome.isEmpty())
        dataHome = QDir::homePath() + QStringLiteral("/.local/share");
    QString dataDirs = qEnvironmentVariable("XDG_DATA_DIRS");
    if (dataDirs.isEmpty())
        dataDirs = QStringLiteral("/usr/local/share:/usr/share");
    QStringList folders{dataHome + QStringLiteral("/applications")};
    for (const QString& dir : dataDirs.split(QLatin1Char(':'), Qt::SkipEmptyParts))
        folders << dir + QStringLiteral("/applications");
    return folders;
}

// A desktop file id names a file below an applications folder with "/" written as "-":
// kde4-konqbrowser.desktop may be kde4/konqbrowser.desktop.
QString findEntry(const QString& id) {
    QStringList candidates{id};
    QString path = id;
    // Each dash in turn becomes a slash, cumulatively: a-b-c.desktop yields a-b-c, a/b-c and
    // a/b/c, tried in that order in each folder.
    for (qsizetype dash = path.indexOf(QLatin1Char('-')); dash >= 0;
         dash = path.indexOf(QLatin1Char('-'), dash + 1)) {
        path[dash] = QLatin1Char('/');
        candidates << path;
    }
    // Folders are the outer loop, so any candidate in an earlier folder beats every candidate in a
    // later one.
    for (const QString& folder : applicationFolders()) {
        for (const QString& candidate : candidates) {
            const QFileInfo entry(folder + QLatin1Char('/') + candidate);
            if (entry.isFile())
                return entry.filePath();
        }
    }
    return QString();
}

// The "string" escapes of a desktop entry value.
QString unescapeValue(const QString& value) {
    QString out;
    for (qsizetype i = 0; i < value.size(); ++i) {
        const QChar c = value.at(i);
        // A backslash at the very end is kept as it is. An unknown escape, such as a backslash
        // before a semicolon, yields just the next character.
        if (c != QLatin1Char('\\') || i + 1 >= value.size()) {
            out += c;
            continue;
        }
        const QChar next = value.at(++i);
        if (next == QLatin1Char('s'))
            out += QLatin1Char(' ');
        else if (next == QLatin1Char('n'))
            out += QLatin1Char('\n');
        else if (next == QLatin1Char('t'))
            out += QLatin1Char('\t');
        else if (next == QLatin1Char('r'))
            out += QLatin1Char('\r');
        else
            out += next;
    }
    return out;
}

struct EntryKeys {
    QString exec;
    QString name;
    QString icon;
};

// Exec, Name and Icon of the [Desktop Entry] group (the untranslated keys).
EntryKeys readEntry(const QString& path) {
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        throw Failure(entryUnusableText(path));
    // Lines are split on LF only; trimming each line also removes a trailing CR.
    QStringDecoder utf8(QStringDecoder::Utf8);
    const QString text = utf8.decode(file.readAll());
    EntryKeys keys;
    bool inMainGroup = false;
    for (const QString& rawLine : text.split(QLatin1Char('\n'))) {
        const QString line = rawLine.trimmed();
        if (line.startsWith(QLatin1Char('['))) {
            // Any later group header ends the main group, so keys of actions or other groups never
            // overwrite Exec.
            inMainGroup = line == QLatin1String("[Desktop Entry]");
            continue;
        }
        // Localized keys such as Name[fr] do not equal Name and are skipped. A repeated key keeps
        // its last value.
        const qsizetype equals = line.indexOf(QLatin1Char('='));
        if (!inMainGroup || equals < 0)
            continue;
        const QString key = line.left(equals).trimmed();
        const QString value = unescapeValue(line.mid(equals + 1).trimmed());
        if (key == QLatin1String("Exec"))
            keys.exec = value;
        else if (key == QLatin1String("Name"))
            keys.name = value;
        else if (key == QLatin1String("Icon"))
            keys.icon = value;
    }
    return keys;
}

// Splits the Exec value into words: blanks separate them, double quotes group them, and inside
// quotes a backslash takes the next character literally.
QStringList splitExec(const QString& exec) {
    QStringList words;
    QString word;
    bool inWord = false;
    bool quoted = false;
    for (qsizetype i = 0; i < exec.size(); ++i) {
        const QChar c = exec.at(i);
        // Inside quotes a blank is part of the word. For example, "my browser" --x gives the two
        // words my browser and --x.
        if (quoted) {
            if (c == QLatin1Char('"'))
                quoted = false;
            else if (c == QLatin1Char('\\') && i + 1 < exec.size())
                word += exec.at(++i);
            else
                word += c;
        } else if (c == QLatin1Char('"')) {
            quoted = true;
            // inWord is set on an opening quote, so a pair of empty quotes still yields an empty
            // word.
            inWord = true;
        } else if (c == QLatin1Char(' ') || c == QLatin1Char('\t')) {
            if (inWord)
                words << word;
            word.clear();
            inWord = false;
        } else {
            word += c;
            inWord = true;
        }
    }
    if (inWord)
        words << word;
    return words;
}

} // namespace

QStringList desktopExecArguments(const QString& exec, const QString& name, const QString& icon,
                                 const QString& entryPath) {
    QStringList arguments;
    for (const QString& word : splitExec(exec)) {
        // %i counts only as a whole word. It becomes two arguments, or none when the entry has no
        // icon.
        if (word == QLatin1String("%i")) {
            if (!icon.isEmpty())
                arguments << QStringLiteral("--icon") << icon;
            continue;
        }
        static const QString dropped = QStringLiteral("fFuUdDnNvm");
        // Only a word that is exactly one of these codes is dropped. Inside a longer word, these
        // codes expand to nothing in the loop below.
        if (word.size() == 2 && word.at(0) == QLatin1Char('%') && dropped.contains(word.at(1)))
            continue;
        QString expanded;
        for (qsizetype i = 0; i < word.size(); ++i) {
            const QChar c = word.at(i);
            // A lone % at the end of a word stays as it is.
            if (c != QLatin1Char('%') || i + 1 >= word.size()) {
                expanded += c;
                continue;
            }
            const QChar code = word.at(++i);
            if (code == QLatin1Char('%'))
                expanded += QLatin1Char('%');
            else if (code == QLatin1Char('c'))
                expanded += name;
            else if (code == QLatin1Char('k'))
                expanded += entryPath;
            // Every other field code stands for nothing here.
        }
        // A word made only of codes that expand to nothing, such as %x, still becomes an empty
        // argument.
        arguments << expanded;
    }
    return arguments;
}

DesktopBrowser defaultDesktopBrowser() {
    const QString id = askXdgSettings();
    if (id.isEmpty())
        throw Failure(noDefaultBrowserText());
    const QString path = findEntry(id);
    if (path.isEmpty())
        throw Failure(entryMissingText(id));
    const EntryKeys keys = readEntry(path);
    const QStringList arguments = desktopExecArguments(keys.exec, keys.name, keys.icon, path);
    // A missing Exec gives no arguments. A first word that expands to nothing, such as %c when
    // Name is empty, names no program.
    if (arguments.isEmpty() || arguments.first().isEmpty())
        throw Failure(entryUnusableText(path));
    return {arguments, path};
}
