/* A host built against an installed tree with nothing but what pkg-config or
 * find_package(DvrViewer) reports: it includes the installed headers, loads
 * libKeepbook.so by path with dlopen as a host does, opens a copy of the
 * shipped database and reads its "log" table through the cursor.
 *
 *   keepbook_host <libKeepbook.so> <folder> <database file name in folder>
 *
 * Prints "rows=<n>" and exits 0 when the table opens, else exits 1. */
#define _POSIX_C_SOURCE 200809L
#include <dlfcn.h>
#include <stdio.h>
#include <string.h>
#include <unistd.h>

#include "keepbook.h"
#include "rewindle.h"
#include "streamdesk.h"

typedef int (*InitialFunction)(const char*, const char*);
typedef int (*OpenTableFunction)(const char*);
typedef void (*VoidFunction)(void);

#define FOLDER_CAPACITY 4096

int main(int argc, char** argv) {
  char folder[FOLDER_CAPACITY];
  void* keepbook;
  InitialFunction initial;
  OpenTableFunction open_table;
  VoidFunction close_table;
  VoidFunction close_library;
  int rows;

  if (argc != 4 || strlen(argv[2]) + 2 > sizeof folder) {
    fprintf(stderr, "usage: keepbook_host <libKeepbook.so> <folder> <database>\n");
    return 1;
  }
  keepbook = dlopen(argv[1], RTLD_NOW | RTLD_LOCAL);
  if (keepbook == NULL) {
    fprintf(stderr, "dlopen: %s\n", dlerror());
    return 1;
  }
  *(void**)&initial = dlsym(keepbook, "DBDllInitial");
  *(void**)&open_table = dlsym(keepbook, "DBOpenTable");
  *(void**)&close_table = dlsym(keepbook, "DBCloseTable");
  *(void**)&close_library = dlsym(keepbook, "DBDllClose");
  if (initial == NULL || open_table == NULL || close_table == NULL || close_library == NULL) {
    fprintf(stderr, "a Keepbook export is missing\n");
    return 1;
  }
  /* The library opens the database by the name given, from the host's folder. */
  if (chdir(argv[2]) != 0) {
    perror("chdir");
    return 1;
  }
  snprintf(folder, sizeof folder, "%s/", argv[2]);
  initial(folder, argv[3]);
  rows = open_table("SELECT * FROM log");
  close_table();
  close_library();
  printf("rows=%d\n", rows);
  return rows >= 0 ? 0 : 1;
}
