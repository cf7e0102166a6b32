#include "screens/CaptionLabel.h"
#include "screens/TForm1.h"
#include "screens/TForm2.h"
#include "services/CustomFields.h"
#include "services/Failure.h"
#include "services/Language.h"
#include "workflow/UnitProfile.h"
#include "workflow/WorkflowState.h"

#include <QApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QToolTip>
#include <QtTest>

using namespace Qt::StringLiterals;

class TestUnitProfile : public QObject {
    Q_OBJECT
private slots:
    void parseCustomFields_data() {
        QTest::addColumn<QString>("zdy");
        QTest::addColumn<QStringList>("values"); // Custom1, Custom2, Link caption, link, start page

        const auto row = [](const char* name, const QString& zdy, const QStringList& values) {
            QTest::newRow(name) << zdy << values;
        };
        row("all five", u"z!学号z@电话z#主页z$A1z%A2z&"_s,
            {u"学号"_s, u"电话"_s, u"主页"_s, "A1", "A2"});
        row("first only", u"z!学号z@z#z$z%z&"_s, {u"学号"_s, "", "", "", ""});
        row("adjacent markers", "z!z@z#z$z%z&", {"", "", "", "", ""});
        row("empty text", "", {"", "", "", "", ""});
        row("cut short", u"z!学号z@电话"_s, {u"学号"_s, "", "", "", ""});
        row("closing marker first", u"z@电话z#z!学号"_s, {"", u"电话"_s, "", "", ""});
        row("text around the markers ignored", u"说明z!学号z@电话z#主页z$A1z%A2z&备注"_s,
            {u"学号"_s, u"电话"_s, u"主页"_s, "A1", "A2"});
        row("upper-case Z forms no marker", u"Z!学号Z@电话Z#主页Z$A1Z%A2Z&"_s,
            {"", "", "", "", ""});
        row("only the first occurrence counts", u"z!甲z@乙z#z!丙z@丁z#"_s,
            {u"甲"_s, u"乙"_s, "", "", ""});
        // In GBK the second byte of 檢 is 'z', so "檢&" holds the bytes of z& and a search in
        // bytes would end the start page there; markers are whole characters.
        row("Chinese character before a sign", u"z!学号z@z#z$z%http://s/?q=檢&n=1z&"_s,
            {u"学号"_s, "", "", "", u"http://s/?q=檢&n=1"_s});
        // No opening marker but a closing one: from the second character up to the closing one.
        row("opening marker missing", u"学号z@电话"_s, {u"号"_s, "", "", "", ""});
        row("opening marker missing, later value", "abcdz%", {"", "", "", "bcd", ""});
        row("closing marker at the first character", u"z@电话"_s, {"", "", "", "", ""});
        row("closing marker at the second character", u"学z@电话"_s, {"", "", "", "", ""});
    }
    void parseCustomFields() {
        QFETCH(QString, zdy);
        QFETCH(QStringList, values);
        const CustomFields f = ParseCustomFields(zdy);
        QCOMPARE((QStringList{f.Custom1Caption, f.Custom2Caption, f.LinkCaption, f.LinkUrl,
                              f.StartPageUrl}),
                 values);
    }

