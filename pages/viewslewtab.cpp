/*
 * Turns button clicks and key presses into camera operations and slew steps, and keeps named views
 * in a settings file. Buttons carry their meaning as a dynamic property, which a shared slot reads
 * back through sender() and looks up in a table. Camera operations pass through send(), which
 * drops them while canSend() is false; slew steps go straight to the slew controller. The last
 * view chosen is remembered as a pair, name and X-Plane command, and that pair is what saving a
 * preset stores. The preset list exists in memory, in the list widget and in the file, and saving
 * or deleting updates all three.
 */
#include "pages/viewslewtab.h"

#include "core/appsettings.h"
#include "platform/userprompts.h"
#include "services/slewcontroller.h"
#include "sim/simnames.h"
#include "sim/simoperationdispatcher.h"

#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QHash>
#include <QKeyEvent>
#include <QLabel>
#include <QListWidget>
#include <QPushButton>
#include <QSettings>
#include <QSlider>
#include <QVBoxLayout>

#include <algorithm>
#include <cstdlib>

namespace {

const QString styleA =
    QStringLiteral("QPushButton { font-size: 16px; padding: 12px; min-width: 48px; min-height: 36px; }");
// Has to stay below styleA: objects at namespace scope in one file are initialised in the order
// they are defined. The two rules set different properties, so both apply to the button.
const QString styleAPlus = styleA + QStringLiteral("QPushButton { background-color: #2c3e50; color: white; }");
const QString styleB =
    QStringLiteral("QPushButton { font-size: 14px; padding: 10px; min-width: 56px; min-height: 36px; }");

// Travels in the same property as the view names but has no row in viewTable(), so sendViewEvent()
// must test for it before the lookup.
const QString cycleView = QStringLiteral("ViewMode");
// The list of names sits at the top of the section; the three keys below are written inside a
// group named after the preset. Changing one of these strings leaves presets already saved unread.
const QString presetNamesKey = QStringLiteral("preset_names");
const QString scEventKey = QStringLiteral("sc_event");
const QString xpCmdKey = QStringLiteral("xp_cmd");
const QString zoomKey = QStringLiteral("zoom");

using Op = SimOperation;

struct ViewRow
{
    Op::Views view;
    // The last of the six numbers is the heading, as in the pan operation below: -45 for forward
    // left, 180 for the rear.
    Op::Camera offsets; // where the SimConnect family places the camera for it
};

// The views of the buttons and keys by the names the presets keep.
const QHash<QString, ViewRow>& viewTable()
{
    // Built on the first call and shared from then on. The keys are also what buttons, digit keys
    // and saved presets hold, so a renamed key leaves older presets with a name that finds no row
    // and sends nothing.
    static const QHash<QString, ViewRow> table = {
        {QStringLiteral("ViewForward"), {Op::ViewForward, {0, 0, 0, 0, 0, 0}}},
        {QStringLiteral("ViewForwardLeft"), {Op::ViewForwardLeft, {0, 0, 0, 0, 0, -45}}},
        {QStringLiteral("ViewForwardRight"), {Op::ViewForwardRight, {0, 0, 0, 0, 0, 45}}},
        {QStringLiteral("ViewLeft"), {Op::ViewLeft, {0, 0, 0, 0, 0, -90}}},
        {QStringLiteral("ViewRight"), {Op::ViewRight, {0, 0, 0, 0, 0, 90}}},
        {QStringLiteral("ViewRear"), {Op::ViewRear, {0, 0, 0, 0, 0, 180}}},
        {QStringLiteral("ViewRearLeft"), {Op::ViewRearLeft, {0, 0, 0, 0, 0, -135}}},
        {QStringLiteral("ViewRearRight"), {Op::ViewRearRight, {0, 0, 0, 0, 0, 135}}},
        {QStringLiteral("ViewUp"), {Op::ViewUp, {0, 0, 0, 90, 0, 0}}},
        {QStringLiteral("ViewDown"), {Op::ViewDown, {0, 0, 0, -90, 0, 0}}},
        {QStringLiteral("ViewCockpitForward"), {Op::ViewCockpit2d, {0, 0, 0, 0, 0, 0}}},
        {QStringLiteral("ViewVirtualCockpitForward"), {Op::ViewVirtualCockpit, {0, 0, 0, 0, 0, 0}}},
    };
    return table;
}

struct PanRow
{
    Op::Pans pan;
    // Added to the totals on each click, so "cw" pressed three times gives a heading of 45.
    float dx, dy, dz, heading; // the step of the running offsets
};

const QHash<QString, PanRow>& panTable()
{
    // The keys must match the panDir values set in setupUI(); a name without a row is ignored. The
    // zeros of "reset" are never added, because the slot clears the totals for it instead.
    static const QHash<QString, PanRow> table = {
        {QStringLiteral("up"), {Op::PanUp, 0, 10, 0, 0}},
        {QStringLiteral("down"), {Op::PanDown, 0, -10, 0, 0}},
        {QStringLiteral("left"), {Op::PanLeft, -10, 0, 0, 0}},
        {QStringLiteral("right"), {Op::PanRight, 10, 0, 0, 0}},
        {QStringLiteral("forward"), {Op::PanForward, 0, 0, 10, 0}},
        {QStringLiteral("backward"), {Op::PanBackward, 0, 0, -10, 0}},
        {QStringLiteral("ccw"), {Op::PanTurnLeft, 0, 0, 0, -15}},
        {QStringLiteral("cw"), {Op::PanTurnRight, 0, 0, 0, 15}},
        {QStringLiteral("reset"), {Op::PanReset, 0, 0, 0, 0}},
    };
    return table;
}

// Digits '1' to '9', keypad and main row alike.
const char* const digitViews[9] = {
    "ViewRear", "ViewDown", "ViewRearRight", "ViewLeft", "ViewForward",
    "ViewRight", "ViewRearLeft", "ViewUp", "ViewForwardRight",
};

// What presets keep beside a view's name: its X-Plane command.
QString xplaneCommandOf(const QString& view)
{
    const auto row = viewTable().constFind(view);
    // The command is derived from the same row that sendViewEvent() sends, so the two cannot drift
    // apart. A name without a row gives an empty string.
    return row == viewTable().constEnd() ? QString() : SimNames::xplaneCommand(Op::view(row->view, row->offsets));
}

QPushButton* propertyButton(const QString& text, const char* property, const QVariant& value, const QString& style)
{
    // Created without a parent: the layout it is added to hands it to the widget that layout
    // belongs to, which then owns it.
    auto* button = new QPushButton(text);
    // The property name has to be the one the connected slot reads; with another name the slot
    // finds an empty value and does nothing.
    button->setProperty(property, value);
    if (!style.isEmpty())
        button->setStyleSheet(style);
    return button;
}

} // namespace

