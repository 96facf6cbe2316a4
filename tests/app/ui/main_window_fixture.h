#pragma once
// A stand-in for the main window with the controls that the device routines reach by name:
// the Device, Option and Install menus, the About entry, the toolbar's Device and voltmeter
// buttons, the stopped-flow toolbar and the instrument strip. And a graph window's Device menu.

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>
#include <QToolButton>
#include <QVBoxLayout>

#include "app/ui/device_menus.h"
#include "app/ui/instrument_strip.h"

namespace fxtest {

// Adds the Device menu with its six entries, all visible.
inline QMenu* AddDeviceMenu(QMenuBar* bar) {
  QMenu* device = bar->addMenu("&Device");
  device->setObjectName("mDevice");
  for (const char* name : {"mKinetics", "mDiode", "mRecorder", "mglobal", "mZel250", "mPeltier"}) {
    device->addAction(name)->setObjectName(name);
  }
  return device;
}

class MainWindowFixture : public QMainWindow {
 public:
  MainWindowFixture() {
    setObjectName("startMDI");
    setWindowTitle(" Fluxora V1.08");
    AddDeviceMenu(menuBar());
    QMenu* option = menuBar()->addMenu("&Option");
    option->setObjectName("mOption");
    QMenu* install = menuBar()->addMenu("&Install");
    install->setObjectName("mInstall");
    install->addAction("&Device...")->setObjectName("mInstallDevice");
    install->addAction("&Spectrometer advanced settings")->setObjectName("AdSettings");
    install->addAction("S&topped flow config")->setObjectName("mnudevice");
    menuBar()->addAction("&About Fluxora...")->setObjectName("mAbout");

    QToolBar* toolbar = addToolBar("Toolbar");
    toolbar->setObjectName("Toolbar");
    for (const char* name : {"control", "Commandvm"}) {
      auto* button = new QToolButton(toolbar);
      button->setObjectName(name);
      button->setText(name == std::string("control") ? "Device" : "VM");
      toolbar->addWidget(button);
    }

    auto* central = new QWidget(this);
    auto* column = new QVBoxLayout(central);
    ToolbarSF = new QWidget(central);
    ToolbarSF->setObjectName("ToolbarSF");
    strip = new app::InstrumentStrip(central);
    column->addWidget(ToolbarSF);
    column->addWidget(strip);
    column->addStretch(1);
    setCentralWidget(central);
  }

  QAction* action(const char* name) const {
    if (auto* a = findChild<QAction*>(name)) return a;
    return findChild<QMenu*>(name)->menuAction();
  }
  QToolButton* button(const char* name) const { return findChild<QToolButton*>(name); }
  app::MainWindowArea area() { return {this, strip, ToolbarSF}; }

  QWidget* ToolbarSF;
  app::InstrumentStrip* strip;
};

}  // namespace fxtest
