#pragma once

#include <QString>
#include <QTextStream>

// Asks before a command deletes something: `question` goes to `err`, and one line of standard
// input answers. "yes" or "y" (or the word for yes in the program's language) goes on; anything
// else, or no input at all, throws Failure saying that nothing was changed and that --yes
// answers in advance, for scripts.
void askToGoOn(const QString& question, QTextStream& err);