    // What labcard-admin writes into zdy, read back as the client reads it.
    void formatThenParseCustomFields_data() {
        QTest::addColumn<QStringList>("values"); // Custom1, Custom2, Link caption, link, start page

        QTest::newRow("all five") << QStringList{u"学号"_s, u"电话"_s, u"学校主页"_s,
                                                 "https://example.org/school",
                                                 "https://example.org/school/start"};
        QTest::newRow("all empty (unit add without them)") << QStringList{"", "", "", "", ""};
        QTest::newRow("first only") << QStringList{u"学号"_s, "", "", "", ""};
        QTest::newRow("last only") << QStringList{"", "", "", "", "http://s/"};
        // A value's own z or sign next to a marker must not shift the cut.
        QTest::newRow("z at a value's end") << QStringList{u"学号z"_s, "zz", "z", "", "a!z"};
        QTest::newRow("signs at a value's start") << QStringList{"!a", "@b", "#c", "$d", "%e&"};
        QTest::newRow("upper-case Z with signs") << QStringList{"Z!", "Z@", "Z#", "Z$", "Z&"};
        QTest::newRow("blanks and commas kept") << QStringList{" a, b ", "\t", "", "x y", " "};
    }
    void formatThenParseCustomFields() {
        QFETCH(QStringList, values);
        const CustomFields f = ParseCustomFields(
            formatCustomFields({values[0], values[1], values[2], values[3], values[4]}));
        QCOMPARE((QStringList{f.Custom1Caption, f.Custom2Caption, f.LinkCaption, f.LinkUrl,
                              f.StartPageUrl}),
                 values);
    }

    // A value holding a marker would cut the text in the wrong place: refused, naming the
    // option that gave it.
    void formatRefusesAMarker_data() {
        QTest::addColumn<int>("field");
        QTest::addColumn<QString>("value");
        QTest::addColumn<QString>("message");
        QTest::newRow("custom1 holds z@")
            << 0 << u"学z@号"_s << "--custom1 must not hold the marker z@";
        QTest::newRow("custom2 holds z!") << 1 << "z!"
                                          << "--custom2 must not hold the marker z!";
        QTest::newRow("link caption holds its own closing marker")
            << 2 << "az$"
            << "--link-caption must not hold the marker z$";
        QTest::newRow("link holds z&") << 3 << "http://s/?q=z&r=1"
                                       << "--link-url must not hold the marker z&";
        QTest::newRow("start page holds z%") << 4 << "z%"
                                             << "--start-page must not hold the marker z%";
    }
    void formatRefusesAMarker() {
        QFETCH(int, field);
        QFETCH(QString, value);
        QFETCH(QString, message);
        applyLanguage(Language::English);
        CustomFields fields;
        QString* const values[] = {&fields.Custom1Caption, &fields.Custom2Caption,
                                   &fields.LinkCaption, &fields.LinkUrl, &fields.StartPageUrl};
        *values[field] = value;
        try {
            formatCustomFields(fields);
            QFAIL("no failure");
        } catch (const Failure& failure) {
            QCOMPARE(failure.message(), message);
        }
    }

    void splitCommaText_data() {
        QTest::addColumn<QString>("text");
        QTest::addColumn<QStringList>("items");

        const auto row = [](const char* name, const QString& text, const QStringList& items) {
            QTest::newRow(name) << text << items;
        };
        row("commas", u"一班,二班,三班"_s, {u"一班"_s, u"二班"_s, u"三班"_s});
        row("blanks around a comma", u"一班 , 二班"_s, {u"一班"_s, u"二班"_s});
        row("blank separates", u"高一 1班,高一 2班"_s, {u"高一"_s, u"1班"_s, u"高一"_s, u"2班"_s});
        row("two commas", "a,,b", {"a", "", "b"});
        row("trailing comma", "a,", {"a", ""});
        row("trailing comma and blank", "a, ", {"a"});
        row("leading comma", ",a", {"", "a"});
        row("empty", "", {});
        row("blanks only", " \t\r\n ", {});
        row("control characters are blanks",
            "\t a\x01\x1f"
            "b\n",
            {"a", "b"});
        row("full-width space is no blank", u"一班\u3000二班"_s, {u"一班\u3000二班"_s});
        row("quoted items keep blanks", "\"高一 1班\",\"高一 2班\"",
            {u"高一 1班"_s, u"高一 2班"_s});
        row("quoted item keeps a comma", "\"a,b\",c", {"a,b", "c"});
        row("text right after a quoted item", "\"ab\"cd", {"ab", "cd"});
        row("doubled quote", "\"say \"\"hi\"\"\",x", {"say \"hi\"", "x"});
        row("empty quoted item", "\"\",a", {"", "a"});
        row("unclosed quote takes the rest", "a,\"b, c", {"a", "b, c"});
        row("unclosed quote with a pair", "\"b\"\"c", {"b\"c"});
        row("quote inside an item is kept", "a\"b,c", {"a\"b", "c"});
        row("text ends at code 0", QStringLiteral("a,b") + QChar(0) + QStringLiteral(",c"),
            {"a", "b"});
    }
    void splitCommaText() {
        QFETCH(QString, text);
        QFETCH(QStringList, items);
        QCOMPARE(SplitCommaText(text), items);
    }

