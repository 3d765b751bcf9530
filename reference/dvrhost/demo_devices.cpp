// The demo's set-up: its folders and settings, the devices, the database and
// the logins.
#include <cstdlib>
#include <filesystem>
#include <iostream>
#include <system_error>

#include "reference/dvrhost/demo_run.h"
#include "reference/dvrhost/device_address.h"
#include "reference/host/exit_codes.h"

namespace dvr::host {

namespace {

namespace fs = std::filesystem;

// Prepares what the later demo steps use and hands it on through DemoRun's members. PrepareFolders
// picks the work folder, which OpenDatabase may copy the shipped database into, and the recording
// folder that LogIn passes on. StartDevices fills the two logins, and LogIn connects with them
// using the module of the open database, so the four have to run in that order. Bad addresses,
// folders that cannot be made and a missing shipped database throw HostError rather than being
// entered in the summary.
constexpr int kRecorderWidth = 704;
constexpr int kRecorderHeight = 576;
constexpr int kCameraWidth = 352;
constexpr int kCameraHeight = 288;
constexpr int kFrameRate = 25;
// Seconds the simulated recorder has recorded of each channel when it starts,
// in pieces of the simulator's length: what the download step fetches.
constexpr int kRecorderRecordedSeconds = 4;

// "address:port" into the login (the command line has checked it).
DeviceLogin ParseDevice(const std::string& text) {
  DeviceLogin login;
  login.address = text;
  const std::string problem = SplitAddress(login, false);
  if (!problem.empty()) throw HostError(ExitCode::kBadArguments, problem);
  return login;
}

// Sets name to value for the run unless the user set it.
void DefaultSetting(const char* name, const std::string& value) {
  if (std::getenv(name) == nullptr) setenv(name, value.c_str(), 1);
}

}  // namespace

nlohmann::json LastRequests(const devsim::SimulatedDevice* device, std::size_t count) {
  if (device == nullptr) return nullptr;
  const nlohmann::json log = nlohmann::json::parse(device->LogJson(), nullptr, false);
  if (!log.is_array()) return nullptr;
  nlohmann::json last = nlohmann::json::array();
  // Starts count entries before the end: 10 logged requests and a count of 6 start at index 4. The
  // size test comes first because the unsigned subtraction would wrap on a shorter log.
  for (std::size_t i = log.size() > count ? log.size() - count : 0; i < log.size(); ++i) last.push_back(log[i]);
  return last;
}

// The context is kept by reference and must outlive the run; the options are a copy, which
// PrepareFolders completes.
DemoRun::DemoRun(const CommandContext& context, const DemoOptions& options) : context_(context), options_(options) {}

// Members go in reverse order: the sessions before the database, the
// devices last. RunDemo removes the work folder afterwards, when it may.
DemoRun::~DemoRun() = default;

void DemoRun::PrepareFolders() {
  if (options_.work_folder.empty()) {
    std::string pattern = (fs::temp_directory_path() / "dvrhost-demo-XXXXXX").string();
    if (mkdtemp(pattern.data()) == nullptr) throw HostError(ExitCode::kFailure, "cannot make a temporary folder");
    work_folder_ = pattern;
  } else {
    work_folder_ = fs::absolute(options_.work_folder).string();
  }
  std::cerr << "work folder " << work_folder_ << '\n';
  if (options_.snapshot_folder.empty()) options_.snapshot_folder = work_folder_ + "/snapshots";
  options_.snapshot_folder = fs::absolute(options_.snapshot_folder).string();
  recording_folder_ = work_folder_ + "/recordings";
  std::error_code error;
  for (const std::string& folder : {options_.snapshot_folder, recording_folder_, work_folder_ + "/config"}) {
    fs::create_directories(folder, error);
    if (error) throw HostError(ExitCode::kFailure, "cannot make " + folder + ": " + error.message());
  }
  // Nothing of the user's home: the address-book key goes into the run's own folder.
  DefaultSetting("XDG_CONFIG_HOME", work_folder_ + "/config");
  DefaultSetting("DVR_AUDIO_DEVICE", "null");
  summary_.Done("folders", {{"work_folder", work_folder_},
                            {"snapshots", options_.snapshot_folder},
                            {"XDG_CONFIG_HOME", std::getenv("XDG_CONFIG_HOME")},
                            {"DVR_AUDIO_DEVICE", std::getenv("DVR_AUDIO_DEVICE")}});
}

void DemoRun::StartDevices() {
  // With real devices the simulated pointers stay null, which LastRequests and DropAndRestore
  // check for.
  if (!options_.recorder.empty() && !options_.camera.empty()) {
    recorder_login_ = ParseDevice(options_.recorder);
    camera_login_ = ParseDevice(options_.camera);
    summary_.Done("devices", {{"simulated", false}});
    return;
  }
  simulator_ = std::make_unique<devsim::Simulator>();
  devsim::DeviceOptions recorder;
  recorder.name = "DemoRecorder";
  recorder.width = kRecorderWidth;
  recorder.height = kRecorderHeight;
  recorder.frame_rate = kFrameRate;
  recorder.recorded_seconds = kRecorderRecordedSeconds;
  devsim::DeviceOptions camera;
  camera.name = "DemoCamera";
  camera.width = kCameraWidth;
  camera.height = kCameraHeight;
  camera.frame_rate = kFrameRate;
  camera.auth = devsim::AuthScheme::Digest;
  simulated_recorder_ = &simulator_->AddRecorder(recorder);
  simulated_camera_ = &simulator_->AddCamera(camera);
  // Each pair carries a pointer to the login, so the loop fills the members themselves and LogIn
  // need not know that the devices are simulated.
  for (auto [device, login] : {std::pair{simulated_recorder_, &recorder_login_}, std::pair{simulated_camera_, &camera_login_}}) {
    login->address = device->address();
    login->port = device->port();
    login->user = kDefaultUser;
    login->password = kDefaultPassword;
  }
  summary_.Done("devices", {{"simulated", true},
                            {"recorder", simulated_recorder_->base_url()},
                            {"camera", simulated_camera_->base_url()}});
}

void DemoRun::OpenDatabase() {
  std::string database = context_.database;
  if (database.empty()) {
    const std::string shipped = ShippedDatabase();
    if (shipped.empty()) throw HostError(ExitCode::kDatabaseNotOpen, "no shipped database found beside dvrhost");
    // Works on a copy in the run's folder, so the demo's records do not go into the shipped
    // database.
    database = CopyDatabase(shipped, work_folder_);
  }
  database_ = std::make_unique<DatabaseSession>(context_.Libraries(), database);
  summary_.Done("database", {{"path", database_->path()}});
}

void DemoRun::LogIn() {
  LiveSessionOptions options;
  options.library_folder = context_.Libraries();
  options.keepbook_module = database_->module();
  options.recording_folder = recording_folder_;
  live_ = std::make_unique<LiveSession>(loop_, options);
  recorder_ = &live_->Connect(recorder_login_);
  camera_ = &live_->Connect(camera_login_);
  nlohmann::json details{{"recorder_slot", recorder_->slot()}, {"camera_slot", camera_->slot()}};
  if (!options_.url.empty()) {
    DeviceLogin stream_login;
    stream_login.url = options_.url;
    stream_camera_ = &live_->Connect(stream_login);
    details["stream_camera_slot"] = stream_camera_->slot();
  }
  summary_.Done("login", details);
}

std::vector<ConnectionMonitor*> DemoRun::Watched() const {
  std::vector<ConnectionMonitor*> watched{recorder_, camera_};
  if (stream_camera_ != nullptr) watched.push_back(stream_camera_);
  return watched;
}

}  // namespace dvr::host
