#include "app/sim_bench.h"

#include <QCoreApplication>
#include <QMetaObject>
#include <algorithm>
#include <cerrno>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string_view>

#include <dlfcn.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QDir>
#include <QTimer>
#include <limits>
#include <map>
#include <optional>
#include <string>

#include "app/process_number.h"
#include "core/app_state.h"
#include "core/installed_devices.h"
#include "core/settings_access.h"
#include "data/temp_folder.h"
#include "platform/ini_file.h"
#include "platform/path_bytes.h"
#include "platform/safe_write.h"
#include "sim/diode_array_boot_files.h"
#include "sim/peltier_model.h"
#include "sim/potentiostat_sim.h"
#include "sim/sim_board.h"
#include "sim/spectrometer_bench.h"
#include "sim/ucn_controller.h"
#include "sim/zel450_optics.h"
#include "titrator/titrator_program.h"
#include "titrator/titrator_state.h"
#include "ucn/catalogues.h"
#include "ucn/ucn_state.h"

namespace app {

namespace {

std::unique_ptr<sim::UcnControllerSim>& controller() {
  static std::unique_ptr<sim::UcnControllerSim> c;
  return c;
}

std::unique_ptr<sim::PotentiostatSim>& potentiostat() {
  static std::unique_ptr<sim::PotentiostatSim> p;
  return p;
}

// The Peltier controller and the timer that steps its thermal model.
struct BenchPeltier {
  explicit BenchPeltier(sim::SimBoard& board)
      : model(board, sim::PeltierSetPointInput::AnalogOutput1, 25) {}
  sim::PeltierThermalModel model;
  QTimer timer;
};

std::unique_ptr<BenchPeltier>& peltier() {
  static std::unique_ptr<BenchPeltier> p;
  return p;
}

// The ZEL-450 optics and the Peltier controller are on the simulated board.
bool& boardInstrumentsPlaced() {
  static bool placed = false;
  return placed;
}

constexpr int kPeltierStepMs = 200;

// The set-point leaves the program on the first of these outputs that an installed device
// carries.
sim::PeltierSetPointInput peltierInput() {
  if (core::gExternalDeviceInstalled || core::gJ810Installed)
    return sim::PeltierSetPointInput::AnalogOutput1;
  if (core::gZel450Installed) return sim::PeltierSetPointInput::DekDac;
  return sim::PeltierSetPointInput::AdaptorDac3;
}

void startPeltier() {
  auto& p = peltier();
  p = std::make_unique<BenchPeltier>(sim::InstallSimulatedBoard());
  p->model.setInput(peltierInput());
  QObject::connect(&p->timer, &QTimer::timeout,
                   [] { StepSimBenchPeltier(kPeltierStepMs / 1000.0); });
  p->timer.start(kPeltierStepMs);
}

void placeBoardInstruments() {
  if (boardInstrumentsPlaced()) return;
  sim::InstallZel450Optics(sim::InstallSimulatedBoard());
  startPeltier();
  boardInstrumentsPlaced() = true;
}

void stopPeltier() {
  auto& p = peltier();
  if (!p) return;
  p.reset();
  // The temperature inputs back at their plain levels.
  sim::SimBoard& board = sim::InstallSimulatedBoard();
  const auto plain = sim::DefaultShotSignals();
  board.setSignal(3, plain[3]);
  board.setSignal(7, plain[7]);
}

// The simulated diode array behind the device link library that the diode-array driver loaded
// from the program's folder; nothing when the driver has not loaded it.
void triggerDiodeArray() {
  const QByteArray path = QByteArray::fromStdString(
      platform::PathBytes(QCoreApplication::applicationDirPath()) + "/liblink.so");
  void* link = dlopen(path.constData(), RTLD_NOW | RTLD_NOLOAD);
  if (link == nullptr) return;
  if (auto* trigger = reinterpret_cast<void (*)()>(dlsym(link, "simda_trigger"))) trigger();
  dlclose(link);
}

QString& firmwareFolder() {
  static QString f;
  return f;
}

// The variables the bench sets for the program's drivers and libraries, with what each held
// before (nullopt: unset), so that stopping the bench leaves the environment as it found it.
std::map<std::string, std::optional<std::string>>& benchVariables() {
  static std::map<std::string, std::optional<std::string>> v;
  return v;
}

void setBenchVariable(const std::string& name, const std::string& value) {
  auto& saved = benchVariables();
  if (!saved.count(name)) {
    const char* before = std::getenv(name.c_str());
    saved[name] = before ? std::optional<std::string>(before) : std::nullopt;
  }
  setenv(name.c_str(), value.c_str(), 1);
}

void restoreBenchVariables() {
  for (const auto& [name, before] : benchVariables()) {
    if (before)
      setenv(name.c_str(), before->c_str(), 1);
    else
      unsetenv(name.c_str());
  }
  benchVariables().clear();
}

// Writes the file unless it exists already (a file of the user's is kept).
bool writeNew(const std::string& path, const std::string& bytes) {
  std::error_code ec;
  if (std::filesystem::exists(path, ec)) return true;
  return platform::WriteFileReplacing(path, bytes);
}

constexpr std::string_view kBenchFolderPrefix = "bench-";

// The folders of benches whose program ended without stopping them (it was killed): each is
// named after its process, which no longer runs.
void removeFoldersOfEndedBenches(const std::string& privateFolder) {
  namespace fs = std::filesystem;
  std::error_code ec;
  for (const fs::directory_entry& e : fs::directory_iterator(privateFolder, ec)) {
    const std::string name = e.path().filename().string();
    if (name.rfind(kBenchFolderPrefix, 0) != 0) continue;
    const std::optional<pid_t> pid =
        ProcessNumber(std::string_view(name).substr(kBenchFolderPrefix.size()));
    if (!pid || *pid == ::getpid() || ProcessRuns(*pid)) continue;
    std::error_code removeError;
    fs::remove_all(e.path(), removeError);
  }
}

bool startPotentiostat(bool qtr200) {
  auto& p = potentiostat();
  p = std::make_unique<sim::PotentiostatSim>();
  if (!p->start()) {
    p.reset();
    return false;
  }
  setBenchVariable("PTX2LIB_PORT_BASE", std::to_string(p->portBase()));
  // Synthetic firmware in a folder of this process inside the private temporary folder; the
  // folders that killed runs left there go first.
  const std::string privateFolder = data::PrivateTempFolder();
  if (!data::EnsureTempFolder(privateFolder)) return false;
  removeFoldersOfEndedBenches(privateFolder);
  const std::string folder =
      privateFolder + "/" + std::string(kBenchFolderPrefix) + std::to_string(::getpid());
  if (::mkdir(folder.c_str(), 0700) != 0 && errno != EEXIST) return false;
  firmwareFolder() = platform::PathText(folder);
  // Made again at every start: nothing of the user's.
  const std::vector<uint8_t> kernel = sim::makeKernelImage(8, 50);
  constexpr auto rebuildable = platform::Durability::Rebuildable;
  if (!platform::WriteFileReplacing(folder + "/kernel.bin",
                                    std::string(kernel.begin(), kernel.end()), nullptr,
                                    rebuildable) ||
      !platform::WriteFileReplacing(folder + "/x100_01.txt", sim::makeFirmwareText(200), nullptr,
                                    rebuildable))
    return false;
  setBenchVariable("PTX2LIB_FIRMWARE_DIR", folder);
  // No settling waits for a simulated channel.
  setBenchVariable("PTX2LIB_SETTLE_SCALE", "0");
  if (!qtr200) return true;
  core::gConductimeterInstalled = core::kTrue;
  const std::string& settings = core::gSettingsFolder;
  if (!writeNew(settings + "/eisp.ecc", sim::benchTechniqueFile(104)) ||
      !writeNew(settings + "/vorlex_eis.ecc", sim::benchTechniqueFile(123)))
    return false;
  const std::string ini = core::gSettingsFolder + "/fxcond.ini";
  // One save of the file with its three keys.
  platform::IniWriteBatch batch;
  core::WriteIniValue("CMI", "IP", "127.0.0.1", ini);
  core::WriteIniValue("CMI", "zpot_file", "eisp.ecc", ini);
  core::WriteIniValue("CMI", "vorlex_file", "vorlex_eis.ecc", ini);
  batch.commit();
  return true;
}

}  // namespace

bool SimBenchQtr200Requested(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kSimBenchQtr200Option) != arguments.end();
}

