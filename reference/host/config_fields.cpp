#include "reference/host/config_fields.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <limits>

#include "config_commands.h"
#include "reference/host/exit_codes.h"

namespace dvr::host {

namespace {

template <typename Value>
Value Load(const std::byte* at) {
  Value value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

template <typename Value>
void Store(std::byte* at, Value value) {
  std::memcpy(at, &value, sizeof value);
}

std::string TextAt(const std::byte* at, std::size_t width) {
  const char* text = reinterpret_cast<const char*>(at);
  return std::string(text, strnlen(text, width));
}

std::size_t ShownEntries(const FieldSpec& field, const std::byte* record, const std::byte* first) {
  switch (field.length) {
    case ListLength::kAll:
    case ListLength::kNamed: return field.count;
    case ListLength::kCounted: {
      const int32_t filled = Load<int32_t>(record + field.count_offset);
      return filled <= 0 ? 0 : std::min(static_cast<std::size_t>(filled), field.count);
    }
    case ListLength::kUntilZero: {
      std::size_t n = 0;
      while (n < field.count && Load<uint8_t>(first + n * field.width) != 0) ++n;
      return n;
    }
  }
  return field.count;
}

nlohmann::json ElementToJson(const FieldSpec& field, const std::byte* at) {
  switch (field.kind) {
    case FieldKind::kInt32: return Load<int32_t>(at);
    case FieldKind::kUint16: return Load<uint16_t>(at);
    case FieldKind::kUint8: return Load<uint8_t>(at);
    case FieldKind::kFlag: return Load<uint8_t>(at) != 0;
    case FieldKind::kText: return TextAt(at, field.width);
    case FieldKind::kRecord: return RecordToJson(*field.layout, at);
    case FieldKind::kSearchList: {
      nlohmann::json nodes = nlohmann::json::array();
      for (auto* node = Load<const SearchListNode*>(at); node != nullptr; node = node->next) {
        nodes.push_back(RecordToJson(*field.layout, node));
      }
      return nodes;
    }
  }
  return nullptr;
}

bool HasName(const FieldSpec& field, const std::byte* element) {
  const FieldSpec& first = field.layout->fields.front();
  return first.kind == FieldKind::kText && element[first.offset] != std::byte{0};
}

[[noreturn]] void Refuse(const std::string& path, const std::string& why) {
  throw HostError(ExitCode::kBadArguments, path + ": " + why);
}

template <typename Value>
void StoreInteger(const nlohmann::json& value, std::byte* at, const std::string& path) {
  using Limits = std::numeric_limits<Value>;
  const std::string range = "an integer from " + std::to_string(Limits::min()) + " to " + std::to_string(Limits::max());
  if (!value.is_number_integer()) Refuse(path, "must be " + range + ", not " + value.dump());
  const bool fits = value.is_number_unsigned() ? value.get<uint64_t>() <= static_cast<uint64_t>(Limits::max())
                                               : value.get<int64_t>() >= static_cast<int64_t>(Limits::min()) &&
                                                     value.get<int64_t>() <= static_cast<int64_t>(Limits::max());
  if (!fits) Refuse(path, "must be " + range + ", not " + value.dump());
  Store<Value>(at, static_cast<Value>(value.get<int64_t>()));
}

void RecordFromJsonAt(const RecordLayout& layout, const nlohmann::json& value, std::byte* record,
                      const std::string& path);

void ElementFromJson(const FieldSpec& field, const nlohmann::json& value, std::byte* at, const std::string& path) {
  switch (field.kind) {
    case FieldKind::kInt32: return StoreInteger<int32_t>(value, at, path);
    case FieldKind::kUint16: return StoreInteger<uint16_t>(value, at, path);
    case FieldKind::kUint8: return StoreInteger<uint8_t>(value, at, path);
    case FieldKind::kFlag:
      if (!value.is_boolean()) Refuse(path, "must be true or false, not " + value.dump());
      return Store<uint8_t>(at, value.get<bool>() ? 1 : 0);
    case FieldKind::kText: {
      if (!value.is_string()) Refuse(path, "must be a text, not " + value.dump());
      const std::string& text = value.get_ref<const std::string&>();
      if (text.find('\0') != std::string::npos) Refuse(path, "must not hold a NUL character");
      if (text.size() >= field.width) {
        Refuse(path, "is longer than " + std::to_string(field.width - 1) + " bytes");
      }
      std::memset(at, 0, field.width);
      std::memcpy(at, text.data(), text.size());
      return;
    }
    case FieldKind::kRecord: return RecordFromJsonAt(*field.layout, value, at, path);
    case FieldKind::kSearchList: Refuse(path, "is filled by the device and cannot be given");
  }
}

void FieldFromJson(const FieldSpec& field, const nlohmann::json& value, std::byte* at, const std::string& path) {
  if (field.count == 1 || field.kind == FieldKind::kSearchList) return ElementFromJson(field, value, at, path);
  if (!value.is_array()) Refuse(path, "must be a list, not " + value.dump());
  if (value.size() > field.count) Refuse(path, "holds at most " + std::to_string(field.count) + " entries");
  for (std::size_t i = 0; i < value.size(); ++i) {
    ElementFromJson(field, value[i], at + i * field.width, path + "[" + std::to_string(i) + "]");
  }
}

std::string FieldNames(const RecordLayout& layout) {
  std::string names;
  for (const FieldSpec& field : layout.fields) names += (names.empty() ? "" : ", ") + std::string(field.name);
  return names;
}

void RecordFromJsonAt(const RecordLayout& layout, const nlohmann::json& value, std::byte* record,
                      const std::string& path) {
  if (!value.is_object()) Refuse(path, "must be an object with fields of " + std::string(layout.name));
  for (const auto& entry : value.items()) {
    const std::string& name = entry.key();
    const auto field = std::find_if(layout.fields.begin(), layout.fields.end(),
                                    [&](const FieldSpec& candidate) { return name == candidate.name; });
    const std::string item_path = path + "." + name;
    if (field == layout.fields.end()) {
      Refuse(item_path, "no such field in " + std::string(layout.name) + " (its fields: " + FieldNames(layout) + ")");
    }
    FieldFromJson(*field, entry.value(), record + field->offset, item_path);
  }
}

}  // namespace

nlohmann::json RecordToJson(const RecordLayout& layout, const void* record) {
  const auto* bytes = static_cast<const std::byte*>(record);
  nlohmann::json out = nlohmann::json::object();
  for (const FieldSpec& field : layout.fields) {
    const std::byte* first = bytes + field.offset;
    if (field.count == 1 || field.kind == FieldKind::kSearchList) {
      out[field.name] = ElementToJson(field, first);
      continue;
    }
    nlohmann::json list = nlohmann::json::array();
    const std::size_t shown = ShownEntries(field, bytes, first);
    for (std::size_t i = 0; i < shown; ++i) {
      const std::byte* element = first + i * field.width;
      if (field.length == ListLength::kNamed && !HasName(field, element)) continue;
      list.push_back(ElementToJson(field, element));
    }
    out[field.name] = std::move(list);
  }
  return out;
}

void RecordFromJson(const RecordLayout& layout, const nlohmann::json& value, void* record) {
  RecordFromJsonAt(layout, value, static_cast<std::byte*>(record), layout.name);
}

void ReleaseRecord(const RecordLayout& layout, void* record) {
  auto* bytes = static_cast<std::byte*>(record);
  for (const FieldSpec& field : layout.fields) {
    if (field.kind == FieldKind::kRecord) {
      for (std::size_t i = 0; i < field.count; ++i) ReleaseRecord(*field.layout, bytes + field.offset + i * field.width);
    }
    if (field.kind != FieldKind::kSearchList) continue;
    for (auto* node = Load<SearchListNode*>(bytes + field.offset); node != nullptr;) {
      SearchListNode* next = node->next;
      std::free(node);
      node = next;
    }
    Store<SearchListNode*>(bytes + field.offset, nullptr);
  }
}

std::string JsonText(const nlohmann::json& value) {
  return value.dump(2, ' ', false, nlohmann::json::error_handler_t::replace);
}

}  // namespace dvr::host