ViewSlewTab::ViewSlewTab(QWidget* parent)
    : QWidget(parent)
{
    // Completes the pair for the initial view, so a preset saved before any view was chosen still
    // holds a name and the command belonging to it.
    m_lastXpCmd = xplaneCommandOf(m_lastScEvent);
    // Must come before loadPresets(), which adds its rows to the list widget created here.
    setupUI();
    loadPresets();
}

void ViewSlewTab::setDispatcher(SimOperationDispatcher* dispatcher)
{
    // Null is accepted: canSend() is then false and camera operations are dropped, while presets
    // can still be saved and deleted.
    m_dispatcher = dispatcher;
    if (dispatcher)
        dispatcher->showActingOn(m_actingOn);
}

void ViewSlewTab::setSlewController(SlewController* slew)
{
    if (m_slew)
        disconnect(m_slew, nullptr, this, nullptr);
    m_slew = slew;
    if (!slew)
        return;
    // The reason stays on the page, with no dialog to close, until a later position update hides
    // it.
    connect(slew, &SlewController::slewRefused, m_slewRefusal, [this](const QString& reason) {
        m_slewRefusal->setText(reason);
        m_slewRefusal->show();
    });
    connect(slew, &SlewController::positionUpdated, m_slewRefusal, [this] { m_slewRefusal->hide(); });
}

