// Port › UART and the serial port under the window: the "UART Setup"
// dialog's texts and states, pausing around it, the port remembered and
// opened again at the next start, a port failure reported, and the device's
// bytes pumped out while the simulation runs. Pseudo-terminals stand in for
// the serial lines.
#include <QAbstractItemView>
#include <QComboBox>
#include <QDialog>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QStatusBar>
#include <QtTest>
#include <cstdio>
#include <functional>
#include <memory>
#include <unistd.h>

#include "device/services/serial.h"
#include "host/pty_pair.h"
#include "host/qt_test_support.h"
#include "host/run/SimulationRunner.h"
#include "host/serial/SerialPort.h"
#include "host/window/MenuIds.h"
#include "host/window/SimHost.h"

using pcsim::SerialPort;
using pcsim::SimHost;
using pcsim_test::ModalAnswer;
using pcsim_test::PtyPair;

namespace {
// Appends each value as one char, so a value above 127 keeps its bit pattern, and zeros stay in
// the array. A QByteArray built from a C string would stop at the first zero, so Bytes({1, 0, 0,
// 0}) would be one byte long instead of four.
QByteArray Bytes(std::initializer_list<uint8_t> bytes) {
    QByteArray out;
    for (uint8_t b : bytes)
        out.append(static_cast<char>(b));
    return out;
}

// A device file that is not there, with a name longer than any of the
// window's widgets is wide.
const std::string kLongPath =
    "/dev/serial/by-path/pci-0000:00:14.0-usb-0:2.4.1:1.0-port0-that-was-unplugged-"
    "long-ago/and-a-name-longer-than-the-window";

/* The dialog's controls. */
struct DialogView {
    // Every control except the group box is looked up by object name. The group box is the first
    // QGroupBox child found. findChild gives null when no child matches, and the tests use these
    // pointers without a check, so these names must match the dialog's object names.
    explicit DialogView(QDialog* dialog)
        : group(dialog->findChild<QGroupBox*>()),
          combo(dialog->findChild<QComboBox*>(QStringLiteral("portCombo"))),
          path(dialog->findChild<QLabel*>(QStringLiteral("portPath"))),
          status(dialog->findChild<QLabel*>(QStringLiteral("status"))),
          detail(dialog->findChild<QLabel*>(QStringLiteral("detail"))),
          open(dialog->findChild<QPushButton*>(QStringLiteral("openButton"))),
          exit(dialog->findChild<QPushButton*>(QStringLiteral("exitButton"))) {}
    QGroupBox* group;
    QComboBox* combo;
    QLabel* path;
    // Reads "COM<n> port open" while a port is open and "COM port closed" otherwise.
    QLabel* status;
    // Holds the reason a port failed to open or was closed, and is empty after a successful open.
    QLabel* detail;
    // The same button toggles between "Open Port" and "Close Port", so one click opens and the
    // next one closes.
    QPushButton* open;
    QPushButton* exit;
};

/* Everything written to stderr while alive. */
class StderrCapture {
  public:
    // Flushes stderr first so text already buffered goes to the real stderr and not into the
    // capture. dup keeps the real descriptor so it can be put back, and dup2 then points
    // descriptor 2 at the temporary file. This keeps the port failure reports out of the test's
    // output.
    StderrCapture() : file(std::tmpfile()) {
        std::fflush(stderr);
        saved = dup(STDERR_FILENO);
        dup2(fileno(file), STDERR_FILENO);
    }
    // Restores stderr before closing the file, so descriptor 2 never refers to a file that is
    // gone.
    ~StderrCapture() {
        Restore();
        std::fclose(file);
    }
    // Ends the capture before reading, so anything written to stderr afterwards goes to the real
    // stderr. It reads the whole file from the start in 512-byte pieces, and the loop stops when
    // fread returns 0 at end of file.
    QString Text() {
        Restore();
        std::rewind(file);
        QByteArray text;
        char buffer[512];
        while (size_t n = std::fread(buffer, 1, sizeof buffer, file))
            text.append(buffer, qsizetype(n));
        return QString::fromLocal8Bit(text);
    }