    void fromRow() {
        const UnitRow row{345, u"第一中学"_s, u"一班,二班"_s, u"z!学号z@z#主页z$L1z%S1z&"_s};
        const UnitProfile p = UnitProfile::fromRow(row);
        QCOMPARE(p.UnitName, u"第一中学"_s);
        QCOMPARE(p.ClassList, (QStringList{u"一班"_s, u"二班"_s}));
        QCOMPARE(p.Fields.Custom1Caption, u"学号"_s);
        QCOMPARE(p.Fields.Custom2Caption, QString());
        QCOMPARE(p.Fields.LinkCaption, u"主页"_s);
        QCOMPARE(p.Fields.LinkUrl, u"L1"_s);
        QCOMPARE(p.Fields.StartPageUrl, u"S1"_s);
    }

    // Applying a full profile and then one with fewer values: what the second leaves alone and
    // what it clears.
    void applyUnitProfile() {
        TForm1 form1;
        TForm2 form2;
        WorkflowState state;
        state.UnitId = 7;
        state.RegisteredComputerNo = u"A01"_s;

        const UnitProfile full = UnitProfile::fromRow(
            {7, u"第一中学"_s, u"一班,二班,三班"_s, u"z!学号z@电话z#主页z$A1z%A2z&"_s});
        ApplyUnitProfile(full, state, form1, form2);

        QCOMPARE(form1.Label3->text(), u"第一中学"_s);
        QCOMPARE(form1.Label6->text(), u"学号|"_s);
        QVERIFY(!form1.Edit4->isHidden());
        QCOMPARE(form1.Label7->text(), u"电话|"_s);
        QVERIFY(!form1.Edit5->isHidden());
        QCOMPARE(form2.Label5->text(), u"主页"_s);
        QCOMPARE(listItems(form1), (QStringList{u"一班"_s, u"二班"_s, u"三班"_s}));
        QCOMPARE(state.Custom1Caption, u"学号"_s);
        QCOMPARE(state.Custom2Caption, u"电话"_s);
        QCOMPARE(state.LinkCaption, u"主页"_s);
        QCOMPARE(form1.LinkUrl, u"A1"_s);
        QCOMPARE(form1.StartPageUrl, u"A2"_s);
        QCOMPARE(state.UnitId, 7);
        QCOMPARE(state.RegisteredComputerNo, u"A01"_s);

        form1.Edit5->setText(u"13800000000"_s);
        const UnitProfile reduced =
            UnitProfile::fromRow({7, QString(), u"四班"_s, u"z!学号z@z#z$z%z&"_s});
        ApplyUnitProfile(reduced, state, form1, form2);

        QCOMPARE(form1.Label3->text(), QString());
        QCOMPARE(form1.Label6->text(), u"学号|"_s);
        QVERIFY(!form1.Edit4->isHidden());
        QCOMPARE(form1.Label7->text(), QString());
        QVERIFY(form1.Edit5->isHidden());
        QCOMPARE(form1.Edit5->text(), u"13800000000"_s); // a hidden field keeps its text
        QCOMPARE(form2.Label5->text(), u"主页"_s);       // an empty link caption changes nothing
        QCOMPARE(listItems(form1), QStringList{u"四班"_s});
        QCOMPARE(state.Custom2Caption, QString());
        QCOMPARE(state.LinkCaption, QString());
        QCOMPARE(form1.LinkUrl, QString());
        QCOMPARE(form1.StartPageUrl, QString());

        const UnitProfile none = UnitProfile::fromRow({7, u"x"_s, QString(), QString()});
        ApplyUnitProfile(none, state, form1, form2);
        QVERIFY(form1.Edit4->isHidden());
        QCOMPARE(form1.Label6->text(), QString());
        QCOMPARE(form1.ListBox1->count(), 0);
    }

