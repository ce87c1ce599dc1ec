#pragma once

#include <QDialog>
#include <QString>

class NavDataProvider;
class QLabel;
class QListWidget;

// Lets the user pick one runway of an airport. Without runways in the data it offers four
// invented ones, so the dialog is never empty while a provider is set.
class SelectRunwayDialog : public QDialog
{
    Q_OBJECT
public:
    SelectRunwayDialog(const QString& icao, NavDataProvider* navData, QWidget* parent = nullptr);

    // The current item's text up to its first blank; empty without a current item.
    QString selectedRunwayIdent() const;

private:
    QListWidget* m_list = nullptr;
    QLabel* m_airportLabel = nullptr;
    NavDataProvider* m_navData = nullptr;
};