  private:
    // Returns at once when already restored (saved is -1), so calling it from both Text and the
    // destructor is harmless. The flush sends any bytes still in stdio's buffer into the capture
    // file before descriptor 2 is switched back. Closing the saved copy keeps the descriptor from
    // leaking.
    void Restore() {
        if (saved < 0) return;
        std::fflush(stderr);
        dup2(saved, STDERR_FILENO);
        close(saved);
        saved = -1;
    }
    std::FILE* file;
    // -1 means stderr is not redirected, either because it has been restored or because dup
    // failed.
    int saved = -1;
};
} // namespace

// Each test function gets its own settings, storage, two pseudo-terminals and host from init, and
// cleanup destroys the host. Tests that need stored settings destroy the host, write the settings,
// and only then build a new one.
class UartDialogTest : public QObject {
    Q_OBJECT

  private:
    pcsim_test::TemporarySettings settings;
    pcsim_test::TemporaryStorage storage;
    // Their paths become COM1 and COM2, the only ports that can really open.
    std::unique_ptr<PtyPair> line1;
    std::unique_ptr<PtyPair> line2;
    std::unique_ptr<SimHost> host;

    // COM1 and COM2 get the pseudo-terminals, COM3 a device file that does not exist, and COM4 the
    // missing long path. The other numbers are not given here.
    pcsim::CommandLineOptions Options() const {
        pcsim::CommandLineOptions options;
        options.comPaths = {
            {1, line1->Path()}, {2, line2->Path()}, {3, "/dev/pcsim-no-such-port"}, {4, kLongPath}};
        return storage.Options(options);
    }

    /* Port › UART; script runs on the open dialog, which is then closed
     * with its Exit button. False when no dialog came up. */
    bool WithUartDialog(const std::function<void(QDialog*)>& script) {
        // Reading ran after trigger() returns relies on the answer having come while the menu
        // action ran. The callback declines, by returning false, any modal that is not a QDialog
        // titled "UART Setup". The script must not close the dialog itself, because Exit is
        // clicked after the script returns.
        bool ran = false;
        ModalAnswer answer([&](QWidget* modal) {
            auto* dialog = qobject_cast<QDialog*>(modal);
            if (!dialog || dialog->windowTitle() != QStringLiteral("UART Setup")) return false;
            ran = true;
            script(dialog);
            DialogView(dialog).exit->click();
            return true;
        });
        host->MenuAction(pcsim::kMenuUart)->trigger();
        return ran;
    }

    /* Port › UART, COM number, Open Port: the port is then open. */
    void OpenInTheDialog(int number) {
        // The combo's items are "1" to "10", so COM n sits at index n - 1. A failed QCOMPARE only
        // returns from the script. The test is already marked failed, and WithUartDialog still
        // clicks Exit, so no modal is left open.
        QVERIFY(WithUartDialog([number](QDialog* dialog) {
            DialogView view(dialog);
            view.combo->setCurrentIndex(number - 1);
            view.open->click();
            QCOMPARE(view.status->text(), QStringLiteral("COM%1 port open").arg(number));
        }));
    }

  private slots:
    // Runs before every test function. Settings are cleared and storage renewed before the host is
    // built, so each host starts as on a first run with nothing stored.
    void init() {
        settings.Clear();
        storage.Renew();
        line1 = std::make_unique<PtyPair>();
        line2 = std::make_unique<PtyPair>();
        host = std::make_unique<SimHost>(Options());
    }
    // The host goes first, and then no modal widget may be left over, which catches a dialog that
    // was not closed by Exit.
    void cleanup() {
        host.reset();
        QCOMPARE(QApplication::activeModalWidget(), nullptr);
    }

