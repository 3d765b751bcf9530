#include "devconfig/config_exports.h"

#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "common/device_types.h"
#include "devconfig/request_camera_tidy.h"
#include "devconfig/request_commands.h"
#include "devconfig/request_connection.h"
#include "devconfig/request_queries.h"
#include "devconfig/request_sender.h"
#include "live/connection_table.h"
#include "live/live_state.h"
#include "streamdesk.h"

namespace dvr::devconfig {
namespace {

constexpr int32_t kWholeConfigQuery = 1;
constexpr int32_t kCameraQuery = 6;

// A query that names its own remote target may run without a connection; its engine then comes
// from the current live state, and is null when there is none.
LiveEngine* EngineOf(const std::shared_ptr<live::LiveConnection>& connection) {
  if (connection != nullptr) return connection->state->engine;
  const std::shared_ptr<live::LiveState> state = live::CurrentLiveState();
  return state == nullptr ? nullptr : state->engine;
}

// The user list's second step: the users, added to the record.
bool QueryUserList(LiveEngine* engine, uint8_t slot, const RequestContext& connection, const QueryRequest& first,
                   void* record) {
  RequestText url;
  AppendConnectionBase(connection, url);
  url.Append("%s", kUserListSecondPath);
  if (url.refused()) return false;
  // The clear flag is 0 so that the fields read by the first step survive.
  return SendAndAccept(engine, slot, first.credentials, url.url(), first.reply_limit, record, 0, ReplyUse::Parse);
}

// A null record asked for the status only: there is nothing to put in order.
void TidyAfterQuery(const RequestContext& connection, int32_t type, void* record) {
  if (record == nullptr || !IsCameraType(connection.device_type) || IsCameraSubtype(connection.device_type)) return;
  if (type == kWholeConfigQuery) TidyCameraSettings(static_cast<DeviceConfig*>(record)->camera);
  if (type == kCameraQuery) TidyCameraSettings(*static_cast<CameraSettings*>(record));
}

// The requests of the changed sequences' names after the first, one each
// in sequence order; empty when one of them is refused.
std::optional<std::vector<RequestText>> BuildFurtherCruiseNames(const RequestContext& connection,
                                                                const CameraSettings& camera) {
  std::vector<RequestText> requests;
  for (int32_t sequence = FirstChangedCruiseSequence(camera) + 1; sequence <= CAMERA_CRUISE_SEQUENCES; ++sequence) {
    if (camera.cruise_sequences[sequence - 1].name_changed == 0) continue;
    RequestText url = BuildCruiseNameRequest(connection, sequence, camera);
    if (url.refused()) return std::nullopt;
    requests.push_back(std::move(url));
  }
  return requests;
}

// Sends the further names; a reply that does not parse ends the command as
// failed, an HttpGet failure skips that sequence.
bool SendFurtherCruiseNames(LiveEngine* engine, uint8_t slot, const RequestContext& connection,
                            const std::vector<RequestText>& requests) {
  const std::string credentials = CredentialsOf(connection);
  for (const RequestText& url : requests) {
    if (SendConfigRequest(engine, slot, credentials, url.url(), kCommandReplyLimit, nullptr, 0, ReplyUse::Parse) ==
        RequestOutcome::ReplyRejected) {
      return false;
    }
  }
  return true;
}

}  // namespace

int32_t RunQuery(uint8_t slot, uint8_t type, void* target, void* record) {
  const std::shared_ptr<live::LiveConnection> connection = live::FindConnection(slot);
  // An empty slot passes only for a query that brings its own target.
  if (connection == nullptr && !IsRemoteTargetQuery(type)) return 0;
  std::unique_ptr<RequestContext> context;
  if (connection != nullptr) context = std::make_unique<RequestContext>(ContextOf(*connection));

  QueryRequest query;
  if (!BuildQuery(type, context.get(), target, query)) return 0;
  LiveEngine* engine = EngineOf(connection);
  if (!SendAndAccept(engine, slot, query.credentials, query.url.url(), query.reply_limit, record, query.clear_flag,
                         ReplyUse::Parse)) {
    return 0;
  }
  if (type == kUserListQuery && !QueryUserList(engine, slot, *context, query, record)) return 0;
  if (context != nullptr) TidyAfterQuery(*context, type, record);
  return 1;
}

int32_t RunCommand(uint8_t slot, uint8_t type, void* record) {
  const std::shared_ptr<live::LiveConnection> connection = live::FindConnection(slot);
  if (connection == nullptr) return 0;
  const RequestContext context = ContextOf(*connection);
  const RequestText url = BuildCommand(type, context, record);
  if (url.refused()) return 0;
  // Every request a command sends is built and checked before the first
  // goes out, so that a refused one leaves the device as it was.
  std::vector<RequestText> further_requests;
  if (type == kCruiseCommand) {
    std::optional<std::vector<RequestText>> names =
        BuildFurtherCruiseNames(context, *static_cast<const CameraSettings*>(record));
    if (!names) return 0;
    further_requests = std::move(*names);
  }
  LiveEngine* engine = connection->state->engine;
  const ReplyUse use = type == kAudioChannelCommand ? ReplyUse::Ignore : ReplyUse::Parse;
  if (!SendAndAccept(engine, slot, CredentialsOf(context), url.url(), kCommandReplyLimit, nullptr, 0, use)) {
    return 0;
  }
  if (type == kConfigChangeCommand) MirrorConfigChange(*connection, slot, *static_cast<const DeviceConfig*>(record));
  if (type == kUpdateUserCommand) MirrorPasswordChange(*connection, *static_cast<const UserRequest*>(record));
  if (!SendFurtherCruiseNames(engine, slot, context, further_requests)) return 0;
  return 1;
}

}  // namespace dvr::devconfig
