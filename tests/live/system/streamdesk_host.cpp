/*
 * Loads the library and fills the table of export pointers by name. A failed load stores the
 * loader's message and leaves the pointers null; otherwise each failed lookup adds its symbol to
 * the same string, so an empty error means a complete table.
 */
#include "tests/live/system/streamdesk_host.h"

namespace dvr::test {

namespace {

template <typename Pointer>
void Bind(const LoadedModule& module, Pointer* target, const char* symbol, std::string* missing) {
  *target = reinterpret_cast<Pointer>(module.Find(symbol));
  // The first missing symbol also writes the heading: two give "missing exports: Login Logout".
  if (*target == nullptr) *missing += std::string(missing->empty() ? "missing exports:" : "") + " " + symbol;
}

}  // namespace

std::string StreamdeskLibraryPath() { return DVR_STREAMDESK_LIBRARY_PATH; }

StreamdeskHost::StreamdeskHost() : module_(StreamdeskLibraryPath()) {
  if (module_.handle() == nullptr) {
    error_ = module_.error();
    return;
  }
#define DVR_STREAMDESK_BIND_PLAIN(name) Bind(module_, &exports_.name, #name, &error_);
#define DVR_STREAMDESK_BIND_DECORATED(name, symbol) Bind(module_, &exports_.name, symbol, &error_);
  DVR_STREAMDESK_PLAIN_EXPORTS(DVR_STREAMDESK_BIND_PLAIN)
  DVR_STREAMDESK_DECORATED_EXPORTS(DVR_STREAMDESK_BIND_DECORATED)
#undef DVR_STREAMDESK_BIND_PLAIN
#undef DVR_STREAMDESK_BIND_DECORATED
  Bind(module_, &exports_.nStreamdesk, "nStreamdesk", &error_);
}

}  // namespace dvr::test