    // The simulation runs before the dialog, is paused while it shows, and runs again after Exit.
    void theDialogOpensAndClosesThePort() {
        host->OnCreate();
        QVERIFY(!host->Runner().IsPaused());
        bool pausedWhileOpen = false;
        QVERIFY(WithUartDialog([&](QDialog* dialog) {
            pausedWhileOpen = host->Runner().IsPaused();
            const QRect frame = host->frameGeometry();
            // The dialog is centred over the window frame. For example, a frame at left 100 and
            // 800 wide with a dialog 300 wide gives x = 100 + (800 - 300) / 2 = 350.
            QCOMPARE(dialog->pos(), QPoint(frame.left() + (frame.width() - dialog->width()) / 2,
                                           frame.top() + (frame.height() - dialog->height()) / 2));
            DialogView view(dialog);
            QCOMPARE(view.group->title(), QStringLiteral("Port Settings"));
            // findChild without a name returns the first QLabel child, which must be the "COM"
            // caption in front of the combo.
            QVERIFY(dialog->findChild<QLabel*>()->text() == QStringLiteral("COM"));
            QCOMPARE(view.combo->count(), 10);
            for (int i = 0; i < 10; ++i)
                QCOMPARE(view.combo->itemText(i), QString::number(i + 1));
            QCOMPARE(view.combo->currentIndex(), 0); // first run: COM1, whose device file is there
            QCOMPARE(view.path->text(), QString::fromStdString(line1->Path()));
            QCOMPARE(view.status->text(), QStringLiteral("COM port closed"));
            QCOMPARE(view.open->text(), QStringLiteral("Open Port"));
            QCOMPARE(view.exit->text(), QStringLiteral("Exit"));

            view.combo->setCurrentIndex(2); // COM3: a device file that is not there
            QCOMPARE(view.path->text(), QStringLiteral("/dev/pcsim-no-such-port"));
            // Opening a missing device file leaves the state closed, and the combo stays enabled
            // so another port can be chosen.
            view.open->click();
            QCOMPARE(view.status->text(), QStringLiteral("COM port closed"));
            QVERIFY(view.combo->isEnabled());
            QVERIFY(!host->Port().IsOpen());

            view.combo->setCurrentIndex(1);
            QCOMPARE(view.path->text(), QString::fromStdString(line2->Path()));
            QCOMPARE(view.combo->itemText(4), QStringLiteral("5"));
            view.open->click();
            QCOMPARE(view.status->text(), QStringLiteral("COM2 port open"));
            QCOMPARE(view.open->text(), QStringLiteral("Close Port"));
            QVERIFY(!view.combo->isEnabled());
            QVERIFY(view.detail->text().isEmpty());
            QVERIFY(host->Port().IsOpen());
            QCOMPARE(int(host->Port().GetPortNumber()), 2);

            // The same button now closes the port and enables the combo again.
            view.open->click();
            QCOMPARE(view.status->text(), QStringLiteral("COM port closed"));
            QCOMPARE(view.open->text(), QStringLiteral("Open Port"));
            QVERIFY(view.combo->isEnabled());
            QVERIFY(!host->Port().IsOpen());
        }));
        // The pause is recorded inside the script because by now the runner has started again.
        QVERIFY(pausedWhileOpen);
        QVERIFY2(!host->Runner().IsPaused(), "running again afterwards");
    }

