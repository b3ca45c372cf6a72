// Fuzzes what the settings program reads from outside: VQ400.INI as the start-up load reads a data
// source's keys into its record, and the texts of ODBC.INI, the edits and the log (library lists,
// router values, trace file names, the saved log).
#include <stdlib.h>
#include <unistd.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <string_view>

#include "settings/ConnectionTestText.h"
#include "settings/SettingsApp.h"
#include "settings/TraceKeys.h"
#include "settings/TraceOptionsDialog.h"

namespace {

std::filesystem::path g_dir;
std::string g_suffix;

void Check(bool ok, const char* what) {
  if (!ok) {
    std::fprintf(stderr, "check failed: %s\n", what);
    std::abort();
  }
}

// The private Windows directory and the lock and areas of the run are removed at exit.
void CleanUp() {
  std::error_code ec;
  std::filesystem::remove_all(g_dir, ec);
  for (const auto& entry : std::filesystem::directory_iterator("/dev/shm", ec))
    if (entry.path().filename().string().find(g_suffix) != std::string::npos) std::filesystem::remove(entry.path(), ec);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
  char dir[] = "/tmp/settings-fuzz-XXXXXX";
  if (!::mkdtemp(dir)) std::abort();
  g_dir = dir;
  g_suffix = "settingsfuzz" + std::to_string(::getpid());
  ::setenv("DVODBC_WINDIR", dir, 1);
  ::setenv("XDG_RUNTIME_DIR", dir, 1);
  ::setenv("DVODBC_IPC_SUFFIX", g_suffix.c_str(), 1);
  std::atexit(CleanUp);
  return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  std::string_view text(reinterpret_cast<const char*>(data), size);

  std::string collection = settings::TrimLibraryList(text);
  Check(text.starts_with(collection), "the collection is a prefix of the list");
  settings::ProviderKindOfRouterType(settings::RouterTypeOf(text));
  std::string_view base = settings::TraceFileBaseName(text);
  Check(base.find_first_of("\\/") == std::string_view::npos, "a base name holds no separator");
  std::string saved = settings::SavedLogText(text);
  for (std::size_t at = 0; at < saved.size();) {
    std::size_t end = saved.find("\r\n", at);
    Check(end != std::string::npos && end - at <= settings::kMaxSavedLine, "saved lines are cut and end in CR LF");
    at = end + 2;
  }

  // The first line names the data source, the whole input is VQ400.INI.
  std::string name(text.substr(0, std::min(text.find('\n'), std::size_t{100})));
  {
    std::ofstream ini(std::filesystem::path(std::getenv("DVODBC_WINDIR")) / "VQ400.INI", std::ios::binary | std::ios::trunc);
    ini.write(text.data(), static_cast<std::streamsize>(text.size()));
  }
  settings::SourceTraceKeys keys = settings::ReadSourceTraceKeys(name);
  Check(keys.traceFile.size() < settings::kIniBufferSize, "values are read into 80 characters");
  static settings::CSettingsApp app;
  app.CreateExchangeObjects();
  if (app.AppendDataSourceRecord(name, &keys.trace, &keys.debug, keys.traceFile)) {
    settings::TraceGroup trace;
    settings::DebugGroup debug;
    std::string file;
    Check(app.ReadDataSourceRecord(name, &trace, &debug, &file), "an appended record is found");
    Check(trace == keys.trace && debug == keys.debug, "the groups come back");
    Check(file == keys.traceFile, "the file comes back");
  }
  return 0;
}
