/*
 * Drives the runway dialog, the procedure dialog and the airport frequency widget through Qt Test
 * and compares what they show and report with fixed tables. A fixture database is built and loaded
 * once, and the tests then share that one provider, while each builds its own dialog or widget.
 * Where a test has a _data partner, Qt runs the partner first and then repeats the test for each
 * row. Child widgets are looked up by type, so the checks depend on which label, list or box the
 * lookup finds.
 */
#include "navdata/navdataprovider.h"
#include "flightplan/airportfrequencywidget.h"
#include "flightplan/selectproceduredialog.h"
#include "flightplan/selectrunwaydialog.h"
#include "support/navfixturedb.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QPushButton>
#include <QSignalSpy>
#include <QTableWidget>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The airports differ in what they own: ZSPD has runways, procedures and navaids, ZSSS has one
// runway and nothing else, and ZBAA has neither runways nor procedures. Expected lists below
// follow the insertion order here, so moving or adding a row changes them. The markup in the ZSPD
// name shows whether a label prints tags literally.
const QStringList navRows = {
    "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZSPD','Shanghai <b>Pudong</b>',31.14,121.8)",
    "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZSSS','Hongqiao',31.19,121.33)",
    "INSERT INTO airports (icao, name, lat, lon) VALUES ('ZBAA','Capital',40.08,116.58)",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','35L',13123,197,349.6,31.1,121.8,'CON')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSPD','17R',11155,148,169.5,31.2,121.8,'ASP')",
    "INSERT INTO runways (airport_icao, ident, length, width, heading, lat, lon, surface) "
    "VALUES ('ZSSS','18',10000,148,180,31.2,121.3,'ASP')",
    "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','SID','35L','PIK1A')",
    "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','STAR','35L','DUM1A')",
    "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','STAR','17R','DUM1B')",
    "INSERT INTO procedures (airport_icao, type, runway_ident, name) VALUES ('ZSPD','STAR','','AND2C')",
    "INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('PK','NDB',31.1,121.7,352,'ZSPD')",
    "INSERT INTO navaids (ident, type, lat, lon, freq, airport_icao) VALUES ('PD','VOR',31.1,121.8,114.6,'ZSPD')",
};

// Collects the item texts from top to bottom, so a comparison also covers order. The list must not
// be null.
QStringList texts(const QListWidget* list)
{
    QStringList out;
    for (int i = 0; i < list->count(); ++i)
        out << list->item(i)->text();
    return out;
}

} // namespace

class tst_Pickers : public QObject
{
    Q_OBJECT
private:
    // Declared before m_nav so that it is destroyed after it: the directory with the database file
    // outlives the provider.
    QTemporaryDir m_dir;
    NavDataProvider m_nav;

private Q_SLOTS:
    // Qt Test calls this slot once before the others, and a failed check here keeps the test
    // functions from running.
    void initTestCase()
    {
        const QString db = NavFixtureDb::create(m_dir.filePath(QStringLiteral("nav.db")), navRows);
        QVERIFY(!db.isEmpty());
        QVERIFY(m_nav.loadFromDatabase(db));
    }

