#pragma once

#include <QString>
#include <QWidget>

class NavDataProvider;
class QLabel;
class QLineEdit;
class QTableWidget;

// Lists the navaids of an airport with their frequencies; a double click hands one on.
// NDB frequencies are kHz, every other navaid's MHz; the signal carries the stored number as it is.
class AirportFrequencyWidget : public QWidget
{
    Q_OBJECT
public:
    explicit AirportFrequencyWidget(QWidget* parent = nullptr);

    void setNavData(NavDataProvider* navData);
    // Puts the code into the search field and searches.
    void setAirport(const QString& icao);

public Q_SLOTS:
    void onSearch();

Q_SIGNALS:
    void frequencySelected(double frequency, const QString& name);

private:
    void onCellDoubleClicked(int row);

    QLineEdit* m_icaoEdit = nullptr;
    QTableWidget* m_table = nullptr;
    QLabel* m_airportLabel = nullptr;
    NavDataProvider* m_navData = nullptr;
};