bool IsSimBenchOption(const std::string& argument) {
  return argument.rfind(kSimBenchOption, 0) == 0 || argument == kSimTitratorOption ||
         argument == kSimBenchQtr200Option;
}

bool SimBenchRequested(const std::vector<std::string>& arguments) {
  return std::find(arguments.begin(), arguments.end(), kSimBenchOption) != arguments.end();
}

bool PrepareSimBench(const std::string& startFolder, std::string* why) {
  placeBoardInstruments();
  return sim::ProvideDiodeArrayBootFiles(startFolder, why);
}

bool StartSimBench(bool qtr200) {
  if (!startPotentiostat(qtr200)) return false;
  auto& c = controller();
  c = std::make_unique<sim::UcnControllerSim>(false);
  if (!c->ok()) {
    c.reset();
    return false;
  }
  c->with([](sim::UcnControllerModel& m) {
    // Syringes referenced and half full, so that a program can be fired at once.
    for (int k = 1; k <= 5; ++k) m.setPosition(k, 100000);
    // The synchro line reaches the simulated board and the diode array on the program's own
    // thread.
    m.onSynchro1 = [] {
      if (QCoreApplication* app = QCoreApplication::instance()) {
        QMetaObject::invokeMethod(
            app,
            [] {
              sim::InstallSimulatedBoard().trigger();
              triggerDiodeArray();
            },
            Qt::QueuedConnection);
      }
    };
    return 0;
  });
  setBenchVariable("FLUXORA_COM" + std::to_string(ucn::gUcnPortNumber), c->device());
  placeBoardInstruments();
  if (QCoreApplication* app = QCoreApplication::instance()) {
    QObject::connect(app, &QCoreApplication::aboutToQuit, [] { StopSimBench(); });
  }
  return true;
}

