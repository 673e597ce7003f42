#pragma once
#include <QList>
#include <QString>
#include <functional>

namespace orvanta {

// A serial port as enumeration describes it. Two descriptions denote the same
// port when their device names are equal.
struct PortInfo {
    QString device;  // device path (/dev/ttyACM0) or port name (COM3)
    quint16 vendorId = 0;
    quint16 productId = 0;
    bool hasUsbIds = false;
    QString product;  // USB product string, empty when the port reports none
};

// Port enumeration seam: the application uses the system's serial ports; the
// demo and the tests add or replace ports.
using PortEnumerator = std::function<QList<PortInfo>()>;

// The system's serial ports (QSerialPortInfo).
QList<PortInfo> systemPorts();

}  // namespace orvanta
