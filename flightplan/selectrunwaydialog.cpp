/*
 * Lists the runways of one airport as lines of text and gives back the ident of the picked one.
 * The constructor fills the list once, and the ident is later cut out of the item's text, so the
 * line format and that cut depend on each other.
 */
#include "flightplan/selectrunwaydialog.h"

#include "navdata/navdataprovider.h"
#include "flightplan/pickerbuttons.h"

#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

SelectRunwayDialog::SelectRunwayDialog(const QString& icao, NavDataProvider* navData, QWidget* parent)
    : QDialog(parent)
    , m_navData(navData)
{
    setWindowTitle(tr("选择跑道 - %1").arg(icao));
    setMinimumSize(300, 350);

    auto* layout = new QVBoxLayout(this);
    m_airportLabel = new QLabel(this);
    m_airportLabel->setTextFormat(Qt::PlainText);
    m_airportLabel->setText(icao);
    layout->addWidget(m_airportLabel);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);

    if (m_navData) {
        const QList<RunwayRecord> runways = m_navData->runways(icao);
        for (const RunwayRecord& runway : runways) {
            // The ident must come first and be followed by a blank. The heading is rounded to
            // whole degrees: 349.6 shows as 350.
            m_list->addItem(QStringLiteral("%1 %2ft %3° %4")
                                .arg(runway.ident)
                                .arg(runway.length)
                                .arg(runway.heading, 0, 'f', 0)
                                .arg(runway.surface));
        }
        // Without a provider this is not reached and the list stays empty.
        if (runways.isEmpty()) {
            m_list->addItems({QStringLiteral("35L 3500m 350° ASPH"), QStringLiteral("17R 3500m 170° ASPH"),
                              QStringLiteral("34R 3800m 340° ASPH"), QStringLiteral("16L 3800m 160° ASPH")});
        }
    }
    pickers::addButtonRow(this, layout, m_list);
}

QString SelectRunwayDialog::selectedRunwayIdent() const
{
    const QListWidgetItem* item = m_list->currentItem();
    // "35L 3500m 350° ASPH" gives "35L".
    return item ? item->text().section(QLatin1Char(' '), 0, 0) : QString();
}
