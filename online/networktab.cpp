/*
 * Builds the network page and connects its buttons and table to a VatsimService. Connecting asks
 * the service for data and for a repeat; each answer arrives as a signal, and onDataReceived()
 * then rebuilds the rows from the service's pilot list. The own position is only stored and enters
 * the figures at the next rebuild. Each row also carries its pilot's coordinates, which a double
 * click sends on through focusOnAircraft. The status label's text and colour follow these steps.
 */
#include "online/networktab.h"

#include "flightplan/flightplanservice.h"
#include "online/vatsimservice.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QFormLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

#include <cmath>

namespace {

// Truncated toward zero; a value no aircraft reaches shows as 0 rather than overflowing.
long long wholeFeet(double feet)
{
    // NaN and infinity pass through trunc() unchanged and are caught by isfinite(). The limit of
    // 1e15 keeps the cast within long long, since converting a double out of range is undefined.
    // 35999.7 gives 35999 and -12.8 gives -12.
    const double whole = std::trunc(feet);
    return std::isfinite(whole) && std::fabs(whole) < 1e15 ? static_cast<long long>(whole) : 0;
}

// Style sheets of the status label: grey when not connected, orange while waiting for the first
// data, green after an answer and red after an error.
const QString grey = QStringLiteral("color: gray;");
const QString orange = QStringLiteral("color: orange;");
const QString green = QStringLiteral("color: #2ecc71;");
const QString red = QStringLiteral("color: #e74c3c;");

} // namespace

NetworkTab::NetworkTab(QWidget* parent)
    : QWidget(parent)
{
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(12, 12, 12, 12);

    m_networkGroup = new QGroupBox(this);
    auto* form = new QFormLayout(m_networkGroup);
    m_networkLabel = new QLabel(m_networkGroup);
    m_networkCombo = new QComboBox(m_networkGroup);
    m_networkCombo->addItems({QStringLiteral("Chinaflier"), QStringLiteral("VATSIM"), QStringLiteral("IVAO"),
                              QStringLiteral("PilotEdge")});
    form->addRow(m_networkLabel, m_networkCombo);
    m_callsignLabel = new QLabel(m_networkGroup);
    m_callsignEdit = new QLineEdit(m_networkGroup);
    m_callsignEdit->setMaxLength(10);
    form->addRow(m_callsignLabel, m_callsignEdit);
    m_passwordLabel = new QLabel(m_networkGroup);
    m_passwordEdit = new QLineEdit(m_networkGroup);
    m_passwordEdit->setEchoMode(QLineEdit::Password);
    form->addRow(m_passwordLabel, m_passwordEdit);
    auto* buttons = new QHBoxLayout;
    m_connectButton = new QPushButton(m_networkGroup);
    m_connectButton->setObjectName(QStringLiteral("connectButton"));
    // Off while connected: then it looks off as well, not green beside the enabled Disconnect.
    m_connectButton->setStyleSheet(QStringLiteral("QPushButton { background-color: #27ae60; color: white; }"
                                                  " QPushButton:disabled { background-color: #3a3a3d; color: #808080; }"));
    m_disconnectButton = new QPushButton(m_networkGroup);
    m_disconnectButton->setObjectName(QStringLiteral("disconnectButton"));
    // The two buttons are enabled in turn, so just one of them can be clicked; the page starts
    // disconnected.
    m_disconnectButton->setEnabled(false);
    buttons->addWidget(m_connectButton);
    buttons->addWidget(m_disconnectButton);
    form->addRow(buttons);
    m_statusLabel = new QLabel(m_networkGroup);
    m_statusLabel->setObjectName(QStringLiteral("statusLabel"));
    m_statusLabel->setStyleSheet(grey);
    form->addRow(m_statusLabel);
    layout->addWidget(m_networkGroup);

    m_trafficGroup = new QGroupBox(this);
    auto* trafficLayout = new QVBoxLayout(m_trafficGroup);
    auto* countRow = new QHBoxLayout;
    m_countLabel = new QLabel(m_trafficGroup);
    m_countLabel->setObjectName(QStringLiteral("countLabel"));
    m_showOnMap = new QCheckBox(m_trafficGroup);
    m_showOnMap->setChecked(true);
    countRow->addWidget(m_countLabel);
    countRow->addStretch();
    countRow->addWidget(m_showOnMap);
    trafficLayout->addLayout(countRow);

    m_table = new QTableWidget(0, ColumnCount, m_trafficGroup);
    // The labels must stand in the order of the Column enum, because the cells are filled by its
    // values.
    m_table->setHorizontalHeaderLabels({tr("呼号"), tr("机型"), tr("出发"), tr("到达"), tr("高度"), tr("速度"),
                                        tr("距离"), tr("航向")});
    m_table->horizontalHeader()->setStretchLastSection(true);
    m_table->setSelectionBehavior(QAbstractItemView::SelectRows);
    // Without this a double click would open a cell editor as well as move the focus to the
    // aircraft.
    m_table->setEditTriggers(QAbstractItemView::NoEditTriggers);
    m_table->setSortingEnabled(true);
    trafficLayout->addWidget(m_table);
    layout->addWidget(m_trafficGroup);

    connect(m_table, &QTableWidget::cellDoubleClicked, this, &NetworkTab::onCellDoubleClicked);
    connect(m_connectButton, &QPushButton::clicked, this, &NetworkTab::onConnectClicked);
    connect(m_disconnectButton, &QPushButton::clicked, this, &NetworkTab::onDisconnectClicked);

    // Must come last: it sets texts on the widgets created above without testing them for null.
    retranslateUi();
}

