// The program's languages: Chinese by default, English with Language=en. Every text the sources
// mark for translation has both translations; an English lock screen and status bar show no
// Chinese of their own; and in both languages every text fits the place the windows give it.
#include "TestEnvironment.h"

#include "screens/FlatButton.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/Language.h"

#include <QAbstractButton>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QLabel>
#include <QMessageBox>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QXmlStreamReader>
#include <QtTest>

namespace {

bool hasChinese(const QString& text) {
    static const QRegularExpression han(QStringLiteral("\\p{Han}"));
    return han.match(text).hasMatch();
}

// The %1 … %99 markers of a text, sorted: a translation must fill in every value its source does.
QStringList placeholders(const QString& text) {
    static const QRegularExpression marker(QStringLiteral("%(?:\\d+|n)"));
    QStringList found;
    for (const QRegularExpressionMatch& match : marker.globalMatch(text))
        found << match.captured();
    found.sort();
    return found;
}

// The texts a window shows or tells assistive tools: captions of labels and buttons, and
// accessible descriptions.
QStringList shownTexts(const QWidget& window) {
    QStringList texts;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        if (const auto* label = qobject_cast<const QLabel*>(widget))
            texts << label->text();
        if (const auto* button = qobject_cast<const QAbstractButton*>(widget))
            texts << button->text();
        texts << widget->accessibleDescription();
    }
    texts.removeAll(QString());
    return texts;
}

// Labels and buttons whose one-line text is wider than the room inside them, or which reach
// out of the panel that holds them.
QStringList textsOutOfPlace(const QWidget& window) {
    QStringList faults;
    for (const QWidget* widget : window.findChildren<QWidget*>()) {
        QString text;
        QRect room;
        // The two captions of the unit's own fields fit the unit's texts themselves: smaller, or
        // cut at the end (tst_unitprofile).
        if (widget->objectName() == QLatin1String("Label6") ||
            widget->objectName() == QLatin1String("Label7"))
            continue;
        if (const auto* label = qobject_cast<const QLabel*>(widget)) {
            if (label->wordWrap() || !label->pixmap().isNull())
                continue;
            text = label->text();
            room =
                label->contentsRect().adjusted(label->indent() > 0 ? label->indent() : 0, 0, 0, 0);
        } else if (const auto* button = qobject_cast<const QAbstractButton*>(widget)) {
            text = button->text();
            room = button->rect();
        } else {
            continue;
        }
        if (text.isEmpty())
            continue;
        const int width = widget->fontMetrics().horizontalAdvance(text);
        if (width > room.width())
            faults << QStringLiteral("%1 \"%2\": %3 px of text in %4 px")
                          .arg(widget->objectName(), text)
                          .arg(width)
                          .arg(room.width());
        const QWidget* parent = widget->parentWidget();
        if (parent && parent != &window && !parent->rect().contains(widget->geometry()))
            faults << QStringLiteral("%1 \"%2\" reaches out of %3")
                          .arg(widget->objectName(), text, parent->objectName());
    }
    return faults;
}

// What the lock screen shows in its states: the registration panel, the enrolment panel, the
// retry panel and the busy line are all built up front, hidden or not.
struct Windows {
    Windows() { form1.showStartUpFailure(QStringLiteral("x")); } // lays the retry panel out
    TForm1 form1;
    TForm2 form2;
};

// The folders whose texts users see: the program and labcard-admin.
constexpr const char* kProgramFolders[] = {"admin", "app", "services", "screens", "workflow"};