    void runwayItems_data()
    {
        QTest::addColumn<bool>("withNav");
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QStringList>("items");
        QTest::addColumn<int>("current");
        QTest::addColumn<QString>("ident");
        // Expected both for an airport without runways and for an unknown one. These entries give
        // metres, while database runways are listed in feet.
        const QStringList invented = {"35L 3500m 350° ASPH", "17R 3500m 170° ASPH", "34R 3800m 340° ASPH",
                                      "16L 3800m 160° ASPH"};
        // Values must be streamed in column order with the column's type; Qt turns the narrow
        // literals into QString. The headings are rounded to whole degrees: 349.6 is listed as
        // 350° and 169.5 as 170°.
        QTest::newRow("runways in feet") << true << "ZSPD"
                                         << QStringList{"35L 13123ft 350° CON", "17R 11155ft 170° ASP"} << 0
                                         << "35L";
        QTest::newRow("no runways") << true << "ZBAA" << invented << 1 << "17R";
        QTest::newRow("unknown airport") << true << "<b>X" << invented << -1 << "";
        QTest::newRow("no provider") << false << "ZSPD" << QStringList{} << -1 << "";
    }
    void runwayItems()
    {
        QFETCH(bool, withNav);
        QFETCH(QString, icao);
        QFETCH(QStringList, items);
        QFETCH(int, current);
        QFETCH(QString, ident);
        SelectRunwayDialog dialog(icao, withNav ? &m_nav : nullptr);
        QCOMPARE(dialog.windowTitle(), QStringLiteral("选择跑道 - %1").arg(icao));
        QCOMPARE(dialog.minimumSize(), QSize(300, 350));
        auto* label = dialog.findChild<QLabel*>();
        QCOMPARE(label->text(), icao);
        QCOMPARE(label->textFormat(), Qt::PlainText);
        auto* list = dialog.findChild<QListWidget*>();
        QCOMPARE(texts(list), items);
        // Nothing is selected at first, even when the list is filled. An empty and a null QString
        // compare equal here.
        QCOMPARE(dialog.selectedRunwayIdent(), QString());
        // Row -1 clears the current item, so the ident must stay empty. A valid row gives only the
        // ident, such as 35L out of "35L 13123ft 350° CON".
        list->setCurrentRow(current);
        QCOMPARE(dialog.selectedRunwayIdent(), ident);
    }

    void procedureItems_data()
    {
        QTest::addColumn<bool>("withNav");
        // Cast to SelectProcedureDialog::ProcedureType in the test, so renumbering that enum would
        // change what each row covers.
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("icao");
        QTest::addColumn<QString>("runway");
        QTest::addColumn<QString>("comboRunway"); // chosen afterwards in the box; empty: none
        QTest::addColumn<QStringList>("items");
        QTest::newRow("STAR every runway") << true << 1 << "ZSPD" << "全部跑道" << ""
                                           << QStringList{"DUM1A 35L", "DUM1B 17R", "AND2C"};
        // AND2C is stored with an empty runway and therefore passes the 35L filter, while DUM1B
        // belongs to 17R and drops out.
        QTest::newRow("STAR 35L") << true << 1 << "ZSPD" << "35L" << ""
                                  << QStringList{"DUM1A 35L", "AND2C"};
        QTest::newRow("STAR 35L from the box") << true << 1 << "ZSPD" << "" << "35L"
                                               << QStringList{"DUM1A 35L", "AND2C"};
        QTest::newRow("SID empty filter") << true << 0 << "ZSPD" << "" << "" << QStringList{"PIK1A 35L"};
        // ZSPD has no approach rows, so the expected list is all four of its procedures, SID and
        // STAR alike.
        QTest::newRow("approach falls back to every procedure")
            << true << 2 << "ZSPD" << "" << "" << QStringList{"PIK1A 35L", "DUM1A 35L", "DUM1B 17R", "AND2C"};
        // ZSSS has a runway but no procedures, so entries are built from the type and the runway
        // ident. An approach gives three entries per runway, a SID one.
        QTest::newRow("SID from runways") << true << 0 << "ZSSS" << "" << "" << QStringList{"SID 18"};
        QTest::newRow("approach from runways") << true << 2 << "ZSSS" << "" << ""
                                               << QStringList{"ILS 18", "VOR 18", "RNAV 18"};
        // With neither procedures nor runways, the entries use 35L and 17R, which the database
        // does not hold for ZBAA.
        QTest::newRow("no procedures, no runways") << true << 1 << "ZBAA" << "" << ""
                                                   << QStringList{"STAR 35L", "STAR 17R"};
        QTest::newRow("no provider") << false << 2 << "ZSPD" << "" << "" << QStringList{"ILS 35L", "ILS 17R"};
    }
    void procedureItems()
    {
        QFETCH(bool, withNav);
        QFETCH(int, type);
        QFETCH(QString, icao);
        QFETCH(QString, runway);
        QFETCH(QString, comboRunway);
        QFETCH(QStringList, items);
        SelectProcedureDialog dialog(SelectProcedureDialog::ProcedureType(type), icao, runway,
                                     withNav ? &m_nav : nullptr);
        auto* combo = dialog.findChild<QComboBox*>();
        // Holds for the "STAR 35L" row too: the runway passed to the constructor filters the list
        // but leaves the box on its first entry.
        QCOMPARE(combo->currentText(), QStringLiteral("全部跑道"));
        // Must come before the list is read, because changing the box is what narrows it from
        // three STARs to two.
        if (!comboRunway.isEmpty())
            combo->setCurrentText(comboRunway);
        auto* list = dialog.findChild<QListWidget*>();
        QCOMPARE(texts(list), items);
        QCOMPARE(dialog.selectedProcedure(), QString());
        // Each row needs at least one expected item, since last() must not be called on an empty
        // list. Unlike the runway dialog, the selection is the whole item text, for instance
        // "DUM1A 35L".
        list->setCurrentRow(items.size() - 1);
        QCOMPARE(dialog.selectedProcedure(), items.last());
    }