    // The unit's texts come from the database and are shown as stored: markup in them is text,
    // not formatting (a label would otherwise take "<b>" as bold and "<img>" as a picture).
    void unitTextsShowAsStored_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("caption");
        QTest::newRow("bold") << u"<b>第一</b>中学"_s << u"<i>学号</i>"_s;
        QTest::newRow("line break") << u"<br>第一中学"_s << u"<p>学号"_s;
    }
    void unitTextsShowAsStored() {
        QFETCH(QString, name);
        QFETCH(QString, caption);
        TForm1 form1;
        TForm2 form2;
        WorkflowState state;
        ApplyUnitProfile(
            UnitProfile::fromRow({7, name, QString(), u"z!%1z@%1z#z$z%z&"_s.arg(caption)}), state,
            form1, form2);
        const auto shownAsPlainText = [](const QLabel* label, const QString& text) {
            QLabel plain;
            plain.setFont(label->font());
            plain.setTextFormat(Qt::PlainText);
            plain.setText(text);
            return label->text() == text && label->sizeHint() == plain.sizeHint();
        };
        QVERIFY(shownAsPlainText(form1.Label3, name));
        QVERIFY(shownAsPlainText(form1.Label6, caption + u'|'));
        QVERIFY(shownAsPlainText(form1.Label7, caption + u'|'));
    }

    // The unit's captions come in any length: each shows whole (wider, taking room from the
    // start of its field, or in a smaller type) or cut at its end with the whole caption as its
    // tooltip, in both languages, and never loses its start. A caption that fits keeps the
    // design's place and type.
    void customCaptionsShowTheirStart_data() {
        QTest::addColumn<int>("language");
        QTest::addColumn<QString>("caption");
        QTest::addColumn<QString>("shows"); // "design": as laid out; "whole"; "cut"

        const struct {
            const char* name;
            QString caption;
            const char* shows;
        } captions[] = {
            {"short Chinese", u"学号"_s, "design"},
            {"4-character Chinese", u"家长电话"_s, "whole"},
            {"long Chinese", u"家长或监护人的联系电话"_s, "cut"},
            {"Student ID", u"Student ID"_s, "whole"},
            {"long English", u"Parent's phone number"_s, "cut"},
        };
        for (const Language language : {Language::Chinese, Language::English}) {
            for (const auto& row : captions) {
                QTest::addRow("%s, %s", language == Language::Chinese ? "zh" : "en", row.name)
                    << int(language) << row.caption << QString::fromLatin1(row.shows);
            }
        }
    }
    void customCaptionsShowTheirStart() {
        QFETCH(int, language);
        QFETCH(QString, caption);
        QFETCH(QString, shows);
        applyLanguage(Language(language));
        TForm1 form1;
        TForm2 form2;
        WorkflowState state;
        const auto apply = [&](const QString& caption) {
            ApplyUnitProfile(UnitProfile::fromRow(
                                 {7, u"第一中学"_s, QString(), u"z!%1z@%1z#z$z%z&"_s.arg(caption)}),
                             state, form1, form2);
        };
        apply(caption);
        form1.Panel1->show();
        form1.show();
        QVERIFY(QTest::qWaitForWindowExposed(&form1));

        const QString whole = caption + u'|';
        const struct {
            CaptionLabel* label;
            QLineEdit* field;
            QRect design;
            QRect fieldDesign;
        } places[] = {
            {form1.Label6, form1.Edit4, QRect(200, 149, 57, 20), QRect(265, 149, 220, 22)},
            {form1.Label7, form1.Edit5, QRect(200, 181, 57, 20), QRect(264, 181, 220, 22)},
        };
        for (const auto& [label, field, design, fieldDesign] : places) {
            QCOMPARE(label->text(), whole);
            // The picture is the start of the caption, whole or with "…", in a type of 13 px to
            // 20 px within the label: looked for among all of those, not taken from the label.
            QVERIFY2(paintsStartOf(label, whole, shows == QLatin1String("cut")),
                     qPrintable(label->shownText()));

            const QString text = label->shownText();
            const QFont font = label->shownFont();
            QVERIFY2(QFontMetrics(font).horizontalAdvance(text) <= label->contentsRect().width(),
                     qPrintable(text));
            QVERIFY(font.pixelSize() >= CaptionLabel::kMinimumPixelSize);
            if (shows == QLatin1String("cut")) {
                QVERIFY2(text.endsWith(u'…') && text.size() >= 3, qPrintable(text));
                QVERIFY2(whole.startsWith(text.chopped(1)), qPrintable(text));
            } else {
                QCOMPARE(text, whole);
            }
            if (shows == QLatin1String("design")) {
                QCOMPARE(label->geometry(), design);
                QCOMPARE(field->geometry(), fieldDesign);
                QCOMPARE(font.pixelSize(), 20);
            } else {
                // Wider at most by 40 px, taken from the field's start: the field keeps its
                // right end and its distance from the caption.
                QVERIFY(label->width() > design.width() && label->width() <= design.width() + 40);
                QCOMPARE(label->geometry().topLeft(), design.topLeft());
                QCOMPARE(field->geometry().right(), fieldDesign.right());
                QCOMPARE(field->x() - label->geometry().right(), fieldDesign.x() - design.right());
            }
            // Pointing at the caption: a cut one shows whole, a whole one needs no tooltip.
            QToolTip::hideText();
            QHelpEvent help(QEvent::ToolTip, QPoint(5, 5), label->mapToGlobal(QPoint(5, 5)));
            QApplication::sendEvent(label, &help);
            if (shows == QLatin1String("cut")) {
                QTRY_VERIFY(QToolTip::isVisible());
                QCOMPARE(QToolTip::text(), whole);
            } else {
                QVERIFY(!QToolTip::isVisible());
            }
            QToolTip::hideText();
        }

        // The next start-up's short caption has the designed place back.
        apply(u"学号"_s);
        for (const auto& [label, field, design, fieldDesign] : places) {
            QCOMPARE(label->geometry(), design);
            QCOMPARE(field->geometry(), fieldDesign);
        }
    }
    void cleanup() { applyLanguage(Language::Chinese); }