    // present lists the COM numbers that get a real device file. chosen is the number expected
    // preselected: the lowest present number, or 1 when none is present.
    void aFirstRunChoosesAPortThatIsThere_data() {
        QTest::addColumn<QList<int>>("present"); // the COM numbers with a device file
        QTest::addColumn<int>("chosen");
        QTest::newRow("COM1 there") << QList<int>{1, 2} << 1;
        QTest::newRow("COM1 gone, COM4 there") << QList<int>{4, 7} << 4;
        QTest::newRow("none there") << QList<int>{} << 1;
    }
    // The host from init is replaced by one whose ten ports follow the row. The chosen number gets
    // line1's path, any other present number gets line2's, and an absent one gets a numbered
    // missing path. For "COM1 gone, COM4 there", COM4 is line1, COM7 is line2 and COM1 is
    // /dev/pcsim-no-such-port-1.
    void aFirstRunChoosesAPortThatIsThere() {
        QFETCH(QList<int>, present);
        QFETCH(int, chosen);
        host.reset();
        pcsim::CommandLineOptions options = storage.Options();
        for (int n = 1; n <= 10; ++n) {
            options.comPaths[n] = present.contains(n)
                                      ? (n == chosen ? line1->Path() : line2->Path())
                                      : "/dev/pcsim-no-such-port-" + std::to_string(n);
        }
        host = std::make_unique<SimHost>(options);
        host->OnCreate();
        StderrCapture stderrText;
        QVERIFY(WithUartDialog([&](QDialog* dialog) {
            DialogView view(dialog);
            QCOMPARE(view.combo->currentIndex(), chosen - 1);
            QCOMPARE(view.path->text(), QString::fromStdString(options.comPaths[chosen]));
            view.open->click(); // pick nothing, press Open Port
            // With nothing present, COM1 stays preselected, the open fails and the reason names
            // COM1's missing path.
            if (present.isEmpty()) {
                QVERIFY2(view.detail->text().contains("/dev/pcsim-no-such-port-1"),
                         qPrintable(view.detail->text()));
            } else {
                QCOMPARE(view.status->text(), QStringLiteral("COM%1 port open").arg(chosen));
            }
        }));
        // The port is open exactly when some device file was present.
        QCOMPARE(host->Port().IsOpen(), !present.isEmpty());
    }

    // COM4's missing path is longer than the dialog. The QTRY checks wait because the dialog's new
    // size may only arrive through the event loop.
    void aLongReasonIsShownWholeAndCanBeCopied() {
        host->OnCreate();
        StderrCapture stderrText;
        QVERIFY(WithUartDialog([](QDialog* dialog) {
            DialogView view(dialog);
            const QSize before = dialog->size();
            view.combo->setCurrentIndex(3);
            view.open->click();
            QVERIFY2(view.detail->text().contains(QString::fromStdString(kLongPath)),
                     qPrintable(view.detail->text()));
            // The dialog grows until the wrapped reason has all the room
            // it needs, inside the dialog.
            QTRY_VERIFY(dialog->size() != before);
            // heightForWidth gives the height the wrapped text needs at the label's current width,
            // so a label shorter than that would cut off lines.
            QTRY_VERIFY2(view.detail->height() >= view.detail->heightForWidth(view.detail->width()),
                         qPrintable(QStringLiteral("%1 high, needs %2")
                                        .arg(view.detail->height())
                                        .arg(view.detail->heightForWidth(view.detail->width()))));
            QVERIFY(view.detail->width() >= view.detail->minimumSizeHint().width());
            QVERIFY(dialog->width() >= dialog->sizeHint().width());
            QVERIFY(dialog->height() >= dialog->sizeHint().height());
            // The label's rectangle is mapped into dialog coordinates so it can be checked against
            // the dialog's own rect.
            const QRect inDialog(view.detail->mapTo(dialog, QPoint(0, 0)), view.detail->size());
            QVERIFY(dialog->rect().contains(inDialog));
            QVERIFY(view.detail->textInteractionFlags() & Qt::TextSelectableByMouse);
        }));
    }

