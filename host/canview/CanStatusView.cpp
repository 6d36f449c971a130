/*
 * Shows each CAN port's adapter, open state and frame rates in a status bar label. A timer fires
 * every kRefreshMs and passes the time since construction to Refresh, which reads each port's
 * status, takes the counter differences from the snapshot kept in last, and turns them into
 * rounded rates per second over the time since the previous refresh. Tooltips are rewritten only
 * when the failure reporter says a cause changed.
 */
#include "host/canview/CanStatusView.h"

#include <QLabel>
#include <QStatusBar>

namespace pcsim {

namespace {
// Every value not matched, CAN_ADAPTER_CANDO included, is shown as "CANdo".
const char* AdapterName(int32_t type) {
    switch (type) {
    case CAN_ADAPTER_KVASER:
        return "Kvaser";
    case CAN_ADAPTER_REPLAY:
        return "replay";
    case CAN_ADAPTER_SOCKETCAN:
        return "SocketCAN";
    default:
        return "CANdo";
    }
}

CanPortStatus Read(int port) {
    CanPortStatus s{};
    can_port_status(port, &s);
    return s;
}
} // namespace

CanStatusView::CanStatusView(QStatusBar* bar) : QObject(bar) {
    for (int port = 0; port < CAN_PORT_COUNT; ++port) {
        labels[port] = new QLabel(bar);
        bar->addPermanentWidget(labels[port]);
        // The first snapshot lets the first refresh measure from construction; until then the
        // label shows 0/s.
        last[port] = Read(port);
        labels[port]->setText(Describe(port, last[port], 0, 0));
    }
    clock.start();
    connect(&timer, &QTimer::timeout, this, [this] { Refresh(clock.elapsed()); });
    timer.start(kRefreshMs);
}

void CanStatusView::Refresh(qint64 elapsedMs) {
    const qint64 span = elapsedMs - lastMs;
    // A refresh at the same or an earlier millisecond is skipped, which also keeps span from being
    // a divisor of 0.
    if (span <= 0) return;
    for (int port = 0; port < CAN_PORT_COUNT; ++port) {
        const CanPortStatus now = Read(port);
        // Unsigned differences: the counters may wrap.
        const uint64_t rx = static_cast<uint32_t>(now.rx_frames - last[port].rx_frames);
        const uint64_t tx = static_cast<uint32_t>(now.tx_frames - last[port].tx_frames);
        // Rounds to the nearest whole rate: 5 frames over 300 ms gives (5000 + 150) / 300 = 17.
        const auto perSecond = [span](uint64_t n) {
            return static_cast<uint32_t>((n * 1000 + span / 2) / span);
        };
        labels[port]->setText(Describe(port, now, perSecond(rx), perSecond(tx)));
        last[port] = now;
    }
    if (failures.Poll()) {
        for (int port = 0; port < CAN_PORT_COUNT; ++port) {
            const std::string& why = failures.Reason(port);
            labels[port]->setToolTip(why.empty() ? QString()
                                                 : QStringLiteral("CAN%1 did not open: %2")
                                                       .arg(port + 1)
                                                       .arg(QString::fromStdString(why)));
        }
    }
    lastMs = elapsedMs;
}

QString CanStatusView::Text(int port) const {
    return labels[port]->text();
}

QString CanStatusView::ToolTip(int port) const {
    return labels[port]->toolTip();
}

// A closed port shows no rates, so rxPerSecond and txPerSecond are used only while it is open.
QString CanStatusView::Describe(int port, const CanPortStatus& s, uint32_t rxPerSecond,
                                uint32_t txPerSecond) {
    QString text = QStringLiteral("CAN%1: %2, ")
                       .arg(port + 1)
                       .arg(QString::fromLatin1(AdapterName(s.adapter)));
    if (!s.open) return text + QStringLiteral("closed");
    return text + QStringLiteral("open, rx %1/s, tx %2/s").arg(rxPerSecond).arg(txPerSecond);
}

} // namespace pcsim
