#pragma once

#include <QString>
#include <QStringList>

// The desktop's default web browser as its desktop entry starts it: program and arguments, with
// no page to open. xdg-open needs an address; this starts the same browser on its start page.
struct DesktopBrowser {
    QStringList arguments; // the program first
    QString entryPath;     // the desktop entry it came from, for messages
};

// Asks xdg-settings for the default web browser and reads the Exec line of its desktop entry.
// Raises Failure when no default browser is set or its entry cannot be found or read.
DesktopBrowser defaultDesktopBrowser();

// The arguments of a desktop entry's Exec value for a start without files or addresses: quoting
// and escapes undone, %u %U %f %F and the deprecated field codes dropped, %c, %i and %k filled in,
// %% turned into %. Empty when the value names no program.
QStringList desktopExecArguments(const QString& exec, const QString& name, const QString& icon,
                                 const QString& entryPath);
