#include "services/Language.h"

#include "services/Failure.h"
#include "services/SystemLog.h"

#include <QCoreApplication>
#include <QDir>
#include <QLibraryInfo>
#include <QTranslator>

#include <memory>

// Resources of a static library are registered by hand, outside any namespace.
static void registerTranslations() {
    Q_INIT_RESOURCE(translations);
}

namespace {

Language g_language = Language::Chinese;

// The program's own translator, and Qt's for the texts Qt writes itself: the message boxes'
// buttons, the edit fields' menu, the database drivers' failures.
struct Translators {
    std::unique_ptr<QTranslator> program;
    std::unique_ptr<QTranslator> qt;
};

Translators& installedTranslators() {
    static Translators translators;
    return translators;
}

void removeTranslator(std::unique_ptr<QTranslator>& translator) {
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
}

// Qt's translations: Debian's qt6-translations-l10n on Linux, which the package depends on; the
// static Windows build carries the one it needs among its own.
QString qtTranslationsFolder() {
#ifdef Q_OS_WIN
    return QStringLiteral(":/translations");
#else
    return QLibraryInfo::path(QLibraryInfo::TranslationsPath);
#endif
}

// Qt's texts are English in the source, so only Chinese needs a file. Without it the boxes say
// "OK": the lock screen still does its work, and the log tells the administrator what is missing.
std::unique_ptr<QTranslator> qtTranslator(Language language) {
    if (language != Language::Chinese)
        return nullptr;
    auto translator = std::make_unique<QTranslator>();
    const QString file = QDir(qtTranslationsFolder()).filePath(QStringLiteral("qtbase_zh_CN.qm"));
    if (!translator->load(file)) {
        SystemLog::warning(
            QCoreApplication::translate("Language", "Qt's translations %1 are missing: Qt's own "
                                                    "texts, such as the buttons of a message box, "
                                                    "stay in English")
                .arg(QDir::toNativeSeparators(file)));
        return nullptr;
    }
    return translator;
}

QLocale localeOf(Language language) {
    return language == Language::English ? QLocale(QLocale::English, QLocale::UnitedStates)
                                         : QLocale(QLocale::Chinese, QLocale::China);
}

} // namespace

void applyLanguage(Language language) {
    static const bool registered = (registerTranslations(), true);
    Q_UNUSED(registered);

    Translators& translators = installedTranslators();
    removeTranslator(translators.program);
    removeTranslator(translators.qt);
    auto next = std::make_unique<QTranslator>();
    const QString file = language == Language::English
                             ? QStringLiteral(":/translations/labcard_en.qm")
                             : QStringLiteral(":/translations/labcard_zh.qm");
    // The translations are built into the program; a missing one is a broken build.
    if (!next->load(file)) {
        // untranslated: there are no translations to say it with.
        throw Failure(QStringLiteral("The translations %1 are not in the program").arg(file));
    }
    QCoreApplication::installTranslator(next.get());
    translators.program = std::move(next);
    translators.qt = qtTranslator(language);
    if (translators.qt)
        QCoreApplication::installTranslator(translators.qt.get());
    QLocale::setDefault(localeOf(language));
    g_language = language;
}

Language currentLanguage() {
    return g_language;
}

Language languageForLocale(const QLocale& locale) {
    return locale.language() == QLocale::Chinese ? Language::Chinese : Language::English;
}

bool languageFromCode(const QString& code, Language* language) {
    if (code == QLatin1String("zh"))
        *language = Language::Chinese;
    else if (code == QLatin1String("en"))
        *language = Language::English;
    else
        return false;
    return true;
}