QGroupBox* ViewSlewTab::addGroup(const char* title)
{
    auto* group = new QGroupBox(tr(title));
    // Keeps the source text beside the group so that retranslateUi() can look it up again in the
    // new language. Callers mark the literal with QT_TR_NOOP, because the translation tools cannot
    // extract text from tr(title) with a variable.
    m_groupTitles.append({group, title});
    return group;
}

QAbstractButton* ViewSlewTab::translated(QAbstractButton* button, const char* text)
{
    button->setText(tr(text));
    // Registers the button for retranslateUi(). Buttons that show only symbols or "2D" and "VC"
    // skip this and keep their text in every language.
    m_buttonTexts.append({button, text});
    return button;
}

void ViewSlewTab::setupUI()
{
    auto* page = new QVBoxLayout(this);
    page->setContentsMargins(12, 12, 12, 12);
    m_actingOn = new QLabel(this);
    page->addWidget(m_actingOn);
    auto* outer = new QHBoxLayout;
    outer->setContentsMargins(0, 0, 0, 0);
    page->addLayout(outer, 1);
    auto* left = new QVBoxLayout;
    auto* right = new QVBoxLayout;
    // The stretch factors give the view and pan controls two thirds of the spare width and the
    // slew and preset groups one third.
    outer->addLayout(left, 2);
    outer->addLayout(right, 1);

    QGroupBox* views = addGroup(QT_TR_NOOP("视角切换"));
    auto* viewGrid = new QGridLayout(views);
    viewGrid->setSpacing(6);
    // Listed in reading order, four to a row, so an entry's position in the array is also its
    // place in the grid. The texts with `translate` set are marked for translation; `plus` picks
    // the darker style.
    const struct
    {
        const char* text;
        bool translate;
        const char* view;
        bool plus;
    } viewButtons[12] = {
        {"↖", false, "ViewForwardLeft", false},   {QT_TR_NOOP("↑上"), true, "ViewUp", false},
        {QT_TR_NOOP("↑前"), true, "ViewForward", false}, {"↗", false, "ViewForwardRight", false},
        {QT_TR_NOOP("←左"), true, "ViewLeft", false}, {"2D", false, "ViewCockpitForward", true},
        {"VC", false, "ViewVirtualCockpitForward", true}, {QT_TR_NOOP("右→"), true, "ViewRight", false},
        {"↙", false, "ViewRearLeft", false},      {QT_TR_NOOP("↓下"), true, "ViewDown", false},
        {QT_TR_NOOP("↓后"), true, "ViewRear", false}, {"↘", false, "ViewRearRight", false},
    };
    for (int k = 0; k < 12; ++k) {
        const auto& v = viewButtons[k];
        QPushButton* button = propertyButton(QString::fromUtf8(v.text), "viewEvent", QString::fromLatin1(v.view),
                                             v.plus ? styleAPlus : styleA);
        if (v.translate)
            translated(button, v.text);
        // For example k = 6, "VC", lands in row 1, column 2. Twelve entries fill rows 0 to 2,
        // which leaves row 3 for the two wide buttons added below.
        viewGrid->addWidget(button, k / 4, k % 4);
        connect(button, &QPushButton::clicked, this, &ViewSlewTab::onViewButtonClicked);
    }
    auto* cycleRow = new QHBoxLayout;
    auto* cycle = propertyButton(QString(), "viewEvent", cycleView, QString());
    translated(cycle, QT_TR_NOOP("循环外部视角"));
    connect(cycle, &QPushButton::clicked, this, &ViewSlewTab::onViewButtonClicked);
    // Looks like a view button but goes through the pan slot, since resetting must also clear the
    // running pan offsets kept there.
    auto* reset = propertyButton(QString(), "panDir", QStringLiteral("reset"), QString());
    translated(reset, QT_TR_NOOP("重置视角"));
    connect(reset, &QPushButton::clicked, this, &ViewSlewTab::onPanButtonClicked);
    cycleRow->addWidget(cycle);
    cycleRow->addWidget(reset);
    viewGrid->addLayout(cycleRow, 3, 0, 1, 4);
    left->addWidget(views);

    QGroupBox* pan = addGroup(QT_TR_NOOP("视角平移"));
    auto* panGrid = new QGridLayout(pan);
    // Unlike the view buttons, these name their own cell, which leaves the corners of the top and
    // bottom rows empty.
    const struct
    {
        const char* text;
        const char* dir;
        int row;
        int column;
    } panButtons[] = {
        {QT_TR_NOOP("▲ 上"), "up", 0, 1},       {QT_TR_NOOP("◄ 左"), "left", 1, 0},
        {QT_TR_NOOP("↑ 前"), "forward", 1, 1},  {QT_TR_NOOP("右 ►"), "right", 1, 2},
        {QT_TR_NOOP("↺ 左转"), "ccw", 2, 0},    {QT_TR_NOOP("↓ 后"), "backward", 2, 1},
        {QT_TR_NOOP("右转 ↻"), "cw", 2, 2},     {QT_TR_NOOP("▼ 下"), "down", 3, 1},
    };
    for (const auto& p : panButtons) {
        auto* button = propertyButton(QString(), "panDir", QString::fromLatin1(p.dir), styleB);
        translated(button, p.text);
        panGrid->addWidget(button, p.row, p.column);
        connect(button, &QPushButton::clicked, this, &ViewSlewTab::onPanButtonClicked);
    }
    left->addWidget(pan);

    auto* zoomRow = new QHBoxLayout;
    // The sign of the step gives the direction and its size the number of zoom operations: "−−"
    // sends two zoom-outs.
    const struct
    {
        const char* text;
        int step;
    } zoomButtons[] = {{"−−", -2}, {"−", -1}, {"+", 1}, {"++", 2}};
    for (const auto& z : zoomButtons) {
        auto* button = propertyButton(QString::fromUtf8(z.text), "zoomDir", z.step, QString());
        zoomRow->addWidget(button);
        connect(button, &QPushButton::clicked, this, &ViewSlewTab::onZoomButtonClicked);
    }
    left->addLayout(zoomRow);
    // The same text stands in retranslateUi(); a change to one has to be made in both, or the hint
    // changes its wording with the first language switch.
    m_hint = new QLabel(tr("快捷键: Numpad 1-9=视角 | +/-=缩放 | Ctrl+S=保存预设"));
    m_hint->setStyleSheet(QStringLiteral("color: #888; font-size: 10px;"));
    left->addWidget(m_hint);

    QGroupBox* slew = addGroup(QT_TR_NOOP("位置微调 (Slew)"));
    auto* slewGrid = new QGridLayout(slew);
    // The dir strings are compared one by one in onSlewDirection(). Turning is "heading_left" and
    // "heading_right" here, not the "ccw" and "cw" of the pan buttons.
    const struct
    {
        const char* text;
        const char* dir;
        int row;
        int column;
    } slewButtons[] = {
        {QT_TR_NOOP("↑ 上"), "up", 0, 1},              {QT_TR_NOOP("← 左"), "left", 1, 0},
        {QT_TR_NOOP("↑ 前"), "forward", 1, 1},         {QT_TR_NOOP("右 →"), "right", 1, 2},
        {QT_TR_NOOP("↺ 左转"), "heading_left", 2, 0}, {QT_TR_NOOP("↓ 后"), "backward", 2, 1},
        {QT_TR_NOOP("右转 ↻"), "heading_right", 2, 2}, {QT_TR_NOOP("↓ 下"), "down", 3, 1},
    };
    for (const auto& s : slewButtons) {
        auto* button = propertyButton(QString(), "slewDir", QString::fromLatin1(s.dir), styleB);
        translated(button, s.text);
        slewGrid->addWidget(button, s.row, s.column);
        connect(button, &QPushButton::clicked, this, &ViewSlewTab::onSlewDirection);
    }
    auto* stepRow = new QHBoxLayout;
    m_stepCaption = new QLabel(tr("步长:"));
    m_stepSlider = new QSlider(Qt::Horizontal);
    m_stepSlider->setObjectName(QStringLiteral("slewStep"));
    // One unit stands for 10 ft, so the slider covers 10 to 500 ft in steps of 10.
    m_stepSlider->setRange(1, 50);
    m_stepSlider->setValue(5);
    // Written by hand to match the start value of 5: valueChanged is connected further down, so
    // the setValue() above does not reach this label.
    m_stepValue = new QLabel(QStringLiteral("50 ft"));
    m_stepValue->setObjectName(QStringLiteral("slewStepValue"));
    stepRow->addWidget(m_stepCaption);
    stepRow->addWidget(m_stepSlider, 1);
    stepRow->addWidget(m_stepValue);
    slewGrid->addLayout(stepRow, 4, 0, 1, 3);
    m_slewRefusal = new QLabel(slew);
    m_slewRefusal->setObjectName(QStringLiteral("slewRefusal"));
    m_slewRefusal->setWordWrap(true);
    m_slewRefusal->setStyleSheet(QStringLiteral("color: #e67e22;"));
    m_slewRefusal->hide();
    slewGrid->addWidget(m_slewRefusal, 5, 0, 1, 3);
    // The factor of 10 is repeated in onSlewDirection(); both must change together, or the label
    // shows another step than the one used.
    connect(m_stepSlider, &QSlider::valueChanged, this,
            [this](int value) { m_stepValue->setText(QStringLiteral("%1 ft").arg(value * 10)); });
    right->addWidget(slew);

    QGroupBox* presetGroup = addGroup(QT_TR_NOOP("视角预设"));
    auto* presetColumn = new QVBoxLayout(presetGroup);
    m_presetList = new QListWidget;
    m_presetList->setObjectName(QStringLiteral("presetList"));
    m_presetList->setMaximumHeight(120);
    m_presetList->setAlternatingRowColors(true);
    presetColumn->addWidget(m_presetList);
    auto* presetButtons = new QHBoxLayout;
    QAbstractButton* apply = translated(new QPushButton, QT_TR_NOOP("应用"));
    QAbstractButton* save = translated(new QPushButton, QT_TR_NOOP("保存"));
    QAbstractButton* remove = translated(new QPushButton, QT_TR_NOOP("删除"));
    apply->setObjectName(QStringLiteral("applyPreset"));
    save->setObjectName(QStringLiteral("savePreset"));
    remove->setObjectName(QStringLiteral("deletePreset"));
    presetButtons->addWidget(apply);
    presetButtons->addWidget(save);
    presetButtons->addWidget(remove);
    presetColumn->addLayout(presetButtons);
    right->addWidget(presetGroup);
    right->addStretch();
    connect(apply, &QAbstractButton::clicked, this, [this] {
        // currentItem() is null when the list has no current row; the click then does nothing.
        if (QListWidgetItem* item = m_presetList->currentItem())
            applyPreset(item->text());
    });
    connect(save, &QAbstractButton::clicked, this, &ViewSlewTab::askPresetName);
    connect(remove, &QAbstractButton::clicked, this, [this] {
        // text() returns a copy that lasts until the call ends, so deletePreset() can delete this
        // very item and still compare against the name.
        if (QListWidgetItem* item = m_presetList->currentItem())
            deletePreset(item->text());
    });
}

