#pragma once

#include <QDialog>
#include <QStringList>

class NavDataProvider;
class QTableWidget;
struct RunwayRecord;

// What the navigation data knows of one airport: basic data, ATC frequencies and runways, read
// once when the dialog is built. Modal; besides closing it offers only copying a frequency (a
// double click on its row). An airport the provider does not know still opens, mostly empty.
class AirportInfoDialog : public QDialog
{
    Q_OBJECT
public:
    AirportInfoDialog(const QString& icao, NavDataProvider* provider, QWidget* parent = nullptr);

    // Builds the dialog for `icao` and runs it modally; it is gone when this returns. Nothing opens
    // without a provider.
    static void showInfo(const QString& icao, NavDataProvider* provider, QWidget* parent);

    // "33.9461°S, 151.1772°E".
    static QString positionText(double lat, double lon);
    // The six cells of a runway end's row: ident, length in ft, width, heading, surface, ILS.
    static QStringList runwayRow(const RunwayRecord& runway);

    // The frequency and runway tables; null when the section is not shown.
    QTableWidget* frequencyTable() const { return m_frequencyTable; }
    QTableWidget* runwayTable() const { return m_runwayTable; }

protected:
    void changeEvent(QEvent* event) override;

private:
    QTableWidget* m_frequencyTable = nullptr;
    QTableWidget* m_runwayTable = nullptr;
};
