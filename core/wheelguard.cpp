/*
 * Keeps the wheel from changing unfocused value controls through one event filter on the
 * application. Polish events, sent before a widget is first shown, are used to adjust its focus
 * policy; wheel events are then judged by focus.
 */
#include "core/wheelguard.h"

#include <QAbstractSlider>
#include <QAbstractSpinBox>
#include <QApplication>
#include <QComboBox>
#include <QEvent>
#include <QPointer>
#include <QScrollBar>
#include <QWidget>

namespace {

class Filter : public QObject
{
public:
    using QObject::QObject;

protected:
    bool eventFilter(QObject* watched, QEvent* event) override
    {
        const QEvent::Type type = event->type();
        if (type != QEvent::Wheel && type != QEvent::Polish)
            return false;
        auto* widget = qobject_cast<QWidget*>(watched);
        if (!widget || !WheelGuard::guards(widget))
            return false;
        if (type == QEvent::Polish) {
            // Qt hands the focus to a wheel-focus control before any filter sees the wheel.
            if (widget->focusPolicy() == Qt::WheelFocus)
                widget->setFocusPolicy(Qt::StrongFocus);
            // Polish is only observed; the widget still has to receive it.
            return false;
        }
        if (widget->hasFocus())
            return false;
        // Ignored, the wheel goes on to the control's parents: the page scrolls.
        event->ignore();
        return true;
    }
};

// The filter belongs to the application and is deleted with it. The QPointer then turns null, so
// install() works again for a new application object.
QPointer<Filter>& installed()
{
    static QPointer<Filter> filter;
    return filter;
}

} // namespace

namespace WheelGuard {

void install()
{
    QCoreApplication* app = QCoreApplication::instance();
    if (!app || installed())
        return;
    installed() = new Filter(app);
    app->installEventFilter(installed());
}

bool guards(const QWidget* widget)
{
    if (qobject_cast<const QAbstractSpinBox*>(widget) || qobject_cast<const QComboBox*>(widget))
        return true;
    // QScrollBar derives from QAbstractSlider, so it has to be excluded by name.
    return qobject_cast<const QAbstractSlider*>(widget) && !qobject_cast<const QScrollBar*>(widget);
}

} // namespace WheelGuard