void StartBenchTitratorMode(const std::vector<std::string>& arguments) {
  if (std::find(arguments.begin(), arguments.end(), kSimTitratorOption) == arguments.end()) return;
  if (!ucn::TitratorAllowed()) return;
  titrator::gTitratorMode = -1;
  titrator::SetTitratorSyringes();
}

void StepSimBenchPeltier(double seconds) {
  auto& p = peltier();
  if (!p) return;
  p->model.setInput(peltierInput());
  p->model.step(seconds);
}

double SimBenchPeltierTemperature() {
  const auto& p = peltier();
  return p ? p->model.temperature() : std::numeric_limits<double>::quiet_NaN();
}

std::unique_ptr<sim::SpectrometerBench>& spectrometerBench() {
  static std::unique_ptr<sim::SpectrometerBench> bench;
  return bench;
}

void StartSpectrometerBench(const std::vector<std::string>& arguments) {
  const bool j810 =
      std::find(arguments.begin(), arguments.end(), kSimBenchJ810Option) != arguments.end();
  if (!j810 && !SimBenchRequested(arguments)) return;
  spectrometerBench() = std::make_unique<sim::SpectrometerBench>(
      j810 ? sim::BenchSpectrometer::J810 : sim::BenchSpectrometer::Zel250,
      &sim::InstallSimulatedBoard());
}

void RouteSpectrometerBench(int comNumber) {
  const auto& bench = spectrometerBench();
  if (!bench || !bench->ok() || comNumber < 1) return;
  setBenchVariable("FLUXORA_COM" + std::to_string(comNumber), bench->device());
}

void StopSimBench() {
  stopPeltier();
  spectrometerBench().reset();
  if (boardInstrumentsPlaced()) sim::RemoveZel450Optics(sim::InstallSimulatedBoard());
  boardInstrumentsPlaced() = false;
  potentiostat().reset();
  if (!firmwareFolder().isEmpty()) QDir(firmwareFolder()).removeRecursively();
  firmwareFolder().clear();
  // The simulators' ports and folders are gone: nothing may reach for them any more.
  restoreBenchVariables();
  auto& c = controller();
  if (!c) return;
  c->with([](sim::UcnControllerModel& m) {
    m.onSynchro1 = nullptr;
    return 0;
  });
  c.reset();
}

}  // namespace app