    // The entries are only the numbers 1 to 10, yet COM4's size hint must be wider than its long
    // path alone. So the list shows more than the number, and its viewport must be at least as
    // wide as the widest entry.
    void theListIsAsWideAsItsEntries() {
        host->OnCreate();
        QVERIFY(WithUartDialog([](QDialog* dialog) {
            DialogView view(dialog);
            view.combo->showPopup();
            QAbstractItemView* list = view.combo->view();
            QTRY_VERIFY(list->isVisible());
            QVERIFY2(list->viewport()->width() >= list->sizeHintForColumn(0),
                     qPrintable(QStringLiteral("%1 wide, entries need %2")
                                    .arg(list->viewport()->width())
                                    .arg(list->sizeHintForColumn(0))));
            // COM4's entry, with its long device file, is the widest.
            QVERIFY(list->sizeHintForIndex(view.combo->model()->index(3, 0)).width() >
                    list->fontMetrics().horizontalAdvance(QString::fromStdString(kLongPath)));
            // The popup is closed before WithUartDialog clicks Exit.
            view.combo->hidePopup();
        }));
    }

    // A port stored as open at exit (the bytes written this way in
    // thePortIsOpenedAgainAtTheNextStart) is COM4 here, so the start tries the missing long path
    // and fails. Run shows the window, so the status bar is laid out and can be measured.
    void aFailureStaysWholeInTheStatusBar() {
        host.reset();
        {
            // QSettings writes its changes when destroyed, so the block ends before the host that
            // reads them is built.
            QSettings store = pcsim_test::TemporarySettings::Store();
            store.setValue("COMPort", Bytes({4}));
            store.setValue("COMPortConnected", Bytes({1, 0, 0, 0}));
        }
        StderrCapture stderrText;
        host = std::make_unique<SimHost>(Options());
        host->Run();
        QVERIFY(QTest::qWaitForWindowExposed(host.get()));
        const QString message = host->SerialPortReport();
        QVERIFY2(message.contains(QString::fromStdString(kLongPath)), qPrintable(message));
        auto* report = host->statusBar()->findChild<QLabel*>(QStringLiteral("serialPortReport"));
        QVERIFY(report);
        // A failed QVERIFY inside the lambda only returns from the lambda, but the failure is
        // still recorded.
        const auto shownWhole = [&] {
            // Visible, cut to its room (never clipped), the whole text as
            // tooltip, and clear of the CAN ports' labels.
            QVERIFY(report->isVisible());
            QCOMPARE(report->toolTip(), message);
            QVERIFY2(report->text() == message || report->text().endsWith(QChar(0x2026)),
                     qPrintable(report->text()));
            QVERIFY(!report->text().isEmpty());
            // The shown text, elided or whole, must fit the label's contents width.
            QVERIFY(report->fontMetrics().horizontalAdvance(report->text()) <=
                    report->contentsRect().width());
            // No other visible label in the status bar may overlap the report.
            for (QLabel* label : host->statusBar()->findChildren<QLabel*>()) {
                if (label != report && label->isVisible())
                    QVERIFY2(!label->geometry().intersects(report->geometry()),
                             qPrintable(label->text()));
            }
        };
        QTRY_VERIFY(report->isVisible());
        shownWhole();
        // Taken after the first layout, so the check at the end shows that showing the report
        // again does not widen the window.
        const int windowWidth = host->width();

        // Hovering the menus: a hint covers the message while it shows,
        // and an item without one (what leaving a menu sends) brings it back.
        QStatusTipEvent hint(QStringLiteral("a menu item's hint"));
        // A status tip with text takes over the status bar and hides the report.
        QApplication::sendEvent(host.get(), &hint);
        QVERIFY(!report->isVisible());
        host->MenuAction(pcsim::kMenuPause)->showStatusText(host.get());
        QTRY_VERIFY(report->isVisible());
        shownWhole();
        QCOMPARE(host->width(), windowWidth); // the long message does not widen the window
    }