void ViewSlewTab::retranslateUi()
{
    // Works from the source texts kept by addGroup() and translated(), so a group or button
    // created through them needs no line here. The labels were set directly and have to be listed
    // one by one.
    for (const auto& group : std::as_const(m_groupTitles))
        group.first->setTitle(tr(group.second));
    for (const auto& button : std::as_const(m_buttonTexts))
        button.first->setText(tr(button.second));
    m_stepCaption->setText(tr("步长:"));
    if (m_dispatcher)
        m_actingOn->setText(m_dispatcher->actingOn());
    // m_stepValue is left out, as its text is a number with "ft" and does not go through tr().
    m_hint->setText(tr("快捷键: Numpad 1-9=视角 | +/-=缩放 | Ctrl+S=保存预设"));
}

void ViewSlewTab::changeEvent(QEvent* event)
{
    // Qt sends this event to widgets when a translator is installed or removed, which lets the
    // page change language while open.
    if (event->type() == QEvent::LanguageChange)
        retranslateUi();
    QWidget::changeEvent(event);
}

// Camera operations need this computer's simulator to be linked, also when they go to an agent;
// where they go, and in which simulator's names, is the dispatcher's choice.
bool ViewSlewTab::canSend() const
{
    // The null check comes first, so callers need not test m_dispatcher themselves.
    return m_dispatcher && m_dispatcher->localConnected();
}

