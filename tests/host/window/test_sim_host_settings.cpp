// The persisted settings: first-run defaults, what a run leaves behind and
// how the next run picks it up, and stored values that do not make sense.
#include <QAction>
#include <QGuiApplication>
#include <QScreen>
#include <QtTest>
#include <climits>
#include <memory>

#include "host/qt_test_support.h"
#include "host/window/DisplayWidget.h"
#include "host/window/MenuIds.h"
#include "host/window/SimHost.h"
#include "host/window/WindowPlacement.h"

using pcsim::SimHost;

namespace {
// Builds a stored setting from raw bytes, the way the host writes its values.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// x and then y, each written as 4 bytes, lowest byte first. Negative values go through uint32_t as
// two's complement. For example, (100, 50) gives 100,0,0,0,50,0,0,0.
QByteArray Position(int32_t x, int32_t y) {
    QByteArray out;
    for (int32_t v : {x, y}) {
        for (int b = 0; b < 4; ++b)
            out.append(static_cast<char>(static_cast<uint32_t>(v) >> (8 * b)));
    }
    return out;
}

// Where a stored coordinate should end up on the screen's axis.
enum Edge { kSame, kLowEdge, kHighEdge };

// Only valid once OnCreate has built the menu; every test calls it after that.
bool Checked(const SimHost& host, int id) {
    return host.MenuAction(id)->isChecked();
}
} // namespace

// init runs before each test slot, clearing the stored settings and renewing the storage, so no
// test sees values left by another.
class SimHostSettingsTest : public QObject {
    Q_OBJECT

  private:
    pcsim_test::TemporarySettings settings;
    pcsim_test::TemporaryStorage storage;

  private slots:
    void init() {
        settings.Clear();
        storage.Renew();
    }

    void firstRunDefaults() {
        SimHost host(storage.Options());
        QCOMPARE(host.Zoom(), 1);
        QCOMPARE(host.GridEnabled(), 0);
        QCOMPARE(host.GridWidth(), 10);
        QCOMPARE(host.WindowPos()[0], SimHost::kUnknownPosition);
        QCOMPARE(host.WindowPos()[1], SimHost::kUnknownPosition);
        host.OnCreate();
        QVERIFY(Checked(host, pcsim::kMenuZoom1));
        QVERIFY(Checked(host, pcsim::kMenuNoGrid));
        for (int id :
             {pcsim::kMenuGrid40, pcsim::kMenuGrid20, pcsim::kMenuGrid10, pcsim::kMenuGrid5}) {
            QVERIFY(!Checked(host, id));
        }
        QCOMPARE(host.Display()->size(), QSize(407, 421));
    }

    // The host is destroyed at the end of the block before the store is read, so the values
    // checked are the ones a finished run leaves. Turning the grid off stores enabled 0 but keeps
    // width 20, and the next run picks up that width.
    void gridChoiceSurvivesARestart() {
        {
            SimHost host(storage.Options());
            host.OnCreate();
            host.OnCommand(pcsim::kMenuGrid20);
            host.OnCommand(pcsim::kMenuNoGrid);
        }
        QSettings store = pcsim_test::TemporarySettings::Store();
        QCOMPARE(store.value("GridEnabled").toByteArray(), Bytes({0, 0, 0, 0}));
        QCOMPARE(store.value("GridWidth").toByteArray(), Bytes({20, 0, 0, 0}));
        SimHost host(storage.Options());
        host.OnCreate();
        QVERIFY(Checked(host, pcsim::kMenuNoGrid));
        QVERIFY(!Checked(host, pcsim::kMenuGrid20));
        host.OnCommand(pcsim::kMenuNoGrid);
        QCOMPARE(host.GridWidth(), 20);
    }