    // Exit without Close Port leaves the port open. A second dialog then shows the port's state:
    // COM1 selected, "Close Port", and the combo locked.
    void closingTheDialogLeavesThePortOpen() {
        host->OnCreate();
        QVERIFY(WithUartDialog([](QDialog* dialog) {
            DialogView view(dialog);
            view.combo->setCurrentIndex(0);
            view.open->click();
        }));
        QVERIFY(host->Port().IsOpen());
        QVERIFY(WithUartDialog([](QDialog* dialog) {
            DialogView view(dialog);
            QCOMPARE(view.status->text(), QStringLiteral("COM1 port open"));
            QCOMPARE(view.open->text(), QStringLiteral("Close Port"));
            QCOMPARE(view.combo->currentIndex(), 0);
            QVERIFY(!view.combo->isEnabled());
        }));
        QVERIFY(host->Port().IsOpen());
    }

    // Opening and closing the dialog must not resume a simulation the user paused, and the Pause
    // and Play menu checks must stay as they were.
    void aPausedSimulationStaysPaused() {
        host->OnCreate();
        host->OnCommand(pcsim::kMenuPause);
        QVERIFY(WithUartDialog([](QDialog*) {}));
        QVERIFY(host->Runner().IsPaused());
        QVERIFY(host->MenuAction(pcsim::kMenuPause)->isChecked());
        QVERIFY(!host->MenuAction(pcsim::kMenuPlay)->isChecked());
    }

    // Destroying the host stores the open port, COM2 as {2} with {1, 0, 0, 0}. The next host opens
    // it again in OnCreate. Closing it before exit keeps the number {2} but stores {0, 0, 0, 0},
    // so the start after that leaves it closed.
    void thePortIsOpenedAgainAtTheNextStart() {
        host->OnCreate();
        QVERIFY(!host->Port().IsOpen()); // first run: closed
        QVERIFY(WithUartDialog([](QDialog* dialog) {
            DialogView view(dialog);
            view.combo->setCurrentIndex(1);
            view.open->click();
        }));
        host.reset();
        {
            // The block destroys this QSettings before the new host is built, so nothing written
            // here stays pending.
            QSettings store = pcsim_test::TemporarySettings::Store();
            QCOMPARE(store.value("COMPort").toByteArray(), Bytes({2}));
            QCOMPARE(store.value("COMPortConnected").toByteArray(), Bytes({1, 0, 0, 0}));
        }
        host = std::make_unique<SimHost>(Options());
        host->OnCreate();
        QVERIFY(host->Port().IsOpen());
        QCOMPARE(int(host->Port().GetPortNumber()), 2);
        host->Port().Close(); // closed at exit: not opened at the next start
        host.reset();
        QSettings store = pcsim_test::TemporarySettings::Store();
        QCOMPARE(store.value("COMPort").toByteArray(), Bytes({2}));
        QCOMPARE(store.value("COMPortConnected").toByteArray(), Bytes({0, 0, 0, 0}));
    }

    // A stored open port whose device file is gone stays closed, and the report names both the
    // port and its path. At exit the number 3 is kept, but the open flag is stored cleared.
    void aStoredPortThatIsGoneIsReported() {
        host.reset();
        {
            QSettings store = pcsim_test::TemporarySettings::Store();
            store.setValue("COMPort", Bytes({3}));
            store.setValue("COMPortConnected", Bytes({1, 0, 0, 0}));
        }
        StderrCapture stderrText;
        host = std::make_unique<SimHost>(Options());
        host->OnCreate();
        QVERIFY(!host->Port().IsOpen());
        const QString message = host->SerialPortReport();
        QVERIFY2(message.contains("COM3") && message.contains("/dev/pcsim-no-such-port"),
                 qPrintable(message));
        // Text() also ends the capture, so the host's later output goes to the real stderr.
        QVERIFY2(stderrText.Text().contains(message), "and on stderr");
        host.reset();
        QSettings store = pcsim_test::TemporarySettings::Store();
        QCOMPARE(store.value("COMPort").toByteArray(), Bytes({3}));
        QCOMPARE(store.value("COMPortConnected").toByteArray(), Bytes({0, 0, 0, 0}));
    }