void ViewSlewTab::send(const SimOperation& op)
{
    // Without a link the operation is dropped, not queued; nothing is sent later when the
    // simulator connects.
    if (canSend())
        m_dispatcher->perform(op);
}

void ViewSlewTab::onViewButtonClicked()
{
    // sender() is null when the slot is called directly and not through a signal, and the cast
    // then gives null too.
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString view = button->property("viewEvent").toString();
    if (view.isEmpty())
        return;
    // Returns before the remembered pair is touched: a preset saved after cycling holds the last
    // named view, not the external one.
    if (view == cycleView) {
        sendViewEvent(cycleView, QString());
        return;
    }
    // Remembered before sending, so a view picked without a simulator can still be saved as a
    // preset.
    m_lastScEvent = view;
    m_lastXpCmd = xplaneCommandOf(view);
    sendViewEvent(view, m_lastXpCmd);
}

// A view goes by its name; the X-Plane command kept beside it in a preset is only what the name
// stands for on X-Plane.
void ViewSlewTab::sendViewEvent(const QString& scEvent, const QString& xpCmd)
{
    Q_UNUSED(xpCmd);
    // Tested ahead of the table because the cycle has no row there. The remainder runs from 0 to
    // ExternalViewCount - 1 and then starts over.
    if (scEvent == cycleView) {
        // The cycle advances on every press, also when nothing could be sent.
        const int step = m_cycleIndex++ % Op::ExternalViewCount;
        send(Op::externalView(Op::ExternalViews(step)));
        return;
    }
    // An unknown or empty name finds no row and sends nothing, even if the preset holds an X-Plane
    // command.
    const auto row = viewTable().constFind(scEvent);
    if (row != viewTable().constEnd())
        send(Op::view(row->view, row->offsets));
}

