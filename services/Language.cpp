#include "services/Language.h"

#include "services/Failure.h"

#include <QCoreApplication>
#include <QTranslator>

#include <memory>

// Resources of a static library are registered by hand, outside any namespace.
static void registerTranslations() {
    Q_INIT_RESOURCE(translations);
}

namespace {

Language g_language = Language::Chinese;

std::unique_ptr<QTranslator>& installedTranslator() {
    static std::unique_ptr<QTranslator> translator;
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

    std::unique_ptr<QTranslator>& translator = installedTranslator();
    if (translator) {
        QCoreApplication::removeTranslator(translator.get());
        translator.reset();
    }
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
    translator = std::move(next);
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