    // Closing the master side of the pseudo-terminal makes the open port fail while the dialog
    // shows. The host notices this later, hence QTRY, and the dialog switches back to closed with
    // the path in its reason.
    void aPortThatFailsIsShownClosed() {
        host->OnCreate();
        StderrCapture stderrText;
        QVERIFY(WithUartDialog([&](QDialog* dialog) {
            DialogView view(dialog);
            view.combo->setCurrentIndex(0);
            view.open->click();
            QCOMPARE(view.status->text(), QStringLiteral("COM1 port open"));
            line1->CloseMaster(); // the far end goes away
            QTRY_COMPARE(view.status->text(), QStringLiteral("COM port closed"));
            QCOMPARE(view.open->text(), QStringLiteral("Open Port"));
            QVERIFY(view.combo->isEnabled());
            QVERIFY2(view.detail->text().contains(QString::fromStdString(line1->Path())),
                     qPrintable(view.detail->text()));
        }));
        QVERIFY(!host->Port().IsOpen());
        const QString message = host->SerialPortReport();
        QVERIFY2(message.startsWith("COM1 port closed: ") &&
                     message.contains(QString::fromStdString(line1->Path())),
                 qPrintable(message));
        QVERIFY2(stderrText.Text().contains(message), "and on stderr");
    }

    // Both rows make a failure report, one at start from the stored missing COM3 and one from
    // COM1's far end closing. Opening COM2 must then clear the report.
    void aFailureMessageGoesWhenAPortOpens_data() {
        QTest::addColumn<bool>("atStart");
        QTest::newRow("could not be opened again") << true;
        QTest::newRow("port closed") << false;
    }
    void aFailureMessageGoesWhenAPortOpens() {
        QFETCH(bool, atStart);
        StderrCapture stderrText; // the messages go there too; not shown in the test's output
        if (atStart) {
            host.reset();
            {
                QSettings store = pcsim_test::TemporarySettings::Store();
                store.setValue("COMPort", Bytes({3}));
                store.setValue("COMPortConnected", Bytes({1, 0, 0, 0}));
            }
            host = std::make_unique<SimHost>(Options());
            host->OnCreate();
        } else {
            host->OnCreate();
            OpenInTheDialog(1);
            line1->CloseMaster();
        }
        // Waits because the report for a closed far end only appears once the host notices the
        // failure.
        QTRY_VERIFY(!host->SerialPortReport().isEmpty());
        OpenInTheDialog(2);
        QCOMPARE(host->SerialPortReport(), QString());
    }

    // The port is opened directly, without the dialog. The 400 bytes written to the device's
    // serial channel must come out at line1's other end complete and in order.
    void deviceBytesGoOutWhileTheSimulationRuns() {
        host->Run();
        host->Port().SetPortNumber(1);
        QCOMPARE(host->Port().Open(), SerialPort::kOpened);
        const std::vector<uint8_t> data = pcsim_test::Sequence(400, 3);
        uart_write(SERIAL_UART_CHANNEL, data.data(), static_cast<uint32_t>(data.size()));
        // The application thread pumps after its iterations (two pieces);
        // the window keeps painting meanwhile, so the iterations go on.
        std::vector<uint8_t> got;
        auto arrived = [&] {
            // Asks for no more than the bytes still missing. got persists across the QTRY retries,
            // so each try adds to what earlier tries received.
            const std::vector<uint8_t> more = line1->Receive(data.size() - got.size(), 0);
            got.insert(got.end(), more.begin(), more.end());
            return got.size() >= data.size();
        };
        QTRY_VERIFY_WITH_TIMEOUT(arrived(), 5000);
        QCOMPARE(got, data);
    }
};

// QTEST_MAIN builds the application and runs every private slot, with init and cleanup around each
// test function.
QTEST_MAIN(UartDialogTest)
#include "test_uart_dialog.moc"
