/*
 * Looks up an airport by its code and lists the navaids that a search for the same code returns.
 * The button, the Return key and setAirport() all lead to onSearch(), which reads the code from
 * the field and fills the table from the provider. Each row keeps its frequency as a number beside
 * the displayed text, and a double click emits that number with the navaid's ident.
 */
#include "flightplan/airportfrequencywidget.h"

#include "navdata/navdataprovider.h"
#include "navdata/navtexts.h"

#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

constexpr int FrequencyRole = Qt::UserRole;

} // namespace

AirportFrequencyWidget::AirportFrequencyWidget(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    auto* searchRow = new QHBoxLayout;
    m_icaoEdit = new QLineEdit(this);
    m_icaoEdit->setPlaceholderText(tr("ICAO 代码"));
    // The limit also holds for text set by setAirport(): a longer code is cut to its first four
    // characters.
    m_icaoEdit->setMaxLength(4);
    auto* searchButton = new QPushButton(tr("查询"), this);
    searchRow->addWidget(m_icaoEdit);
    searchRow->addWidget(searchButton);
    layout->addLayout(searchRow);

    m_airportLabel = new QLabel(QStringLiteral("--"), this);
    // Airport names come from the data, so markup in one is shown literally.
    m_airportLabel->setTextFormat(Qt::PlainText);
    layout->addWidget(m_airportLabel);

    m_table = new QTableWidget(0, 3, this);
    m_table->setHorizontalHeaderLabels({tr("类型"), tr("频率"), tr("名称")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setMaximumHeight(200);
    layout->addWidget(m_table);

    connect(searchButton, &QPushButton::clicked, this, &AirportFrequencyWidget::onSearch);
    connect(m_icaoEdit, &QLineEdit::returnPressed, this, &AirportFrequencyWidget::onSearch);
    connect(m_table, &QTableWidget::cellDoubleClicked, this,
            [this](int row, int) { onCellDoubleClicked(row); });
}

void AirportFrequencyWidget::setNavData(NavDataProvider* navData)
{
    // Borrowed, not owned: it must stay valid until replaced. Null turns searches into no-ops, and
    // rows already listed stay until the next successful search.
    m_navData = navData;
}

void AirportFrequencyWidget::setAirport(const QString& icao)
{
    m_icaoEdit->setText(icao);
    onSearch();
}

void AirportFrequencyWidget::onSearch()
{
    if (!m_navData)
        return;
    const QString icao = m_icaoEdit->text().trimmed().toUpper();
    if (icao.isEmpty())
        return;
    const AirportRecord airport = m_navData->airport(icao);
    // An empty ident in the returned record means that the airport is unknown.
    if (airport.icao.isEmpty()) {
        m_airportLabel->setText(tr("未找到 %1").arg(icao));
        return;
    }
    m_airportLabel->setText(QStringLiteral("%1 - %2").arg(icao, airport.name));
    m_table->setRowCount(0);
    for (const NavaidRecord& navaid : m_navData->searchNavaids(icao)) {
        const int row = m_table->rowCount();
        m_table->insertRow(row);
        // NDBs are tuned in kHz; the stored number is handed on as it is.
        const bool ndb = navaid.type == QLatin1String("NDB");
        const double mhz = navtexts::vhfMegahertz(navaid.freq);
        auto* frequency = new QTableWidgetItem(navtexts::frequencyText(navaid.type, navaid.freq));
        // Rounding goes through text with two decimals, so 113.04999 is stored as 113.05; an NDB's
        // number skips this.
        frequency->setData(FrequencyRole, ndb ? navaid.freq : QString::number(mhz, 'f', 2).toDouble());
        m_table->setItem(row, 0, new QTableWidgetItem(navaid.type));
        m_table->setItem(row, 1, frequency);
        m_table->setItem(row, 2, new QTableWidgetItem(navaid.ident));
    }
}

void AirportFrequencyWidget::onCellDoubleClicked(int row)
{
    const QTableWidgetItem* frequency = m_table->item(row, 1);
    const QTableWidgetItem* name = m_table->item(row, 2);
    // item() returns null for a cell that was never filled.
    if (!frequency || !name)
        return;
    Q_EMIT frequencySelected(frequency->data(FrequencyRole).toDouble(), name->text());
}
