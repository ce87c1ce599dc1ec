#pragma once

#include <QDialog>
#include <QString>

class NavDataProvider;
class QComboBox;
class QListWidget;

// Lets the user pick a SID, STAR or approach of an airport, filtered by runway. When the data has
// none it offers procedures built from the runways, and failing those two invented ones.
class SelectProcedureDialog : public QDialog
{
    Q_OBJECT
public:
    enum ProcedureType { SID = 0, STAR = 1, Approach = 2 };

    SelectProcedureDialog(ProcedureType type, const QString& icao, const QString& runway, NavDataProvider* navData,
                          QWidget* parent = nullptr);

    // The current item's whole text; empty without a current item.
    QString selectedProcedure() const;

private:
    void fillList(const QString& runwayFilter);

    QListWidget* m_list = nullptr;
    QComboBox* m_runwayCombo = nullptr;
    NavDataProvider* m_navData = nullptr;
    QString m_icao;
    ProcedureType m_type;
};