void NetworkTab::setVatsimService(VatsimService* service)
{
    // Null is accepted; the handlers test the pointer before using it.
    m_service = service;
    if (!service)
        return;
    connect(service, &VatsimService::dataReceived, this, &NetworkTab::onDataReceived);
    connect(service, &VatsimService::fetchError, this, &NetworkTab::onFetchError);
}

void NetworkTab::updateAircraftPosition(double lat, double lon)
{
    m_ownLat = lat;
    m_ownLon = lon;
}

void NetworkTab::onConnectClicked()
{
    if (m_service) {
        m_service->fetchOnlineData();
        m_service->setAutoRefresh(refreshSeconds);
    }
    // The buttons change on the click itself, without waiting for an answer, so a slow or failing
    // fetch can still be ended with Disconnect.
    m_connectButton->setEnabled(false);
    m_disconnectButton->setEnabled(true);
    m_statusLabel->setText(tr("已连接 - 获取数据中..."));
    m_statusLabel->setStyleSheet(orange);
}

void NetworkTab::onDisconnectClicked()
{
    if (m_service) {
        // Stopping the repeat does not cover a request already sent, whose answer could refill the
        // table emptied below; hence the separate cancel.
        m_service->stopAutoRefresh();
        m_service->cancelFetch();
    }
    m_connectButton->setEnabled(true);
    m_disconnectButton->setEnabled(false);
    m_statusLabel->setText(tr("未连接"));
    m_statusLabel->setStyleSheet(grey);
    m_countLabel->setText(tr("%1 架").arg(0));
    m_table->setRowCount(0);
}

