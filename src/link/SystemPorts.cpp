/*
 * Lists the serial ports QSerialPortInfo finds, copying each one's device path, description and
 * USB vendor and product ids into a PortInfo.
 */
#include "link/PortInfo.h"

#include <QSerialPortInfo>

namespace orvanta {

QList<PortInfo> systemPorts() {
    QList<PortInfo> out;
    const auto infos = QSerialPortInfo::availablePorts();
    for (const QSerialPortInfo &i : infos) {
        PortInfo p;
        p.device = i.systemLocation();
        // The ids count only when both are present.
        p.hasUsbIds = i.hasVendorIdentifier() && i.hasProductIdentifier();
        p.vendorId = i.vendorIdentifier();
        p.productId = i.productIdentifier();
        p.product = i.description();
        out.append(p);
    }
    return out;
}

}  // namespace orvanta
