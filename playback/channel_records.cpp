/*
 * Builds, publishes and frees the channel records that the rest of the library finds by channel
 * number. A record is completed privately, its PlayInfo is zeroed, and then it is put into its
 * slot under the channel's guard; release goes the other way, emptying the slot first and freeing
 * afterwards. The file list is held twice, as a table of nodes and as a linked list through the
 * same nodes, and both must agree after each change.
 */
#include "playback/channel_records.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "common/text.h"

namespace dvr::playback {
namespace {

constexpr char kDownloadTitle[] = "Download";

template <typename Record>
Record* AllocateZeroed() {
  // No constructor runs: all-zero bytes are the starting state, and the memory must go back
  // through std::free, not delete.
  return static_cast<Record*>(std::calloc(1, sizeof(Record)));
}

// Appends one node with a zeroed path buffer; false when memory runs out.
bool AppendNode(PlaybackChannel& channel) {
  auto* node = AllocateZeroed<FileListNode>();
  char* path = static_cast<char*>(std::calloc(1, kPathBuffer));
  // Either allocation may have failed alone; freeing the null one does nothing, and the channel is
  // still untouched.
  if (node == nullptr || path == nullptr) {
    std::free(node);
    std::free(path);
    return false;
  }
  node->path = path;
  if (channel.last_node != nullptr) channel.last_node->next = node;
  if (channel.first_node == nullptr) channel.first_node = node;
  channel.last_node = node;
  // Room in the table is the caller's duty: AllocateFileChannel clamps its count to kListCapacity
  // before appending.
  channel.nodes[channel.file_count] = node;
  ++channel.file_count;
  return true;
}

// Also takes a half-built record: the nodes are reached through the linked list, so however many
// were appended are freed, and a null open_params is harmless.
void FreeRecord(PlaybackChannel* channel) {
  if (channel == nullptr) return;
  for (FileListNode* node = channel->first_node; node != nullptr;) {
    FileListNode* next = node->next;
    std::free(node->path);
    std::free(node);
    node = next;
  }
  std::free(channel->open_params);
  std::free(channel);
}

// Links the nodes of the table in order after the table changed.
void RelinkNodes(PlaybackChannel& channel) {
  // The table decides and the links are rebuilt from it; an empty table leaves both ends null.
  channel.first_node = channel.file_count > 0 ? channel.nodes[0] : nullptr;
  channel.last_node = channel.file_count > 0 ? channel.nodes[channel.file_count - 1] : nullptr;
  for (int index = 0; index < channel.file_count; ++index) {
    channel.nodes[index]->next = index + 1 < channel.file_count ? channel.nodes[index + 1] : nullptr;
  }
}

}  // namespace

PlaybackChannel* AllocateFileChannel(int file_count, int* channel_number, char kind, int download_id) {
  PlaybackContext* context = HostContext();
  if (context == nullptr) return nullptr;
  const auto empty = std::find(context->file_slots.begin(), context->file_slots.end(), nullptr);
  if (empty == context->file_slots.end()) return nullptr;
  // Slots count from 0 and channels from 1, so an empty slot at index 2 gives channel 3.
  const int number = static_cast<int>(empty - context->file_slots.begin()) + 1;

  auto* channel = AllocateZeroed<PlaybackChannel>();
  if (channel == nullptr) return nullptr;
  channel->kind = static_cast<uint8_t>(kind);
  channel->download_id = download_id;
  channel->time_range = 0;
  channel->open_params = AllocateZeroed<OpenParams>();
  bool complete = channel->open_params != nullptr;
  // A negative count gives an empty list and one above the capacity is cut to it.
  const int entries = std::clamp(file_count, 0, kListCapacity);
  for (int index = 0; complete && index < entries; ++index) complete = AppendNode(*channel);
  // The record is not in a slot yet, so it can be freed without the guard and the slot stays
  // empty.
  if (!complete) {
    FreeRecord(channel);
    return nullptr;
  }
  // Done before the record is published, so the first frame that finds the record also finds a
  // clean PlayInfo. It takes the channel's guard itself, hence the call outside the locked block.
  ResetPlayInfo(*context, number);
  {
    std::lock_guard guard(ChannelGuard(number));
    *empty = channel;
  }
  ++context->open_file_channels;
  if (channel_number != nullptr) *channel_number = number;
  return channel;
}

PlaybackChannel* ReplaceDownloadChannel(PlaybackContext& context) {
  // The old record goes first; if the allocation below then fails, the download slot is left
  // empty.
  ReleaseChannel(context, kDownloadChannel);
  auto* channel = AllocateZeroed<PlaybackChannel>();
  if (channel == nullptr) return nullptr;
  CopyText(channel->title, sizeof(channel->title), kDownloadTitle);
  ResetPlayInfo(context, kDownloadChannel);
  std::lock_guard guard(ChannelGuard(kDownloadChannel));
  context.download_slot = channel;
  return channel;
}

void ReleaseChannel(PlaybackContext& context, int channel_number) {
  PlaybackChannel* channel = FindChannel(context, channel_number);
  if (channel == nullptr) return;
  {
    std::lock_guard guard(ChannelGuard(channel_number));
    if (channel_number == kDownloadChannel) {
      context.download_slot = nullptr;
    } else {
      context.file_slots[static_cast<std::size_t>(channel_number - 1)] = nullptr;
    }
  }
  if (channel_number != kDownloadChannel) --context.open_file_channels;
  // Can run after the guard is let go: the slot is already empty, so a new lookup no longer finds
  // the record.
  FreeRecord(channel);
}

void RemoveListEntry(PlaybackChannel& channel, int index) {
  if (index < 0 || index >= channel.file_count) return;
  FileListNode* removed = channel.nodes[index];
  // Removing index 1 of 4 moves two pointers, 2 and 3 down to 1 and 2. The count then drops to 3
  // and the stale copy in nodes[3] is cleared.
  std::memmove(&channel.nodes[index], &channel.nodes[index + 1],
               sizeof(channel.nodes[0]) * static_cast<std::size_t>(channel.file_count - index - 1));
  --channel.file_count;
  channel.nodes[channel.file_count] = nullptr;
  RelinkNodes(channel);
  // Freed after relinking, when neither the table nor a link refers to the node any more.
  std::free(removed->path);
  std::free(removed);
}

const char* ListPath(const PlaybackChannel& channel, int index) {
  if (index < 0 || index >= channel.file_count || channel.nodes[index] == nullptr) return nullptr;
  return channel.nodes[index]->path;
}

void ResetPlayInfo(PlaybackContext& context, int channel_number) {
  std::lock_guard guard(ChannelGuard(channel_number));
  PlayInfoOf(context, channel_number) = PlayInfo{};
}

}  // namespace dvr::playback