void NetworkTab::onDataReceived(int pilots, int controllers)
{
    // The count comes from the signal and not from the table, so it can exceed the rows shown.
    m_countLabel->setText(tr("%1 架").arg(pilots));
    m_statusLabel->setText(tr("已连接 - %1 架飞机, %2 个管制").arg(pilots).arg(controllers));
    m_statusLabel->setStyleSheet(green);
    if (!m_service)
        return;

    const QList<VatsimPilot> list = m_service->pilots();
    // Sorting stays off while filling, so the table sorts once instead of at every item.
    m_table->setSortingEnabled(false);
    // With 1,500 pilots the first 200 in list order are shown, not the nearest 200.
    const int rows = int(qMin<qsizetype>(list.size(), maxRows));
    m_table->setRowCount(rows);
    // 0/0 is the initial value and stands for no position yet. One coordinate other than zero is
    // enough, so a place on the equator still counts as known.
    const bool ownKnown = m_ownLat != 0.0 || m_ownLon != 0.0;
    for (int i = 0; i < rows; ++i) {
        // The table owns the items it is given, and setItem() deletes the one it replaces, so
        // refilling a kept row leaks nothing.
        const VatsimPilot& pilot = list.at(i);
        // Peer texts go into plain items, which never interpret markup.
        m_table->setItem(i, CallsignColumn, new QTableWidgetItem(pilot.callsign));
        m_table->setItem(i, AircraftColumn, new QTableWidgetItem(pilot.aircraft));
        m_table->setItem(i, DepartureColumn, new QTableWidgetItem(pilot.departure));
        m_table->setItem(i, ArrivalColumn, new QTableWidgetItem(pilot.arrival));
        m_table->setItem(i, AltitudeColumn,
                         new QTableWidgetItem(QStringLiteral("%1 ft").arg(wholeFeet(pilot.altitude))));
        m_table->setItem(i, SpeedColumn, new QTableWidgetItem(QStringLiteral("%1 kt").arg(pilot.groundspeed)));

        auto* distance = new QTableWidgetItem;
        auto* bearing = new QTableWidgetItem;
        // The raw coordinates travel inside the distance and bearing items. After sorting, a row
        // number no longer matches the index in the pilot list, but the items move with their row,
        // so onCellDoubleClicked() still finds the right aircraft.
        distance->setData(Qt::UserRole, pilot.latitude);
        bearing->setData(Qt::UserRole, pilot.longitude);
        if (ownKnown) {
            // Distance is shown with one decimal and bearing with none: 12.34 reads "12.3 nm" and
            // 87.6 reads "88°".
            distance->setText(QStringLiteral("%1 nm").arg(
                FlightPlanService::distanceNm(m_ownLat, m_ownLon, pilot.latitude, pilot.longitude), 0, 'f', 1));
            bearing->setText(QStringLiteral("%1°").arg(
                FlightPlanService::bearingDeg(m_ownLat, m_ownLon, pilot.latitude, pilot.longitude), 0, 'f', 0));
        } else {
            distance->setText(QStringLiteral("--"));
            bearing->setText(QStringLiteral("--"));
        }
        m_table->setItem(i, DistanceColumn, distance);
        m_table->setItem(i, BearingColumn, bearing);
    }
    // Switching sorting on again sorts at once by the header's current column and direction, so
    // the user's choice survives a refresh.
    m_table->setSortingEnabled(true);
}

void NetworkTab::onFetchError(const QString& message)
{
    // Rows, count and buttons stay as they are, so the last traffic received remains visible; the
    // next answer turns the label green again.
    m_statusLabel->setText(tr("错误: %1").arg(message));
    m_statusLabel->setStyleSheet(red);
}

void NetworkTab::onCellDoubleClicked(int row, int)
{
    // item() returns null for a cell never filled, hence the test before reading.
    const QTableWidgetItem* latItem = m_table->item(row, DistanceColumn);
    const QTableWidgetItem* lonItem = m_table->item(row, BearingColumn);
    if (!latItem || !lonItem)
        return;
    const double lat = latItem->data(Qt::UserRole).toDouble();
    const double lon = lonItem->data(Qt::UserRole).toDouble();
    // 0/0 counts as no position here too, so such a row sends no signal.
    if (lat != 0.0 || lon != 0.0)
        Q_EMIT focusOnAircraft(lat, lon);
}

void NetworkTab::changeEvent(QEvent* event)
{
    // Qt sends this event when a translator is installed or removed.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

void NetworkTab::retranslateUi()
{
    m_networkGroup->setTitle(tr("联飞网络"));
    m_trafficGroup->setTitle(tr("在线飞机"));
    m_connectButton->setText(tr("连接"));
    m_disconnectButton->setText(tr("断开"));
    m_showOnMap->setText(tr("在地图上显示"));
    m_networkLabel->setText(tr("网络:"));
    m_callsignLabel->setText(tr("呼号:"));
    m_passwordLabel->setText(tr("密码:"));
    m_callsignEdit->setPlaceholderText(tr("CCA1234"));
    m_statusLabel->setText(tr("未连接"));
    m_countLabel->setText(tr("%1 架").arg(0));
}
