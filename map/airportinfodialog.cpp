/*
 * Builds a dialog that shows one airport's data: basic facts, radio frequencies and runways. The
 * constructor reads the records from the provider once and turns them into labels and read-only
 * tables, so later changes in the data do not reach an open dialog. Frequency and runway sections
 * without data are left out. Labels, tables and groups are created without a parent and get one
 * through the layouts they are added to, which also settles who deletes them. showInfo builds the
 * dialog and hands it over to be run.
 */
#include "map/airportinfodialog.h"

#include "navdata/navdataprovider.h"
#include "navdata/navrecords.h"
#include "navdata/navtexts.h"
#include "platform/userprompts.h"

#include <QApplication>
#include <QClipboard>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QScrollBar>
#include <QTableWidget>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>

namespace {

// Rows the runway table's minimum height makes room for; an airport with fewer runway entries
// reserves only what it has.
constexpr int MinRunwayRowsShown = 2;

// Names, cities and idents come from the navigation data: shown as text, never as markup.
QLabel* plainLabel(const QString& text)
{
    auto* label = new QLabel(text);
    label->setTextFormat(Qt::PlainText);
    return label;
}

QTableWidget* readOnlyTable(const QStringList& headers, const QList<QStringList>& rows)
{
    auto* table = new QTableWidget(int(rows.size()), int(headers.size()));
    table->setHorizontalHeaderLabels(headers);
    for (int r = 0; r < rows.size(); ++r) {
        // value(c) gives an empty string where a row has fewer cells than there are headers, while
        // at(c) would require the cell to exist. The table takes ownership of each item.
        for (int c = 0; c < headers.size(); ++c)
            table->setItem(r, c, new QTableWidgetItem(rows.at(r).value(c)));
    }
    table->horizontalHeader()->setStretchLastSection(true);
    // Columns fit their contents, and the last one still takes the spare width because its stretch
    // setting goes before this mode.
    table->horizontalHeader()->setSectionResizeMode(QHeaderView::ResizeToContents);
    table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    table->setSelectionBehavior(QAbstractItemView::SelectRows);
    table->setAlternatingRowColors(true);
    return table;
}

QGroupBox* tableGroup(const QString& title, QTableWidget* table)
{
    auto* group = new QGroupBox(title);
    (new QVBoxLayout(group))->addWidget(table);
    return group;
}

QString megahertz(double frequency)
{
    return QStringLiteral("%1 MHz").arg(frequency, 0, 'f', 3);
}

} // namespace

QString AirportInfoDialog::positionText(double lat, double lon)
{
    return navtexts::positionText(lat, lon);
}

// Lengths are feet in every source; the width is given in feet as well (converted from X-Plane's
// metres), beside the elevation in feet, so the dialog never mixes the two units.
QStringList AirportInfoDialog::runwayRow(const RunwayRecord& runway)
{
    // A frequency of zero or less means no ILS and shows a dash; otherwise ident and frequency
    // share one cell, such as "IXX 110.30".
    const QString ils = runway.ilsFreq > 0
                            ? QStringLiteral("%1 %2").arg(runway.ilsIdent).arg(runway.ilsFreq, 0, 'f', 2)
                            : QStringLiteral("-");
    // The order of these cells must match the headers given to the runway table in the
    // constructor, since the table pairs them by position only.
    return {runway.ident,
            QStringLiteral("%1 ft").arg(runway.length),
            QStringLiteral("%1 ft").arg(navtexts::runwayWidthFeet(runway)),
            QStringLiteral("%1°").arg(runway.heading, 0, 'f', 0),
            navtexts::runwaySurfaceText(runway.surface),
            ils};
}

