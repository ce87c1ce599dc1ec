/*
 * Opens the airport information dialog on a small navigation database and reads its widgets back:
 * labels, group titles and table cells. initTestCase writes and loads that database, and the other
 * slots share the provider without changing it. Most of them build the dialog directly, one
 * formats a runway row from a hand-made record, and the last goes through showInfo with
 * ScriptedPrompts standing in for the user. The expected texts are the Chinese ones the dialog
 * shows, so a change of wording there has to be made here too.
 */
#include "map/airportinfodialog.h"
#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"
#include "support/navfixturedb.h"
#include "support/scriptedprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QGroupBox>
#include <QLabel>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QtTest>

namespace {

// Every label text of the dialog, in creation order.
QStringList labelTexts(const QDialog& dialog)
{
    QStringList texts;
    for (const QLabel* label : dialog.findChildren<QLabel*>())
        texts << label->text();
    return texts;
}

// Titles come in the order findChildren returns the boxes, and the comparison in content depends
// on that order as well as on the names.
QStringList groupTitles(const QDialog& dialog)
{
    QStringList titles;
    for (const QGroupBox* group : dialog.findChildren<QGroupBox*>())
        titles << group->title();
    return titles;
}

// A null table gives an empty list, so a section the dialog did not build compares equal to an
// expected list without cells. In a table that exists, each row needs an item in column c, as it
// is dereferenced unchecked.
QStringList column(const QTableWidget* table, int c)
{
    QStringList cells;
    for (int r = 0; table && r < table->rowCount(); ++r)
        cells << table->item(r, c)->text();
    return cells;
}

} // namespace

