#pragma once

#include <QLocale>
#include <QString>

// The language of the program's texts. Chinese is what the students at the lock screen read;
// English is there for administrators and visitors who do not.
enum class Language {
    Chinese,
    English,
};

// Puts the program's translations for the language in place, and Qt's for the texts Qt writes
// itself (a message box's buttons), replacing any installed before, and makes the language the
// default locale, so that the pictures that carry text come in the same language. Texts made
// after the call come in the new language. Throws Failure when the program was built without its
// own translations; without Qt's, Qt's texts stay English and the system log says so.
void applyLanguage(Language language);

// The language last applied (Chinese before any call).
Language currentLanguage();

// The language for a locale: Chinese for any Chinese locale, English for every other.
Language languageForLocale(const QLocale& locale);

// Reads "zh" or "en", as written in the installation settings; false for anything else.
bool languageFromCode(const QString& code, Language* language);