// Failures and message boxes given a plain literal with words in it, in the program's sources:
// such a text escapes lupdate and is shown in one language whatever the settings say. A literal
// of markers and punctuation ("%1:%2: %3") is no text of its own. A line before it saying
// "untranslated:" gives the reason it has to be so.
QStringList untranslatedLiterals() {
    static const QRegularExpression plainText(QStringLiteral(
        "\\b(?:Failure|DatabaseError|SettingsError|ConnectionLost|UsageError|"
        "StatementTimedOut|showError|showNotice|showWarning)\\(\\s*(?:QStringLiteral|"
        "QString::fromUtf8|QString::fromLatin1|QLatin1String|QString)\\(\\s*"
        "\"((?:[^\"\\\\]|\\\\.)*)\""));
    static const QRegularExpression words(QStringLiteral("[\\p{L}]{2,}"));
    QStringList found;
    for (const char* folder : kProgramFolders) {
        QDirIterator files(sourceDir() + QLatin1Char('/') + QLatin1String(folder),
                           {QStringLiteral("*.cpp"), QStringLiteral("*.h")}, QDir::Files,
                           QDirIterator::Subdirectories);
        while (files.hasNext()) {
            QFile file(files.next());
            if (!file.open(QIODevice::ReadOnly))
                continue;
            const QString text = QString::fromUtf8(file.readAll());
            for (const QRegularExpressionMatch& match : plainText.globalMatch(text)) {
                QString literal = match.captured(1);
                literal.remove(QRegularExpression(QStringLiteral("%\\d+")));
                if (!words.match(literal).hasMatch())
                    continue;
                const int line = int(text.left(match.capturedStart()).count(QLatin1Char('\n'))) + 1;
                const QString before =
                    text.left(match.capturedStart()).section(QLatin1Char('\n'), -2);
                if (before.contains(QLatin1String("untranslated:")))
                    continue;
                found << QStringLiteral("%1:%2: %3")
                             .arg(QDir(sourceDir()).relativeFilePath(file.fileName()))
                             .arg(line)
                             .arg(match.captured(0));
            }
        }
    }
    return found;
}

} // namespace

class TestLanguage : public QObject {
    Q_OBJECT
private slots:
    void cleanup() { applyLanguage(Language::Chinese); }

    // lupdate reads the sources; every text it finds must have a finished translation in both
    // files, so a new text without one fails here rather than showing up untranslated.
    void everyTextHasBothTranslations_data() {
        QTest::addColumn<QString>("language");
        QTest::newRow("zh") << QStringLiteral("zh");
        QTest::newRow("en") << QStringLiteral("en");
    }
    void everyTextHasBothTranslations() {
        QFETCH(QString, language);
        const QString lupdate = qEnvironmentVariable("LABCARD_LUPDATE");
        if (lupdate.isEmpty())
            QSKIP("no lupdate (cross build)");
        QTemporaryDir dir;
        const QString committed =
            sourceDir() + QStringLiteral("/translations/labcard_%1.ts").arg(language);
        const QString copy = dir.filePath(QStringLiteral("labcard.ts"));
        QVERIFY(QFile::copy(committed, copy));
        QStringList arguments{QStringLiteral("-silent"), QStringLiteral("-locations"),
                              QStringLiteral("none")};
        for (const char* folder : kProgramFolders)
            arguments << sourceDir() + QLatin1Char('/') + QLatin1String(folder);
        arguments << QStringLiteral("-ts") << copy;
        QProcess process;
        process.start(lupdate, arguments);
        QVERIFY(process.waitForFinished(60000));
        QCOMPARE(process.exitCode(), 0);

        QFile file(copy);
        QVERIFY(file.open(QIODevice::ReadOnly));
        QStringList untranslated;
        int messages = 0;
        QString source;
        QXmlStreamReader xml(&file);
        while (!xml.atEnd()) {
            if (xml.readNext() != QXmlStreamReader::StartElement)
                continue;
            if (xml.name() == QLatin1String("source")) {
                source = xml.readElementText();
            } else if (xml.name() == QLatin1String("translation")) {
                const QString type = xml.attributes().value(QStringLiteral("type")).toString();
                // A text with a count (%n) has one form per plural of the language.
                QStringList forms;
                QString text;
                while (!xml.atEnd() && !(xml.readNext() == QXmlStreamReader::EndElement &&
                                         xml.name() == QLatin1String("translation"))) {
                    if (xml.isStartElement() && xml.name() == QLatin1String("numerusform"))
                        forms << xml.readElementText();
                    else if (xml.isCharacters())
                        text += xml.text();
                }
                if (forms.isEmpty())
                    forms << text;
                // Texts no longer in the sources are no fault of a translation.
                if (type == QLatin1String("vanished") || type == QLatin1String("obsolete"))
                    continue;
                ++messages;
                if (!type.isEmpty() || forms.contains(QString()))
                    untranslated << source;
                else if (std::any_of(forms.cbegin(), forms.cend(), [&](const QString& form) {
                             return placeholders(form) != placeholders(source);
                         }))
                    untranslated << source +
                                        QStringLiteral(" (the translation's %-markers differ)");
            }
        }
        QVERIFY2(!xml.hasError(), qPrintable(xml.errorString()));
        QVERIFY(messages > 0);
        QVERIFY2(untranslated.isEmpty(), qPrintable(untranslated.join(QLatin1Char('\n'))));
    }