// Needs a GUI application, since it creates widgets and uses the clipboard.
class TestAirportInfoDialog : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase()
    {
        QVERIFY(m_dir.isValid());
        // YSSY carries markup in its name and has both frequency rows and a tower. ZNOF has a
        // tower but no frequency rows, and a longest runway although its runway count is 0, so
        // each of these fallbacks can be seen separately.
        QStringList rows = {
            "INSERT INTO airports (icao, name, lat, lon, elevation, city, country, has_tower, runway_count, "
            "longest_runway) VALUES ('YSSY','Sydney <b>Kingsford</b> & Smith',-33.9461,151.1772,21,'Sydney',"
            "'Australia',1,2,'12999 ft')",
            "INSERT INTO airports (icao, name, lat, lon, elevation, runway_count, longest_runway) VALUES "
            "('ZNOF','Tower only',31.5,-121.25,10,0,'9000 ft')",
            "INSERT INTO frequencies (airport_icao, type, frequency) VALUES ('YSSY','GND',121.9)",
            "INSERT INTO frequencies (airport_icao, type, frequency) VALUES ('YSSY','TWR',120.5)",
            "INSERT INTO towers (airport_icao, lat, lon, frequency) VALUES ('YSSY',-33.94,151.17,120.5)",
            "INSERT INTO towers (airport_icao, lat, lon, frequency) VALUES ('ZNOF',31.5,-121.25,118.1)",
            "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) VALUES "
            "('YSSY','16R',12999,45,155.6,-33.93,151.17,'Asphalt')",
            "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) VALUES "
            "('YSSY','34L',12999,45,335.6,-33.96,151.18,'Asphalt')",
        };
        // An airport with everything: long lists of frequencies and runway ends.
        rows << "INSERT INTO airports (icao, name, lat, lon, elevation, city, country, has_tower, runway_count, "
                "longest_runway) VALUES ('ZBIG','Big Airport',40.08,116.58,116,'Beijing','China',1,3,'12467 ft')";
        // Eight frequencies and, below, six runway ends make both tables compete for height in
        // runwaysInViewAtTheSmallestSize.
        for (const char* type : {"ATIS", "CLD", "GND", "TWR", "APP", "DEP", "CTR", "UNICOM"})
            rows << QStringLiteral("INSERT INTO frequencies (airport_icao, type, frequency) VALUES ('ZBIG','%1',121.5)")
                        .arg(QLatin1String(type));
        for (const char* ident : {"01", "19", "18L", "36R", "18R", "36L"})
            rows << QStringLiteral("INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
                                   "VALUES ('ZBIG','%1',12467,197,10,40.08,116.58,'Asphalt')")
                        .arg(QLatin1String(ident));
        const QString path = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), rows);
        QVERIFY(!path.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(path));
    }

    void content_data()
    {
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QStringList>("labels");
        QTest::addColumn<QStringList>("groups");
        QTest::addColumn<QStringList>("frequencyCells");
        QTest::addColumn<QStringList>("runwayLengths");
        // The hemisphere letter replaces the sign: latitude -33.9461 becomes 33.9461°S. The tower
        // of YSSY gets no label of its own, because its frequency is already in the table.
        QTest::newRow("frequencies and runways")
            << "YSSY"
            << QStringList{"YSSY", "Sydney <b>Kingsford</b> & Smith", "Sydney", "Australia", "33.9461°S, 151.1772°E",
                           "21 ft", "✅ 有", "2"}
            << QStringList{"基本信息", "ATC 频率", "跑道"} << QStringList{"121.900 MHz", "120.500 MHz"}
            << QStringList{"12999 ft", "12999 ft"};
        // City and country are not set and their labels are left out rather than shown blank. The
        // tower mark follows the has_tower column, not the towers table, so it says no while the
        // tower's frequency is still listed.
        QTest::newRow("tower only, no runway count")
            << "ZNOF" << QStringList{"ZNOF", "Tower only", "31.5000°N, 121.2500°W", "10 ft", "❌ 无", "118.100 MHz"}
            << QStringList{"基本信息", "ATC 频率"} << QStringList() << QStringList();
        // The values are those of an empty record: zero counts as north and east, and the ICAO and
        // name labels remain though they are blank. The window title still shows the code that was
        // passed in.
        QTest::newRow("unknown ICAO still opens")
            << "ZZZZ" << QStringList{"", "", "0.0000°N, 0.0000°E", "0 ft", "❌ 无"} << QStringList{"基本信息"}
            << QStringList() << QStringList();
    }
    // What is shown of the data, with names from outside as plain text.
    void content()
    {
        QFETCH(QString, icao);
        QFETCH(QStringList, labels);
        QFETCH(QStringList, groups);
        QFETCH(QStringList, frequencyCells);
        QFETCH(QStringList, runwayLengths);
        AirportInfoDialog dialog(icao, &m_nav);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("机场信息 — %1").arg(icao));
        QStringList values;
        for (QLabel* label : dialog.findChildren<QLabel*>()) {
            // Picks out the labels that show data, as these are set to plain text while the row
            // captions are not. A data label left at Qt's automatic format would be missing from
            // values and fail the test; in that format the <b> in the Sydney name would be
            // rendered as bold.
            if (label->textFormat() == Qt::PlainText)
                values << label->text();
        }
        QCOMPARE(values, labels);
        QCOMPARE(groupTitles(dialog), groups);
        QCOMPARE(column(dialog.frequencyTable(), 1), frequencyCells);
        QCOMPARE(column(dialog.runwayTable(), 1), runwayLengths);
        // The row labels: a tower-only section says "TWR:"; no runway count without runways.
        const QStringList all = labelTexts(dialog);
        QCOMPARE(all.contains(QStringLiteral("TWR:")), icao == QLatin1String("ZNOF"));
        QCOMPARE(all.contains(QStringLiteral("跑道数量:")), icao == QLatin1String("YSSY"));
        // Not shown even for YSSY and ZNOF, whose records do have a longest runway.
        QVERIFY(!all.contains(QStringLiteral("最长跑道:")));
        QCOMPARE(dialog.minimumSize(), QSize(520, 400));
    }

    void doubleClickCopiesTheFrequency()
    {
        AirportInfoDialog dialog(QStringLiteral("YSSY"), &m_nav);
        QTableWidget* table = dialog.frequencyTable();
        QVERIFY(table);
        // With editing off, a double click cannot open a cell editor and is free to mean copying.
        QCOMPARE(table->editTriggers(), QAbstractItemView::NoEditTriggers);
        // A known text to start from, so that the next comparison can only pass if the double
        // click really replaced it.
        QApplication::clipboard()->setText(QStringLiteral("before"));
        // The signal is emitted directly, so no window has to be shown. The copied text is the
        // bare number, without the MHz seen in the cell.
        Q_EMIT table->cellDoubleClicked(0, 1);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("121.900"));
        // Any cell of a row copies that row's frequency; a row outside the list copies nothing.
        Q_EMIT table->cellDoubleClicked(1, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("120.500"));
        // The table has two rows, so row 5 does not exist; the clipboard must keep the value from
        // the step before.
        Q_EMIT table->cellDoubleClicked(5, 0);
        QCOMPARE(QApplication::clipboard()->text(), QStringLiteral("120.500"));
    }

    void runwayRow_data()
    {
        QTest::addColumn<double>("ilsFreq");
        QTest::addColumn<QString>("ilsIdent");
        QTest::addColumn<QStringList>("cells");
        QTest::addColumn<QString>("surface");
        // Every figure in feet, as the length and the elevation: a BGL runway's width as stored,
        // X-Plane's (metres, with a numeric surface code) converted; the surface by its name.
        QTest::newRow("with ILS") << 110.5 << "IPD" << QStringList{"35L", "11155 ft", "60 ft", "346°", "混凝土", "IPD 110.50"}
                                  << "CONC";
        QTest::newRow("without ILS") << 0.0 << "" << QStringList{"35L", "11155 ft", "60 ft", "346°", "混凝土", "-"}
                                     << "CONC";
        // 60 metres / 0.3048 = 196.85, shown as 197 ft. The length stays at 11155 ft in all rows:
        // only the width changes its unit with the kind of surface code.
        QTest::newRow("x-plane, width in metres") << 0.0 << "" << QStringList{"35L", "11155 ft", "197 ft", "346°", "混凝土", "-"}
                                                  << "2";
    }
    // Neither provider fills the ILS fields, so the row is formatted from a record built here.
    void runwayRow()
    {
        QFETCH(double, ilsFreq);
        QFETCH(QString, ilsIdent);
        QFETCH(QStringList, cells);
        QFETCH(QString, surface);
        RunwayRecord r;
        r.ident = QStringLiteral("35L");
        r.length = 11155;
        r.width = 60;
        // Headings are rounded to whole degrees, not cut off: 345.6 gives 346°.
        r.heading = 345.6;
        r.surface = surface;
        r.ilsFreq = ilsFreq;
        r.ilsIdent = ilsIdent;
        QCOMPARE(AirportInfoDialog::runwayRow(r), cells);
    }

    // However small the dialog is made, more than one runway end stays in view below the basic
    // data and a long frequency list.
    void runwaysInViewAtTheSmallestSize()
    {
        AirportInfoDialog dialog(QStringLiteral("ZBIG"), &m_nav);
        QTableWidget* runways = dialog.runwayTable();
        QVERIFY(runways);
        QCOMPARE(runways->rowCount(), 6);
        dialog.show();
        QVERIFY(QTest::qWaitForWindowExposed(&dialog));
        dialog.resize(dialog.minimumSize());
        // The window system may apply the new size later, so the test waits for it; the events
        // handled next let the layout settle before rows are measured.
        QTRY_COMPARE(dialog.size(), dialog.minimumSize());
        QCoreApplication::processEvents();
        int whole = 0;
        for (int row = 0; row < runways->rowCount(); ++row) {
            // Positions are relative to the top of the viewport and negative for rows scrolled out
            // above it. Only whole rows count: with rows of 30 pixels in a viewport of 75, those
            // ending at 30 and 60 count and the one ending at 90 does not.
            const int bottom = runways->rowViewportPosition(row) + runways->rowHeight(row);
            whole += runways->rowViewportPosition(row) >= 0 && bottom <= runways->viewport()->height();
        }
        QVERIFY2(whole >= 2, qPrintable(QStringLiteral("%1 runway rows in view").arg(whole)));
        // Nothing of the dialog lies outside it: its layout was not squeezed below its minimum.
        for (const QWidget* child : dialog.findChildren<QWidget*>()) {
            // geometry() is in the parent's coordinates, so it can be compared with the dialog's
            // own rectangle only for direct children.
            if (child->isVisible() && child->parentWidget() == &dialog)
                QVERIFY2(dialog.rect().contains(child->geometry()), qPrintable(child->metaObject()->className()));
        }
    }

    void showInfoRunsModallyThroughThePrompts()
    {
        // Has to exist before showInfo is called: it records the dialog and lets the modal call
        // return, where a real one would wait for the user.
        ScriptedPrompts prompts;
        AirportInfoDialog::showInfo(QStringLiteral("ZZZZ"), &m_nav, nullptr);
        QCOMPARE(prompts.asked.size(), 1);
        QCOMPARE(prompts.asked.first().title, QStringLiteral("机场信息 — ZZZZ"));
        // Without a provider no dialog is opened, even for a known airport, so the count stays at
        // 1.
        AirportInfoDialog::showInfo(QStringLiteral("YSSY"), nullptr, nullptr);
        QCOMPARE(prompts.asked.size(), 1);
    }

private:
    // Declared before m_nav, so the database file's directory outlives the provider.
    QTemporaryDir m_dir;
    NavDataProvider m_nav;
};

QTEST_MAIN(TestAirportInfoDialog)
#include "tst_airportinfodialog.moc"