    void procedureTitleAndRunways_data()
    {
        QTest::addColumn<int>("type");
        QTest::addColumn<QString>("title");
        QTest::newRow("SID") << 0 << "选择SID - ZSPD";
        QTest::newRow("STAR") << 1 << "选择STAR - ZSPD";
        QTest::newRow("approach") << 2 << "选择进近 - ZSPD";
    }
    void procedureTitleAndRunways()
    {
        QFETCH(int, type);
        QFETCH(QString, title);
        SelectProcedureDialog dialog(SelectProcedureDialog::ProcedureType(type), QStringLiteral("ZSPD"), QString(),
                                     &m_nav);
        QCOMPARE(dialog.windowTitle(), title);
        QCOMPARE(dialog.minimumSize(), QSize(350, 400));
        auto* combo = dialog.findChild<QComboBox*>();
        QStringList runways;
        for (int i = 0; i < combo->count(); ++i)
            runways << combo->itemText(i);
        // The entry for every runway comes first, then the runways of ZSPD, whatever the procedure
        // type.
        QCOMPARE(runways, QStringList({"全部跑道", "35L", "17R"}));
    }

    void closingButtons_data()
    {
        QTest::addColumn<bool>("runwayDialog");
        QTest::addColumn<QString>("action"); // a button's text, or "double click"
        QTest::addColumn<int>("result");
        // Two dialogs times three actions give six rows.
        for (bool runway : {true, false}) {
            const QString kind = runway ? QStringLiteral("runway ") : QStringLiteral("procedure ");
            QTest::newRow(qPrintable(kind + "ok")) << runway << "确定" << int(QDialog::Accepted);
            QTest::newRow(qPrintable(kind + "cancel")) << runway << "取消" << int(QDialog::Rejected);
            QTest::newRow(qPrintable(kind + "double click")) << runway << "double click" << int(QDialog::Accepted);
        }
    }
    void closingButtons()
    {
        QFETCH(bool, runwayDialog);
        QFETCH(QString, action);
        QFETCH(int, result);
        // The cast gives both branches the common type QDialog*, which the conditional operator
        // needs. The scoped pointer deletes the dialog even when a failed check returns early.
        QScopedPointer<QDialog> dialog(runwayDialog ? static_cast<QDialog*>(new SelectRunwayDialog(
                                                          QStringLiteral("ZSPD"), &m_nav))
                                                    : new SelectProcedureDialog(SelectProcedureDialog::STAR,
                                                                                QStringLiteral("ZSPD"), QString(),
                                                                                &m_nav));
        dialog->show();
        // A spy records only signals emitted after its creation, so it has to exist before the
        // button or list is used.
        QSignalSpy finished(dialog.data(), &QDialog::finished);
        if (action == QLatin1String("double click")) {
            auto* list = dialog->findChild<QListWidget*>();
            // Emits the list's signal directly instead of simulating the mouse. ZSPD has both
            // runways and STARs, so item 0 exists in either dialog.
            Q_EMIT list->itemDoubleClicked(list->item(0));
        } else {
            QPushButton* pressed = nullptr;
            for (QPushButton* b : dialog->findChildren<QPushButton*>())
                if (b->text() == action)
                    pressed = b;
            // Stops the test before a null pointer is used if no button carries exactly this text.
            QVERIFY(pressed);
            pressed->click();
        }
        // Needed beside the result check: result() is already Rejected, which is 0, before the
        // dialog closes, so a cancel button that did nothing would pass that check alone.
        QCOMPARE(finished.count(), 1);
        QCOMPARE(dialog->result(), result);
    }