private:
    // Whether the label's picture is a text that fits it whole: the caption, or (cut) its start
    // and "…", right-aligned in the label's own type at some size from 13 px to 20 px.
    static bool paintsStartOf(QLabel* label, const QString& whole, bool cut) {
        const QImage painted = label->grab().toImage();
        QLabel reference;
        reference.setTextFormat(Qt::PlainText);
        reference.setAlignment(label->alignment());
        reference.setAutoFillBackground(true);
        reference.setPalette(label->palette());
        reference.resize(label->size());
        for (int size = 20; size >= 13; --size) {
            QFont font = label->font();
            font.setPixelSize(size);
            reference.setFont(font);
            for (qsizetype kept = whole.size(); kept >= 1; --kept) {
                const QString text = cut ? whole.left(kept) + u'…' : whole;
                if (QFontMetrics(font).horizontalAdvance(text) > reference.contentsRect().width())
                    continue;
                reference.setText(text);
                if (reference.grab().toImage() == painted)
                    return true;
                if (!cut)
                    break;
            }
        }
        return false;
    }

    static QStringList listItems(const TForm1& form) {
        QStringList items;
        for (int i = 0; i < form.ListBox1->count(); ++i)
            items.append(form.ListBox1->item(i)->text());
        return items;
    }
};

QTEST_MAIN(TestUnitProfile)
#include "tst_unitprofile.moc"