void ViewSlewTab::onPanButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    const QString dir = button->property("panDir").toString();
    const auto row = panTable().constFind(dir);
    // canSend() is checked here as well as in send(), because the totals below must not move for a
    // click that was never sent.
    if (row == panTable().constEnd() || !canSend())
        return;
    // Simulators that take the camera's offsets get the running totals; the others pan by command.
    if (row->pan == Op::PanReset) {
        // Cleared before the operation is built, so the reset goes out with zeros in all its
        // offsets.
        m_panX = m_panY = m_panZ = m_panHeading = 0;
    } else {
        m_panX += row->dx;
        m_panY += row->dy;
        m_panZ += row->dz;
        m_panHeading += row->heading;
    }
    // Carries both forms at once: the direction, and where the camera should be by now. A second
    // click on "up" sends PanUp with a total of 20, not another 10.
    send(Op::pan(row->pan, {m_panX, m_panY, m_panZ, 0, 0, m_panHeading}, 1.0f));
}

void ViewSlewTab::onZoomButtonClicked()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    if (!button)
        return;
    bool ok = false;
    // `ok` is false when the property is absent or not a number; such a button does nothing.
    const int step = button->property("zoomDir").toInt(&ok);
    if (ok && step != 0)
        sendZoom(step);
}

void ViewSlewTab::sendZoom(int step)
{
    if (step == 0)
        return;
    // Bounded: a step is one of the buttons' or keys' few values.
    const int count = qMin(std::abs(step), 10);
    // A step of 2 sends ZoomIn twice and -2 sends ZoomOut twice, since the operation itself
    // carries no amount.
    for (int k = 0; k < count; ++k)
        send(Op::zoom(step > 0 ? Op::ZoomIn : Op::ZoomOut));
}

