// The aircraft page's fuel and payload group. Loading, presets and weights belong to the fuel
// manager: the page calls it and mirrors its signals. Only the payload load and the fuel freeze
// are sent from here, since the fuel manager has no operation for either.
#include "pages/aircrafttab.h"
#include "pages/unavailablecontrols.h"

#include "platform/userprompts.h"
#include "services/fuelmanager.h"
#include "sim/simnames.h"
#include "sim/simoperationdispatcher.h"

#include <QCheckBox>
#include <QComboBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <iterator>

namespace {

// The fuel manager reports tanks by the simulator's names; these are shown translated.
const struct
{
    const char* name;
    const char* display;
} tankNames[] = {
    {"Left Main", QT_TRANSLATE_NOOP("AircraftTab", "左主油箱")},
    {"Right Main", QT_TRANSLATE_NOOP("AircraftTab", "右主油箱")},
    {"Center", QT_TRANSLATE_NOOP("AircraftTab", "中央油箱")},
    {"Center1", QT_TRANSLATE_NOOP("AircraftTab", "中央油箱1")},
    {"Center2", QT_TRANSLATE_NOOP("AircraftTab", "中央油箱2")},
    {"Center3", QT_TRANSLATE_NOOP("AircraftTab", "中央油箱3")},
    {"Left Aux", QT_TRANSLATE_NOOP("AircraftTab", "左辅助油箱")},
    {"Right Aux", QT_TRANSLATE_NOOP("AircraftTab", "右辅助油箱")},
    {"Left Tip", QT_TRANSLATE_NOOP("AircraftTab", "左翼尖油箱")},
    {"Right Tip", QT_TRANSLATE_NOOP("AircraftTab", "右翼尖油箱")},
    {"External1", QT_TRANSLATE_NOOP("AircraftTab", "外部油箱1")},
    {"External2", QT_TRANSLATE_NOOP("AircraftTab", "外部油箱2")},
};

// Aircraft profiles: name and empty weight in kilograms.
const struct
{
    const char* name;
    double emptyWeightKg;
} emptyWeights[] = {
    {"B737-800", 41400},
    {"A320-200", 42400},
    {"C172 Skyhawk", 760},
    {"B777-300ER", 160000},
};

int tankPercent(const FuelManager::TankInfo& tank)
{
    return tank.capacity > 0 ? FuelManager::wholePercent(tank.current / tank.capacity * 100.0) : 0;
}

QString percentText(int percent)
{
    return QStringLiteral("%1%").arg(percent);
}

QString kg(double value)
{
    return QString::number(value, 'f', 0);
}

QSlider* percentSlider(int value)
{
    auto* slider = new QSlider(Qt::Horizontal);
    slider->setRange(0, 100);
    slider->setValue(value);
    return slider;
}

void setQuietly(QSlider* slider, int value)
{
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

} // namespace

QString AircraftTab::translateTank(const QString& name)
{
    for (const auto& tank : tankNames) {
        if (name == QLatin1String(tank.name))
            return tr(tank.display);
    }
    return name;
}

QLabel* AircraftTab::newWaitingLabel()
{
    auto* label = new QLabel(tr("等待模拟器连接..."));
    label->setObjectName(QStringLiteral("tankWaitingLabel"));
    label->setStyleSheet(QStringLiteral("color: #888; font-style: italic;"));
    return label;
}

void AircraftTab::buildFuelGroup(QVBoxLayout* column)
{
    m_totalLabel = new QLabel(tr("总计: --"));
    m_totalLabel->setObjectName(QStringLiteral("fuelTotalLabel"));
    m_totalLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    column->addWidget(m_totalLabel);

    m_tankArea = new QVBoxLayout;
    m_tankArea->setContentsMargins(0, 0, 0, 0);
    m_waitingLabel = newWaitingLabel();
    m_tankArea->addWidget(m_waitingLabel);
    column->addLayout(m_tankArea);

    auto* uniform = new QHBoxLayout;
    uniform->addWidget(addCaption(QT_TR_NOOP("统一:")));
    m_uniformSlider = percentSlider(50);
    m_uniformSlider->setObjectName(QStringLiteral("uniformSlider"));
    uniform->addWidget(m_uniformSlider);
    m_uniformLabel = new QLabel(QStringLiteral("50%"));
    m_uniformLabel->setObjectName(QStringLiteral("uniformLabel"));
    uniform->addWidget(m_uniformLabel);
    column->addLayout(uniform);

    auto* presets = new QHBoxLayout;
    presets->addWidget(addCaption(QT_TR_NOOP("预设:")));
    m_presetBox = new QComboBox;
    m_presetBox->setObjectName(QStringLiteral("presetBox"));
    presets->addWidget(m_presetBox);
    auto* apply = new QPushButton(tr("应用"));
    apply->setObjectName(QStringLiteral("applyPresetButton"));
    presets->addWidget(apply);
    m_saveButton = new QPushButton(tr("保存"));
    m_saveButton->setObjectName(QStringLiteral("savePresetButton"));
    presets->addWidget(m_saveButton);
    m_deleteButton = new QPushButton(tr("删除"));
    m_deleteButton->setObjectName(QStringLiteral("deletePresetButton"));
    presets->addWidget(m_deleteButton);
    presets->addStretch();
    column->addLayout(presets);

    // The slider and its value on a line of their own, the notes and the freeze on the next: on
    // a 1280-pixel screen the slider keeps a usable length and its label its whole text.
    auto* payload = new QHBoxLayout;
    payload->addWidget(addCaption(QT_TR_NOOP("载重:")));
    QSlider* payloadSlider = percentSlider(50);
    payloadSlider->setObjectName(QStringLiteral("payloadSlider"));
    payloadSlider->setMinimumWidth(120);
    m_payloadSlider = payloadSlider;
    payload->addWidget(payloadSlider, 1);
    auto* payloadLabel = new QLabel(QStringLiteral("--"));
    payloadLabel->setObjectName(QStringLiteral("payloadLabel"));
    payloadLabel->setMinimumWidth(payloadLabel->fontMetrics().horizontalAdvance(QStringLiteral("100% (88888 kg)")));
    m_payloadLabel = payloadLabel;
    payload->addWidget(payloadLabel);
    m_loadPayloadButton = new QPushButton(tr("加载载重"));
    QPushButton* loadPayloadButton = m_loadPayloadButton;
    loadPayloadButton->setObjectName(QStringLiteral("loadPayloadButton"));
    payload->addWidget(loadPayloadButton);
    column->addLayout(payload);
    auto* payloadNotes = new QHBoxLayout;
    m_payloadActsLocally = new QLabel(SimOperationDispatcher::actingLocally());
    m_payloadActsLocally->setObjectName(QStringLiteral("payloadActsLocallyLabel"));
    payloadNotes->addWidget(m_payloadActsLocally);
    m_freezeBox = new QCheckBox(tr("冻结油量"));
    m_freezeBox->setObjectName(QStringLiteral("fuelFreezeBox"));
    payloadNotes->addWidget(m_freezeBox);
    m_fuelUnavailable = new QLabel;
    m_fuelUnavailable->setObjectName(QStringLiteral("fuelUnavailableLabel"));
    payloadNotes->addWidget(m_fuelUnavailable);
    payloadNotes->addStretch();
    column->addLayout(payloadNotes);

    auto* weights = new QHBoxLayout;
    m_emptyWeightLabel = new QLabel(tr("空重: -- kg"));
    m_emptyWeightLabel->setObjectName(QStringLiteral("emptyWeightLabel"));
    m_zfwLabel = new QLabel(QStringLiteral("ZFW: -- kg"));
    m_zfwLabel->setObjectName(QStringLiteral("zfwLabel"));
    m_fuelWeightLabel = new QLabel(tr("燃油: -- kg"));
    m_fuelWeightLabel->setObjectName(QStringLiteral("fuelWeightLabel"));
    m_grossWeightLabel = new QLabel(tr("总重: -- kg"));
    m_grossWeightLabel->setObjectName(QStringLiteral("grossWeightLabel"));
    m_grossWeightLabel->setStyleSheet(QStringLiteral("font-weight: bold;"));
    for (QLabel* label : {m_emptyWeightLabel, m_zfwLabel, m_fuelWeightLabel, m_grossWeightLabel})
        weights->addWidget(label);
    weights->addStretch();
    column->addLayout(weights);

    // Sliders track while dragged, so every value on the way loads fuel.
    connect(m_uniformSlider, &QSlider::valueChanged, this, [this](int value) {
        m_uniformLabel->setText(percentText(value));
        if (m_fuelManager)
            m_fuelManager->loadFuel(value);
    });
    connect(apply, &QPushButton::clicked, this, [this] {
        if (m_fuelManager)
            m_fuelManager->applyPreset(m_presetBox->currentData().toString());
    });
    connect(m_saveButton, &QPushButton::clicked, this, &AircraftTab::savePreset);
    connect(m_deleteButton, &QPushButton::clicked, this, &AircraftTab::deletePreset);
    connect(payloadSlider, &QSlider::valueChanged, this, [this, payloadLabel](int value) {
        // The weight the load would write, on the aircraft's own scale.
        const double capacity = m_fuelManager ? m_fuelManager->payloadCapacityKg() : 0;
        payloadLabel->setText(capacity > 0 ? QStringLiteral("%1% (%2 kg)").arg(value).arg(kg(value * capacity / 100))
                                           : percentText(value));
    });
    connect(loadPayloadButton, &QPushButton::clicked, this,
            [this, payloadSlider, payloadLabel] { loadPayload(payloadSlider, payloadLabel); });
    connect(m_freezeBox, &QCheckBox::toggled, this, &AircraftTab::setFuelFreeze);
}

// Also called again with the same manager to refill the presets after a save or delete: the
// signals stay connected once, and a manager replaced by another no longer reaches the page.
void AircraftTab::setFuelManager(FuelManager* fuelManager)
{
    if (m_fuelManager && m_fuelManager != fuelManager)
        disconnect(m_fuelManager, nullptr, this, nullptr);
    m_fuelManager = fuelManager;
    if (!fuelManager)
        return;
    fuelManager->dispatcher = m_dispatcher.data();
    connect(fuelManager, &FuelManager::tanksChanged, this, &AircraftTab::rebuildTankUI, Qt::UniqueConnection);
    connect(fuelManager, &FuelManager::fuelLoaded, this, &AircraftTab::onFuelLoaded, Qt::UniqueConnection);
    connect(fuelManager, &FuelManager::weightSummaryChanged, this, &AircraftTab::onWeightSummary,
            Qt::UniqueConnection);
    connect(fuelManager, &FuelManager::payloadChanged, this, &AircraftTab::showPayload, Qt::UniqueConnection);
    fillPresetBox();
    if (!fuelManager->tanks.isEmpty())
        rebuildTankUI();
    showPayload();
    updateFuelAvailability();
}

// Built-in presets are stored as "__name" and shown without the marker; the entry's data keeps
// the stored name, which is what the fuel manager looks up.
void AircraftTab::fillPresetBox()
{
    m_presetBox->clear();
    const QString marker = FuelManager::builtInPrefix();
    for (const FuelManager::FuelPreset& preset : std::as_const(m_fuelManager->presets)) {
        const QString shown = preset.name.startsWith(marker) ? preset.name.mid(marker.size()) : preset.name;
        m_presetBox->addItem(shown, preset.name);
    }
}

void AircraftTab::rebuildTankUI()
{
    if (!m_fuelManager)
        return;
    discardLayoutItems(m_tankArea);
    m_tankSliders.clear();
    m_tankLabels.clear();
    m_waitingLabel = nullptr;

    const QList<FuelManager::TankInfo>& tanks = m_fuelManager->tanks;
    if (tanks.isEmpty()) {
        m_waitingLabel = newWaitingLabel();
        m_tankArea->addWidget(m_waitingLabel);
        return;
    }
    for (int k = 0; k < tanks.size(); ++k) {
        auto* row = new QHBoxLayout;
        auto* name = new QLabel(QStringLiteral("%1:").arg(translateTank(tanks.at(k).name)));
        name->setObjectName(QStringLiteral("tankName%1").arg(k));
        name->setFixedWidth(60);
        QSlider* slider = percentSlider(0);
        slider->setObjectName(QStringLiteral("tankSlider%1").arg(k));
        auto* percent = new QLabel(QStringLiteral("0%"));
        percent->setObjectName(QStringLiteral("tankPercent%1").arg(k));
        percent->setFixedWidth(50);
        row->addWidget(name);
        row->addWidget(slider, 1);
        row->addWidget(percent);
        m_tankArea->addLayout(row);
        connect(slider, &QSlider::valueChanged, this, [this, k, percent](int value) {
            percent->setText(percentText(value));
            if (m_fuelManager)
                m_fuelManager->loadTank(k, value);
        });
        m_tankSliders.append(slider);
        m_tankLabels.append(percent);
    }
}

// The fuel manager's tanks are this simulator's: a student's page never shows them.
void AircraftTab::onFuelLoaded(double gallons, int percent)
{
    if (m_remoteMode)
        return;
    m_totalLabel->setText(tr("总计: %1 gal (%2%)").arg(QString::number(gallons, 'f', 1)).arg(percent));
    if (m_fuelManager) {
        const double emptyWeight = m_fuelManager->emptyWeight;
        const double zeroFuel = emptyWeight + m_fuelManager->totalPayloadWeight();
        const double fuel = m_fuelManager->totalFuelWeightKg();
        setWeightLabels(zeroFuel, zeroFuel + fuel, fuel);
    }
    setQuietly(m_uniformSlider, percent);
    m_uniformLabel->setText(percentText(percent));
    if (!m_fuelManager)
        return;
    const QList<FuelManager::TankInfo>& tanks = m_fuelManager->tanks;
    for (int k = 0; k < m_tankSliders.size() && k < tanks.size(); ++k) {
        const int tank = tankPercent(tanks.at(k));
        setQuietly(m_tankSliders.at(k), tank);
        if (k < m_tankLabels.size())
            m_tankLabels.at(k)->setText(percentText(tank));
    }
}

void AircraftTab::onWeightSummary(double zeroFuelWeightKg, double grossWeightKg, double fuelWeightKg)
{
    if (m_remoteMode)
        return;
    setWeightLabels(zeroFuelWeightKg, grossWeightKg, fuelWeightKg);
}

// The empty weight is always the fuel manager's own.
void AircraftTab::setWeightLabels(double zeroFuelWeightKg, double grossWeightKg, double fuelWeightKg)
{
    m_fuelWeightLabel->setText(tr("燃油: %1 kg").arg(kg(fuelWeightKg)));
    m_zfwLabel->setText(QStringLiteral("ZFW: %1 kg").arg(kg(zeroFuelWeightKg)));
    m_grossWeightLabel->setText(tr("总重: %1 kg").arg(kg(grossWeightKg)));
    if (m_fuelManager)
        m_emptyWeightLabel->setText(tr("空重: %1 kg").arg(kg(m_fuelManager->emptyWeight)));
}

void AircraftTab::savePreset()
{
    if (!m_fuelManager)
        return;
    bool ok = false;
    const QString name = platform::UserPrompts::instance()->text(this, tr("保存预设"), tr("名称:"), QString(), &ok);
    if (!ok || name.isEmpty())
        return;
    m_fuelManager->saveUserPreset(name);
    setFuelManager(m_fuelManager);
}

void AircraftTab::deletePreset()
{
    if (!m_fuelManager || m_presetBox->currentIndex() < 0)
        return;
    m_fuelManager->deleteUserPreset(m_presetBox->currentData().toString());
    setFuelManager(m_fuelManager);
}

// The payload belongs to the fuel manager, which alone writes it (to this computer's simulator
// only): a later fuel load or preset then writes this same payload, never another.
void AircraftTab::loadPayload(const QSlider* slider, QLabel* label)
{
    Q_UNUSED(label)
    if (!m_fuelManager || !m_dispatcher || !m_dispatcher->localConnected())
        return;
    m_fuelManager->loadPayloadTotal(slider->value() * m_fuelManager->payloadCapacityKg() / 100);
}

// The control shows the payload the fuel manager holds (what the simulator reported, or what
// was loaded since), as a share of the aircraft's own maximum.
void AircraftTab::showPayload()
{
    if (!m_fuelManager || !m_payloadSlider)
        return;
    if (!m_fuelManager->payloadKnown()) {
        m_payloadLabel->setText(QStringLiteral("--"));
        return;
    }
    const double payloadKg = m_fuelManager->totalPayloadWeight();
    const double capacity = m_fuelManager->payloadCapacityKg();
    const int percent =
        capacity > 0 ? std::clamp(FuelManager::wholePercent(payloadKg / capacity * 100.0 + 0.5), 0, 100) : 0;
    setQuietly(m_payloadSlider, percent);
    m_payloadLabel->setText(QStringLiteral("%1% (%2 kg)").arg(percent).arg(kg(payloadKg)));
}

// The dispatcher sends the freeze to the aircraft acted on. The box is never set back from the
// simulator.
void AircraftTab::setFuelFreeze(bool on)
{
    if (m_dispatcher)
        m_dispatcher->perform(SimOperation::fuelFreeze(on));
}

// The freeze and the payload load are greyed out, with the reason beside them, on a simulator
// that publishes no way to do them. An agent takes the freeze on any simulator; the payload only
// ever goes to this computer's simulator.
void AircraftTab::updateFuelAvailability()
{
    if (!m_freezeBox)
        return;
    const auto lacks = [this](const SimOperation& op) { return UnavailableControls::lacking(availability(op)); };
    UnavailableControls controls;
    controls.show(m_freezeBox, availability(SimOperation::fuelFreeze(true)), tr("冻结油量"));
    // Either payload road will do: the stations, or one weight for them all.
    const bool payloadLacking = lacks(SimOperation::payloadTotal(0)) && lacks(SimOperation::payloadStation(0, 0));
    controls.show(m_loadPayloadButton, payloadLacking ? UnavailableControls::reasonFor(tr("载重")) : QString());
    QString note = controls.note();
    // A student's tanks are unknown here (its agent reports the fuel on board alone): a load by
    // this simulator's tank layout would be another aircraft's.
    const bool student = m_dispatcher && m_dispatcher->actedOn().isAgent;
    QList<QWidget*> tankControls{m_uniformSlider, m_presetBox, m_saveButton, m_deleteButton};
    for (QSlider* slider : std::as_const(m_tankSliders))
        tankControls.append(slider);
    for (QWidget* control : std::as_const(tankControls))
        control->setEnabled(!student);
    if (student)
        note = note.isEmpty() ? tr("学员飞机的油箱未知，油量只能在学员的模拟器中加载")
                              : note + QLatin1Char('\n') + tr("学员飞机的油箱未知，油量只能在学员的模拟器中加载");
    m_fuelUnavailable->setText(note);
}

void AircraftTab::clearFuel()
{
    const QString none = QStringLiteral("--");
    for (QLabel* label : std::as_const(m_tankLabels))
        label->setText(none);
    m_uniformLabel->setText(none);
    m_totalLabel->setText(none);
    m_fuelWeightLabel->setText(tr("燃油: %1 kg").arg(none));
    m_grossWeightLabel->setText(tr("总重: %1 kg").arg(none));
    m_zfwLabel->setText(QStringLiteral("ZFW: -- kg"));
}

// An agent reports no tanks: the page shows what it reports (the fuel on board, the weight) and
// "--" for each tank, never this simulator's tanks under the student's name.
void AircraftTab::refreshRemoteFuel(const RemoteAircraft& aircraft)
{
    updateFuelAvailability();
    const QString none = QStringLiteral("--");
    for (QLabel* label : std::as_const(m_tankLabels))
        label->setText(none);
    m_uniformLabel->setText(none);
    const bool fuelKnown = aircraft.has(RemoteAircraft::Fuel);
    m_totalLabel->setText(fuelKnown ? tr("燃油: %1 kg").arg(kg(aircraft.fuel_total)) : none);
    m_fuelWeightLabel->setText(tr("燃油: %1 kg").arg(fuelKnown ? kg(aircraft.fuel_total) : none));
    m_grossWeightLabel->setText(tr("总重: %1 kg").arg(aircraft.weight > 0 ? kg(aircraft.weight) : none));
    m_zfwLabel->setText(QStringLiteral("ZFW: -- kg"));
}

// Sliders the user is dragging are left alone; no slider set here loads fuel again.
void AircraftTab::refreshFuel(const AircraftData& data)
{
    updateFuelAvailability();
    if (m_fuelManager) {
        if (!m_uniformSlider->isSliderDown()) {
            const int percent = m_fuelManager->fuelPercent();
            setQuietly(m_uniformSlider, percent);
            m_uniformLabel->setText(percentText(percent));
            m_totalLabel->setText(tr("总计: %1 gal (%2%)")
                                      .arg(QString::number(m_fuelManager->totalCurrent(), 'f', 1))
                                      .arg(percent));
        }
        const QList<FuelManager::TankInfo>& tanks = m_fuelManager->tanks;
        for (int k = 0; k < m_tankSliders.size() && k < tanks.size(); ++k) {
            const FuelManager::TankInfo& tank = tanks.at(k);
            QSlider* slider = m_tankSliders.at(k);
            if (tank.capacity <= 0.01 || slider->isSliderDown())
                continue;
            const int percent = std::clamp(tankPercent(tank), 0, 100);
            setQuietly(slider, percent);
            if (k < m_tankLabels.size())
                m_tankLabels.at(k)->setText(percentText(percent));
        }
    }
    m_grossWeightLabel->setText(tr("总重: %1 kg").arg(kg(data.totalWeight)));
}

void AircraftTab::applyProfile(int index)
{
    if (!m_fuelManager || index < 0 || index >= int(std::size(emptyWeights)))
        return;
    m_fuelManager->emptyWeight = emptyWeights[index].emptyWeightKg;
}

void AircraftTab::initProfiles(QComboBox* box)
{
    for (const auto& profile : emptyWeights)
        box->addItem(QLatin1String(profile.name));
    connect(box, &QComboBox::currentIndexChanged, this, [this](int entry) { applyProfile(entry - 1); });
}
