// Scrolling the side panel must not change the control under the pointer.
#include <QtTest>
#include <QScrollArea>
#include <QScrollBar>
#include <QSpinBox>
#include <QVBoxLayout>

#include "app/WheelGuard.h"

using namespace orvanta;

namespace {
// Sends one notch down (a -120 angle delta) straight to the centre of w, so the application's
// event filter has handled it before the call returns.
void wheelDown(QWidget *w) {
    const QPoint at = w->rect().center();
    QWheelEvent e(at, w->mapToGlobal(at), QPoint(), QPoint(0, -120), Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase,
                  false);
    QApplication::sendEvent(w, &e);
}
}  // namespace

class TestWheelGuard : public QObject {
    Q_OBJECT
private slots:
    void wheelScrollsThePanelUnlessTheControlHasFocus() {
        // Installed on the application, the guard sees the wheel events of every widget.
        WheelGuard guard;
        qApp->installEventFilter(&guard);
        QScrollArea area;
        auto *panel = new QWidget;
        auto *layout = new QVBoxLayout(panel);
        auto *spin = new QSpinBox;
        spin->setRange(0, 100);
        spin->setValue(50);
        layout->addWidget(spin);
        layout->addSpacing(2000);  // taller than the view: the area can scroll
        area.setWidgetResizable(true);
        area.setWidget(panel);
        area.resize(200, 200);
        // After prepare the spin box has StrongFocus, so tab or a click gives it focus and the
        // wheel alone does not.
        WheelGuard::prepare(panel);
        area.show();
        QVERIFY(QTest::qWaitForWindowExposed(&area));
        QCOMPARE(spin->focusPolicy(), Qt::StrongFocus);

        // The panel must be taller than the view, or the check that it scrolled could not pass.
        QVERIFY(area.verticalScrollBar()->maximum() > 0);
        wheelDown(spin);
        QCOMPARE(spin->value(), 50);                     // unchanged
        QVERIFY(area.verticalScrollBar()->value() > 0);  // the panel scrolled instead

        // Focus only takes hold in an active window, and it arrives through events, hence the
        // waits before the second notch.
        area.activateWindow();
        QVERIFY(QTest::qWaitForWindowActive(&area));
        spin->setFocus();
        QTRY_VERIFY(spin->hasFocus());
        wheelDown(spin);
        // One notch down moves the value by one step: 50 becomes 49.
        QCOMPARE(spin->value(), 49);  // a clicked control still takes the wheel
        qApp->removeEventFilter(&guard);
    }
};

QTEST_MAIN(TestWheelGuard)
#include "test_wheel_guard.moc"