    // lupdate sees only texts written through translate()/tr(); a failure or box given a plain
    // literal would pass the check above and still show in one language.
    void everyFailureTextGoesThroughTranslation() {
        const QStringList found = untranslatedLiterals();
        QVERIFY2(found.isEmpty(), qPrintable(found.join(QLatin1Char('\n'))));
    }

    // With English, the windows built afterwards show no Chinese of their own (the unit's data
    // is set later and is not theirs), the panel's picture included.
    void englishWindowsShowNoChinese() {
        applyLanguage(Language::English);
        Windows windows;
        for (const QWidget* window :
             {static_cast<QWidget*>(&windows.form1), static_cast<QWidget*>(&windows.form2)}) {
            for (const QString& text : shownTexts(*window))
                QVERIFY2(!hasChinese(text), qPrintable(text));
        }
        const QImage english(sourceDir() + QStringLiteral("/resources/pictures/panel1_en.jpg"));
        QVERIFY(!english.isNull());
        QCOMPARE(windows.form1.Image2->pixmap().toImage().convertToFormat(english.format()),
                 english);
    }

    // Qt's own texts, a message box's buttons among them, come in the program's language as well;
    // English after Chinese finds Qt's Chinese left in place.
    void qtTextsInTheProgramsLanguage_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("ok");
        QTest::newRow("Chinese") << int(Language::Chinese) << QStringLiteral("确定");
        QTest::newRow("English") << int(Language::English) << QStringLiteral("OK");
    }
    void qtTextsInTheProgramsLanguage() {
        QFETCH(int, language);
        QFETCH(QString, ok);
        applyLanguage(Language(language));
        const QMessageBox box(QMessageBox::NoIcon, QString(), QString(), QMessageBox::Ok);
        QCOMPARE(box.button(QMessageBox::Ok)->text(), ok);
    }

    // The default stays what the lock screen has always shown.
    void chineseIsTheDefault() {
        Windows windows;
        QCOMPARE(windows.form1.SpeedButton1->text(), QStringLiteral("确定"));
        const QImage chinese(sourceDir() + QStringLiteral("/resources/pictures/panel1.jpg"));
        QCOMPARE(windows.form1.Image2->pixmap().toImage().convertToFormat(chinese.format()),
                 chinese);
    }

    void textsFitTheirPlaces_data() {
        QTest::addColumn<int>("language");
        QTest::newRow("Chinese") << int(Language::Chinese);
        QTest::newRow("English") << int(Language::English);
    }
    void textsFitTheirPlaces() {
        QFETCH(int, language);
        applyLanguage(Language(language));
        Windows windows;
        for (const QWidget* window :
             {static_cast<QWidget*>(&windows.form1), static_cast<QWidget*>(&windows.form2)}) {
            const QStringList faults = textsOutOfPlace(*window);
            QVERIFY2(faults.isEmpty(), qPrintable(faults.join(QLatin1Char('\n'))));
        }
    }
};

QTEST_MAIN(TestLanguage)
#include "tst_language.moc"
