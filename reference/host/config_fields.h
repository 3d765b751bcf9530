// Configuration records described field by field, and the one routine that
// turns any described record into JSON and JSON back into it. Each record's
// description (config_layouts.h) names its fields, where they lie and what
// they hold; nothing here knows a particular record.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <type_traits>

#include <nlohmann/json.hpp>

namespace dvr::host {

enum class FieldKind {
  kInt32,
  kUint16,
  kUint8,
  kFlag,        // a byte holding 0 or 1, shown as false/true
  kText,        // NUL-terminated text of `width` bytes
  kRecord,      // a record of its own (`layout`)
  kSearchList,  // the address of the first SearchListNode; shown as the list, never read from JSON
};

// Which entries of a list are shown (JSON in may give any of them).
enum class ListLength {
  kAll,
  kCounted,    // the first n, n the int32 at `count_offset` of the same record, at most `count`
  kNamed,      // the entries whose first field, a text, is not empty
  kUntilZero,  // the entries before the first 0
};

struct RecordLayout;

struct FieldSpec {
  const char* name;
  std::size_t offset;
  FieldKind kind;
  std::size_t width = 0;  // bytes of one element
  std::size_t count = 1;  // above 1: a list of `count` elements, `width` bytes apart
  const RecordLayout* layout = nullptr;  // kRecord and kSearchList: the element's fields
  ListLength length = ListLength::kAll;
  std::size_t count_offset = 0;
};

struct RecordLayout {
  const char* name;
  std::size_t size;
  std::span<const FieldSpec> fields;
};

// Every field of record, lists cut to their filled entries, texts cut at
// their terminator.
nlohmann::json RecordToJson(const RecordLayout& layout, const void* record);

// Writes the fields that value names into record and leaves the others as
// they are. Throws HostError (bad arguments) naming the field for an unknown
// field, a value of the wrong type or out of range, a text that does not fit,
// or a list longer than the record's.
void RecordFromJson(const RecordLayout& layout, const nlohmann::json& value, void* record);

// Frees the search-list nodes that the library left in record (from calloc,
// the host's to free) and clears their addresses.
void ReleaseRecord(const RecordLayout& layout, void* record);

// Text for printing: invalid UTF-8 in device texts becomes U+FFFD.
std::string JsonText(const nlohmann::json& value);

namespace layout_detail {

constexpr std::size_t ScalarWidth(FieldKind kind) {
  switch (kind) {
    case FieldKind::kInt32: return 4;
    case FieldKind::kUint16: return 2;
    case FieldKind::kUint8:
    case FieldKind::kFlag: return 1;
    default: return 0;
  }
}

// A scalar or a list of scalars; the member's width must be the kind's,
// which the compiler checks when it builds a table.
constexpr FieldSpec Scalar(const char* name, std::size_t offset, FieldKind kind, std::size_t element_width,
                           std::size_t count) {
  if (element_width != ScalarWidth(kind)) throw "a field's kind does not match its member";
  return FieldSpec{name, offset, kind, element_width, count};
}

template <typename Member>
constexpr std::size_t ElementWidth() {
  if constexpr (std::is_array_v<Member>) {
    return sizeof(std::remove_extent_t<Member>);
  } else {
    return sizeof(Member);
  }
}

template <typename Member>
constexpr std::size_t ElementCount() {
  if constexpr (std::is_array_v<Member>) {
    return std::extent_v<Member>;
  } else {
    return 1;
  }
}

}  // namespace layout_detail

// Table rows, the JSON name being the member's. A char array is a text; an
// array of anything else is a list.
#define DVR_FIELD_AS(Record, member, json_name, kind)                                                              \
  ::dvr::host::layout_detail::Scalar(json_name, offsetof(Record, member), ::dvr::host::FieldKind::kind,            \
                                     ::dvr::host::layout_detail::ElementWidth<decltype(Record::member)>(),         \
                                     ::dvr::host::layout_detail::ElementCount<decltype(Record::member)>())
#define DVR_FIELD(Record, member, kind) DVR_FIELD_AS(Record, member, #member, kind)
#define DVR_TEXT(Record, member) \
  ::dvr::host::FieldSpec { #member, offsetof(Record, member), ::dvr::host::FieldKind::kText, sizeof(Record::member) }
#define DVR_RECORD(Record, member, element_layout)                                                                 \
  ::dvr::host::FieldSpec {                                                                                         \
    #member, offsetof(Record, member), ::dvr::host::FieldKind::kRecord,                                            \
        ::dvr::host::layout_detail::ElementWidth<decltype(Record::member)>(),                                      \
        ::dvr::host::layout_detail::ElementCount<decltype(Record::member)>(), &element_layout                     \
  }

namespace layout_detail {

constexpr FieldSpec WithLength(FieldSpec field, ListLength length, std::size_t count_offset = 0) {
  field.length = length;
  field.count_offset = count_offset;
  return field;
}

}  // namespace layout_detail

// A list of which only the first n entries are shown, n the record's count_member.
#define DVR_COUNTED(field, Record, count_member) \
  ::dvr::host::layout_detail::WithLength(field, ::dvr::host::ListLength::kCounted, offsetof(Record, count_member))
// A list of records of which only those with a name are shown.
#define DVR_NAMED(field) ::dvr::host::layout_detail::WithLength(field, ::dvr::host::ListLength::kNamed)
// A list of numbers shown up to its first 0.
#define DVR_UNTIL_ZERO(field) ::dvr::host::layout_detail::WithLength(field, ::dvr::host::ListLength::kUntilZero)

}  // namespace dvr::host
