// SimHost: Simulate › USB Stick › Insert and Eject. The menu shows the
// stick's state: Insert is checked (and greyed) while the stick is in,
// Eject is available only then.
#include <QAction>
#include <QMessageBox>

#include "host/storage/UsbStick.h"
#include "host/window/MenuIds.h"
#include "host/window/SimHost.h"

namespace pcsim {

namespace {
constexpr char kUsbStickTitle[] = "USB Stick";

// Shows a modal warning with the action's message as the main text and the library's error as the
// detail text. exec blocks until Ok is pressed.
void Report(QWidget* parent, const QString& what, const std::string& error) {
    QMessageBox box(QMessageBox::Warning, QString::fromLatin1(kUsbStickTitle), what,
                    QMessageBox::Ok, parent);
    box.setInformativeText(QString::fromStdString(error));
    box.exec();
}
} // namespace

void SimHost::InsertUsbStick() {
    std::string error;
    if (!usbStick->Insert(&error)) {
        Report(this,
               QStringLiteral("The USB stick %1 could not be inserted.")
                   .arg(QString::fromStdString(usbStick->Name())),
               error);
    }
    // Runs after a failure as well, so the menu always follows the state the stick reports.
    UpdateUsbStickMenu();
}

void SimHost::AnnounceUsbStickLeftIn() {
    bool announced = false;
    std::string error;
    // Only a failure is reported here. announced is not read, and the menu is not updated.
    if (!usbStick->AnnounceIfInserted(&announced, &error)) {
        Report(this,
               QStringLiteral("The USB stick %1, left in by an earlier run, could not be inserted "
                              "again.")
                   .arg(QString::fromStdString(usbStick->Name())),
               error);
    }
}

void SimHost::EjectUsbStick() {
    std::string error;
    if (!usbStick->Eject(&error)) {
        Report(this,
               QStringLiteral("The USB stick %1 could not be ejected.")
                   .arg(QString::fromStdString(usbStick->Name())),
               error);
    }
    UpdateUsbStickMenu();
}

// While the stick is in, Insert is checked and disabled, so it cannot be inserted twice. Eject is
// enabled only then. An action that MenuAction does not return is skipped.
void SimHost::UpdateUsbStickMenu() {
    const bool inserted = usbStick->IsInserted();
    if (QAction* insert = MenuAction(kMenuUsbInsert)) {
        insert->setChecked(inserted);
        insert->setEnabled(!inserted);
    }
    if (QAction* eject = MenuAction(kMenuUsbEject)) eject->setEnabled(inserted);
}

} // namespace pcsim
