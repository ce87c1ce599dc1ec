/*
 * Offers the procedures of one airport in a list and hands back the text of the picked entry. The
 * constructor builds the runway combo and the list, fills the list once with the caller's runway,
 * then refills it on each combo change. The filling code works down from the navigation data to
 * entries composed from runways to fixed ones, and the list holds the only copy of the outcome, so
 * the selection is read from the item's text.
 */
#include "flightplan/selectproceduredialog.h"

#include "navdata/navdataprovider.h"
#include "flightplan/pickerbuttons.h"

#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QListWidget>
#include <QVBoxLayout>

namespace {

// Serves both as the key for the data lookup and as the prefix of made-up entries, so it stays
// untranslated. An approach maps to "ILS".
QString lookupType(SelectProcedureDialog::ProcedureType type)
{
    switch (type) {
    case SelectProcedureDialog::SID: return QStringLiteral("SID");
    case SelectProcedureDialog::STAR: return QStringLiteral("STAR");
    case SelectProcedureDialog::Approach: break;
    }
    return QStringLiteral("ILS");
}

} // namespace

SelectProcedureDialog::SelectProcedureDialog(ProcedureType type, const QString& icao, const QString& runway,
                                             NavDataProvider* navData, QWidget* parent)
    : QDialog(parent)
    , m_navData(navData)
    , m_icao(icao)
    , m_type(type)
{
    const QString typeText = type == Approach ? tr("进近") : lookupType(type);
    setWindowTitle(tr("选择%1 - %2").arg(typeText, icao));
    setMinimumSize(350, 400);

    auto* layout = new QVBoxLayout(this);
    auto* filterRow = new QHBoxLayout;
    filterRow->addWidget(new QLabel(tr("跑道:"), this));
    m_runwayCombo = new QComboBox(this);
    // This text doubles as the "no filter" value: fillList compares against the same translated
    // string, so the two must be changed together.
    m_runwayCombo->addItem(tr("全部跑道"));
    if (m_navData) {
        for (const RunwayRecord& record : m_navData->runways(icao))
            m_runwayCombo->addItem(record.ident);
    }
    m_runwayCombo->setCurrentIndex(0);
    filterRow->addWidget(m_runwayCombo);
    filterRow->addStretch();
    layout->addLayout(filterRow);
    m_list = new QListWidget(this);
    layout->addWidget(m_list);
    pickers::addButtonRow(this, layout, m_list);

    fillList(runway);
    // Connected last because adding the first combo item already changes the current text; an
    // earlier connection would run fillList while m_list is still null.
    connect(m_runwayCombo, &QComboBox::currentTextChanged, this, &SelectProcedureDialog::fillList);
}

QString SelectProcedureDialog::selectedProcedure() const
{
    const QListWidgetItem* item = m_list->currentItem();
    return item ? item->text() : QString();
}

// Procedures from the data first; failing those, procedures made from the runways; failing
// those as well, two invented ones, so the list is never empty.
void SelectProcedureDialog::fillList(const QString& runwayFilter)
{
    m_list->clear();
    const bool everyRunway = runwayFilter.isEmpty() || runwayFilter == tr("全部跑道");
    const QString type = lookupType(m_type);
    if (m_navData) {
        QList<INavDataProvider::Procedure> procedures = m_navData->procedures(m_icao, type);
        // Only an approach gets this second query, with an empty type, when "ILS" finds nothing.
        if (m_type == Approach && procedures.isEmpty())
            procedures = m_navData->procedures(m_icao, QString());
        for (const INavDataProvider::Procedure& procedure : procedures) {
            // A procedure without a runway passes whatever the filter is.
            if (!everyRunway && !procedure.runway.isEmpty() && procedure.runway != runwayFilter)
                continue;
            m_list->addItem(procedure.runway.isEmpty() ? procedure.name
                                                       : procedure.name + QLatin1Char(' ') + procedure.runway);
        }
        // Tests the list, not the query result, so procedures that were all filtered out lead here
        // too. For runway 35L a SID gives "SID 35L"; an approach gives "ILS 35L", "VOR 35L" and
        // "RNAV 35L".
        if (m_list->count() == 0) {
            const QStringList prefixes = m_type == Approach
                                             ? QStringList{QStringLiteral("ILS"), QStringLiteral("VOR"),
                                                           QStringLiteral("RNAV")}
                                             : QStringList{type};
            for (const RunwayRecord& record : m_navData->runways(m_icao)) {
                if (!everyRunway && record.ident != runwayFilter)
                    continue;
                for (const QString& prefix : prefixes)
                    m_list->addItem(prefix + QLatin1Char(' ') + record.ident);
            }
        }
    }
    // Also reached without a provider or when no runway matches. The runway filter is not applied
    // to these two.
    if (m_list->count() == 0)
        m_list->addItems({type + QStringLiteral(" 35L"), type + QStringLiteral(" 17R")});
}
