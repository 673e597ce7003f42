#pragma once
// The simulated instruments of orvanta-demo and what happens to them while the
// application runs: unplugged at a given time, plugged in again after a
// while on a new pseudo-terminal, one more plugged in later. GUI thread only
// (the application enumerates the ports from its polling timer).
#include <QList>
#include <QObject>
#include <QStringList>
#include <QTimer>
#include <memory>
#include <vector>

#include "link/PortInfo.h"
#include "sim/demo/DemoArgs.h"
#include "sim/lib/PtyHost.h"

namespace demo {

class DemoInstruments : public QObject {
    Q_OBJECT
public:
    explicit DemoInstruments(const DemoArgs &args);
    ~DemoInstruments() override;

    // Plugs in the instruments present at start. False (with *error) when no
    // pseudo-terminal could be had.
    bool plugInInitial(QString *error);
    // Starts the timed events; needs the application object (call it once
    // start-up is through).
    void startSchedule();
    // The instruments plugged in now, as the port enumeration shows them.
    QList<orvanta::PortInfo> ports() const;
    // Stops every instrument and returns every command line they received,
    // instrument by instrument, those before a replug first.
    QStringList stopAll();

private:
    struct Instrument {
        std::unique_ptr<sim::PtyHost> host;
        QStringList earlier;  // command lines received before a replug
        bool replugDue = false;
    };
    bool plugIn(const sim::Options &options, QString *error);
    void watch();

    DemoArgs args_;
    std::vector<Instrument> instruments_;
    QTimer watch_;
};

}  // namespace demo