    // The window position takes 8 bytes, COMPort 1 byte, and every other value 4 bytes, lowest
    // byte first.
    void everyValueIsStoredWithItsSize() {
        {
            SimHost host(storage.Options());
            host.OnCreate();
            host.OnCommand(pcsim::kMenuZoom2);
            host.OnCommand(pcsim::kMenuGrid5);
        }
        QSettings store = pcsim_test::TemporarySettings::Store();
        QCOMPARE(store.value("MainWindowTopLeft").toByteArray().size(), 8);
        QCOMPARE(store.value("ZoomFactor").toByteArray(), Bytes({2, 0, 0, 0}));
        QCOMPARE(store.value("GridEnabled").toByteArray(), Bytes({1, 0, 0, 0}));
        QCOMPARE(store.value("GridWidth").toByteArray(), Bytes({5, 0, 0, 0}));
        QCOMPARE(store.value("COMPort").toByteArray(), Bytes({0}));
        QCOMPARE(store.value("COMPortConnected").toByteArray(), Bytes({0, 0, 0, 0}));
    }

    void zoomFourAndPositionComeBack() {
        {
            QSettings store = pcsim_test::TemporarySettings::Store();
            store.setValue("ZoomFactor", Bytes({4, 0, 0, 0}));
            store.setValue("MainWindowTopLeft", Bytes({100, 0, 0, 0, 0x32, 0, 0, 0}));
        }
        // The position is read in the constructor, before OnCreate. Zoom 4 makes the display 1280
        // x 960, which is 320 x 240 four times.
        SimHost host(storage.Options());
        QCOMPARE(host.WindowPos()[0], 100);
        QCOMPARE(host.WindowPos()[1], 50);
        host.OnCreate();
        QCOMPARE(host.Zoom(), 4);
        QVERIFY(Checked(host, pcsim::kMenuZoom4));
        QCOMPARE(host.Display()->size(), QSize(1280, 960));
    }

    void aStoredPositionOffTheScreensIsBroughtBack_data() {
        QTest::addColumn<int>("x");
        QTest::addColumn<int>("y");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("edgeX");
        QTest::addColumn<int>("edgeY");
        // edgeX and edgeY give, per axis, where the window must land: at the stored value, at the
        // screen's start, or with its far edge on the screen's far edge.
        QTest::newRow("on the screen") << 100 << 50 << 1 << int(kSame) << int(kSame);
        QTest::newRow("a monitor that is gone")
            << 100000 << 100000 << 1 << int(kHighEdge) << int(kHighEdge);
        QTest::newRow("far to the left") << -5000 << 20 << 1 << int(kLowEdge) << int(kSame);
        QTest::newRow("ends of the range")
            << INT_MAX << INT_MIN + 1 << 1 << int(kHighEdge) << int(kLowEdge);
        // At zoom 4 the window is larger than the screen, so it is pinned to the left and top
        // edges.
        QTest::newRow("larger than the screen") << 100 << 50 << 4 << int(kLowEdge) << int(kLowEdge);
    }
    void aStoredPositionOffTheScreensIsBroughtBack() {
        QFETCH(int, x);
        QFETCH(int, y);
        QFETCH(int, zoom);
        QFETCH(int, edgeX);
        QFETCH(int, edgeY);
        {
            QSettings store = pcsim_test::TemporarySettings::Store();
            store.setValue("MainWindowTopLeft", Position(x, y));
            store.setValue("ZoomFactor", Bytes({static_cast<uint8_t>(zoom), 0, 0, 0}));
        }
        // The available area of the primary screen, which the expected position is computed from.
        const QRect screen = QGuiApplication::primaryScreen()->availableGeometry();
        QPoint used;
        {
            SimHost host(storage.Options());
            host.OnCreate();
            const QSize size = host.frameGeometry().size();
            if (zoom == 4)
                QVERIFY2(size.width() > screen.width(), "the test's screen is smaller than zoom 4");
            // kHighEdge gives low + length - extent. For example, with a screen at 0 that is 1920
            // wide and a window 400 wide, that is 1520.
            const auto expect = [](int edge, int stored, int low, int length, int extent) {
                return edge == kSame ? stored : edge == kLowEdge ? low : low + length - extent;
            };
            QCOMPARE(host.pos(),
                     QPoint(expect(edgeX, x, screen.left(), screen.width(), size.width()),
                            expect(edgeY, y, screen.top(), screen.height(), size.height())));
            used = host.pos();
            QCOMPARE(host.WindowPos()[0], used.x());
            QCOMPARE(host.WindowPos()[1], used.y());
        }
        // What was used is stored, and used as it is at the next start.
        QCOMPARE(pcsim_test::TemporarySettings::Store().value("MainWindowTopLeft").toByteArray(),
                 Position(used.x(), used.y()));
        SimHost again(storage.Options());
        again.OnCreate();
        QCOMPARE(again.pos(), used);
    }

