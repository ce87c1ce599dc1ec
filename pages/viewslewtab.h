#pragma once

#include <QList>
#include <QPair>
#include <QPointer>
#include <QString>
#include <QWidget>

class QAbstractButton;
class QGroupBox;
class QLabel;
class QListWidget;
class QSlider;
class SimOperationDispatcher;
class SlewController;
struct SimOperation;

// The view page: camera views, the external-view cycle, camera pan and zoom, small slew steps and
// named view presets kept in the "ViewPresets" file. Camera operations need this computer's
// simulator connected and go out as typed operations through the dispatcher, which chooses between this
// simulator and the target agent and speaks the receiving simulator's names; slew steps go to the
// slew controller. Collaborators are handed in by the main window and never owned. GUI
// thread only.
class ViewSlewTab : public QWidget
{
    Q_OBJECT
public:
    struct ViewPreset
    {
        QString name;
        QString scEvent;
        QString xpCmd;
        double zoom = 1.0;
    };

    explicit ViewSlewTab(QWidget* parent = nullptr);

    void setDispatcher(SimOperationDispatcher* dispatcher);
    void setSlewController(SlewController* slew);

    void sendViewEvent(const QString& scEvent, const QString& xpCmd);
    // Each press zooms one command per unit of the step: "−−" and "++" send theirs twice.
    void sendZoom(int step);
    void applyPreset(const QString& name);
    // Refuses names with "/" or "\": the file's groups would read them as nested groups.
    bool savePreset(const QString& name);
    void deletePreset(const QString& name);
    void loadPresets();

    QList<ViewPreset> presets() const { return m_presets; }
    int cycleIndex() const { return m_cycleIndex; }
    float panX() const { return m_panX; }
    float panY() const { return m_panY; }
    float panZ() const { return m_panZ; }
    float panHeading() const { return m_panHeading; }

public Q_SLOTS:
    void onViewButtonClicked();
    void onPanButtonClicked();
    void onZoomButtonClicked();
    void onSlewDirection();

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void changeEvent(QEvent* event) override;

private:
    void setupUI();
    void retranslateUi();
    bool canSend() const;
    void send(const SimOperation& op);
    void askPresetName();
    QGroupBox* addGroup(const char* title);
    QAbstractButton* translated(QAbstractButton* button, const char* text);

    QPointer<SimOperationDispatcher> m_dispatcher;
    // Which aircraft the page acts on, following the dispatcher's target.
    QLabel* m_actingOn = nullptr;
    QPointer<SlewController> m_slew;
    QList<ViewPreset> m_presets;
    int m_cycleIndex = 0;
    float m_panX = 0;
    float m_panY = 0;
    float m_panZ = 0;
    float m_panHeading = 0;
    // The view a new preset keeps: the last one asked for by a view button, a digit key or a preset.
    QString m_lastScEvent = QStringLiteral("ViewForward");
    QString m_lastXpCmd;

    QListWidget* m_presetList = nullptr;
    QSlider* m_stepSlider = nullptr;
    QLabel* m_stepValue = nullptr;
    QLabel* m_stepCaption = nullptr;
    QLabel* m_hint = nullptr;
    // Why the last slew step was not taken; hidden once a step is.
    QLabel* m_slewRefusal = nullptr;
    QList<QPair<QGroupBox*, const char*>> m_groupTitles;
    QList<QPair<QAbstractButton*, const char*>> m_buttonTexts;
};