void ViewSlewTab::keyPressEvent(QKeyEvent* event)
{
    // Saving a preset needs no simulator.
    if (event->key() == Qt::Key_S && (event->modifiers() & Qt::ControlModifier)) {
        // Placed ahead of the canSend() test below, which would otherwise pass the key on while no
        // simulator is linked.
        askPresetName();
        event->accept();
        return;
    }
    if (!canSend()) {
        // The base class ignores a key it does not handle, so the event goes on to the parent
        // widget instead of being swallowed here.
        QWidget::keyPressEvent(event);
        return;
    }
    const int key = event->key();
    if (key >= Qt::Key_1 && key <= Qt::Key_9) {
        // The digit key codes are consecutive, so the difference is an index from 0 to 8: '5'
        // gives 4, ViewForward. The range test above keeps it inside the array.
        const QString view = QLatin1String(digitViews[key - Qt::Key_1]);
        // The same two assignments as for a view button, so that Ctrl+S after a digit key saves
        // the view just chosen.
        m_lastScEvent = view;
        m_lastXpCmd = xplaneCommandOf(view);
        sendViewEvent(view, m_lastXpCmd);
        event->accept();
        return;
    }
    // The equals key counts as plus because the two share a key on many keyboards, where plus
    // alone would need Shift.
    if (key == Qt::Key_Plus || key == Qt::Key_Equal || key == Qt::Key_Minus) {
        sendZoom(key == Qt::Key_Minus ? -1 : 1);
        event->accept();
        return;
    }
    QWidget::keyPressEvent(event);
}

void ViewSlewTab::onSlewDirection()
{
    auto* button = qobject_cast<QPushButton*>(sender());
    // Without a slew controller the click does nothing. The camera's canSend() is not consulted,
    // since these steps do not pass through the dispatcher.
    if (!button || !m_slew)
        return;
    const QString dir = button->property("slewDir").toString();
    // Slider 5 gives 50, the figure the label shows. Opposite directions share one call with the
    // sign reversed; the two turns ignore the slider and use a fixed 5.
    const double step = m_stepSlider->value() * 10.0;
    if (dir == QLatin1String("forward"))
        m_slew->moveForward(step);
    else if (dir == QLatin1String("backward"))
        m_slew->moveForward(-step);
    else if (dir == QLatin1String("right"))
        m_slew->moveRight(step);
    else if (dir == QLatin1String("left"))
        m_slew->moveRight(-step);
    else if (dir == QLatin1String("up"))
        m_slew->moveUp(step);
    else if (dir == QLatin1String("down"))
        m_slew->moveUp(-step);
    else if (dir == QLatin1String("heading_right"))
        m_slew->rotateRight(5);
    else if (dir == QLatin1String("heading_left"))
        m_slew->rotateRight(-5);
}

void ViewSlewTab::applyPreset(const QString& name)
{
    for (const ViewPreset& preset : std::as_const(m_presets)) {
        if (preset.name != name)
            continue;
        // A preset listed without values asks for no view, and a later save must not copy that.
        if (!preset.scEvent.isEmpty() || !preset.xpCmd.isEmpty()) {
            // Makes the applied view the one a later save stores, as if its button had been
            // pressed.
            m_lastScEvent = preset.scEvent;
            m_lastXpCmd = preset.xpCmd;
        }
        sendViewEvent(preset.scEvent, preset.xpCmd);
        return;
    }
}

void ViewSlewTab::askPresetName()
{
    bool ok = false;
    const QString name =
        platform::UserPrompts::instance()->text(this, tr("保存视角预设"), tr("名称:"), QString(), &ok);
    // Cancelling leaves `ok` false, and an empty name is dropped as well, so neither changes the
    // presets.
    if (ok && !name.isEmpty())
        savePreset(name);
}