AirportInfoDialog::AirportInfoDialog(const QString& icao, NavDataProvider* provider, QWidget* parent)
    : QDialog(parent)
{
    setWindowTitle(tr("机场信息 — %1").arg(icao));
    setMinimumSize(520, 400);
    auto* layout = new QVBoxLayout(this);

    // Without a provider each record is default-built and each list empty, so the dialog still
    // opens, with only the basic group and the Close button.
    const AirportRecord airport = provider ? provider->airport(icao) : AirportRecord();
    const QList<RunwayRecord> runways = provider ? provider->runways(icao) : QList<RunwayRecord>();
    const TowerRecord tower = provider ? provider->tower(icao) : TowerRecord();
    const QList<FrequencyRecord> frequencies = provider ? provider->frequencies(icao) : QList<FrequencyRecord>();

    auto* basic = new QGroupBox(tr("基本信息"));
    auto* form = new QFormLayout(basic);
    form->addRow(QStringLiteral("ICAO:"), plainLabel(airport.icao));
    form->addRow(tr("名称:"), plainLabel(airport.name));
    if (!airport.city.isEmpty())
        form->addRow(tr("城市:"), plainLabel(airport.city));
    if (!airport.country.isEmpty())
        form->addRow(tr("国家:"), plainLabel(airport.country));
    form->addRow(tr("坐标:"), plainLabel(positionText(airport.lat, airport.lon)));
    form->addRow(tr("标高:"), plainLabel(QStringLiteral("%1 ft").arg(airport.elevation)));
    form->addRow(tr("塔台:"), plainLabel(airport.hasTower ? QStringLiteral("✅ ") + tr("有")
                                                           : QStringLiteral("❌ ") + tr("无")));
    if (airport.runwayCount > 0) {
        form->addRow(tr("跑道数量:"), plainLabel(QString::number(airport.runwayCount)));
        if (!airport.longestRunway.isEmpty())
            form->addRow(tr("最长跑道:"), plainLabel(airport.longestRunway));
    }
    // The frequencies beside the basic data, so that the height below goes to the runways.
    auto* top = new QHBoxLayout;
    layout->addLayout(top);
    top->addWidget(basic);

    // The frequency list takes precedence. The tower's own frequency is a fallback for when the
    // list is empty, and with neither there is no frequency group at all.
    if (!frequencies.isEmpty()) {
        QList<QStringList> cells;
        for (const FrequencyRecord& f : frequencies)
            cells.append({f.type, megahertz(f.frequency)});
        m_frequencyTable = readOnlyTable({tr("类型"), tr("频率")}, cells);
        // The copy is the bare number a radio panel takes.
        connect(m_frequencyTable, &QTableWidget::cellDoubleClicked, this, [frequencies](int row, int) {
            // The lambda holds its own copy of the list, so it does not depend on the provider or
            // on the constructor's locals. Table rows were filled in list order and sorting is not
            // switched on, so the row number is also the list index. A frequency of 118.1 is
            // copied as "118.100", without the unit shown in the cell.
            if (row >= 0 && row < frequencies.size())
                QApplication::clipboard()->setText(QString::number(frequencies.at(row).frequency, 'f', 3));
        });
        top->addWidget(tableGroup(tr("ATC 频率"), m_frequencyTable));
    } else if (tower.frequency > 0) {
        auto* group = new QGroupBox(tr("ATC 频率"));
        auto* towerForm = new QFormLayout(group);
        towerForm->addRow(QStringLiteral("TWR:"), plainLabel(megahertz(tower.frequency)));
        top->addWidget(group);
    }

    if (!runways.isEmpty()) {
        QList<QStringList> cells;
        for (const RunwayRecord& r : runways)
            cells.append(runwayRow(r));
        m_runwayTable = readOnlyTable(
            {tr("标识"), tr("长度"), tr("宽度"), tr("方向"), tr("道面"), QStringLiteral("ILS")}, cells);
        // A few runway ends stay in view however small the dialog is made.
        int shown = m_runwayTable->horizontalHeader()->sizeHint().height() + 2 * m_runwayTable->frameWidth()
                    + m_runwayTable->horizontalScrollBar()->sizeHint().height();
        // Header, frame and horizontal scroll bar are already counted, so none of them eats into
        // the rows. With 24 for the header, 2 for the frame, 16 for the scroll bar and two rows of
        // 30, the minimum is 102 pixels.
        for (int row = 0; row < std::min(int(runways.size()), MinRunwayRowsShown); ++row)
            shown += m_runwayTable->rowHeight(row);
        m_runwayTable->setMinimumHeight(shown);
        // The stretch of 1 gives this group the extra height when the dialog grows, as the other
        // entries have none.
        layout->addWidget(tableGroup(tr("跑道"), m_runwayTable), 1);
    }

    auto* buttons = new QDialogButtonBox(QDialogButtonBox::Close);
    // Close carries the reject role, so the button box reports it through rejected and not
    // accepted.
    connect(buttons, &QDialogButtonBox::rejected, this, &QDialog::reject);
    layout->addWidget(buttons);
}

void AirportInfoDialog::showInfo(const QString& icao, NavDataProvider* provider, QWidget* parent)
{
    if (!provider)
        return;
    // The dialog lives on the stack and is destroyed when this function returns, so exec must not
    // return while it is still in use.
    AirportInfoDialog dialog(icao, provider, parent);
    platform::UserPrompts::exec(&dialog);
}

// The dialog is a snapshot: an open one keeps the language it was built in.
void AirportInfoDialog::changeEvent(QEvent* event)
{
    QDialog::changeEvent(event);
}
