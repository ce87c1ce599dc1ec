#pragma once

#include <QWidget>

class QCheckBox;
class QComboBox;
class QEvent;
class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;
class VatsimService;

// The network page: starts and stops the polling of the VATSIM feed and lists up to 200 online
// pilots with their distance and bearing from the own aircraft. The network, callsign and
// password fields are shown but not read: connecting always polls the VATSIM feed.
class NetworkTab : public QWidget
{
    Q_OBJECT
public:
    static constexpr int maxRows = 200;
    static constexpr int refreshSeconds = 30;
    enum Column { CallsignColumn, AircraftColumn, DepartureColumn, ArrivalColumn, AltitudeColumn,
                  SpeedColumn, DistanceColumn, BearingColumn, ColumnCount };

    explicit NetworkTab(QWidget* parent = nullptr);

    // Not owned; the service outlives the page.
    void setVatsimService(VatsimService* service);
    // Used from the next refresh on; the rows shown keep their figures.
    void updateAircraftPosition(double lat, double lon);

Q_SIGNALS:
    void focusOnAircraft(double lat, double lon);

protected:
    void changeEvent(QEvent* event) override;

private:
    void retranslateUi();
    void onConnectClicked();
    void onDisconnectClicked();
    void onDataReceived(int pilots, int controllers);
    void onFetchError(const QString& message);
    void onCellDoubleClicked(int row, int column);

    VatsimService* m_service = nullptr;
    double m_ownLat = 0.0;
    double m_ownLon = 0.0;

    QGroupBox* m_networkGroup = nullptr;
    QLabel* m_networkLabel = nullptr;
    QComboBox* m_networkCombo = nullptr;
    QLabel* m_callsignLabel = nullptr;
    QLineEdit* m_callsignEdit = nullptr;
    QLabel* m_passwordLabel = nullptr;
    QLineEdit* m_passwordEdit = nullptr;
    QPushButton* m_connectButton = nullptr;
    QPushButton* m_disconnectButton = nullptr;
    QLabel* m_statusLabel = nullptr;
    QGroupBox* m_trafficGroup = nullptr;
    QLabel* m_countLabel = nullptr;
    QCheckBox* m_showOnMap = nullptr;
    QTableWidget* m_table = nullptr;
};