    void frequencySearch_data()
    {
        QTest::addColumn<bool>("withNav");
        QTest::addColumn<QString>("query");
        QTest::addColumn<QString>("label");
        QTest::addColumn<QStringList>("rows"); // type|frequency|name
        // The query is upper-cased before the lookup. NDB frequencies are shown in kHz and VOR
        // ones in MHz with two decimals, so 114.6 becomes "114.60 MHz".
        QTest::newRow("lower case") << true << "zspd" << "ZSPD - Shanghai <b>Pudong</b>"
                                    << QStringList{"NDB|352 kHz|PK", "VOR|114.60 MHz|PD"};
        QTest::newRow("unknown airport") << true << "<b>" << "未找到 <B>" << QStringList{};
        // A query of spaces counts as no query: the label shows the same dashes as without a
        // provider, not the message for an unknown airport.
        QTest::newRow("blank") << true << "  " << "--" << QStringList{};
        QTest::newRow("no provider") << false << "zspd" << "--" << QStringList{};
    }
    void frequencySearch()
    {
        QFETCH(bool, withNav);
        QFETCH(QString, query);
        QFETCH(QString, label);
        QFETCH(QStringList, rows);
        AirportFrequencyWidget widget;
        if (withNav)
            widget.setNavData(&m_nav);
        widget.setAirport(query);
        auto* airportLabel = widget.findChild<QLabel*>();
        QCOMPARE(airportLabel->text(), label);
        QCOMPARE(airportLabel->textFormat(), Qt::PlainText);
        QCOMPARE(widget.findChild<QLineEdit*>()->maxLength(), 4);
        auto* table = widget.findChild<QTableWidget*>();
        QStringList shown;
        // Joins each row into one string such as "NDB|352 kHz|PK". Every cell in the first three
        // columns must hold an item.
        for (int r = 0; r < table->rowCount(); ++r)
            shown << QStringLiteral("%1|%2|%3").arg(table->item(r, 0)->text(), table->item(r, 1)->text(),
                                                    table->item(r, 2)->text());
        QCOMPARE(shown, rows);
    }

    // An unknown airport leaves the last result in the table.
    void frequencyUnknownKeepsTable()
    {
        AirportFrequencyWidget widget;
        widget.setNavData(&m_nav);
        widget.setAirport(QStringLiteral("ZSPD"));
        widget.setAirport(QStringLiteral("QQQQ"));
        QCOMPARE(widget.findChild<QLabel*>()->text(), QStringLiteral("未找到 QQQQ"));
        // The two rows are the ZSPD navaids PK and PD, although the label already names QQQQ.
        QCOMPARE(widget.findChild<QTableWidget*>()->rowCount(), 2);
    }

    void frequencyDoubleClick_data()
    {
        QTest::addColumn<int>("row");
        QTest::addColumn<double>("frequency");
        QTest::addColumn<QString>("name");
        // The signal carries the stored number, 352 for the NDB and 114.6 for the VOR, not the
        // text shown in the table.
        QTest::newRow("NDB unchanged") << 0 << 352.0 << "PK";
        QTest::newRow("VOR") << 1 << 114.6 << "PD";
        QTest::newRow("no such row") << 5 << 0.0 << "";
    }
    void frequencyDoubleClick()
    {
        QFETCH(int, row);
        QFETCH(double, frequency);
        QFETCH(QString, name);
        AirportFrequencyWidget widget;
        widget.setNavData(&m_nav);
        widget.setAirport(QStringLiteral("ZSPD"));
        QSignalSpy selected(&widget, &AirportFrequencyWidget::frequencySelected);
        // Emitted by hand, which also allows row 5, a row the two-line table does not have.
        Q_EMIT widget.findChild<QTableWidget*>()->cellDoubleClicked(row, 0);
        // An empty name marks the case in which no signal may follow. The return is required,
        // because first() must not be called on an empty spy.
        if (name.isEmpty()) {
            QCOMPARE(selected.count(), 0);
            return;
        }
        QCOMPARE(selected.count(), 1);
        QCOMPARE(selected.first().at(0).toDouble(), frequency);
        QCOMPARE(selected.first().at(1).toString(), name);
    }
};

// Creates the application object that widgets need and runs the slots. The moc include has to
// follow because a Q_OBJECT class is defined in this source file.
QTEST_MAIN(tst_Pickers)
#include "tst_pickers.moc"