    void placementAcrossTwoScreens_data() {
        QTest::addColumn<QPoint>("stored");
        QTest::addColumn<QPoint>("placed");
        // A 1920 x 1080 screen with a 1280 x 1024 one on its right; the
        // window is 400 x 480.
        QTest::newRow("across both") << QPoint(1800, 100) << QPoint(1800, 100);
        // 3200 - 400 = 2800 puts the window against the right screen's right edge, and 1024 - 480
        // = 544 against its bottom.
        QTest::newRow("off the right one's right") << QPoint(2950, 100) << QPoint(2800, 100);
        QTest::newRow("below the smaller one") << QPoint(2000, 1050) << QPoint(2000, 544);
        // Mostly on the left one: into it, wholly.
        QTest::newRow("over both bottoms") << QPoint(1700, 800) << QPoint(1520, 600);
        QTest::newRow("above both") << QPoint(-100, -9000) << QPoint(0, 0);
    }
    void placementAcrossTwoScreens() {
        QFETCH(QPoint, stored);
        QFETCH(QPoint, placed);
        const QList<QRect> screens{QRect(0, 0, 1920, 1080), QRect(1920, 0, 1280, 1024)};
        QCOMPARE(pcsim::PlaceOnScreens(stored.x(), stored.y(), QSize(400, 480), screens), placed);
    }

    void storedValuesThatMakeNoSense_data() {
        QTest::addColumn<QString>("name");
        QTest::addColumn<QByteArray>("stored");
        QTest::addColumn<int>("zoom");
        QTest::addColumn<int>("gridEnabled");
        QTest::addColumn<int>("gridWidth");
        // Only these values are taken: zoom 1, 2 or 4, a grid width from the menu's widths, and
        // enabled 0 or 1. Anything else, including 5 bytes or text, falls back to zoom 1, grid off
        // and width 10. Zoom 2 stored in a single byte is still read as 2.
        QTest::newRow("zoom 3") << "ZoomFactor" << Bytes({3, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("zoom 0") << "ZoomFactor" << Bytes({0, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("zoom -4") << "ZoomFactor" << Bytes({0xFC, 0xFF, 0xFF, 0xFF}) << 1 << 0 << 10;
        QTest::newRow("zoom 2 in 5 bytes (too long)")
            << "ZoomFactor" << Bytes({2, 0, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("zoom 2 in one byte") << "ZoomFactor" << Bytes({2}) << 2 << 0 << 10;
        QTest::newRow("zoom as text") << "ZoomFactor" << QByteArray("4") << 1 << 0 << 10;
        QTest::newRow("grid width 7") << "GridWidth" << Bytes({7, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("grid width 0") << "GridWidth" << Bytes({0, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("grid width 40") << "GridWidth" << Bytes({40, 0, 0, 0}) << 1 << 0 << 40;
        QTest::newRow("grid enabled 2") << "GridEnabled" << Bytes({2, 0, 0, 0}) << 1 << 0 << 10;
        QTest::newRow("grid enabled 1") << "GridEnabled" << Bytes({1, 0, 0, 0}) << 1 << 1 << 10;
    }
    void storedValuesThatMakeNoSense() {
        QFETCH(QString, name);
        QFETCH(QByteArray, stored);
        QFETCH(int, zoom);
        QFETCH(int, gridEnabled);
        QFETCH(int, gridWidth);
        pcsim_test::TemporarySettings::Store().setValue(name, stored);
        SimHost host(storage.Options());
        QCOMPARE(host.Zoom(), zoom);
        QCOMPARE(host.GridEnabled(), gridEnabled);
        QCOMPARE(host.GridWidth(), gridWidth);
        host.OnCreate(); // and the window comes up with them
        // The grid buffer is sized in display pixels: at zoom 2, 640 x 480 = 307200.
        QCOMPARE(int(host.GridBits().size()), 320 * zoom * 240 * zoom);
    }
};

QTEST_MAIN(SimHostSettingsTest)
#include "test_sim_host_settings.moc"