namespace {

QStringList presetNames(const QList<ViewSlewTab::ViewPreset>& presets)
{
    QStringList names;
    // Keeps the order of the presets, which loadPresets() follows when it fills the list again.
    for (const ViewSlewTab::ViewPreset& preset : presets)
        names.append(preset.name);
    return names;
}

} // namespace

bool ViewSlewTab::savePreset(const QString& name)
{
    // QSettings reads a slash as a step into a subgroup: "a/b" would be group b inside group a,
    // mixed up with a preset called "a". Backslashes are refused too. Nothing has been changed yet
    // at this point.
    if (name.isEmpty() || name.contains(QLatin1Char('/')) || name.contains(QLatin1Char('\\')))
        return false;
    // Takes the remembered view, whether it came from a button, a digit key or an applied preset.
    // The zoom is stored as a fixed 1.0.
    const ViewPreset preset{name, m_lastScEvent, m_lastXpCmd, 1.0};
    m_presets.append(preset);
    m_presetList->addItem(name);
    QSettings file = sectionSettings(QStringLiteral("ViewPresets"));
    // Has to be written before beginGroup(); after it the list of names would end up inside the
    // preset's own group, where loadPresets() does not look.
    file.setValue(presetNamesKey, presetNames(m_presets));
    file.beginGroup(name);
    file.setValue(scEventKey, preset.scEvent);
    file.setValue(xpCmdKey, preset.xpCmd);
    file.setValue(zoomKey, preset.zoom);
    file.endGroup();
    // Writes the changes out now instead of leaving them until QSettings does so by itself.
    file.sync();
    return true;
}

void ViewSlewTab::deletePreset(const QString& name)
{
    // remove_if only moves the entries to keep to the front; erase() then cuts off the rest. Every
    // preset of this name goes, not just the first.
    m_presets.erase(std::remove_if(m_presets.begin(), m_presets.end(),
                                   [&name](const ViewPreset& preset) { return preset.name == name; }),
                    m_presets.end());
    // Runs from the end because taking a row out moves the later ones up by one; counting forward
    // would skip the row after each removal.
    for (int row = m_presetList->count() - 1; row >= 0; --row) {
        // takeItem() gives up the list's ownership of the item, so it has to be deleted here.
        if (m_presetList->item(row)->text() == name)
            delete m_presetList->takeItem(row);
    }
    QSettings file = sectionSettings(QStringLiteral("ViewPresets"));
    // A name with a separator was never written as a group of its own; removing it would take a
    // group of another preset with it.
    if (!name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\')))
        file.remove(name);
    // Written from m_presets after the erase above, so the name is gone from the file's list even
    // when no group was removed.
    file.setValue(presetNamesKey, presetNames(m_presets));
    file.sync();
}

void ViewSlewTab::loadPresets()
{
    QSettings file = sectionSettings(QStringLiteral("ViewPresets"));
    // A file without this key gives an empty list, and the page starts with no presets.
    const QStringList names = file.value(presetNamesKey).toStringList();
    for (const QString& name : names) {
        ViewPreset preset;
        preset.name = name;
        // A listed name that is not a plain group name has no values of its own in the file.
        const bool plain = !name.isEmpty() && !name.contains(QLatin1Char('/')) && !name.contains(QLatin1Char('\\'));
        if (plain) {
            file.beginGroup(name);
            preset.scEvent = file.value(scEventKey).toString();
            preset.xpCmd = file.value(xpCmdKey).toString();
            // A preset stored without a zoom gets 1.0, the value savePreset() writes.
            preset.zoom = file.value(zoomKey, 1.0).toDouble();
            file.endGroup();
        }
        // Names without values are kept too: they stay visible, can be deleted, and are not lost
        // when the list of names is next rewritten. Nothing is cleared first, so a second call
        // would list every preset twice.
        m_presets.append(preset);
        m_presetList->addItem(name);
    }
}
